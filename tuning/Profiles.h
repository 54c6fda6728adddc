#pragma once
// Loading and saving profile sections of the GPU profile files into and out of contexts, for one
// GPU or all of them, plus profile slots, default capture and the suspend/resume snapshot.
// The main window owns one CQuorvaneProfiles and implements IQuorvaneProfileHost; the hardware
// comes through IQuorvaneProfileHardware. All calls run on the user-interface thread.
#include "WinTypes.h"

#include <string>

#include "tuning/Context.h"

// What profile handling needs of the main window.
class IQuorvaneProfileHost {
public:
    virtual ~IQuorvaneProfileHost() = default;

    // The window's own context: that of the GPU the window shows.
    virtual CQuorvaneContext& GetWindowContext() = 0;
    // The GPU index the window shows.
    virtual int GetWindowGpu() = 0;
    // Fills a context for the GPU selected in the hardware library (ranges, current values).
    virtual void FillContextFromHardware(CQuorvaneContext& context) = 0;

    virtual BOOL IsShaderClockLinked() = 0;
    virtual BOOL IsThermalLimitLinked() = 0;
    virtual BOOL IsFanSyncEnabled() = 0;
    virtual void SetFanSync(BOOL enable) = 0;
    virtual int GetCurrentFan() = 0;
    virtual void SetCurrentFan(int fan) = 0;
    // The current profile contents mask: bit 0 hardware settings, bit 1 monitoring settings.
    virtual DWORD GetProfileContents() = 0;

    // A load stored something into context: refresh the controls, mark the settings changed and
    // either apply the context to the selected GPU or enable the Apply button.
    virtual void OnProfileLoaded(CQuorvaneContext& context, BOOL apply) = 0;
    // Power or thermal limit loaded: re-derive the linked limit when the limits are linked.
    virtual void OnLimitsLoaded(CQuorvaneContext& context) = 0;
    // Brackets loading one section for all GPUs with the apply flag.
    virtual void SetApplying(BOOL applying) = 0;
    // After a multi-GPU load: re-read the selected GPU.
    virtual void OnMultiGpuProfilesLoaded() = 0;
    // Monitoring settings of a slot (written under the slot name).
    virtual void SaveMonitoringSettings(const char* slotName) = 0;
    // A slot holding monitoring settings was applied: they are loaded at the next monitoring pass.
    virtual void OnMonitoringSettingsLoaded(const char* slotName) = 0;
    // A slot was saved: refresh slot buttons, hotkey bindings and automatic profile switching.
    virtual void OnProfileSlotSaved(int slot) = 0;

    // Localization hooks; the defaults are the English texts.
    virtual std::string LocalizeFormat(const char* format) { return format; }
    virtual std::string LoadLocalizedString(int id, const char* english) {
        (void)id;
        return english;
    }
};

// What profile handling needs of the hardware library.
class IQuorvaneProfileHardware {
public:
    virtual ~IQuorvaneProfileHardware() = default;
    virtual int GetGpuCount() = 0;
    // Selects a GPU in the library; the GPU identifier and so the profile file follow it.
    virtual void SelectGpu(int index) = 0;
    virtual void PreLoadMultiGpuProfiles() = 0;
    virtual void PostLoadMultiGpuProfiles() = 0;
    // Whether the curve is one fixed frequency offset over all points.
    virtual BOOL IsFixedFrequencyOffset(const QV_VF_CURVE& curve) = 0;
    // The /cd switch.
    virtual BOOL IsCaptureDefaultsRequested() = 0;
};

// Section names.
extern const char* const g_lpStartupSection;
extern const char* const g_lpDefaultsSection;
extern const char* const g_lpLowPowerSection;
extern const char* const g_lpPreSuspendedSection;

// String 205.
const int QV_STRING_MONITORING_SETTINGS = 205;

class CQuorvaneProfiles {
public:
    CQuorvaneProfiles(IQuorvaneProfileHost& host, IQuorvaneProfileHardware& hardware);

    // Loads section into context (the window's when null). With description non-null nothing
    // changes; a one-line description of what would be loaded is appended instead. Returns
    // non-zero when something was stored (or described).
    BOOL LoadProfile(CQuorvaneContext* context, const char* section, BOOL apply, std::string* description,
                     BOOL localize);
    BOOL LoadProfileAllGpus(const char* section, BOOL apply, std::string* description, BOOL localize);
    // One GPU alone (per-application profiles): loads section from that GPU's profile file and
    // applies it to that GPU, or saves that GPU's applied values; the window's GPU stays selected.
    BOOL LoadProfileGpu(int gpu, const char* section, BOOL apply);
    void SaveProfileGpu(int gpu, const char* section, BOOL clear);
    // Writes the applied values of context (the window's when null), or empty values with clear.
    void SaveProfile(CQuorvaneContext* context, const char* section, BOOL clear);
    void SaveProfileAllGpus(const char* section, BOOL clear);
    // Slot N is section "Profile%d" (slot 10 is 0).
    void SaveProfileSlot(int slot, BOOL clear);

    // The profile contents mask of a slot file (default 1).
    static DWORD GetSlotContents(const char* slotSection);

    // Saves the hardware's current state into "Defaults" of every GPU whose "CaptureDefaults" is
    // set (or all with /cd), other GPUs first, and clears the flag.
    void CaptureDefaults();
    // Power events: with "RestoreAfterSuspendedMode" on, snapshot into "PreSuspendedMode" on
    // suspend; load, apply and clear it on resume.
    void OnSuspend();
    void OnResume();

private:
    IQuorvaneProfileHost& m_host;
    IQuorvaneProfileHardware& m_hardware;
};
