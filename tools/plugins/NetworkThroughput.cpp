// NetworkThroughput.dll: download and upload rate over every non-loopback interface, from the
// interface byte counters.
#include "PluginApi.h"

#include <iphlpapi.h>

#include <vector>

namespace {
// One rate state per source, index 0 for download and 1 for upload, kept across calls because each
// rate is the difference from that source's previous reading.
CPluginRate g_rates[2];

// Total received (0) or sent (1) bytes; false when the table cannot be read.
bool ReadCounters(ULONGLONG totals[2]) {
    ULONG size = 0;
    // The first call, with no buffer, only asks for the size. Any other result, or a size of zero,
    // counts as a failure. If the table grows between the two calls, the second call fails and
    // this reading is skipped.
    if (GetIfTable(nullptr, &size, FALSE) != ERROR_INSUFFICIENT_BUFFER || !size)
        return false;
    std::vector<BYTE> buf(size);
    auto* table = reinterpret_cast<MIB_IFTABLE*>(buf.data());
    if (GetIfTable(table, &size, FALSE) != NO_ERROR)
        return false;
    totals[0] = totals[1] = 0;
    for (DWORD i = 0; i < table->dwNumEntries; i++) {
        const MIB_IFROW& row = table->table[i];
        if (row.dwType == IF_TYPE_SOFTWARE_LOOPBACK)
            continue;
        // The per-interface octet counters are DWORDs, summed into 64-bit totals.
        totals[0] += row.dwInOctets;
        totals[1] += row.dwOutOctets;
    }
    return true;
}
} // namespace

PLUGIN_EXPORT DWORD __cdecl GetSourcesNum() {
    return 2;
}

PLUGIN_EXPORT BOOL __cdecl GetSourceDesc(DWORD index, PLUGIN_SOURCE_DESC* desc) {
    if (!desc)
        return FALSE;
    if (index == 0)
        PluginDescribe(desc, "Network download rate", "KB/s", "%.1f", "NET", PLUGIN_SOURCE_ID_FIRST, 0, 10000);
    else if (index == 1)
        PluginDescribe(desc, "Network upload rate", "KB/s", "%.1f", "NET", PLUGIN_SOURCE_ID_FIRST + 1, 0, 10000);
    else
        return FALSE;
    return TRUE;
}

PLUGIN_EXPORT float __cdecl GetSourceData(DWORD index) {
    ULONGLONG totals[2];
    // Each call reads the table anew, so the two sources come from separate snapshots. On a bad
    // index or a failed read, the marker value is returned and g_rates is left untouched.
    if (index > 1 || !ReadCounters(totals))
        return 3.4028235e38f;
    // Dividing by 1024 gives KB/s. The first call per source returns 0, and a total that dropped
    // since the last reading also gives 0 and becomes the new base.
    return g_rates[index].Update(totals[index], 1024.0f);
}
