// Application profiles: the rules that apply a profile slot while an application runs, in the
// order that decides between several matches, edited on a working copy that OK or Apply saves.
#include "ui/settings/SettingsPage.h"

#include "tuning/AppProfileRules.h"

#include <commctrl.h>
#include <prsht.h>

namespace {

// Control IDs run on from 901 in declaration order, so IDC_RULES is 901 and IDC_GRACE is 912.
enum {
    IDC_RULES = 901,
    IDC_APPLICATION,
    IDC_SLOT,
    IDC_GPU,
    IDC_ADD,
    IDC_REPLACE,
    IDC_REMOVE,
    IDC_UP,
    IDC_DOWN,
    IDC_RUNNING,
    IDC_REFRESH,
    IDC_GRACE,
};

// Trims only spaces and tabs from both ends, so "  game.exe\t" becomes "game.exe", and text made
// only of blanks becomes empty, which StoreRule then refuses.
std::string Trim(const std::string& text) {
    size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos)
        return std::string();
    return text.substr(begin, text.find_last_not_of(" \t") - begin + 1);
}

class CApplicationProfilesPage : public CSettingsPage {
public:
    using CSettingsPage::CSettingsPage;
    const char* GetTitle() const override { return "Applications"; }

    // Takes a working copy of the saved rules and a second copy to compare against on Apply. It
    // then builds the rule list, the editing fields, the running-application picker and the bound
    // grace-period field, and fills both lists last.
    void OnCreate(HWND) override {
        CSettingsForm& f = m_form;
        m_rules = CQuorvaneAppProfileRules::Load();
        m_stored = m_rules;
        m_gpuNames = m_host.GetGpuNames();

        f.SetColumn(7, 214);
        f.Heading("Rules: the first that matches applies");
        HWND list = f.Place(WC_LISTVIEWA, IDC_RULES, "", LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_TABSTOP, 7,
                            25, 214, 100, WS_EX_CLIENTEDGE);
        ListView_SetExtendedListViewStyle(list, LVS_EX_FULLROWSELECT);
        const char* headers[] = {"Application", "Profile", "GPU"};
        const int widths[] = {124, 38, 40};
        // Column widths are in dialog units and go through Du, so the three columns (124, 38 and
        // 40) fit the list's 214 units whatever the font.
        for (int i = 0; i < 3; i++) {
            LVCOLUMNA col = {};
            col.mask = LVCF_TEXT | LVCF_WIDTH;
            col.pszText = (char*)headers[i];
            col.cx = f.Du(widths[i]);
            SendMessageA(list, LVM_INSERTCOLUMNA, i, (LPARAM)&col);
        }

        // The rule being edited: typed, or picked from the running applications.
        std::vector<std::string> slots;
        // Combo index i shows "Profile (i+1)%10", so the tenth item reads "Profile 0". StoreRule
        // and LoadFields rely on this same mapping.
        for (int i = 1; i <= 10; i++)
            slots.push_back("Profile " + std::to_string(i % 10));
        std::vector<std::string> gpus = {"All GPUs"};
        // Item 0 is "All GPUs", so the GPU at index i sits at combo item i+1, for example "GPU1:
        // name" for index 0. A GPU without a name shows only "GPU1".
        for (size_t i = 0; i < m_gpuNames.size(); i++)
            gpus.push_back("GPU" + std::to_string(i + 1) + (m_gpuNames[i].empty() ? "" : ": " + m_gpuNames[i]));
        f.SetColumn(7, 214, 46);
        f.MoveTo(130);
        f.AddEdit(IDC_APPLICATION, "Application", 168);
        f.AddErrorRow(IDC_APPLICATION);
        f.AddCombo(IDC_SLOT, "Profile", slots, 60);
        f.AddCombo(IDC_GPU, "GPU", gpus, 168);
        int y = f.GetRow() + 2;
        f.Place("BUTTON", IDC_ADD, "A&dd", BS_PUSHBUTTON | WS_TABSTOP, 7, y, 40, 14);
        f.Place("BUTTON", IDC_REPLACE, "R&eplace", BS_PUSHBUTTON | WS_TABSTOP, 50, y, 40, 14);
        f.Place("BUTTON", IDC_REMOVE, "Re&move", BS_PUSHBUTTON | WS_TABSTOP, 93, y, 40, 14);
        f.Place("BUTTON", IDC_UP, "&Up", BS_PUSHBUTTON | WS_TABSTOP, 145, y, 36, 14);
        f.Place("BUTTON", IDC_DOWN, "Do&wn", BS_PUSHBUTTON | WS_TABSTOP, 184, y, 37, 14);
        f.SetChoice(IDC_SLOT, 0);
        f.SetChoice(IDC_GPU, 0);

        f.SetColumn(229, 124);
        f.Heading("Pick a running application");
        f.Place("LISTBOX", IDC_RUNNING, "", LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_TABSTOP, 229, 25, 124,
                165, WS_EX_CLIENTEDGE);
        f.Place("BUTTON", IDC_REFRESH, "Re&fresh", BS_PUSHBUTTON | WS_TABSTOP, 229, 193, 50, 14);

        f.SetColumn(7, 346, 150);
        f.MoveTo(214);
        f.Heading("Switching back");
        f.AddEdit(IDC_GRACE, "Wait after an application ends", 40, ES_NUMBER, "ms");
        // The grace period is stored through the form binding rather than with the rules, and is
        // limited to 0 to 600000 ms.
        f.BindInt(IDC_GRACE, QvSetting::ApplicationProfileGracePeriod, QV_SETTINGS_CHANGED_APP_PROFILES, 0, 600000);

        FillRules(-1);
        FillRunning();
    }

    void OnCommand(WORD id, WORD code, HWND) override {
        if (code == BN_CLICKED) {
            switch (id) {
            case IDC_ADD:
            case IDC_REPLACE:
                StoreRule(id == IDC_REPLACE);
                break;
            case IDC_REMOVE:
                // After a removal the same index stays selected, which is now the next rule. If
                // the last rule was removed, the one before it is selected. For example, with
                // three rules, removing index 2 selects index 1, and removing the only rule passes
                // -1, so nothing is selected.
                if (int sel = Selected(); sel >= 0) {
                    m_rules.erase(m_rules.begin() + sel);
                    FillRules(sel < (int)m_rules.size() ? sel : sel - 1);
                    Changed();
                }
                break;
            case IDC_UP:
            case IDC_DOWN:
                Move(id == IDC_UP ? -1 : 1);
                break;
            case IDC_REFRESH:
                FillRunning();
                break;
            }
        }
        if (id == IDC_RUNNING && code == LBN_SELCHANGE)
            PickRunning();
        if (id == IDC_APPLICATION && code == EN_CHANGE)
            m_form.ClearError(IDC_APPLICATION);
    }

    LRESULT OnNotify(NMHDR* hdr) override {
        // m_bFilling hides the notifications that FillRules causes while it rebuilds the list, so
        // rebuilding never reloads the fields. Only a row that becomes selected loads its rule;
        // losing a selection just updates the buttons.
        if (hdr->idFrom == IDC_RULES && hdr->code == LVN_ITEMCHANGED && !m_bFilling) {
            NMLISTVIEW* nm = (NMLISTVIEW*)hdr;
            if ((nm->uChanged & LVIF_STATE) && (nm->uNewState & LVIS_SELECTED) && nm->iItem >= 0 &&
                nm->iItem < (int)m_rules.size())
                LoadFields(nm->iItem);
            UpdateButtons();
        }
        return 0;
    }

    // Bound fields apply through the form. The rules are saved only when the working copy differs
    // from the last saved one, and then the copy becomes the new baseline, so a second Apply with
    // no edits saves nothing.
    DWORD Apply() override {
        DWORD changed = m_form.Apply();
        if (!SameRules(m_rules, m_stored)) {
            CQuorvaneAppProfileRules::Save(m_rules);
            m_stored = m_rules;
            changed |= QV_SETTINGS_CHANGED_APP_PROFILES;
        }
        return changed;
    }

private:
    // Two lists are equal only when they have the same length and the same application, slot and
    // GPU at every position, so reordering the rules counts as a change.
    static bool SameRules(const std::vector<APP_PROFILE_RULE_DESC>& a, const std::vector<APP_PROFILE_RULE_DESC>& b) {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); i++)
            if (a[i].application != b[i].application || a[i].nSlot != b[i].nSlot || a[i].nGpu != b[i].nGpu)
                return false;
        return true;
    }

    // Tells the parent property sheet that this page has unsaved edits, which enables its Apply
    // button.
    void Changed() { PropSheet_Changed(GetParent(GetHwnd()), GetHwnd()); }

    int Selected() const { return ListView_GetNextItem(m_form.Item(IDC_RULES), -1, LVNI_SELECTED); }

    // -1 shows as "All" and index 0 as "GPU1", matching the numbering of the GPU combo.
    std::string GpuText(int gpu) const {
        if (gpu < 0)
            return "All";
        return "GPU" + std::to_string(gpu + 1);
    }

    // Rebuilds every row from m_rules, selects and scrolls to the row at select if it is in range,
    // and then enables the buttons once for the final selection.
    void FillRules(int select) {
        HWND list = m_form.Item(IDC_RULES);
        m_bFilling = TRUE;
        ListView_DeleteAllItems(list);
        for (size_t i = 0; i < m_rules.size(); i++) {
            LVITEMA item = {};
            item.mask = LVIF_TEXT;
            item.iItem = (int)i;
            item.pszText = (char*)m_rules[i].application.c_str();
            SendMessageA(list, LVM_INSERTITEMA, 0, (LPARAM)&item);
            std::string slot = std::to_string(m_rules[i].nSlot);
            std::string gpu = GpuText(m_rules[i].nGpu);
            ListView_SetItemText(list, (int)i, 1, (char*)slot.c_str());
            ListView_SetItemText(list, (int)i, 2, (char*)gpu.c_str());
        }
        if (select >= 0 && select < (int)m_rules.size()) {
            ListView_SetItemState(list, select, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
            ListView_EnsureVisible(list, select, FALSE);
        }
        m_bFilling = FALSE;
        UpdateButtons();
    }

    // Replace and Remove need a selection, Up needs one below the first row, and Down needs one
    // above the last row.
    void UpdateButtons() {
        int sel = Selected();
        EnableWindow(m_form.Item(IDC_REPLACE), sel >= 0);
        EnableWindow(m_form.Item(IDC_REMOVE), sel >= 0);
        EnableWindow(m_form.Item(IDC_UP), sel > 0);
        EnableWindow(m_form.Item(IDC_DOWN), sel >= 0 && sel + 1 < (int)m_rules.size());
    }

    void LoadFields(int index) {
        const APP_PROFILE_RULE_DESC& rule = m_rules[index];
        m_form.SetText(IDC_APPLICATION, rule.application);
        // This inverts the combo mapping: slot 0 is item 9, and slot 3 is item 2.
        m_form.SetChoice(IDC_SLOT, rule.nSlot == 0 ? 9 : rule.nSlot - 1);
        // A rule for a GPU this machine does not have (the card was removed) shows no GPU.
        m_form.SetChoice(IDC_GPU, rule.nGpu + 1 <= (int)m_gpuNames.size() ? rule.nGpu + 1 : -1);
        m_form.ClearError(IDC_APPLICATION);
    }

    // Replace overwrites the selected rule, and Add appends a rule and selects it. Either way the
    // list is rebuilt and the sheet is marked changed. A blank application shows an error and
    // focuses the field instead.
    void StoreRule(BOOL replace) {
        int sel = Selected();
        if (replace && sel < 0)
            return;
        APP_PROFILE_RULE_DESC rule;
        rule.application = Trim(m_form.GetText(IDC_APPLICATION));
        if (rule.application.empty()) {
            m_form.SetError(IDC_APPLICATION, "Type or pick an application.");
            SetFocus(m_form.Item(IDC_APPLICATION));
            return;
        }
        int slot = m_form.GetChoice(IDC_SLOT);
        // Combo item 2 gives slot 3, and item 9 gives slot 0. If nothing is picked, the slot
        // defaults to 1.
        rule.nSlot = slot < 0 ? 1 : (slot + 1) % 10;
        // Item 0 is all GPUs. Nothing picked (the rule's GPU is not in this machine): a replaced
        // rule keeps its GPU, a new one covers all.
        int gpu = m_form.GetChoice(IDC_GPU);
        if (gpu >= 0)
            rule.nGpu = gpu - 1;
        else
            rule.nGpu = replace ? m_rules[sel].nGpu : -1;
        if (replace) {
            m_rules[sel] = rule;
        } else {
            m_rules.push_back(rule);
            sel = (int)m_rules.size() - 1;
        }
        FillRules(sel);
        Changed();
    }

    // Swaps the selected rule with its neighbour, step -1 being up and 1 being down, and keeps the
    // moved rule selected. At either end it does nothing.
    void Move(int step) {
        int sel = Selected();
        int to = sel + step;
        if (sel < 0 || to < 0 || to >= (int)m_rules.size())
            return;
        std::swap(m_rules[sel], m_rules[to]);
        FillRules(to);
        Changed();
    }

    // m_running keeps the full paths in the list box's order, and PickRunning reads them back by
    // list index.
    void FillRunning() {
        HWND box = m_form.Item(IDC_RUNNING);
        SendMessageA(box, LB_RESETCONTENT, 0, 0);
        m_running = m_host.ListRunningApplications();
        for (const std::string& path : m_running) {
            // The file name leads, so that the list reads at its width; the path follows.
            size_t at = path.find_last_of("\\/");
            // For example, "C:\Games\x.exe" shows as "x.exe  (C:\Games)". A name without a
            // separator shows unchanged.
            std::string shown = at == std::string::npos ? path : path.substr(at + 1) + "  (" + path.substr(0, at) + ")";
            SendMessageA(box, LB_ADDSTRING, 0, (LPARAM)shown.c_str());
        }
    }

    // A picked application goes into the field as its file name: the rule then follows the
    // program wherever it is installed; the user may type the folder in front of it.
    void PickRunning() {
        int index = (int)SendMessageA(m_form.Item(IDC_RUNNING), LB_GETCURSEL, 0, 0);
        if (index < 0 || index >= (int)m_running.size())
            return;
        const std::string& path = m_running[index];
        // When the path has no separator, find_last_of returns npos, and npos + 1 wraps to 0, so
        // the whole path goes into the field.
        m_form.SetText(IDC_APPLICATION, path.substr(path.find_last_of("\\/") + 1));
        m_form.ClearError(IDC_APPLICATION);
    }

    std::vector<APP_PROFILE_RULE_DESC> m_rules;  // the working copy
    std::vector<APP_PROFILE_RULE_DESC> m_stored; // as last saved
    std::vector<std::string> m_gpuNames;
    std::vector<std::string> m_running;
    // TRUE only while FillRules is rebuilding the list.
    BOOL m_bFilling = FALSE;
};

} // namespace

// The page works only on its own copies, and reads the GPU names and running applications through
// the host it is given.
std::unique_ptr<CSettingsPage> CreateApplicationProfilesPage(IQuorvaneSettingsHost& host) {
    return std::make_unique<CApplicationProfilesPage>(host);
}
