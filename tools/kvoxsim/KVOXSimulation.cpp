/*
 * Lays out a shared-memory area at a chosen layout version and, on each Step, moves simulated
 * applications' frame statistics in it. The constructor fills in missing process ids and paths and
 * seeds each application's generator and phase. Init writes the header into the caller's area.
 * Step then uses each application's schedule to start, stop or keep it running, turns elapsed
 * ticks into simulated frames, closes one-second periods into published statistics and answers
 * counter requests. ReadSlots and Describe read back the OSD slots and the per-application state.
 * Init must come before Step and ReadSlots, which do nothing while no area is set.
 */
#include "KVOXSimulation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

using namespace kvox;

namespace {
// Length of a statistics period: ClosePeriod runs once a running application has spent at least
// this many ms in the current period.
constexpr DWORD kPeriodMs = 1000;
// Most frame times kept per application for the percentile lows; past this count the oldest are
// overwritten.
constexpr size_t kRingSize = 4096;
} // namespace

// The config is copied, so the ids and paths filled in below belong to this simulation alone; one
// State per configured application.
CKVOXSimulation::CKVOXSimulation(const KVOXSimConfig& config) : m_config(config) {
    m_state.resize(m_config.apps.size());
    for (size_t k = 0; k < m_state.size(); k++) {
        KVOXSimApp& app = m_config.apps[k];
        if (!app.processId)
            app.processId = 0x7000 + 4 * (DWORD)k; // made up, but stable from run to run
        if (app.path.empty())
            app.path = "C:\\Games\\SimGame" + std::to_string(k + 1) + "\\SimGame" + std::to_string(k + 1) + ".exe";
        // The multiplier is odd, so multiplying it by k+1 gives each application a distinct,
        // nonzero seed; the xorshift in NextFrameMs would stay at zero forever from a zero state.
        m_state[k].rng = 0x9E3779B9u * (DWORD)(k + 1);
        // Offsets the slow FPS swing in NextFrameMs so the applications don't rise and fall
        // together.
        m_state[k].phase = 1.7 * (double)k;
    }
}

// Rounds up to a multiple of 16: if Entry(entries) were 1000, then 1000 + 4 + 15 = 1019 masks down
// to 1008.
DWORD CKVOXSimulation::OSDArrayOffset() const {
    // After the application array and the ready word that follows it.
    return (DWORD)((Entry(m_config.entries) + 4 + 15) & ~(size_t)15);
}

// Bytes the caller must provide and zero before Init: everything up to the OSD array plus slots
// entries of the version's minimum OSD entry size.
size_t CKVOXSimulation::AreaSize() const {
    return OSDArrayOffset() + (size_t)m_config.slots * MinOSDEntrySize(m_config.version);
}

// memcpy keeps unaligned offsets valid; there is no bounds check, so off + 4 must lie within
// AreaSize().
void CKVOXSimulation::Put(size_t off, DWORD v) {
    memcpy(m_area + off, &v, 4);
}
DWORD CKVOXSimulation::Get(size_t off) const {
    DWORD v;
    memcpy(&v, m_area + off, 4);
    return v;
}

// Step and ReadSlots both depend on the area pointer and launch tick stored here.
void CKVOXSimulation::Init(BYTE* area, DWORD launchTick) {
    m_area = area;
    m_launch = launchTick;
    DWORD v = m_config.version;
    Put(hdr::Version, v);
    Put(hdr::AppEntrySize, AppEntrySize);
    Put(hdr::AppArrayOffset, AppArrayOffset);
    Put(hdr::AppCount, m_config.entries);
    Put(hdr::OSDEntrySize, MinOSDEntrySize(v));
    Put(hdr::OSDArrayOffset, OSDArrayOffset());
    Put(hdr::OSDCount, m_config.slots);
    Put(hdr::CounterRecordSize, counter::MinRecordSize);
    Put(hdr::CounterTableOffset, CounterTableOffset);
    // Written at Entry(entries), the slot just past the last application entry that OSDArrayOffset
    // reserves.
    Put(Entry(m_config.entries), m_config.prerecord ? 1 : 0);
    Put(hdr::Signature, Signature); // last: a reader sees a whole header or none
}

// elapsed is in ms since launch. Before startMs the application doesn't run; runMs 0 runs forever;
// runMs alone runs once; runMs with pauseMs cycles. Example: startMs 1000, runMs 3000, pauseMs
// 2000 at elapsed 7500 gives rel 6500, and 6500 % 5000 = 1500 < 3000, so it runs.
bool CKVOXSimulation::ShouldRun(const KVOXSimApp& app, DWORD elapsed) const {
    if (elapsed < app.startMs)
        return false;
    DWORD rel = elapsed - app.startMs;
    if (!app.runMs)
        return true;
    if (!app.pauseMs)
        return rel < app.runMs;
    return rel % (app.runMs + app.pauseMs) < app.runMs;
}

void CKVOXSimulation::Step(DWORD tick) {
    if (!m_area)
        return;
    DWORD foreground = 0;
    bool any = false;
    for (size_t k = 0; k < m_state.size(); k++) {
        // The unsigned subtraction still gives the right elapsed time after the tick counter
        // wraps.
        bool run = ShouldRun(m_config.apps[k], tick - m_launch);
        if (run && !m_state[k].running)
            StartApp(k, tick);
        else if (!run && m_state[k].running)
            StopApp(k);
        if (m_state[k].running) {
            RunApp(k, tick);
            // The foreground index is the lowest running index; with none running it stays 0.
            if (!any)
                foreground = (DWORD)k;
            any = true;
        }
    }
    Put(hdr::ForegroundAppIndex, foreground);
}

// Resets the per-run statistics but carries rng and phase over, so a restarted application
// continues its random sequence instead of repeating it.
void CKVOXSimulation::StartApp(size_t k, DWORD tick) {
    const KVOXSimApp& app = m_config.apps[k];
    State fresh;
    fresh.rng = m_state[k].rng;
    fresh.phase = m_state[k].phase;
    fresh.running = true;
    fresh.lastTick = fresh.periodStart = tick;
    m_state[k] = std::move(fresh);
    size_t e = Entry(k);
    // Wipes the counters and statistics left from a previous run before the entry is filled.
    memset(m_area + e, 0, AppEntrySize);
    // Cut to PathSize-1 characters, so at least one zero byte ends the path field.
    size_t len = std::min(app.path.size(), (size_t)app::PathSize - 1);
    memcpy(m_area + e + app::Path, app.path.data(), len);
    // Newer versions store the API code plus x64 and UWP bits; older ones get only the flag
    // LegacyApiFlag derives from the API.
    DWORD flags = HasApiCodes(m_config.version)
                      ? (app.api & app::ApiMask) | (app.x64 ? app::FlagX64 : 0) | (app.uwp ? app::FlagUWP : 0)
                      : LegacyApiFlag(app.api);
    Put(e + app::Flags, flags);
    Put(e + app::ProcessId, app.processId); // last: the entry is complete when it shows as used
}

void CKVOXSimulation::StopApp(size_t k) {
    // Clearing ProcessId first marks the entry unused before its other fields are wiped, the
    // reverse of StartApp's order.
    Put(Entry(k) + app::ProcessId, 0);
    memset(m_area + Entry(k), 0, AppEntrySize);
    m_state[k].running = false;
}

// A xorshift32 step; the low 16 bits give a 0..1 jitter factor, and the high bits pick stutters.
// The rate swings ±20% on an 8-second sine. For example, fps 60 at the swing peak gives 72, so ms
// = 1000/72 × (0.92..1.08), about 12.8..15.0 ms.
float CKVOXSimulation::NextFrameMs(size_t k, DWORD tick) {
    State& s = m_state[k];
    s.rng ^= s.rng << 13;
    s.rng ^= s.rng >> 17;
    s.rng ^= s.rng << 5;
    double unit = (s.rng & 0xFFFF) / 65535.0; // 0..1
    double t = (double)(tick - m_launch) / 1000.0;
    double fps = m_config.apps[k].fps * (1.0 + 0.2 * sin(6.283185307179586 * t / 8.0 + s.phase)); // slow swing
    // The max with 1.0 keeps a configured fps of 0 from dividing by zero.
    double ms = 1000.0 / std::max(fps, 1.0) * (0.92 + 0.16 * unit);                               // jitter
    if ((s.rng >> 16) % 250 == 0)
        ms *= 3.0; // an occasional stutter, which the lows show
    return (float)ms;
}

void CKVOXSimulation::RunApp(size_t k, DWORD tick) {
    State& s = m_state[k];
    size_t e = Entry(k);
    // Real elapsed ms accumulate, and each whole frame interval consumed becomes a frame, so one
    // Step can produce several frames and the remainder carries to the next Step.
    s.pendingMs += (double)(tick - s.lastTick);
    s.lastTick = tick;
    // nextFrameMs is 0 only in a fresh State, so the first frame time is drawn here.
    if (s.nextFrameMs <= 0)
        s.nextFrameMs = NextFrameMs(k, tick);
    bool framed = false;
    while (s.pendingMs >= s.nextFrameMs) {
        s.pendingMs -= s.nextFrameMs;
        s.lastFrameMs = (float)s.nextFrameMs;
        // Grows the vector up to kRingSize, then overwrites in rotation starting from ringPos.
        if (s.frameTimes.size() < kRingSize)
            s.frameTimes.push_back(s.lastFrameMs);
        else
            s.frameTimes[s.ringPos++ % kRingSize] = s.lastFrameMs;
        s.periodFrames++;
        framed = true;
        s.nextFrameMs = NextFrameMs(k, tick);
    }
    if (framed && HasFrameTime(m_config.version)) {
        // Published in microseconds, truncated: 16.7 ms becomes about 16700.
        Put(e + app::FrameTimeUs, (DWORD)(s.lastFrameMs * 1000.0f));
        Put(e + app::FrameTimeUpdated, 1);
    }
    // A gap between Steps longer than kPeriodMs still closes only one period, which then spans the
    // whole gap.
    if (tick - s.periodStart >= kPeriodMs)
        ClosePeriod(k, tick);
    PublishCounters(k, tick);
}

void CKVOXSimulation::ClosePeriod(size_t k, DWORD tick) {
    State& s = m_state[k];
    size_t e = Entry(k);
    DWORD v = m_config.version;
    // Frames are divided by the actual period length: 61 frames over 1016 ms give 60.04 FPS.
    s.curFps = (float)(s.periodFrames * 1000.0 / (double)(tick - s.periodStart));
    Put(e + app::PeriodStartTick, s.periodStart);
    Put(e + app::PeriodFrames, s.periodFrames);
    Put(e + app::PeriodEndTick, tick);
    s.samples++;
    // The first sample seeds min and max; the average is sumFps divided by samples.
    s.minFps = s.samples == 1 ? s.curFps : std::min(s.minFps, s.curFps);
    s.maxFps = s.samples == 1 ? s.curFps : std::max(s.maxFps, s.curFps);
    s.sumFps += s.curFps;
    // Lows: the frame rate of the 99th and 99.9th percentile frame times.
    std::vector<float> sorted(s.frameTimes);
    std::sort(sorted.begin(), sorted.end());
    if (!sorted.empty()) {
        // The index size*99/100 is clamped to the last element. With 4096 times, the 1% low uses
        // index 4055 and the 0.1% low uses 4091; the frame time there becomes the low rate.
        s.low1 = 1000.0f / sorted[std::min(sorted.size() - 1, sorted.size() * 99 / 100)];
        s.low01 = 1000.0f / sorted[std::min(sorted.size() - 1, sorted.size() * 999 / 1000)];
    }
    // Rates are published in tenths: 59.96 becomes 600.
    auto x10 = [](float f) { return (DWORD)lroundf(f * 10.0f); };
    if (HasFrameTime(v))
        Put(e + app::CurrentFramerate, x10(s.curFps));
    Put(e + app::StatMin, x10(s.minFps));
    Put(e + app::StatAvg, x10(s.sumFps / (float)s.samples));
    Put(e + app::StatMax, x10(s.maxFps));
    if (HasLowFramerates(v)) {
        Put(e + app::Low1Percent, x10(s.low1));
        Put(e + app::Low01Percent, x10(s.low01));
    }
    Put(e + app::StatCount, s.samples);
    // The next period starts at this tick, so any time over kPeriodMs is counted in the closed
    // period.
    s.periodStart = tick;
    s.periodFrames = 0;
}

// Memory counters in KB, answered once a client has asked the entry to collect.
void CKVOXSimulation::PublishCounters(size_t k, DWORD tick) {
    size_t e = Entry(k);
    // Nothing is written unless the version has counters, the application is configured for them
    // and a reader has set the entry's request word.
    if (!HasCounters(m_config.version) || !m_config.apps[k].counters || !Get(e + app::CounterRequest))
        return;
    double t = (double)(tick - m_launch) / 1000.0;
    DWORD n = 0;
    // Each call writes the next record slot; calls beyond CounterRecords are dropped. With the
    // three default GPU ids the table holds four records.
    auto record = [&](DWORD kind, DWORD param, DWORD value) {
        if (n >= CounterRecords)
            return;
        size_t r = e + CounterTableOffset + (size_t)n++ * counter::MinRecordSize;
        Put(r + counter::Kind, kind);
        Put(r + counter::Param, param);
        Put(r + counter::Value, value);
    };
    // System memory swings between 1600 and 2000 MB, stored in KB, so 1800 MB is 1843200.
    record(counter::KindSystemMemory, 0, (DWORD)((1800.0 + 200.0 * sin(t / 5.0 + (double)k)) * 1024.0));
    // The first GPU gets a value swinging around 3000 MB; the others get a fixed 64 MB.
    for (size_t g = 0; g < m_config.gpuIds.size(); g++)
        record(counter::KindVideoMemory, m_config.gpuIds[g],
               (DWORD)((g == 0 ? 3000.0 + 400.0 * sin(t / 7.0 + (double)k) : 64.0) * 1024.0));
    // The count is written after the records it covers.
    Put(e + app::CounterCount, n);
}

std::vector<KVOXSimSlot> CKVOXSimulation::ReadSlots() const {
    std::vector<KVOXSimSlot> slots;
    if (!m_area)
        return slots;
    DWORD v = m_config.version, size = MinOSDEntrySize(v);
    for (DWORD k = 0; k < m_config.slots; k++) {
        // Recomputes the OSD array offset the same way Init published it.
        const char* e = (const char*)m_area + OSDArrayOffset() + (size_t)k * size;
        KVOXSimSlot s;
        // strnlen limits owner and text to their field sizes, so a field filled to the end without
        // a terminator is not read past.
        s.owner.assign(e + osd::Owner, strnlen(e + osd::Owner, osd::OwnerSize));
        const char* text = e + OSDTextOffset(v);
        s.text.assign(text, strnlen(text, OSDTextSize(v)));
        // Objects are read only for versions that embed them, and only in slots that have an
        // owner.
        if (HasEmbeddedObjects(v) && !s.owner.empty()) {
            const BYTE* buffer = (const BYTE*)e + osd::ObjectBuffer;
            size_t used = 0;
            // Walks the graph objects stored back to back. It stops at the first header that
            // doesn't fit, has the wrong signature, gives a size below the header size or runs
            // past the buffer; only the whole objects before that point are kept.
            for (;;) {
                DWORD sig, size;
                if (used + graph::HeaderSize > osd::ObjectBufferSize)
                    break;
                memcpy(&sig, buffer + used, 4);
                memcpy(&size, buffer + used + graph::OffSize, 4);
                if (sig != graph::Signature || size < graph::HeaderSize || used + size > osd::ObjectBufferSize)
                    break;
                used += size;
            }
            s.objects.assign(buffer, buffer + used);
        }
        slots.push_back(std::move(s));
    }
    return slots;
}

std::vector<std::string> CKVOXSimulation::Describe() const {
    std::vector<std::string> lines;
    for (size_t k = 0; k < m_state.size(); k++) {
        const KVOXSimApp& app = m_config.apps[k];
        const State& s = m_state[k];
        char line[512];
        // Stopped applications, and running ones not yet through a first period, show only their
        // state.
        if (!s.running || !s.samples)
            snprintf(line, sizeof(line), "%-40s pid %-6u %-8s %s", app.path.c_str(), (unsigned)app.processId,
                     ApiShortName(app.api), s.running ? "starting" : "stopped");
        else
            snprintf(line, sizeof(line),
                     "%-40s pid %-6u %-8s %6.1f FPS  min %5.1f avg %5.1f max %5.1f  1%% %5.1f  0.1%% %5.1f  %5.2f ms",
                     app.path.c_str(), (unsigned)app.processId, ApiShortName(app.api), s.curFps, s.minFps,
                     s.sumFps / (float)s.samples, s.maxFps, s.low1, s.low01, s.lastFrameMs);
        lines.push_back(line);
    }
    return lines;
}
