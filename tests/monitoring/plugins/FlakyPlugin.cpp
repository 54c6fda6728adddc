// QvTestFlaky.dll: three sources, of which the second cannot be described and the third offers a
// format that is not one number conversion; a setup dialog for source 0 only. Counts Uninit calls
// in the environment variable QV_TEST_FLAKY_UNINIT so the host's unloading can be observed, and
// the host's source counts (one per test of the plug-in) in QV_TEST_FLAKY_TESTS. Source 0's units
// are QV_TEST_FLAKY_UNITS when set, so that a re-read record can be told from the first.
// A running host is steered through a file beside the DLL named after it ("QvTestFlaky.ini" for
// "QvTestFlaky.dll", so copies under other names behave apart): "Count=<n>" overrides the number
// of sources, "Value=<number | nan | inf | novalue>" what every source reads, re-read each call so
// that a test can break the plug-in mid-run.
#include "tools/plugins/PluginHelpers.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {
// The value of "<key>=" in the control file, or "" when the file or the key is missing.
std::string Control(const char* key) {
    HMODULE self = nullptr;
    char path[MAX_PATH];
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCSTR>(&Control), &self) ||
        !GetModuleFileNameA(self, path, MAX_PATH))
        return "";
    std::string name = path;
    name = name.substr(0, name.find_last_of('.')) + ".ini";
    HANDLE file = CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return "";
    char text[512];
    DWORD n = 0;
    if (!ReadFile(file, text, sizeof(text) - 1, &n, nullptr))
        n = 0;
    CloseHandle(file);
    std::string all(text, n);
    std::string want = std::string(key) + "=";
    for (size_t at = 0; at < all.size();) {
        size_t end = all.find_first_of("\r\n", at);
        if (end == std::string::npos)
            end = all.size();
        if (all.compare(at, want.size(), want) == 0)
            return all.substr(at + want.size(), end - at - want.size());
        at = end + 1;
    }
    return "";
}

void Count(const char* variable) {
    char text[16] = "0";
    GetEnvironmentVariableA(variable, text, sizeof(text));
    snprintf(text, sizeof(text), "%d", atoi(text) + 1);
    SetEnvironmentVariableA(variable, text);
}
} // namespace

MONITORING_PLUGIN_EXPORT uint32_t MONITORING_PLUGIN_CALL GetSourcesNum() {
    Count("QV_TEST_FLAKY_TESTS");
    std::string count = Control("Count");
    return count.empty() ? 3 : static_cast<uint32_t>(strtoul(count.c_str(), nullptr, 10));
}

MONITORING_PLUGIN_EXPORT int32_t MONITORING_PLUGIN_CALL GetSourceDesc(uint32_t index,
                                                                      MONITORING_PLUGIN_SOURCE_DESC* desc) {
    if (!desc || desc->dwVersion != 0x00010000)
        return FALSE;
    switch (index) {
    case 0: {
        char units[16] = "W";
        GetEnvironmentVariableA("QV_TEST_FLAKY_UNITS", units, sizeof(units));
        PluginDescribe(desc, "Flaky A", units, "%.2f", "PSU", MONITORING_PLUGIN_SOURCE_ID_FIRST, 0, 800);
        return TRUE;
    }
    case 2:
        PluginDescribe(desc, "Flaky C", "W", "%s%n", "PSU", MONITORING_PLUGIN_SOURCE_ID_FIRST + 1, 0, 800);
        return TRUE;
    default:
        return FALSE;
    }
}

MONITORING_PLUGIN_EXPORT float MONITORING_PLUGIN_CALL GetSourceData(uint32_t index) {
    std::string value = Control("Value");
    if (value == "nan")
        return NAN;
    if (value == "inf")
        return INFINITY;
    if (value == "novalue")
        return 3.4028235e38f;
    if (!value.empty())
        return strtof(value.c_str(), nullptr);
    return 100.0f + index;
}

MONITORING_PLUGIN_EXPORT int32_t MONITORING_PLUGIN_CALL SetupSource(uint32_t index, void*) {
    return index == 0;
}

MONITORING_PLUGIN_EXPORT void MONITORING_PLUGIN_CALL Uninit() {
    Count("QV_TEST_FLAKY_UNINIT");
}
