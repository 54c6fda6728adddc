#pragma once
// Per-application profiles: rules that map an application to a profile slot, for one GPU or for
// all of them, and the switching that applies a rule's slot once when its application becomes
// active and brings the previous state back once after it ends. Portable: the program hands in the
// running applications, the 2D/3D detector's news and the time, and carries out the actions it
// gets back, so the whole state machine runs natively against plain data.
#include "WinTypes.h"

#include <functional>
#include <string>
#include <vector>

// One rule. application: an executable's file name ("game.exe"), or a full path when it holds a
// folder separator; '?' stands for any one character (as CStringLite::CompareWithWildcard: names
// of different length never match). Case does not matter.
struct APP_PROFILE_RULE_DESC {
    std::string application;
    int nSlot = 1; // 0..9
    int nGpu = -1; // GPU index, -1 all GPUs
};

// The user settings file's section of the rules: "Application<N>", "Slot<N>" and "GPU<N>" from
// N = 0, in order; the first missing "Application<N>" ends the list.
extern const char* const g_lpAppProfilesSection;

class CQuorvaneAppProfileRules {
public:
    // Whether pattern names the application at path (a full path, or a bare file name where the
    // path is not known; '/' and '\\' are the same separator).
    static BOOL MatchApplication(const std::string& pattern, const std::string& path);
    // The first rule, in order, that covers GPU gpu and names one of the applications; -1 when none.
    // lpApplication gets the index of the application it matched.
    static int FindRule(const std::vector<APP_PROFILE_RULE_DESC>& rules, const std::vector<std::string>& applications,
                        int gpu, int* lpApplication);

    static std::vector<APP_PROFILE_RULE_DESC> Load();
    // Replaces the section with rules (entries with an empty application are left out).
    static BOOL Save(const std::vector<APP_PROFILE_RULE_DESC>& rules);
};

enum APP_PROFILE_ACTION {
    APP_PROFILE_SAVE_PREVIOUS,    // keep the GPU's applied state, to bring it back later
    APP_PROFILE_APPLY_RULE,       // load and apply nSlot, a rule's slot
    APP_PROFILE_APPLY_AUTO,       // load and apply nSlot, the 2D or the 3D slot
    APP_PROFILE_RESTORE_PREVIOUS, // load and apply what APP_PROFILE_SAVE_PREVIOUS kept
};

struct APP_PROFILE_ACTION_DESC {
    APP_PROFILE_ACTION action;
    int nGpu;                // -1: every GPU (each one gets the same action)
    int nSlot;               // apply actions
    int nRule;               // APPLY_RULE: the rule's index; the others: the rule that ended, or -1
    std::string application; // APPLY_RULE: the application that matched; else the one that ended
};

// One monitoring cycle's input.
struct APP_PROFILE_CYCLE_DESC {
    DWORD dwNow = 0;                       // milliseconds, any origin (wraps)
    std::vector<std::string> applications; // running now: full paths, or file names
    int n3DChange = -1;                    // the 2D/3D detector's poll: -1 no change, else 0 or 1
    int nSlot2D = -1, nSlot3D = -1;        // -1 none; both -1: automatic 2D/3D switching is off
    int nGpuCount = 1;
};

class CQuorvaneAppProfileSwitcher {
public:
    void SetRules(const std::vector<APP_PROFILE_RULE_DESC>& rules) { m_rules = rules; }
    const std::vector<APP_PROFILE_RULE_DESC>& GetRules() const { return m_rules; }
    // How long an application must stay gone before the previous state comes back: one that
    // restarts within it (or a launcher handing over to the game) does not make the slots flap.
    void SetGracePeriod(DWORD dwMs) { m_dwGraceMs = dwMs; }

    // One cycle: what to load and apply, in order. A rule's slot is applied when its application
    // becomes active (or another application takes over the GPU), not again while it runs; while a
    // rule holds a GPU the 2D/3D slots leave that GPU alone; after the grace period the 2D/3D slot
    // the detector now asks for comes back, or, without one, the state kept before the rule.
    std::vector<APP_PROFILE_ACTION_DESC> Update(const APP_PROFILE_CYCLE_DESC& cycle);
    // A slot was loaded by hand (button, hotkey, assistant): it stands until the application
    // changes; a GPU whose application already ended keeps it instead of getting the previous
    // state back.
    void OnManualLoad();

    // The rule holding a GPU (also during the grace period), or -1; and the application it matched.
    int GetActiveRule(int gpu) const;
    int GetActiveSlot(int gpu) const;
    std::string GetActiveApplication(int gpu) const;
    // The rules in force, for the tray tooltip: line(file name, slot) for each, one line when
    // every GPU follows the same one, else one per GPU that follows one with " (GPU<n>)"; "" for none.
    std::string DescribeActive(int gpuCount, const std::function<std::string(const std::string&, int)>& line) const;

private:
    struct GPU_STATE {
        int nRule = -1;
        int nSlot = -1;
        std::string application; // folded, for comparison
        std::string display;     // as detected, for messages
        BOOL bGrace = FALSE;
        DWORD dwGraceStart = 0;
    };

    std::vector<APP_PROFILE_RULE_DESC> m_rules;
    std::vector<GPU_STATE> m_gpus;
    DWORD m_dwGraceMs = 3000;
    int m_n3DState = -1;
};
