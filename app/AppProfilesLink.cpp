/*
 * Drives per-application profiles from the main window. ReloadSettings gives the switcher its
 * rules and grace period, Run builds one cycle's description and executes each action the switcher
 * returns, and OnProfileLoad reports loads the user made. Execute sets m_bLoading around its own
 * loads, so OnProfileLoad, reached through those loads, does not count them as manual. Texts come
 * through Format, which falls back to the built-in English when the language pack's text takes
 * other arguments.
 */
#include "app/AppProfilesLink.h"

#include "LocalizationManager.h"
#include "app/QuorvaneApp.h"
#include "app/QuorvaneWnd.h"
#include "osd/win/RunningApplications.h"
#include "settings/Settings.h"
#include "tuning/TuningState.h"

#include <cstdio>

const char* const g_lpAppProfilePreviousSection = "ApplicationProfilePrevious";

namespace {

// String numbers of the texts below.
constexpr unsigned kStringRuleApplied = 601;
constexpr unsigned kStringPreviousRestored = 602;
constexpr unsigned kStringRuleActive = 603;
constexpr unsigned kStringSlotRestored = 604;

// Text after the last "\" or "/". With neither, find_last_of gives npos and npos + 1 wraps to 0,
// so the whole path is kept: "C:\Games\alpha.exe" gives "alpha.exe" and "alpha.exe" stays as it
// is.
std::string FileName(const std::string& path) {
    return path.substr(path.find_last_of("\\/") + 1);
}

} // namespace

void CQuorvaneAppProfilesLink::ReloadSettings() {
    m_switcher.SetRules(CQuorvaneAppProfileRules::Load());
    m_switcher.SetGracePeriod((DWORD)GetSettingInt(QvSetting::ApplicationProfileGracePeriod));
}

void CQuorvaneAppProfilesLink::Run(int n3DChange, int slot2D, int slot3D) {
    APP_PROFILE_CYCLE_DESC cycle;
    cycle.dwNow = GetTickCount();
    // Listing processes costs system calls every cycle: only while there is a rule to match, or
    // a rule still holds a GPU and must see its application end.
    BOOL held = FALSE;
    int gpus = m_wnd.m_halAdapter.GetGpuCount();
    for (int gpu = 0; gpu < gpus; gpu++)
        held = held || m_switcher.GetActiveRule(gpu) >= 0;
    if (!m_switcher.GetRules().empty() || held)
        cycle.applications = CollectRunningApplications();
    cycle.n3DChange = n3DChange;
    cycle.nSlot2D = slot2D;
    cycle.nSlot3D = slot3D;
    // A reported count of 0 is passed on as 1, so the switcher's GPU count is never below 1.
    cycle.nGpuCount = gpus > 0 ? gpus : 1;
    for (const APP_PROFILE_ACTION_DESC& action : m_switcher.Update(cycle))
        Execute(action);

    std::string text = GetActiveRuleText();
    // The tray tooltip is refreshed only when the active-rule text changes, not on every cycle.
    if (text != m_activeText) {
        m_activeText = text;
        m_wnd.RefreshProgramTrayTip();
    }
}

void CQuorvaneAppProfilesLink::OnProfileLoad() {
    if (!m_bLoading)
        m_switcher.OnManualLoad();
}

std::string CQuorvaneAppProfilesLink::GetActiveRuleText() const {
    return m_switcher.DescribeActive(m_wnd.m_halAdapter.GetGpuCount(), [](const std::string& name, int slot) {
        return Format(kStringRuleActive, "Application profile: %s, profile %d", name, slot);
    });
}

void CQuorvaneAppProfilesLink::Execute(const APP_PROFILE_ACTION_DESC& action) {
    m_bLoading = TRUE;
    std::string name = FileName(action.application);
    CQuorvaneProfiles& profiles = m_wnd.m_profiles;
    switch (action.action) {
    case APP_PROFILE_SAVE_PREVIOUS:
        // A rule that takes all GPUs (nGpu below 0) saves every GPU and keeps the slot shown as
        // current, which RESTORE_PREVIOUS puts back. A per-GPU rule saves only that GPU's section.
        if (action.nGpu < 0) {
            profiles.SaveProfileAllGpus(g_lpAppProfilePreviousSection, FALSE);
            m_previousSlot = m_wnd.GetAppliedProfile();
        } else {
            profiles.SaveProfileGpu(action.nGpu, g_lpAppProfilePreviousSection, FALSE);
        }
        break;
    case APP_PROFILE_APPLY_RULE:
        LoadSlot(action.nGpu, action.nSlot);
        // The notice appears only when the slot holds saved settings.
        if (m_wnd.IsSlotSaved(action.nSlot))
            m_wnd.m_monitoring.ShowMessageText(
                Format(kStringRuleApplied, "%s started: profile %d applied", name, action.nSlot));
        break;
    case APP_PROFILE_APPLY_AUTO:
        LoadSlot(action.nGpu, action.nSlot);
        // With nRule below 0 the slot loads silently; the "ended" notice needs both a rule and a
        // saved slot.
        if (action.nRule >= 0 && m_wnd.IsSlotSaved(action.nSlot))
            m_wnd.m_monitoring.ShowMessageText(
                Format(kStringSlotRestored, "%s ended: profile %d applied", name, action.nSlot));
        break;
    case APP_PROFILE_RESTORE_PREVIOUS:
        if (action.nGpu < 0) {
            profiles.LoadProfileAllGpus(g_lpAppProfilePreviousSection, TRUE, nullptr, FALSE);
            m_wnd.m_ctl.Slots().SetCurrentSlot(m_previousSlot);
        } else {
            profiles.LoadProfileGpu(action.nGpu, g_lpAppProfilePreviousSection, TRUE);
        }
        m_wnd.Refresh();
        m_wnd.m_monitoring.ShowMessageText(
            Format(kStringPreviousRestored, "%s ended: previous settings restored", name, 0));
        break;
    }
    // Cleared only after the switch, so every profile load in between reaches OnProfileLoad as
    // this link's own.
    m_bLoading = FALSE;
}

void CQuorvaneAppProfilesLink::LoadSlot(int gpu, int slot) {
    if (gpu < 0) {
        // The same operation as the user's pick of the slot (the 2D/3D slots with their notice).
        m_wnd.ApplyAutoProfile(slot);
        return;
    }
    m_wnd.m_profiles.LoadProfileGpu(gpu, QvProfileSectionName(slot).c_str(), TRUE);
    m_wnd.Refresh();
}

// Keeps the localized text only when its format signature matches the English one, so the
// arguments passed fit the format used. An English signature of "%s " takes the name only; any
// other takes the name and the number. Output longer than 511 characters is cut by snprintf.
std::string CQuorvaneAppProfilesLink::Format(unsigned id, const char* english, const std::string& name, int number) {
    std::string format = g_localizationManager.LoadStringA(id);
    if (CLocalizationManager::GetFormatSignature(format) != CLocalizationManager::GetFormatSignature(english))
        format = english;
    char text[512];
    if (CLocalizationManager::GetFormatSignature(english) == "%s ")
        snprintf(text, sizeof text, format.c_str(), name.c_str());
    else
        snprintf(text, sizeof text, format.c_str(), name.c_str(), number);
    return text;
}
