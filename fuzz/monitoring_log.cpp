// Hardware monitoring log files from anywhere: the session scan, the session list and the loader
// replaying each listed session into log sources must survive any bytes.
#include "monitoring/MonitoringLog.h"

#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QV_LOG_LINE line;
    MonitoringLog::ParseLine(reinterpret_cast<const char*>(data), size, line);
    if (size == 0)
        return 0;
    FILE* f = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (!f)
        return 0;
    std::vector<QV_LOG_MARK> marks;
    CQuorvaneMonitoringLogReader::ScanSessions(f, marks);
    std::vector<QV_LOG_SESSION_ITEM> items = CQuorvaneMonitoringLogReader::ListSessions(marks);
    for (size_t i = 0; i < items.size() && i < 4; i++) {
        CQuorvaneMonitoringSourcesList list;
        QV_LOG_READ_REPORT report;
        CQuorvaneMonitoringLogReader::LoadSession(f, marks[(size_t)items[i].nMark], list, report);
    }
    fclose(f);
    return 0;
}
