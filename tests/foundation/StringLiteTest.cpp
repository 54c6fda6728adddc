/*
 * Unit tests for CStringLite, each checking results through the const char* conversion. They cover
 * construction that always yields a readable buffer, and assignment and concatenation where the
 * source lies inside the string's own buffer. They also cover Left, Right and Mid bounds, Find and
 * FindNoCase start positions, Replace counts, trimming, case mapping, printf-style Format, and a
 * wildcard comparison. The case tables double as a record of edge results for negative counts,
 * out-of-range starts and null pointers.
 */
#include "StringLite.h"

#include <gtest/gtest.h>

#include <string>

TEST(StringLite, ConstructionAlwaysHoldsABuffer) {
    // A null source still gives a non-null, empty buffer, so the result can be handed to C string
    // functions without a check.
    CStringLite fromNull(static_cast<const char*>(nullptr));
    EXPECT_NE(static_cast<const char*>(fromNull), nullptr);
    EXPECT_STREQ(fromNull, "");
    EXPECT_EQ(fromNull.GetLength(), 0);
    EXPECT_TRUE(fromNull.IsEmpty());

    // The length caps the copy: "abcdef" with 3 keeps "abc". A length past the terminator stops at
    // it, and a null source or a negative length gives an empty string.
    EXPECT_STREQ(CStringLite("abcdef", 3), "abc");
    EXPECT_STREQ(CStringLite("ab", 10), "ab");
    EXPECT_STREQ(CStringLite(nullptr, 4), "");
    EXPECT_STREQ(CStringLite("ab", -1), "");
}

TEST(StringLite, AssignmentAndConcatenation) {
    CStringLite s("abc");
    s = s; // self-assignment keeps the content
    EXPECT_STREQ(s, "abc");
    s = static_cast<const char*>(s) + 1; // assigning a part of itself
    EXPECT_STREQ(s, "bc");
    s = 'x';
    EXPECT_STREQ(s, "x");
    // Appending null adds nothing, so s goes "x", "xy", "xyz". Appending s to itself then doubles
    // it to "xyzxyz", so += must cope with a source inside its own buffer.
    s += static_cast<const char*>(nullptr);
    s += 'y';
    s += CStringLite("z");
    s += s;
    EXPECT_STREQ(s, "xyzxyz");
    EXPECT_STREQ(CStringLite("a") + CStringLite("b"), "ab");
    EXPECT_STREQ(CStringLite("a") + "b", "ab");
    EXPECT_STREQ("a" + CStringLite("b"), "ab");

    // The copy lives in a separate buffer, which the caller releases through FreeCopy.
    char* copy = s.AllocateCopy();
    EXPECT_STREQ(copy, "xyzxyz");
    EXPECT_NE(copy, static_cast<const char*>(s));
    CStringLite::FreeCopy(copy);
}

TEST(StringLite, LeftRightMid) {
    CStringLite s("abc");
    // Left and Right give empty for counts of zero or below and the whole string for counts past
    // the end. On "abc", Mid(3, 5) starts at the end and gives "", and Mid(1, -2) gives "".
    struct Case {
        CStringLite got;
        const char* expected;
    } cases[] = {
        {s.Left(-3), ""},     {s.Left(0), ""},    {s.Left(2), "ab"},    {s.Left(99), "abc"},
        {s.Right(-3), ""},    {s.Right(1), "c"},  {s.Right(99), "abc"}, {s.Mid(1, 99), "bc"},
        {s.Mid(0, 3), "abc"}, {s.Mid(1, 1), "b"}, {s.Mid(3, 5), ""},    {s.Mid(1, -2), ""},
    };
    // The case index is streamed into each failure because one loop covers every row.
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); i++)
        EXPECT_STREQ(cases[i].got, cases[i].expected) << "case " << i;
}

TEST(StringLite, FindAndFindNoCase) {
    CStringLite s("abcabc");
    // Find returns the index or -1. An empty pattern matches at its start even at the end (3 on
    // "abc"), but a start of 4 or a negative start gives -1.
    EXPECT_EQ(CStringLite("abc").Find("c"), 2);
    EXPECT_EQ(CStringLite("abc").Find("", 3), 3);
    EXPECT_EQ(CStringLite("abc").Find("a", -1), -1);
    EXPECT_EQ(CStringLite("abc").Find("", 4), -1);
    // From 2, the match of "bc" at 1 is skipped and the one at 4 is found.
    EXPECT_EQ(s.Find("bc", 2), 4);
    EXPECT_EQ(s.Find("abcd"), -1);
    EXPECT_EQ(s.Find("bc", 5), -1); // length < start + strlen
    // FindNoCase keeps the same start and miss rules and ignores letter case.
    EXPECT_EQ(CStringLite("abc").FindNoCase("ABC"), 0);
    EXPECT_EQ(CStringLite("abc").FindNoCase("C"), 2);
    EXPECT_EQ(s.FindNoCase("BC", 2), 4);
    EXPECT_EQ(s.FindNoCase("x"), -1);
    EXPECT_EQ(s.FindNoCase("a", -1), -1);
}

TEST(StringLite, Replace) {
    struct Case {
        const char* text;
        const char* oldText;
        const char* newText;
        int count;
        const char* result;
    } cases[] = {
        {"aaaa", "aa", "b", 2, "bb"},       {"aaa", "aa", "b", 1, "ba"},     {"axbx", "x", nullptr, 2, "ab"},
        {"abc", "", "y", 0, "abc"},         {"abc", nullptr, "y", 0, "abc"}, {"abc", "z", "y", 0, "abc"},
        {"a.b.c", ".", "::", 2, "a::b::c"}, {"xx", "x", "xx", 2, "xxxx"}, // replacement text is not rescanned
        {"abc", "abc", "", 1, ""},
    };
    for (const Case& c : cases) {
        CStringLite s(c.text);
        // Replace returns how many matches it replaced, scanning left to right without overlap, so
        // "aaaa" gives 2 and "aaa" keeps a trailing "a". A null new text deletes, and a null or
        // empty old text replaces nothing.
        EXPECT_EQ(s.Replace(c.oldText, c.newText), c.count) << c.text;
        EXPECT_STREQ(s, c.result) << c.text;
    }
}

TEST(StringLite, Trim) {
    // With no argument, TrimLeft and TrimRight strip spaces, tabs, CR and LF. A char or a set of
    // chars strips only those, and a string made wholly of them becomes empty.
    CStringLite s(" \t\r\nx ");
    s.TrimLeft();
    EXPECT_STREQ(s, "x ");
    s.TrimRight();
    EXPECT_STREQ(s, "x");

    CStringLite zeros("1000");
    zeros.TrimRight('0');
    EXPECT_STREQ(zeros, "1");
    CStringLite allZeros("000");
    allZeros.TrimRight('0');
    EXPECT_STREQ(allZeros, "");
    CStringLite quoted("\"'v'\"");
    quoted.TrimLeft("\"'");
    quoted.TrimRight("'\"");
    EXPECT_STREQ(quoted, "v");
    CStringLite blank("   ");
    blank.TrimLeft();
    EXPECT_STREQ(blank, "");
}

TEST(StringLite, CaseAndFormat) {
    CStringLite s("MiXeD 12");
    s.MakeUpper();
    EXPECT_STREQ(s, "MIXED 12");
    s.MakeLower();
    EXPECT_STREQ(s, "mixed 12");

    // %04X pads to at least four digits, and 0xBEEF already has four, so it stays "BEEF".
    s.Format("%d-%s-%04X", -5, "x", 0xBEEFu);
    EXPECT_STREQ(s, "-5-x-BEEF");
    s.Format("%s+%s", static_cast<const char*>(s), "y"); // argument from its own buffer
    EXPECT_STREQ(s, "-5-x-BEEF+y");

    // A 200000-char argument shows Format is not bound to a small fixed buffer: the result has
    // 200002 chars, with '>' at index 200001.
    std::string big(200000, 'q');
    s.Format("<%s>", big.c_str());
    EXPECT_EQ(s.GetLength(), 200002);
    EXPECT_EQ(s.Find(">"), 200001);
}

TEST(StringLite, CompareWithWildcard) {
    struct Case {
        const char* a;
        const char* b;
        int result;
    } cases[] = {
        {"10DE????", "10DE1B80", 0},
        {"10DE1B80", "10DE????", 0},
        {"AB", "ABC", -1},
        {"ABC", "AB", 1},
        {"b", "a", 1},
        {"a", "b", -1},
        {"", "", 0},
        {"A?C", "ABD", -1},
        {"\x80", "a", -1}, // signed bytes
    };
    // The result is -1, 0 or 1. The wildcard in either argument matches any char at that place,
    // and a prefix sorts before the longer string. "A?C" against "ABD" passes the wildcard, then
    // 'C' is compared with 'D'.
    for (const Case& c : cases)
        EXPECT_EQ(CStringLite::CompareWithWildcard(c.a, c.b, '?'), c.result) << c.a << " vs " << c.b;
    // The member form compares the object's own text with the argument.
    EXPECT_EQ(CStringLite("1?").CompareWithWildcard("12", '?'), 0);
}
