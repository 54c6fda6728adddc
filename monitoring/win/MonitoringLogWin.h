#pragma once
// The log writer's Windows edge: files opened per record with deny-write sharing, and the
// program's folders and local clock for path variables and timestamps.
#include "monitoring/MonitoringLog.h"

#include <windows.h>

class CQuorvaneLogFileWin : public CQuorvaneLogFile {
public:
    ~CQuorvaneLogFileWin() override { Close(); }
    bool Exists(const std::string& path) override;
    bool Open(const std::string& path, bool bAppend) override;
    bool GetSize(unsigned long long& size) override;
    bool Append(const char* data, size_t n) override;
    bool Close() override;

private:
    HANDLE m_hFile = INVALID_HANDLE_VALUE;
};

class CQuorvaneMonitoringLogHostWin : public CQuorvaneMonitoringLogHost {
public:
    void GetLocalTime(struct tm& t, int& nMilliseconds) override;
    void GetPathVariables(MonitoringLog::PATH_VARIABLES& vars) override;
};
