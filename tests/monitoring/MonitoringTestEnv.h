#pragma once
// A monitoring environment for tests: a tick count the test moves, recorded alarm program starts
// and an optional statistics server, over an empty temporary settings folder (the settings and
// profile files the monitoring code reads and writes).
#include "monitoring/MonitoringEnvironment.h"
#include "tests/support/TempSettingsFolder.h"

#include <string>
#include <vector>

class CTestMonitoringEnvironment : public CQuorvaneMonitoringEnvironment {
public:
    CTempSettingsFolder folder;
    DWORD tick = 1000;
    struct START {
        std::string path, cmdLine, workDir;
        BOOL bExecutable;
    };
    std::vector<START> starts;
    CQuorvaneStatisticsServerAccess* server = nullptr;

    CTestMonitoringEnvironment() { SetMonitoringEnvironment(this); }
    ~CTestMonitoringEnvironment() override { SetMonitoringEnvironment(nullptr); }

    DWORD GetTickCount() override { return tick; }
    void StartAlarmApp(const char* p, const char* c, const char* w, BOOL b) override {
        starts.push_back({p, c ? c : "(none)", w, b});
    }
    CQuorvaneStatisticsServerAccess* GetStatisticsServer() override { return server; }
};
