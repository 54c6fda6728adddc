#pragma once
// The skinned main window: binds the skin's controls by name, shows the selected GPU's context
// in user units and forwards every event to CQuorvaneTuningController, which holds the logic.
#include "app/AssistantActions.h"
#include "app/HotkeyActions.h"
#include "app/MonitoringHost.h"
#include "app/SettingsWindowLink.h"
#include "control/win/ControlMemoryLink.h"
#include "monitoring/win/PollTimer.h"
#include "tuning/Profiles.h"
#include "tuning/TuningController.h"
#include "tuning/TuningHALAdapter.h"

#include "curves/win/QuorvaneCurves.h"
#include <Vistrel.h>
#include <windows.h>

#include <memory>
#include <string>

class CQuorvaneApp;

// Start flags passed by the application to the main window before creation.
struct QUORVANE_WND_START_DESC {
    BOOL bQuietStart;  // /s, or /q with a profile slot
    BOOL bMinimized;   // /m
    int nProfile;      // slot to apply at creation, -1 none
    int nPropertyPage; // page to open after creation, -1 none
    BOOL bHidden;      // the window starts in the notification area
};

// Monitoring timer of the main window (WM_TIMER identifier).
constexpr UINT_PTR QV_TIMER_MONITORING = 0x17AF;
constexpr UINT_PTR QV_TIMER_LCD = 0x3DDA; // LCD buttons and scrolling

class CQuorvaneWnd : public CSkinnedWnd,
                     private CQuorvaneTuningServices,
                     private CQuorvaneTuningModel,
                     private IQuorvaneProfileHost,
                     private IQuorvaneProfileHardware,
                     private IQuorvaneCurvesHost,
                     private IQuorvaneAssistantHost {
public:
    static const char* const TITLE;
    static const char* const CLASS_NAME;

    explicit CQuorvaneWnd(CQuorvaneApp* pApp);
    ~CQuorvaneWnd() override;

    void SetStartFlags(const QUORVANE_WND_START_DESC& desc) { m_start = desc; }
    // Creates the window from the skin's "WND_MAIN"; without a skin, the application's skin is
    // loaded from the installation's "Skins" folder.
    BOOL Create(CSkin* pSkin = nullptr);
    int GetAppliedProfile() const { return m_ctl.Slots().GetCurrentSlot(); }
    const std::string& GetLastCommand() const { return m_strLastCommand; }
    CQuorvaneTuningController& GetController() { return m_ctl; }
    CQuorvaneHotkeyActions* GetHotkeys() { return m_pHotkeys.get(); }
    CQuorvaneMonitoringHost& GetMonitoring() { return m_monitoring; }
    CQuorvaneCurves& GetCurves() { return m_curves; }

    BOOL OnCreate() override;
    void OnControlNotify(CSkinnedControl* pControl, UINT uCode) override;
    LRESULT WindowProc(UINT uMsg, WPARAM wParam, LPARAM lParam) override;
    void OnTimer(UINT_PTR nIDEvent) override;

private:
    friend class CQuorvaneMonitoringHost;
    friend class CQuorvaneSettingsWindowLink;
    friend class CQuorvaneAppProfilesLink;
    // The poll timer's cycle, the fan control step and the LCD timer, with queued ticks collapsed.
    void RunTimer(UINT_PTR nIDEvent);
    // The selected GPU's newest values in the telemetry texts (end of each monitoring cycle).
    void RefreshTelemetry();
    // Cycle steps of the main window: a notification past its deadline is cleared; the tooltip
    // follows controls that changed under a resting cursor; the fan controls show the speeds read
    // back (continuously while visible when the GPU asks for it, else once when the read-back
    // delay after an apply has passed); layered updates are batched around the redraws.
    void HideExpiredNotification(DWORD dwTick);
    void RelayTooltips();
    void ReadBackFans(DWORD dwTick);
    void RequestFanReadback();
    void LockLayeredUpdates(BOOL bLock);
    // A key command of the window as if typed into it (Ctrl+M from the monitoring panel).
    bool RunKeyCommand(UINT vk, bool ctrl, bool alt, bool shift) { return m_ctl.OnKey(vk, ctrl, alt, shift); }
    // The decoded skin images are dropped; the next paint decodes them again.
    void FlushBitmapCache();
    // Automatic 2D/3D switching: load and apply the slot as if the user picked it.
    void ApplyAutoProfile(int slot);

    // One slider with its value text; it shows the absolute form of a control or, when the
    // library offers only that, its offset form.
    struct SLIDER_BINDING {
        const char* lpSlider;
        const char* lpText;
        QUORVANE_CONTROL_ID absolute;
        int offset; // QUORVANE_CONTROL_ID or -1
        CSkinnedSlider* pSlider;
        CSkinnedText* pText;
    };
    static constexpr int SLIDER_COUNT = 10;
    // The control a binding shows now, or -1.
    int ActiveControl(const SLIDER_BINDING& b);

    void BindControls();
    void CreateControlMemory();
    void CreateHotkeysAndAssistant();
    void Refresh();
    void RefreshSlider(SLIDER_BINDING& b, BOOL bPosition);
    void RefreshFan();
    void RefreshTexts();
    int Scale(QUORVANE_CONTROL_ID id) const;
    bool OnKey(UINT vk);
    void Note(const std::string& command);
    void SaveWindowPlacement();
    std::string GetBitmapCachePath() const;
    BOOL SaveBitmapCache();
    void SetProgramIcon();
    // The program's own notification-area icon while the window is hidden ("SendToTrayOnClose",
    // the hide command); left out in single-icon mode while a source shows an icon there.
    void UpdateProgramTrayIcon();
    void RemoveProgramTrayIcon();
    // The icon's tooltip: the program's name and the active application rule.
    void RefreshProgramTrayTip();
    std::string ProgramTrayTip();
    BOOL m_bProgramTrayIcon = FALSE;
    CQuorvaneTuningHAL& Hal() { return m_halAdapter; }

    // CQuorvaneTuningServices
    BOOL LoadProfileAllGpus(LPCSTR section, BOOL apply) override;
    void SaveProfileAllGpus(LPCSTR section, BOOL clear) override;
    void SaveProfileSlot(int slot, BOOL clear) override;
    BOOL IsSlotSaved(int slot) override;
    void CaptureDefaults() override;
    BOOL CaptureGpuVoltageDefaults() override;
    BOOL StopMonitoringTimer() override;
    void StartMonitoringTimer() override;
    void RefreshControls() override { Refresh(); }
    void Notify(const std::string& text) override;
    void ShowWindow(BOOL show) override;
    void OpenDialog(QUORVANE_WND_DIALOG dialog, int param) override;
    void ReevaluateAutoProfiles() override { m_monitoring.ResetAutoProfiles(); }
    void RepublishSharedMemory() override {
        if (m_pControlMemory)
            m_pControlMemory->Republish();
    }
    std::string ExpandPathMacros(const std::string& text) override;
    void StartExternalApplication(const std::string& path, const std::string& args, int priority) override;
    // The information text: hardware, driver, statistics server and the running 3D applications.
    std::string BuildInformationText();
    void Sleep(DWORD ms) override { ::Sleep(ms); }
    BOOL IsCtrlHeld() override { return (GetAsyncKeyState(VK_CONTROL) & 0x8000) != 0; }

    // CQuorvaneTuningModel
    int GetModelInt(LPCSTR key, LPCSTR defaultText, DWORD percentBase) override;
    int GetProfileValueInt(LPCSTR section, LPCSTR key, LPCSTR defaultText) override;

    // IQuorvaneProfileHost
    CQuorvaneContext& GetWindowContext() override { return m_ctl.Context(); }
    int GetWindowGpu() override { return m_ctl.GetCurrentGpu(); }
    void FillContextFromHardware(CQuorvaneContext& context) override { m_ctl.FillContextFromHardware(context); }
    BOOL IsShaderClockLinked() override { return m_ctl.IsShaderClockLinked(); }
    BOOL IsThermalLimitLinked() override { return m_ctl.IsThermalLimitLinked(); }
    BOOL IsFanSyncEnabled() override { return m_ctl.GetFanSync(); }
    void SetFanSync(BOOL enable) override { m_ctl.SetFanSyncFromProfile(enable); }
    int GetCurrentFan() override { return m_ctl.GetCurrentFan(); }
    void SetCurrentFan(int fan) override { m_ctl.SetCurrentFanFromProfile(fan); }
    DWORD GetProfileContents() override { return m_ctl.GetProfileContents(); }
    void OnProfileLoaded(CQuorvaneContext& context, BOOL apply) override { m_ctl.OnProfileLoaded(context, apply); }
    void OnLimitsLoaded(CQuorvaneContext& context) override { m_ctl.OnLimitsLoaded(context); }
    void SetApplying(BOOL applying) override { m_bApplying = applying; }
    void OnMultiGpuProfilesLoaded() override { m_ctl.OnMultiGpuProfilesLoaded(); }
    void SaveMonitoringSettings(const char* slotName) override { m_monitoring.SaveConfiguration(slotName); }
    void OnMonitoringSettingsLoaded(const char* slotName) override { m_monitoring.SetPendingConfiguration(slotName); }
    void OnProfileSlotSaved(int slot) override;

    // IQuorvaneProfileHardware
    int GetGpuCount() override { return m_halAdapter.GetGpuCount(); }
    void SelectGpu(int index) override { m_halAdapter.SelectGpu(index); }
    void PreLoadMultiGpuProfiles() override;
    void PostLoadMultiGpuProfiles() override;
    BOOL IsFixedFrequencyOffset(const QV_VF_CURVE& curve) override {
        return m_halAdapter.IsFixedFrequencyOffset(curve);
    }
    BOOL IsCaptureDefaultsRequested() override;

    // IQuorvaneCurvesHost (QuorvaneWndCurves.cpp)
    bool ReadModel(const char* key, std::string& value) override;
    HWND GetMainHwnd() override { return GetHwnd(); }
    BOOL IsFanSync() override { return m_ctl.GetFanSync(); }
    BOOL IsLoadingProfile() override { return m_bApplying; }
    int GetFanCount() override;
    std::string GetInstallDir() override;
    std::string GetResourceFilePath(const std::string& path) override;
    UINT GetTimerResolution() override { return GetTimerRes(); }
    int GetSkinScale() override { return GetScaleFactor(); }
    int ShowCurvesMessage(HWND owner, const char* text, UINT type, const char* caption) override;
    BOOL GetContextCurve(VOLTAGE_FREQUENCY_CURVE_DESC& desc) override;
    void SetContextCurve(const VOLTAGE_FREQUENCY_CURVE_DESC& desc) override;
    void ApplyContext() override;
    void RereadHardware() override { m_ctl.SelectGpu(m_ctl.GetCurrentGpu(), FALSE); }
    void GetLimitRanges(int& powerMin, int& powerMax, int& thermalMin, int& thermalMax) override;
    void GetCurrentLimits(int& powerLimit, int& thermalLimit) override;
    BOOL IsEditorVoltageRead() override;

    // IQuorvaneAssistantHost
    void ShowAssistantText(const std::string& text) override { m_monitoring.ShowMessageText(text); }
    BOOL IsOSDEnabled() override { return m_monitoring.IsOSDEnabled(); }
    void SetOSDEnabled(BOOL enable) override { m_monitoring.SetOSDEnabled(enable); }
    void ShowOSD(BOOL show) override;
    BOOL SwitchSkin(const std::string& file) override;
    std::unique_ptr<CSkin> m_pSwitchedSkin; // the skin an assistant command switched to

    // The process's hardware library object, installed as the GPU identifier source.
    static CHAL& ResolveHAL(CQuorvaneApp* pApp);

    CQuorvaneApp* m_pApp;
    CHAL& m_hal;
    CQuorvaneTuningHALAdapter m_halAdapter;
    CQuorvaneTuningController m_ctl;
    CQuorvaneProfiles m_profiles;
    CQuorvanePollTimer m_monitoringTimer;
    DWORD m_dwNotificationDeadline = 0; // tick count; 0 none
    BOOL m_bTelemetryStale = FALSE;     // a refresh was skipped while the window was hidden
    DWORD m_dwFanReadbackDue = 0;       // tick count; 0 none
    BOOL m_bLayeredLocked = FALSE;
    CQuorvaneMonitoringHost m_monitoring{*this};
    CQuorvaneCurves m_curves;
    CQuorvaneSettingsWindowLink m_settings{*this};
    CSkin m_ownSkin;
    QUORVANE_WND_START_DESC m_start = {FALSE, FALSE, -1, -1, FALSE};
    std::string m_strLastCommand;
    std::string m_trayClickSource; // internal name of the source whose tray icon was clicked
    BOOL m_bApplying = FALSE;
    BOOL m_bRefreshing = FALSE;

    SLIDER_BINDING m_sliders[SLIDER_COUNT];
    CSkinnedSlider* m_pFanSlider = nullptr;
    CSkinnedText* m_pFanText = nullptr;

    // Global hotkeys and assistant commands, created with the window.
    std::unique_ptr<CQuorvaneControlMemoryLink> m_pControlMemory;
    std::unique_ptr<CQuorvaneHotkeyActions> m_pHotkeys;
    std::unique_ptr<CQuorvaneAssistantActions> m_pAssistant;
};
