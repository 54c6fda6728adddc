// The monitoring cycle: step order and pause rules, timer coalescing, poll period and history
// length rules, the log record, and the CPU clock worker's protocol.
#include "monitoring/MonitoringCycle.h"
#include "monitoring/MonitoringTestEnv.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

struct RecordingHost : CQuorvaneMonitoringCycleHost {
    std::string steps;
    BOOL suspended = FALSE, logging = FALSE;
    std::string record;
    void Note(const char* s) { steps += steps.empty() ? s : std::string(" ") + s; }
    void HideExpiredNotification() override { Note("notify"); }
    void LoadPendingConfiguration() override { Note("pending"); }
    BOOL IsSuspended() override { return suspended; }
    BOOL LockHwPoll() override { return Note("lock"), TRUE; }
    void UnlockHwPoll() override { Note("unlock"); }
    BOOL IsLogging() override { return logging; }
    void WriteLogRecord(DWORD type, const std::string& r) override {
        Note(type == 0x80 ? "log" : "log?");
        record = r;
    }
    void UpdateOSD() override { Note("osd"); }
    void UpdateTray() override { Note("tray"); }
    void RedrawMonitoringWindow() override { Note("redraw"); }
    void MainWindowSteps() override { Note("main"); }
};

struct ValueSource : CQuorvaneMonitoringSource {
    float value;
    explicit ValueSource(float v) : value(v) {}
    float GetData() override { return value; }
};

class MonitoringCycle : public ::testing::Test {
protected:
    void SetUp() override {
        cycle.SetHost(&host);
        cycle.GetSources().SetHistorySize(4);
    }
    CTestMonitoringEnvironment env;
    RecordingHost host;
    CQuorvaneMonitoringCycle cycle;
};

TEST_F(MonitoringCycle, StepsRunInOrderAndPauseStopsAfterThePendingConfiguration) {
    cycle.GetSources().AddSource(new ValueSource(1));
    cycle.Run();
    EXPECT_EQ("notify pending lock unlock redraw main", host.steps);
    EXPECT_EQ(1, cycle.GetSources().GetAt(0)->GetHistory().GetCount());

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
        env.settings[{"Settings", "PauseMonitoring"}] = c.pause;
        env.settings[{"Settings", "PauseInSuspendedMode"}] = c.pauseSuspended;
        host.suspended = c.suspended;
        host.steps.clear();
        cycle.Run();
        EXPECT_EQ(c.polls ? "notify pending lock unlock redraw main" : "notify pending", host.steps)
            << c.pause << "/" << c.pauseSuspended << "/" << c.suspended;
    }
}

TEST_F(MonitoringCycle, DisplayStepsRunOnlyWhileTheirSourcesAskForThem) {
    auto* s = new ValueSource(1);
    cycle.GetSources().AddSource(s);
    s->SetShowInTray(TRUE);
    cycle.RecomputeActiveFlags();
    cycle.Run();
    EXPECT_EQ("notify pending lock unlock tray redraw main", host.steps);
    env.settings[{"Settings", "ShowOSDTime"}] = "1";
    s->SetShowInTray(FALSE);
    cycle.RecomputeActiveFlags();
    host.steps.clear();
    cycle.Run();
    EXPECT_EQ("notify pending lock unlock osd redraw main", host.steps);
}

TEST_F(MonitoringCycle, LogRecordFormatsEverySourceAfterTheHardwareMutex) {
    cycle.GetSources().AddSource(new ValueSource(1234.5f));
    cycle.GetSources().AddSource(new ValueSource(MONITORING_NO_VALUE));
    cycle.GetSources().AddSource(new ValueSource(-2));
    host.logging = TRUE;
    cycle.Run();
    EXPECT_EQ("notify pending lock unlock log redraw main", host.steps);
    EXPECT_EQ("1234.500            ,N/A                 ,-2.000              ", host.record);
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

    typedef std::vector<UINT_PTR> IDS;
    EXPECT_EQ(IDS({0x17AF}), CQuorvaneMonitoringCycle::CoalescedTimers({0x17AF, 0x17AF}));
    EXPECT_EQ(IDS({0xBEEF, 0x3DDA, 0x17AF}),
              CQuorvaneMonitoringCycle::CoalescedTimers({0x17AF, 0x3DDA, 0xBEEF, 0x17AF}));
    EXPECT_EQ(IDS(), CQuorvaneMonitoringCycle::CoalescedTimers({0x1234}));
}

TEST(MonitoringThread, MeasuresWhenWokenAndStopWaitsForAMeasurementUnderWay) {
    struct STATE {
        std::atomic<int> started{0}, finished{0};
    } state;
    auto measure = [](void* p) {
        auto* s = static_cast<STATE*>(p);
        s->started++;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        s->finished++;
    };
    {
        CQuorvaneMonitoringThread worker(measure, &state);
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
    EXPECT_EQ(0, idle.started.load());
}

} // namespace
