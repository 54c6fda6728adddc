/*
 * Connects the main window to the monitoring cycle. Start installs the Windows monitoring
 * environment, shared memory and plug-in loader, fills the cycle's sources list from the hardware
 * layer, registers the steps and consumers a pass runs, and starts the worker thread, LCD, log and
 * metrics endpoint. Stop undoes this and is safe to repeat. The sources list owned by the cycle is
 * shared state: the OSD texts, the OSD collector, the log, saved configurations and the
 * settings-page apply all read it. Outside calls change flags or settings that the next pass acts
 * on, such as a pending configuration or an OSD switch.
 */
#include "app/MonitoringHost.h"

#include "NoCase.h"
#include "app/QuorvaneApp.h"
#include "app/QuorvaneWnd.h"
#include "control/win/PluginExports.h"
#include "modeldb/ModelDatabase.h"
#include "monitoring/win/HwSharedMemoryWin.h"
#include "monitoring/win/MonitoringEnvironmentWin.h"
#include "monitoring/win/MonitoringPluginLoader.h"
#include "settings/Settings.h"

#include "monitoring/MonitoringFormat.h"
#include "win/MessageBoxSeam.h"

#include <cstdio>
#include <ctime>

#include <mmsystem.h>

namespace {
// Has static storage duration, so the pointer Start hands to SetMonitoringEnvironment stays valid
// for the whole run, even after a host is destroyed.
CQuorvaneMonitoringEnvironmentWin g_monitoringEnvironment;

// The settings dialog's monitoring page (general 0, fan 1, monitoring 2, ...).
constexpr int kMonitoringSettingsPage = 2;

// Drops leading spaces, turns each run of spaces into one and removes a trailing space; null reads
// as "". Example: "  Core  X5 " becomes "Core X5". Leading spaces are skipped while out is empty,
// the second space of a run is skipped because out already ends in one, and the loop below removes
// the last space. Only the space character is treated this way, not tabs.
std::string CollapseBlanks(const char* text) {
    std::string out;
    for (const char* p = text ? text : ""; *p; p++)
        if (*p != ' ' || (!out.empty() && out.back() != ' '))
            out += *p;
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

// The system texts of the OSD's text variables, from the hardware library and Windows.
class COSDTexts : public CQuorvaneOSDTextProvider {
public:
    // Both are held by reference, so the hardware object and the sources list must outlive this
    // provider; the host passes its window's hardware object and its own cycle's list.
    COSDTexts(CHAL& hal, CQuorvaneMonitoringSourcesList& sources) : m_hal(hal), m_sources(sources) {}
    std::string GetTimeText() override {
        time_t now = time(nullptr);
        struct tm local;
        localtime_s(&local, &now);
        char text[32];
        // Example: at 13:05:09 local time the 12-hour form gives "01:05:09 PM" and the 24-hour
        // form "13:05:09".
        strftime(text, sizeof(text), GetSettingInt(QvSetting::Time24) ? "%H:%M:%S" : "%I:%M:%S %p", &local);
        return text;
    }
    // Names are matched exactly and case-sensitively: "FullCPU", "CPU", "RAM", "Driver", then
    // "GPU" or "FullGPU" with an optional single digit. Any other name gives an empty string.
    std::string GetSystemText(const std::string& name) override {
        if (name == "FullCPU")
            return CollapseBlanks(m_hal.GetCpuBrandString());
        if (name == "CPU")
            return ShortCpuName(CollapseBlanks(m_hal.GetCpuBrandString()));
        if (name == "RAM") {
            MEMORYSTATUSEX ms = {};
            ms.dwLength = sizeof(ms);
            if (!GlobalMemoryStatusEx(&ms))
                return std::string();
            // Rounds to the nearest whole GiB by adding half a GiB (1 << 29) before shifting by
            // 30. Example: 7.6 GiB gives "8 GB RAM", 8.4 GiB also gives 8.
            return std::to_string((unsigned long long)((ms.ullTotalPhys + (1ull << 29)) >> 30)) + " GB RAM";
        }
        if (name == "Driver")
            return CollapseBlanks(m_hal.GetDriverStr());
        // "FullGPU2" gives full = true and tail "2", and the check below looks at characters 4 to
        // 6 for "GPU"; "GPU" alone gives an empty tail and the selected GPU's name.
        bool full = name.compare(0, 7, "FullGPU") == 0;
        std::string tail = name.substr(full ? 7 : 3);
        // A tail longer than one character is rejected, so only GPU1 to GPU9 can be named.
        if (name.compare(full ? 4 : 0, 3, "GPU") != 0 || tail.size() > 1)
            return std::string();
        if (tail.empty())
            return CollapseBlanks(full ? m_hal.GetDeviceStr() : m_hal.GetDeviceStrShort());
        // The digit is one-based: "GPU2" reads index 1. Out-of-range indexes give an empty string.
        int gpu = tail[0] - '1';
        if (gpu < 0 || gpu >= m_hal.GetGpuCount())
            return std::string();
        // The device strings follow the hardware object's current selection, so the requested GPU
        // is selected for the read and the previous selection is put back.
        int selected = m_hal.GetSelectedGpu();
        m_hal.SelectGpuFast(gpu);
        std::string text = CollapseBlanks(full ? m_hal.GetDeviceStr() : m_hal.GetDeviceStrShort());
        m_hal.SelectGpuFast(selected);
        return text;
    }

    // A plug-in source publishes its current value (with its units) under its own name.
    BOOL GetPluginVariable(const std::string& name, std::string& value) override {
        // Only plug-in sources are considered, compared without regard to case; the first match
        // wins.
        for (CQuorvaneMonitoringSource* s : m_sources.GetSources()) {
            if (!s->GetPlugin() || StrCompareNoCase(s->GetInternalName().c_str(), name.c_str()) != 0)
                continue;
            // A value with no reading shows "N/A"; otherwise the units are appended to the
            // formatted value, e.g. "1500" and " MHz" give "1500 MHz".
            value = s->GetLastValue() == MONITORING_NO_VALUE ? std::string("N/A") : s->GetValueText() + s->GetUnits();
            return TRUE;
        }
        return FALSE;
    }

private:
    // Removes each listed word wherever it occurs, then cuts everything from " @". Example:
    // "Core(TM) X5 CPU @ 3.20GHz" loses "Core(TM) " and " CPU" to give "X5 @ 3.20GHz", then the
    // cut gives "X5". Longer words with a trailing space come first in the list so they go before
    // the bare "(R)" and "(TM)" are removed.
    static std::string ShortCpuName(std::string name) {
        for (const char* word : {"Intel(R) ", "AMD ", "Core(TM) ", "Processor", " CPU", "(R)", "(TM)"}) {
            size_t at;
            while ((at = name.find(word)) != std::string::npos)
                name.erase(at, strlen(word));
        }
        size_t at = name.find(" @");
        if (at != std::string::npos)
            name.erase(at);
        return CollapseBlanks(name.c_str());
    }

    CHAL& m_hal;
    CQuorvaneMonitoringSourcesList& m_sources;
};

} // namespace

namespace {
// Loops the alarm file asynchronously until Stop; PlaySound with a null sound stops the waveform
// sound this process is playing.
class CAlarmSoundPlayer : public CQuorvaneMonitoringAlarmPlayer {
public:
    void PlayLoop(const std::string& path) override {
        PlaySoundA(path.c_str(), nullptr, SND_FILENAME | SND_ASYNC | SND_LOOP);
    }
    void Stop() override { PlaySoundA(nullptr, nullptr, 0); }
};
} // namespace

// Nothing is started here; Start must run before a pass. The text provider is made before the
// composer that holds a reference to it, and the composer before the publisher that holds one to
// the composer, so the order of these lines matters. Server request messages go to the monitoring
// window's status area through ShowMessage.
CQuorvaneMonitoringHost::CQuorvaneMonitoringHost(CQuorvaneWnd& wnd) : m_wnd(wnd) {
    m_cycle.SetHwPollLock(this);
    m_alarmPlayer = std::make_unique<CAlarmSoundPlayer>();
    m_osdTexts = std::make_unique<COSDTexts>(m_wnd.m_hal, m_cycle.GetSources());
    m_osdComposer = std::make_unique<CQuorvaneOSDComposer>(*m_osdTexts);
    m_osdPublisher = std::make_unique<CQuorvaneOSDPublisher>(*m_osdComposer);
    m_serverRequests = std::make_unique<CQuorvaneServerRequests>(
        CAPTURE_SETTINGS(), GetSettingsRoot(), [this](UINT id, const char* text) { ShowMessage(id, text); });
    // The benchmark file takes the same path variables as the log file.
    m_serverRequests->SetPathExpander([this](const std::string& path) {
        // Path variables and the current local time are read at each expansion, so each call
        // expands with the time of that call.
        MonitoringLog::PATH_VARIABLES vars;
        GetPathVariables(vars);
        GetLocalTime(vars.now, vars.nMilliseconds);
        return MonitoringLog::ExpandPath(path, vars);
    });
}

CQuorvaneMonitoringHost::~CQuorvaneMonitoringHost() {
    // Stop returns at once when Start never ran or Stop already ran, so destruction is safe in
    // either case.
    Stop();
}

void CQuorvaneMonitoringHost::Start() {
    // The environment and installers come first, then the hardware is set on both the cycle and
    // the list before Populate. ReloadMetricsEndpoint runs last because it only stops the endpoint
    // while m_bStarted is still FALSE.
    SetMonitoringEnvironment(&g_monitoringEnvironment);
    CQuorvaneHwSharedMemoryWin::Install();
    CQuorvaneMonitoringPluginLoader::Install();
    CHAL& hal = m_wnd.m_hal;
    m_cycle.SetHardware(&hal);
    CQuorvaneMonitoringSourcesList& list = m_cycle.GetSources();
    list.SetHardware(&hal, TRUE);
    // Only bit 0 of the setting counts: 2 leaves shared memory off, 3 turns it on.
    list.SetSharedMemoryEnabled((GetSettingInt(QvSetting::EnableSharedMemory) & 1) != 0);
    ReloadCycleSettings();
    m_tray.SetOwner(m_wnd.GetHwnd());
    list.Populate(FALSE);
    m_cycle.RecomputeActiveFlags();
    LoadOSDLayouts();
    m_appProfiles.ReloadSettings();
    m_serverRequests->SetSettings(capture::Load());
    m_serverRequests->SyncAutoPrerecord(FALSE);
    m_cycle.StartMonitoringThread();
    m_lcd.Start(m_wnd.GetHwnd(), GetSettingsRoot(), QV_TIMER_LCD, m_wnd.GetSkin());
    m_alarms.SetSound(m_alarmPlayer.get(), m_wnd.GetInstallDir() + "\\Sound\\Alarm.wav");
    RegisterConsumers();
    m_bStarted = TRUE;
    LoadLogSettings();
    // The first log session starts here, after the log settings and sources were handed to the
    // log.
    OnSourcesListChanged();
    ReloadMetricsEndpoint();
}

void CQuorvaneMonitoringHost::LoadLogSettings() {
    QV_LOG_SETTINGS s;
    s.path = GetSettingString(QvSetting::LogPath);
    s.bEnable = GetSettingInt(QvSetting::EnableLog) != 0;
    s.bRecreate = GetSettingInt(QvSetting::RecreateLog) != 0;
    s.bDontStopOnFailure = GetSettingInt(QvSetting::DontStopLoggingOnWriteFailure) != 0;
    int limit = GetSettingInt(QvSetting::LogLimit);
    // Zero or negative limits become 0; e.g. -5 gives 0, 100 gives 100 MB.
    s.dwLimitMB = limit > 0 ? (DWORD)limit : 0;
    m_log.SetSettings(s);
    m_log.SetSources(&m_cycle.GetSources());
}

void CQuorvaneMonitoringHost::ShowLogStatus(const char* lpMessage) {
    // Kept for GetLogStatus, then sent to the debugger output and the monitoring window's message
    // area.
    m_logStatus = lpMessage;
    OutputDebugStringA(lpMessage);
    m_monWnd.ShowStatusMessage(lpMessage);
}

void CQuorvaneMonitoringHost::ShowMessage(UINT id, const char* english, int number) {
    // The localized string is used when an application object exists and returns text; otherwise
    // the English text, with null treated as "".
    std::string text = g_pApp ? g_pApp->FormatString(id) : std::string();
    if (text.empty())
        text = english ? english : "";
    // Only the first "%d" takes the number: a pack text cannot inject other conversions.
    size_t at = text.find("%d");
    if (at != std::string::npos)
        text.replace(at, 2, std::to_string(number));
    m_monWnd.ShowStatusMessage(text.c_str());
}

BOOL CQuorvaneMonitoringHost::SetOSDEnabled(BOOL bEnable) {
    // Both sides are reduced to true or false, so 2 and TRUE count as the same state; no change
    // returns FALSE and does nothing.
    if ((m_bOSDEnabled != 0) == (bEnable != 0))
        return FALSE;
    m_bOSDEnabled = bEnable != 0;
    // Switching off releases the slot at once instead of waiting for the next pass; switching on
    // leaves publishing to the next UpdateOSD.
    if (!m_bOSDEnabled)
        ReleaseOSD();
    return TRUE;
}

void CQuorvaneMonitoringHost::ToggleServerBlock() {
    m_bServerBlocked = !m_bServerBlocked;
    // Blocking releases the slot at once; unblocking lets the next OSD step publish again.
    if (m_bServerBlocked)
        ReleaseOSD();
    m_monWnd.Refresh();
}

// A comma-separated list such as "NameA,NameB"; GPUs that cannot be selected are skipped, and no
// GPUs gives "".
std::string CQuorvaneMonitoringHost::GetHardwareDescription() {
    // Each GPU's name is read with that GPU selected; the user's selection is restored.
    CHAL& hal = m_wnd.m_hal;
    int selected = hal.GetSelectedGpu();
    std::string names;
    for (int gpu = 0; gpu < hal.GetGpuCount(); gpu++) {
        if (!hal.SelectGpuFast(gpu))
            continue;
        if (!names.empty())
            names += ',';
        names += hal.GetDeviceStrEx();
    }
    // A negative selection is not restored, so the last GPU tried stays selected.
    if (selected >= 0)
        hal.SelectGpuFast(selected);
    return names;
}

void CQuorvaneMonitoringHost::Stop() {
    if (!m_bStarted)
        return;
    // Cleared first, so a second call returns at the check above.
    m_bStarted = FALSE;
    // Consumers go first so that any later pass calls none of them; the sources are cleared last,
    // after the worker that walks them has stopped.
    m_cycle.ClearConsumers();
    m_metrics.Stop();
    ReleaseOSD();
    m_lcd.Stop();
    m_cycle.StopMonitoringThread();
    m_monWnd.Destroy();
    m_tray.RemoveTrayIcons();
    m_cycle.GetSources().Clear();
}

void CQuorvaneMonitoringHost::RegisterConsumers() {
    CQuorvaneMonitoringCycle& c = m_cycle;
    // Clearing first keeps a repeated call from registering every step twice; within a stage,
    // steps run in the order they are added here.
    c.ClearConsumers();
    // Steps 1 and 2 run even while monitoring is paused.
    c.AddStep(QV_STAGE_PREPARE, "notification",
              [this](const CQuorvaneMonitoringPass& p) { m_wnd.HideExpiredNotification(p.dwTick); });
    c.AddStep(QV_STAGE_PREPARE, "pending configuration",
              [this](const CQuorvaneMonitoringPass&) { LoadPendingConfiguration(); });
    c.AddStep(QV_STAGE_BEFORE_POLL, "tooltips", [this](const CQuorvaneMonitoringPass&) { m_wnd.RelayTooltips(); });
    c.AddConsumer(QV_STAGE_POLLED, "log", &m_log);
    c.AddConsumer(QV_STAGE_INTERFACE, "curve editors", &m_wnd.m_curves);
    c.AddStep(QV_STAGE_INTERFACE, "lost GPU", [this](const CQuorvaneMonitoringPass&) { CheckLostDevice(); });
    c.AddStep(QV_STAGE_INTERFACE, "fan read-back",
              [this](const CQuorvaneMonitoringPass& p) { m_wnd.ReadBackFans(p.dwTick); });
    c.AddStep(QV_STAGE_INTERFACE, "OSD", [this](const CQuorvaneMonitoringPass& p) { UpdateOSD(p); });
    c.AddConsumer(QV_STAGE_INTERFACE, "alarms", &m_alarms);
    c.AddConsumer(QV_STAGE_INTERFACE, "LCD", &m_lcd);
    c.AddConsumer(QV_STAGE_INTERFACE, "tray", &m_tray);
    // The lock and the unlock bracket every interface consumer added between them: the monitoring
    // window, automatic profiles, main window telemetry and metrics.
    c.AddStep(QV_STAGE_INTERFACE, "layered lock",
              [this](const CQuorvaneMonitoringPass&) { m_wnd.LockLayeredUpdates(TRUE); });
    c.AddConsumer(QV_STAGE_INTERFACE, "monitoring window", &m_monWnd);
    c.AddStep(QV_STAGE_INTERFACE, "automatic profiles",
              [this](const CQuorvaneMonitoringPass&) { SwitchAutoProfiles(); });
    c.AddStep(QV_STAGE_INTERFACE, "main window", [this](const CQuorvaneMonitoringPass&) { m_wnd.RefreshTelemetry(); });
    c.AddConsumer(QV_STAGE_INTERFACE, "metrics", &m_metrics);
    c.AddStep(QV_STAGE_INTERFACE, "layered unlock",
              [this](const CQuorvaneMonitoringPass&) { m_wnd.LockLayeredUpdates(FALSE); });
}

void CQuorvaneMonitoringHost::SaveConfiguration(const char* slotName) {
    // Every write below happens while slotFile is alive, and LoadPendingConfiguration reads the
    // same keys and layout sections back the same way.
    CProfileFileOverride slotFile(slotName);
    CQuorvaneMonitoringSourcesList& list = m_cycle.GetSources();
    list.SaveSelection(TRUE);
    for (CQuorvaneMonitoringSource* s : list.GetSources())
        s->Save(TRUE);
    SetProfileInt("Settings", "OSDLayout", GetSettingInt(QvSetting::OSDLayout));
    SetProfileInt("Settings", "HwPollPeriod", GetSettingInt(QvSetting::HwPollPeriod));
    SetProfileInt("Settings", "ShowOSDTime", GetSettingInt(QvSetting::ShowOSDTime));
    // Each layout is written under its own section index, so gaps in the numbering survive a save
    // and load.
    for (const auto& l : m_osdLayouts)
        l.second.SaveLayout(
            [](const char* section, const char* key, const char* value) { SetProfileString(section, key, value); },
            l.first);
}

void CQuorvaneMonitoringHost::LoadPendingConfiguration() {
    // Runs as a prepare step on each pass; an empty name means nothing is pending.
    if (m_pendingConfiguration.empty())
        return;
    std::string slot = m_pendingConfiguration;
    // The name is taken and cleared before loading, so each request loads once.
    m_pendingConfiguration.clear();
    // Remembered so the slot can be released if the loaded configuration turns the OSD off.
    BOOL osdWasActive = m_cycle.IsOSDActive();
    CQuorvaneMonitoringSourcesList& list = m_cycle.GetSources();
    std::vector<std::pair<int, CQuorvaneOSDLayout>> layouts;
    int osdLayout, period, showTime;
    {
        CProfileFileOverride slotFile(slot.c_str());
        list.LoadAll(TRUE);
        // The current setting is the default, so a slot without the key keeps today's value: with
        // OSDLayout 3 and no key in the slot, 3 is read.
        osdLayout = GetProfileInt("Settings", "OSDLayout", std::to_string(GetSettingInt(QvSetting::OSDLayout)).c_str());
        period =
            GetProfileInt("Settings", "HwPollPeriod", std::to_string(GetSettingInt(QvSetting::HwPollPeriod)).c_str());
        showTime =
            GetProfileInt("Settings", "ShowOSDTime", std::to_string(GetSettingInt(QvSetting::ShowOSDTime)).c_str());
        // A layout from another file must describe its graphs too.
        auto read = [](const char* section, const char* key) { return GetProfileString(section, key, ""); };
        // Sections 0 to 63 are tried; missing ones are skipped, as in LoadOSDLayouts.
        for (int index = 0; index < 64; index++) {
            CQuorvaneOSDLayout layout;
            if (layout.LoadLayout(read, index, TRUE))
                layouts.emplace_back(index, std::move(layout));
        }
    }
    // The loaded configuration becomes the program's own.
    for (CQuorvaneMonitoringSource* s : list.GetSources())
        s->Save(FALSE);
    SetSettingInt(QvSetting::OSDLayout, osdLayout);
    SetSettingInt(QvSetting::HwPollPeriod, period);
    SetSettingInt(QvSetting::ShowOSDTime, showTime);
    for (const auto& l : layouts)
        l.second.SaveLayout(
            [](const char* section, const char* key, const char* value) { SetSettingString(section, key, value); },
            l.first);
    // Found layouts replace the whole list; a slot with none keeps the layouts already loaded.
    if (!layouts.empty())
        m_osdLayouts = std::move(layouts);
    m_wnd.StartMonitoringTimer(); // a new period takes effect from the next tick
    // The history length depends on the poll period, which the slot may have changed.
    list.SetHistorySize(m_cycle.GetHistorySize());
    m_cycle.RecomputeActiveFlags();
    if (osdWasActive && !m_cycle.IsOSDActive())
        ReleaseOSD();
    if (!m_cycle.IsTrayActive())
        m_tray.RemoveTrayIcons();
    m_monWnd.Refresh();
    m_wnd.Note("monitoring configuration " + slot);
}

void CQuorvaneMonitoringHost::CheckLostDevice() {
    // The condition is the setting and IsLost together: -1 while the notification setting is off
    // or no GPU is lost, otherwise the lost GPU's index.
    m_nLostGpu =
        GetSettingInt(QvSetting::LostDeviceNotification) && m_wnd.m_hal.IsLost() ? m_wnd.m_hal.GetLostGpu() : -1;
}

std::string CQuorvaneMonitoringHost::GetFanControlStatus() {
    return m_wnd.m_curves.GetFanControlStatus();
}

void CQuorvaneMonitoringHost::OnMonitoringMainCommand(UINT uKey) {
    // The panel has the focus: the main window's own Ctrl+key command.
    m_wnd.RunKeyCommand(uKey, TRUE, FALSE, FALSE);
}

void CQuorvaneMonitoringHost::FlushBitmapCache() {
    m_wnd.FlushBitmapCache();
}

BOOL CQuorvaneMonitoringHost::Lock() {
    // The named global mutex is opened or created on each Lock and closed on Unlock, so it is
    // shared with any process that uses the same name.
    m_pollMutex.Reset(CreateMutexA(nullptr, FALSE, "Global\\Access_hw_poll"));
    if (!m_pollMutex.IsValid())
        return FALSE;
    DWORD r = WaitForSingleObject(m_pollMutex.Get(), INFINITE);
    // An abandoned mutex still passes ownership to the waiter, so it counts as locked; any other
    // result closes the handle and reports failure.
    if (r != WAIT_OBJECT_0 && r != WAIT_ABANDONED) {
        m_pollMutex.Reset();
        return FALSE;
    }
    return TRUE;
}

void CQuorvaneMonitoringHost::Unlock() {
    // Releases only a handle that Lock left open, and always closes it so the next Lock opens it
    // again.
    if (m_pollMutex.IsValid())
        ReleaseMutex(m_pollMutex.Get());
    m_pollMutex.Reset();
}

CQuorvaneMonitoringSource* CQuorvaneMonitoringHost::FindGpuSource(int nSourceId, int nGpu) const {
    // Plug-in sources are skipped; the first built-in source with the same kind and device index
    // is returned.
    for (CQuorvaneMonitoringSource* s : const_cast<CQuorvaneMonitoringCycle&>(m_cycle).GetSources().GetSources())
        if (!s->GetPlugin() && s->GetSourceId() == nSourceId && s->GetDeviceIndex() == nGpu)
            return s;
    return nullptr;
}

BOOL CQuorvaneMonitoringHost::IsAutoProfileSlot(int slot) const {
    return slot == GetSettingInt(QvSetting::Profile2D) || slot == GetSettingInt(QvSetting::Profile3D);
}

void CQuorvaneMonitoringHost::SwitchAutoProfiles() {
    // Emulated cards whose load follows the running 3D application learn of it every cycle.
    m_wnd.m_hal.Set3DApplicationState(m_detector.Detect(nullptr));
    int slot2D = GetSettingInt(QvSetting::Profile2D);
    int slot3D = GetSettingInt(QvSetting::Profile3D);
    // With both slots at -1 the state is -1 and PollForChange is not called.
    int state = slot2D == -1 && slot3D == -1 ? -1 : m_detector.PollForChange();
    // Application rules take precedence over the 2D/3D slots, GPU by GPU.
    m_appProfiles.Run(state, slot2D, slot3D);
}

// ---- Metrics endpoint ---------------------------------------------------------------------------

void CQuorvaneMonitoringHost::ReloadMetricsEndpoint() {
    // The address and port are worked out even when disabled, though only the enabled path uses
    // them.
    BOOL enable = m_bStarted && GetSettingInt(QvSetting::MetricsEndpoint) != 0;
    std::string address =
        CQuorvaneMetricsServer::ListenAddress(GetSettingString(QvSetting::MetricsEndpointAddress).c_str());
    int port = GetSettingInt(QvSetting::MetricsEndpointPort);
    // A port outside 1 to 65535, such as 0 or 70000, falls back to the setting's default text read
    // with atoi.
    if (port < 1 || port > 65535)
        port = atoi(GetSettingDesc(QvSetting::MetricsEndpointPort).lpDefault);
    if (!enable) {
        m_metrics.Stop();
        m_metricsStatus.clear();
        return;
    }
    // Rebinding an unchanged address would only drop scrapes in flight.
    if (m_metrics.IsRunning() && m_metrics.GetAddress() == address && m_metrics.GetPort() == port)
        return;
    // The identity holds the product version and, per GPU, its identifier and a name read with
    // that GPU selected; a GPU that cannot be selected gets an empty name.
    QV_METRICS_SNAPSHOT identity;
    g_datFile.GetSectionValue("Global", "ProductVersion", identity.version);
    CHAL& hal = m_wnd.m_hal;
    for (int gpu = 0; gpu < hal.GetGpuCount(); gpu++) {
        QV_METRICS_GPU g;
        g.identifier = hal.GetHardwareString(gpu, HAL_HWSTRING_IDENTIFIER);
        int selected = hal.GetSelectedGpu();
        if (hal.SelectGpuFast(gpu))
            g.name = CollapseBlanks(hal.GetDeviceStrEx());
        if (selected >= 0)
            hal.SelectGpuFast(selected);
        identity.gpus.push_back(g);
    }
    m_metrics.SetIdentity(identity);
    std::string error;
    // On failure the status keeps the reason for the settings window, and the debugger output and
    // a window notification show it too.
    if (!m_metrics.Start(address.c_str(), port, error)) {
        m_metricsStatus = "The metrics endpoint could not start: " + error + ".";
        OutputDebugStringA(m_metricsStatus.c_str());
        m_wnd.Notify(m_metricsStatus);
        return;
    }
    std::string host = address.find(':') != std::string::npos ? "[" + address + "]" : address;
    m_metricsStatus = "Serving http://" + host + ":" + std::to_string(m_metrics.GetPort()) + "/metrics";
}

// ---- OSD ----------------------------------------------------------------------------------------

void CQuorvaneMonitoringHost::LoadOSDLayouts() {
    // Clears first, so a section that disappeared from the settings is gone afterwards.
    m_osdLayouts.clear();
    auto read = [](const char* section, const char* key) { return GetSettingString(section, key, ""); };
    // Sections are numbered from 0; gaps (sections without "Desc") are skipped, not the end.
    for (int index = 0; index < 64; index++) {
        CQuorvaneOSDLayout layout;
        if (layout.LoadLayout(read, index))
            m_osdLayouts.emplace_back(index, std::move(layout));
    }
    // The graph settings are pushed to the composer on every reload, together with the layouts.
    OSD_GRAPH_SETTINGS g;
    g.width = GetSettingInt(QvSetting::OSDGraphWidth);
    g.widthEmbedded = GetSettingInt(QvSetting::OSDGraphWidthEmbedded);
    g.height = GetSettingInt(QvSetting::OSDGraphHeight);
    g.margin = GetSettingInt(QvSetting::OSDGraphMargin);
    g.style = GetSettingInt(QvSetting::OSDGraphStyle);
    g.label = GetSettingInt(QvSetting::OSDGraphLabel);
    m_osdComposer->SetGraphSettings(g);
}

void CQuorvaneMonitoringHost::ReloadCaptureSettings(BOOL bVideoPageApplied) {
    int wasAutoPrerecord = m_serverRequests->GetSettings().autoPrerecord;
    m_serverRequests->SetSettings(capture::Load());
    int autoPrerecord = m_serverRequests->GetSettings().autoPrerecord;
    // Only after the video page: a change of the on/off state, or the feature still being on,
    // forces a sync. Was 1, now 1: sync; was 1, now 0: sync; was 0, now 0: none.
    if (bVideoPageApplied && ((autoPrerecord != 0) != (wasAutoPrerecord != 0) || autoPrerecord))
        m_serverRequests->SyncAutoPrerecord(TRUE);
}

// A linear search by section index, null when that section was not loaded. The pointer lasts until
// m_osdLayouts is replaced or reloaded.
const CQuorvaneOSDLayout* CQuorvaneMonitoringHost::FindOSDLayout(int index) const {
    for (const auto& l : m_osdLayouts)
        if (l.first == index)
            return &l.second;
    return nullptr;
}

void CQuorvaneMonitoringHost::CollectOSDSources() {
    const std::vector<CQuorvaneMonitoringSource*>& list = m_cycle.GetSources().GetSources();
    // Both vectors stay index-aligned with the sources list; entries not shown keep their earlier
    // fields, only bShowInOSD is set false.
    m_osdSources.resize(list.size());
    m_osdSamples.resize(list.size());
    BOOL fahrenheit = GetSettingInt(QvSetting::Fahrenheit);
    // Sources show in the OSD only while a server is installed; read per cycle so that a server
    // installed while the program runs is picked up.
    BOOL serverInstalled = !CQuorvaneServerRequests::GetHooksPath().empty();
    for (size_t i = 0; i < list.size(); i++) {
        CQuorvaneMonitoringSource* s = list[i];
        OSD_SOURCE& o = m_osdSources[i];
        o.bShowInOSD = serverInstalled && s->GetShowInOSD();
        if (!o.bShowInOSD)
            continue;
        bool toFahrenheit = fahrenheit && s->IsTemperature();
        // Only temperatures are converted and a missing value stays as it is: 50 gives 50 * 9 / 5
        // + 32 = 122.
        auto convert = [&](float v) { return toFahrenheit && v != MONITORING_NO_VALUE ? v * 9 / 5 + 32 : v; };
        o.nItemType = s->GetOSDItemType();
        o.dwKind = (DWORD)s->GetSourceId();
        o.fValue = convert(s->GetLastValue());
        // A missing value gives empty text instead of a formatted number.
        o.valueText = o.fValue == MONITORING_NO_VALUE ? std::string()
                                                      : MonitoringFormat::PrintFloat(s->GetFormat().c_str(), o.fValue);
        o.name = s->GetInternalName();
        o.localizedName = s->GetDisplayName(TRUE);
        // "GPU1": the trailing number is the index part the layout sizes on its own.
        std::string group = s->GetGroup();
        size_t app = group.find("<APP>");
        if (app != std::string::npos) // the foreground application's graphics API, e.g. "D3D11"
            group.replace(app, 5, CKVOXSharedMemory().GetForegroundApplicationAPI());
        // Splits off trailing digits: "GPU12" has its last non-digit at 2, so the group is "GPU"
        // and the index "12". For "12" find_last_not_of gives npos and npos + 1 wraps to 0, so the
        // group is "" and the index "12".
        size_t digits = group.find_last_not_of("0123456789") + 1;
        o.group = group.substr(0, digits);
        o.groupIndex = group.substr(digits);
        o.units = s->GetUnits();
        o.bHasAlarmThresholds = s->HasAlarmThresholds();
        o.bInAlarm = s->IsAlarmActive(FALSE);
        o.fMinLimit = convert(s->GetMinLimit(FALSE));
        o.fMaxLimit = convert(s->GetMaxLimit(FALSE));
        std::vector<float>& samples = m_osdSamples[i];
        samples.clear();
        // Only item types 1 and 2 get history, read at offsets -count up to -1, skipping entries
        // the buffer does not return.
        if (o.nItemType == 1 || o.nItemType == 2) {
            const CQuorvaneMonitoringDataBuffer& history = s->GetHistory();
            for (int k = -history.GetCount(); k < 0; k++)
                if (const CQuorvaneMonitoringData* d = history.Get(k))
                    samples.push_back(convert(d->m_fValue));
        }
        // Points into m_osdSamples[i], valid until the next collection clears or resizes it.
        o.lpSamples = samples.data();
        o.dwSampleCount = (DWORD)samples.size();
    }
}

void CQuorvaneMonitoringHost::UpdateOSD(const CQuorvaneMonitoringPass& pass) {
    // Any of these three conditions releases the slot on every pass it holds.
    if (!pass.bOSDActive || !m_bOSDEnabled || m_bServerBlocked) {
        ReleaseOSD(); // the slot goes once the OSD stops
        return;
    }
    CollectOSDSources();
    m_osdComposer->SetLayout(FindOSDLayout(GetSettingInt(QvSetting::OSDLayout)));
    BOOL overflow = m_osdPublisher->Update(m_osdSources, m_osdTarget, GetSettingInt(QvSetting::ShowOSDTime));
    // The flag is cleared before the box is shown and set nowhere else after construction, so the
    // warning appears at most once while this host exists.
    if (!overflow || !m_bOverflowWarningArmed)
        return;
    m_bOverflowWarningArmed = FALSE;
    // String 60 of the string table, with the English text when no pack supplies it.
    std::string text = g_pApp ? g_pApp->FormatString(60) : std::string();
    if (text.empty())
        text = "The OSD text does not fit into the statistics server's OSD slot, so some items are not shown.\n\n"
               "Do you want to open the monitoring settings and remove some items from the OSD?";
    HWND owner = m_wnd.GetHwnd();
    if (ShowMessageBox(owner, text.c_str(), "Quorvane", MB_YESNO | MB_ICONEXCLAMATION | MB_TASKMODAL) == IDYES) {
        // The main window is repainted right after the box closes, before the settings dialog
        // opens over it.
        if (owner)
            RedrawWindow(owner, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        m_wnd.OpenDialog(QV_DIALOG_SETTINGS, kMonitoringSettingsPage);
    }
}

void CQuorvaneMonitoringHost::ReleaseOSD() {
    m_osdPublisher->Release(m_osdTarget);
}

void CQuorvaneMonitoringHost::CreateMonitoringWnd() {
    BOOL attach = GetSettingInt(QvSetting::AttachMonitoringWindow) != 0;
    // The scale factor is set before the window is created; if Create fails, no attach or
    // visibility change follows.
    m_monWnd.SetScaleFactor(m_wnd.GetScaleFactor());
    if (!m_monWnd.Create(m_wnd.GetHwnd(), attach, &m_cycle, this))
        return;
    OnMonitoringAttachChanged(attach);
}

void CQuorvaneMonitoringHost::OnMonitoringAttachChanged(BOOL bAttach) {
    CSkinnedPlaceholder* ph = m_wnd.GetPlaceholder("PLACEHOLDER_MON_WND");
    // Without the placeholder nothing changes, including the plug-in colours.
    if (!ph)
        return;
    // Plug-ins draw their setup panels in the graphs panel's colours.
    if (CSkin* skin = m_wnd.GetSkin())
        SetPluginExportsColors(skin->GetColor(ph->GetPlaceholderParam(0, ""), 0x800000),
                               skin->GetColor(ph->GetPlaceholderParam(1, ""), 0xFFFFFF));
    // Detaching attaches NULL, which leaves the placeholder empty.
    ph->Attach(bAttach ? m_monWnd.GetHwnd() : NULL);
    if (bAttach)
        m_monWnd.Layout();
    OnHideAttachedMonitoringChanged();
    m_wnd.RedrawControl(ph);
}

void CQuorvaneMonitoringHost::OnHideAttachedMonitoringChanged() {
    // Only the empty panel left behind by a detached window is hidden; attached, it is the graphs.
    CSkinnedSite* site = m_wnd.GetSite("SITE_MONITORING");
    if (!site)
        return;
    BOOL hide = !m_monWnd.IsAttached() && GetSettingInt(QvSetting::HideMonitoring) != 0;
    // Show runs only when visibility must change: hide true on a visible site calls Show(FALSE).
    if (site->IsVisible() == hide)
        site->Show(!hide);
    m_wnd.RedrawControls();
}

void CQuorvaneMonitoringHost::SetMonitoringLogActive(BOOL bActive) {
    if (bActive)
        BeginLogging();
    else
        EndLogging();
}

void CQuorvaneMonitoringHost::OpenMonitoringProperties(CQuorvaneMonitoringSource* lpSource) {
    // Remembered by internal name for the settings page to select; no source gives "" and list
    // position -1.
    m_propertiesSource = lpSource ? lpSource->GetInternalName() : std::string();
    m_wnd.m_settings.Open(kMonitoringSettingsPage, lpSource ? lpSource->GetListPosition() : -1);
}

void CQuorvaneMonitoringHost::ReloadSettings() {
    // The cache is dropped first so the reads that follow see the applied values.
    InvalidateSettingsCache();
    LoadOSDLayouts();
    m_cycle.RecomputeActiveFlags();
}

// ---- Settings window, monitoring page -------------------------------------------------------------

void CQuorvaneMonitoringHost::ApplySourceSettings(CQuorvaneMonitoringSourcesList& working, BOOL bReenumerate) {
    CQuorvaneMonitoringSourcesList& list = m_cycle.GetSources();
    // A copy of the pointers, so a changed list is detected below: the same pointers in the same
    // order count as unchanged.
    std::vector<CQuorvaneMonitoringSource*> before = list.GetSources();
    // The CPU clock worker walks the sources: it is stopped (a measurement under way finishes)
    // while the list frees and creates them, and started again afterwards.
    m_cycle.StopMonitoringThread();
    if (bReenumerate)
        list.EnumerateAvailableSources();
    list.Repopulate(TRUE);
    list.RebindProviders();
    // Sources kept by Repopulate still hold the settings they were created with.
    list.LoadAll(FALSE);
    list.ReapplyChangedFormulas(working);
    m_cycle.StartMonitoringThread();
    m_cycle.RecomputeActiveFlags();
    // Tray icons are removed when no tray output remains active after the apply.
    if (!m_cycle.IsTrayActive())
        m_tray.RemoveTrayIcons();
    if (list.GetSources() != before)
        OnSourcesListChanged();
    m_monWnd.Refresh();
}

void CQuorvaneMonitoringHost::ReloadCycleSettings() {
    m_cycle.GetSources().SetHistorySize(m_cycle.GetHistorySize());
}

void CQuorvaneMonitoringHost::ReloadLogSettings() {
    QV_LOG_SETTINGS old = m_log.GetSettings();
    LoadLogSettings();
    QV_LOG_SETTINGS now = m_log.GetSettings();
    // BeginLogging and EndLogging act on a change of the switch, so they start from the old one.
    m_log.SetEnabled(old.bEnable);
    // Only a change of the switch, path or recreate mode acts: a changed size limit alone leaves
    // the running session as it is.
    if (now.bEnable && !old.bEnable)
        m_log.BeginLogging();
    else if (!now.bEnable && old.bEnable)
        m_log.EndLogging();
    else if (now.bEnable && (now.path != old.path || now.bRecreate != old.bRecreate))
        m_log.StartLogSession();
}
