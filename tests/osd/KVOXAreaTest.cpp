#include "osd/KVOXArea.h"
#include "KVOXTestArea.h"

#include <gtest/gtest.h>

using namespace kvox;

namespace {
const DWORD kTick = 10500; // the test areas' periods end at 10000

CKVOXArea Over(KVOXTestArea& t, DWORD fgPid = 0, DWORD tick = kTick) {
    return CKVOXArea(t.bytes.data(), t.bytes.size(), fgPid, tick);
}
} // namespace

// What each server version exposes: one application with every field set, read at each gate.
TEST(KVOXArea, VersionGates) {
    struct Case {
        DWORD major, minor;
        DWORD capacity;
        bool stats, lows, counters, ready;
        const char* api; // flags word 7 | 0x1000000: code 7 from 2.10, else the legacy D3D11 bit
    };
    const Case cases[] = {
        {2, 0, 256, false, false, false, false, "D3D11"}, {2, 5, 256, true, false, false, false, "D3D11"},
        {2, 6, 256, true, false, false, false, "D3D11"},  {2, 10, 4096, true, false, false, true, "D3D11"},
        {2, 13, 4096, true, true, false, true, "D3D11"},  {2, 18, 4096, true, true, true, true, "D3D11"},
        {2, 20, 32768, true, true, true, true, "D3D11"},
    };
    for (const Case& c : cases) {
        DWORD v = MakeVersion(c.major, c.minor);
        SCOPED_TRACE(testing::Message() << c.major << "." << c.minor);
        KVOXTestArea t(v);
        t.SetApp(1, 4242, 60.0f, 10000, 7 | 0x1000000);
        t.SetCounter(1, 0, counter::KindSystemMemory, 0, 512);
        t.Put(t.App(1) + app::CounterRequest, 1000);
        t.Put(t.ReadyWordOffset(), 1);
        CKVOXArea a = Over(t);

        EXPECT_EQ(a.GetServerVersion(), v);
        EXPECT_EQ(a.GetOSDTextCapacity(), c.capacity);
        EXPECT_FLOAT_EQ(a.GetForegroundApplicationValue(KVOX_VALUE_FRAMERATE), 60.0f);
        EXPECT_EQ(a.GetForegroundApplicationValue(KVOX_VALUE_FRAMERATE_AVG) != NoValue, c.stats);
        EXPECT_EQ(a.GetForegroundApplicationValue(KVOX_VALUE_FRAMERATE_1PERCENT_LOW) != NoValue, c.lows);
        EXPECT_EQ(a.GetForegroundApplicationValue(KVOX_VALUE_FRAMERATE_01PERCENT_LOW) != NoValue, c.lows);
        if (c.stats) {
            EXPECT_FLOAT_EQ(a.GetForegroundApplicationValue(KVOX_VALUE_FRAMERATE_MIN), 50.0f);
            EXPECT_FLOAT_EQ(a.GetForegroundApplicationValue(KVOX_VALUE_FRAMERATE_MAX), 70.0f);
            EXPECT_NEAR(a.GetForegroundApplicationFrameTime(), 16.666f, 0.001f);
        } else {
            EXPECT_EQ(a.GetForegroundApplicationFrameTime(), NoValue);
        }
        if (c.lows) {
            EXPECT_FLOAT_EQ(a.GetForegroundApplicationValue(KVOX_VALUE_FRAMERATE_1PERCENT_LOW), 40.0f);
            EXPECT_FLOAT_EQ(a.GetForegroundApplicationValue(KVOX_VALUE_FRAMERATE_01PERCENT_LOW), 30.0f);
        }
        EXPECT_EQ(a.GetForegroundApplicationAPI(), c.api);
        DWORD value = 0;
        EXPECT_EQ(a.GetApplicationCounter(4242, 1000, counter::KindSystemMemory, 0, value) != FALSE, c.counters);
        EXPECT_EQ(value, c.counters ? 512u : 0xFFFFFFFFu);
        BOOL trailing = FALSE;
        EXPECT_EQ(a.IsServerReady(&trailing) != FALSE, c.ready);
        EXPECT_EQ(trailing != FALSE, c.ready);
    }
}

TEST(KVOXArea, ApiNames) {
    // Before 2.10 the bits are tested in a fixed order and the last match wins (OGL last).
    EXPECT_STREQ(ApiShortNameFromFlags(0x10 | 0x1000, V2_9), "D3D9");
    EXPECT_STREQ(ApiShortNameFromFlags(0x1000000 | 0x10000, V2_9), "OGL");
    EXPECT_STREQ(ApiShortNameFromFlags(0, V2_9), "");
    // From 2.10 the low word is a code; the x64/UWP bits do not disturb it.
    EXPECT_STREQ(ApiShortNameFromFlags(10 | app::FlagX64 | app::FlagUWP, V2_10), "VULKAN");
    EXPECT_STREQ(ApiShortNameFromFlags(9, V2_10), "D3D12AFR");
    EXPECT_STREQ(ApiShortNameFromFlags(11, V2_10), "");
    EXPECT_STREQ(ApiShortNameFromFlags(0x10000, V2_10), "");
}

TEST(KVOXArea, CapacityWithoutServer) {
    CKVOXArea none(nullptr, 0);
    EXPECT_EQ(none.GetServerVersion(), 0u);
    EXPECT_EQ(none.GetOSDTextCapacity(), 32768u);
    EXPECT_FALSE(none.PublishOSDText("x"));
    EXPECT_EQ(none.GetForegroundApplicationValue(KVOX_VALUE_FRAMERATE), NoValue);
    EXPECT_EQ(none.GetApplications(nullptr), -1);
    KVOXTestArea t27(MakeVersion(2, 7)), t219(MakeVersion(2, 19));
    EXPECT_EQ(Over(t27).GetOSDTextCapacity(), 4096u);
    EXPECT_EQ(Over(t219).GetOSDTextCapacity(), 4096u);
}

// The foreground process's entry wins; otherwise the first used entry that has a value.
TEST(KVOXArea, ForegroundEntryChoice) {
    KVOXTestArea t(V2_20);
    t.SetApp(1, 100, 30.0f);
    t.SetApp(3, 300, 90.0f, 10000, 10);
    EXPECT_FLOAT_EQ(Over(t, 300).GetForegroundApplicationValue(KVOX_VALUE_FRAMERATE), 90.0f);
    EXPECT_EQ(Over(t, 300).GetForegroundApplicationAPI(), "VULKAN");
    EXPECT_FLOAT_EQ(Over(t, 999).GetForegroundApplicationValue(KVOX_VALUE_FRAMERATE), 30.0f); // not listed
    EXPECT_FLOAT_EQ(Over(t, 0).GetForegroundApplicationValue(KVOX_VALUE_FRAMERATE), 30.0f);
    EXPECT_EQ(Over(t, 0).GetForegroundApplicationAPI(), "D3D11");

    // A first entry without statistics yet does not hide the next one's...
    t.Put(t.App(1) + app::StatCount, 0);
    EXPECT_FLOAT_EQ(Over(t, 999).GetForegroundApplicationValue(KVOX_VALUE_FRAMERATE_AVG), 90.0f);
    // ...but without a foreground process the first used entry decides.
    EXPECT_EQ(Over(t, 0).GetForegroundApplicationValue(KVOX_VALUE_FRAMERATE_AVG), NoValue);

    KVOXTestArea empty(V2_20);
    EXPECT_EQ(Over(empty).GetForegroundApplicationValue(KVOX_VALUE_FRAMERATE), NoValue);
    EXPECT_EQ(Over(empty).GetForegroundApplicationFrameTime(), NoValue);
    EXPECT_EQ(Over(empty).GetForegroundApplicationAPI(), "");
    EXPECT_EQ(Over(t).GetForegroundApplicationValue(17), NoValue);
}

TEST(KVOXArea, CurrentFramerateTiming) {
    struct Case {
        DWORD version, end, tick;
        float expected;
    };
    const Case cases[] = {
        {V2_20, 0, kTick, NoValue},      // no measurement yet
        {V2_20, 10000, 12000, 60.0f},    // exactly 2000 ms: still current
        {V2_20, 10000, 12001, 0.0f},     // stale period
        {V2_20, 10000, 9990, 60.0f},     // server's end tick a little ahead of ours
        {V2_20, 0xFFFFFF00, 500, 60.0f}, // tick count wrapped since the period ended
        {V2_0, 10000, kTick, 60.0f},     // before 2.5: frames × 1000 / period
        {V2_0, 10000, 12001, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.version << " end " << std::dec << c.end << " tick " << c.tick);
        KVOXTestArea t(c.version);
        t.SetApp(0, 1, 60.0f, c.end ? c.end : 5000);
        t.Put(t.App(0) + app::PeriodEndTick, c.end);
        EXPECT_EQ(Over(t, 0, c.tick).GetForegroundApplicationValue(KVOX_VALUE_FRAMERATE), c.expected);
    }
    // A zero-length period before 2.5 has no rate (and no division by zero).
    KVOXTestArea t(V2_0);
    t.SetApp(0, 1, 60.0f);
    t.Put(t.App(0) + app::PeriodStartTick, 10000);
    EXPECT_EQ(Over(t).GetForegroundApplicationValue(KVOX_VALUE_FRAMERATE), NoValue);
}

TEST(KVOXArea, FrameTimeIsConsumedOnce) {
    KVOXTestArea t(V2_20);
    t.SetApp(0, 1, 50.0f);
    t.SetApp(1, 2, 100.0f);
    EXPECT_FLOAT_EQ(Over(t, 2).GetForegroundApplicationFrameTime(), 10.0f);
    EXPECT_EQ(Over(t, 2).GetForegroundApplicationFrameTime(), 0.0f);
    EXPECT_EQ(t.Get(t.App(0) + app::FrameTimeUpdated), 1u); // the other application keeps its flag
    EXPECT_FLOAT_EQ(Over(t, 0).GetForegroundApplicationFrameTime(), 20.0f);
}

TEST(KVOXArea, ApplicationCounters) {
    KVOXTestArea t(V2_18);
    t.SetApp(0, 100, 60.0f);
    t.SetApp(2, 300, 60.0f);
    DWORD value = 0;
    // Not collecting yet: the request is written and nothing is found.
    EXPECT_FALSE(Over(t).GetApplicationCounter(300, 1000, counter::KindSystemMemory, 0, value));
    EXPECT_EQ(t.Get(t.App(2) + app::CounterRequest), 1000u);
    EXPECT_EQ(t.Get(t.App(0) + app::CounterRequest), 0u);
    t.SetCounter(2, 0, counter::KindSystemMemory, 0, 2048);
    t.SetCounter(2, 1, counter::KindVideoMemory, 0x10000, 4096);
    t.SetCounter(2, 2, counter::KindVideoMemory, 0x20000, 8192);
    EXPECT_TRUE(Over(t).GetApplicationCounter(300, 1000, counter::KindVideoMemory, 0x20000, value));
    EXPECT_EQ(value, 8192u);
    EXPECT_FALSE(Over(t).GetApplicationCounter(300, 1000, counter::KindVideoMemory, 0x30000, value));
    EXPECT_EQ(value, 0xFFFFFFFFu);

    // Process 0 follows the server's foreground index; an index past the table means entry 0.
    t.Put(hdr::ForegroundAppIndex, 2);
    EXPECT_TRUE(Over(t).GetApplicationCounter(0, 1000, counter::KindSystemMemory, 0, value));
    EXPECT_EQ(value, 2048u);
    t.Put(hdr::ForegroundAppIndex, 77);
    EXPECT_FALSE(Over(t).GetApplicationCounter(0, 1000, counter::KindSystemMemory, 0, value));
    EXPECT_EQ(t.Get(t.App(0) + app::CounterRequest), 1000u);
    // An unknown process falls back to entry 0 too; a free entry is never asked.
    t.Put(t.App(0) + app::ProcessId, 0);
    t.Put(t.App(0) + app::CounterRequest, 0);
    EXPECT_FALSE(Over(t).GetApplicationCounter(555, 1000, counter::KindSystemMemory, 0, value));
    EXPECT_EQ(t.Get(t.App(0) + app::CounterRequest), 0u);

    // A record count reaching past the entry is cut to the records that fit.
    t.Put(t.App(2) + app::CounterCount, 0xFFFFFFFF);
    EXPECT_TRUE(Over(t).GetApplicationCounter(300, 1000, counter::KindVideoMemory, 0x20000, value));
    t.Put(hdr::CounterTableOffset, t.appSize - 12);
    EXPECT_FALSE(Over(t).GetApplicationCounter(300, 1000, counter::KindVideoMemory, 0x20000, value));
    t.Put(hdr::CounterRecordSize, 4);
    EXPECT_FALSE(Over(t).GetApplicationCounter(300, 1000, counter::KindVideoMemory, 0x20000, value));
}

TEST(KVOXArea, ApplicationList) {
    KVOXTestArea t(V2_20);
    EXPECT_EQ(Over(t).GetApplications(nullptr), 0);
    t.SetApp(1, 100, 60.0f, 10000, 8 | app::FlagX64);
    t.SetApp(3, 300, 60.0f);
    memset(&t.bytes[t.App(3) + app::Path], 'x', app::PathSize); // no terminator inside the field
    std::vector<KVOXApplicationInfo> list;
    ASSERT_EQ(Over(t).GetApplications(&list), 1);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].processId, 100u);
    EXPECT_EQ(list[0].path, "C:\\Games\\game1.exe");
    EXPECT_EQ(list[0].flags, 8u | app::FlagX64);
    EXPECT_EQ(list[1].path, std::string(app::PathSize, 'x'));
}

TEST(KVOXArea, ReadyWord) {
    KVOXTestArea t(MakeVersion(2, 9));
    BOOL trailing = TRUE;
    EXPECT_TRUE(Over(t).IsServerReady(&trailing));
    EXPECT_FALSE(trailing);
    t.Put(t.ReadyWordOffset(), 5);
    EXPECT_TRUE(Over(t).IsServerReady(&trailing));
    EXPECT_TRUE(trailing);
    KVOXTestArea old(MakeVersion(2, 8));
    old.Put(old.ReadyWordOffset(), 5);
    EXPECT_FALSE(Over(old).IsServerReady(&trailing));
    EXPECT_FALSE(trailing);
    // A ready word that would lie past the area reads as clear.
    KVOXTestArea edge(V2_20, 1, 0);
    edge.bytes.resize(edge.ReadyWordOffset());
    edge.Put(hdr::OSDArrayOffset, edge.ReadyWordOffset());
    EXPECT_TRUE(Over(edge).IsServerReady(&trailing));
    EXPECT_FALSE(trailing);
}

TEST(KVOXArea, PublishGoesToTheVersionsTextField) {
    struct Case {
        DWORD version, textOffset, fieldSize;
    };
    const Case cases[] = {{MakeVersion(2, 6), osd::TextOld, 256},
                          {MakeVersion(2, 7), osd::TextMid, 4096},
                          {MakeVersion(2, 19), osd::TextMid, 4096},
                          {V2_20, osd::TextNew, 32768}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.version);
        KVOXTestArea t(c.version);
        std::string text(c.fieldSize + 10, 'a'); // longer than any caller should pass: cut, not overrun
        ASSERT_TRUE(Over(t).PublishOSDText(text.c_str()));
        EXPECT_EQ(t.Text(t.Slot(0) + osd::Owner, osd::OwnerSize), "Quorvane");
        EXPECT_EQ(t.Text(t.Slot(0) + c.textOffset, c.fieldSize), std::string(c.fieldSize - 1, 'a'));
        EXPECT_EQ(t.Get(hdr::OSDFrame), 1u);
        EXPECT_EQ(t.Text(t.Slot(1) + osd::Owner, osd::OwnerSize), ""); // one slot only
        // The next publication reuses the slot and replaces the text.
        ASSERT_TRUE(Over(t).PublishOSDText("fps 60"));
        EXPECT_EQ(t.Text(t.Slot(0) + c.textOffset, c.fieldSize), "fps 60");
        EXPECT_EQ(t.Text(t.Slot(1) + osd::Owner, osd::OwnerSize), "");
        EXPECT_EQ(t.Get(hdr::OSDFrame), 2u);
    }
}

TEST(KVOXArea, PublishSkipsOtherOwners) {
    KVOXTestArea t(V2_20);
    t.SetOwner(0, "OtherTool");
    t.SetOwner(1, "QuorvaneX"); // a prefix match is not ours
    ASSERT_TRUE(Over(t).PublishOSDText("hello"));
    EXPECT_EQ(t.Text(t.Slot(2) + osd::Owner, osd::OwnerSize), "Quorvane");
    EXPECT_EQ(t.Text(t.Slot(2) + osd::TextNew, osd::TextNewSize), "hello");
    EXPECT_EQ(t.Text(t.Slot(0) + osd::TextNew, osd::TextNewSize), "");

    // An owned slot after a free one: the free one is claimed first (the walk claims on the spot).
    KVOXTestArea later(V2_20);
    later.SetOwner(1, "Quorvane");
    ASSERT_TRUE(Over(later).PublishOSDText("x"));
    EXPECT_EQ(later.Text(later.Slot(0) + osd::TextNew, 10), "x");

    // A full table drops the text and signals nothing.
    KVOXTestArea full(V2_20, 1, 2);
    full.SetOwner(0, "A");
    full.SetOwner(1, "B");
    std::vector<BYTE> before = full.bytes;
    EXPECT_FALSE(Over(full).PublishOSDText("dropped"));
    EXPECT_EQ(full.bytes, before);
}

TEST(KVOXArea, ReleaseClearsOnlyOwnedSlots) {
    KVOXTestArea t(V2_20);
    t.SetOwner(0, "Quorvane");
    t.SetOwner(1, "Other");
    t.SetOwner(2, "Quorvane");
    t.bytes[t.Slot(0) + osd::TextNew] = 'a';
    t.bytes[t.Slot(2) + t.osdSize - 1] = 0x55; // the last byte of the entry
    t.bytes[t.Slot(1) + osd::TextNew] = 'b';
    EXPECT_EQ(Over(t).ReleaseOSDSlots(), 2u);
    EXPECT_EQ(t.Get(hdr::OSDFrame), 2u);
    for (DWORD k : {0u, 2u})
        EXPECT_EQ(std::vector<BYTE>(t.bytes.begin() + t.Slot(k), t.bytes.begin() + t.Slot(k) + t.osdSize),
                  std::vector<BYTE>(t.osdSize, 0));
    EXPECT_EQ(t.bytes[t.Slot(1) + osd::TextNew], 'b');
    EXPECT_EQ(Over(t).ReleaseOSDSlots(), 0u);
    EXPECT_EQ(t.Get(hdr::OSDFrame), 2u);
}

TEST(KVOXArea, EmbeddedGraph) {
    const float samples[] = {1.5f, 2.5f, 3.5f};
    KVOXTestArea t(MakeVersion(2, 12));
    // No owned slot: nothing is written and no slot is claimed.
    EXPECT_EQ(Over(t).PutEmbeddedGraph(0, samples, 3, 60, -1, 1, 0, 100, 0x4), 0u);
    EXPECT_EQ(t.Text(t.Slot(0) + osd::Owner, osd::OwnerSize), "");

    t.SetOwner(1, "Quorvane");
    ASSERT_EQ(Over(t).PutEmbeddedGraph(100, samples, 3, 60, -1, 1, 0.0f, 100.0f, 0x4), 48u);
    size_t obj = t.Slot(1) + osd::ObjectBuffer + 100;
    const DWORD expected[] = {graph::Signature, 48, 60, 0xFFFFFFFF, 1, 0x4};
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(t.Get(obj + 4 * i), expected[i]) << "field " << i;
    float f[5];
    memcpy(f, &t.bytes[obj + 24], sizeof(f));
    EXPECT_EQ(f[0], 0.0f);
    EXPECT_EQ(f[1], 100.0f);
    EXPECT_EQ(t.Get(obj + graph::OffCount), 3u);
    memcpy(f, &t.bytes[obj + graph::OffSamples], 12);
    EXPECT_EQ(f[0], 1.5f);
    EXPECT_EQ(f[2], 3.5f);

    // The object must end inside the buffer: exactly at the end fits, one byte more does not.
    EXPECT_EQ(Over(t).PutEmbeddedGraph(osd::ObjectBufferSize - 48, samples, 3, 1, 1, 0, 0, 1, 0), 48u);
    std::vector<BYTE> before = t.bytes;
    EXPECT_EQ(Over(t).PutEmbeddedGraph(osd::ObjectBufferSize - 47, samples, 3, 1, 1, 0, 0, 1, 0), 0u);
    EXPECT_EQ(Over(t).PutEmbeddedGraph(0xFFFFFFF0, samples, 3, 1, 1, 0, 0, 1, 0), 0u);
    EXPECT_EQ(Over(t).PutEmbeddedGraph(0, samples, 0x40000000, 1, 1, 0, 0, 1, 0), 0u);
    EXPECT_EQ(t.bytes, before);

    KVOXTestArea old(MakeVersion(2, 11));
    old.SetOwner(0, "Quorvane");
    EXPECT_EQ(Over(old).PutEmbeddedGraph(0, samples, 3, 1, 1, 0, 0, 1, 0), 0u);
}

// Headers that do not add up read as no server: empty results, and writes leave the bytes alone.
TEST(KVOXArea, MalformedHeaderReadsAsNoServer) {
    struct Case {
        const char* what;
        DWORD field, value;
        size_t truncateTo; // 0: keep the size
    };
    KVOXTestArea probe(V2_20);
    const Case cases[] = {
        {"foreign signature", hdr::Signature, 0x12345678, 0},
        {"area shorter than the header", hdr::Signature, Signature, hdr::Size - 1},
        {"application array past the end", hdr::AppArrayOffset, (DWORD)probe.bytes.size() - 100, 0},
        {"application count past the end", hdr::AppCount, 1000, 0},
        {"application count wrapping 32 bits", hdr::AppCount, 0x80000001, 0},
        {"application entry too small for 2.20", hdr::AppEntrySize, 9000, 0},
        {"application offset beyond the area", hdr::AppArrayOffset, 0xFFFFFFF0, 0},
        {"OSD array past the end", hdr::OSDArrayOffset, (DWORD)probe.bytes.size() - 1000, 0},
        {"OSD count past the end", hdr::OSDCount, 4, 0},
        {"OSD entry too small for 2.20", hdr::OSDEntrySize, osd::TextNew + 100, 0},
        {"area cut short", hdr::Signature, Signature, 4096},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KVOXTestArea t(V2_20);
        t.SetApp(0, 100, 60.0f);
        t.SetOwner(0, "Quorvane");
        t.Put(t.ReadyWordOffset(), 1);
        t.Put(c.field, c.value);
        if (c.truncateTo)
            t.bytes.resize(c.truncateTo);
        std::vector<BYTE> before = t.bytes;
        CKVOXArea a = Over(t);
        EXPECT_EQ(a.GetServerVersion(), 0u);
        EXPECT_EQ(a.GetOSDTextCapacity(), 32768u);
        EXPECT_EQ(a.GetForegroundApplicationValue(KVOX_VALUE_FRAMERATE), NoValue);
        EXPECT_EQ(a.GetForegroundApplicationFrameTime(), NoValue);
        EXPECT_EQ(a.GetForegroundApplicationAPI(), "");
        DWORD value = 0;
        EXPECT_FALSE(a.GetApplicationCounter(100, 1000, 1, 0, value));
        EXPECT_FALSE(a.IsServerReady(nullptr));
        EXPECT_EQ(a.GetApplications(nullptr), -1);
        float s = 1;
        EXPECT_FALSE(a.PublishOSDText("x"));
        EXPECT_EQ(a.ReleaseOSDSlots(), 0u);
        EXPECT_EQ(a.PutEmbeddedGraph(0, &s, 1, 1, 1, 0, 0, 1, 0), 0u);
        EXPECT_EQ(t.bytes, before);
    }
}
