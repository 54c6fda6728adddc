#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

#include "settings/Settings.h"
#include "tests/support/TempInstallDir.h"

namespace {

// A key's state in one file: missing, present but empty, or a value.
enum State { Missing, Empty, Value };

void Put(const std::string& path, State state, const char* value) {
    if (state == Missing)
        return;
    WritePrivateProfileStringA("Settings", "Skin", state == Empty ? "" : value, path.c_str());
}

} // namespace

TEST(SettingsPair, LookupOrderAndEmptyValues) {
    struct Case {
        State user, main;
        BOOL userFile, emptyIsValue;
        const char* expected;
    } cases[] = {
        // Without empty-is-value an empty value counts as absent in both files.
        {Value, Value, TRUE, FALSE, "user.usf"},
        {Empty, Value, TRUE, FALSE, "main.usf"},
        {Missing, Value, TRUE, FALSE, "main.usf"},
        {Empty, Empty, TRUE, FALSE, "default.usf"},
        {Missing, Missing, TRUE, FALSE, "default.usf"},
        // With it, a present empty key is a value; the main file is read only when the user
        // file lacks the key, the default only when both do.
        {Empty, Value, TRUE, TRUE, ""},
        {Missing, Value, TRUE, TRUE, "main.usf"},
        {Missing, Empty, TRUE, TRUE, ""},
        {Missing, Missing, TRUE, TRUE, "default.usf"},
        {Value, Value, TRUE, TRUE, "user.usf"},
        // Without the user-file flag only the main file counts.
        {Value, Value, FALSE, FALSE, "main.usf"},
        {Value, Missing, FALSE, FALSE, "default.usf"},
        {Value, Empty, FALSE, TRUE, ""},
    };
    int index = 0;
    for (const Case& c : cases) {
        CTempInstallDir dir;
        CreateDirectoryA(dir.File("Profiles").c_str(), nullptr);
        Put(GetUserSettingsPath(), c.user, "user.usf");
        Put(GetMainSettingsPath(), c.main, "main.usf");
        EXPECT_EQ(GetSettingString("Settings", "Skin", "default.usf", c.userFile, c.emptyIsValue), c.expected)
            << "case " << index;
        index++;
    }
}

TEST(SettingsPair, IntegerParsingAndFallbacks) {
    CTempInstallDir dir;
    struct Case {
        const char* stored;
        const char* def;
        DWORD base;
        int expected;
    } cases[] = {
        {"25", "7", 0, 25},     {"1Fh", "7", 0, 31}, {"-3", "7", 0, -3},     {"FFFFFFFFh", "0", 0, -1},
        {"50%", "0", 200, 100}, {"abc", "7", 0, 7},  {"0x10", "12h", 0, 18}, {"abc", "junk", 0, 0},
        {"", "42", 0, 42},      {"1.5", "9", 0, 9},
    };
    for (const Case& c : cases) {
        WritePrivateProfileStringA("Settings", "Value", c.stored, GetMainSettingsPath().c_str());
        EXPECT_EQ(GetSettingInt("Settings", "Value", c.def, c.base), c.expected) << c.stored;
    }
}

TEST(SettingsPair, WritesGoToTheUserFileOnly) {
    CTempInstallDir dir;
    dir.Write("Quorvane.cfg", "[Settings]\nHwPollPeriod=1000\n");
    // No Profiles folder yet: the write creates it.
    EXPECT_TRUE(SetSettingInt("Settings", "HwPollPeriod", 250));
    EXPECT_TRUE(SetSettingInt("Settings", "WindowX", -20, TRUE));
    EXPECT_TRUE(SetSettingInt("Settings", "Unsigned", -1, FALSE));
    EXPECT_EQ(GetSettingInt("Settings", "HwPollPeriod", "0"), 250);
    EXPECT_EQ(GetSettingString("Settings", "WindowX", ""), "-20");
    EXPECT_EQ(GetSettingString("Settings", "Unsigned", ""), "4294967295");
    EXPECT_EQ(dir.Read("Quorvane.cfg"), "[Settings]\nHwPollPeriod=1000\n");
}

// Another program holding the settings file open without sharing makes the save fail; the file is
// left whole and the next save, once it lets go, works.
TEST(SettingsPair, ASaveWhileAnotherProgramLocksTheFileLeavesItWhole) {
    CTempInstallDir dir;
    dir.Write("Quorvane.cfg", "[Settings]\n");
    ASSERT_TRUE(SetSettingInt("Settings", "HwPollPeriod", 250));
    std::string before = dir.Read("Profiles\\Quorvane.cfg");
    HANDLE lock = CreateFileA(dir.File("Profiles\\Quorvane.cfg").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, lock);
    EXPECT_FALSE(SetSettingInt("Settings", "HwPollPeriod", 500));
    CloseHandle(lock);
    EXPECT_EQ(dir.Read("Profiles\\Quorvane.cfg"), before);
    EXPECT_EQ(GetSettingInt("Settings", "HwPollPeriod", "0"), 250);
    EXPECT_TRUE(SetSettingInt("Settings", "HwPollPeriod", 500));
    EXPECT_EQ(GetSettingInt("Settings", "HwPollPeriod", "0"), 500);
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(dir.File("Profiles\\Quorvane.cfg.tmp").c_str()));
}

// A save that fails while another program holds the file leaves the program with the settings it
// had read: they are not read again from the locked file, which would give the defaults and keep
// them after the lock ends.
TEST(SettingsPair, AFailedSaveKeepsTheSettingsReadBeforeTheLock) {
    CTempInstallDir dir;
    dir.Write("Quorvane.cfg", "[Settings]\nPauseMonitoring=0\n");
    dir.Write("Profiles\\Quorvane.cfg", "[Settings]\nPauseMonitoring=1\nHwPollPeriod=250\n");
    // Both written a minute ago: settled, so their reads are remembered.
    for (const char* name : {"Quorvane.cfg", "Profiles\\Quorvane.cfg"}) {
        HANDLE file = CreateFileA(dir.File(name).c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, file) << name;
        FILETIME now;
        GetSystemTimeAsFileTime(&now);
        ULARGE_INTEGER t{{now.dwLowDateTime, now.dwHighDateTime}};
        t.QuadPart -= 60ull * 10000000ull;
        FILETIME past{t.LowPart, t.HighPart};
        EXPECT_TRUE(SetFileTime(file, nullptr, nullptr, &past)) << name;
        CloseHandle(file);
    }
    InvalidateSettingsCache();
    ASSERT_EQ(GetSettingInt(QvSetting::PauseMonitoring), 1);
    ASSERT_EQ(GetSettingInt("Settings", "HwPollPeriod", "1000"), 250);
    HANDLE lock = CreateFileA(dir.File("Profiles\\Quorvane.cfg").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, lock);
    EXPECT_FALSE(SetSettingString("Settings", "Skin", "second.usf"));
    EXPECT_FALSE(DeleteSetting("Settings", "HwPollPeriod"));
    EXPECT_EQ(GetSettingInt(QvSetting::PauseMonitoring), 1) << "read while locked";
    EXPECT_EQ(GetSettingInt("Settings", "HwPollPeriod", "1000"), 250) << "read while locked";
    CloseHandle(lock);
    EXPECT_EQ(GetSettingInt(QvSetting::PauseMonitoring), 1) << "read after the lock";
    EXPECT_EQ(GetSettingInt("Settings", "HwPollPeriod", "1000"), 250) << "read after the lock";
}

TEST(SettingsPair, TypedEntriesUseTheirDefaultAndFormat) {
    CTempInstallDir dir;
    EXPECT_EQ(GetSettingInt(QvSetting::HwPollPeriod), 1000);
    EXPECT_EQ(GetSettingInt(QvSetting::WindowX), -1);
    EXPECT_EQ(static_cast<DWORD>(GetSettingInt(QvSetting::VideoCaptureThreads)), 0xFFFFFFFFu);
    EXPECT_EQ(GetSettingString(QvSetting::LogPath), "%ABDir%\\HardwareMonitoring.hml");
    EXPECT_EQ(GetSettingInt(QvSetting::ATIADLActivityMonitoringDelay), 5);

    SetSettingInt(QvSetting::LastUpdateCheck, 0x5F3759DF);
    SetSettingInt(QvSetting::WindowX, -5);
    SetSettingInt(QvSetting::HwPollPeriod, 500);
    EXPECT_EQ(GetSettingString("Settings", "LastUpdateCheck", ""), "5F3759DFh");
    EXPECT_EQ(GetSettingString("Settings", "WindowX", ""), "-5");
    EXPECT_EQ(GetSettingInt(QvSetting::HwPollPeriod), 500);
}

// The shipped main settings file holds exactly the table's keys with their shipped values.
TEST(SettingsPair, ShippedSettingsFileAgreesWithTheTable) {
    std::string path = std::string(QV_TEST_SOURCE_DIR) + "/data/Quorvane.cfg";
    std::vector<char> names(65536);
    DWORD length = GetPrivateProfileSectionNamesA(names.data(), static_cast<DWORD>(names.size()), path.c_str());
    ASSERT_GT(length, 0u) << path;

    std::map<std::string, std::string> shipped; // "section/key" -> value
    for (const char* section = names.data(); *section; section += strlen(section) + 1) {
        std::vector<char> lines(65536);
        GetPrivateProfileSectionA(section, lines.data(), static_cast<DWORD>(lines.size()), path.c_str());
        for (const char* line = lines.data(); *line; line += strlen(line) + 1) {
            std::string text = line;
            size_t eq = text.find('=');
            ASSERT_NE(eq, std::string::npos) << text;
            std::string id = std::string(section) + "/" + text.substr(0, eq);
            EXPECT_EQ(shipped.count(id), 0u) << "duplicate " << id;
            shipped[id] = text.substr(eq + 1);
        }
    }

    std::set<std::string> known;
    for (int i = 0; i < GetSettingDescCount(); i++) {
        const QV_SETTING_DESC& desc = GetSettingDescByIndex(i);
        std::string id = std::string(desc.lpSection) + "/" + desc.lpKey;
        EXPECT_TRUE(known.insert(id).second) << "declared twice: " << id;
        auto it = shipped.find(id);
        if (it == shipped.end()) {
            ADD_FAILURE() << "not in Quorvane.cfg: " << id;
            continue;
        }
        EXPECT_EQ(it->second, desc.lpShipped) << id;
    }
    for (const auto& entry : shipped)
        EXPECT_TRUE(known.count(entry.first)) << "not declared in the settings table: " << entry.first;
}

namespace {
std::string g_identifier;
std::string IdentifierSource(void*) {
    return g_identifier;
}

BOOL SharedMemoryReader(void* context, const char* key, std::string& value) {
    auto* values = static_cast<std::map<std::string, std::string>*>(context);
    auto it = values->find(key);
    if (it == values->end())
        return FALSE;
    value = it->second;
    return TRUE;
}
} // namespace

TEST(ProfileFiles, IdentifierFallbackAndOverride) {
    CTempInstallDir dir;
    SetGpuIdentifierSource(nullptr, nullptr);
    SetProfileString("Settings", "Hide", "1");
    EXPECT_EQ(dir.Read("Profiles\\VEN_0000&DEV_0000&SUBSYS_00000000&REV_00&BUS_0&DEV_0&FN_0.cfg"),
              "[Settings]\r\nHide=1\r\n");

    SetGpuIdentifierSource(IdentifierSource, nullptr);
    g_identifier = ""; // the library knows no identifier
    EXPECT_EQ(GetProfileInt("Settings", "Hide", "0"), 1);

    g_identifier = "VEN_10DE&DEV_2684&SUBSYS_16F310DE&REV_A1&BUS_1&DEV_0&FN_0";
    EXPECT_EQ(GetProfileInt("Settings", "Hide", "0"), 0);
    SetProfileInt("Profile1", "PowerLimit", -10, TRUE);
    {
        CProfileFileOverride slot("Profile3");
        SetProfileInt("Settings", "ProfileContents", 2);
        {
            CProfileFileOverride inner("Other");
            EXPECT_EQ(GetProfileFileOverride(), "Other");
        }
        EXPECT_EQ(GetProfileFileOverride(), "Profile3");
        EXPECT_EQ(GetProfileInt("Settings", "ProfileContents", "1"), 2);
        EXPECT_EQ(GetProfileString("Profile1", "PowerLimit", "none"), "none");
    }
    EXPECT_EQ(GetProfileFileOverride(), "");
    EXPECT_EQ(GetProfileInt("Profile1", "PowerLimit", "0"), -10);
    EXPECT_EQ(dir.Read("Profiles\\Profile3.cfg"), "[Settings]\r\nProfileContents=2\r\n");
    SetGpuIdentifierSource(nullptr, nullptr);
}

TEST(ProfileFiles, EmptyValuesReadAsAbsent) {
    CTempInstallDir dir;
    SetProfileString("Profile2", "CoreClk", "1500000");
    EXPECT_TRUE(IsProfileKeyPresent("Profile2", "CoreClk"));
    SetProfileString("Profile2", "CoreClk", "");
    EXPECT_FALSE(IsProfileKeyPresent("Profile2", "CoreClk"));
    EXPECT_EQ(GetProfileString("Profile2", "CoreClk", "dflt"), "dflt");
    EXPECT_EQ(GetProfileInt("Profile2", "CoreClk", "7"), 7);
    // The key stays in the file with an empty value.
    EXPECT_NE(dir.Read(("Profiles\\" + GetGpuIdentifier() + ".cfg").c_str()).find("CoreClk=\r\n"), std::string::npos);
}

TEST(ProfileFiles, SharedMemorySectionIsNotAFileSection) {
    CTempInstallDir dir;
    SetProfileString("CorvSharedMemory", "CoreClk", "999"); // a stray file section is never read
    EXPECT_EQ(GetProfileString("CorvSharedMemory", "CoreClk", "dflt"), "dflt");
    std::map<std::string, std::string> request = {{"Format", "2"}, {"CoreClk", "1800000"}};
    SetSharedMemoryProfileReader(SharedMemoryReader, &request);
    EXPECT_EQ(GetProfileInt("CorvSharedMemory", "Format", "1"), 2);
    EXPECT_EQ(GetProfileInt("CorvSharedMemory", "CoreClk", "0"), 1800000);
    EXPECT_EQ(GetProfileString("CorvSharedMemory", "MemClk", "dflt"), "dflt");
    EXPECT_TRUE(IsProfileKeyPresent("corvsharedmemory", "CoreClk"));
    SetSharedMemoryProfileReader(nullptr, nullptr);
}

// Reads are remembered, but never past a change: this process's writes, another program's edit
// (a different text, possibly of the same length, right after the last read) and a file that
// appears or goes.
TEST(SettingsPair, RememberedReadsFollowEveryChange) {
    CTempInstallDir dir;
    dir.Write("Quorvane.cfg", "[Settings]\r\nFahrenheit=0\r\n");
    EXPECT_EQ(GetSettingInt("Settings", "Fahrenheit", "0"), 0);
    dir.Write("Quorvane.cfg", "[Settings]\r\nFahrenheit=1\r\n");
    EXPECT_EQ(GetSettingInt("Settings", "Fahrenheit", "0"), 1);
    dir.Write("Profiles\\Quorvane.cfg", "[Settings]\r\nFahrenheit=0\r\n");
    EXPECT_EQ(GetSettingInt("Settings", "Fahrenheit", "0"), 0);
    SetSettingInt("Settings", "Fahrenheit", 1);
    EXPECT_EQ(GetSettingInt("Settings", "Fahrenheit", "0"), 1);
    DeleteFileA(dir.File("Profiles\\Quorvane.cfg").c_str());
    dir.Write("Quorvane.cfg", "[Settings]\r\nFahrenheit=2\r\n");
    EXPECT_EQ(GetSettingInt("Settings", "Fahrenheit", "0"), 2);
}

// The settings pair is read whole and answered from memory: every answer must be the one the
// system's private-profile read of the same file gives, including for files a person edited badly.
TEST(SettingsPair, WholeFileReadsAgreeWithThePrivateProfileFunctions) {
    const char* files[] = {
        "[Settings]\r\nKey=plain\r\n",
        "  [ Settings ]  \r\n  Key  =  spaced value  \r\n\tTabbed\t=\tx\t\r\n",
        "[Settings]\r\nQuoted=\"a b\"\r\nSingle='c'\r\nHalf=\"d\r\nBoth=\"\"\r\nMixed=\"e'\r\nLone=\"\r\n",
        "[Settings]\r\nKey=first\r\nKey=second\r\n[Settings]\r\nKey=third\r\nOnlyLater=1\r\n",
        "Key=before any section\r\n[Settings]\r\nOther=1\r\n",
        "[Settings]\r\nKey\r\nNoValue\r\nEmpty=\r\n=nameless\r\n",
        "; a comment\r\n[Settings]\r\n;Key=commented\r\nKey=after comment\r\n",
        "[Settings]\nKey=lf only\nOther = b = c\n",
        "[a]b]\r\nKey=bracket\r\n[Settings\r\nKey=unclosed\r\n",
        "[settings]\r\nkey=lower case\r\n",
        "",
    };
    const char* sections[] = {"Settings", "a]b", "a", ""};
    const char* keys[] = {"Key",   "Tabbed",  "Quoted",    "Single", "Half", "Both", "Mixed", "Lone",
                          "Other", "NoValue", "OnlyLater", "Empty",  "KEY",  ";Key", ""};
    int index = 0;
    for (const char* text : files) {
        CTempInstallDir dir;
        dir.Write("Quorvane.cfg", text);
        for (const char* section : sections)
            for (const char* key : keys) {
                char expected[1024];
                GetPrivateProfileStringA(section, key, "\n", expected, sizeof(expected), GetMainSettingsPath().c_str());
                std::string got = GetSettingString(section, key, "\n", FALSE, TRUE);
                EXPECT_EQ(got, expected) << "file " << index << " [" << section << "] " << key;
            }
        index++;
    }
}

// A read scope keeps what it read even from a file written a moment ago; once it ends, that file
// is read again, so another program's rewrite of the same size is not missed.
TEST(SettingsPair, AReadScopeForgetsAFreshFileWhenItEnds) {
    CTempInstallDir dir;
    dir.Write("Quorvane.cfg", "[Settings]\r\nFahrenheit=1\r\n[Source A]\r\nName=a\r\n");
    {
        CSettingsReadScope scope;
        EXPECT_EQ(GetSettingInt("Settings", "Fahrenheit", "0"), 1);
        EXPECT_EQ(GetSettingString("Source A", "Name", ""), "a");
        dir.Write("Quorvane.cfg", "[Settings]\r\nFahrenheit=2\r\n[Source A]\r\nName=b\r\n");
        SetSettingInt("Settings", "Fahrenheit", 3); // this process's own write is seen at once
        EXPECT_EQ(GetSettingInt("Settings", "Fahrenheit", "0"), 3);
        EXPECT_EQ(GetSettingString("Source A", "Name", ""), "b");
    }
    dir.Write("Quorvane.cfg", "[Settings]\r\nFahrenheit=4\r\n[Source A]\r\nName=c\r\n");
    EXPECT_EQ(GetSettingString("Source A", "Name", ""), "c");
    EXPECT_EQ(GetSettingInt("Settings", "Fahrenheit", "0"), 3);
    EXPECT_EQ(GetMainSettingInt(QvSetting::Fahrenheit), 4);
}
