#pragma once
// The program's monitoring environment: the real tick count, CreateProcessA/ShellExecuteA for
// alarm programs and the statistics server's named shared memory.
#include "monitoring/MonitoringEnvironment.h"
#include "monitoring/win/StatisticsServerSharedMemory.h"

class CQuorvaneMonitoringEnvironmentWin : public CQuorvaneMonitoringEnvironment {
public:
    DWORD GetTickCount() override;
    void StartAlarmApp(const char* lpPath, const char* lpCmdLine, const char* lpWorkDir, BOOL bExecutable) override;
    // The server's executable as its installation recorded it (HKLM\Software\Sorvic\KVOX,
    // "InstallPath") exists. Checked once per environment.
    BOOL IsOSDServerInstalled() override;
    CQuorvaneStatisticsServerAccess* GetStatisticsServer() override { return &m_server; }

private:
    CQuorvaneStatisticsServerSharedMemory m_server;
    int m_nServerInstalled = -1;
};
