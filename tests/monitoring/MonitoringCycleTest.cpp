// The monitoring cycle: step order and pause rules, timer coalescing, poll period and history
// length rules, the log record, and the CPU clock worker's protocol.
#include "monitoring/MonitoringCycle.h"
#include "monitoring/MonitoringTestEnv.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// Every stage gets named steps that note themselves; the poll lock notes its two calls.
struct Recorder : IQuorvaneHwPollLock {
    std::string steps;
    // Joins notes with single spaces; Lock uses the comma operator to note itself and report
    // success.
    void Note(const std::string& s) { steps += steps.empty() ? s : " " + s; }
    BOOL Lock() override { return Note("lock"), TRUE; }
    void Unlock() override { Note("unlock"); }
};

struct ValueSource : CQuorvaneMonitoringSource {
    float value;
    explicit ValueSource(float v) : value(v) {}
    float GetData() override { return value; }
};

class MonitoringCycle : public ::testing::Test {
protected:
    void SetUp() override {
        cycle.SetHwPollLock(&rec);
        // Keeps each source's history short for the tests.
        cycle.GetSources().SetHistorySize(4);
        // Added out of stage order on purpose: the stage decides, then the order of adding.
        for (auto step : std::vector<std::pair<QV_MONITORING_STAGE, const char*>>{{QV_STAGE_INTERFACE, "window"},
                                                                                  {QV_STAGE_PREPARE, "notify"},
                                                                                  {QV_STAGE_POLLED, "log"},
                                                                                  {QV_STAGE_BEFORE_POLL, "tooltips"},
                                                                                  {QV_STAGE_PREPARE, "pending"},
                                                                                  {QV_STAGE_INTERFACE, "main"}})
            cycle.AddStep(step.first, step.second,
                          [this, name = std::string(step.second)](const CQuorvaneMonitoringPass& p) {
                              // Each step notes its name, then the pass number and output flags it
                              // was given.
                              rec.Note(name);
                              passes.push_back({p.dwPass, p.bOSDActive, p.bTrayActive});
                          });
    }
    struct SEEN {
        DWORD pass;
        BOOL osd, tray;
    };
    CTestMonitoringEnvironment env;
    Recorder rec;
    std::vector<SEEN> passes;
    CQuorvaneMonitoringCycle cycle;
};

TEST_F(MonitoringCycle, StepsRunInStageOrderAndPauseStopsAfterThePreparingSteps) {
    typedef std::vector<std::string> NAMES;
    // Stages run in the order PREPARE, BEFORE_POLL, POLLED, INTERFACE; within a stage, steps keep
    // the order they were added, so notify comes before pending and window before main.
    EXPECT_EQ(NAMES({"notify", "pending", "tooltips", "log", "window", "main"}), cycle.GetConsumerNames());
    cycle.GetSources().AddSource(new ValueSource(1));
    cycle.Run();
    // Polling happens between the BEFORE_POLL and POLLED steps, inside one lock and unlock of the
    // poll lock, and stores one sample in the source's history.
    EXPECT_EQ("notify pending tooltips lock unlock log window main", rec.steps);
    EXPECT_EQ(1, cycle.GetSources().GetAt(0)->GetHistory().GetCount());

    // The fields are PauseMonitoring, PauseInSuspendedMode, the suspended state and whether
    // polling runs. Polling stops with PauseMonitoring=1, or while suspended with
    // PauseInSuspendedMode at 1 or unset. A paused run still performs the PREPARE steps.
    struct {
        const char* pause;
        const char* pauseSuspended;
        BOOL suspended;
        bool polls;
    } cases[] = {
        {"1", "0", FALSE, false}, {"0", "1", TRUE, false}, {"0", "0", TRUE, true},
        {"0", "1", FALSE, true},  {"0", "", TRUE, false}, // the default pauses while suspended
    };
    for (const auto& c : cases) {
        SetSettingString(QvSetting::PauseMonitoring, c.pause);
        SetSettingString(QvSetting::PauseInSuspendedMode, c.pauseSuspended);
        cycle.SetSuspended(c.suspended);
        rec.steps.clear();
        cycle.Run();
        EXPECT_EQ(c.polls ? "notify pending tooltips lock unlock log window main" : "notify pending", rec.steps)
            << c.pause << "/" << c.pauseSuspended << "/" << c.suspended;
    }
}

TEST_F(MonitoringCycle, PassCarriesTheActiveOutputsAndItsNumber) {
    auto* s = new ValueSource(1);
    cycle.GetSources().AddSource(s);
    s->SetShowInTray(TRUE);
    cycle.RecomputeActiveFlags();
    cycle.Run();
    SetSettingString(QvSetting::ShowOSDTime, "1");
    s->SetShowInTray(FALSE);
    cycle.RecomputeActiveFlags();
    cycle.Run();
    // Each run has six steps and there are two runs: entries 0 to 5 carry pass 0 with the tray
    // flag set through the source, and entries 6 to 11 carry pass 1 with the OSD flag from
    // ShowOSDTime and the tray flag cleared.
    ASSERT_EQ(12u, passes.size());
    EXPECT_EQ(0u, passes[0].pass);
    EXPECT_TRUE(passes[5].tray);
    EXPECT_FALSE(passes[5].osd);
    EXPECT_EQ(1u, passes[6].pass);
    EXPECT_TRUE(passes[11].osd);
    EXPECT_FALSE(passes[11].tray);
}

TEST_F(MonitoringCycle, ThePollPeriodAndHistoryLengthComeFromTheSettings) {
    SetSettingString(QvSetting::HwPollPeriod, "50");
    // The minimum defaults to 100, so 50 is raised to it; at 100 ms the history is capped at 7200
    // samples.
    EXPECT_EQ(100u, cycle.GetPollPeriod()); // "MinHwPollPeriod" absent: 100
    EXPECT_EQ(7200, cycle.GetHistorySize());
    SetSettingString(QvSetting::MinHwPollPeriod, "0");
    EXPECT_EQ(50u, cycle.GetPollPeriod());
    SetSettingString(QvSetting::HwPollPeriod, "2000");
    // With no size setting the history spans one hour: 3,600,000 ms / 2000 ms = 1800.
    EXPECT_EQ(1800, cycle.GetHistorySize());
    SetSettingString(QvSetting::MonitoringDataBufferSize, "500");
    EXPECT_EQ(500, cycle.GetHistorySize());
}

TEST_F(MonitoringCycle, LogRecordFormatsEverySourceAfterTheHardwareMutex) {
    cycle.GetSources().AddSource(new ValueSource(1234.5f));
    cycle.GetSources().AddSource(new ValueSource(MONITORING_NO_VALUE));
    cycle.GetSources().AddSource(new ValueSource(-2));
    cycle.Run();
    // Each value gets three decimals and is padded to 20 characters, a missing value shows as
    // "N/A", and commas join the fields.
    EXPECT_EQ("1234.500            ,N/A                 ,-2.000              ", cycle.BuildLogRecord());
}

TEST(MonitoringCycleRules, PollPeriodHistoryLengthAndTimerCoalescing) {
    struct {
        int period, minPeriod;
        DWORD clipped;
    } periods[] = {{50, 100, 100}, {100000, 100, 60000}, {1, 0, 1}, {0, 0, 1}, {1000, 5000, 1000}, {-5, 100, 100}};
    for (const auto& p : periods)
        EXPECT_EQ(p.clipped, CQuorvaneMonitoringCycle::ClipPollPeriod(p.period, p.minPeriod))
            << p.period << "/" << p.minPeriod;

    struct {
        int setting;
        DWORD period;
        int samples;
    } sizes[] = {{500, 1000, 500}, {0, 1000, 3600}, {0, 100, 7200}, {0, 60000, 60}, {-1, 2000, 1800}};
    for (const auto& s : sizes)
        EXPECT_EQ(s.samples, CQuorvaneMonitoringCycle::HistorySize(s.setting, s.period))
            << s.setting << "/" << s.period;

    struct {
        DWORD period, elapsed, delay;
    } delays[] = {{1000, 20, 980}, {1000, 0, 1000}, {100, 250, 50}, {1, 28, 1}, {10, 30, 10}, {0, 5, 1}};
    for (const auto& d : delays)
        EXPECT_EQ(d.delay, CQuorvaneMonitoringCycle::NextPassDelay(d.period, d.elapsed))
            << d.period << "/" << d.elapsed;

    typedef std::vector<UINT_PTR> IDS;
    // A lone timer yields nothing, a repeated id is reported once, and the four-entry list comes
    // back from its last distinct id to its first.
    EXPECT_EQ(IDS({0x17AF}), CQuorvaneMonitoringCycle::CoalescedTimers({0x17AF, 0x17AF}));
    EXPECT_EQ(IDS({0xBEEF, 0x3DDA, 0x17AF}),
              CQuorvaneMonitoringCycle::CoalescedTimers({0x17AF, 0x3DDA, 0xBEEF, 0x17AF}));
    EXPECT_EQ(IDS(), CQuorvaneMonitoringCycle::CoalescedTimers({0x1234}));
}

// Everything that runs at the poll period asks the cycle for it: the user file over the main file,
// clipped to the minimum the files allow.
TEST(MonitoringCycleRules, PollPeriodComesFromTheSettingsFilesClipped) {
    // Each case gives the main file's text, the user file's text, and the expected period and
    // minimum. The user file wins over the main one, and with neither set the period is 1000 and
    // the minimum 100. A minimum of 5000 drops to 1000 and lifts the 500 period with it.
    struct {
        const char* main;
        const char* user;
        DWORD period, minPeriod;
    } cases[] = {
        {"", "", 1000, 100},
        {"HwPollPeriod=250", "", 250, 100},
        {"HwPollPeriod=250", "HwPollPeriod=50", 100, 100},
        {"MinHwPollPeriod=20", "HwPollPeriod=50", 50, 20},
        {"MinHwPollPeriod=5000\r\nHwPollPeriod=500", "", 1000, 1000},
        {"HwPollPeriod=90000", "MinHwPollPeriod=0", 60000, 1},
    };
    for (const auto& c : cases) {
        CTempSettingsFolder folder;
        folder.Write("Quorvane.cfg", std::string("[Settings]\r\n") + c.main + "\r\n");
        folder.Write("Profiles/Quorvane.cfg", std::string("[Settings]\r\n") + c.user + "\r\n");
        EXPECT_EQ(c.period, CQuorvaneMonitoringCycle::GetPollPeriod()) << c.main << " / " << c.user;
        EXPECT_EQ(c.minPeriod, CQuorvaneMonitoringCycle::GetMinPollPeriod()) << c.main << " / " << c.user;
    }
}

TEST(MonitoringThread, MeasuresWhenWokenAndStopWaitsForAMeasurementUnderWay) {
    struct STATE {
        std::atomic<int> started{0}, finished{0};
    } state;
    // Each measurement takes 100 ms, long enough for Stop to be called while it is under way.
    auto measure = [](void* p) {
        auto* s = static_cast<STATE*>(p);
        s->started++;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        s->finished++;
    };
    {
        CQuorvaneMonitoringThread worker(measure, &state);
        // Wake starts one measurement; the wait loop below allows up to 2000 × 5 ms = 10 s for it
        // to begin.
        worker.Wake();
        // Wait until the measurement has begun, however slow the machine is.
        for (int i = 0; i < 2000 && !state.started; i++)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_EQ(1, state.started.load());
        worker.Stop();
        EXPECT_EQ(1, state.finished.load()) << "Stop returned while the worker was measuring";
    }
    // Without a wake there is no measurement; stopping an idle worker returns.
    STATE idle;
    { CQuorvaneMonitoringThread worker(measure, &idle); }
    // That worker was destroyed without a wake, so no measurement ran and the destruction did not
    // wait for one.
    EXPECT_EQ(0, idle.started.load());
}

} // namespace
