// Sources against the real settings files and profile file through the program's environment.
#include "monitoring/MonitoringSourceKinds.h"
#include "monitoring/win/MonitoringEnvironmentWin.h"
#include "tests/support/TempInstallDir.h"

#include <gtest/gtest.h>

namespace {
// The "<missing>" default tells an absent key apart from an empty one. Values longer than 511
// characters are cut.
std::string ReadKey(const std::string& file, const char* section, const char* key) {
    char value[512] = {};
    GetPrivateProfileStringA(section, key, "<missing>", value, sizeof(value), file.c_str());
    return value;
}

class SourceSettingsFiles : public ::testing::Test {
protected:
    // The main file turns Fahrenheit on, and the Profiles folder exists for both the user file and
    // the GPU profile file. The environment is global for each test and is cleared in TearDown.
    void SetUp() override {
        dir.Write("Quorvane.cfg", "[Settings]\nDataFilteringThreshold=250\nFahrenheit=1\n");
        CreateDirectoryA(dir.File("Profiles").c_str(), nullptr);
        SetMonitoringEnvironment(&env);
    }
    void TearDown() override { SetMonitoringEnvironment(nullptr); }
    CTempInstallDir dir;
    CQuorvaneMonitoringEnvironmentWin env;
};
} // namespace

TEST_F(SourceSettingsFiles, SaveWritesTheUserFileAndLoadReadsItBack) {
    CQuorvaneMonitoringSourceGPUTemperature s;
    s.SetInternalName("GPU2 temperature");
    s.SetSourceId(0x00);
    // Loading with FALSE reads the settings files, not the profile file. The limits 0 to 100 and
    // the 5000 ms alarm timeout come back as defaults.
    s.Load(FALSE);
    EXPECT_EQ("0", s.GetMinLimitText());
    EXPECT_EQ("100", s.GetMaxLimitText());
    EXPECT_EQ(5000u, s.GetAlarmTimeout());
    EXPECT_EQ("\xB0"
              "F",
              s.GetUnits()); // the main file turns Fahrenheit on
    EXPECT_EQ(100u, s.GetFilter().GetThreshold());

    s.SetAlarmThresholds("", "85.5");
    s.SetFormula("x - 2");
    s.SetGraphColor(0x123456);
    // Saving with FALSE writes only Profiles\Quorvane.cfg. The colour 0x123456 is stored as hex
    // text with an h suffix, and the main file is left without the section.
    s.Save(FALSE);
    std::string user = dir.File("Profiles\\Quorvane.cfg");
    EXPECT_EQ("85.5", ReadKey(user, "Source GPU2 temperature", "AlarmThresholdMax"));
    EXPECT_EQ("123456h", ReadKey(user, "Source GPU2 temperature", "GraphColor"));
    EXPECT_EQ("x - 2", ReadKey(user, "Source GPU2 temperature", "Formula")); // quotes stripped on read
    EXPECT_EQ("<missing>", ReadKey(dir.File("Quorvane.cfg"), "Source GPU2 temperature", "GraphColor"));

    // A separate object under the same internal name gets the saved threshold, colour and formula
    // back, and the formula parses.
    CQuorvaneMonitoringSourceGPUTemperature loaded;
    loaded.SetInternalName("GPU2 temperature");
    loaded.SetSourceId(0x00);
    loaded.Load(FALSE);
    EXPECT_EQ("85.5", loaded.GetAlarmThresholdMaxText());
    EXPECT_EQ(0x123456u, loaded.GetGraphColor());
    EXPECT_EQ("x - 2", loaded.GetFormula());
    EXPECT_TRUE(loaded.IsFormulaValid());
}

// Saving with TRUE sends ShowInOSD to the file named by GetProfilePath, not to the user file.
// Loading with TRUE finds it again, even without a source id set.
TEST_F(SourceSettingsFiles, ProfileFlagUsesTheGpuProfileFile) {
    CQuorvaneMonitoringSourceCoreClock s;
    s.SetInternalName("GPU1 core clock");
    s.SetSourceId(0x20);
    s.Load(FALSE);
    s.SetShowInOSD(TRUE);
    s.Save(TRUE);
    std::string profile = GetProfilePath();
    EXPECT_EQ("1", ReadKey(profile, "Source GPU1 core clock", "ShowInOSD"));
    EXPECT_EQ("<missing>", ReadKey(dir.File("Profiles\\Quorvane.cfg"), "Source GPU1 core clock", "ShowInOSD"));
    CQuorvaneMonitoringSourceCoreClock loaded;
    loaded.SetInternalName("GPU1 core clock");
    loaded.Load(TRUE);
    EXPECT_TRUE(loaded.GetShowInOSD());
}

// The KVOX InstallPath value is pointed first at this test executable, a file that exists, and
// then at a path that does not. A fresh environment is made after each change, and the OSD display
// follows. Any earlier value is put back afterwards; otherwise only the KVOX key is deleted.
TEST(OSDServerInstalled, FollowsTheServersInstallationRecord) {
    const char* key = "Software\\Sorvic\\KVOX";
    // Leave an installation another test made as it was.
    char saved[MAX_PATH] = {};
    DWORD savedSize = sizeof(saved);
    bool hadRecord = RegGetValueA(HKEY_LOCAL_MACHINE, key, "InstallPath", RRF_RT_REG_SZ, nullptr, saved, &savedSize) ==
                     ERROR_SUCCESS;

    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, sizeof(self));
    ASSERT_EQ(ERROR_SUCCESS,
              RegSetKeyValueA(HKEY_LOCAL_MACHINE, key, "InstallPath", REG_SZ, self, (DWORD)strlen(self) + 1));
    CQuorvaneMonitoringEnvironmentWin installed;
    SetMonitoringEnvironment(&installed);
    CQuorvaneMonitoringSourceFramerate s;
    s.SetShowInOSD(TRUE);
    EXPECT_TRUE(s.IsShownInOSD());

    const char* gone = "C:\\nowhere\\KVOX.exe";
    RegSetKeyValueA(HKEY_LOCAL_MACHINE, key, "InstallPath", REG_SZ, gone, (DWORD)strlen(gone) + 1);
    CQuorvaneMonitoringEnvironmentWin missing;
    SetMonitoringEnvironment(&missing);
    EXPECT_FALSE(s.IsShownInOSD());
    SetMonitoringEnvironment(nullptr);

    if (hadRecord)
        RegSetKeyValueA(HKEY_LOCAL_MACHINE, key, "InstallPath", REG_SZ, saved, (DWORD)strlen(saved) + 1);
    else
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, key);
}

TEST_F(SourceSettingsFiles, AlarmAppStartsAProgramWithItsCommandLine) {
    char system[MAX_PATH];
    GetSystemDirectoryA(system, sizeof(system));
    std::string marker = dir.File("alarm.txt");
    CQuorvaneMonitoringSourceGPUTemperature s;
    // The marker path is quoted because the temporary folder may contain spaces. cmd.exe writes
    // "alarm" into it.
    s.SetAlarmApp((std::string(system) + "\\cmd.exe").c_str(), ("/c echo alarm> \"" + marker + "\"").c_str());
    s.RunAlarmApp();
    EXPECT_TRUE(s.IsAlarmAppStarted());
    // The program runs on its own: wait for its result, with a limit.
    DWORD start = GetTickCount();
    // Polls every 50 ms for up to 20 s. Unsigned subtraction keeps the elapsed time right even if
    // the tick count wraps.
    while (GetFileAttributesA(marker.c_str()) == INVALID_FILE_ATTRIBUTES && GetTickCount() - start < 20000)
        Sleep(50);
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(marker.c_str()));
}
