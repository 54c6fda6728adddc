#pragma once
// The monitoring cycle: once per poll period, on the main window's thread, poll every source
// (publishing the hardware monitoring block), hand the record to the log, and drive everything
// that shows the values. The cycle owns the sources list and the CPU clock worker; the steps
// that belong to other parts of the program are consumers the program registers, in order.
#include "monitoring/MonitoringSourcesList.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CHAL;

// What one pass of the cycle produced, handed to every consumer.
struct CQuorvaneMonitoringPass {
    CQuorvaneMonitoringSourcesList& sources;
    DWORD dwPass;     // passes completed before this one
    DWORD dwTick;     // tick count at the start of the pass
    BOOL bOSDActive;  // a source shows in the OSD, or "ShowOSDTime"
    BOOL bLCDActive;  // a source shows on the LCD
    BOOL bTrayActive; // a source shows in the tray
    float fPollTime;  // sources poll time of this pass (0 before the poll)
};

// Where a consumer runs in the pass: before the pause test (steps that run even while paused),
// before the hardware poll, right after it (outside the interface time), or among the interface
// steps (inside the interface time).
enum QV_MONITORING_STAGE {
    QV_STAGE_PREPARE,
    QV_STAGE_BEFORE_POLL,
    QV_STAGE_POLLED,
    QV_STAGE_INTERFACE,
};

// One consumer of the cycle; registered by the program in the order the steps run. UI thread.
class IQuorvaneMonitoringConsumer {
public:
    virtual ~IQuorvaneMonitoringConsumer() = default;
    virtual void OnPass(const CQuorvaneMonitoringPass& pass) = 0;
};

// A consumer made of a function, for the program's own small steps.
class CQuorvaneMonitoringStep : public IQuorvaneMonitoringConsumer {
public:
    explicit CQuorvaneMonitoringStep(std::function<void(const CQuorvaneMonitoringPass&)> step)
        : m_step(std::move(step)) {}
    void OnPass(const CQuorvaneMonitoringPass& pass) override { m_step(pass); }

private:
    std::function<void(const CQuorvaneMonitoringPass&)> m_step;
};

// The poll-access mutex shared with other programs that poll the same hardware.
class IQuorvaneHwPollLock {
public:
    virtual ~IQuorvaneHwPollLock() = default;
    // FALSE when the mutex cannot be had: the poll then runs unguarded.
    virtual BOOL Lock() = 0;
    virtual void Unlock() = 0;
};

// The CPU clock worker: waits for its poll event, measures, waits again; the exit event ends it.
class CQuorvaneMonitoringThread {
public:
    typedef void (*MEASURE)(void* owner);
    CQuorvaneMonitoringThread(MEASURE measure, void* owner);
    ~CQuorvaneMonitoringThread();
    CQuorvaneMonitoringThread(const CQuorvaneMonitoringThread&) = delete;
    CQuorvaneMonitoringThread& operator=(const CQuorvaneMonitoringThread&) = delete;

    void Wake();
    // Signals the exit event and waits until a measurement under way has finished.
    void Stop();

private:
    void Run();

    MEASURE m_measure;
    void* m_owner;
    std::mutex m_lock;
    std::condition_variable m_events;
    bool m_exit = false; // manual-reset exit event
    bool m_poll = false; // manual-reset poll event
    std::thread m_thread;
};

class CQuorvaneMonitoringCycle {
public:
    CQuorvaneMonitoringCycle();
    ~CQuorvaneMonitoringCycle();

    CQuorvaneMonitoringSourcesList& GetSources() { return m_sources; }
    void SetHardware(CHAL* lpHAL) { m_lpHAL = lpHAL; }
    void SetHwPollLock(IQuorvaneHwPollLock* lpLock) { m_lpPollLock = lpLock; }
    // Consumers run in their stage in the order they were added; the cycle does not own them.
    void AddConsumer(QV_MONITORING_STAGE stage, const char* lpName, IQuorvaneMonitoringConsumer* lpConsumer);
    // The same, for a step the cycle keeps.
    void AddStep(QV_MONITORING_STAGE stage, const char* lpName,
                 std::function<void(const CQuorvaneMonitoringPass&)> step);
    void ClearConsumers();
    // The consumers' names in the order a pass runs them.
    std::vector<std::string> GetConsumerNames() const;
    // Suspended mode: while on, "PauseInSuspendedMode" stops the pass after the preparing steps.
    void SetSuspended(BOOL bSuspended) { m_bSuspended = bSuspended; }
    BOOL IsSuspended() const { return m_bSuspended; }

    // The poll period ("HwPollPeriod" clipped) and history length ("MonitoringDataBufferSize",
    // else an hour at that period), read from the settings in this one place: for the timer,
    // the history and every text that shows them.
    static DWORD GetPollPeriod();
    static int GetHistorySize();

    // One cycle (the poll timer's tick).
    void Run();
    // The hardware part alone: mutex, polling pass, log record.
    void PollHardware();
    void CalcCpuClocks();

    // The worker exists only while asked for and the library measures clocks asynchronously.
    void StartMonitoringThread();
    void StopMonitoringThread();
    BOOL HasMonitoringThread() const { return m_lpThread != nullptr; }

    // OSD, LCD and tray activity, recomputed when settings are applied.
    void RecomputeActiveFlags();
    BOOL IsOSDActive() const { return m_bOSDActive; }
    BOOL IsLCDActive() const { return m_bLCDActive; }
    BOOL IsTrayActive() const { return m_bTrayActive; }

    float GetSourcesPollTime() const { return m_sources.GetPassDuration(); }
    float GetCpuClockTime() const { return m_fCpuClockTime; }
    float GetInterfaceUpdateTime() const { return m_fInterfaceUpdateTime; }
    // What the monitoring window shows as the poll time.
    float GetDisplayedPollTime() const;
    DWORD GetCycleCount() const { return m_dwCycles; }

    // The log record of the newest values: one "%-20.3f" field per source, "N/A" padded to 20
    // for a source without value, joined with ",".
    std::string BuildLogRecord() const { return BuildLogRecord(m_sources); }
    static std::string BuildLogRecord(const CQuorvaneMonitoringSourcesList& sources);

    // "HwPollPeriod" clipped to "MinHwPollPeriod" (itself clipped to 1..1000) .. 60000.
    static DWORD ClipPollPeriod(int nPeriod, int nMinPeriod);
    // The shortest period the settings allow ("MinHwPollPeriod", clipped).
    static DWORD GetMinPollPeriod();
    // History samples per source: "MonitoringDataBufferSize" when positive, else an hour at the
    // poll period bounded to 60..7200 samples.
    static int HistorySize(int nSetting, DWORD dwPeriodMs);
    // How long after a pass that took dwElapsedMs the next one starts: the next tick of the period
    // after the pass ends, ticks missed meanwhile dropped; never back to back (at least 1 ms).
    static DWORD NextPassDelay(DWORD dwPeriodMs, DWORD dwElapsedMs);
    // Which timer handlers run once more after the queue was drained of the removed identifiers
    // (0xBEEF, 0x3DDA, 0x17AF, in that order); repeats of one identifier collapse into one run.
    static std::vector<UINT_PTR> CoalescedTimers(const std::vector<UINT_PTR>& removed);

private:
    static void MeasureOnWorker(void* owner);

    CQuorvaneMonitoringSourcesList m_sources;
    struct CONSUMER {
        QV_MONITORING_STAGE stage;
        std::string name;
        IQuorvaneMonitoringConsumer* lpConsumer;
    };
    void RunStage(QV_MONITORING_STAGE stage, const CQuorvaneMonitoringPass& pass);
    std::vector<CONSUMER> m_consumers;
    std::vector<std::unique_ptr<IQuorvaneMonitoringConsumer>> m_ownedSteps;
    IQuorvaneHwPollLock* m_lpPollLock = nullptr;
    BOOL m_bSuspended = FALSE;
    CHAL* m_lpHAL = nullptr;
    CQuorvaneMonitoringThread* m_lpThread = nullptr;
    std::atomic<float> m_fCpuClockTime{0}; // written by the worker
    float m_fInterfaceUpdateTime = 0;
    BOOL m_bOSDActive = FALSE;
    BOOL m_bLCDActive = FALSE;
    BOOL m_bTrayActive = FALSE;
    DWORD m_dwCycles = 0;
};
