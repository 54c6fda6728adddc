/*
 * Exercises the composer, which turns OSD_SOURCE lists into the text for a server slot, and the
 * publisher, which claims, fills and releases that slot. Each test wraps an in-memory KVOXTestArea
 * in the reader and the server-area adapter. Texts supplies fixed time, system and plugin texts,
 * and layouts are built key by key. The checks cover grouping, layout tags and separators,
 * framerate macros by server version, graph objects written into the slot's object buffer, dropped
 * text on overflow, and publisher claim and release.
 */
#include "osd/OSDComposer.h"
#include "KVOXTestArea.h"
#include "osd/OSDServerArea.h"

#include <gtest/gtest.h>

namespace {

// Fixed answers make the expected strings exact. systemCalls counts lookups so caching can be
// checked, and only the plugin variable "Fan" resolves, to "42".
struct Texts : CQuorvaneOSDTextProvider {
    int systemCalls = 0;
    std::string GetTimeText() override { return "12:34:56"; }
    std::string GetSystemText(const std::string& name) override {
        systemCalls++;
        return name == "GPU" ? "Emulated 4070" : name == "GPU2" ? "Second" : "";
    }
    BOOL GetPluginVariable(const std::string& name, std::string& value) override {
        if (name != "Fan")
            return FALSE;
        value = "42";
        return TRUE;
    }
};

// Returns a source that is shown in the OSD, with the given value, text, group, index and units.
OSD_SOURCE Source(const char* name, DWORD kind, float value, const char* text, const char* group, const char* index,
                  const char* units) {
    OSD_SOURCE s;
    s.bShowInOSD = TRUE;
    s.name = name;
    s.dwKind = kind;
    s.fValue = value;
    s.valueText = text;
    s.group = group;
    s.groupIndex = index;
    s.units = units;
    return s;
}

// A server area with the program's slot already claimed, as from the previous cycle.
struct Server {
    // Members are built in declaration order: view points into area.bytes and server wraps view,
    // so area must come first.
    KVOXTestArea area;
    CKVOXArea view;
    CQuorvaneOSDServerArea server;
    explicit Server(DWORD version = kvox::MakeVersion(2, 20))
        : area(version), view(area.bytes.data(), area.bytes.size()), server(view) {
        area.SetOwner(0, kvox::OwnerName);
    }
    size_t Object(DWORD offset) const { return area.Slot(0) + kvox::osd::ObjectBuffer + offset; }
};

struct Composer {
    Texts texts;
    CQuorvaneOSDComposer composer{texts};
    // Each Compose call overwrites these with the composer's overflow and time-placed results.
    BOOL overflow = FALSE, timePlaced = FALSE;
    std::string Compose(const std::vector<OSD_SOURCE>& sources, CQuorvaneOSDServer& server) {
        return composer.ComposeOSDText(sources, server, overflow, timePlaced);
    }
};

CQuorvaneOSDLayout MakeLayout(std::initializer_list<std::pair<const char*, const char*>> keys) {
    CQuorvaneOSDLayout layout;
    layout.SetDesc("Test");
    for (const auto& k : keys)
        layout.SetKey(k.first, k.second);
    return layout;
}

} // namespace

TEST(OSDComposer, PlainTextGroupsSourcesOfOneGroupOnOneLine) {
    Server server;
    Composer c;
    std::vector<OSD_SOURCE> sources = {
        Source("GPU temperature", 0x00, 50, "50", "GPU", "1", "C"),
        Source("Core clock", 0x20, 1500, "1500", "GPU", "1", "MHz"),
        Source("CPU usage", 0x90, 12, "12", "CPU", "", "%"),
        Source("Hidden", 0x91, 1, "1", "RAM", "", "MB"),
    };
    sources[3].bShowInOSD = FALSE;
    // The group label and index join as "GPU1", then " \t: ", items joined by ", ", and lines by
    // "\n" with none trailing. The hidden RAM source is absent.
    EXPECT_EQ(c.Compose(sources, server.server), "GPU1 \t: 50 C, 1500 MHz\nCPU \t: 12 %");
    EXPECT_FALSE(c.overflow);

    // A source without a value is left out; a group label of one character gives a bare line.
    sources[1].fValue = kvox::NoValue;
    sources[2].group = "X";
    EXPECT_EQ(c.Compose(sources, server.server), "GPU1 \t: 50 C\n12 %");

    for (OSD_SOURCE& s : sources)
        s.bShowInOSD = FALSE;
    // With every source hidden the text is empty, not a blank line.
    EXPECT_EQ(c.Compose(sources, server.server), "");
}

TEST(OSDComposer, LayoutTagsSeparatorsAndAlarmColour) {
    Server server;
    Composer c;
    CQuorvaneOSDLayout layout = MakeLayout({
        {"FormatHeader", "<C0=FF0000><C1=00FF00><S0=50>"},
        {"GroupColorTag", "<C1>"},
        {"IndexSizeTag", "<S0>"},
        {"ValueColorTag", "<C1>;<C2>:20"},
        {"AlarmColorTag", "<C0>"},
        {"UnitsSizeTag", "<S0>"},
        {"GroupNameSeparator", ": "},
        {"GroupDataSeparator", " | "},
        {"GroupSeparator", "== :90"},
        {"PrologSeparator", "[%GPU%] "},
        {"EpilogSeparator", "-- %Fan% %Nope% 5%"},
    });
    c.composer.SetLayout(&layout);
    std::vector<OSD_SOURCE> sources = {
        Source("GPU temperature", 0x00, 95, "95", "GPU", "1", "C"),
        Source("Core clock", 0x20, 1500, "1500", "GPU", "1", "MHz"),
        Source("CPU usage", 0x90, 12, "12", "CPU", "", "%"),
    };
    sources[0].bInAlarm = TRUE;
    std::string text = c.Compose(sources, server.server);
    // Traced: the prolog expands %GPU%. The alarmed 95 gets the alarm tag inside its value tag,
    // the second GPU item takes the second value tag, and the group separator before the CPU line
    // keeps "== " but not ":90". The epilog resolves %Fan% to 42 and leaves %Nope% and the lone
    // "5%" as written.
    EXPECT_EQ(text, "<C0=FF0000><C1=00FF00><S0=50>"
                    "[Emulated 4070] <C1>GPU<S0>1<S><C>: <C1><C0>95<C><C><S0>C<S> | <C2>1500<C><S0>MHz<S>\n"
                    "== <C1>CPU<C>: <C1>12<C><S0>%<S>\n"
                    "-- 42 %Nope% 5%");
    EXPECT_FALSE(c.timePlaced);
    // System texts are fetched once, not on every cycle.
    int calls = c.texts.systemCalls;
    c.Compose(sources, server.server);
    EXPECT_EQ(c.texts.systemCalls, calls);
}

TEST(OSDComposer, TimeInThePrologIsReportedAsPlaced) {
    Server server;
    Composer c;
    CQuorvaneOSDLayout layout = MakeLayout({{"PrologSeparator", "%Time%\\n"}});
    // The second SetKey replaces the first, so the prolog ends in a real newline rather than a
    // backslash-n.
    layout.SetKey("PrologSeparator", "%Time%\n");
    c.composer.SetLayout(&layout);
    EXPECT_EQ(c.Compose({Source("CPU usage", 0x90, 12, "12", "CPU", "", "%")}, server.server), "12:34:56\nCPU \t: 12%");
    EXPECT_TRUE(c.timePlaced);
}

TEST(OSDComposer, FramerateFamilyUsesServerTagsUnlessAlarmed) {
    Composer c;
    OSD_SOURCE fr = Source("Framerate", 0x50, 144, "144", "FPS", "", "FPS");
    OSD_SOURCE low = Source("Framerate 1% low", 0x55, kvox::NoValue, "", "1% low", "", "FPS");
    {
        Server modern(kvox::MakeVersion(2, 13));
        // At 2.13 the framerate and 1% low values become the server tags <FR> and <FR10L>, even
        // though the 1% low has no value.
        EXPECT_EQ(c.Compose({fr, low}, modern.server), "FPS \t: <FR> FPS\n1% low \t: <FR10L> FPS");
        fr.bHasAlarmThresholds = TRUE;
        low.bHasAlarmThresholds = TRUE; // alarmed and without a value: skipped
        // Once alarm thresholds are set, the framerate shows its number and the 1% low, having no
        // value, is dropped.
        EXPECT_EQ(c.Compose({fr, low}, modern.server), "FPS \t: 144 FPS");
    }
    {
        // An old server takes no layout and gets the macro of a named frame-rate source.
        Server old(kvox::MakeVersion(2, 10));
        CQuorvaneOSDLayout layout = MakeLayout({{"ValueColorTag", "<C1>"}});
        c.composer.SetLayout(&layout);
        fr.fValue = kvox::NoValue;
        // At 2.10 the layout's value tag is not applied, and the framerate source is replaced by
        // the whole line %FRAMERATE%.
        EXPECT_EQ(c.Compose({fr, Source("CPU usage", 0x90, 12, "12", "CPU", "", "%")}, old.server),
                  "%FRAMERATE%\nCPU \t: 12 %");
    }
}

// With a server older than 2.11 the sources named "Framerate" and "Frametime" always become the
// server's macros, value or not, alarm threshold or not; other frame-rate sources keep numbers.
TEST(OSDComposer, OldServerAlwaysGetsItsFramerateMacros) {
    Server old(kvox::MakeVersion(2, 10));
    Composer c;
    const struct {
        float value;
        BOOL thresholds;
    } cases[] = {{144, FALSE}, {144, TRUE}, {kvox::NoValue, FALSE}, {kvox::NoValue, TRUE}};
    for (const auto& k : cases) {
        OSD_SOURCE fr = Source("Framerate", 0x50, k.value, "144", "FPS", "", "FPS");
        OSD_SOURCE ft = Source("Frametime", 0x51, k.value, "6.9", "Frametime", "", "ms");
        OSD_SOURCE avg = Source("Framerate avg", 0x53, 120, "120", "Avg", "", "FPS");
        fr.bHasAlarmThresholds = ft.bHasAlarmThresholds = k.thresholds;
        EXPECT_EQ(c.Compose({fr, ft, avg}, old.server), "%FRAMERATE%\n%FRAMETIME%\nAvg \t: 120 FPS")
            << k.value << " " << k.thresholds;
    }
}

// Group labels take text variables and escapes, like the layout's texts.
TEST(OSDComposer, GroupLabelsAreExpandedAndUnescaped) {
    Server server;
    Composer c;
    // "\\t" and "\\n" become a tab and a newline, %GPU% expands, and the unknown escape "\\x"
    // stays as written.
    const struct {
        const char* group;
        const char* text;
    } cases[] = {
        {"CPU\\tload", "CPU\tload \t: 12 %"},
        {"%GPU%", "Emulated 4070 \t: 12 %"},
        {"Pump\\n2", "Pump\n2 \t: 12 %"},
        {"C:\\x", "C:\\x \t: 12 %"},
    };
    for (const auto& k : cases)
        EXPECT_EQ(c.Compose({Source("CPU usage", 0x90, 12, "12", k.group, "", "%")}, server.server), k.text) << k.group;
}

TEST(OSDComposer, StandAloneAndEmbeddedGraphsWriteObjectsBackToBack) {
    Server server;
    Composer c;
    CQuorvaneOSDLayout layout = MakeLayout({
        {"GraphWidth", "100"},
        {"GraphHeight", "30"},
        {"GraphWidthEmbedded", "40"},
        {"GraphMargin", "2"},
        {"GraphStyle", "1;2:51"},
        {"GraphPlacement", "2;1:51"},
        {"GraphLabel", "1"},
        {"GraphSeparator", "\n"},
        {"GraphSizeTag", "<S1>"},
        {"Prolog2Separator", "\n"},
    });
    c.composer.SetLayout(&layout);
    const float samples[] = {1, 2, 3};
    OSD_SOURCE usage = Source("GPU usage", 0x30, 40, "40", "GPU", "", "%");
    usage.nItemType = 1; // graph only, placed after the text
    usage.localizedName = "GPU-Last";
    usage.lpSamples = samples;
    usage.dwSampleCount = 3;
    OSD_SOURCE ft = Source("Frametime", 0x51, 16.6f, "16.6", "FT", "", "ms");
    ft.nItemType = 2; // text and an embedded graph
    ft.bHasAlarmThresholds = TRUE;
    ft.fMinLimit = 0;
    ft.fMaxLimit = 0.2f;
    ft.lpSamples = samples;
    ft.dwSampleCount = 2;
    OSD_SOURCE cpu = Source("CPU usage", 0x90, 12, "12", "CPU", "", "%");

    std::string text = c.Compose({usage, ft, cpu}, server.server);
    // The embedded graph's <OBJ> follows the frame-time value. The stand-alone usage graph comes
    // after the text, behind the graph separator, with its label in the size tag.
    EXPECT_EQ(text, "FT \t: 16.6ms, <OBJ> \nCPU \t: 12%\n\n\n<S1>GPU-Last<S>\n<OBJ>");

    // The embedded frame-time graph comes first (its tag is first in the text), then the
    // stand-alone one right behind it.
    struct Expect {
        // Traced sizes: the embedded graph is 36 + 2 samples × 4 = 44 bytes, so the stand-alone
        // one starts at offset 44 and takes 36 + 3 × 4 = 48.
        DWORD offset, size, width, height, flags;
        float max;
        DWORD count;
    } objects[] = {
        {0, 36 + 8, 40, 0xFFFFFFFF, 0x18 | 0x04, 200.0f, 2},
        {44, 36 + 12, 100, 30, 0x01, 100.0f, 3},
    };
    for (const Expect& e : objects) {
        size_t o = server.Object(e.offset);
        EXPECT_EQ(server.area.Get(o + kvox::graph::OffSignature), kvox::graph::Signature);
        EXPECT_EQ(server.area.Get(o + kvox::graph::OffSize), e.size);
        EXPECT_EQ(server.area.Get(o + kvox::graph::OffWidth), e.width);
        EXPECT_EQ(server.area.Get(o + kvox::graph::OffHeight), e.height);
        EXPECT_EQ(server.area.Get(o + kvox::graph::OffMargin), 2u);
        EXPECT_EQ(server.area.Get(o + kvox::graph::OffFlags), e.flags);
        float max, first;
        memcpy(&max, &server.area.bytes[o + kvox::graph::OffMax], 4);
        memcpy(&first, &server.area.bytes[o + kvox::graph::OffSamples], 4);
        EXPECT_FLOAT_EQ(max, e.max);
        // Both graphs are fed the same samples array, so each starts at 1.
        EXPECT_EQ(first, 1.0f);
        EXPECT_EQ(server.area.Get(o + kvox::graph::OffCount), e.count);
    }

    // Without an owned slot (or on an old server) graphs vanish and the text stays.
    Server unclaimed;
    unclaimed.area.SetOwner(0, "");
    // With slot 0's owner cleared, both graphs and their <OBJ> tags are dropped while the lines
    // they sat in remain.
    EXPECT_EQ(c.Compose({usage, ft, cpu}, unclaimed.server), "FT \t: 16.6ms\nCPU \t: 12%\n\n");
}

TEST(OSDComposer, TextBeyondTheSlotIsDroppedAndReported) {
    Server small(kvox::MakeVersion(2, 6)); // 256-byte text field
    Composer c;
    std::vector<OSD_SOURCE> sources;
    for (int i = 0; i < 40; i++)
        sources.push_back(Source("Clock", 0x20, 1500, "1500", ("GPU" + std::to_string(i)).c_str(), "", "MHz"));
    std::string text = c.Compose(sources, small.server);
    EXPECT_TRUE(c.overflow);
    EXPECT_LT(text.size(), 256u);
    // Forty one-line groups exceed the 256 bytes. The text must end in the "z" of a whole "MHz",
    // not inside a cut line.
    EXPECT_EQ(text.back(), 'z'); // whole lines only
    // One long group: the items that do not fit are dropped from the line.
    for (OSD_SOURCE& s : sources)
        s.group = "GPU";
    text = c.Compose(sources, small.server);
    ASSERT_GT(text.size(), 200u);
    EXPECT_LT(text.size(), 256u);
    // When all forty items share one line, the ones past the limit are dropped and the line still
    // ends on a whole item.
    EXPECT_EQ(text.substr(text.size() - 8), "1500 MHz");
}

TEST(OSDPublisher, TimePrefixCapacityRuleClaimAndRelease) {
    Server server(kvox::MakeVersion(2, 6)); // 256-byte slot
    server.area.SetOwner(0, "Other");       // the first slot belongs to someone else
    Composer c;
    CQuorvaneOSDPublisher publisher(c.composer);
    OSD_SOURCE cpu = Source("CPU usage", 0x90, 12, "12", "CPU", "", "%");
    auto slotText = [&](DWORD k) { return server.area.Text(server.area.Slot(k) + kvox::osd::TextOld, 256); };

    // Slot 0 is owned by "Other", so the publisher claims slot 1. The time prefix and a blank line
    // precede the text, and no overflow is reported.
    EXPECT_FALSE(publisher.Update({cpu}, server.server, TRUE));
    EXPECT_EQ(server.area.Text(server.area.Slot(1) + kvox::osd::Owner, 256), kvox::OwnerName);
    EXPECT_EQ(slotText(1), "12:34:56\n\nCPU \t: 12 %");

    // Text that leaves no room for the prefix: the prefix goes, the overflow is reported.
    cpu.valueText = std::string(254 - std::string("CPU \t:  %").size(), '9');
    EXPECT_TRUE(publisher.Update({cpu}, server.server, TRUE));
    EXPECT_EQ(slotText(1).substr(0, 6), "CPU \t:");

    // Release clears only the publisher's own slot; the other owner's slot is untouched.
    publisher.Release(server.server);
    EXPECT_EQ(server.area.Text(server.area.Slot(1) + kvox::osd::Owner, 256), "");
    EXPECT_EQ(server.area.Text(server.area.Slot(0) + kvox::osd::Owner, 256), "Other");
    DWORD frame = server.area.Get(kvox::hdr::OSDFrame);
    publisher.Release(server.server); // nothing published since: no second release
    // With nothing published since the first release, the second leaves the header's OSD frame
    // word unchanged.
    EXPECT_EQ(server.area.Get(kvox::hdr::OSDFrame), frame);
}
