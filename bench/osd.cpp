// Composing the OSD text once per cycle: 60 sources with a layout and embedded graphs of a
// full-hour history, written into a server area.
#include "osd/KVOXArea.h"
#include "osd/OSDServerArea.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {
struct Texts : CQuorvaneOSDTextProvider {
    std::string GetTimeText() override { return "12:00:00"; }
    std::string GetSystemText(const std::string& name) override { return name; }
    BOOL GetPluginVariable(const std::string&, std::string&) override { return FALSE; }
};

void BM_ComposeOSDText60SourcesEmbeddedGraphs(benchmark::State& state) {
    // The area is zero-filled, so any header field not written below stays 0. The one OSD entry
    // sits at offset 128, which is also the offset given for the app array.
    const DWORD osdSize = kvox::MinOSDEntrySize(kvox::V2_20), osdOffset = 128;
    std::vector<BYTE> area(osdOffset + osdSize, 0);
    // memcpy writes the DWORD at any byte offset without needing alignment.
    auto put = [&](DWORD off, DWORD v) { memcpy(&area[off], &v, 4); };
    put(kvox::hdr::Signature, kvox::Signature);
    put(kvox::hdr::Version, kvox::V2_20);
    put(kvox::hdr::AppEntrySize, kvox::MinAppEntrySize(kvox::V2_20));
    put(kvox::hdr::AppArrayOffset, osdOffset);
    put(kvox::hdr::OSDEntrySize, osdSize);
    put(kvox::hdr::OSDArrayOffset, osdOffset);
    put(kvox::hdr::OSDCount, 1);
    // The owner name is copied with its terminating zero.
    memcpy(&area[osdOffset + kvox::osd::Owner], kvox::OwnerName, strlen(kvox::OwnerName) + 1);

    // 60 or 1000 samples from the Arg values, holding 0 to 99 repeated.
    const int samples = (int)state.range(0);
    std::vector<float> history(samples);
    for (int i = 0; i < samples; i++)
        history[i] = (float)(i % 100);
    CQuorvaneOSDLayout layout;
    layout.SetDesc("Bench");
    layout.SetKey("FormatHeader", "<C0=FFA000><C1=00FF00><C2=FF0000><S0=60>");
    layout.SetKey("GroupColorTag", "<C0>");
    layout.SetKey("ValueColorTag", "<C1>");
    layout.SetKey("AlarmColorTag", "<C2>");
    layout.SetKey("UnitsSizeTag", "<S0>");
    layout.SetKey("GraphWidthEmbedded", "-16");
    layout.SetKey("GraphPlacement", "1");
    // The 60 sources share one history buffer. Group indices run "1" to "10" in sixes (i / 6 + 1),
    // kinds cycle through eight values from 0x20, and values run from 1500 to 1559.
    std::vector<OSD_SOURCE> sources(60);
    for (int i = 0; i < 60; i++) {
        OSD_SOURCE& s = sources[i];
        s.bShowInOSD = TRUE;
        s.nItemType = 2;
        s.dwKind = 0x20 + (DWORD)(i % 8);
        s.fValue = 1500.0f + (float)i;
        s.valueText = std::to_string(1500 + i);
        s.group = "GPU";
        s.groupIndex = std::to_string(i / 6 + 1);
        s.units = "MHz";
        s.lpSamples = history.data();
        s.dwSampleCount = (DWORD)samples;
    }
    Texts texts;
    CQuorvaneOSDComposer composer(texts);
    composer.SetLayout(&layout);
    size_t length = 0;
    for (auto _ : state) {
        // New view and server objects on each iteration, over the same area bytes, which are not
        // reset between iterations.
        CKVOXArea view(area.data(), area.size());
        CQuorvaneOSDServerArea server(view);
        BOOL overflow, timePlaced;
        std::string text = composer.ComposeOSDText(sources, server, overflow, timePlaced);
        length = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    // The length of the last composed text.
    state.counters["text_bytes"] = (double)length;
}
} // namespace

// Graph samples per source: a minute, and the hour the history holds at 1 s polling.
BENCHMARK(BM_ComposeOSDText60SourcesEmbeddedGraphs)->Arg(60)->Arg(1000)->Unit(benchmark::kMicrosecond);
