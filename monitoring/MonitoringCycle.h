#pragma once
// The monitoring cycle: once per poll period, on the main window's thread, poll every source
// (publishing the hardware monitoring block), hand the record to the log, and drive everything
// that shows the values. The cycle owns the sources list and the CPU clock worker; the steps
// that belong to other parts of the program go through CQuorvaneMonitoringCycleHost, whose
// defaults do nothing until those parts exist.
#include "monitoring/MonitoringSourcesList.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CHAL;

class CQuorvaneMonitoringCycleHost {
public:
    virtual ~CQuorvaneMonitoringCycleHost() = default;
    // Step 1: a timed notification past its deadline is hidden.
    virtual void HideExpiredNotification() {}
    // Step 2: loads a monitoring configuration a profile left pending; runs even while paused.
    virtual void LoadPendingConfiguration() {}
    virtual BOOL IsSuspended() { return FALSE; }
    virtual void RelayTooltips() {}
    // The poll-access mutex shared with other programs that poll the same hardware.
    virtual BOOL LockHwPoll() { return FALSE; }
    virtual void UnlockHwPoll() {}
    // Step 5.3: whether the log writer wants records, and the record (type 0x80, local time).
    virtual BOOL IsLogging() { return FALSE; }
    virtual void WriteLogRecord(DWORD /*dwType*/, const std::string& /*record*/) {}
    virtual void FeedCurveEditor() {}
    virtual void CheckLostDevice() {}
    virtual void ReadBackFans() {}
    virtual void PeriodicStep() {}
    virtual void UpdateOSD() {}
    virtual void UpdateAlarms() {}
    virtual void UpdateLCD() {}
    virtual void UpdateTray() {}
    virtual void LockLayeredUpdates(BOOL /*bLock*/) {}
    virtual void RedrawMonitoringWindow() {}
    // Step 18: automatic 2D/3D profiles, deferred activation, the main window's indicators.
    virtual void MainWindowSteps() {}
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
    void SetHost(CQuorvaneMonitoringCycleHost* lpHost) { m_lpHost = lpHost ? lpHost : &m_nullHost; }
    void SetHardware(CHAL* lpHAL) { m_lpHAL = lpHAL; }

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
    std::string BuildLogRecord() const;

    // "HwPollPeriod" clipped to "MinHwPollPeriod" (itself clipped to 1..1000) .. 60000.
    static DWORD ClipPollPeriod(int nPeriod, int nMinPeriod);
    // The poll period in milliseconds as the settings give it, clipped as above: the one place
    // that reads it, for the timer, the history length and every text that shows it.
    static DWORD GetPollPeriod();
    // The shortest period the settings allow ("MinHwPollPeriod", clipped).
    static DWORD GetMinPollPeriod();
    // History samples per source: "MonitoringDataBufferSize" when positive, else an hour at the
    // poll period bounded to 60..7200 samples.
    static int HistorySize(int nSetting, DWORD dwPeriodMs);
    // Which timer handlers run once more after the queue was drained of the removed identifiers
    // (0xBEEF, 0x3DDA, 0x17AF, in that order); repeats of one identifier collapse into one run.
    static std::vector<UINT_PTR> CoalescedTimers(const std::vector<UINT_PTR>& removed);

private:
    static void MeasureOnWorker(void* owner);

    CQuorvaneMonitoringSourcesList m_sources;
    CQuorvaneMonitoringCycleHost m_nullHost;
    CQuorvaneMonitoringCycleHost* m_lpHost = &m_nullHost;
    CHAL* m_lpHAL = nullptr;
    CQuorvaneMonitoringThread* m_lpThread = nullptr;
    std::atomic<float> m_fCpuClockTime{0}; // written by the worker
    float m_fInterfaceUpdateTime = 0;
    BOOL m_bOSDActive = FALSE;
    BOOL m_bLCDActive = FALSE;
    BOOL m_bTrayActive = FALSE;
    DWORD m_dwCycles = 0;
};
