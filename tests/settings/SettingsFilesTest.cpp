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
