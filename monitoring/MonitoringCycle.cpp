#include "monitoring/MonitoringCycle.h"

#include "HAL.h"
#include "monitoring/MonitoringEnvironment.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {
typedef std::chrono::steady_clock Clock;
float MsSince(Clock::time_point start) {
    return std::chrono::duration<float, std::milli>(Clock::now() - start).count();
}
int Setting(const char* key, const char* def) {
    return GetMonitoringEnvironment()->GetSettingInt("Settings", key, def, TRUE);
}
} // namespace

// ---- Worker -------------------------------------------------------------------------------------

CQuorvaneMonitoringThread::CQuorvaneMonitoringThread(MEASURE measure, void* owner)
    : m_measure(measure), m_owner(owner), m_thread([this] { Run(); }) {}

CQuorvaneMonitoringThread::~CQuorvaneMonitoringThread() {
    Stop();
}

// Runs on the worker thread.
void CQuorvaneMonitoringThread::Run() {
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;) {
        m_events.wait(lock, [this] { return m_exit || m_poll; });
        if (m_exit)
            return;
        m_poll = false;
        if (m_owner) {
            lock.unlock();
            m_measure(m_owner);
            lock.lock();
        }
    }
}

void CQuorvaneMonitoringThread::Wake() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_poll = true;
    m_events.notify_one();
}

void CQuorvaneMonitoringThread::Stop() {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_exit = true;
        m_events.notify_one();
    }
    if (m_thread.joinable())
        m_thread.join();
}

// ---- Cycle --------------------------------------------------------------------------------------

CQuorvaneMonitoringCycle::CQuorvaneMonitoringCycle() = default;

CQuorvaneMonitoringCycle::~CQuorvaneMonitoringCycle() {
    StopMonitoringThread();
}

DWORD CQuorvaneMonitoringCycle::ClipPollPeriod(int nPeriod, int nMinPeriod) {
    DWORD minPeriod = (DWORD)std::clamp(nMinPeriod, 1, 1000);
    return (DWORD)std::clamp<long long>(nPeriod, minPeriod, 60000);
}

int CQuorvaneMonitoringCycle::HistorySize(int nSetting, DWORD dwPeriodMs) {
    if (nSetting > 0)
        return nSetting;
    DWORD period = std::max<DWORD>(dwPeriodMs, 1);
    return (int)std::clamp<DWORD>(3600000 / period, 60, 7200);
}

std::vector<UINT_PTR> CQuorvaneMonitoringCycle::CoalescedTimers(const std::vector<UINT_PTR>& removed) {
    std::vector<UINT_PTR> run;
    for (UINT_PTR id : {UINT_PTR(0xBEEF), UINT_PTR(0x3DDA), UINT_PTR(0x17AF)})
        if (std::find(removed.begin(), removed.end(), id) != removed.end())
            run.push_back(id);
    return run;
}

float CQuorvaneMonitoringCycle::GetDisplayedPollTime() const {
    return m_lpThread ? GetSourcesPollTime() : GetSourcesPollTime() + m_fCpuClockTime.load();
}

void CQuorvaneMonitoringCycle::RecomputeActiveFlags() {
    m_bOSDActive = Setting("ShowOSDTime", "0") != 0;
    m_bLCDActive = m_bTrayActive = FALSE;
    for (CQuorvaneMonitoringSource* s : m_sources.GetSources()) {
        m_bOSDActive |= s->GetShowInOSD();
        m_bLCDActive |= s->IsShownInLCD();
        m_bTrayActive |= s->IsShownInTray();
    }
}

void CQuorvaneMonitoringCycle::MeasureOnWorker(void* owner) {
    static_cast<CQuorvaneMonitoringCycle*>(owner)->CalcCpuClocks();
}

void CQuorvaneMonitoringCycle::StartMonitoringThread() {
    StopMonitoringThread();
    if (m_lpHAL && m_lpHAL->GetAsyncClockCalc())
        m_lpThread = new CQuorvaneMonitoringThread(&CQuorvaneMonitoringCycle::MeasureOnWorker, this);
}

void CQuorvaneMonitoringCycle::StopMonitoringThread() {
    delete m_lpThread; // signals the exit event and waits for a measurement under way
    m_lpThread = nullptr;
}

// Runs on the worker when there is one, else inside the cycle.
void CQuorvaneMonitoringCycle::CalcCpuClocks() {
    auto start = Clock::now();
    if (!m_lpHAL)
        return;
    int request[HAL_MAX_CPUS] = {};
    int cpus = std::min(m_lpHAL->GetCpuCount(), (int)HAL_MAX_CPUS);
    bool any = false;
    for (CQuorvaneMonitoringSource* s : m_sources.GetSources()) {
        if (s->GetSourceId() != MONITORING_SOURCE_ID_CPU_CLOCK || s->GetPlugin())
            continue;
        for (int c = 0; c < cpus; c++)
            if (s->GetDeviceIndex() == c || s->GetDeviceIndex() == -1)
                request[c] = 1, any = true;
    }
    if (any)
        m_lpHAL->CalcCpuClocks(request);
    m_fCpuClockTime = MsSince(start);
}

std::string CQuorvaneMonitoringCycle::BuildLogRecord() const {
    std::string record;
    char field[64];
    for (CQuorvaneMonitoringSource* s : m_sources.GetSources()) {
        float v = s->GetLastValue();
        if (v == MONITORING_NO_VALUE)
            std::snprintf(field, sizeof field, "%-20s", "N/A");
        else
            std::snprintf(field, sizeof field, "%-20.3f", double(v));
        if (!record.empty())
            record += ',';
        record += field;
    }
    return record;
}

void CQuorvaneMonitoringCycle::PollHardware() {
    BOOL locked = m_lpHost->LockHwPoll();
    m_sources.PollSources(Setting("HwPollInterleave", "0"));
    if (locked)
        m_lpHost->UnlockHwPoll();
    // Formatting and the file write happen after the hardware mutex is released.
    if (m_lpHost->IsLogging())
        m_lpHost->WriteLogRecord(0x80, BuildLogRecord());
}

void CQuorvaneMonitoringCycle::Run() {
    CQuorvaneMonitoringCycleHost& host = *m_lpHost;
    host.HideExpiredNotification();
    host.LoadPendingConfiguration();
    if (Setting("PauseMonitoring", "0") || (host.IsSuspended() && Setting("PauseInSuspendedMode", "1")))
        return;
    host.RelayTooltips();
    if (!m_lpThread)
        CalcCpuClocks();
    PollHardware();

    auto start = Clock::now();
    host.FeedCurveEditor();
    host.CheckLostDevice();
    host.ReadBackFans();
    host.PeriodicStep();
    if (m_bOSDActive)
        host.UpdateOSD();
    host.UpdateAlarms();
    if (m_bLCDActive)
        host.UpdateLCD();
    if (m_bTrayActive)
        host.UpdateTray();
    host.LockLayeredUpdates(TRUE);
    host.RedrawMonitoringWindow();
    host.MainWindowSteps();
    host.LockLayeredUpdates(FALSE);
    m_fInterfaceUpdateTime = MsSince(start);
    m_dwCycles++;
    if (m_lpThread)
        m_lpThread->Wake();
}
