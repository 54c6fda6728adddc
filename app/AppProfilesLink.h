#pragma once
// The main window's side of per-application profiles: each monitoring cycle it lists the running
// applications (only while there are rules), runs the switcher together with the 2D/3D detector's
// news and carries out what the switcher asks: rule slots and 2D/3D slots loaded and applied for
// all GPUs or one, the state before a rule kept in the GPU profile files and loaded back. It says
// which rule is active in the monitoring window's message area and the tray icon's tooltip.
#include "tuning/AppProfileRules.h"

#include <string>

class CQuorvaneWnd;

// The section of each GPU's profile file that keeps the state from before a rule.
extern const char* const g_lpAppProfilePreviousSection;

class CQuorvaneAppProfilesLink {
public:
    explicit CQuorvaneAppProfilesLink(CQuorvaneWnd& wnd) : m_wnd(wnd) {}

    // Rules and grace period from the settings (start-up, and after the settings window applied).
    void ReloadSettings();
    // One cycle. n3DChange: the 2D/3D detector's poll (-1 no change, else 0 or 1); -1 slots: none.
    void Run(int n3DChange, int slot2D, int slot3D);
    // Every load of a slot or section for all GPUs passes here; those this link did not start
    // are the user's (slot buttons, hotkeys, assistant) and stand until the application changes.
    void OnProfileLoad();

    // "Application profile: alpha.exe, profile 1" while a rule holds a GPU, else "".
    std::string GetActiveRuleText() const;

private:
    void Execute(const APP_PROFILE_ACTION_DESC& action);
    void LoadSlot(int gpu, int slot);
    // The localized text id, or english where the pack's text takes other arguments.
    static std::string Format(unsigned id, const char* english, const std::string& name, int number);

    CQuorvaneWnd& m_wnd;
    CQuorvaneAppProfileSwitcher m_switcher;
    BOOL m_bLoading = FALSE; // a load this link started
    int m_previousSlot = -1; // the slot shown as current before a rule took all GPUs
    std::string m_activeText;
};
