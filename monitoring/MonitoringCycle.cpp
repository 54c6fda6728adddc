/*
 * Drives one monitoring pass. Registered consumers run by stage: PREPARE, then the pause test,
 * then BEFORE_POLL. CPU clocks are measured inline when there is no worker, and the sources are
 * polled under the shared poll lock. POLLED and the timed INTERFACE stage follow, and the pass
 * count goes up. The worker thread sleeps on a condition variable until Wake or Stop sets its
 * flag, so clock measurement runs between passes. Static helpers clip the poll period, size the
 * history and space the passes.
 */
#include "monitoring/MonitoringCycle.h"

#include "HAL.h"
#include "monitoring/MonitoringEnvironment.h"
#include "settings/Settings.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {
typedef std::chrono::steady_clock Clock;
// Uses the steady clock, so changes to the wall clock never distort a measured duration.
float MsSince(Clock::time_point start) {
    return std::chrono::duration<float, std::milli>(Clock::now() - start).count();
}
} // namespace

// ---- Worker -------------------------------------------------------------------------------------

CQuorvaneMonitoringThread::CQuorvaneMonitoringThread(MEASURE measure, void* owner)
    : m_measure(measure), m_owner(owner), m_thread([this] { Run(); }) {}

// Stop joins the worker, so the measure callback never runs after this object's members are gone.
CQuorvaneMonitoringThread::~CQuorvaneMonitoringThread() {
    Stop();
}

// Runs on the worker thread.
void CQuorvaneMonitoringThread::Run() {
    // The worker holds the lock except while measuring.
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;) {
        // The predicate covers spurious wakeups and a Wake that came before this wait. Exit is
        // tested first, so a pending poll is dropped once Stop is called.
        m_events.wait(lock, [this] { return m_exit || m_poll; });
        if (m_exit)
            return;
        // The poll flag is cleared before measuring. Wakes that arrive during a measurement
        // collapse into exactly one further measurement.
        m_poll = false;
        if (m_owner) {
            // The lock is released around the measurement, so Wake and Stop on the interface
            // thread do not block for its duration.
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
    // A second Stop, for example from the destructor after an explicit Stop, finds the thread
    // already joined and skips the join.
    if (m_thread.joinable())
        m_thread.join();
}

// ---- Cycle --------------------------------------------------------------------------------------

CQuorvaneMonitoringCycle::CQuorvaneMonitoringCycle() = default;

CQuorvaneMonitoringCycle::~CQuorvaneMonitoringCycle() {
    StopMonitoringThread();
}

// For example, (5, 100) gives 100, (100000, 0) gives 60000 and (-5, 0) gives 1, because the
// minimum is first raised to 1.
DWORD CQuorvaneMonitoringCycle::ClipPollPeriod(int nPeriod, int nMinPeriod) {
    DWORD minPeriod = (DWORD)std::clamp(nMinPeriod, 1, 1000);
    return (DWORD)std::clamp<long long>(nPeriod, minPeriod, 60000);
}

DWORD CQuorvaneMonitoringCycle::GetPollPeriod() {
    return ClipPollPeriod(GetSettingInt(QvSetting::HwPollPeriod), GetSettingInt(QvSetting::MinHwPollPeriod));
}

DWORD CQuorvaneMonitoringCycle::GetMinPollPeriod() {
    // Clipping a period of 1 yields the clipped minimum itself.
    return ClipPollPeriod(1, GetSettingInt(QvSetting::MinHwPollPeriod));
}

// With a setting of 0: a period of 1000 gives 3600, a period of 100 gives 36000, clamped to 7200,
// and a period of 60000 gives 60. A period of 0 counts as 1.
int CQuorvaneMonitoringCycle::HistorySize(int nSetting, DWORD dwPeriodMs) {
    if (nSetting > 0)
        return nSetting;
    DWORD period = std::max<DWORD>(dwPeriodMs, 1);
    return (int)std::clamp<DWORD>(3600000 / period, 60, 7200);
}

// With a period of 1000: elapsed 250 gives 750, elapsed 2300 gives 700 (two ticks dropped), and
// elapsed 1000 gives a whole 1000.
DWORD CQuorvaneMonitoringCycle::NextPassDelay(DWORD dwPeriodMs, DWORD dwElapsedMs) {
    DWORD period = std::max<DWORD>(dwPeriodMs, 1);
    return std::max<DWORD>(period - dwElapsedMs % period, 1);
}

// The output follows the fixed order below, whatever the order or repeats in removed. Removed
// {0x17AF, 0xBEEF, 0x17AF} gives {0xBEEF, 0x17AF}. Other identifiers are ignored.
std::vector<UINT_PTR> CQuorvaneMonitoringCycle::CoalescedTimers(const std::vector<UINT_PTR>& removed) {
    std::vector<UINT_PTR> run;
    for (UINT_PTR id : {UINT_PTR(0xBEEF), UINT_PTR(0x3DDA), UINT_PTR(0x17AF)})
        if (std::find(removed.begin(), removed.end(), id) != removed.end())
            run.push_back(id);
    return run;
}

float CQuorvaneMonitoringCycle::GetDisplayedPollTime() const {
    // With a worker, clocks are measured outside the pass, so only the sources' time counts.
    // Without one, both run inside the pass and add up.
    return m_lpThread ? GetSourcesPollTime() : GetSourcesPollTime() + m_fCpuClockTime.load();
}

// "ShowOSDTime" alone makes the OSD active. An empty sources list leaves LCD and tray inactive.
void CQuorvaneMonitoringCycle::RecomputeActiveFlags() {
    m_bOSDActive = GetSettingInt(QvSetting::ShowOSDTime) != 0;
    m_bLCDActive = m_bTrayActive = FALSE;
    for (CQuorvaneMonitoringSource* s : m_sources.GetSources()) {
        m_bOSDActive |= s->GetShowInOSD();
        m_bLCDActive |= s->IsShownInLCD();
        m_bTrayActive |= s->IsShownInTray();
    }
}

// Static adapter matching MEASURE; owner is the cycle that started the worker.
void CQuorvaneMonitoringCycle::MeasureOnWorker(void* owner) {
    static_cast<CQuorvaneMonitoringCycle*>(owner)->CalcCpuClocks();
}

void CQuorvaneMonitoringCycle::StartMonitoringThread() {
    // Stopping first means a restart never leaves two workers. Without a HAL, or when it measures
    // synchronously, m_lpThread stays null and Run measures inline.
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
    // Without a HAL the method returns before updating m_fCpuClockTime, so the previous duration
    // stays.
    auto start = Clock::now();
    if (!m_lpHAL)
        return;
    int request[HAL_MAX_CPUS] = {};
    // The CPU count is capped at HAL_MAX_CPUS so every index fits request. A CPU clock source with
    // device index -1 requests every CPU; sources with a plugin are skipped.
    int cpus = std::min(m_lpHAL->GetCpuCount(), (int)HAL_MAX_CPUS);
    bool any = false;
    for (CQuorvaneMonitoringSource* s : m_sources.GetSources()) {
        if (s->GetSourceId() != MONITORING_SOURCE_ID_CPU_CLOCK || s->GetPlugin())
            continue;
        for (int c = 0; c < cpus; c++)
            if (s->GetDeviceIndex() == c || s->GetDeviceIndex() == -1)
                request[c] = 1, any = true;
    }
    // The HAL is called only when some source wants a clock, but the elapsed time is recorded
    // either way.
    if (any)
        m_lpHAL->CalcCpuClocks(request);
    // An atomic store, since the worker writes this while the interface thread reads it.
    m_fCpuClockTime = MsSince(start);
}

// Sources 12.5 and no value give "12.500" and "N/A", each padded to 20 characters and joined by
// one comma. An empty list gives an empty string.
std::string CQuorvaneMonitoringCycle::BuildLogRecord(const CQuorvaneMonitoringSourcesList& sources) {
    std::string record;
    char field[64];
    for (CQuorvaneMonitoringSource* s : sources.GetSources()) {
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

int CQuorvaneMonitoringCycle::GetHistorySize() {
    return HistorySize(GetSettingInt(QvSetting::MonitoringDataBufferSize), GetPollPeriod());
}

void CQuorvaneMonitoringCycle::AddConsumer(QV_MONITORING_STAGE stage, const char* lpName,
                                           IQuorvaneMonitoringConsumer* lpConsumer) {
    // A null consumer is ignored, and a null name is stored as empty.
    if (!lpConsumer)
        return;
    // Stable by stage: a consumer added later runs after the earlier ones of its stage.
    auto at = std::find_if(m_consumers.begin(), m_consumers.end(), [&](const CONSUMER& c) { return c.stage > stage; });
    m_consumers.insert(at, CONSUMER{stage, lpName ? lpName : "", lpConsumer});
}

void CQuorvaneMonitoringCycle::AddStep(QV_MONITORING_STAGE stage, const char* lpName,
                                       std::function<void(const CQuorvaneMonitoringPass&)> step) {
    // The step lives in its own heap object, so the pointer handed to AddConsumer stays valid when
    // m_ownedSteps reallocates.
    m_ownedSteps.push_back(std::make_unique<CQuorvaneMonitoringStep>(std::move(step)));
    AddConsumer(stage, lpName, m_ownedSteps.back().get());
}

// Both lists are cleared together, so no entry is left pointing at a destroyed owned step.
void CQuorvaneMonitoringCycle::ClearConsumers() {
    m_consumers.clear();
    m_ownedSteps.clear();
}

std::vector<std::string> CQuorvaneMonitoringCycle::GetConsumerNames() const {
    std::vector<std::string> names;
    for (const CONSUMER& c : m_consumers)
        names.push_back(c.name);
    return names;
}

void CQuorvaneMonitoringCycle::RunStage(QV_MONITORING_STAGE stage, const CQuorvaneMonitoringPass& pass) {
    // A consumer may add or remove others (a window closing): walk a copy.
    std::vector<CONSUMER> consumers = m_consumers;
    for (const CONSUMER& c : consumers)
        if (c.stage == stage)
            c.lpConsumer->OnPass(pass);
}

void CQuorvaneMonitoringCycle::PollHardware() {
    // Locks only when a lock is installed. On failure the poll runs unguarded and Unlock is
    // skipped, keeping the rule that Unlock follows only a successful Lock.
    BOOL locked = m_lpPollLock && m_lpPollLock->Lock();
    m_sources.PollSources(GetSettingInt(QvSetting::HwPollInterleave));
    if (locked)
        m_lpPollLock->Unlock();
}

void CQuorvaneMonitoringCycle::Run() {
    // The pass reads many settings; the files are looked at once.
    CSettingsReadScope settingsScope;
    // dwPass is the number of passes completed so far; fPollTime stays 0 until the poll.
    CQuorvaneMonitoringPass pass{m_sources,    m_dwCycles,   GetMonitoringEnvironment()->GetTickCount(),
                                 m_bOSDActive, m_bLCDActive, m_bTrayActive,
                                 0.0f};
    RunStage(QV_STAGE_PREPARE, pass);
    // The preparing steps may have loaded another configuration.
    pass.bOSDActive = m_bOSDActive, pass.bLCDActive = m_bLCDActive, pass.bTrayActive = m_bTrayActive;
    // While paused, only PREPARE runs: the cycle count does not advance and the worker is not
    // woken.
    if (GetSettingInt(QvSetting::PauseMonitoring) || (m_bSuspended && GetSettingInt(QvSetting::PauseInSuspendedMode)))
        return;
    RunStage(QV_STAGE_BEFORE_POLL, pass);
    // Inline measurement comes before the poll, so the poll's record sees fresh clocks.
    if (!m_lpThread)
        CalcCpuClocks();
    PollHardware();
    pass.fPollTime = GetSourcesPollTime();
    // Formatting and the file write happen after the hardware mutex is released.
    RunStage(QV_STAGE_POLLED, pass);

    // The interface time covers the INTERFACE stage alone.
    auto start = Clock::now();
    RunStage(QV_STAGE_INTERFACE, pass);
    m_fInterfaceUpdateTime = MsSince(start);
    m_dwCycles++;
    // Waking after the pass lets the worker measure during the wait for the next tick.
    if (m_lpThread)
        m_lpThread->Wake();
}
