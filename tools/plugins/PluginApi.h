#pragma once
// What a monitoring plug-in builds against: the source record the host hands to GetSourceDesc
// and the export signatures. Plug-ins are separate DLLs and include nothing else of the host.
#include <windows.h>

#include <cstring>

struct PLUGIN_SOURCE_DESC {
    DWORD dwVersion;
    char szName[260];
    char szUnits[260];
    char szFormat[260];
    char szGroup[260];
    DWORD dwSourceId;
    DWORD dwGpu;
    float fMax;
    float fMin;
    char szNameTemplate[260];
    char szGroupTemplate[260];
    char szTextTable[260];
    char szAlarmDefaults[260];
};
static_assert(sizeof(PLUGIN_SOURCE_DESC) == 2100, "the host's record layout");

#define PLUGIN_EXPORT extern "C" __declspec(dllexport)

// Source IDs the host reserves for plug-ins.
const DWORD PLUGIN_SOURCE_ID_FIRST = 0xF0;

inline void PluginCopy(char* field, const char* text) {
    strncpy(field, text, 259);
    field[259] = 0;
}

inline void PluginDescribe(PLUGIN_SOURCE_DESC* desc, const char* name, const char* units, const char* format,
                           const char* group, DWORD id, float min, float max) {
    PluginCopy(desc->szName, name);
    PluginCopy(desc->szUnits, units);
    PluginCopy(desc->szFormat, format);
    PluginCopy(desc->szGroup, group);
    desc->dwSourceId = id;
    desc->dwGpu = 0;
    desc->fMin = min;
    desc->fMax = max;
}

// A byte counter turned into a rate: the first reading only sets the base.
class CPluginRate {
public:
    float Update(ULONGLONG bytes, float divisor) {
        ULONGLONG now = GetTickCount64();
        float rate = 0.0f;
        if (m_valid && now > m_tick && bytes >= m_bytes)
            rate = static_cast<float>(static_cast<double>(bytes - m_bytes) * 1000.0 / (now - m_tick) / divisor);
        else if (m_valid && now == m_tick)
            return m_last;
        m_bytes = bytes;
        m_tick = now;
        m_valid = true;
        m_last = rate;
        return rate;
    }

private:
    ULONGLONG m_bytes = 0;
    ULONGLONG m_tick = 0;
    bool m_valid = false;
    float m_last = 0.0f;
};
