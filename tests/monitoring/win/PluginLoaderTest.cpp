// Monitoring plug-ins from a plug-ins folder of real DLLs: the shipped samples, deliberately broken
// ones and a file that is no DLL at all.
#include "monitoring/MonitoringSourcesList.h"
#include "monitoring/win/HwSharedMemoryWin.h"
#include "monitoring/win/MonitoringEnvironmentWin.h"
#include "monitoring/win/MonitoringPluginLoader.h"
#include "tests/support/TempInstallDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {

// Returns the folder of the running test executable with its trailing separator. A null module
// handle makes GetModuleFileNameA report the executable's own path, and n is the length it wrote.
// Either slash counts as the separator. With none found, npos + 1 wraps to 0 and the result is
// empty. The plug-in DLLs are copied from here, so they must be built next to the tests.
std::string BinDir() {
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string s(path, n);
    return s.substr(0, s.find_last_of("\\/") + 1);
}

// Each test gets a fresh temporary install folder containing Profiles and PlugIns\Monitoring. Four
// real DLLs and one fake are placed there. The program's environment is made global and the loader
// is pointed at the folder. TearDown clears both global settings, so later tests do not scan this
// folder.
class PluginLoader : public ::testing::Test {
protected:
    CTempInstallDir dir;
    CQuorvaneMonitoringEnvironmentWin env;
    std::string folder;

    void SetUp() override {
        CreateDirectoryA(dir.File("Profiles").c_str(), nullptr);
        CreateDirectoryA(dir.File("PlugIns").c_str(), nullptr);
        folder = dir.File("PlugIns\\Monitoring");
        CreateDirectoryA(folder.c_str(), nullptr);
        // Two shipped samples, the flaky test plug-in and the one without GetSourceData. A failed
        // copy stops the setup and names the missing DLL.
        for (const char* dll : {"NetworkThroughput.dll", "DiskThroughput.dll", "QvTestFlaky.dll", "QvTestNoData.dll"})
            ASSERT_TRUE(CopyFileA((BinDir() + dll).c_str(), (folder + "\\" + dll).c_str(), FALSE)) << dll;
        // The 17 bytes are the literal without its terminator. The file starts like an image but
        // cannot be loaded, which produces the "does not load" refusal.
        HANDLE f =
            CreateFileA((folder + "\\NotAPlugin.dll").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        DWORD n;
        WriteFile(f, "MZ but not really", 17, &n, nullptr);
        CloseHandle(f);
        SetMonitoringEnvironment(&env);
        CQuorvaneMonitoringPluginLoader::SetFolder(folder);
    }
    void TearDown() override {
        CQuorvaneMonitoringPluginLoader::SetFolder("");
        SetMonitoringEnvironment(nullptr);
    }
    // Replaces the main Quorvane.cfg with a [Monitoring] section made of the given lines. A second
    // call within a test drops the earlier switches.
    void Config(const char* monitoring) { dir.Write("Quorvane.cfg", std::string("[Monitoring]\n") + monitoring); }
    // Joins record text, name, format and flags with spaces. An empty name and format leave the
    // run of spaces seen in "DiskThroughput.dll:-1   0".
    static std::vector<std::string> Names(const std::vector<MONITORING_PLUGIN_DESC>& descs) {
        std::vector<std::string> names;
        for (const MONITORING_PLUGIN_DESC& d : descs)
            names.push_back(CQuorvaneMonitoringPluginsList::GetRecordText(d) + " " + d.record.szName + " " +
                            d.record.szFormat + " " + std::to_string(d.dwFlags));
        return names;
    }
};

// With TRUE, each loadable DLL appears once as a whole with index -1. Its flags are 1 only for the
// plug-in the configuration switches on.
TEST_F(PluginLoader, WholePluginsListsEveryLoadableDllWithItsSwitch) {
    Config("QvTestFlaky.dll=1\n");
    std::vector<MONITORING_PLUGIN_DESC> descs;
    std::vector<std::string> refusals;
    ASSERT_TRUE(CQuorvaneMonitoringPluginLoader::Scan(descs, TRUE, &refusals));
    std::vector<std::string> names = Names(descs);
    // Sorted so the comparison does not depend on the order in which the folder is enumerated.
    std::sort(names.begin(), names.end());
    // The samples ship disabled; the flaky plug-in has no setup for itself as a whole.
    EXPECT_EQ(names, (std::vector<std::string>{"DiskThroughput.dll:-1   0", "NetworkThroughput.dll:-1   0",
                                               "QvTestFlaky.dll:-1   1"}));
    // All refusals are joined so that a failed find prints every one of them.
    std::string all;
    for (const std::string& r : refusals)
        all += r + "\n";
    EXPECT_NE(all.find("NotAPlugin.dll: does not load"), std::string::npos) << all;
    EXPECT_NE(all.find("QvTestNoData.dll: lacks the export GetSourceData"), std::string::npos) << all;
}

TEST_F(PluginLoader, SourcesOfEnabledPluginsOnly) {
    // Three DLLs are switched on, but only the flaky one yields sources. The other two are refused
    // for lacking an export and for not loading.
    Config("QvTestFlaky.dll=1\nQvTestNoData.dll=1\nNotAPlugin.dll=1\n");
    std::vector<MONITORING_PLUGIN_DESC> descs;
    std::vector<std::string> refusals;
    ASSERT_TRUE(CQuorvaneMonitoringPluginLoader::Scan(descs, FALSE, &refusals));
    // Source 1 cannot be described; source 2's "%s%n" is dropped for the default; setup only on 0.
    EXPECT_EQ(Names(descs),
              (std::vector<std::string>{"QvTestFlaky.dll:0 Flaky A %.2f 3", "QvTestFlaky.dll:2 Flaky C  1"}));
    std::string all;
    for (const std::string& r : refusals)
        all += r + "\n";
    EXPECT_NE(all.find("QvTestFlaky.dll:1: GetSourceDesc failed"), std::string::npos) << all;
    EXPECT_NE(all.find("QvTestFlaky.dll:2: format \"%s%n\""), std::string::npos) << all;

    // EnablePlugins=0 overrides the per-DLL switch. Scan returns FALSE, and descs, which still
    // held two records, comes back empty. The refusals pointer may be left out.
    Config("EnablePlugins=0\nQvTestFlaky.dll=1\n");
    EXPECT_FALSE(CQuorvaneMonitoringPluginLoader::Scan(descs, FALSE));
    EXPECT_TRUE(descs.empty());
}

// The plug-ins dialog switches through Enable, which writes the user file: that decides over the
// main file, both ways.
TEST_F(PluginLoader, SwitchesWrittenByEnableDecide) {
    // The main file switches the flaky plug-in on. Enable writes the user file, turning it off and
    // DiskThroughput on, so only Disk's sources 0 and 1 remain.
    Config("QvTestFlaky.dll=1\n");
    CQuorvaneMonitoringPluginLoader::Enable("QvTestFlaky.dll", FALSE);
    CQuorvaneMonitoringPluginLoader::Enable("DiskThroughput.dll", TRUE);
    std::vector<MONITORING_PLUGIN_DESC> descs;
    ASSERT_TRUE(CQuorvaneMonitoringPluginLoader::Scan(descs, FALSE));
    std::vector<std::string> files;
    for (const MONITORING_PLUGIN_DESC& d : descs)
        files.push_back(CQuorvaneMonitoringPluginsList::GetRecordText(d));
    EXPECT_EQ(files, (std::vector<std::string>{"DiskThroughput.dll:0", "DiskThroughput.dll:1"}));
}

// descs[1] is the flaky plug-in's source 2. The counter variable is reset only after Scan, so
// loads and unloads during scanning are not counted. Reading 102 with an empty format follows from
// "%s%n" having been dropped.
TEST_F(PluginLoader, BoundPluginReadsAndUnloads) {
    Config("QvTestFlaky.dll=1\n");
    std::vector<MONITORING_PLUGIN_DESC> descs;
    CQuorvaneMonitoringPluginLoader::Scan(descs, FALSE);
    ASSERT_EQ(descs.size(), 2u);
    SetEnvironmentVariableA("QV_TEST_FLAKY_UNINIT", "0");
    {
        CQuorvaneMonitoringPluginWin plugin;
        ASSERT_TRUE(plugin.Init(descs[1]));
        EXPECT_FLOAT_EQ(plugin.GetSourceData(), 102.0f);
        EXPECT_STREQ(plugin.GetFormat(), "");
        EXPECT_FALSE(plugin.Setup(nullptr)) << "no setup for source 2";

        // A record whose DLL went away cannot be bound.
        MONITORING_PLUGIN_DESC gone = descs[0];
        // A copy of a valid record whose path names a DLL that does not exist. Init fails and
        // reads give MONITORING_NO_VALUE.
        strcpy(gone.szPath, (folder + "\\Missing.dll").c_str());
        CQuorvaneMonitoringPluginWin missing;
        EXPECT_FALSE(missing.Init(gone));
        EXPECT_EQ(missing.GetSourceData(), MONITORING_NO_VALUE);
    }
    // Read after the scope ends, when the bound plug-in object has been destroyed. That
    // destruction should call Uninit exactly once.
    char count[16] = {};
    GetEnvironmentVariableA("QV_TEST_FLAKY_UNINIT", count, sizeof(count));
    EXPECT_STREQ(count, "1") << "Uninit once when the bound plug-in goes";
}

// The samples, once enabled, are sources of the hardware monitoring block with live values.
TEST_F(PluginLoader, EnabledSamplesBecomeSources) {
    // The two sample DLLs are switched on. The loader and the hardware shared memory are installed
    // before the list is populated without any hardware object.
    Config("NetworkThroughput.dll=1\nDiskThroughput.dll=1\n");
    CQuorvaneMonitoringPluginLoader::Install();
    CQuorvaneHwSharedMemoryWin::Install();
    CQuorvaneMonitoringSourcesList list;
    list.SetSharedMemoryEnabled(TRUE);
    list.SetHardware(nullptr, TRUE);
    list.Populate(FALSE);
    for (const char* name : {"Network download rate", "Network upload rate", "Disk read rate", "Disk write rate"}) {
        CQuorvaneMonitoringSource* s = list.FindByName(name);
        ASSERT_NE(s, nullptr) << name << " in " << list.GetAvailableSet();
        EXPECT_EQ(s->GetPluginRecordText().substr(0, 7) == "Network" || s->GetPluginRecordText().substr(0, 4) == "Disk",
                  true);
    }
    // One poll pass gives the network source a real value, at least 0 and below the no-value
    // marker. The shared block then carries the source's name.
    list.PollSources(0);
    CQuorvaneMonitoringSource* net = list.FindByName("Network download rate");
    EXPECT_GE(net->GetData(), 0.0f);
    EXPECT_LT(net->GetData(), MONITORING_NO_VALUE);
    const char* block = static_cast<const char*>(list.GetSharedMemory());
    ASSERT_NE(block, nullptr);
    std::string bytes(block, list.GetSharedMemorySize());
    EXPECT_NE(bytes.find("Network download rate"), std::string::npos);
    // Tears down the block and the list, then clears the global plug-in scanner and factory so
    // later tests start without them.
    list.DestroySharedMemory();
    list.Clear();
    CQuorvaneMonitoringPluginsList::SetScanner(nullptr);
    SetMonitoringPluginFactory(nullptr);
}

} // namespace
