// The portable build's platform seam: files through the C library, no CPU or memory readings
// (the portable build exists for the model and its tests; real readings are the Windows build's).
#include "../PelharPlatform.h"

#include <cstdio>
#include <iostream>
#include <thread>

namespace PelharPlatform {
std::string GetModuleDirectory() {
    return ".";
}

bool ReadWholeFile(const char* lpPath, std::string& data, size_t nMaxBytes) {
    FILE* f = fopen(lpPath, "rb");
    if (!f)
        return false;
    data.clear();
    char buf[65536];
    size_t n;
    bool ok = true;
    while ((n = fread(buf, 1, sizeof(buf), f)) > 0) {
        if (data.size() + n > nMaxBytes) {
            ok = false;
            break;
        }
        data.append(buf, n);
    }
    fclose(f);
    return ok;
}

bool WriteFileReplace(const char* lpPath, const std::string& data) {
    std::string tmp = std::string(lpPath) + ".tmp";
    FILE* f = fopen(tmp.c_str(), "wb");
    if (!f)
        return false;
    bool ok = fwrite(data.data(), 1, data.size(), f) == data.size();
    ok = fclose(f) == 0 && ok;
    if (!ok || rename(tmp.c_str(), lpPath) != 0) {
        remove(tmp.c_str());
        return false;
    }
    return true;
}

int ShowMessage(const char* lpText, UINT) {
    std::cerr << "Pelhar: " << lpText << "\n";
    return 1;
}

int GetCpuCount() {
    unsigned n = std::thread::hardware_concurrency();
    return n ? (int)n : 1;
}
std::string GetCpuBrand() {
    return "";
}
std::string GetCpuVendor() {
    return "";
}
float GetCpuUsage(int) {
    return HAL_NO_VALUE;
}
float MeasureCpuClock(int, bool) {
    return HAL_NO_VALUE;
}
float GetPhysicalMemoryUsedMB() {
    return HAL_NO_VALUE;
}
float GetPhysicalMemoryTotalMB() {
    return HAL_NO_VALUE;
}
float GetCommitChargeMB() {
    return HAL_NO_VALUE;
}
} // namespace PelharPlatform
