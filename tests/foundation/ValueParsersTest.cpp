/*
 * Tests the static parsers of CTextFile. GetParam and GetParams split text into
 * separator-delimited fields, and GetValue reads unsigned numbers written in decimal, with an 'h'
 * suffix for hex, a leading '-' or a trailing '%'. GetRange and IsInRange parse and test range
 * lists. Failing cases also check which output arguments keep their previous contents.
 */
#include "TextFile.h"

#include <gtest/gtest.h>

#include <string>

TEST(ValueParsers, GetParam) {
    struct Case {
        int index;
        const char *text, *separator;
        int trim;
        bool ok;
        const char* out;
    } cases[] = {
        {0, "a, b ,c", ",", 1, true, "a"},
        {1, "a, b ,c", ",", 1, true, "b"},
        {1, "a, b ,c", ",", 0, true, " b "},
        {2, "a, b ,c", ",", 1, true, "c"},
        {3, "a, b ,c", ",", 1, false, nullptr},
        {0, "", ",", 1, true, ""}, // field 0 always exists
        {1, "a,", ",", 1, true, ""},
        {1, "x \t\r\n: y", ":", 1, true, "y"},
        {1, "a::b", "::", 0, true, ":b"}, // the next field starts one past the separator's first char
        {1, "abc", "", 0, false, nullptr},
        {-1, "a,b", ",", 0, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " #" + std::to_string(c.index));
        // "keep" shows that a failed call leaves out unchanged.
        CStringLite out("keep");
        EXPECT_EQ(CTextFile::GetParam(c.index, c.text, out, c.separator, c.trim), c.ok ? TRUE : FALSE);
        EXPECT_STREQ(out, c.ok ? c.out : "keep");
    }
    CStringLite out;
    // A null text fails, even for field 0.
    EXPECT_FALSE(CTextFile::GetParam(0, nullptr, out, ",", 1));
}

TEST(ValueParsers, GetParamsRuns) {
    struct Case {
        int first, last;
        const char* text;
        bool ok;
        const char* out;
    } cases[] = {
        {1, -1, "a,b,c", true, "b,c"},   {1, 1, "a,b,c", true, "b"},      {0, 2, "a, b ,c ", true, "a, b ,c"},
        {2, 1, "a,b,c", false, nullptr}, {1, 3, "a,b,c", false, nullptr}, {3, -1, "a,b,c", false, nullptr},
        {2, -1, "a,b,", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + ".." + std::to_string(c.last) + " of " + c.text);
        CStringLite out("keep");
        EXPECT_EQ(CTextFile::GetParams(c.first, c.last, c.text, out, ",", 1), c.ok ? TRUE : FALSE);
        EXPECT_STREQ(out, c.ok ? c.out : "keep");
    }
}

TEST(ValueParsers, GetParamsPairsAndTriples) {
    CStringLite a("a0"), b("b0"), c("c0");
    EXPECT_TRUE(CTextFile::GetParams(" key = value ", a, b, "=", 1));
    EXPECT_STREQ(a, "key");
    EXPECT_STREQ(b, "value");
    // The triple form needs at least three fields, so "1:2" fails and c keeps "c0". Fields past
    // the third are ignored.
    EXPECT_FALSE(CTextFile::GetParams("1:2", a, b, c, ":", 1));
    EXPECT_STREQ(c, "c0");
    EXPECT_TRUE(CTextFile::GetParams("1:2:3:4", a, b, c, ":", 1));
    EXPECT_STREQ(a, "1");
    EXPECT_STREQ(b, "2");
    EXPECT_STREQ(c, "3");
}

TEST(ValueParsers, GetValue) {
    struct Case {
        const char* text;
        DWORD base;
        bool ok;
        DWORD value;
    } cases[] = {
        {"25", 0, true, 25},
        {"-3", 0, true, 0xFFFFFFFD},
        {"-10", 0, true, 0xFFFFFFF6},
        {"1Fh", 0, true, 0x1F},
        {"ffh", 0, true, 255},
        {"0FFh", 0, true, 255},
        {"50%", 200, true, 100},
        {"10%", 50, true, 5},
        {"80h%", 100, true, 0x80},
        {"-50%", 10, true, 0xFFFFFFFB},
        {"4294967295", 0, true, 0xFFFFFFFF},
        {"4294967296", 0, true, 0},            // wraps
        {"123456789ABh", 0, true, 0x456789AB}, // digits beyond the eighth contribute nothing
        {"0", 0, true, 0},
        {"0x1F", 0, false, 0},
        {"1.5", 0, false, 0},
        {"12a", 0, false, 0},
        {"h", 0, false, 0},
        {"%", 0, false, 0},
        {"h%", 0, false, 0},
        {"", 0, false, 0},
        {"-", 0, false, 0},
        {" 5", 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A sentinel value; a failure is only checked for its result here, and what it leaves
        // behind is checked below.
        DWORD value = 0xDEADBEEF;
        EXPECT_EQ(CTextFile::GetValue(c.text, value, c.base), c.ok ? TRUE : FALSE);
        if (c.ok) {
            EXPECT_EQ(value, c.value);
        }
    }
    // A failure in the digits leaves what was accumulated from the right.
    DWORD value = 0;
    EXPECT_FALSE(CTextFile::GetValue("1x23", value, 0));
    EXPECT_EQ(value, 23u);
    // A null text fails.
    EXPECT_FALSE(CTextFile::GetValue(nullptr, value, 0));
}

TEST(ValueParsers, GetRangeAndIsInRange) {
    struct Range {
        const char* text;
        DWORD from, to;
    } ranges[] = {
        {"10-20", 10, 20},      {"7", 7, 7}, {"10-", 10, 0xFFFFFFFF}, {"-20", 0, 20}, {" 1Fh - 20h ", 0x1F, 0x20},
        {"x-y", 0, 0xFFFFFFFF}, {"", 0, 0},
    };
    for (const Range& r : ranges) {
        SCOPED_TRACE(r.text);
        DWORD from = 1, to = 1;
        EXPECT_TRUE(CTextFile::GetRange(r.text, from, to));
        EXPECT_EQ(from, r.from);
        EXPECT_EQ(to, r.to);
    }

    struct InRange {
        DWORD value;
        const char* ranges;
        bool in;
    } checks[] = {
        {15, "1-3,10-20", true}, {5, "1-3,10-20", false}, {3, "1-3,10-20", true}, {21, "1-3,10-20", false},
        {0, "", true},           {1, "", false},          {9, "20-10, 9", true},  {0xFFFFFFFF, "100-", true},
        {2, "1-3,", true},       {0, "1-3,", true}, // the empty last field is the range 0..0
    };
    for (const InRange& c : checks)
        EXPECT_EQ(CTextFile::IsInRange(c.value, c.ranges), c.in ? TRUE : FALSE) << c.value << " in " << c.ranges;
    // A null list fails.
    EXPECT_FALSE(CTextFile::IsInRange(0, nullptr));
}
