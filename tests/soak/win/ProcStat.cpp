// Samples another process from outside, as Task Manager would: handle count, GDI and USER objects
// and private bytes, one line every interval until the process ends or the time is up.
//   qv_procstat <image name> <seconds> <interval ms>
// Output: "seconds handles gdi user private_bytes" per line.
#include <windows.h>

#include <psapi.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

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
        DWORD handles = 0;
        GetProcessHandleCount(process, &handles);
        DWORD gdi = GetGuiResources(process, GR_GDIOBJECTS);
        DWORD user = GetGuiResources(process, GR_USEROBJECTS);
        PROCESS_MEMORY_COUNTERS_EX memory = {};
        memory.cb = sizeof memory;
        GetProcessMemoryInfo(process, (PROCESS_MEMORY_COUNTERS*)&memory, sizeof memory);
        printf("%.1f %lu %lu %lu %llu\n", (GetTickCount64() - start) / 1000.0, handles, gdi, user,
               (unsigned long long)memory.PrivateUsage);
        fflush(stdout);
        if (WaitForSingleObject(process, interval) == WAIT_OBJECT_0)
            break;
    }
    CloseHandle(process);
    return 0;
}
