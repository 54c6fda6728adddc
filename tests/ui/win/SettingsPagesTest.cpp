// What the OSD layout editor and the video capture page accept, and what they write.
#include "ui/settings/OSDLayoutEditing.h"
#include "ui/settings/VideoCaptureOptions.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// Parse returns this in place of the property text, so one table can hold accepted and refused
// cases and compare both as strings.
const char kRefused[] = "<refused>";

// The property the fields give, as "type slot value kind key suffix", or kRefused.
std::string Parse(const char* key, const char* kind, int type, const char* slot, const char* value,
                  const char* suffix = "") {
    // Every field arrives as text, as the editor's edit boxes hold it; only the type is already a
    // number.
    OSD_LAYOUT_PROPERTY_TEXT t;
    t.key = key;
    t.kind = kind;
    t.type = type;
    t.slot = slot;
    t.value = value;
    t.suffix = suffix;
    OSD_LAYOUT_PROPERTY p;
    std::string error;
    // A refusal must come with a message: an empty error fails the test even though the case still
    // compares equal to kRefused.
    if (!osdedit::ParseProperty(t, p, error)) {
        EXPECT_FALSE(error.empty());
        return kRefused;
    }
    // The value is printed as eight hex digits, so a six-digit colour shows the FF alpha it gains
    // (FF8000 becomes FFFF8000) and a negative size shows its two's complement (-50 becomes
    // FFFFFFCE).
    char text[128];
    snprintf(text, sizeof text, "%d %d %08X %X %s %s", p.type, p.slot, (unsigned)p.value, (unsigned)p.kind,
             p.key.c_str(), p.suffix.c_str());
    return text;
}

TEST(OSDLayoutEditor, PropertyFieldsParseOrAreRefused) {
    // The expected strings show these types printing as 1, 2 and 3 for colour, alignment and size.
    const int C = OSD_PROPERTY_COLOR, A = OSD_PROPERTY_ALIGNMENT, S = OSD_PROPERTY_SIZE;
    struct {
        std::string got, want;
    } cases[] = {
        // a six-digit colour is opaque, eight digits carry their own alpha
        {Parse("ValueColorTag", "all", C, "1", "FF8000"), "1 1 FFFF8000 DEADBEEF ValueColorTag "},
        {Parse("ValueColorTag", "50", C, "2", "80FF0000"), "1 2 80FF0000 50 ValueColorTag "},
        {Parse("ValueColorTag", "", C, "0", "#00ff00"), "1 0 FF00FF00 DEADBEEF ValueColorTag "},
        // the reset tag needs no value
        {Parse("UnitsSizeTag", "all", S, "reset", ""), "3 -1 00000000 DEADBEEF UnitsSizeTag "},
        {Parse("UnitsSizeTag", "all", S, "1", "-50"), "3 1 FFFFFFCE DEADBEEF UnitsSizeTag "},
        {Parse("ValueAlignmentTag", "all", A, "0", "4", " "), "2 0 00000004 DEADBEEF ValueAlignmentTag  "},
        // a suffix belongs to alignments only
        {Parse("ValueSizeTag", "all", S, "0", "4", "x"), "3 0 00000004 DEADBEEF ValueSizeTag "},
        {Parse("PrologSeparator", "all", C, "0", "FFFFFF"), kRefused}, // not a tag key
        {Parse("ValueColorTag", "xyz", C, "0", "FFFFFF"), kRefused},
        {Parse("ValueColorTag", "DEADBEEF", C, "0", "FFFFFF"), kRefused}, // the "all kinds" marker
        {Parse("ValueColorTag", "all", C, "256", "FFFFFF"), kRefused},
        {Parse("ValueColorTag", "all", C, "-2", "FFFFFF"), kRefused},
        {Parse("ValueColorTag", "all", C, "0", "12345"), kRefused},
        {Parse("ValueColorTag", "all", C, "0", "GG0000"), kRefused},
        {Parse("ValueSizeTag", "all", S, "0", "big"), kRefused},
        {Parse("ValueSizeTag", "all", S, "0", "5000"), kRefused},
        {Parse("ValueAlignmentTag", "all", A, "0", "1", "a;b"), kRefused}, // would split the kind list
        {Parse("ValueAlignmentTag", "all", A, "0", "1", "<C>"), kRefused},
    };
    // Each row is compared on its own, so a failure prints that row's got and want strings.
    for (const auto& c : cases)
        EXPECT_EQ(c.got, c.want);
}

TEST(OSDLayoutEditor, ASlotHasOneValueForAllItsUses) {
    std::vector<OSD_LAYOUT_PROPERTY> list(3);
    // Two colour tags share slot 0, and a size tag uses slot 0 of its own type.
    list[0].key = "GroupColorTag", list[0].slot = 0, list[0].value = 0xFFFF0000;
    list[1].key = "GraphColorTag", list[1].slot = 0, list[1].value = 0xFFFF0000;
    list[2].key = "UnitsSizeTag", list[2].type = OSD_PROPERTY_SIZE, list[2].slot = 0, list[2].value = 50;
    OSD_LAYOUT_PROPERTY p = list[1];
    p.value = 0xFF00FF00;
    // Storing at index 1 also rewrites every other entry with the same type and slot, so the group
    // colour follows the graph colour; the size entry only shares the number.
    osdedit::StoreProperty(list, 1, p);
    EXPECT_EQ(list[0].value, 0xFF00FF00u);
    EXPECT_EQ(list[2].value, 50u); // size slot 0 is another slot
    p.key = "ValueColorTag";
    // Index -1 appends instead of replacing, which gives the fourth entry.
    osdedit::StoreProperty(list, -1, p);
    ASSERT_EQ(list.size(), 4u);

    CQuorvaneOSDLayout layout;
    layout.GetProperties() = list;
    // BuildKeys writes one definition per type and slot into FormatHeader, however many tags use
    // it; the opaque colour FF00FF00 goes back as six digits.
    osdedit::BuildKeys(layout);
    EXPECT_EQ(layout.GetKey("FormatHeader"), "<C0=00FF00><S0=50>");
}

// Opening a layout in the editor and confirming it unchanged must give back the same keys.
TEST(OSDLayoutEditor, UntouchedLayoutKeepsItsKeys) {
    // FormatHeader defines the colour, size and alignment slots and the tag keys refer to them;
    // one tag has a per-kind list after the colon, and one has a trailing blank as its suffix.
    std::map<std::string, std::string> keys = {
        {"Desc", "Default"},
        {"FormatHeader", "<C0=FF9A00><C1=FFFFFF><C2=80FF3030><S0=-50><S1=65><A0=4><A1=-3>"},
        {"GroupColorTag", "<C0>"},
        {"ValueColorTag", "<C1>;<C2>:50,51"},
        {"IndexSizeTag", "<S0>"},
        {"UnitsSizeTag", "<S1>"},
        {"GraphSizeTag", "<S1>"},
        {"ValueAlignmentTag", "<A0>"},
        {"UnitsAlignmentTag", "<A1> "},
        {"GroupNameSeparator", "\\t"},
        {"GraphWidth", "-24"},
    };
    // Plays the settings reader: the section name is ignored and a missing key reads as empty.
    auto read = [&](const char*, const char* key) {
        auto it = keys.find(key);
        return it == keys.end() ? std::string() : it->second;
    };
    CQuorvaneOSDLayout layout;
    ASSERT_TRUE(layout.LoadLayout(read, 0));
    // Tags are parsed from the keys and then built back before saving, the same round trip the
    // editor makes when it is opened and confirmed.
    layout.ParseTags();
    osdedit::BuildKeys(layout);
    std::vector<std::string> writes;
    // Save compares each built key with what read returns and calls the writer only for keys that
    // differ.
    osdedit::Save(layout, 0, read, [&](const char*, const char* key, const char* value) {
        writes.push_back(std::string(key) + "=" + value);
    });
    EXPECT_TRUE(writes.empty()) << writes.front();

    // One changed key is the one write.
    layout.SetKey("GraphWidth", "-30");
    // This writer also records the section, which for layout 0 is OSDLayout0.
    osdedit::Save(layout, 0, read, [&](const char* section, const char* key, const char* value) {
        writes.push_back(std::string(section) + ":" + key + "=" + value);
    });
    EXPECT_EQ(writes, std::vector<std::string>{"OSDLayout0:GraphWidth=-30"});
}

TEST(OSDLayoutEditor, KeyValuesAreChecked) {
    struct {
        const char* key;
        const char* text;
        bool ok;
    } cases[] = {
        {"GraphWidth", "-24", true},
        {"GraphWidth", "", true},
        {"GraphWidth", "24px", false},
        {"GraphHeight", "99999", false},
        {"GraphStyle", "1", true},
        {"GraphStyle", "1;2:50,51", true},
        {"GraphStyle", "3", false},
        {"GraphPlacement", "2:5G", false},
        {"GraphPlacement", "0;1:", false},
        {"GraphPlacement", "x:50", false},
        {"GroupNameSeparator", " \t: ", true},
        {"PrologSeparator", "%Time%\n", true},
    };
    // An empty result means the value is accepted; any other text is the message shown when it is
    // refused.
    for (const auto& c : cases)
        EXPECT_EQ(osdedit::CheckKeyValue(c.key, c.text).empty(), c.ok) << c.key << "=" << c.text;
}

// CheckFormat returns the message the page shows on apply, or empty when the format can be used:
// VFWC needs VFW compression configured, AVC needs the plugin, and AVC is refused in AVI whatever
// the case of the container name.
TEST(VideoCapturePage, FormatChecksOnApply) {
    const std::string vfw = "Please configure VFW compression or select different video format.";
    const std::string plugin = "Please configure external plugin or select different video format.";
    const std::string avi =
        "This video format is not compatible with AVI container. Please select different video or container format.";
    struct {
        const char* format;
        const char* container;
        BOOL vfwConfigured, pluginConfigured;
        std::string want;
    } cases[] = {
        {"MJPG", "avi", FALSE, FALSE, ""},    {"VFWC", "avi", FALSE, TRUE, vfw}, {"VFWC", "avi", TRUE, FALSE, ""},
        {"AVC ", "mkv", TRUE, FALSE, plugin}, {"AVC ", "mkv", FALSE, TRUE, ""},  {"AVC ", "AVI", FALSE, TRUE, avi},
        {"AVC", "avi", FALSE, TRUE, avi},                                        // stored without its trailing blank
        {"HEVC", "avi", FALSE, TRUE, ""},     {"XYZW", "avi", FALSE, FALSE, ""}, // a code the page does not know is
                                                                                 // left to the capture
    };
    for (const auto& c : cases)
        EXPECT_EQ(videocapture::CheckFormat(c.format, c.container, c.vfwConfigured, c.pluginConfigured), c.want)
            << c.format << " in " << c.container;
}

TEST(VideoCapturePage, AudioFlagWords) {
    AUDIO_STREAM_FIELDS f;
    // Source 2, options 0 and 2 checked, and selector 1.
    f.source = 2;
    f.options[0] = f.options[2] = TRUE;
    f.selector = 1;
    // The second argument adds 0x10, because the two words differ only in that bit.
    EXPECT_EQ(videocapture::ComposeAudioFlags(f, TRUE), 0x0101001Bu);
    EXPECT_EQ(videocapture::ComposeAudioFlags(f, FALSE), 0x0101000Bu);
    // Without a source the source and selector bytes stay clear.
    f.source = 0;
    // With source 0 the word drops to 0x0A: bit 0 and the top two bytes clear, while options 0 and
    // 2 still give 0x2 and 0x8.
    EXPECT_EQ(videocapture::ComposeAudioFlags(f, FALSE), 0x0000000Au);

    // Word 3 splits into source 1 with only option 0 checked, and it composes back to 3 unchanged.
    AUDIO_STREAM_FIELDS d = videocapture::SplitAudioFlags(3); // the default
    EXPECT_EQ(d.source, 1);
    EXPECT_TRUE(d.options[0]);
    EXPECT_FALSE(d.options[1]);
    EXPECT_EQ(videocapture::ComposeAudioFlags(d, FALSE), 3u);
    // 0x0101001B reads back the source 2 and selector 1 it was built from.
    AUDIO_STREAM_FIELDS r = videocapture::SplitAudioFlags(0x0101001B);
    EXPECT_EQ(r.source, 2);
    EXPECT_EQ(r.selector, 1);
}

TEST(VideoCapturePage, VideoFlagWordKeepsWhatThePageDoesNotShow) {
    VIDEO_FLAG_FIELDS f;
    f.options[0] = TRUE;
    f.options[2] = TRUE; // bit 3 is stored inverted: checked clears it
    f.level = 3;
    f.choice = 2;
    // Traced: 0xF0000000 from the old word is kept because the page has no control for it; 0x2 and
    // 0x8 clear (option 1 unchecked, option 2 checked and stored inverted), and the old 0x40000
    // choice is replaced; option 0 gives 0x1, level 3 gives 0x300 and choice 2 gives 0x80000,
    // total 0xF0080301.
    EXPECT_EQ(videocapture::ComposeVideoFlags(0xF0000000 | 0x8 | 0x40000 | 0x2, f), 0xF0080301u);
    f.options[2] = FALSE;
    f.choice = 1;
    f.level = 9; // a slider of 0..5
    // Option 2 unchecked now sets 0x8, choice 1 gives 0x40000 and level 9 is held to 5, giving
    // 0x500; with option 0's 0x1 the word is 0x40509.
    EXPECT_EQ(videocapture::ComposeVideoFlags(0, f), 0x40509u);

    // Word 1 has bit 3 clear, so options 0 and 2 read as checked, and it composes back to 1.
    VIDEO_FLAG_FIELDS s = videocapture::SplitVideoFlags(1); // the default
    EXPECT_TRUE(s.options[0]);
    EXPECT_TRUE(s.options[2]);
    EXPECT_EQ(videocapture::ComposeVideoFlags(1, s), 1u);
}

TEST(VideoCapturePage, CustomFrameSizesAndThreads) {
    // The text reads as name,value pairs, where a trailing h marks hex; "bad,zz" is dropped
    // because zz does not parse, and the unpaired "odd" is dropped too, which leaves two entries.
    auto sizes = videocapture::ParseCustomFramesizes("720p, 500002D0h, Half,2,bad,zz,odd");
    ASSERT_EQ(sizes.size(), 2u);
    EXPECT_EQ(sizes[0].first, "720p");
    EXPECT_EQ(sizes[0].second, 0x500002D0u);
    EXPECT_EQ(sizes[1].second, 2u);
    EXPECT_TRUE(videocapture::ParseCustomFramesizes("").empty());

    // Thread counts above 8 are cut to 8, any negative count becomes -1, and 0 is kept.
    EXPECT_EQ(videocapture::ClampThreads(20), 8);
    EXPECT_EQ(videocapture::ClampThreads(-1), -1);
    EXPECT_EQ(videocapture::ClampThreads(-7), -1);
    EXPECT_EQ(videocapture::ClampThreads(0), 0);
}

} // namespace
