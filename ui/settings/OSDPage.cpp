// The "On-Screen Display" page: the current layout with the layout list (add, edit, delete through
// the layout editor), the time prefix, capturing the OSD, the OSD graph defaults and the OSD and
// limiter hotkeys. Layouts are kept in memory until OK or Apply, so Cancel writes nothing.
#include "ui/settings/OSDLayoutEditing.h"
#include "ui/settings/OSDLayoutEditorDlg.h"
#include "ui/settings/SettingsPage.h"

#include <prsht.h>

#include <cstdio>

namespace {

enum {
    IDC_LAYOUT = 300,
    IDC_LAYOUT_ADD,
    IDC_LAYOUT_EDIT,
    IDC_LAYOUT_DELETE,
    IDC_SHOW_TIME,
    IDC_CAPTURE_OSD,
    IDC_GRAPH_WIDTH,
    IDC_GRAPH_WIDTH_EMBEDDED,
    IDC_GRAPH_HEIGHT,
    IDC_GRAPH_MARGIN,
    IDC_GRAPH_STYLE,
    IDC_GRAPH_LABEL,
    IDC_HOTKEY_FIRST = 320, // + index into kHotkeys
};

// Hotkey rows in display order; row i uses the edit IDC_HOTKEY_FIRST + i and is bound to its
// action number.
const struct {
    int action;
    const char* label;
} kHotkeys[] = {
    {16, "Toggle OSD"},     {17, "Show OSD"},       {18, "Hide OSD"},        {19, "Block OSD server"},
    {20, "Toggle limiter"}, {21, "Enable limiter"}, {22, "Disable limiter"},
};

// Layout sections are numbered from 0; a new layout takes the first free number.
const int kMaxLayouts = 64;

// Settings section name for a layout number: 3 gives "OSDLayout3".
std::string Section(int index) {
    char s[32];
    snprintf(s, sizeof s, "OSDLayout%d", index);
    return s;
}

// Reader passed to LoadLayout and Save; a missing key reads as empty.
std::string ReadLayoutKey(const char* section, const char* key) {
    return GetSettingString(section, key, "");
}

class COSDPage : public CSettingsPage {
public:
    using CSettingsPage::CSettingsPage;
    const char* GetTitle() const override { return "On-Screen Display"; }

    // Builds the controls and binds the plain settings. Then it tries every layout section from 0
    // to kMaxLayouts - 1 and skips the ones that do not load, so m_layouts is in section order and
    // may have gaps. For example, sections 0, 2 and 5 give three entries whose index fields are 0,
    // 2 and 5.
    void OnCreate(HWND) override {
        CSettingsForm& f = m_form;
        f.SetColumn(7, 178, 62);
        f.Heading("OSD layout");
        f.AddCombo(IDC_LAYOUT, "Layout", {}, 110);
        int y = f.GetRow();
        f.Place("BUTTON", IDC_LAYOUT_ADD, "&Add...", WS_TABSTOP, 69, y, 34, 14);
        f.Place("BUTTON", IDC_LAYOUT_EDIT, "&Edit...", WS_TABSTOP, 107, y, 34, 14);
        f.Place("BUTTON", IDC_LAYOUT_DELETE, "&Delete", WS_TABSTOP, 145, y, 34, 14);
        // The buttons share the form's current row; MoveTo steps past their height of 14.
        f.MoveTo(y + 18);
        f.AddCheck(IDC_SHOW_TIME, "Show the &time in the OSD");
        f.AddCheck(IDC_CAPTURE_OSD, "Show the OSD in screen and video &captures");
        f.Heading("Graphs (a layout's own values take precedence)");
        f.AddEdit(IDC_GRAPH_WIDTH, "Width", 40);
        f.AddEdit(IDC_GRAPH_WIDTH_EMBEDDED, "Width in text", 40);
        f.AddEdit(IDC_GRAPH_HEIGHT, "Height", 40);
        f.AddEdit(IDC_GRAPH_MARGIN, "Margin", 40, 0, "pixels");
        f.AddLabel("Sizes in pixels; negative sizes count characters and lines of the OSD font.", 18);
        f.AddCombo(IDC_GRAPH_STYLE, "Style", {"Line", "Bars", "Outline"}, 70);
        f.AddCheck(IDC_GRAPH_LABEL, "Name a&bove each graph");

        f.SetColumn(193, 160, 68);
        f.Heading("Hotkeys");
        for (int i = 0; i < (int)(sizeof kHotkeys / sizeof kHotkeys[0]); i++)
            f.AddEdit(IDC_HOTKEY_FIRST + i, kHotkeys[i].label, 88);

        f.BindCheck(IDC_SHOW_TIME, QvSetting::ShowOSDTime, QV_SETTINGS_CHANGED_OSD);
        f.BindCheck(IDC_CAPTURE_OSD, QvSetting::CaptureOSD, QV_SETTINGS_CHANGED_CAPTURE);
        f.BindInt(IDC_GRAPH_WIDTH, QvSetting::OSDGraphWidth, QV_SETTINGS_CHANGED_OSD, -4096, 4096);
        f.BindInt(IDC_GRAPH_WIDTH_EMBEDDED, QvSetting::OSDGraphWidthEmbedded, QV_SETTINGS_CHANGED_OSD, -4096, 4096);
        f.BindInt(IDC_GRAPH_HEIGHT, QvSetting::OSDGraphHeight, QV_SETTINGS_CHANGED_OSD, -4096, 4096);
        f.BindInt(IDC_GRAPH_MARGIN, QvSetting::OSDGraphMargin, QV_SETTINGS_CHANGED_OSD, 0, 64);
        f.BindChoice(IDC_GRAPH_STYLE, QvSetting::OSDGraphStyle, QV_SETTINGS_CHANGED_OSD, {0, 1, 2});
        f.BindCheck(IDC_GRAPH_LABEL, QvSetting::OSDGraphLabel, QV_SETTINGS_CHANGED_OSD);
        for (int i = 0; i < (int)(sizeof kHotkeys / sizeof kHotkeys[0]); i++)
            f.BindHotkey(IDC_HOTKEY_FIRST + i, kHotkeys[i].action, QV_SETTINGS_CHANGED_HOTKEYS);

        for (int index = 0; index < kMaxLayouts; index++) {
            LAYOUT l;
            if (!l.layout.LoadLayout(ReadLayoutKey, index))
                continue;
            l.index = index;
            // A layout of the shipped file would come back from there if the user's copy went.
            l.shipped = !GetSettingString(Section(index).c_str(), "Desc", "", FALSE).empty();
            m_layouts.push_back(std::move(l));
        }
        // The current layout is kept as a section number, not a combo position. m_stored is what
        // the settings hold, and m_current is the page's choice.
        m_stored = GetSettingInt(QvSetting::OSDLayout);
        m_current = m_stored;
        FillLayouts();
    }

    // The form's own checks run first so their messages show as well. A page with no layouts is
    // refused whatever those checks say.
    BOOL Validate() override {
        BOOL ok = m_form.Validate();
        if (m_layouts.empty()) {
            m_form.SetError(IDC_LAYOUT, "Add a layout.");
            return FALSE;
        }
        return ok;
    }

    // Writes in three steps. Deleted sections are removed from the user file, since a null key
    // removes the whole section. Dirty layouts are then saved key by key, and last comes the
    // chosen layout number. Each step adds QV_SETTINGS_CHANGED_OSD only when it wrote something.
    // m_deleted is cleared and dirty is reset, so a second Apply writes nothing more.
    DWORD Apply() override {
        DWORD changed = m_form.Apply();
        std::string userFile = GetSettingsRoot() + "\\Profiles\\Quorvane.cfg";
        for (int index : m_deleted) {
            WritePrivateProfileStringA(Section(index).c_str(), nullptr, nullptr, userFile.c_str());
            changed |= QV_SETTINGS_CHANGED_OSD;
        }
        m_deleted.clear();
        for (LAYOUT& l : m_layouts) {
            if (!l.dirty)
                continue;
            osdedit::Save(
                l.layout, l.index, ReadLayoutKey,
                [](const char* section, const char* key, const char* value) { SetSettingString(section, key, value); });
            l.dirty = false;
            changed |= QV_SETTINGS_CHANGED_OSD;
        }
        // m_stored follows only when the write succeeds, so a failed write is tried again on the
        // next Apply.
        if (m_current != m_stored && SetSettingInt(QvSetting::OSDLayout, m_current)) {
            m_stored = m_current;
            changed |= QV_SETTINGS_CHANGED_OSD;
        }
        return changed;
    }

    void OnCommand(WORD id, WORD code, HWND) override {
        if (id == IDC_LAYOUT && code == CBN_SELCHANGE) {
            // A combo position becomes that layout's section number.
            int sel = m_form.GetChoice(IDC_LAYOUT);
            if (sel >= 0 && sel < (int)m_layouts.size())
                m_current = m_layouts[sel].index;
            UpdateButtons();
        } else if (id == IDC_LAYOUT_ADD && code == BN_CLICKED) {
            AddLayout();
        } else if (id == IDC_LAYOUT_EDIT && code == BN_CLICKED) {
            EditLayout();
        } else if (id == IDC_LAYOUT_DELETE && code == BN_CLICKED) {
            DeleteLayout();
        }
    }

private:
    // index is the section number; a shipped layout cannot be deleted; a dirty one is written at
    // Apply.
    struct LAYOUT {
        int index = 0;
        CQuorvaneOSDLayout layout;
        bool shipped = false;
        bool dirty = false;
    };

    int Selected() const {
        int sel = m_form.GetChoice(IDC_LAYOUT);
        return sel >= 0 && sel < (int)m_layouts.size() ? sel : -1;
    }

    // Refills the combo in m_layouts order and selects the entry whose index equals m_current.
    // With no match nothing is selected, and Edit and Delete are disabled.
    void FillLayouts() {
        HWND combo = m_form.Item(IDC_LAYOUT);
        SendMessageA(combo, CB_RESETCONTENT, 0, 0);
        int sel = -1;
        for (size_t i = 0; i < m_layouts.size(); i++) {
            SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM)m_layouts[i].layout.GetDesc().c_str());
            if (m_layouts[i].index == m_current)
                sel = (int)i;
        }
        m_form.SetChoice(IDC_LAYOUT, sel);
        UpdateButtons();
    }

    void UpdateButtons() {
        int sel = Selected();
        EnableWindow(m_form.Item(IDC_LAYOUT_EDIT), sel >= 0);
        // Shipped layouts cannot be deleted, so their Delete button stays off.
        EnableWindow(m_form.Item(IDC_LAYOUT_DELETE), sel >= 0 && !m_layouts[sel].shipped);
    }

    void Changed() {
        // The sheet enables Apply on a child's command; layout edits happen in a dialog.
        HWND page = m_form.GetHwnd();
        SendMessageA(GetParent(page), PSM_CHANGED, (WPARAM)page, 0);
    }

    // Takes the first section number not held by a loaded layout, by a pending deletion or by a
    // section that still has a GraphWidth. With layouts 0, 1 and 3 and number 2 deleted, the new
    // layout gets 4. A deleted number stays taken until Apply removes its section.
    void AddLayout() {
        int index = 0;
        auto used = [&](int i) {
            for (const LAYOUT& l : m_layouts)
                if (l.index == i)
                    return true;
            for (int d : m_deleted)
                if (d == i)
                    return true;
            // A section the user file still holds (without a name) is left alone.
            return !GetSettingString(Section(i).c_str(), "GraphWidth", "").empty();
        };
        while (index < kMaxLayouts && used(index))
            index++;
        if (index == kMaxLayouts) {
            m_form.SetError(IDC_LAYOUT, "No room for more layouts.");
            return;
        }
        // A new layout starts as a copy of the selected one, which is the usual way to vary one.
        LAYOUT l;
        int sel = Selected();
        if (sel >= 0)
            l.layout = m_layouts[sel].layout;
        l.layout.SetDesc(sel >= 0 ? (m_layouts[sel].layout.GetDesc() + " (copy)").c_str() : "New layout");
        COSDLayoutEditorDlg dlg(l.layout);
        // Cancelling the editor adds nothing and leaves the number free.
        if (!dlg.DoModal(GetParent(m_form.GetHwnd()), "New OSD layout"))
            return;
        l.layout = dlg.GetLayout();
        l.index = index;
        // The new layout becomes current, is written at Apply and enables the sheet's Apply
        // button.
        l.dirty = true;
        m_layouts.push_back(std::move(l));
        m_current = index;
        FillLayouts();
        m_form.ClearError(IDC_LAYOUT);
        Changed();
    }

    void EditLayout() {
        int sel = Selected();
        if (sel < 0)
            return;
        // The dialog edits its own copy, so the entry changes only on OK.
        COSDLayoutEditorDlg dlg(m_layouts[sel].layout);
        if (!dlg.DoModal(GetParent(m_form.GetHwnd()), "Edit OSD layout"))
            return;
        m_layouts[sel].layout = dlg.GetLayout();
        m_layouts[sel].dirty = true;
        FillLayouts();
        Changed();
    }

    // Queues the section for removal at Apply and selects the next layout, or the previous one
    // when the last was deleted. Deleting entry 2 of 3 selects the new entry 1. When no layout is
    // left, m_current is unchanged and Validate refuses the page.
    void DeleteLayout() {
        int sel = Selected();
        if (sel < 0 || m_layouts[sel].shipped)
            return;
        m_deleted.push_back(m_layouts[sel].index);
        m_layouts.erase(m_layouts.begin() + sel);
        if (!m_layouts.empty())
            m_current = m_layouts[sel < (int)m_layouts.size() ? sel : sel - 1].index;
        FillLayouts();
        Changed();
    }

    // The page's layouts until Apply, in section order, with new ones appended.
    std::vector<LAYOUT> m_layouts;
    // Section numbers to remove from the user file at the next Apply.
    std::vector<int> m_deleted;
    int m_stored = 0;
    int m_current = 0;
};

} // namespace

std::unique_ptr<CSettingsPage> CreateOSDPage(IQuorvaneSettingsHost& host) {
    return std::make_unique<COSDPage>(host);
}
