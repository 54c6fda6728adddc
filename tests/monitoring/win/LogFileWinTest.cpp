// The log writer's Windows file: a log another program holds open without sharing is never
// truncated or damaged; the failure stops logging (or is ignored when asked) and the next record
// after the lock is gone appends again.
#include "monitoring/MonitoringTestEnv.h"
#include "monitoring/win/MonitoringLogWin.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

struct Host : CQuorvaneMonitoringLogHostWin {
    std::vector<std::string> messages;
    void ShowLogStatus(const char* m) override { messages.push_back(m); }
};

TEST(LogFileWin, LockedLogIsNeverTruncated) {
    CTestMonitoringEnvironment env;
    fs::path dir = fs::temp_directory_path() / "qv_logwin_test";
    fs::remove_all(dir);
    fs::create_directories(dir);
    CQuorvaneMonitoringSourcesList sources;
    sources.AddLogSource("Core clock", "MHz");
    for (BOOL dontStop : {FALSE, TRUE}) {
        SCOPED_TRACE(dontStop);
        Host host;
        CQuorvaneLogFileWin file;
        CQuorvaneMonitoringLog log(&host, &file);
        log.SetSources(&sources);
        QV_LOG_SETTINGS s;
        s.path = (dir / "Locked.hml").string();
        s.bEnable = TRUE;
        s.bRecreate = FALSE;
        s.bDontStopOnFailure = dontStop;
        log.SetSettings(s);
        ASSERT_TRUE(log.StartLogSession());
        std::string before = ReadFile(s.path);

        HANDLE lock = CreateFileA(s.path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(lock, INVALID_HANDLE_VALUE);
        EXPECT_FALSE(log.WriteLogRecord(nullptr, LOG_RECORD_DATA, "1.000", TRUE));
        // A new session on a locked file must not truncate it either.
        EXPECT_FALSE(file.Open(s.path, true));
        CloseHandle(lock);

        EXPECT_EQ(ReadFile(s.path), before);
        EXPECT_EQ(log.IsEnabled(), dontStop);
        EXPECT_EQ(host.messages.size(), dontStop ? 1u : 2u); // started, and the failure unless ignored
        log.WriteLogRecord(nullptr, LOG_RECORD_DATA, "2.000", TRUE);
        EXPECT_EQ(ReadFile(s.path).size() > before.size(), dontStop != FALSE);
        fs::remove(s.path);
    }
    fs::remove_all(dir);
}

TEST(LogFileWin, PathVariablesNameTheProgramFolders) {
    MonitoringLog::PATH_VARIABLES v;
    CQuorvaneMonitoringLogHostWin host;
    host.GetPathVariables(v);
    EXPECT_EQ(v.exeDir + v.exePath.substr(v.exeDir.size()), v.exePath);
    EXPECT_EQ(v.exePath[v.exeDir.size()], '\\');
    EXPECT_FALSE(v.sysDir.empty());
    EXPECT_FALSE(v.winDir.empty());
}

} // namespace
