#pragma once
// The few things the library needs from the operating system, kept behind one seam so that the
// rest builds everywhere: win/ implements them with the Windows API, host/ for the portable build.
#include "PelharApi.h"

#include <string>

namespace PelharPlatform {
// Folder of the running executable, without a trailing separator.
std::string GetModuleDirectory();
// Writes a whole file through a temporary so that a failed write leaves the old file intact.
bool WriteFileReplace(const char* lpPath, const std::string& data);
bool ReadWholeFile(const char* lpPath, std::string& data, size_t nMaxBytes);
int ShowMessage(const char* lpText, UINT uType);

// CPU and memory readings.
int GetCpuCount();
std::string GetCpuBrand();
std::string GetCpuVendor();
// Per-CPU busy percentage since the previous call for that CPU (first call: since boot).
float GetCpuUsage(int nCpu);
// Measures the clock of one CPU in MHz (HAL_NO_VALUE when it cannot be measured).
float MeasureCpuClock(int nCpu, bool bSleep);
float GetPhysicalMemoryUsedMB();
float GetPhysicalMemoryTotalMB();
float GetCommitChargeMB();
} // namespace PelharPlatform
