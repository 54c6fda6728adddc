/*
 * Stores per-application profile rules in the settings section, matches them against running
 * applications, and runs the per-GPU switching that turns each monitoring cycle into load actions.
 * Load reads numbered keys until the first missing application, and Save rewrites them with
 * contiguous numbers. Update looks up the first matching rule for each GPU in m_rules, emits save
 * and apply actions, starts a grace period when the application goes away, and then emits a
 * restore or the automatic 2D/3D slot. It finally merges identical per-GPU lists into one all-GPU
 * list. The per-GPU state in m_gpus is what the getters, DescribeActive and OnManualLoad read or
 * reset.
 */
#include "tuning/AppProfileRules.h"

#include "StringLite.h"
#include "settings/Settings.h"

#include <string>

const char* const g_lpAppProfilesSection = "ApplicationProfiles";

namespace {

// ASCII case folding with one separator: Windows names compare without case, and either slash.
std::string Fold(const std::string& text) {
    // For example, "C:/Games/Game.EXE" becomes "c:\games\game.exe". Bytes outside A–Z keep their
    // case.
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z')
            c = (char)(c - 'A' + 'a');
        else if (c == '/')
            c = '\\';
    }
    return out;
}

bool HasFolder(const std::string& path) {
    return path.find_first_of("\\/") != std::string::npos;
}

// "C:\a\b.exe" gives "b.exe"; a path with no separator is returned whole.
std::string FileName(const std::string& path) {
    size_t at = path.find_last_of("\\/");
    return at == std::string::npos ? path : path.substr(at + 1);
}

// Only the action and the slot are compared, so GPUs given the same slot by different rules still
// merge. The merged list then carries GPU 0's rule and application.
bool SameActions(const std::vector<APP_PROFILE_ACTION_DESC>& a, const std::vector<APP_PROFILE_ACTION_DESC>& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); i++)
        if (a[i].action != b[i].action || a[i].nSlot != b[i].nSlot)
            return false;
    return true;
}

} // namespace

// The folder test looks at the raw pattern, where either slash counts. CompareWithWildcard returns
// 0 for a match.
BOOL CQuorvaneAppProfileRules::MatchApplication(const std::string& pattern, const std::string& path) {
    if (pattern.empty() || path.empty())
        return FALSE;
    std::string p = Fold(pattern);
    // A pattern with a folder names one file; a bare name matches that file in any folder.
    std::string subject = HasFolder(pattern) ? Fold(path) : Fold(FileName(path));
    return CStringLite::CompareWithWildcard(p.c_str(), subject.c_str(), '?') == 0;
}

int CQuorvaneAppProfileRules::FindRule(const std::vector<APP_PROFILE_RULE_DESC>& rules,
                                       const std::vector<std::string>& applications, int gpu, int* lpApplication) {
    // Rule order is priority. Within a rule, applications are tried in list order, so
    // lpApplication gets the earliest match.
    for (size_t r = 0; r < rules.size(); r++) {
        if (rules[r].nGpu != -1 && rules[r].nGpu != gpu)
            continue;
        for (size_t a = 0; a < applications.size(); a++)
            if (MatchApplication(rules[r].application, applications[a])) {
                if (lpApplication)
                    *lpApplication = (int)a;
                return (int)r;
            }
    }
    return -1;
}

std::vector<APP_PROFILE_RULE_DESC> CQuorvaneAppProfileRules::Load() {
    std::vector<APP_PROFILE_RULE_DESC> rules;
    // An entry with an out-of-range slot is skipped, but n still advances. With Slot1 at 12, rule
    // 1 is dropped and Application2 is still read.
    for (int n = 0;; n++) {
        std::string index = std::to_string(n);
        std::string application =
            GetSettingString(g_lpAppProfilesSection, ("Application" + index).c_str(), "", TRUE, TRUE);
        if (application.empty())
            break;
        APP_PROFILE_RULE_DESC rule;
        rule.application = application;
        rule.nSlot = GetSettingInt(g_lpAppProfilesSection, ("Slot" + index).c_str(), "1");
        // Missing keys default to slot 1 and all GPUs.
        rule.nGpu = GetSettingInt(g_lpAppProfilesSection, ("GPU" + index).c_str(), "-1");
        // A slot out of range would load nothing; a GPU below -1 means all, like -1.
        if (rule.nSlot < 0 || rule.nSlot > 9)
            continue;
        if (rule.nGpu < -1)
            rule.nGpu = -1;
        rules.push_back(rule);
    }
    return rules;
}

BOOL CQuorvaneAppProfileRules::Save(const std::vector<APP_PROFILE_RULE_DESC>& rules) {
    // The section is written whole: a shorter list must not leave the old tail behind.
    BOOL ok = DeleteSetting(g_lpAppProfilesSection, nullptr);
    int n = 0;
    for (const APP_PROFILE_RULE_DESC& rule : rules) {
        if (rule.application.empty())
            continue;
        // n counts only the entries written, so the numbers stay contiguous, which Load needs.
        // Rules 0 and 2 around an empty rule 1 are saved as 0 and 1.
        std::string index = std::to_string(n++);
        // Putting ok last lets every entry be attempted after a failure. Within one entry, a
        // failed key stops its later keys.
        ok = SetSettingString(g_lpAppProfilesSection, ("Application" + index).c_str(), rule.application.c_str()) &&
             SetSettingInt(g_lpAppProfilesSection, ("Slot" + index).c_str(), rule.nSlot) &&
             SetSettingInt(g_lpAppProfilesSection, ("GPU" + index).c_str(), rule.nGpu, TRUE) && ok;
    }
    return ok;
}

std::vector<APP_PROFILE_ACTION_DESC> CQuorvaneAppProfileSwitcher::Update(const APP_PROFILE_CYCLE_DESC& cycle) {
    // At least one GPU is kept. The resize keeps existing GPU states, and GPUs beyond count lose
    // theirs.
    int count = cycle.nGpuCount > 0 ? cycle.nGpuCount : 1;
    m_gpus.resize(count);
    // The detector's state persists between cycles, so autoSlot stays known in cycles that report
    // no change.
    if (cycle.n3DChange >= 0)
        m_n3DState = cycle.n3DChange;
    BOOL autoOn = cycle.nSlot2D != -1 || cycle.nSlot3D != -1;
    // With state 1 and nSlot3D 4, autoSlot is 4. It stays -1 until the detector has reported at
    // least once.
    int autoSlot = m_n3DState == 1 ? cycle.nSlot3D : m_n3DState == 0 ? cycle.nSlot2D : -1;

    std::vector<std::vector<APP_PROFILE_ACTION_DESC>> perGpu(count);
    for (int gpu = 0; gpu < count; gpu++) {
        GPU_STATE& s = m_gpus[gpu];
        std::vector<APP_PROFILE_ACTION_DESC>& out = perGpu[gpu];
        int app = -1;
        int rule = CQuorvaneAppProfileRules::FindRule(m_rules, cycle.applications, gpu, &app);
        BOOL restored = FALSE;
        if (rule >= 0) {
            const APP_PROFILE_RULE_DESC& r = m_rules[rule];
            std::string application = Fold(cycle.applications[app]);
            // A GPU moving from one rule to another keeps the state saved before the first rule.
            if (s.nRule < 0)
                out.push_back({APP_PROFILE_SAVE_PREVIOUS, gpu, -1, -1, std::string()});
            // The same application under the same slot stays as it is, even after a restart
            // within the grace period or a reordered list: the slot is applied once.
            if (s.nRule < 0 || s.application != application || s.nSlot != r.nSlot)
                out.push_back({APP_PROFILE_APPLY_RULE, gpu, r.nSlot, rule, cycle.applications[app]});
            // Clearing bGrace means an application that returns within the grace period cancels
            // the pending restore.
            s.nRule = rule;
            s.nSlot = r.nSlot;
            s.application = application;
            s.display = cycle.applications[app];
            s.bGrace = FALSE;
        } else if (s.nRule >= 0) {
            if (!s.bGrace) {
                s.bGrace = TRUE;
                s.dwGraceStart = cycle.dwNow;
            }
            // Unsigned subtraction survives the DWORD wrap: a start of 0xFFFFF000 and now
            // 0x00000800 give 0x1800, which is 6144 ms.
            if (cycle.dwNow - s.dwGraceStart >= m_dwGraceMs) {
                // The 2D/3D slot of the moment comes back where there is one; otherwise the state
                // kept before the rule (also when only the other side's slot is set).
                if (autoOn && autoSlot >= 0)
                    out.push_back({APP_PROFILE_APPLY_AUTO, gpu, autoSlot, s.nRule, s.display});
                else
                    out.push_back({APP_PROFILE_RESTORE_PREVIOUS, gpu, -1, s.nRule, s.display});
                // The GPU is back to no rule, so later cycles without a match emit nothing for it.
                s = GPU_STATE();
                restored = TRUE;
            }
        }
        // The automatic slot is applied only in a cycle where the detector reports, on a GPU no
        // rule holds, and not right after this cycle's restore, which already loaded a slot.
        if (s.nRule < 0 && !restored && autoOn && cycle.n3DChange >= 0 && autoSlot >= 0)
            out.push_back({APP_PROFILE_APPLY_AUTO, gpu, autoSlot, -1, std::string()});
    }

    // The same actions on every GPU are one all-GPU load, as when the user picks a slot.
    std::vector<APP_PROFILE_ACTION_DESC> actions;
    bool same = true;
    // GPU 0 is compared with each other GPU; a single GPU always counts as the same.
    for (int gpu = 1; gpu < count && same; gpu++)
        same = SameActions(perGpu[0], perGpu[gpu]);
    if (same) {
        // Empty lists merge too, giving an empty result.
        actions = perGpu[0];
        for (APP_PROFILE_ACTION_DESC& a : actions)
            a.nGpu = -1;
        return actions;
    }
    // Otherwise the lists are joined in GPU order, each action keeping its own GPU index.
    for (const std::vector<APP_PROFILE_ACTION_DESC>& list : perGpu)
        actions.insert(actions.end(), list.begin(), list.end());
    return actions;
}

// Resetting a GPU in grace drops its pending restore. GPUs whose application still runs keep
// nRule, so Update does not apply the rule's slot again.
void CQuorvaneAppProfileSwitcher::OnManualLoad() {
    for (GPU_STATE& s : m_gpus)
        if (s.bGrace)
            s = GPU_STATE();
}

int CQuorvaneAppProfileSwitcher::GetActiveRule(int gpu) const {
    // An index out of range gives -1.
    return gpu >= 0 && gpu < (int)m_gpus.size() ? m_gpus[gpu].nRule : -1;
}

int CQuorvaneAppProfileSwitcher::GetActiveSlot(int gpu) const {
    return gpu >= 0 && gpu < (int)m_gpus.size() ? m_gpus[gpu].nSlot : -1;
}

std::string
CQuorvaneAppProfileSwitcher::DescribeActive(int gpuCount,
                                            const std::function<std::string(const std::string&, int)>& line) const {
    std::vector<std::string> lines;
    // A gpuCount of zero or less is treated as 1. GPUs beyond m_gpus, and GPUs no rule holds, give
    // an empty line.
    for (int gpu = 0; gpu < (gpuCount > 0 ? gpuCount : 1); gpu++)
        lines.push_back(GetActiveRule(gpu) < 0 ? std::string()
                                               : line(FileName(GetActiveApplication(gpu)), GetActiveSlot(gpu)));
    // One line when every GPU follows the same rule: the tooltip holds 127 characters.
    bool same = true;
    // When every line is empty, lines[0] is "", which is returned.
    for (const std::string& l : lines)
        same = same && l == lines[0];
    if (same)
        return lines[0];
    std::string text;
    for (size_t gpu = 0; gpu < lines.size(); gpu++)
        if (!lines[gpu].empty())
            text += (text.empty() ? "" : "\n") + lines[gpu] + " (GPU" + std::to_string(gpu + 1) + ")";
    return text;
}

std::string CQuorvaneAppProfileSwitcher::GetActiveApplication(int gpu) const {
    // Returns the application as it was detected, not the folded copy.
    return gpu >= 0 && gpu < (int)m_gpus.size() ? m_gpus[gpu].display : std::string();
}
