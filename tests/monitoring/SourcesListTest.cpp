// The sources list: enumeration over the emulated GPUs, the user's selection, building and
// rebuilding the list, the polling pass with its interleave, and the published block.
#include "libs/pelhar/PelharTestUtil.h"
#include "monitoring/MonitoringSourceKinds.h"
#include "monitoring/MonitoringSourcesList.h"
#include "monitoring/MonitoringTestEnv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>

namespace {

// The block in process memory; "another writer" makes Create report an existing block.
struct MemoryHost : CQuorvaneHwSharedMemoryHost {
    // Holds every block created during a test. Blocks are freed only by Reset, so a test can still
    // read a block after the list has destroyed it.
    static inline std::vector<std::vector<char>*> blocks;
    // Set to true to act as a second program instance whose block already exists.
    static inline bool anotherWriter = false;
    static inline int locks = 0, unlocks = 0;
    std::vector<char>* block = nullptr;
    // Fills the new block with 'x'. The "zero-filled until the first pass" check can then pass
    // only if the list clears the block itself.
    BOOL Create(DWORD size, void** view) override {
        // Failing here looks to the list like an existing block; test 838 checks that the list
        // then publishes nothing.
        if (anotherWriter)
            return FALSE;
        block = new std::vector<char>(size, 'x');
        blocks.push_back(block);
        *view = block->data();
        return TRUE;
    }
    void Destroy(void*) override { block = nullptr; } // kept in blocks so tests can look at dead ones
    // Always succeeds and counts the call, so a test can check one lock and one unlock per pass.
    BOOL Lock() override { return ++locks, TRUE; }
    void Unlock() override { ++unlocks; }
    // Runs in both SetUp and TearDown, so no block, flag or count carries over between tests.
    static void Reset() {
        for (auto* b : blocks)
            delete b;
        blocks.clear();
        anotherWriter = false;
        locks = unlocks = 0;
    }
};

DWORD U32(const void* view, size_t off) {
    return hwsm::GetDWORD(view, off);
}
// memcpy copies the DWORD's bits into a float without a pointer cast; 0x3F800000, for example,
// reads back as 1.0f.
float F32(const void* view, size_t off) {
    DWORD u = U32(view, off);
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}
// Reads up to the first NUL from the offset on, so the field must hold a terminator inside the
// block.
std::string Text(const void* view, size_t off) {
    return static_cast<const char*>(view) + off;
}

struct ServerEnvironment : CTestMonitoringEnvironment {
    BOOL serverInstalled = FALSE;
    // A language pack stand-in: every built-in text comes back with this in front.
    std::string pack;
    // Decides whether the frame-rate and per-process entries are offered, as the one-GPU
    // enumeration test shows.
    BOOL IsOSDServerInstalled() override { return serverInstalled; }
    std::string LocalizeText(const char* text) override { return pack + text; }
};

class SourcesList : public ::testing::Test {
protected:
    void SetUp() override {
        // The factory sends every block the list creates into MemoryHost. The static pass counter
        // is reset so that interleaving starts at pass 0 in each test.
        MemoryHost::Reset();
        SetHwSharedMemoryHostFactory([]() -> CQuorvaneHwSharedMemoryHost* { return new MemoryHost; });
        CQuorvaneMonitoringSourcesList::SetPassCounter(0);
    }
    void TearDown() override {
        list.Clear(); // marks its block closed while the block still exists
        // The factory is removed only after Clear, so the list's teardown still reaches the host
        // that created its block.
        SetHwSharedMemoryHostFactory(nullptr);
        MemoryHost::Reset();
    }
    // Emulation runs 5 s before the list takes the HAL, so the readings are not all idle values;
    // taking the HAL fills the available set.
    void Start(CHAL& hal) {
        ASSERT_TRUE(hal.Init(0, TRUE, TRUE));
        hal.StepEmulation(5000);
        list.SetHardware(&hal, TRUE);
    }
    // env is declared before list and so destroyed after it; the list never outlives the
    // environment it registered with.
    ServerEnvironment env;
    CQuorvaneMonitoringSourcesList list;
};

// One emulated card (the AMD-like one): plain names, no selection calls needed.
struct OneGpu {
    CTempFolder folder;
    CTestHAL hal;
    OneGpu() {
        // The NVIDIA emulator path names a file that is never written, while the AMD emulator gets
        // the shipped configuration, so Init finds one card. Emulation time moves only when a test
        // steps it.
        hal.nvapiPath = folder.File("none.cfg");
        hal.atiadlPath = folder.File("ATIADLEmulator.cfg");
        WriteText(hal.atiadlPath, ShippedFile("ATIADLEmulator.cfg"));
        hal.EnableManualEmulationTime(TRUE);
    }
};

// Each returned entry keeps its leading '+' or '-'.
std::vector<std::string> Names(const std::string& set) {
    std::vector<std::string> out;
    for (const std::string& e : CQuorvaneMonitoringSourcesList::SplitEntries(set))
        out.push_back(e);
    return out;
}

// A selection showing just these names, in this order, and hiding everything else available.
std::string Only(const CQuorvaneMonitoringSourcesList& l, std::vector<std::string> shown) {
    std::string out;
    for (const std::string& n : shown)
        out += (out.empty() ? "+" : ",+") + n;
    for (const std::string& e : CQuorvaneMonitoringSourcesList::SplitEntries(l.GetAvailableSet()))
        if (std::find(shown.begin(), shown.end(), e.substr(1)) == shown.end())
            out += ",-" + e.substr(1);
    return out;
}

// Position of an entry in a set, or -1.
int Pos(const std::string& set, const char* entry) {
    auto names = Names(set);
    for (size_t i = 0; i < names.size(); i++)
        if (names[i] == entry)
            return (int)i;
    return -1;
}

TEST_F(SourcesList, EnumerationNamesAndOrderWithThreeGpus) {
    DefaultGpus g;
    Start(g.hal);
    const std::string& set = list.GetAvailableSet();
    auto names = Names(set);
    // Indexing below and taking the last two entries both need at least ten entries.
    ASSERT_GE(names.size(), 10u);
    // Each capability over every GPU before the next; sensors outside the GPU loop.
    EXPECT_EQ("+GPU1 temperature", names[0]);
    EXPECT_EQ("+GPU2 temperature", names[1]);
    EXPECT_EQ("+GPU3 temperature", names[2]);
    EXPECT_EQ("+GPU1 temperature 2", names[3]);
    EXPECT_LT(Pos(set, "+GPU3 memory temperature"), Pos(set, "+GPU1 usage"));
    EXPECT_LT(Pos(set, "+GPU3 core clock"), Pos(set, "+GPU1 memory clock"));
    EXPECT_LT(Pos(set, "+GPU2 fan speed 2"), Pos(set, "+GPU1 fan tachometer"));
    EXPECT_LT(Pos(set, "+GPU3 no load limit"), Pos(set, "+RAM usage"));
    // The AMD-like card has one fan and no crossbar clock.
    EXPECT_EQ(-1, Pos(set, "+GPU3 fan speed 2"));
    EXPECT_EQ(-1, Pos(set, "+GPU3 crossbar clock"));
    EXPECT_EQ("+RAM usage", names[names.size() - 2]);
    EXPECT_EQ("+Commit charge", names.back());
    // Frame rates only when the statistics server is installed.
    EXPECT_EQ(-1, Pos(set, "-Framerate"));
    EXPECT_EQ(set, list.GetBuiltInSet());
    // The selection is restored after the walk.
    EXPECT_EQ(0, g.hal.GetSelectedGpu());
}

TEST_F(SourcesList, EnumerationWithOneGpuUsesPlainNamesAndServerEntriesWhenInstalled) {
    OneGpu g;
    env.serverInstalled = TRUE;
    Start(g.hal);
    const std::string& set = list.GetAvailableSet();
    // With one card the names lose their "GPUn" prefix. The temperature entry stays first in the
    // set.
    EXPECT_EQ(0, Pos(set, "+GPU temperature"));
    EXPECT_NE(-1, Pos(set, "+Core clock"));
    EXPECT_NE(-1, Pos(set, "+Fan speed"));
    EXPECT_NE(-1, Pos(set, "-Memory usage \\ process"));
    EXPECT_EQ(-1, Pos(set, "+GPU1 core clock"));
    auto names = Names(set);
    // The installed server adds per-process and frame-rate entries, hidden by default, around the
    // RAM and commit-charge entries at the end.
    std::vector<std::string> tail(names.end() - 10, names.end());
    EXPECT_EQ((std::vector<std::string>{"+RAM usage", "-RAM usage \\ process", "+Commit charge", "-Framerate",
                                        "-Frametime", "-Framerate Min", "-Framerate Avg", "-Framerate Max",
                                        "-Framerate 1% Low", "-Framerate 0.1% Low"}),
              tail);
}

TEST_F(SourcesList, MergeKeepsTheUsersOrderDropsWhatIsGoneAndAppendsWhatIsNew) {
    struct {
        const char* available;
        const char* selection;
        const char* merged;
    } cases[] = {
        {"+A,+B,-C", "", "+A,+B,-C"}, {"+A,+B,-C", "-B,+A", "-B,+A,-C"}, {"+A,+B,-C", "+C,+Gone,+a", "+C,+a,+B"},
        {"+A,+B", "B,,+A", "+B,+A"}, // a hand-edited entry without sign counts as shown
        {"+A", "+A,-A", "+A"},
    };
    for (const auto& c : cases) {
        CQuorvaneMonitoringSourcesList l;
        l.SetAvailableSet(c.available);
        l.SetSelection(c.selection);
        l.MergeSelection();
        EXPECT_EQ(c.merged, l.GetSelection()) << c.available << " / " << c.selection;
    }
}

TEST_F(SourcesList, PopulateCreatesShownEntriesAndRepopulateKeepsObjects) {
    OneGpu g;
    Start(g.hal);
    SetSettingString(QvSetting::Sources, "+Core clock,-GPU temperature,+Fan speed");
    // Only the entries marked '+' become sources, in the selection's order, so the hidden
    // temperature has no object.
    list.Populate(FALSE);
    ASSERT_GE(list.GetCount(), 2);
    EXPECT_EQ("Core clock", list.GetAt(0)->GetInternalName());
    EXPECT_EQ("Fan speed", list.GetAt(1)->GetInternalName());
    EXPECT_EQ(nullptr, list.FindByName("GPU temperature"));
    // Name lookup ignores case: "CORE CLOCK" finds the Core clock source.
    EXPECT_EQ(list.GetAt(0), list.FindByName("CORE CLOCK"));
    EXPECT_TRUE(dynamic_cast<CQuorvaneMonitoringSourceCoreClock*>(list.GetAt(0)));
    EXPECT_EQ(0x20, list.GetAt(0)->GetSourceId());
    EXPECT_EQ(1, list.GetAt(1)->GetListPosition());

    // Two passes leave two samples in every history. The moved source must still have them after
    // Repopulate.
    list.SetHistorySize(10);
    list.PollSources(0);
    list.PollSources(0);
    CQuorvaneMonitoringSource* core = list.FindByName("Core clock");
    CQuorvaneMonitoringSource* fan = list.FindByName("Fan speed");
    // Move the fan first, show the temperature, hide the core clock.
    SetSettingString(QvSetting::Sources, "+Fan speed,+GPU temperature,-Core clock");
    EXPECT_EQ(1, list.Repopulate(TRUE));
    ASSERT_GE(list.GetCount(), 2);
    EXPECT_EQ(fan, list.GetAt(0)) << "the moved source keeps its object and history";
    EXPECT_EQ(2, fan->GetHistory().GetCount());
    EXPECT_EQ("GPU temperature", list.GetAt(1)->GetInternalName());
    EXPECT_EQ(nullptr, list.FindByName("Core clock"));
    (void)core;
    // The new source shares the others' time axis.
    EXPECT_EQ(fan->GetHistory().GetWritePosition(), list.GetAt(1)->GetHistory().GetWritePosition());
    EXPECT_EQ(fan->GetHistory().GetOverflow(), list.GetAt(1)->GetHistory().GetOverflow());
}

TEST_F(SourcesList, CreateSourceRejectsNumbersOutOfRangeAndUnknownNames) {
    DefaultGpus g;
    Start(g.hal);
    struct {
        const char* name;
        bool created;
        int device;
        int sensor;
    } cases[] = {
        {"GPU2 core clock", true, 1, 0},  {"GPU3 temperature", true, 2, 0},   {"GPU4 core clock", false, 0, 0},
        {"GPU1 fan speed 2", true, 0, 1}, {"GPU2 temperature 2", true, 1, 1}, {"CPU usage", true, -1, 0},
        {"CPU1 usage", true, 0, 0},       {"Commit charge", true, 0, 0},      {"No such source", false, 0, 0},
        {"CPU99 usage", false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CQuorvaneMonitoringSource> s(list.CreateSource(c.name));
        ASSERT_EQ(c.created, s != nullptr);
        if (!s)
            continue;
        EXPECT_EQ(c.device, s->GetDeviceIndex());
        EXPECT_EQ(c.sensor, s->GetSensorIndex());
        EXPECT_EQ(c.name, s->GetInternalName());
    }
}

// Counts real reads; repeated passes re-use the last value.
struct CountingSource : CQuorvaneMonitoringSource {
    int reads = 0;
    // Each real read returns the new count, so a source's count equals its reads.
    float GetData() override { return float(++reads); }
};

TEST_F(SourcesList, InterleaveSpreadsReadsOverPassesButAlwaysReadsFrameRates) {
    struct {
        int interleave;
        std::vector<int> ids;
        std::vector<int> readsAfterTwoPasses;
    } cases[] = {
        {0, {0x20, 0x20, 0x20, 0x20}, {2, 2, 2, 2}},
        {1, {0x20, 0x20, 0x20, 0x20}, {1, 1, 1, 1}},
        {1, {0x20, 0x50, 0x51, 0x20}, {1, 2, 2, 1}},
        {2, {0x20, 0x20, 0x20, 0x20}, {1, 1, 0, 1}},
    };
    for (const auto& c : cases) {
        CQuorvaneMonitoringSourcesList l;
        l.SetHistorySize(8);
        std::vector<CountingSource*> sources;
        for (int id : c.ids) {
            auto* s = new CountingSource;
            s->SetSourceId(id);
            l.AddSource(s);
            sources.push_back(s);
        }
        // The pass counter is static, so each case has to start it at 0 again.
        CQuorvaneMonitoringSourcesList::SetPassCounter(0);
        l.PollSources(c.interleave);
        // Pass 0 with interleave 1 reads sources 0 and 2 only.
        if (c.interleave == 1 && c.ids[1] == 0x20) {
            EXPECT_EQ(1, sources[0]->reads);
            EXPECT_EQ(0, sources[1]->reads);
            EXPECT_EQ(1, sources[2]->reads);
            EXPECT_EQ(0, sources[3]->reads);
        }
        l.PollSources(c.interleave);
        std::vector<int> reads;
        for (auto* s : sources)
            reads.push_back(s->reads);
        EXPECT_EQ(c.readsAfterTwoPasses, reads) << "interleave " << c.interleave;
        // Every pass stores a sample, read or repeated.
        EXPECT_EQ(2, sources[0]->GetHistory().GetCount());
    }
}

TEST_F(SourcesList, BlockLayoutHeaderSourcesAndGpus) {
    DefaultGpus g;
    Start(g.hal);
    SetSettingString(QvSetting::Sources,
                     Only(list, {"GPU1 temperature", "GPU2 core clock", "GPU3 fan speed", "RAM usage"}).c_str());
    // With Fahrenheit on, the temperature entry publishes converted values and the °F unit.
    SetSettingString(QvSetting::Fahrenheit, "1");
    list.SetSharedMemoryEnabled(TRUE);
    list.SetHistorySize(4);
    list.Populate(FALSE);
    int count = list.GetCount();
    ASSERT_EQ(4, count);
    ASSERT_EQ(1u, MemoryHost::blocks.size());
    const char* view = MemoryHost::blocks[0]->data();
    EXPECT_EQ(hwsm::BlockSize(count, 3), MemoryHost::blocks[0]->size());
    EXPECT_EQ(0u, U32(view, 0)) << "zero-filled until the first pass";
    // Selecting GPU 1 before the pass lets the test check that polling cards 0 to 2 leaves that
    // selection as it was.
    g.hal.SelectGpu(1);
    list.PollSources(0);
    EXPECT_EQ(1, g.hal.GetSelectedGpu()) << "the GPU entries give the selection back";
    EXPECT_EQ(1, MemoryHost::locks);
    EXPECT_EQ(1, MemoryHost::unlocks);

    EXPECT_EQ(0x5A656C6Du, U32(view, 0));
    EXPECT_EQ(std::string("mleZ"), std::string(view, 4));
    // At offset 8 the header holds its own size, 32, where the entries begin. Offset 12 holds the
    // source count, 16 the entry stride 1324, 24 the GPU count and 28 the GPU entry stride 1304.
    EXPECT_EQ(0x00020000u, U32(view, 4));
    EXPECT_EQ(32u, U32(view, 8));
    EXPECT_EQ(DWORD(count), U32(view, 12));
    EXPECT_EQ(1324u, U32(view, 16));
    EXPECT_NE(0u, U32(view, 20));
    EXPECT_EQ(3u, U32(view, 24));
    EXPECT_EQ(1304u, U32(view, 28));

    const char* e0 = view + 32;
    EXPECT_EQ("GPU1 temperature", Text(e0, 0));
    // "\xB0" and "F" are separate literals because a hex escape would otherwise take in the
    // following F.
    EXPECT_EQ("\xB0"
              "F",
              Text(e0, 260));
    EXPECT_EQ("%.0f", Text(e0, 1040));
    float celsius = list.GetAt(0)->GetLastValue();
    ASSERT_NE(MONITORING_NO_VALUE, celsius);
    // The published value is the converted one; a 60 °C reading appears as 140.
    EXPECT_FLOAT_EQ(celsius * 9 / 5 + 32, F32(e0, 1300));
    EXPECT_EQ(0u, U32(e0, 1316));
    EXPECT_EQ(0u, U32(e0, 1320));
    const char* e1 = view + 32 + 1324;
    EXPECT_EQ("GPU2 core clock", Text(e1, 0));
    EXPECT_EQ("MHz", Text(e1, 260));
    EXPECT_FLOAT_EQ(list.GetAt(1)->GetLastValue(), F32(e1, 1300));
    EXPECT_FLOAT_EQ(0, F32(e1, 1304));
    EXPECT_FLOAT_EQ(2500, F32(e1, 1308));
    EXPECT_EQ(1u, U32(e1, 1316));
    EXPECT_EQ(0x20u, U32(e1, 1320));

    // The GPU entries follow the last source entry, one per card, each 1304 bytes long.
    const char* gpus = view + 32 + count * 1324;
    for (int i = 0; i < 3; i++) {
        const char* ge = gpus + i * 1304;
        EXPECT_EQ(g.hal.GetHardwareString(i, 1), Text(ge, 0));
        EXPECT_FALSE(Text(ge, 520).empty());
        EXPECT_NE(0u, U32(ge, 1300));
    }
}

TEST_F(SourcesList, BlockIsRecreatedWhenTheListChangesAndNotPublishedBesideAnotherWriter) {
    OneGpu g;
    Start(g.hal);
    SetSettingString(QvSetting::Sources, Only(list, {"Core clock", "Fan speed"}).c_str());
    list.SetSharedMemoryEnabled(TRUE);
    list.Populate(FALSE);
    list.PollSources(0);
    ASSERT_EQ(1u, MemoryHost::blocks.size());
    SetSettingString(QvSetting::Sources, Only(list, {"Core clock"}).c_str());
    list.Repopulate(TRUE);
    ASSERT_EQ(2u, MemoryHost::blocks.size());
    // When the list changes, the old block is retired with its first DWORD marked, and a new block
    // is sized for one source and one card.
    EXPECT_EQ(0xDEADu, U32(MemoryHost::blocks[0]->data(), 0));
    EXPECT_EQ(hwsm::BlockSize(1, 1), MemoryHost::blocks[1]->size());
    list.PollSources(0);
    // The new block's source count at offset 12 reads 1 once the first pass has written the
    // header.
    EXPECT_EQ(1u, U32(MemoryHost::blocks[1]->data(), 12));

    // A second program instance: its block exists already, so it publishes nothing and polls on.
    MemoryHost::anotherWriter = true;
    CQuorvaneMonitoringSourcesList second;
    second.SetHardware(&g.hal, TRUE);
    second.SetSharedMemoryEnabled(TRUE);
    second.Populate(FALSE);
    second.SetHistorySize(4);
    second.PollSources(0);
    // Create failed, so this list has no block: it neither makes a new one nor writes into the
    // first instance's block.
    EXPECT_EQ(nullptr, second.GetSharedMemory());
    EXPECT_EQ(2u, MemoryHost::blocks.size());
    EXPECT_NE(MONITORING_NO_VALUE, second.GetAt(0)->GetLastValue());
    EXPECT_EQ(0x5A656C6Du, U32(MemoryHost::blocks[1]->data(), 0)) << "the first block stays intact";
}

// A source that reads what the test sets, without hardware.
struct FixedSource : CQuorvaneMonitoringSource {
    float value = 60;
    float GetData() override { return value; }
};

// Once AddSource has the source, the list owns it; the tests free these only through DeleteSource.
FixedSource* AddFixed(CQuorvaneMonitoringSourcesList& l, const char* name, int id) {
    auto* s = new FixedSource;
    s->SetInternalName(name);
    s->SetSourceId(id);
    l.AddSource(s);
    return s;
}

// What another program reads of block entry i.
struct ENTRY_TEXTS {
    std::string name, units, localizedName, localizedUnits, format;
    bool operator==(const ENTRY_TEXTS& o) const {
        return name == o.name && units == o.units && localizedName == o.localizedName &&
               localizedUnits == o.localizedUnits && format == o.format;
    }
};
// Lets gtest print both texts when a comparison fails.
std::ostream& operator<<(std::ostream& os, const ENTRY_TEXTS& t) {
    return os << "{" << t.name << " | " << t.units << " | " << t.localizedName << " | " << t.localizedUnits << " | "
              << t.format << "}";
}
// Located from the hwsm constants, so these checks follow the layout without literal offsets.
const char* Entry(const std::vector<char>* block, int i) {
    return block->data() + hwsm::kHeaderSize + i * hwsm::kSourceEntrySize;
}
ENTRY_TEXTS Texts(const std::vector<char>* block, int i) {
    const char* e = Entry(block, i);
    return {Text(e, hwsm::kSrcName), Text(e, hwsm::kSrcUnits), Text(e, hwsm::kSrcLocalizedName),
            Text(e, hwsm::kSrcLocalizedUnits), Text(e, hwsm::kSrcFormat)};
}

// The literals are split because "\xB0C" would read C as another hex digit of the escape.
const std::string kCelsius = "\xB0"
                             "C",
                  kFahrenheit = "\xB0"
                                "F";

// The texts of an entry are written only when something they come from changed; every such
// change after a pass must still reach the block by the next pass.
TEST_F(SourcesList, BlockTextsFollowEveryChangeBetweenPasses) {
    list.SetHistorySize(4);
    FixedSource* temp = AddFixed(list, "GPU2 temperature", MONITORING_SOURCE_ID_GPU_TEMPERATURE);
    FixedSource* power = AddFixed(list, "Power", MONITORING_SOURCE_ID_GPU_ABS_POWER);
    list.SetSharedMemoryEnabled(TRUE);
    ASSERT_TRUE(list.CreateSharedMemory());
    const std::vector<char>* block = MemoryHost::blocks.at(0);
    list.PollSources(0);
    // After the first pass every text is present, and the localized texts equal the plain ones
    // while no language pack is set.
    EXPECT_EQ((ENTRY_TEXTS{"GPU2 temperature", kCelsius, "GPU2 temperature", kCelsius, "%.0f"}), Texts(block, 0));
    EXPECT_EQ((ENTRY_TEXTS{"Power", "W", "Power", "W", "%.1f"}), Texts(block, 1));

    struct STEP {
        const char* what;
        std::function<void()> change;
        ENTRY_TEXTS temp, power;
        // FixedSource reads 60 throughout, so the published value is 140 while Fahrenheit is on
        // and 60 otherwise.
        float tempValue;
    } steps[] = {
        {"Fahrenheit on",
         [] { SetSettingString(QvSetting::Fahrenheit, "1"); },
         {"GPU2 temperature", kFahrenheit, "GPU2 temperature", kFahrenheit, "%.0f"},
         {"Power", "W", "Power", "W", "%.1f"},
         140},
        {"Fahrenheit off",
         [] { SetSettingString(QvSetting::Fahrenheit, "0"); },
         {"GPU2 temperature", kCelsius, "GPU2 temperature", kCelsius, "%.0f"},
         {"Power", "W", "Power", "W", "%.1f"},
         60},
        // Power in anything but watts prints without a decimal.
        {"units override",
         [&] { power->SetUnitsOverride("mW"); },
         {"GPU2 temperature", kCelsius, "GPU2 temperature", kCelsius, "%.0f"},
         {"Power", "mW", "Power", "mW", "%.0f"},
         60},
        {"format override",
         [&] { temp->SetFormatOverride("%.2f"); },
         {"GPU2 temperature", kCelsius, "GPU2 temperature", kCelsius, "%.2f"},
         {"Power", "mW", "Power", "mW", "%.0f"},
         60},
        {"internal name",
         [&] { temp->SetInternalName("GPU3 temperature"); },
         {"GPU3 temperature", kCelsius, "GPU3 temperature", kCelsius, "%.2f"},
         {"Power", "mW", "Power", "mW", "%.0f"},
         60},
        {"language",
         [&] {
             // Only the localized name and units take the prefix. The internal name, the plain
             // units and the format stay as they were.
             env.pack = "[xx] ";
             env.OnLanguageChanged();
         },
         {"GPU3 temperature", kCelsius, "[xx] GPU3 temperature", "[xx] " + kCelsius, "%.2f"},
         {"Power", "mW", "[xx] Power", "[xx] mW", "%.0f"},
         60},
        {"Fahrenheit in the other language",
         [] { SetSettingString(QvSetting::Fahrenheit, "1"); },
         {"GPU3 temperature", kFahrenheit, "[xx] GPU3 temperature", "[xx] " + kFahrenheit, "%.2f"},
         {"Power", "mW", "[xx] Power", "[xx] mW", "%.0f"},
         140},
        // Loading takes the settings' units (none) and format back.
        {"settings loaded",
         [&] {
             // Loading drops the units override, so the power entry shows W again with "%.1f", and
             // it takes MaxLimit 450, which is checked after the loop.
             SetSettingString("Source Power", "MaxLimit", "450");
             power->Load(FALSE);
         },
         {"GPU3 temperature", kFahrenheit, "[xx] GPU3 temperature", "[xx] " + kFahrenheit, "%.2f"},
         {"Power", "W", "[xx] Power", "[xx] W", "%.1f"},
         140},
    };
    for (const STEP& step : steps) {
        step.change();
        list.PollSources(0);
        EXPECT_EQ(step.temp, Texts(block, 0)) << step.what;
        EXPECT_EQ(step.power, Texts(block, 1)) << step.what;
        EXPECT_FLOAT_EQ(step.tempValue, F32(Entry(block, 0), hwsm::kSrcValue)) << step.what;
    }
    EXPECT_FLOAT_EQ(450, F32(Entry(block, 1), hwsm::kSrcMax));
    // Limits changed as text reach the min and max fields by the next pass.
    power->SetMinLimitText("-5");
    power->SetMaxLimitText("600");
    list.PollSources(0);
    EXPECT_FLOAT_EQ(-5, F32(Entry(block, 1), hwsm::kSrcMin));
    EXPECT_FLOAT_EQ(600, F32(Entry(block, 1), hwsm::kSrcMax));
}

// An entry shows the source now in its position, also when a new source took a deleted one's
// memory.
TEST_F(SourcesList, BlockEntriesFollowTheSourcesInTheirPositions) {
    list.SetHistorySize(4);
    FixedSource* temp = AddFixed(list, "GPU temperature", MONITORING_SOURCE_ID_GPU_TEMPERATURE);
    FixedSource* clock = AddFixed(list, "Core clock", MONITORING_SOURCE_ID_CORE_CLOCK);
    list.SetSharedMemoryEnabled(TRUE);
    ASSERT_TRUE(list.CreateSharedMemory());
    const std::vector<char>* block = MemoryHost::blocks.at(0);
    list.PollSources(0);
    // Once the first source is deleted, the clock moves up to entry 0 and the published count
    // falls to 1.
    list.DeleteSource(temp);
    list.PollSources(0);
    EXPECT_EQ("Core clock", Texts(block, 0).name);
    EXPECT_EQ("MHz", Texts(block, 0).units);
    EXPECT_EQ(1u, U32(block->data(), hwsm::kOffSourceCount));

    // Freed last, so an allocator that reuses at once hands the first one's memory to the fan
    // (the sanitizers hold freed memory back).
    list.DeleteSource(clock);
    FixedSource* fan = AddFixed(list, "Fan speed", MONITORING_SOURCE_ID_FAN_SPEED);
    fan->value = 42;
    AddFixed(list, "Memory clock", MONITORING_SOURCE_ID_MEMORY_CLOCK);
    list.PollSources(0);
    // Every text is rewritten for the fan, even if the fan has taken a deleted source's memory, so
    // nothing from Core clock remains.
    EXPECT_EQ((ENTRY_TEXTS{"Fan speed", "%", "Fan speed", "%", "%.0f"}), Texts(block, 0));
    EXPECT_FLOAT_EQ(42, F32(Entry(block, 0), hwsm::kSrcValue));
    EXPECT_EQ((ENTRY_TEXTS{"Memory clock", "MHz", "Memory clock", "MHz", "%.0f"}), Texts(block, 1));
    EXPECT_EQ(DWORD(MONITORING_SOURCE_ID_MEMORY_CLOCK), U32(Entry(block, 1), hwsm::kSrcId));
}

// A plug-in whose Reinit re-reads a renamed, re-formatted record.
struct RenamingPlugin : CQuorvaneMonitoringPlugin {
    // Always reads 3, so the value check after Reinit shows that polling still reads this plugin.
    float GetSourceData() override { return 3; }
    BOOL Reinit() override {
        // The renamed record starts as a copy of the current one, so every field not overwritten
        // here stays as it was.
        MONITORING_PLUGIN_SOURCE_DESC record = m_desc.record;
        strcpy(record.szName, "Pump speed");
        strcpy(record.szUnits, "RPM");
        strcpy(record.szFormat, "%.1f");
        ReplaceRecord(record);
        return TRUE;
    }

protected:
    // Succeeds without loading anything, so AttachPlugin can succeed for a path that has no file
    // behind it.
    BOOL Load() override { return TRUE; }
};

TEST_F(SourcesList, BlockTextsFollowAPluginRecordReadAgain) {
    MONITORING_PLUGIN_DESC desc;
    memset(&desc, 0, sizeof(desc));
    strcpy(desc.szPath, "C:\\Q\\PlugIns\\Monitoring\\Board.dll");
    strcpy(desc.record.szName, "Fan header 2");
    strcpy(desc.record.szUnits, "%");
    strcpy(desc.record.szFormat, "%.0f");
    desc.record.dwSourceId = 0xF2;
    desc.record.fMax = 100;
    auto* s = new CQuorvaneMonitoringSource;
    // The factory is installed only around AttachPlugin, so this one attach is the only one that
    // creates a RenamingPlugin.
    SetMonitoringPluginFactory([]() -> CQuorvaneMonitoringPlugin* { return new RenamingPlugin; });
    BOOL attached = s->AttachPlugin(desc);
    SetMonitoringPluginFactory(nullptr);
    ASSERT_TRUE(attached);
    list.SetHistorySize(4);
    list.AddSource(s);
    list.SetSharedMemoryEnabled(TRUE);
    ASSERT_TRUE(list.CreateSharedMemory());
    const std::vector<char>* block = MemoryHost::blocks.at(0);
    list.PollSources(0);
    EXPECT_EQ((ENTRY_TEXTS{"Fan header 2", "%", "Fan header 2", "%", "%.0f"}), Texts(block, 0));

    // The renamed texts must appear after the next pass, because the record was replaced without
    // any source or setting changing.
    list.ReinitPlugins();
    list.PollSources(0);
    EXPECT_EQ((ENTRY_TEXTS{"Pump speed", "RPM", "Pump speed", "RPM", "%.1f"}), Texts(block, 0));
    EXPECT_FLOAT_EQ(3, F32(Entry(block, 0), hwsm::kSrcValue));
}

} // namespace
