/*
 * Tests CRegValue, which reads and writes values under a root key and subkey, against the live
 * registry. The parameterised fixture runs each case under HKEY_CURRENT_USER and
 * HKEY_LOCAL_MACHINE, each with the default access mask 0 and with KEY_ALL_ACCESS |
 * KEY_WOW64_64KEY. The machine cases therefore need write access to HKEY_LOCAL_MACHINE. A
 * per-process subkey is deleted in SetUp and TearDown. RawSet writes values straight through
 * Win32, so reads can be checked against types and sizes CRegValue itself never writes.
 */
#include "win/RegValue.h"
#include "win/WinHandles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A key of its own under Software in the given root, deleted before and after each test.
struct KeyCase {
    HKEY root;
    // Suffix of the generated test name for this instantiation.
    const char* rootName;
    // Access mask passed to SetSamDesired; 0 leaves the default.
    DWORD sam;
};

std::string TestSubKey() {
    // The process id keeps concurrent runs from sharing a key.
    return "Software\\QuorvaneTest_" + std::to_string(GetCurrentProcessId());
}

class RegValueTest : public ::testing::TestWithParam<KeyCase> {
protected:
    void SetUp() override {
        reg.SetRegistryKey(GetParam().root, TestSubKey().c_str());
        reg.SetSamDesired(GetParam().sam);
        // Deleting first clears anything left by an earlier aborted run.
        reg.DeleteKey();
    }
    void TearDown() override {
        reg.DeleteKey();
        CAutoRegKey key;
        // This open has to fail. Success means DeleteKey left the key behind.
        EXPECT_NE(key.Open(GetParam().root, TestSubKey().c_str(), KEY_READ), ERROR_SUCCESS) << "test key left behind";
    }
    // Writes a raw value behind CRegValue's back.
    void RawSet(const char* name, DWORD type, const void* data, DWORD size) {
        CAutoRegKey key;
        // RegCreateKeyExA creates the key if missing, so RawSet also works on a fresh key. A
        // failed ASSERT here returns only from this helper, not from the test.
        ASSERT_EQ(RegCreateKeyExA(GetParam().root, TestSubKey().c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                  key.Receive(), nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExA(key.Get(), name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
    }
    CRegValue reg;
};

} // namespace

TEST_P(RegValueTest, StringsRoundTripAndMissingGivesDefault) {
    // A key that does not exist yet yields the default, and DeleteValue reports false.
    EXPECT_STREQ(reg.GetValue("Path", "fallback"), "fallback"); // key does not exist yet
    EXPECT_FALSE(reg.DeleteValue("Path"));
    ASSERT_TRUE(reg.SetValue("Path", "C:\\Program Files\\Quorvane"));
    EXPECT_STREQ(reg.GetValue("Path", "fallback"), "C:\\Program Files\\Quorvane");
    // Stored with its terminator.
    BYTE data[64];
    DWORD type = 0, size = sizeof(data);
    ASSERT_TRUE(reg.QueryValueEx("Path", data, type, size));
    EXPECT_EQ(type, DWORD(REG_SZ));
    // sizeof on a string literal counts the terminator, so the stored size is the length plus one.
    EXPECT_EQ(size, DWORD(sizeof("C:\\Program Files\\Quorvane")));
    // An empty string is stored and read back as empty, not replaced by the default.
    ASSERT_TRUE(reg.SetValue("Empty", ""));
    EXPECT_STREQ(reg.GetValue("Empty", "fallback"), "");
    EXPECT_TRUE(reg.DeleteValue("Path"));
    EXPECT_STREQ(reg.GetValue("Path", "fallback"), "fallback");
    EXPECT_FALSE(reg.DeleteValue("Path"));
}

TEST_P(RegValueTest, NumbersByTypeMask) {
    // The last argument picks the stored type. 1 and 2 are accepted, while 3, which sets both
    // bits, and 0 are refused.
    ASSERT_TRUE(reg.SetValue("Dword", 0x12345678, 1));
    ASSERT_TRUE(reg.SetValue("Binary", 0xCAFEF00D, 2));
    EXPECT_FALSE(reg.SetValue("Other", 5, 3));
    EXPECT_FALSE(reg.SetValue("Other", 5, 0));

    struct {
        const char* name;
        DWORD types;
        bool ok;
        DWORD value;
    } cases[] = {
        {"Dword", 1, true, 0x12345678}, {"Dword", 2, false, 0},          {"Dword", 3, true, 0x12345678},
        {"Binary", 1, false, 0},        {"Binary", 2, true, 0xCAFEF00D}, {"Binary", 3, true, 0xCAFEF00D},
        {"Dword", 0, false, 0},         {"Other", 3, false, 0},          {"Missing", 3, false, 0},
    };
    for (const auto& c : cases) {
        // Preset to 7 so a failed query that writes anyway would show.
        DWORD value = 7;
        // A read succeeds only when the value's type is in the mask. For example, "Dword", written
        // with 1, reads with mask 1 or 3 but not 2, and mask 0 matches nothing.
        EXPECT_EQ(reg.QueryValue(c.name, value, c.types) != 0, c.ok) << c.name << " types " << c.types;
        EXPECT_EQ(value, c.ok ? c.value : 7u) << c.name; // untouched on failure
        // GetValue follows the same rule, returning the stored number or the default 99.
        EXPECT_EQ(reg.GetValue(c.name, 99, c.types), c.ok ? c.value : 99u) << c.name;
    }

    // Only exactly four bytes count, whatever the type.
    const BYTE eight[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    RawSet("Binary8", REG_BINARY, eight, sizeof(eight));
    RawSet("Binary2", REG_BINARY, eight, 2);
    RawSet("Text4", REG_SZ, "abc", 4);
    DWORD value = 0;
    EXPECT_FALSE(reg.QueryValue("Binary8", value, 3));
    EXPECT_FALSE(reg.QueryValue("Binary2", value, 3));
    // Text4 has the right size but is a string, so it fails on type alone, while the binaries fail
    // on size.
    EXPECT_FALSE(reg.QueryValue("Text4", value, 3));
}

TEST_P(RegValueTest, StringReadsAcceptOnlyTheirType) {
    // 13 bytes: 12 characters plus the terminator.
    RawSet("Expand", REG_EXPAND_SZ, "%SystemRoot%", 13);
    DWORD number = 5;
    RawSet("Number", REG_DWORD, &number, 4);
    // The literal's 8 characters plus its implicit terminator make 9 bytes, so both strings end
    // and a final empty string closes the list.
    RawSet("Multi", REG_MULTI_SZ, "one\0two\0", 9);
    // A string stored without its terminator still reads as the string.
    RawSet("Unterminated", REG_SZ, "abc", 3);

    // The string read accepts only REG_SZ, so expandable, numeric and multi-string values all give
    // the default.
    EXPECT_STREQ(reg.GetValue("Expand", "dflt"), "dflt");
    EXPECT_STREQ(reg.GetValue("Number", "dflt"), "dflt");
    EXPECT_STREQ(reg.GetValue("Multi", "dflt"), "dflt");
    EXPECT_STREQ(reg.GetValue("Unterminated", "dflt"), "abc");

    CMultiString fallback("x\0y\0");
    // The multi-string read takes REG_MULTI_SZ. Iteration yields each string in turn and then
    // nullptr.
    CMultiString multi = reg.GetValue("Multi", fallback);
    ASSERT_FALSE(multi.IsEmpty());
    EXPECT_STREQ(multi.GetFirst(), "one");
    EXPECT_STREQ(multi.GetNext(), "two");
    EXPECT_EQ(multi.GetNext(), nullptr);
    // A value of another type returns a copy of the fallback.
    CMultiString other = reg.GetValue("Expand", fallback);
    EXPECT_STREQ(other.GetFirst(), "x");
    EXPECT_STREQ(other.GetNext(), "y");

    // Longer than the 32,768-byte read buffer: the default rather than a cut value.
    std::string huge(40000, 'q');
    RawSet("Huge", REG_SZ, huge.c_str(), DWORD(huge.size() + 1));
    EXPECT_STREQ(reg.GetValue("Huge", "dflt"), "dflt");
    // 32767 characters plus the terminator make 32768 bytes, exactly the buffer, and read back
    // whole. By contrast, the 40001 bytes above fall back to the default.
    std::string fits(32767, 'q');
    RawSet("Fits", REG_SZ, fits.c_str(), DWORD(fits.size() + 1));
    EXPECT_EQ(std::string(reg.GetValue("Fits", "dflt")), fits);
}

TEST_P(RegValueTest, DeleteKeyRemovesSubkeys) {
    CRegValue child;
    // Writing through the child creates both Child and Grandchild under the test key.
    child.SetRegistryKey(GetParam().root, (TestSubKey() + "\\Child\\Grandchild").c_str());
    child.SetSamDesired(GetParam().sam);
    ASSERT_TRUE(child.SetValue("V", "x"));
    // Deleting the parent removes the nested subkeys too, so the child's read falls back to its
    // default.
    EXPECT_TRUE(reg.DeleteKey());
    EXPECT_STREQ(child.GetValue("V", "gone"), "gone");
}

// The name generator gives each instance its rootName as suffix, e.g. .../UserSam.
INSTANTIATE_TEST_SUITE_P(RootsAndOpenModes, RegValueTest,
                         ::testing::Values(KeyCase{HKEY_CURRENT_USER, "User", 0},
                                           KeyCase{HKEY_CURRENT_USER, "UserSam", KEY_ALL_ACCESS | KEY_WOW64_64KEY},
                                           KeyCase{HKEY_LOCAL_MACHINE, "Machine", 0},
                                           KeyCase{HKEY_LOCAL_MACHINE, "MachineSam", KEY_ALL_ACCESS | KEY_WOW64_64KEY}),
                         [](const auto& info) { return std::string(info.param.rootName); });

TEST(RegValue, RegistryPrefixesSelectTheRoot) {
    struct {
        HKEY given;
        const char* path;
        HKEY root;
        const char* subKey;
    } cases[] = {
        {HKEY_LOCAL_MACHINE, "\\Registry\\User\\Software\\X", HKEY_CURRENT_USER, "Software\\X"},
        {HKEY_CLASSES_ROOT, "\\REGISTRY\\USER\\Software\\X", HKEY_CURRENT_USER, "Software\\X"},
        {HKEY_CURRENT_USER, "\\registry\\machine\\Software\\Y", HKEY_LOCAL_MACHINE, "Software\\Y"},
        {HKEY_CURRENT_USER, "Software\\Z", HKEY_CURRENT_USER, "Software\\Z"},
        // Without the final separator it is no prefix.
        {HKEY_CURRENT_USER, "\\Registry\\User", HKEY_CURRENT_USER, "\\Registry\\User"},
    };
    for (const auto& c : cases) {
        CRegValue reg;
        reg.SetRegistryKey(c.given, c.path);
        EXPECT_EQ(reg.GetRootKey(), c.root) << c.path;
        EXPECT_STREQ(reg.GetSubKey(), c.subKey) << c.path;
    }

    // And the values really land there.
    std::string sub = TestSubKey() + "_Prefix";
    CRegValue viaPrefix, direct;
    // A write through HKEY_LOCAL_MACHINE with the user prefix lands under HKEY_CURRENT_USER, where
    // the direct object reads it.
    viaPrefix.SetRegistryKey(HKEY_LOCAL_MACHINE, ("\\REGISTRY\\USER\\" + sub).c_str());
    direct.SetRegistryKey(HKEY_CURRENT_USER, sub.c_str());
    ASSERT_TRUE(viaPrefix.SetValue("Where", "user"));
    EXPECT_STREQ(direct.GetValue("Where", ""), "user");
    EXPECT_TRUE(direct.DeleteKey());
}

TEST(RegValue, DefaultsAndEmptySubkeyIsNeverDeleted) {
    CRegValue reg;
    EXPECT_EQ(reg.GetRootKey(), HKEY_LOCAL_MACHINE);
    EXPECT_STREQ(reg.GetSubKey(), "");
    EXPECT_EQ(reg.GetSamDesired(), 0u);
    reg.SetRegistryKey(HKEY_CURRENT_USER, "");
    // An empty subkey would name the root itself, so DeleteKey refuses it and
    // HKEY_CURRENT_USER\\Software still opens.
    EXPECT_FALSE(reg.DeleteKey());
    CAutoRegKey software;
    EXPECT_EQ(software.Open(HKEY_CURRENT_USER, "Software", KEY_READ), ERROR_SUCCESS);
}
