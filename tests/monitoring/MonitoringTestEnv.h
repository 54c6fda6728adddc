#pragma once
// An in-memory monitoring environment: settings and profile keys in maps, a tick count the test
// moves, recorded alarm program starts and an optional statistics server.
#include "monitoring/MonitoringEnvironment.h"

#include <map>
#include <string>
#include <vector>

class CTestMonitoringEnvironment : public CQuorvaneMonitoringEnvironment {
public:
    typedef std::map<std::pair<std::string, std::string>, std::string> KEYS;
    KEYS settings, profile;
    DWORD tick = 1000;
    struct START {
        std::string path, cmdLine, workDir;
        BOOL bExecutable;
    };
    std::vector<START> starts;
    CQuorvaneStatisticsServerAccess* server = nullptr;

    CTestMonitoringEnvironment() { SetMonitoringEnvironment(this); }
    ~CTestMonitoringEnvironment() override { SetMonitoringEnvironment(nullptr); }

    std::string GetSettingString(const char* s, const char* k, const char* def, BOOL) override {
        return Read(settings, s, k, def);
    }
    BOOL SetSettingString(const char* s, const char* k, const char* v) override {
        settings[{s, k}] = v;
        return TRUE;
    }
    std::string GetProfileString(const char* s, const char* k, const char* def) override {
        return Read(profile, s, k, def);
    }
    BOOL SetProfileString(const char* s, const char* k, const char* v) override {
        profile[{s, k}] = v;
        return TRUE;
    }
    DWORD GetTickCount() override { return tick; }
    void StartAlarmApp(const char* p, const char* c, const char* w, BOOL b) override {
        starts.push_back({p, c ? c : "(none)", w, b});
    }
    CQuorvaneStatisticsServerAccess* GetStatisticsServer() override { return server; }

private:
    // Like the settings files: an empty value reads as absent, and one pair of quotes is stripped.
    static std::string Read(const KEYS& keys, const char* s, const char* k, const char* def) {
        auto it = keys.find({s, k});
        if (it == keys.end() || it->second.empty())
            return def;
        std::string v = it->second;
        if (v.size() >= 2 && v.front() == '"' && v.back() == '"')
            v = v.substr(1, v.size() - 2);
        return v;
    }
};
