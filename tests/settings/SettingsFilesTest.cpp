// The settings functions over real files, in both builds: under Wine they sit on the system's
// private-profile functions, natively on our own INI reader and writer, and both must agree.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "settings/Settings.h"

namespace {

class SettingsFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        static int counter = 0;
        m_dir = std::filesystem::temp_directory_path() /
                ("qv_settings_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                 std::to_string(++counter));
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
        SetSettingsRoot(m_dir.string().c_str());
    }
    void TearDown() override {
        SetSettingsRoot("");
        SetProfileFileOverride("");
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    void WriteFile(const std::string& relative, const std::string& text) {
        std::filesystem::create_directories((m_dir / relative).parent_path());
        std::ofstream(m_dir / relative, std::ios::binary) << text;
    }
    std::string ReadFile(const std::string& relative) {
        std::ifstream in(m_dir / relative, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::filesystem::path m_dir;
};

TEST_F(SettingsFilesTest, ReadsTheMainFileWithPrivateProfileRules) {
    WriteFile("Quorvane.cfg", "; comment\r\n[Other]\r\nKey=wrong\r\n[settings]\r\n  Key  =  spaced value  \r\n"
                              "Quoted=\"a b\"\r\nEmpty=\r\nHex=0000001Fh\r\n");
    struct {
        const char* key;
        const char* expected;
    } cases[] = {
        {"Key", "spaced value"}, {"KEY", "spaced value"}, {"Quoted", "a b"},
        {"Empty", "fallback"},   {"Missing", "fallback"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetSettingString("Settings", c.key, "fallback"), c.expected) << c.key;
    EXPECT_EQ(GetSettingString("Settings", "Empty", "fallback", TRUE, TRUE), "");
    EXPECT_EQ(GetSettingInt("Settings", "Hex", "0"), 31);
}

TEST_F(SettingsFilesTest, WritesGoToTheUserFileAndWinOverTheMainFile) {
    WriteFile("Quorvane.cfg", "[Settings]\r\nA=main\r\nB=main\r\n[Tail]\r\nT=1\r\n");
    EXPECT_TRUE(SetSettingString("Settings", "A", "user"));
    EXPECT_TRUE(SetSettingInt("Settings", "N", -5, TRUE));
    EXPECT_EQ(GetSettingString("Settings", "A", ""), "user");
    EXPECT_EQ(GetSettingString("Settings", "B", ""), "main");
    EXPECT_EQ(GetSettingString("Settings", "A", "", FALSE), "main");
    EXPECT_EQ(GetSettingInt("Settings", "N", "0"), -5);
    // A second write replaces the value in place and keeps the rest of the file.
    EXPECT_TRUE(SetSettingString("Settings", "a", "again"));
    EXPECT_TRUE(SetSettingString("New", "K", "v"));
    EXPECT_EQ(GetSettingString("Settings", "A", ""), "again");
    EXPECT_EQ(GetSettingString("New", "K", ""), "v");
    EXPECT_EQ(ReadFile("Quorvane.cfg"), "[Settings]\r\nA=main\r\nB=main\r\n[Tail]\r\nT=1\r\n");
}

// A save that cannot complete (here the file it is written to first cannot be created) fails and
// leaves the settings file exactly as it was; the next save works and leaves no stray file.
TEST_F(SettingsFilesTest, AFailedSaveLeavesTheFileWhole) {
    ASSERT_TRUE(SetSettingString("Settings", "A", "first"));
    const std::string user = GetUserSettingsPath();
    const std::string before = ReadFile("Profiles/Quorvane.cfg");
    ASSERT_NE(before.find("A=first"), std::string::npos) << user;
    std::filesystem::create_directories(m_dir / "Profiles" / "Quorvane.cfg.tmp");
    EXPECT_FALSE(SetSettingString("Settings", "A", "second"));
    EXPECT_FALSE(SetSettingString("Settings", "B", "new"));
    EXPECT_EQ(ReadFile("Profiles/Quorvane.cfg"), before);
    EXPECT_EQ(GetSettingString("Settings", "A", ""), "first");

    std::filesystem::remove_all(m_dir / "Profiles" / "Quorvane.cfg.tmp");
    EXPECT_TRUE(SetSettingString("Settings", "A", "second"));
    EXPECT_EQ(GetSettingString("Settings", "A", ""), "second");
    EXPECT_FALSE(std::filesystem::exists(m_dir / "Profiles" / "Quorvane.cfg.tmp"));
}

// Saving what the user file already holds is done without touching the file (exit saves dozens
// of mostly unchanged keys); anything else is written. With the save's temporary path blocked, a
// write that is attempted fails, so the result shows which saves touched the disk.
TEST_F(SettingsFilesTest, ASaveOfTheHeldValueLeavesTheFileAlone) {
    WriteFile("Quorvane.cfg", "[Settings]\r\nB=main\r\n");
    ASSERT_TRUE(SetSettingString("Settings", "A", "first"));
    ASSERT_TRUE(SetSettingString("Settings", "E", ""));
    const std::string before = ReadFile("Profiles/Quorvane.cfg");
    std::filesystem::create_directories(m_dir / "Profiles" / "Quorvane.cfg.tmp");
    struct {
        const char* key;
        const char* value;
        bool skipped;
    } cases[] = {
        {"A", "first", true},   // held
        {"a", "first", true},   // keys ignore case
        {"E", "", true},        // held empty
        {"A", "First", false},  // values keep their case
        {"A", "first ", false}, // a blank the file would not keep back
        {"B", "main", false},   // only the main file holds it
        {"M", "", false},       // missing is not empty
    };
    for (const auto& c : cases)
        EXPECT_EQ(SetSettingString("Settings", c.key, c.value), c.skipped ? TRUE : FALSE) << c.key << "=" << c.value;
    EXPECT_EQ(ReadFile("Profiles/Quorvane.cfg"), before);
}

TEST_F(SettingsFilesTest, MainFileReadsAndDeletesLetTheMainFileShowThrough) {
    WriteFile("Quorvane.cfg", "[Settings]\r\nHwPollPeriod=1000\r\nDataFilteringThreshold=20\r\n");
    // Nothing to delete without a user file, and none is made.
    EXPECT_TRUE(DeleteSetting(QvSetting::HwPollPeriod));
    EXPECT_TRUE(DeleteSetting("OSDLayout3", nullptr));
    EXPECT_FALSE(std::filesystem::exists(m_dir / "Profiles" / "Quorvane.cfg"));

    EXPECT_TRUE(SetSettingInt(QvSetting::HwPollPeriod, 250));
    EXPECT_TRUE(SetSettingInt(QvSetting::DataFilteringThreshold, 50));
    EXPECT_TRUE(SetSettingString("OSDLayout3", "Desc", "Mine"));
    EXPECT_EQ(GetSettingInt(QvSetting::DataFilteringThreshold), 50);
    EXPECT_EQ(GetMainSettingInt(QvSetting::DataFilteringThreshold), 20);
    EXPECT_EQ(GetMainSettingInt(QvSetting::DataFilteringMode), 0); // the table's default

    EXPECT_EQ(GetSettingInt(QvSetting::HwPollPeriod), 250);
    EXPECT_TRUE(DeleteSetting(QvSetting::HwPollPeriod));
    EXPECT_EQ(GetSettingInt(QvSetting::HwPollPeriod), 1000);
    EXPECT_TRUE(DeleteSetting("OSDLayout3", nullptr));
    EXPECT_EQ(GetSettingString("OSDLayout3", "Desc", "none"), "none");
    std::string user = ReadFile("Profiles/Quorvane.cfg");
    EXPECT_EQ(user.find("HwPollPeriod"), std::string::npos) << user;
    EXPECT_EQ(user.find("OSDLayout3"), std::string::npos) << user;
    EXPECT_NE(user.find("DataFilteringThreshold=50"), std::string::npos) << user;
}

TEST_F(SettingsFilesTest, ProfileFilesFollowTheGpuAndTheOverride) {
    EXPECT_TRUE(SetProfileString("Startup", "CoreClk", "100"));
    EXPECT_EQ(GetProfileInt("Startup", "CoreClk", "0"), 100);
    EXPECT_TRUE(IsProfileKeyPresent("Startup", "CoreClk"));
    {
        CProfileFileOverride slot("Profile3");
        EXPECT_FALSE(IsProfileKeyPresent("Startup", "CoreClk"));
        EXPECT_TRUE(SetProfileString("Startup", "CoreClk", "7"));
    }
    EXPECT_EQ(GetProfileInt("Startup", "CoreClk", "0"), 100);
    EXPECT_NE(ReadFile("Profiles/Profile3.cfg").find("CoreClk=7"), std::string::npos);
}

} // namespace
