/*
 * Tests COSVersion's version predicates on made-up version records and on the running system, and
 * checks the CWOW64 wrappers against direct kernel32 calls. Predicates condenses every predicate
 * of one record into a string, so each table row states all of them at once.
 */
#include "win/OSVersion.h"
#include "win/WOW64.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Sets only the size field the API structure requires, plus platform, major and minor; everything
// else stays zero.
OSVERSIONINFOA Version(DWORD platform, DWORD major, DWORD minor) {
    OSVERSIONINFOA info = {};
    info.dwOSVersionInfoSize = sizeof(info);
    info.dwPlatformId = platform;
    info.dwMajorVersion = major;
    info.dwMinorVersion = minor;
    return info;
}

// The predicates in one string: a letter per predicate that holds, '.' otherwise.
std::string Predicates(const COSVersion& v) {
    struct {
        char letter;
        // Pointer to a const member returning BOOL, called below as (v.*p.is)().
        BOOL (COSVersion::*is)() const;
    } all[] = {
        {'N', &COSVersion::IsWindowsNT},           {'9', &COSVersion::IsWindows9x},
        {'5', &COSVersion::IsWindows95},           {'8', &COSVersion::IsWindows98},
        {'M', &COSVersion::IsWindowsME},           {'L', &COSVersion::IsWindows98OrLater},
        {'4', &COSVersion::IsWindowsNT4},          {'F', &COSVersion::IsWindowsNT4OrLater},
        {'2', &COSVersion::IsWindows2000},         {'T', &COSVersion::IsWindows2000OrLater},
        {'X', &COSVersion::IsWindowsXP},           {'x', &COSVersion::IsWindowsXPOrLater},
        {'6', &COSVersion::IsWindowsXP64OrLater},  {'V', &COSVersion::IsWindowsVista},
        {'v', &COSVersion::IsWindowsVistaOrLater}, {'7', &COSVersion::IsWindows7},
        {'s', &COSVersion::IsWindows7OrLater},
    };
    std::string out;
    for (const auto& p : all)
        out += (v.*p.is)() ? p.letter : '.';
    return out;
}

} // namespace

TEST(OSVersion, PredicatesOverVersionRecords) {
    // Letters in the order of Predicates(): N958ML4F2TXx6Vv7s
    struct {
        // Platform ids follow the API: 0 is Win32s, 1 the 9x family and 2 NT.
        DWORD platform, major, minor;
        const char* expected;
    } cases[] = {
        {1, 4, 0, ".95.............."},  // 95
        {1, 4, 10, ".9.8.L..........."}, // 98
        {1, 4, 90, ".9..ML..........."}, // ME
        {1, 3, 10, "................."}, // not 9x: major must be 4
        {2, 3, 51, "N................"}, // NT 3.51
        {2, 4, 0, "N.....4F........."},  // NT 4
        {2, 5, 0, "N......F2T......."},  // 2000
        {2, 5, 1, "N......F.TXx....."},  // XP
        {2, 5, 2, "N......F.T.x6...."},  // XP x64 / Server 2003
        {2, 6, 0, "N......F.T.x6Vv.."},  // Vista
        {2, 6, 1, "N......F.T.x6.v7s"},  // 7
        {2, 6, 2, "N......F.T.x6.v.s"},  // 8
        {2, 10, 0, "N......F.T.x6.v.s"}, // 10 and 11
        {0, 6, 1, "................."},  // Win32s: nothing
    };
    // For example, 2/5.1 is NT and so 'N'. It is not NT4 but is NT4 or later ('F'), 2000 or later
    // ('T'), XP ('X') and XP or later ('x'). XP64-or-later ('6') starts only at 5.2.
    for (const auto& c : cases) {
        COSVersion v(Version(c.platform, c.major, c.minor));
        EXPECT_EQ(v.GetPlatformID(), c.platform);
        EXPECT_EQ(v.GetMajorVersion(), c.major);
        EXPECT_EQ(v.GetMinorVersion(), c.minor);
        EXPECT_EQ(Predicates(v), c.expected) << c.platform << " " << c.major << "." << c.minor;
    }
}

// The machine running the tests has to report NT at Vista or later.
TEST(OSVersion, RunningSystemIsVistaOrLaterNT) {
    COSVersion v;
    EXPECT_TRUE(v.IsWindowsNT());
    EXPECT_FALSE(v.IsWindows9x());
    EXPECT_TRUE(v.IsWindowsVistaOrLater());
}

TEST(WOW64, CallsThroughToKernel32) {
    // A 64-bit process is never under WOW64.
    BOOL direct = TRUE;
    ASSERT_TRUE(IsWow64Process(GetCurrentProcess(), &direct));
    int wow64 = -1;
    // The wrapper fills an int, which is compared with the BOOL from the direct call.
    EXPECT_TRUE(CWOW64::IsWow64Process(GetCurrentProcess(), &wow64));
    EXPECT_EQ(wow64, direct);
    EXPECT_FALSE(wow64);

    char expected[MAX_PATH] = {}, actual[MAX_PATH] = {};
    UINT n = ::GetSystemWow64DirectoryA(expected, MAX_PATH);
    // The wrapper has to match the direct call in both returned length and text.
    EXPECT_EQ(CWOW64::GetSystemWow64DirectoryA(actual, MAX_PATH), n);
    EXPECT_STREQ(actual, expected);

    // Same result as the direct call, and a disable is undone by the revert.
    void* old = nullptr;
    BOOL disabled = CWOW64::Wow64DisableWow64FsRedirection(&old);
    void* old2 = nullptr;
    BOOL disabledDirect = ::Wow64DisableWow64FsRedirection(&old2);
    // Only agreement between the wrapper and the direct call is checked, not which way they went.
    EXPECT_EQ(disabled != 0, disabledDirect != 0);
    if (disabledDirect)
        ::Wow64RevertWow64FsRedirection(old2);
    if (disabled) {
        EXPECT_TRUE(CWOW64::Wow64RevertWow64FsRedirection(old));
    }
}
