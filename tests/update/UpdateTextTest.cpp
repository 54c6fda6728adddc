// The update text comes from a server: what it offers decides whether the user is told about a
// new version, and nothing in it may crash or mislead the check.
#include <gtest/gtest.h>

#include <string>

#include "update/UpdateText.h"

namespace {

DWORD V(const char* text) {
    DWORD packed = 0xFFFFFFFF;
    EXPECT_TRUE(QvParseProductVersion(text, packed)) << text;
    return packed;
}

int Find(const std::string& body, const char* installed, int installedBeta, BOOL allowBetas) {
    QV_UPDATE_TEXT text;
    QvParseUpdateText(body.data(), body.size(), text);
    return QvFindUpdate(text, V(installed), installedBeta, allowBetas);
}

} // namespace

TEST(UpdateVersion, ComparisonTable) {
    struct CASE {
        const char* offered;
        int offeredBeta;
        const char* installed;
        int installedBeta;
        BOOL withBetas, withoutBetas;
    } cases[] = {
        {"4.5.0", 0, "4.5.0", 3, TRUE, TRUE},   // the release after the installed beta
        {"4.5.0", 4, "4.5.0", 0, FALSE, FALSE}, // a beta of the installed release
        {"4.6.0", 1, "4.5.0", 0, TRUE, FALSE},  // a newer beta
        {"4.6.0", 0, "4.5.0", 0, TRUE, TRUE},
        {"4.5.0", 4, "4.5.0", 3, TRUE, FALSE}, // a later beta of the same version
        {"4.5.0", 2, "4.5.0", 3, FALSE, FALSE},
        {"4.5.0", 0, "4.5.0", 0, FALSE, FALSE},
        {"4.4.9", 0, "4.5.0", 0, FALSE, FALSE},
        {"5.0.0", 0, "4.255.255", 0, TRUE, TRUE}, // packing carries into the major number
        {"4.5.10", 0, "4.5.9", 0, TRUE, TRUE},    // numbers, not text
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(std::string(c.offered) + " beta " + std::to_string(c.offeredBeta) + " over " + c.installed +
                     " beta " + std::to_string(c.installedBeta));
        EXPECT_EQ(QvIsUpdate(V(c.offered), c.offeredBeta, V(c.installed), c.installedBeta, TRUE), c.withBetas);
        EXPECT_EQ(QvIsUpdate(V(c.offered), c.offeredBeta, V(c.installed), c.installedBeta, FALSE), c.withoutBetas);
    }
}

TEST(UpdateVersion, MalformedVersionsDoNotParse) {
    for (const char* text : {"", "4.5", "4.5.0.1", "4..0", "a.b.c", "4.256.0", "4.5.256", "-1.0.0", " 4.5.0",
                             "99999999999.0.0", "4.5.0x"}) {
        DWORD packed = 0;
        EXPECT_FALSE(QvParseProductVersion(text, packed)) << text;
    }
    int beta = -1;
    EXPECT_TRUE(QvParseBetaVersion("", beta));
    EXPECT_EQ(beta, 0);
    EXPECT_FALSE(QvParseBetaVersion("-2", beta));
    EXPECT_FALSE(QvParseBetaVersion("3b", beta));
}

TEST(UpdateText, SectionsAreWalkedInOrder) {
    const std::string two = "; offers\r\n[Update]\r\nProductVersion = 1.0.0\r\n"
                            "[update1]\r\nproductversion=1.1.0\r\nProductBetaVersion=2\r\nProductURL=http://x/b\r\n";
    EXPECT_EQ(Find(two, "1.0.0", 0, FALSE), QV_UPDATE_NONE);
    EXPECT_EQ(Find(two, "1.0.0", 0, TRUE), 1);
    EXPECT_EQ(Find(two, "0.9.0", 0, TRUE), 0);

    QV_UPDATE_TEXT text;
    QvParseUpdateText(two.data(), two.size(), text);
    EXPECT_EQ(text.offers[0].strVersion, "1.0.0");
    EXPECT_EQ(text.offers[1].strURL, "http://x/b");
    EXPECT_EQ(text.offers[1].nBeta, 2);

    // A first section that does not parse ends the walk; the second section is not consulted.
    EXPECT_EQ(Find("[Update1]\nProductVersion=9.0.0\n", "1.0.0", 0, TRUE), QV_UPDATE_MALFORMED);
    EXPECT_EQ(Find("[Update]\nProductVersion=9.0\n[Update1]\nProductVersion=9.0.0\n", "1.0.0", 0, TRUE),
              QV_UPDATE_MALFORMED);
    EXPECT_EQ(Find("[Update]\nProductVersion=9.0.0\nProductBetaVersion=x\n", "1.0.0", 0, TRUE), QV_UPDATE_MALFORMED);
    EXPECT_EQ(Find("<html><body>404 Not Found</body></html>", "1.0.0", 0, TRUE), QV_UPDATE_MALFORMED);
    // The first occurrence of a key counts, as for any INI reader.
    EXPECT_EQ(Find("[Update]\nProductVersion=1.0.0\nProductVersion=2.0.0\n", "1.0.0", 0, TRUE), QV_UPDATE_NONE);
}

TEST(UpdateText, ReadsOnlyTheGivenBytes) {
    // Nothing past the length (or past a NUL) is text: the version here is cut to "2.0".
    const std::string body = "[Update]\nProductVersion=2.0.0\n";
    QV_UPDATE_TEXT text;
    QvParseUpdateText(body.data(), body.size() - 3, text);
    EXPECT_FALSE(text.offers[0].bValid);
    const std::string nul = std::string("[Update]\nProductVersion=2.0") + '\0' + ".0\n";
    QvParseUpdateText(nul.data(), nul.size(), text);
    EXPECT_FALSE(text.offers[0].bValid);
    // Past the cap nothing is read.
    std::string big(QV_UPDATE_TEXT_MAX_LENGTH, '\n');
    big += "[Update]\nProductVersion=2.0.0\n";
    QvParseUpdateText(big.data(), big.size(), text);
    EXPECT_FALSE(text.offers[0].bValid);
}

TEST(UpdateRateLimit, StartupCheckTable) {
    const DWORD now = 0x60000000;
    struct CASE {
        int period;
        DWORD last;
        BOOL due;
    } cases[] = {
        {0, 0, FALSE},
        {0, now - 10000000, FALSE},
        {1, now - 1, TRUE},
        {1, 0, TRUE},
        {2, 0, TRUE}, // never checked
        {2, now - 86399, FALSE},
        {2, now - 86400, TRUE},
        {3, now - 604799, FALSE},
        {3, now - 604800, TRUE},
        {4, now - 2591999, FALSE},
        {4, now - 2592000, TRUE},
        {2, now + 100000, FALSE}, // a last check in the future
        {4, now + 1, FALSE},
        {5, 0, FALSE},
        {-1, now - 10000000, FALSE},
    };
    for (const CASE& c : cases)
        EXPECT_EQ(QvIsStartupCheckDue(c.period, c.last, now), c.due) << "period " << c.period << " last " << c.last;
}

TEST(UpdateMessage, FormatTakesArgumentsInOrderOnly) {
    const char* strings[] = {"cannot read file"};
    const int numbers[] = {12002};
    EXPECT_EQ(QvFormatMessage("Reason : %s, error code %d", strings, 1, numbers, 1),
              "Reason : cannot read file, error code 12002");
    // A pack text with more conversions than arguments keeps them as text.
    EXPECT_EQ(QvFormatMessage("%s %s %d %d %x 100%%", strings, 1, numbers, 1), "cannot read file %s 12002 %d %x 100%");
}

TEST(UpdateURL, SplitsAddresses) {
    struct CASE {
        const char* url;
        BOOL ok;
        BOOL secure;
        const char* host;
        WORD port;
        const char* object;
    } cases[] = {
        {"http://127.0.0.1:8123/u/Update.txt", TRUE, FALSE, "127.0.0.1", 8123, "/u/Update.txt"},
        {"https://example.test/x?y=1", TRUE, TRUE, "example.test", 443, "/x?y=1"},
        {"http://example.test", TRUE, FALSE, "example.test", 80, "/"},
        {"http://example.test?q", TRUE, FALSE, "example.test", 80, "/?q"},
        {"ftp://example.test/", FALSE, FALSE, "", 0, ""},
        {"file:///C:/Windows/notepad.exe", FALSE, FALSE, "", 0, ""},
        {"http://:80/", FALSE, FALSE, "", 0, ""},
        {"http://host:99999/", FALSE, FALSE, "", 0, ""},
        {"http://user:pw@host/", FALSE, FALSE, "", 0, ""},
        {"C:\\Windows\\notepad.exe", FALSE, FALSE, "", 0, ""},
    };
    for (const CASE& c : cases) {
        QV_UPDATE_URL parsed;
        ASSERT_EQ(QvParseUpdateURL(c.url, parsed), c.ok) << c.url;
        if (!c.ok)
            continue;
        EXPECT_EQ(parsed.bSecure, c.secure) << c.url;
        EXPECT_EQ(parsed.strHost, c.host) << c.url;
        EXPECT_EQ(parsed.wPort, c.port) << c.url;
        EXPECT_EQ(parsed.strObject, c.object) << c.url;
    }
}
