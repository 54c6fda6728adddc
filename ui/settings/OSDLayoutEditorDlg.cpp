/*
 * Edits one CQuorvaneOSDLayout in a modal dialog. DoModal builds an in-memory template with no
 * controls, and CEditor lays out every control at WM_INITDIALOG through CSettingsForm. At start
 * the layout's tags are parsed into a property list, which is shown in one list view and edited
 * through a row of fields. The other text keys are shown in a second list and set one at a time
 * after osdedit checks them. OK turns the properties back into keys, and DoModal hands the edited
 * copy back only then, so Cancel leaves the caller's layout as it was.
 */
#include "ui/settings/OSDLayoutEditorDlg.h"

#include "ui/settings/OSDLayoutEditing.h"
#include "ui/settings/SettingsForm.h"

#include <commctrl.h>

#include <vector>

namespace {

enum {
    IDC_NAME = 100,
    IDC_PROPS = 110,
    IDC_PROP_KEY,
    IDC_PROP_KIND,
    IDC_PROP_TYPE,
    IDC_PROP_SLOT,
    IDC_PROP_VALUE,
    IDC_PROP_SUFFIX,
    IDC_PROP_ADD,
    IDC_PROP_UPDATE,
    IDC_PROP_REMOVE,
    IDC_KEYS = 120,
    IDC_KEY_VALUE,
    IDC_KEY_SET,
    IDC_ERROR = 130,
};

// Names in the type combo, in order: a property's type is its combo index plus one, so
// kTypeNames[type - 1] names it and CB_GETCURSEL + 1 gives it back.
const char* const kTypeNames[] = {"Colour", "Alignment", "Size"};

// Builds a DLGTEMPLATE in memory. The zeroed header means no controls and position 0,0, which
// DS_CENTER overrides. Then come the menu and class words, the title, and, because of DS_SETFONT,
// the point size and the font name, each as a 16-bit string ending in 0. A vector of WORD keeps
// the data on the 2-byte alignment the template needs.
std::vector<WORD> DialogTemplate(const char* title) {
    std::vector<WORD> t(sizeof(DLGTEMPLATE) / sizeof(WORD), 0);
    DLGTEMPLATE* dlg = (DLGTEMPLATE*)t.data();
    dlg->style = DS_MODALFRAME | DS_SETFONT | DS_SHELLFONT | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU;
    // Width and height in dialog units.
    dlg->cx = 380;
    dlg->cy = 300;
    t.push_back(0); // no menu
    t.push_back(0); // default class
    // The ANSI title is widened one byte per WORD.
    for (const char* c = title; *c; c++)
        t.push_back((WORD)(unsigned char)*c);
    t.push_back(0);
    // Point size of the font named next.
    t.push_back(8);
    for (const char* f = "MS Shell Dlg 2"; *f; f++)
        t.push_back((WORD)*f);
    t.push_back(0);
    return t;
}

// Holds one editing session. m_layout is the copy made by DoModal, and Add, Replace, Remove and
// Set change it directly.
class CEditor {
public:
    explicit CEditor(CQuorvaneOSDLayout& layout) : m_layout(layout) {}
    static INT_PTR CALLBACK Proc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam);

private:
    void OnInit(HWND hDlg);
    void OnCommand(int id, int code);
    void FillProperties(int select);
    void FillKeys(int select);
    void ShowProperty(int index);
    void StoreFields(int at);
    void SetKeyValue();
    BOOL Confirm();
    void SetError(const std::string& text);
    int Selected(int listId) const;
    HWND Item(int id) const { return GetDlgItem(m_hDlg, id); }
    void AddColumn(int listId, int index, const char* title, int widthDu);
    void SetCell(int listId, int row, int col, const std::string& text);

    CQuorvaneOSDLayout& m_layout;
    HWND m_hDlg = nullptr;
    CSettingsForm m_form;
};

// The editor pointer is stored in DWLP_USER at WM_INITDIALOG. Messages that arrive before that
// find a null pointer there, hence the checks on self.
INT_PTR CALLBACK CEditor::Proc(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    CEditor* self = (CEditor*)GetWindowLongPtrA(hDlg, DWLP_USER);
    switch (msg) {
    case WM_INITDIALOG:
        self = (CEditor*)lParam;
        SetWindowLongPtrA(hDlg, DWLP_USER, (LONG_PTR)self);
        self->OnInit(hDlg);
        return TRUE;
    case WM_COMMAND:
        if (self)
            self->OnCommand(LOWORD(wParam), HIWORD(wParam));
        return TRUE;
    case WM_NOTIFY: {
        NMHDR* hdr = (NMHDR*)lParam;
        if (self && hdr->code == LVN_ITEMCHANGED) {
            NMLISTVIEW* lv = (NMLISTVIEW*)lParam;
            // Only a row becoming selected counts; deselecting the old row or a focus change sends
            // the same notification and is ignored. The keys list holds GetTextKeys in order, so
            // iItem indexes that vector directly.
            if ((lv->uNewState & LVIS_SELECTED) && !(lv->uOldState & LVIS_SELECTED)) {
                if (hdr->idFrom == IDC_PROPS)
                    self->ShowProperty(lv->iItem);
                else if (hdr->idFrom == IDC_KEYS)
                    SetDlgItemTextA(
                        hDlg, IDC_KEY_VALUE,
                        CQuorvaneOSDLayout::Escape(self->m_layout.GetKey(osdedit::GetTextKeys()[lv->iItem])).c_str());
            }
        }
        return FALSE;
    }
    case WM_CTLCOLORSTATIC:
        // Paints the error line red on the dialog's face colour; other static controls keep the
        // default colours.
        if ((HWND)lParam == GetDlgItem(hDlg, IDC_ERROR)) {
            SetTextColor((HDC)wParam, RGB(200, 0, 0));
            SetBkMode((HDC)wParam, TRANSPARENT);
            return (INT_PTR)GetSysColorBrush(COLOR_3DFACE);
        }
        return FALSE;
    }
    return FALSE;
}

void CEditor::AddColumn(int listId, int index, const char* title, int widthDu) {
    LVCOLUMNA col = {};
    col.mask = LVCF_TEXT | LVCF_WIDTH;
    col.pszText = (LPSTR)title;
    // The width is given in dialog units and turned into pixels by the form.
    col.cx = m_form.Du(widthDu);
    SendMessageA(Item(listId), LVM_INSERTCOLUMNA, index, (LPARAM)&col);
}

void CEditor::SetCell(int listId, int row, int col, const std::string& text) {
    LVITEMA item = {};
    item.mask = LVIF_TEXT;
    item.iItem = row;
    item.iSubItem = col;
    item.pszText = (LPSTR)text.c_str();
    // Column 0 inserts the row and the other columns fill it, so each row's column 0 must be set
    // first.
    if (col == 0)
        SendMessageA(Item(listId), LVM_INSERTITEMA, 0, (LPARAM)&item);
    else
        SendMessageA(Item(listId), LVM_SETITEMTEXTA, row, (LPARAM)&item);
}

void CEditor::OnInit(HWND hDlg) {
    m_hDlg = hDlg;
    m_form.Init(hDlg);
    CSettingsForm& f = m_form;
    DWORD edit = WS_TABSTOP | ES_AUTOHSCROLL;
    f.Place("STATIC", -1, "&Name", SS_CENTERIMAGE, 7, 7, 40, 12);
    f.Place("EDIT", IDC_NAME, m_layout.GetDesc().c_str(), edit, 50, 7, 200, 12, WS_EX_CLIENTEDGE);
    SendMessageA(Item(IDC_NAME), EM_LIMITTEXT, 120, 0);

    f.SetColumn(7, 366);
    f.MoveTo(24);
    f.Heading("Formatting tags");
    DWORD list = WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS;
    f.Place(WC_LISTVIEWA, IDC_PROPS, "", list, 7, 38, 366, 78);
    const struct {
        const char* label;
        int x, w;
    } row[] = {{"&Key", 7, 90},    {"Source k&ind", 100, 45}, {"&Type", 148, 55},
               {"S&lot", 206, 30}, {"&Value", 239, 45},       {"Su&ffix", 287, 40}};
    for (const auto& r : row)
        f.Place("STATIC", -1, r.label, 0, r.x, 119, r.w, 9);
    f.Place(WC_COMBOBOXA, IDC_PROP_KEY, "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 7, 129, 90, 120);
    f.Place("EDIT", IDC_PROP_KIND, "all", edit, 100, 129, 45, 12, WS_EX_CLIENTEDGE);
    f.Place(WC_COMBOBOXA, IDC_PROP_TYPE, "", CBS_DROPDOWNLIST | WS_TABSTOP, 148, 129, 55, 60);
    f.Place("EDIT", IDC_PROP_SLOT, "0", edit, 206, 129, 30, 12, WS_EX_CLIENTEDGE);
    f.Place("EDIT", IDC_PROP_VALUE, "", edit, 239, 129, 45, 12, WS_EX_CLIENTEDGE);
    f.Place("EDIT", IDC_PROP_SUFFIX, "", edit, 287, 129, 40, 12, WS_EX_CLIENTEDGE);
    f.Place("BUTTON", IDC_PROP_ADD, "&Add", WS_TABSTOP, 7, 146, 55, 14);
    f.Place("BUTTON", IDC_PROP_UPDATE, "&Replace", WS_TABSTOP, 66, 146, 55, 14);
    f.Place("BUTTON", IDC_PROP_REMOVE, "Re&move", WS_TABSTOP, 125, 146, 55, 14);
    for (const char* key : osdedit::GetTagKeys())
        SendMessageA(Item(IDC_PROP_KEY), CB_ADDSTRING, 0, (LPARAM)key);
    SendMessageA(Item(IDC_PROP_KEY), CB_SETCURSEL, 0, 0);
    for (const char* type : kTypeNames)
        SendMessageA(Item(IDC_PROP_TYPE), CB_ADDSTRING, 0, (LPARAM)type);
    SendMessageA(Item(IDC_PROP_TYPE), CB_SETCURSEL, 0, 0);
    // The type combo starts at Colour and only alignment takes a suffix, so the suffix field
    // starts disabled; OnCommand and ShowProperty keep it in step with the type.
    EnableWindow(Item(IDC_PROP_SUFFIX), FALSE);

    f.MoveTo(164);
    f.Heading("Separators and graphs");
    f.Place(WC_LISTVIEWA, IDC_KEYS, "", list, 7, 178, 366, 70);
    f.Place("STATIC", -1, "Valu&e", SS_CENTERIMAGE, 7, 252, 40, 12);
    f.Place("EDIT", IDC_KEY_VALUE, "", edit, 50, 252, 262, 12, WS_EX_CLIENTEDGE);
    f.Place("BUTTON", IDC_KEY_SET, "&Set", WS_TABSTOP, 318, 251, 55, 14);
    f.Place("STATIC", IDC_ERROR, "", SS_NOPREFIX, 7, 268, 366, 10);
    f.Place("BUTTON", IDOK, "OK", WS_TABSTOP | BS_DEFPUSHBUTTON, 264, 281, 52, 14);
    f.Place("BUTTON", IDCANCEL, "Cancel", WS_TABSTOP, 321, 281, 52, 14);

    for (int id : {IDC_PROPS, IDC_KEYS})
        SendMessageA(Item(id), LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
    AddColumn(IDC_PROPS, 0, "Key", 95);
    AddColumn(IDC_PROPS, 1, "Kind", 40);
    AddColumn(IDC_PROPS, 2, "Type", 55);
    AddColumn(IDC_PROPS, 3, "Slot", 35);
    AddColumn(IDC_PROPS, 4, "Value", 60);
    AddColumn(IDC_PROPS, 5, "Suffix", 60);
    AddColumn(IDC_KEYS, 0, "Key", 100);
    AddColumn(IDC_KEYS, 1, "Value", 240);

    // Turns the layout's tag keys into the property list that FillProperties shows. Confirm does
    // the reverse with BuildKeys, so list edits reach the keys only on OK.
    m_layout.ParseTags();
    FillProperties(-1);
    FillKeys(-1);
    SetFocus(Item(IDC_NAME));
}

// Index of the first selected row, or -1 when none is selected.
int CEditor::Selected(int listId) const {
    return (int)SendMessageA(Item(listId), LVM_GETNEXTITEM, (WPARAM)-1, LVNI_SELECTED);
}

// Rebuilds the whole list from the layout, then selects row select unless it is negative. Setting
// the state sends LVN_ITEMCHANGED, so Proc then loads that row into the fields.
void CEditor::FillProperties(int select) {
    HWND list = Item(IDC_PROPS);
    SendMessageA(list, LVM_DELETEALLITEMS, 0, 0);
    const std::vector<OSD_LAYOUT_PROPERTY>& props = m_layout.GetProperties();
    for (int i = 0; i < (int)props.size(); i++) {
        OSD_LAYOUT_PROPERTY_TEXT t = osdedit::FormatProperty(props[i]);
        SetCell(IDC_PROPS, i, 0, t.key);
        SetCell(IDC_PROPS, i, 1, t.kind);
        SetCell(IDC_PROPS, i, 2, kTypeNames[t.type - 1]);
        SetCell(IDC_PROPS, i, 3, t.slot);
        SetCell(IDC_PROPS, i, 4, t.value);
        SetCell(IDC_PROPS, i, 5, t.suffix);
    }
    if (select >= 0) {
        LVITEMA item = {};
        item.stateMask = item.state = LVIS_SELECTED | LVIS_FOCUSED;
        SendMessageA(list, LVM_SETITEMSTATE, select, (LPARAM)&item);
        SendMessageA(list, LVM_ENSUREVISIBLE, select, FALSE);
    }
}

void CEditor::FillKeys(int select) {
    SendMessageA(Item(IDC_KEYS), LVM_DELETEALLITEMS, 0, 0);
    const std::vector<const char*>& keys = osdedit::GetTextKeys();
    for (int i = 0; i < (int)keys.size(); i++) {
        SetCell(IDC_KEYS, i, 0, keys[i]);
        SetCell(IDC_KEYS, i, 1, CQuorvaneOSDLayout::Escape(m_layout.GetKey(keys[i])));
    }
    if (select >= 0) {
        LVITEMA item = {};
        item.stateMask = item.state = LVIS_SELECTED | LVIS_FOCUSED;
        SendMessageA(Item(IDC_KEYS), LVM_SETITEMSTATE, select, (LPARAM)&item);
    }
}

// Loads one property into the fields and ignores rows out of range. CB_SELECTSTRING with -1
// searches the key combo from its start.
void CEditor::ShowProperty(int index) {
    const std::vector<OSD_LAYOUT_PROPERTY>& props = m_layout.GetProperties();
    if (index < 0 || index >= (int)props.size())
        return;
    OSD_LAYOUT_PROPERTY_TEXT t = osdedit::FormatProperty(props[index]);
    SendMessageA(Item(IDC_PROP_KEY), CB_SELECTSTRING, (WPARAM)-1, (LPARAM)t.key.c_str());
    SetDlgItemTextA(m_hDlg, IDC_PROP_KIND, t.kind.c_str());
    SendMessageA(Item(IDC_PROP_TYPE), CB_SETCURSEL, t.type - 1, 0);
    SetDlgItemTextA(m_hDlg, IDC_PROP_SLOT, t.slot.c_str());
    SetDlgItemTextA(m_hDlg, IDC_PROP_VALUE, t.value.c_str());
    SetDlgItemTextA(m_hDlg, IDC_PROP_SUFFIX, t.suffix.c_str());
    EnableWindow(Item(IDC_PROP_SUFFIX), t.type == OSD_PROPERTY_ALIGNMENT);
    SetError("");
}

// Reads the fields back, parses them and puts the result at row at, or appends it when at is -1.
// On a parse error the reason is shown and nothing changes. Afterwards row at is selected, or the
// last row after an append: with 3 properties, Add stores at -1 and selects row 3 of 4.
// StoreProperty may also change rows with the same type and slot, which the full refill shows.
void CEditor::StoreFields(int at) {
    OSD_LAYOUT_PROPERTY_TEXT t;
    t.key = m_form.GetText(IDC_PROP_KEY);
    t.kind = m_form.GetText(IDC_PROP_KIND);
    t.type = (int)SendMessageA(Item(IDC_PROP_TYPE), CB_GETCURSEL, 0, 0) + 1;
    t.slot = m_form.GetText(IDC_PROP_SLOT);
    t.value = m_form.GetText(IDC_PROP_VALUE);
    t.suffix = m_form.GetText(IDC_PROP_SUFFIX);
    OSD_LAYOUT_PROPERTY p;
    std::string error;
    if (!osdedit::ParseProperty(t, p, error)) {
        SetError(error);
        return;
    }
    std::vector<OSD_LAYOUT_PROPERTY>& props = m_layout.GetProperties();
    osdedit::StoreProperty(props, at, p);
    FillProperties(at >= 0 && at < (int)props.size() ? at : (int)props.size() - 1);
    SetError("");
}

void CEditor::SetKeyValue() {
    int sel = Selected(IDC_KEYS);
    if (sel < 0) {
        SetError("Pick the key to change in the list first.");
        return;
    }
    const char* key = osdedit::GetTextKeys()[sel];
    // The box shows the key escaped, as FillKeys writes it; the text that is checked and stored is
    // unescaped.
    std::string text = CQuorvaneOSDLayout::Unescape(m_form.GetText(IDC_KEY_VALUE));
    std::string error = osdedit::CheckKeyValue(key, text);
    if (!error.empty()) {
        SetError(std::string(key) + ": " + error);
        return;
    }
    m_layout.SetKey(key, text);
    FillKeys(sel);
    SetError("");
}

// An empty name, or one of only spaces and tabs, is refused with focus on the name box. Otherwise
// the name and the rebuilt keys go into the layout and the dialog may close.
BOOL CEditor::Confirm() {
    std::string name = m_form.GetText(IDC_NAME);
    if (name.find_first_not_of(" \t") == std::string::npos) {
        SetError("Give the layout a name.");
        SetFocus(Item(IDC_NAME));
        return FALSE;
    }
    m_layout.SetDesc(name.c_str());
    osdedit::BuildKeys(m_layout);
    return TRUE;
}

void CEditor::SetError(const std::string& text) {
    SetDlgItemTextA(m_hDlg, IDC_ERROR, text.c_str());
}

void CEditor::OnCommand(int id, int code) {
    switch (id) {
    case IDC_PROP_TYPE:
        if (code == CBN_SELCHANGE)
            EnableWindow(Item(IDC_PROP_SUFFIX),
                         SendMessageA(Item(id), CB_GETCURSEL, 0, 0) + 1 == OSD_PROPERTY_ALIGNMENT);
        break;
    case IDC_PROP_ADD:
        StoreFields(-1);
        break;
    case IDC_PROP_UPDATE:
        // Replace needs a selected row; Add does not.
        if (Selected(IDC_PROPS) < 0)
            SetError("Pick the tag to replace in the list first.");
        else
            StoreFields(Selected(IDC_PROPS));
        break;
    case IDC_PROP_REMOVE: {
        int sel = Selected(IDC_PROPS);
        std::vector<OSD_LAYOUT_PROPERTY>& props = m_layout.GetProperties();
        // With nothing selected, Remove does nothing.
        if (sel >= 0 && sel < (int)props.size()) {
            props.erase(props.begin() + sel);
            // The next row is selected, or the previous one when the last row was removed.
            // Removing row 1 of 2 leaves one row and selects row 0; removing the only row passes
            // -1, which selects nothing.
            FillProperties(sel < (int)props.size() ? sel : sel - 1);
        }
        break;
    }
    case IDC_KEY_SET:
        SetKeyValue();
        break;
    case IDOK:
        if (Confirm())
            EndDialog(m_hDlg, IDOK);
        break;
    case IDCANCEL:
        EndDialog(m_hDlg, IDCANCEL);
        break;
    }
}

} // namespace

// The dialog edits a copy, and m_layout takes it only when the dialog ends with IDOK. Cancel,
// closing the window or a failure to create the dialog keep the old layout. editor lives on the
// stack for the whole modal call, so its address can be passed through lParam.
BOOL COSDLayoutEditorDlg::DoModal(HWND hParent, const char* title) {
    std::vector<WORD> tmpl = DialogTemplate(title);
    CQuorvaneOSDLayout edited = m_layout;
    CEditor editor(edited);
    INT_PTR r = DialogBoxIndirectParamA(GetModuleHandleA(nullptr), (LPCDLGTEMPLATEA)tmpl.data(), hParent, CEditor::Proc,
                                        (LPARAM)&editor);
    if (r != IDOK)
        return FALSE;
    m_layout = edited;
    return TRUE;
}
