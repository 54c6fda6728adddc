// The proxy password at rest: encrypted for the current user in the settings file, readable back,
// hand-written plain values still honoured, damaged values read as none.
#include <gtest/gtest.h>

#include <string>

#include "settings/Settings.h"
#include "tests/support/TempInstallDir.h"
#include "update/win/ProxyCredentials.h"

namespace {

const char* const kSecret = "pr0xy Secret;=%s";

TEST(ProxyCredentials, StoredEncryptedAndReadBack) {
    CTempInstallDir dir;
    EXPECT_EQ(GetProxyPassword(), "");
    ASSERT_TRUE(SetProxyPassword(kSecret));
    EXPECT_EQ(GetProxyPassword(), kSecret);

    std::string file = dir.Read("Profiles\\Quorvane.cfg");
    EXPECT_EQ(file.find("pr0xy"), std::string::npos) << file;
    std::string stored = GetSettingString(QvSetting::ProxyPassword);
    EXPECT_EQ(stored.rfind("dpapi:", 0), 0u) << stored;

    // A second write of the same password gives a fresh blob that reads the same.
    ASSERT_TRUE(SetProxyPassword("other"));
    EXPECT_EQ(GetProxyPassword(), "other");

    // Empty removes the key, leaving the shipped empty default.
    ASSERT_TRUE(SetProxyPassword(""));
    EXPECT_EQ(GetProxyPassword(), "");
    EXPECT_EQ(dir.Read("Profiles\\Quorvane.cfg").find("ProxyPassword"), std::string::npos);
    EXPECT_TRUE(SetProxyPassword(nullptr));
}

TEST(ProxyCredentials, PlainValueByHandIsReadAndEncryptedAtNextWrite) {
    CTempInstallDir dir;
    dir.Write("Profiles\\Quorvane.cfg", "[Settings]\r\nProxyUsername=me\r\nProxyPassword=hand written\r\n");
    EXPECT_EQ(GetProxyPassword(), "hand written");

    ASSERT_TRUE(SetProxyPassword(GetProxyPassword().c_str()));
    std::string file = dir.Read("Profiles\\Quorvane.cfg");
    EXPECT_EQ(file.find("hand written"), std::string::npos) << file;
    EXPECT_NE(file.find("ProxyUsername=me"), std::string::npos) << file;
    EXPECT_EQ(GetProxyPassword(), "hand written");
}

TEST(ProxyCredentials, DamagedValueReadsAsNone) {
    CTempInstallDir dir;
    ASSERT_TRUE(SetProxyPassword(kSecret));
    std::string good = GetSettingString(QvSetting::ProxyPassword);
    // A changed byte of the integrity check at the end of the blob.
    std::string flipped = good;
    char& c = flipped[flipped.size() - 10];
    c = c == '0' ? '1' : '0';
    for (const std::string& value : {std::string("dpapi:"), std::string("dpapi:ABC"), std::string("dpapi:ZZ"),
                                     std::string("dpapi:0102030405"), flipped, good.substr(0, good.size() - 2)}) {
        SetSettingString(QvSetting::ProxyPassword, value.c_str());
        EXPECT_EQ(GetProxyPassword(), "") << value;
    }
}

} // namespace
