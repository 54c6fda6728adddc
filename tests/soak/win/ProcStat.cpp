// Samples another process from outside, as Task Manager would: handle count, GDI and USER objects
// and private bytes, one line every interval until the process ends or the time is up.
//   qv_procstat <image name> <seconds> <interval ms>
// Output: "seconds handles gdi user private_bytes" per line.
//
// Under Wine the usual calls answer 0 for another process (GetProcessHandleCount, GetGuiResources,
// the private usage of GetProcessMemoryInfo), so each figure falls back to what the system keeps:
// the handle count of the process list, the live entries of the process's GDI handle table, its
// windows, and its private resident memory (the page file usage the process's counters give).
#include <windows.h>

#include <psapi.h>
#include <tlhelp32.h>
#include <winternl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
DWORD FindProcess(const char* image) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return 0;
    PROCESSENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    DWORD pid = 0;
    for (BOOL more = Process32First(snapshot, &entry); more && !pid; more = Process32Next(snapshot, &entry))
        if (!_stricmp(entry.szExeFile, image))
            pid = entry.th32ProcessID;
    CloseHandle(snapshot);
    return pid;
}

DWORD HandleCount(HANDLE process, DWORD pid) {
    DWORD handles = 0;
    if (GetProcessHandleCount(process, &handles) && handles)
        return handles;
    std::vector<char> buffer(1 << 20);
    ULONG length = 0;
    if (NtQuerySystemInformation(SystemProcessInformation, buffer.data(), (ULONG)buffer.size(), &length) != 0)
        return 0;
    for (size_t at = 0; at < buffer.size();) {
        const auto* info = reinterpret_cast<const SYSTEM_PROCESS_INFORMATION*>(buffer.data() + at);
        if ((DWORD)(ULONG_PTR)info->UniqueProcessId == pid)
            return info->HandleCount;
        if (!info->NextEntryOffset)
            break;
        at += info->NextEntryOffset;
    }
    return 0;
}

// One entry of the GDI handle table the process environment block points at.
struct GDI_ENTRY {
    ULONGLONG object;
    DWORD owner;
    WORD unique; // bit 7: a stock object
    BYTE type;   // 0: free
    BYTE flags;
    ULONGLONG user;
};
static_assert(sizeof(GDI_ENTRY) == 24, "the table's entry layout");
constexpr size_t kGdiEntries = 0x10000;
constexpr size_t kPebGdiTable = 0xF8; // offset of the table's address in a 64-bit PEB

DWORD GdiObjects(HANDLE process) {
    if (DWORD n = GetGuiResources(process, GR_GDIOBJECTS))
        return n;
    PROCESS_BASIC_INFORMATION basic = {};
    ULONG length = 0;
    if (NtQueryInformationProcess(process, ProcessBasicInformation, &basic, sizeof basic, &length) != 0)
        return 0;
    void* table = nullptr;
    SIZE_T got = 0;
    if (!ReadProcessMemory(process, (const char*)basic.PebBaseAddress + kPebGdiTable, &table, sizeof table, &got) ||
        !table)
        return 0;
    std::vector<GDI_ENTRY> entries(kGdiEntries);
    if (!ReadProcessMemory(process, table, entries.data(), entries.size() * sizeof(GDI_ENTRY), &got))
        return 0;
    DWORD live = 0;
    for (size_t i = 0; i < got / sizeof(GDI_ENTRY); i++)
        live += entries[i].type != 0 && !(entries[i].unique & 0x80);
    return live;
}

struct WINDOW_COUNT {
    DWORD pid;
    DWORD windows;
};

BOOL CALLBACK CountChild(HWND, LPARAM param) {
    reinterpret_cast<WINDOW_COUNT*>(param)->windows++;
    return TRUE;
}

BOOL CALLBACK CountTopLevel(HWND window, LPARAM param) {
    auto* count = reinterpret_cast<WINDOW_COUNT*>(param);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == count->pid) {
        count->windows++;
        EnumChildWindows(window, CountChild, param);
    }
    return TRUE;
}

DWORD UserObjects(HANDLE process, DWORD pid) {
    if (DWORD n = GetGuiResources(process, GR_USEROBJECTS))
        return n;
    WINDOW_COUNT count = {pid, 0};
    EnumWindows(CountTopLevel, (LPARAM)&count);
    return count.windows;
}

ULONGLONG PrivateBytes(HANDLE process) {
    PROCESS_MEMORY_COUNTERS_EX memory = {};
    memory.cb = sizeof memory;
    if (!GetProcessMemoryInfo(process, (PROCESS_MEMORY_COUNTERS*)&memory, sizeof memory)) {
        memory.cb = sizeof(PROCESS_MEMORY_COUNTERS);
        if (!GetProcessMemoryInfo(process, (PROCESS_MEMORY_COUNTERS*)&memory, sizeof(PROCESS_MEMORY_COUNTERS)))
            return 0;
    }
    return memory.PrivateUsage ? memory.PrivateUsage : memory.PagefileUsage;
}
} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: qv_procstat <image name> <seconds> <interval ms>\n");
        return 2;
    }
    DWORD seconds = (DWORD)atoi(argv[2]), interval = (DWORD)atoi(argv[3]);
    DWORD pid = 0;
    for (int i = 0; i < 300 && !(pid = FindProcess(argv[1])); i++)
        Sleep(100);
    if (!pid) {
        fprintf(stderr, "qv_procstat: no process %s\n", argv[1]);
        return 1;
    }
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ | SYNCHRONIZE, FALSE, pid);
    if (!process) {
        fprintf(stderr, "qv_procstat: cannot open %s (%lu)\n", argv[1], GetLastError());
        return 1;
    }
    ULONGLONG start = GetTickCount64();
    while (GetTickCount64() - start < (ULONGLONG)seconds * 1000) {
        printf("%.1f %lu %lu %lu %llu\n", (GetTickCount64() - start) / 1000.0, HandleCount(process, pid),
               GdiObjects(process), UserObjects(process, pid), PrivateBytes(process));
        fflush(stdout);
        if (WaitForSingleObject(process, interval) == WAIT_OBJECT_0)
            break;
    }
    CloseHandle(process);
    return 0;
}
