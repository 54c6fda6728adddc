#pragma once
// The program's monitoring environment: the settings file pair and the GPU profile files of the
// settings layer, the real tick count, CreateProcessA/ShellExecuteA for alarm programs and the
// statistics server's named shared memory.
#include "monitoring/MonitoringEnvironment.h"
#include "monitoring/win/StatisticsServerSharedMemory.h"

class CQuorvaneMonitoringEnvironmentWin : public CQuorvaneMonitoringEnvironment {
public:
    std::string GetSettingString(const char* section, const char* key, const char* def, BOOL bUserFile) override;
    int GetSettingInt(const char* section, const char* key, const char* def, BOOL bUserFile) override;
    BOOL SetSettingString(const char* section, const char* key, const char* value) override;
    BOOL SetSettingInt(const char* section, const char* key, int value, BOOL bSigned) override;
    std::string GetProfileString(const char* section, const char* key, const char* def) override;
    int GetProfileInt(const char* section, const char* key, const char* def) override;
    BOOL SetProfileString(const char* section, const char* key, const char* value) override;
    BOOL SetProfileInt(const char* section, const char* key, int value, BOOL bSigned) override;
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
