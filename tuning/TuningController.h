#pragma once
// What the main window does with its tuning controls, independent of how they are drawn: window
// settings, creation order, GPU and fan selection, profile slots with save mode and lock, the
// keyboard commands, the private commands of a second instance and power events. The window
// forwards its events here and redraws from the state kept here; settings are read through the
// settings table, everything else outside (profile files, timers, dialogs) is reached through
// CQuorvaneTuningServices.
#include "tuning/Tuner.h"
#include "tuning/TuningState.h"

#include <string>

// Private commands a second instance or the tray posts to the main window (WM_COMMAND ids).
constexpr UINT QV_WND_CMD_HIDE = 1000;
constexpr UINT QV_WND_CMD_REFRESH = 1452;
constexpr UINT QV_WND_CMD_PROFILE = 40000;       // + slot (1..9, 0, 11 low-power)
constexpr UINT QV_WND_CMD_PROPERTY_PAGE = 40100; // + page
constexpr int QV_LOW_POWER_SLOT = 11;

// Power broadcast events (WM_POWERBROADCAST wParam).
constexpr UINT QV_PBT_APMQUERYSUSPEND = 0x0000;
constexpr UINT QV_PBT_APMSUSPEND = 0x0004;
constexpr UINT QV_PBT_APMRESUMESUSPEND = 0x0007;
constexpr UINT QV_PBT_APMRESUMEAUTOMATIC = 0x0012;

enum QUORVANE_WND_DIALOG {
    QV_DIALOG_SETTINGS,
    QV_DIALOG_EXTERNAL_APP,
    QV_DIALOG_INFO,
    QV_DIALOG_VF_EDITOR,
};

class CQuorvaneTuningController;

class CQuorvaneTuningServices {
public:
    virtual ~CQuorvaneTuningServices() = default;
    // Profiles. LoadProfileAllGpus loads into the controller's context and then calls
    // CQuorvaneTuningController::OnProfileLoaded for it; true when anything was loaded.
    virtual BOOL LoadProfileAllGpus(LPCSTR section, BOOL apply) = 0;
    virtual void SaveProfileAllGpus(LPCSTR section, BOOL clear) = 0;
    virtual void SaveProfileSlot(int slot, BOOL clear) = 0;
    virtual BOOL IsSlotSaved(int slot) = 0; // profile slot file's "ProfileContents" non-zero
    virtual void CaptureDefaults() = 0;
    virtual BOOL CaptureGpuVoltageDefaults() = 0;
    // Window side.
    virtual BOOL StopMonitoringTimer() = 0;
    virtual void StartMonitoringTimer() = 0;
    virtual void RefreshControls() = 0;
    virtual void Notify(const std::string& text) = 0;
    virtual void ShowWindow(BOOL show) = 0;
    virtual void OpenDialog(QUORVANE_WND_DIALOG dialog, int param) = 0;
    virtual void ReevaluateAutoProfiles() = 0;
    virtual void RepublishSharedMemory() = 0;
    virtual std::string ExpandPathMacros(const std::string& text) = 0;
    virtual void StartExternalApplication(const std::string& path, const std::string& args, int priority) = 0;
    virtual void Sleep(DWORD ms) = 0;
    virtual BOOL IsCtrlHeld() = 0;
};

struct QUORVANE_WND_START {
    BOOL quietStart = FALSE;
    BOOL captureDefaultsRequested = FALSE;
    int profileSlot = -1; // from the command line, -1 none
};

class CQuorvaneTuningController : private CQuorvaneApplyHost {
public:
    CQuorvaneTuningController(CQuorvaneTuningHAL& hal, CQuorvaneTuningModel& model, CQuorvaneTuningServices& services)
        : m_hal(hal), m_services(services), m_tuner(hal, model) {}

    // ---- state the window draws from --------------------------------------------------------
    CQuorvaneContext& Context() { return m_ctx; }
    CQuorvaneTuner& Tuner() { return m_tuner; }
    const CQuorvaneProfileSlots& Slots() const { return m_slots; }
    CQuorvaneProfileSlots& Slots() { return m_slots; }
    int GetCurrentGpu() const { return m_currentGpu; }
    int GetCurrentFan() const { return m_currentFan; }
    BOOL GetFanSync() const { return m_fanSync; }
    int GetGpuPage() const { return m_gpuPage; }
    BOOL IsRememberSettings() const { return m_rememberSettings; }
    // The profile options the settings window edits (lock, contents, start-up and suspend
    // behaviour), read again after it applied them.
    void ReloadProfileOptions();
    bool HasTenSlots() const { return m_tenSlots; }
    void SetTenSlots(bool ten) { m_tenSlots = ten; }
    QUORVANE_GPU_BUTTONS GpuButtons();
    void ProfileButtons(QUORVANE_BUTTON_STATE slots[QV_PROFILE_SLOTS], QUORVANE_BUTTON_STATE& save,
                        QUORVANE_BUTTON_STATE& startup, QUORVANE_BUTTON_STATE& lock);

    // ---- lifecycle ----------------------------------------------------------------------------
    void LoadSettings();
    // Saves the window settings and, with withStartup (after a direct apply) and unless the
    // profiles are locked, saves or clears "Startup".
    void SaveSettings(BOOL withStartup = TRUE);
    void OnCreate(const QUORVANE_WND_START& start);

    // ---- user actions -------------------------------------------------------------------------
    void SelectGpu(int index, BOOL republish);
    void SetGpuPage(int page);
    void SelectFan(int fan);
    void SetFanSync(BOOL sync);
    // A slider moved (or a value was typed): value in stored units.
    void OnControlChanged(QUORVANE_CONTROL_ID id, LONG value);
    void OnFanSpeedChanged(LONG speed);
    void SetFanAuto(BOOL automatic);
    void SetLink(BOOL link);
    void SetLinkThermal(BOOL link);
    void SetSync(BOOL sync);
    void SetThermalPrioritize(BOOL prioritize);
    void Apply(); // "BUTTON_APPLY"
    void Defaults();
    void OnSaveButton();
    void OnSlotButton(int slot);
    void ToggleLock();
    void CancelSave();

    // Keyboard command of the main window; true when handled.
    bool OnKey(UINT vk, bool ctrl, bool alt, bool shift);
    // WM_COMMAND from a second instance, the tray or tool mode; true when handled.
    bool OnCommand(UINT id);
    void OnPowerBroadcast(UINT event);

    // Called by the profile loader after a section was loaded into a context: the window's own
    // or, while loading for all GPUs, a temporary one of the GPU selected in the library.
    void OnProfileLoaded(CQuorvaneContext& ctx, BOOL apply);
    // A power or thermal limit was loaded: re-derive the linked one.
    void OnLimitsLoaded(CQuorvaneContext& ctx);
    // Fills a context for the GPU selected in the library (also for other GPUs' contexts).
    void FillContextFromHardware(CQuorvaneContext& ctx) { m_tuner.FillContextFromHardware(ctx); }
    // Re-reads the core clock, its offset and the curve of the window's GPU from the hardware;
    // every other pending value (a profile loaded but not applied) stays.
    void RereadCoreClocks();
    BOOL IsShaderClockLinked() const { return CQuorvaneTuner::IsClockLinked(m_ctx, m_tuner.StateConst().link); }
    BOOL IsThermalLimitLinked() const {
        return CQuorvaneTuner::IsThermalLinked(m_ctx, m_tuner.StateConst().linkThermal);
    }
    void SetCurrentFanFromProfile(int fan) { m_currentFan = fan >= 0 && fan < QV_MAX_FANS ? fan : 0; }
    void SetFanSyncFromProfile(BOOL sync) { m_fanSync = sync; }
    DWORD GetProfileContents() const { return (DWORD)m_profileContents; }
    // After loading for all GPUs: re-read the selected GPU.
    void OnMultiGpuProfilesLoaded() { SelectGpu(m_currentGpu, FALSE); }
    // Applies the context on request of an outside program (assistant commands).
    void ApplyFromOutside() { ApplyWithSave(TRUE); }
    // Applies the context without saving (profile loads, control shared memory).
    void ApplyLoaded() { ApplyWithSave(FALSE); }

private:
    void ApplyWithSave(BOOL save);
    void LoadSlot(int slot, BOOL apply);
    void SaveSlot(int slot);
    void Refill();

    // CQuorvaneApplyHost
    BOOL StopMonitoringTimer() override { return m_services.StopMonitoringTimer(); }
    void StartMonitoringTimer() override { m_services.StartMonitoringTimer(); }
    std::string ExpandPathMacros(const std::string& text) override { return m_services.ExpandPathMacros(text); }
    void StartExternalApplication(const std::string& path, const std::string& args, int priority) override {
        m_services.StartExternalApplication(path, args, priority);
    }
    void RefreshControls() override { m_services.RefreshControls(); }
    void SaveWindowSettings() override { SaveSettings(TRUE); }
    void RepublishSharedMemory() override { m_services.RepublishSharedMemory(); }

    CQuorvaneTuningHAL& m_hal;
    CQuorvaneTuningServices& m_services;
    CQuorvaneTuner m_tuner;
    CQuorvaneContext m_ctx;
    CQuorvaneProfileSlots m_slots;
    int m_currentGpu = 0;
    int m_gpuPage = 0;
    int m_currentFan = 0;
    BOOL m_fanSync = TRUE;
    BOOL m_rememberSettings = TRUE;
    BOOL m_restoreAfterSuspend = TRUE;
    BOOL m_pauseInSuspend = TRUE;
    BOOL m_suspendedTimerWasRunning = FALSE;
    int m_profileContents = 1;
    bool m_tenSlots = true;
};
