/*
 * Checks how the command-line parser turns one string into switch flags, plain arguments and an
 * ordered list of hardware access requests. Parse gives every case a fresh object, and most tests
 * are tables of an input line with either a predicate or the expected fields, the line being
 * streamed into each failure message. Further tests cover the quiet flag on runs of reads, the I2C
 * width modifier, and the static helpers SplitCommandLine, GetI2CWidth and IsSafeFileName.
 */
#include "app/CommandLine.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// A new object for each line, so no flag or request carries over from an earlier case.
CQuorvaneCommandLineInfo Parse(const char* line) {
    CQuorvaneCommandLineInfo info;
    info.ParseCommandLine(line);
    return info;
}

// The predicate names only the fields a row cares about; all other fields are left unchecked for
// that row.
struct SwitchCase {
    const char* line;
    std::function<bool(const CQuorvaneCommandLineInfo&)> check;
};

} // namespace

// Switches take "/" or "-" in any case, and a longer switch is not read as a shorter one (/i
// versus /i2cd, /ed versus /DD). Of /xcl and /rcl the later wins, giving 1 and then 0, while an
// empty line leaves -1. /lowpowerprofile means profile 11. /fm3 leaves the width at 0, and a token
// without a prefix such as "s" is a plain argument.
TEST(CommandLine, SwitchSpellingsPrefixesAndCase) {
    using C = const CQuorvaneCommandLineInfo&;
    const SwitchCase cases[] = {
        {"/s", [](C i) { return i.m_bQuietStart && !i.m_bMinimized; }},
        {"-S", [](C i) { return i.m_bQuietStart; }},
        {"/M /q", [](C i) { return i.m_bMinimized && i.m_bQuit; }},
        {"/REFRESH", [](C i) { return i.m_bRefresh; }},
        {"-Message x", [](C i) { return i.m_bMessage && i.m_strArg1 == "x"; }},
        {"/backup /restore", [](C i) { return i.m_bBackup && i.m_bRestore; }},
        {"/i", [](C i) { return i.m_bInstall && !i.m_bI2CDump; }},
        {"/u /lang /cd /be /cl /mr /mp",
         [](C i) {
             return i.m_bUninstall && i.m_bLanguage && i.m_bCaptureDefaults && i.m_bBuildEmulator &&
                    i.m_bCompareLocalization && i.m_bMakeResource && i.m_bMakePreview;
         }},
        {"/cs /c /oc", [](C i) { return i.m_bCompileSkin && i.m_bCompileC && i.m_bCompileOC && !i.m_bDecompileSkin; }},
        {"/ds /dc", [](C i) { return i.m_bDecompileSkin && i.m_bDecompileDC && !i.m_bCompileC; }},
        {"/ed", [](C i) { return i.m_bEncryptDatabase && !i.m_bDecryptDatabase; }},
        {"/DD", [](C i) { return i.m_bDecryptDatabase; }},
        {"/xcl", [](C i) { return i.m_nClockLimits == 1; }},
        {"/xcl /rcl", [](C i) { return i.m_nClockLimits == 0; }},
        {"", [](C i) { return i.m_nClockLimits == -1 && i.m_nProfile == -1 && i.m_nPropertyPage == -1; }},
        {"/profile3", [](C i) { return i.m_nProfile == 3; }},
        {"-Profile0", [](C i) { return i.m_nProfile == 0; }},
        {"/lowpowerprofile", [](C i) { return i.m_nProfile == 11; }},
        {"/propertypage2 /profile3", [](C i) { return i.m_nPropertyPage == 2 && i.m_nProfile == 3; }},
        // Numbers that do not parse, or name no slot, leave the default.
        {"/profile", [](C i) { return i.m_nProfile == -1; }},
        {"/profilex", [](C i) { return i.m_nProfile == -1; }},
        {"/profile3x", [](C i) { return i.m_nProfile == -1; }},
        {"/profile-1", [](C i) { return i.m_nProfile == -1; }},
        {"/profile10", [](C i) { return i.m_nProfile == -1; }},
        {"/profile99999999999", [](C i) { return i.m_nProfile == -1; }},
        {"/profile3 /profilex", [](C i) { return i.m_nProfile == 3; }},
        {"/propertypage", [](C i) { return i.m_nPropertyPage == -1; }},
        {"/i2cd",
         [](C i) {
             // Without numbers, bus and device stay -1 and the register 0. In "/i2cd,zz,10" the
             // bad device field leaves -1 while the register still parses as hex 10h.
             return i.m_bI2CDump && i.m_nI2CDumpBus == -1 && i.m_nI2CDumpDevice == -1 && i.m_nI2CDumpRegister == 0;
         }},
        {"/i2cd1,4a,1F",
         [](C i) { return i.m_nI2CDumpBus == 1 && i.m_nI2CDumpDevice == 0x4A && i.m_nI2CDumpRegister == 0x1F; }},
        {"/i2cd,zz,10",
         [](C i) { return i.m_nI2CDumpBus == -1 && i.m_nI2CDumpDevice == -1 && i.m_nI2CDumpRegister == 0x10; }},
        {"/fm2", [](C i) { return i.m_dwWidth == 2; }},
        {"/fm3", [](C i) { return i.m_dwWidth == 0; }},
        {"/unknown /zz /", [](C i) { return !i.m_bUninstall && i.m_requests.empty(); }},
        {"s", [](C i) { return !i.m_bQuietStart && i.m_strArg1 == "s"; }},
    };
    for (const SwitchCase& c : cases)
        EXPECT_TRUE(c.check(Parse(c.line))) << c.line;
}

// A plain token is split at its first comma into arg1 and arg2, and anything after a second comma
// is dropped. A later plain token resets both, so "first,x second" ends with arg2 empty. Quotes
// keep the spaces of "My Skin", and switches around the token do not disturb it.
TEST(CommandLine, PlainArgumentsSplitAtFirstAndSecondComma) {
    const struct {
        const char* line;
        const char* arg1;
        const char* arg2;
    } cases[] = {
        {"default", "default", ""},
        {"skin,secret", "skin", "secret"},
        {"skin,secret,rest,more", "skin", "secret"},
        {",only2", "", "only2"},
        {"first,x second", "second", ""}, // a later plain token replaces both
        {"\"My Skin,pass word\"", "My Skin", "pass word"},
        {"/cs default /c", "default", ""},
    };
    for (const auto& c : cases) {
        CQuorvaneCommandLineInfo info = Parse(c.line);
        EXPECT_EQ(info.m_strArg1, c.arg1) << c.line;
        EXPECT_EQ(info.m_strArg2, c.arg2) << c.line;
    }
}

// Requests are appended in command-line order with hex addresses and values. An I2C address packs
// bus, device and register: /ri1,4A,20 gives 0x014A20. /xi comes after /fm2, so it also carries
// WIDTH2. For /Rp the name ends at the first comma and the rest, "1,2", becomes the parameters.
// /sg keeps the GPU index in dwAddress. No entry is quiet, because no read here is followed
// directly by another read.
TEST(CommandLine, AccessRequestsInOrderWithFlags) {
    CQuorvaneCommandLineInfo info =
        Parse("/sg1 /rr400 /wr404,F0 /ar404,0f /or8,1 /xrC,FFFFFFFF /ri1,4A,20 /fm2 /xi1,4a,21,1234 "
              "/RpFanMode,1,2 /wpTarget /sg0");
    const struct {
        DWORD address, value, flags;
        const char* name;
        const char* parameters;
    } expected[] = {
        {1, 0, ACCESS_REQUEST_FLAG_SELECT_GPU, "", ""},
        {0x400, 0, 0, "", ""},
        {0x404, 0xF0, ACCESS_REQUEST_FLAG_WRITE, "", ""},
        {0x404, 0x0F, ACCESS_REQUEST_FLAG_WRITE | ACCESS_REQUEST_FLAG_AND, "", ""},
        {0x8, 0x1, ACCESS_REQUEST_FLAG_WRITE | ACCESS_REQUEST_FLAG_OR, "", ""},
        {0xC, 0xFFFFFFFF, ACCESS_REQUEST_FLAG_WRITE | ACCESS_REQUEST_FLAG_XOR, "", ""},
        {0x014A20, 0, ACCESS_REQUEST_FLAG_I2C, "", ""},
        {0x014A21, 0x1234,
         ACCESS_REQUEST_FLAG_WRITE | ACCESS_REQUEST_FLAG_XOR | ACCESS_REQUEST_FLAG_I2C | ACCESS_REQUEST_FLAG_WIDTH2, "",
         ""},
        {0, 0, ACCESS_REQUEST_FLAG_PROPERTY, "FanMode", "1,2"},
        {0, 0, ACCESS_REQUEST_FLAG_WRITE | ACCESS_REQUEST_FLAG_PROPERTY, "Target", ""},
        {0, 0, ACCESS_REQUEST_FLAG_SELECT_GPU, "", ""},
    };
    // The sizes are compared first so the loop never indexes past m_requests.
    ASSERT_EQ(info.m_requests.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); i++) {
        const ACCESS_REQUEST_DESC& r = info.m_requests[i];
        EXPECT_EQ(r.dwAddress, expected[i].address) << i;
        EXPECT_EQ(r.dwValue, expected[i].value) << i;
        EXPECT_EQ(r.dwFlags, expected[i].flags) << i;
        EXPECT_STREQ(r.szName, expected[i].name) << i;
        EXPECT_STREQ(r.szParameters, expected[i].parameters) << i;
    }
    EXPECT_TRUE(info.HasAccessRequests());
}

// Every line has a bad number, a wrong field count, an over-long value such as nine hex digits, or
// an unknown switch (/ap). Each is dropped whole rather than added half-filled.
TEST(CommandLine, RequestsWithBadNumbersAreNotAdded) {
    for (const char* line : {"/rr", "/rrxyz", "/rr123456789", "/wr404", "/wr404,", "/wr404,1,2", "/ri1,2", "/ri100,0,0",
                             "/wi1,2,3", "/sg", "/sg-1", "/rp", "/rp,x", "/ap404,1", "/ar404,g"}) {
        EXPECT_TRUE(Parse(line).m_requests.empty()) << line;
    }
    // SELECT_GPU requests do not count toward HasAccessRequests, so /sg1 by itself gives false.
    EXPECT_FALSE(Parse("/sg1").HasAccessRequests()) << "a GPU selection alone is no batch";
}

// Within a run of consecutive reads (register, I2C or property), every read but the last gets
// ACCESS_REQUEST_FLAG_QUIET. A write or a GPU selection ends the run, so the read before it is
// shown. For "/rr400 /sg1 /rr404", all three requests therefore stay visible. A switch dropped for
// a bad number adds no request and so does not break a run.
TEST(CommandLine, OnlyTheLastReadOfARunShowsResults) {
    const struct {
        const char* line;
        std::vector<bool> quiet;
    } cases[] = {
        {"/rr400 /rr404", {true, false}},
        {"/rr400 /wr404,1 /rr408", {false, false, false}},
        {"/rr400 /ri0,4a,0 /rpX /rr404", {true, true, true, false}},
        {"/rr400 /sg1 /rr404", {false, false, false}},
        {"/rr400 /rrzz /rr404", {true, false}}, // an ignored switch does not end the run
    };
    for (const auto& c : cases) {
        CQuorvaneCommandLineInfo info = Parse(c.line);
        ASSERT_EQ(info.m_requests.size(), c.quiet.size()) << c.line;
        for (size_t i = 0; i < c.quiet.size(); i++)
            EXPECT_EQ((info.m_requests[i].dwFlags & ACCESS_REQUEST_FLAG_QUIET) != 0, c.quiet[i]) << c.line << " #" << i;
    }
}

// GetI2CWidth reads the width from the flags: 1 with no modifier, 2 after /fm2, 4 after /fm4.
TEST(CommandLine, I2CWidthFromModifier) {
    EXPECT_EQ(CQuorvaneCommandLineInfo::GetI2CWidth(Parse("/ri0,4a,0").m_requests[0].dwFlags), 1);
    EXPECT_EQ(CQuorvaneCommandLineInfo::GetI2CWidth(Parse("/fm2 /ri0,4a,0").m_requests[0].dwFlags), 2);
    EXPECT_EQ(CQuorvaneCommandLineInfo::GetI2CWidth(Parse("/fm4 /ri0,4a,0").m_requests[0].dwFlags), 4);
    // The modifier applies to I2C requests only, and to those after it.
    CQuorvaneCommandLineInfo info = Parse("/ri0,4a,0 /fm2 /rr10");
    // The bits under mask 0x70000 stay clear both for the I2C read before /fm2 and for the
    // register read after it.
    EXPECT_EQ(info.m_requests[0].dwFlags & 0x70000, 0u);
    EXPECT_EQ(info.m_requests[1].dwFlags & 0x70000, 0u);
}

// Splitting follows the C runtime rules. Whitespace separates words and quotes group them.
// Backslashes are taken literally unless they precede a quote: an even run is halved and the quote
// toggles quoting, while an odd run leaves a literal quote. In a\\"b c" d this gives "a\b c" and
// "d". An unterminated quote runs to the end of the line.
TEST(CommandLine, SplitsLikeTheCRuntime) {
    const struct {
        const char* line;
        std::vector<std::string> args;
    } cases[] = {
        {"  /s   /m\t/q ", {"/s", "/m", "/q"}},
        {"\"C:\\Program Files\\x\" b", {"C:\\Program Files\\x", "b"}},
        {"a\\\\\"b c\" d", {"a\\b c", "d"}},
        {"a\\\"b", {"a\"b"}},
        {"a\\b", {"a\\b"}},
        {"\"unterminated", {"unterminated"}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CQuorvaneCommandLineInfo::SplitCommandLine(c.line), c.args) << c.line;
}

// Rejects the empty name, "." and "..", either slash, a drive colon and a UNC prefix. Spaces,
// extensions and ".." inside a name are allowed.
TEST(CommandLine, SafeFileNames) {
    for (const char* ok : {"Nameless", "My Backup", "default.usf", "a..b"})
        EXPECT_TRUE(CQuorvaneCommandLineInfo::IsSafeFileName(ok)) << ok;
    for (const char* bad : {"", ".", "..", "..\\x", "a/b", "C:x", "\\\\server\\share"})
        EXPECT_FALSE(CQuorvaneCommandLineInfo::IsSafeFileName(bad)) << bad;
}
