// The Windows platform seam: files, the message box seam, and the real CPU and memory readings.
#include "../HAL.h"
#include "../PelharPlatform.h"

#include "win/MessageBoxSeam.h"
#include "win/WinHandles.h"

#include <intrin.h>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

// NtQuerySystemInformation(SystemProcessorPerformanceInformation): per-CPU idle, kernel and user
// times. Resolved at run time: the function is not in the import libraries everywhere.
struct PROCESSOR_TIMES {
    // The layout must match what the system writes, since the call fills an array of these
    // directly.
    LARGE_INTEGER IdleTime;
    LARGE_INTEGER KernelTime;
    LARGE_INTEGER UserTime;
    LARGE_INTEGER DpcTime;
    LARGE_INTEGER InterruptTime;
    ULONG InterruptCount;
};
typedef LONG(WINAPI* NT_QUERY_SYSTEM_INFORMATION)(int, PVOID, ULONG, PULONG);

// Several sources read the same CPU in one monitoring pass (a CPU's own source and the total):
// readings closer together than this repeat the last value instead of measuring a few
// microseconds.
const ULONGLONG kMinUsageIntervalMs = 200;

// One per CPU. Before the first reading, times are zero, so the first result is the average load
// since boot.
struct CPU_USAGE_SAMPLE {
    PROCESSOR_TIMES times = {};
    ULONGLONG tick = 0;
    float value = 0.0f;
    bool valid = false;
};

std::mutex g_usageLock;
std::vector<CPU_USAGE_SAMPLE> g_lastSamples;

bool QueryProcessorTimes(std::vector<PROCESSOR_TIMES>& times) {
    // Resolved once, on the first call, and kept for the process.
    static NT_QUERY_SYSTEM_INFORMATION query =
        (NT_QUERY_SYSTEM_INFORMATION)(void*)GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQuerySystemInformation");
    if (!query)
        return false;
    // The buffer holds GetCpuCount entries, at most HAL_MAX_CPUS. A negative status, such as when
    // the system has more processors and the buffer is too small, fails the query.
    times.assign((size_t)PelharPlatform::GetCpuCount(), PROCESSOR_TIMES());
    ULONG len = 0;
    const int SystemProcessorPerformanceInformation = 8;
    LONG status = query(SystemProcessorPerformanceInformation, times.data(),
                        (ULONG)(times.size() * sizeof(PROCESSOR_TIMES)), &len);
    if (status < 0)
        return false;
    // Trims to the number of entries the system actually filled.
    times.resize(len / sizeof(PROCESSOR_TIMES));
    return true;
}
} // namespace

namespace PelharPlatform {
std::string GetModuleDirectory() {
    char path[MAX_PATH] = "";
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    // A failed call, or a path truncated at MAX_PATH, falls back to the current directory.
    if (!n || n >= MAX_PATH)
        return ".";
    char* slash = strrchr(path, '\\');
    if (slash)
        *slash = 0;
    return path;
}

bool ReadWholeFile(const char* lpPath, std::string& data, size_t nMaxBytes) {
    CAutoHandle file(CreateFileA(lpPath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsValid())
        return false;
    LARGE_INTEGER size;
    // Files over nMaxBytes are refused before anything is read. An empty file succeeds with empty
    // data.
    if (!GetFileSizeEx(file.Get(), &size) || size.QuadPart < 0 || (unsigned long long)size.QuadPart > nMaxBytes)
        return false;
    data.resize((size_t)size.QuadPart);
    DWORD read = 0;
    if (!data.empty() && (!ReadFile(file.Get(), &data[0], (DWORD)data.size(), &read, nullptr) || read != data.size()))
        return false;
    return true;
}

bool WriteFileReplace(const char* lpPath, const std::string& data) {
    // Writes a sibling .tmp file and renames it over the target, so the target holds either its
    // old or its complete new contents.
    std::string tmp = std::string(lpPath) + ".tmp";
    {
        CAutoHandle file(
            CreateFileA(tmp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file.IsValid())
            return false;
        DWORD written = 0;
        if (!WriteFile(file.Get(), data.data(), (DWORD)data.size(), &written, nullptr) || written != data.size()) {
            // Closes the handle first, because a file still open without sharing could not be
            // deleted.
            file.Reset();
            DeleteFileA(tmp.c_str());
            return false;
        }
    }
    if (!MoveFileExA(tmp.c_str(), lpPath, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        DeleteFileA(tmp.c_str());
        return false;
    }
    return true;
}

int ShowMessage(const char* lpText, UINT uType) {
    return ShowMessageBox(nullptr, lpText, "Pelhar", uType);
}

int GetCpuCount() {
    SYSTEM_INFO si;
    GetSystemInfo(&si);
    int n = (int)si.dwNumberOfProcessors;
    // Clamped to 1..HAL_MAX_CPUS so callers can size per-CPU tables by it.
    return n < 1 ? 1 : (n > HAL_MAX_CPUS ? HAL_MAX_CPUS : n);
}

std::string GetCpuBrand() {
    int regs[4];
    // Extended leaf 0x80000000 reports the highest extended leaf. The brand string needs leaves up
    // to 0x80000004, otherwise it is empty.
    __cpuid(regs, (int)0x80000000);
    if ((unsigned)regs[0] < 0x80000004u)
        return "";
    char brand[49] = {};
    // Three leaves of 16 bytes make the 48-byte brand string; the 49th byte stays zero as the
    // terminator.
    for (int i = 0; i < 3; i++) {
        __cpuid(regs, (int)(0x80000002u + (unsigned)i));
        memcpy(brand + i * 16, regs, 16);
    }
    return brand;
}

std::string GetCpuVendor() {
    int regs[4];
    __cpuid(regs, 0);
    char vendor[13] = {};
    // The vendor string is stored in EBX, EDX, ECX order, not register order.
    memcpy(vendor, &regs[1], 4);
    memcpy(vendor + 4, &regs[3], 4);
    memcpy(vendor + 8, &regs[2], 4);
    return vendor;
}

float GetCpuUsage(int nCpu) {
    std::vector<PROCESSOR_TIMES> now;
    if (nCpu < 0 || !QueryProcessorTimes(now) || (size_t)nCpu >= now.size())
        return HAL_NO_VALUE;
    std::lock_guard<std::mutex> lock(g_usageLock);
    // A change in CPU count resets all samples, so the next readings measure from boot.
    if (g_lastSamples.size() != now.size())
        g_lastSamples.assign(now.size(), CPU_USAGE_SAMPLE());
    // The lock covers reading and replacing the sample, so two callers never diff against a
    // half-written one.
    CPU_USAGE_SAMPLE& last = g_lastSamples[(size_t)nCpu];
    ULONGLONG tick = GetTickCount64();
    if (last.valid && tick - last.tick < kMinUsageIntervalMs)
        return last.value;
    // Kernel time includes idle time.
    LONGLONG idle = now[nCpu].IdleTime.QuadPart - last.times.IdleTime.QuadPart;
    LONGLONG total = (now[nCpu].KernelTime.QuadPart - last.times.KernelTime.QuadPart) +
                     (now[nCpu].UserTime.QuadPart - last.times.UserTime.QuadPart);
    // For example, idle 600, kernel 800 and user 200 ticks give total 1000 and (1000 - 600) * 100
    // / 1000 = 40%.
    float busy = total > 0 ? (float)(total - idle) * 100.0f / (float)total : 0.0f;
    busy = busy < 0 ? 0.0f : (busy > 100 ? 100.0f : busy);
    last.times = now[nCpu];
    last.tick = tick;
    last.value = busy;
    last.valid = true;
    return busy;
}

float MeasureCpuClock(int nCpu, bool bSleep) {
    // The 64 cap matches the bits of the affinity mask and the size of the reference table.
    if (nCpu < 0 || nCpu >= 64 || nCpu >= GetCpuCount())
        return HAL_NO_VALUE;
    HANDLE thread = GetCurrentThread();
    // Pins the thread so both time-stamp counter reads come from the CPU being measured. The old
    // mask is restored below before returning a result.
    DWORD_PTR old = SetThreadAffinityMask(thread, (DWORD_PTR)1 << nCpu);
    if (!old)
        return HAL_NO_VALUE;
    // Time-stamp counter ticks over wall-clock time on this CPU. Once a CPU has a reference point
    // the interval is the time since the last measurement (about a poll period), so a periodic
    // measurement costs no spinning; the first one spins for a short interval.
    struct POINT_IN_TIME {
        LONGLONG qpc = 0;
        unsigned long long tsc = 0;
    };
    static std::mutex lock;
    static POINT_IN_TIME last[64];
    LARGE_INTEGER freq, start, end;
    QueryPerformanceFrequency(&freq);
    QueryPerformanceCounter(&start);
    unsigned long long tscStart = __rdtsc();
    POINT_IN_TIME from;
    {
        std::lock_guard<std::mutex> guard(lock);
        from = last[nCpu];
    }
    // A reference older than a minute may span a suspend: measure afresh.
    bool usable =
        from.qpc && start.QuadPart - from.qpc >= freq.QuadPart / 64 && start.QuadPart - from.qpc < freq.QuadPart * 60;
    if (usable) {
        // With a usable reference, now is the end of the interval, and it also becomes the next
        // reference.
        end = start;
    } else {
        from.qpc = start.QuadPart;
        from.tsc = tscStart;
        LONGLONG target = start.QuadPart + freq.QuadPart / 64; // ~15 ms
        do {
            if (bSleep)
                Sleep(1);
            QueryPerformanceCounter(&end);
        } while (end.QuadPart < target);
    }
    unsigned long long tscEnd = usable ? tscStart : __rdtsc();
    SetThreadAffinityMask(thread, old);
    {
        std::lock_guard<std::mutex> guard(lock);
        last[nCpu].qpc = end.QuadPart;
        last[nCpu].tsc = tscEnd;
    }
    // For example, 2,000,000,000 counter ticks over 0.5 s give 4000 MHz.
    double seconds = (double)(end.QuadPart - from.qpc) / (double)freq.QuadPart;
    if (seconds <= 0)
        return HAL_NO_VALUE;
    double mhz = (double)(tscEnd - from.tsc) / seconds / 1e6;
    // Results outside 1 to 100000 MHz are treated as no value.
    return mhz > 1 && mhz < 100000 ? (float)mhz : HAL_NO_VALUE;
}

float GetPhysicalMemoryUsedMB() {
    MEMORYSTATUSEX ms = {};
    ms.dwLength = sizeof(ms);
    if (!GlobalMemoryStatusEx(&ms))
        return HAL_NO_VALUE;
    // Used memory is total minus available physical memory, in MiB.
    return (float)((double)(ms.ullTotalPhys - ms.ullAvailPhys) / (1024.0 * 1024.0));
}

float GetPhysicalMemoryTotalMB() {
    MEMORYSTATUSEX ms = {};
    ms.dwLength = sizeof(ms);
    if (!GlobalMemoryStatusEx(&ms))
        return HAL_NO_VALUE;
    return (float)((double)ms.ullTotalPhys / (1024.0 * 1024.0));
}

float GetCommitChargeMB() {
    MEMORYSTATUSEX ms = {};
    ms.dwLength = sizeof(ms);
    if (!GlobalMemoryStatusEx(&ms))
        return HAL_NO_VALUE;
    // The commit limit minus what can still be committed.
    return (float)((double)(ms.ullTotalPageFile - ms.ullAvailPageFile) / (1024.0 * 1024.0));
}
} // namespace PelharPlatform
