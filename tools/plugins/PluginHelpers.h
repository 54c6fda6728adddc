#pragma once
// Helpers the sample monitoring plug-ins share; the interface itself is the host's published one.
// Plug-ins are separate DLLs and include nothing else of the host.
#define MONITORING_PLUGIN_IMPLEMENTATION
#include "sdk/MonitoringPluginApi.h"

#include <windows.h>

#include <cstring>

inline void PluginCopy(char* field, const char* text) {
    strncpy(field, text, 259);
    field[259] = 0;
}

inline void PluginDescribe(MONITORING_PLUGIN_SOURCE_DESC* desc, const char* name, const char* units, const char* format,
                           const char* group, uint32_t id, float min, float max) {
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
