/*
 * Tests for the OSD layout, with no screen or server involved. The first case picks one entry from
 * a value split by ";", where an entry may end in a ":" and a list of hex kind ids. The second
 * loads numbered "OSDLayoutN" sections through a reader callback, which checks required keys and
 * unescaping, then saves them escaped under a new index. The third turns editor properties into
 * the format header and tag keys, parses those keys back, and expects the same text again.
 */
#include "osd/OSDLayout.h"

#include <gtest/gtest.h>

#include <map>

// An entry without a kind list applies to every kind. For "<C1>;<C2>:50,51" and kind 0x50, both
// entries apply and the later "<C2>" is returned; for 0x30 only "<C1>" applies. When no entry
// applies, the result is empty.
TEST(OSDLayout, PerKindValueSelection) {
    struct Case {
        const char* value;
        DWORD kind;
        const char* expected;
    } cases[] = {
        {"<C1>;<C2>:50,51", 0x50, "<C2>"},
        {"<C1>;<C2>:50,51", 0x51, "<C2>"},
        {"<C1>;<C2>:50,51", 0x30, "<C1>"},
        {"<C2>:50;<C1>", 0x50, "<C1>"}, // the last applicable entry wins
        {"<C2>:50", 0x20, ""},          // nothing applies
        {" \t: ", 0x20, " \t: "},       // a colon not followed by ids belongs to the value
        {"a:b:zz", 0x20, "a:b:zz"},
        {"x:A0", 0xA0, "x"},
        {"", 0x20, ""},
    };
    // The value and the kind are streamed into the failure message, so a failing row can be told
    // apart from the others.
    for (const Case& c : cases)
        EXPECT_EQ(CQuorvaneOSDLayout::SelectForKind(c.value, c.kind), c.expected) << c.value << " / " << c.kind;
}

TEST(OSDLayout, LoadRejectsAndUnescapes) {
    std::map<std::string, std::string> file = {
        {"OSDLayout0/Desc", "Plain"},    {"OSDLayout0/PrologSeparator", "\\tA\\nB\\\\x\\"},
        {"OSDLayout1/GraphWidth", "40"}, {"OSDLayout2/Desc", "No width"},
        {"OSDLayout3/Desc", "Full"},     {"OSDLayout3/GraphWidth", "40"},
    };
    // Mimics an ini lookup keyed "section/key"; a key that is absent reads back as an empty
    // string.
    auto read = [&](const char* section, const char* key) {
        auto it = file.find(std::string(section) + "/" + key);
        return it == file.end() ? std::string() : it->second;
    };
    CQuorvaneOSDLayout layout;
    ASSERT_TRUE(layout.LoadLayout(read, 0));
    // Only the escaped "t" and "n" become a tab and a newline; the doubled backslash and the
    // trailing lone backslash are kept as they are.
    EXPECT_EQ(layout.GetKey("PrologSeparator"), "\tA\nB\\\\x\\");
    // Section 1 has a GraphWidth but no Desc, and the load is refused.
    EXPECT_FALSE(layout.LoadLayout(read, 1));       // no "Desc"
    // The third argument decides whether GraphWidth is required: it is optional when FALSE and
    // required when TRUE.
    EXPECT_TRUE(layout.LoadLayout(read, 2, FALSE)); // own file: width optional
    EXPECT_FALSE(layout.LoadLayout(read, 2, TRUE)); // foreign file: width required
    EXPECT_TRUE(layout.LoadLayout(read, 3, TRUE));
    int width = 0;
    EXPECT_TRUE(layout.GetIntKey("GraphWidth", width));
    EXPECT_EQ(width, 40);

    // Saving escapes again, so a reload gives the same text.
    std::map<std::string, std::string> saved;
    // Saving escapes newline, tab, carriage return and backspace, so "\n\t-\r\b" is stored as
    // backslash sequences.
    layout.SetKey("EpilogSeparator", "\n\t-\r\b");
    layout.SaveLayout([&](const char* s, const char* k, const char* v) { saved[std::string(s) + "/" + k] = v; }, 5);
    EXPECT_EQ(saved["OSDLayout5/EpilogSeparator"], "\\n\\t-\\r\\b");
    // Desc comes from section 3, the last one loaded: saving writes the current keys under the
    // index it is given.
    EXPECT_EQ(saved["OSDLayout5/Desc"], "Full");
}

// Each property carries a slot, a value, the kind it applies to, the key whose tag it feeds, and a
// suffix. The header declares the slots and each tag key refers to them.
TEST(OSDLayout, EditorPropertiesBuildAndParseTags) {
    CQuorvaneOSDLayout layout;
    auto& props = layout.GetProperties();
    auto add = [&](int type, int slot, DWORD value, DWORD kind, const char* key, const char* suffix = "") {
        OSD_LAYOUT_PROPERTY p;
        p.type = type, p.slot = slot, p.value = value, p.kind = kind, p.key = key, p.suffix = suffix;
        props.push_back(p);
    };
    // Slot 0 keeps all eight hex digits in the header ("80FF0000").
    add(OSD_PROPERTY_COLOR, 0, 0x80FF0000, OSD_LAYOUT_ALL_KINDS, "ValueColorTag");
    // Slot 1's 0xFF00FF00 appears as "00FF00" with its top byte dropped, and only once, although
    // two properties use it.
    add(OSD_PROPERTY_COLOR, 1, 0xFF00FF00, 0x50, "ValueColorTag");
    add(OSD_PROPERTY_COLOR, 1, 0xFF00FF00, 0x51, "ValueColorTag");
    add(OSD_PROPERTY_SIZE, 2, 50, OSD_LAYOUT_ALL_KINDS, "UnitsSizeTag");
    // The value -4 is printed signed in the header as "A3=-4", and the suffix " " is appended
    // after the tag.
    add(OSD_PROPERTY_ALIGNMENT, 3, -4, OSD_LAYOUT_ALL_KINDS, "ValueAlignmentTag", " ");
    // Slot -1 gives a tag with no slot number ("<C>:30") and adds nothing to the header.
    add(OSD_PROPERTY_COLOR, -1, 0, 0x30, "UnitsColorTag");
    layout.BuildFormatHeader();
    for (const char* key : {"ValueColorTag", "UnitsSizeTag", "ValueAlignmentTag", "UnitsColorTag"})
        layout.BuildTag(key);
    EXPECT_EQ(layout.GetKey("FormatHeader"), "<C0=80FF0000><C1=00FF00><S2=50><A3=-4>");
    // The all-kinds property becomes a plain entry, and the two slot-1 properties merge into one
    // entry with the kind list "50,51".
    EXPECT_EQ(layout.GetKey("ValueColorTag"), "<C0>;<C1>:50,51");
    EXPECT_EQ(layout.GetKey("ValueAlignmentTag"), "<A3> ");
    EXPECT_EQ(layout.GetKey("UnitsColorTag"), "<C>:30");

    // Parsing gives the properties back; building from them reproduces the keys.
    CQuorvaneOSDLayout reopened;
    for (const char* key : {"FormatHeader", "ValueColorTag", "UnitsSizeTag", "ValueAlignmentTag", "UnitsColorTag"})
        reopened.SetKey(key, layout.GetKey(key));
    // ParseTags rebuilds the property list from the header and the tag keys alone; the count must
    // match the list the keys were built from.
    reopened.ParseTags();
    EXPECT_EQ(reopened.GetProperties().size(), props.size());
    reopened.BuildFormatHeader();
    for (const char* key : {"ValueColorTag", "UnitsSizeTag", "ValueAlignmentTag", "UnitsColorTag"})
        reopened.BuildTag(key);
    for (const char* key : {"FormatHeader", "ValueColorTag", "UnitsSizeTag", "ValueAlignmentTag", "UnitsColorTag"})
        EXPECT_EQ(reopened.GetKey(key), layout.GetKey(key)) << key;
}
