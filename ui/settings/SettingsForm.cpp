/*
 * Lays out a page's child controls from the top of a column down, in dialog units, and ties some
 * of them to entries in the settings table. Init must run first: it takes the page's font, makes a
 * bold copy for headings and sets the default column. Each Add* call places a control at the
 * current row and moves m_y down, while Bind* loads the stored value into an existing control and
 * records a BINDING. Validate, Apply and IsChanged walk those bindings. They use CheckBinding to
 * accept a value and compare FieldValue with StoredValue as text, so only differing fields are
 * written. Error texts are static labels, made once per field id and then reused.
 */
#include "ui/settings/SettingsForm.h"

#include "ui/settings/HotkeyEdit.h"

#include "hotkeys/HotkeyManager.h"

#include <commctrl.h>

#include <cstdio>
#include <cstdlib>

namespace {

// A 12-du field plus a 2-du gap; AddCombo adds one more du.
const int kRowDu = 14; // one row of edits and combos

// "-12" or "340" as a whole number; anything else (empty, "12a", out of int range) fails.
bool ParseWhole(const std::string& text, long long& value) {
    // Only spaces and tabs are trimmed; all-blank text gives npos and fails. For example, "  42 "
    // becomes "42".
    size_t begin = text.find_first_not_of(" \t");
    size_t end = text.find_last_not_of(" \t");
    if (begin == std::string::npos)
        return false;
    std::string s = text.substr(begin, end - begin + 1);
    // At most 12 characters keeps any accepted text inside long long, so strtoll cannot overflow;
    // callers check their own range.
    if (s.size() > 12)
        return false;
    char* stop = nullptr;
    value = std::strtoll(s.c_str(), &stop, 10);
    // stop points at the first character strtoll did not use, so "12a" stops at 'a' and fails, and
    // only fully consumed text succeeds.
    return stop && *stop == 0;
}

// The table entry holding an action's hotkey.
bool FindHotkeySetting(int hotkeyId, QvSetting& setting) {
    // A null key skips the loop and returns false.
    const char* key = CQuorvaneHotkeyManager::GetSettingsKey(hotkeyId);
    // The key matches case-insensitively, but the section must be exactly "Settings"; the matching
    // table index is used as the QvSetting value.
    for (int i = 0; key && i < GetSettingDescCount(); i++)
        if (!lstrcmpiA(GetSettingDescByIndex(i).lpKey, key) &&
            !lstrcmpA(GetSettingDescByIndex(i).lpSection, "Settings")) {
            setting = (QvSetting)i;
            return true;
        }
    return false;
}

} // namespace

// Only the bold font is made here; m_hFont is the page's font or a stock font and is not deleted.
CSettingsForm::~CSettingsForm() {
    if (m_hBold)
        DeleteObject(m_hBold);
}

void CSettingsForm::Init(HWND hPage) {
    m_hPage = hPage;
    // WM_GETFONT gives null when the page draws with the system font, hence the DEFAULT_GUI_FONT
    // fallback.
    m_hFont = (HFONT)SendMessageA(hPage, WM_GETFONT, 0, 0);
    if (!m_hFont)
        m_hFont = (HFONT)GetStockObject(DEFAULT_GUI_FONT);
    LOGFONTA lf = {};
    GetObjectA(m_hFont, sizeof lf, &lf);
    lf.lfWeight = FW_BOLD;
    // A bold copy of the same face and size, used by Heading.
    m_hBold = CreateFontIndirectA(&lf);
    RECT rc;
    GetClientRect(hPage, &rc);
    RECT du = {0, 0, 4, 8};
    MapDialogRect(hPage, &du);
    // Mapping 4 du gives pixels per 4 du, so client pixels * 4 / du.right is the width in du,
    // minus 7 du of margin on each side. For example, 600 px at 6 px per 4 du gives 400 du, so the
    // width is 386.
    m_width = du.right ? (int)(rc.right * 4 / du.right) - 14 : 300;
    m_x = m_y = 7;
}

// Converts through MapDialogRect, which scales by the page font's base units; DuY does the same
// vertically.
int CSettingsForm::Du(int x) const {
    RECT rc = {0, 0, x, 0};
    MapDialogRect(m_hPage, &rc);
    return rc.right;
}

int CSettingsForm::DuY(int y) const {
    RECT rc = {0, 0, 0, y};
    MapDialogRect(m_hPage, &rc);
    return rc.bottom;
}

void CSettingsForm::SetColumn(int xDu, int widthDu, int labelWidthDu) {
    m_x = xDu;
    m_width = widthDu;
    m_labelWidth = labelWidthDu;
    // Each column starts again at the top; the width includes the label column.
    m_y = 7;
}

HWND CSettingsForm::Create(const char* className, int id, const char* text, DWORD style, DWORD exStyle, int xDu,
                           int yDu, int wDu, int hDu) {
    // Every control gets the form's font, or it would draw with the system font; static labels
    // share id -1.
    HWND h = CreateWindowExA(exStyle, className, text ? text : "", WS_CHILD | WS_VISIBLE | style, Du(xDu), DuY(yDu),
                             Du(wDu), DuY(hDu), m_hPage, (HMENU)(INT_PTR)id, GetModuleHandleA(nullptr), nullptr);
    if (h)
        SendMessageA(h, WM_SETFONT, (WPARAM)m_hFont, FALSE);
    return h;
}

HWND CSettingsForm::Place(const char* className, int id, const char* text, DWORD style, int xDu, int yDu, int wDu,
                          int hDu, DWORD exStyle) {
    // Unlike the Add* calls, this leaves m_y unchanged.
    return Create(className, id, text, style, exStyle, xDu, yDu, wDu, hDu);
}

void CSettingsForm::RowLabel(const char* label, int heightDu) {
    // The label ends 4 du before the field column; a null or empty label creates nothing.
    if (label && *label)
        Create("STATIC", -1, label, SS_LEFT | SS_CENTERIMAGE | SS_NOPREFIX, 0, m_x, m_y, m_labelWidth - 4, heightDu);
}

void CSettingsForm::Heading(const char* text) {
    // Adds 4 du of space above every heading except one at the very top of the column.
    if (m_y > 7)
        m_y += 4;
    HWND h = Create("STATIC", -1, text, SS_LEFT | SS_NOPREFIX, 0, m_x, m_y, m_width, 10);
    SendMessageA(h, WM_SETFONT, (WPARAM)m_hBold, FALSE);
    // Kept so IsHeadingLabel can recognise the heading among the page's statics.
    m_headings.push_back(h);
    Create("STATIC", -1, "", SS_ETCHEDHORZ, 0, m_x, m_y + 10, m_width, 1);
    m_y += 14;
}

HWND CSettingsForm::AddLabel(const char* text, int heightDu) {
    HWND h = Create("STATIC", -1, text, SS_LEFT | SS_NOPREFIX, 0, m_x, m_y, m_width, heightDu);
    m_y += heightDu + 2;
    return h;
}

HWND CSettingsForm::AddCheck(int id, const char* text) {
    HWND h = Create("BUTTON", id, text, BS_AUTOCHECKBOX | WS_TABSTOP, 0, m_x, m_y, m_width, 10);
    m_y += 12;
    return h;
}

HWND CSettingsForm::AddEdit(int id, const char* label, int widthDu, DWORD style, const char* suffix) {
    RowLabel(label, 12);
    HWND h = Create("EDIT", id, "", ES_AUTOHSCROLL | WS_TABSTOP | style, WS_EX_CLIENTEDGE, m_x + m_labelWidth, m_y,
                    widthDu, 12);
    if (suffix)
        Create("STATIC", -1, suffix, SS_LEFT | SS_CENTERIMAGE | SS_NOPREFIX, 0, m_x + m_labelWidth + widthDu + 3, m_y,
               30, 12);
    m_y += kRowDu;
    return h;
}

HWND CSettingsForm::AddCombo(int id, const char* label, const std::vector<std::string>& items, int widthDu) {
    RowLabel(label, 12);
    HWND h = Create(WC_COMBOBOXA, id, "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 0, m_x + m_labelWidth, m_y,
                    widthDu, 12 + 10 * 10);
    for (const std::string& item : items)
        SendMessageA(h, CB_ADDSTRING, 0, (LPARAM)item.c_str());
    m_y += kRowDu + 1;
    return h;
}

HWND CSettingsForm::AddButton(int id, const char* text, int widthDu) {
    // Aligned with the field column, not the label.
    HWND h = Create("BUTTON", id, text, BS_PUSHBUTTON | WS_TABSTOP, 0, m_x + m_labelWidth, m_y, widthDu, 14);
    m_y += 17;
    return h;
}

HWND CSettingsForm::AddControl(const char* className, int id, DWORD style, DWORD exStyle, int heightDu,
                               const char* label, int widthDu) {
    int x = m_x, w = m_width;
    if (label) {
        RowLabel(label, 12);
        x += m_labelWidth;
        w -= m_labelWidth;
    }
    // A label shifts the control past the label column and shrinks the default width; for example,
    // 346 - 70 gives 276. A widthDu of 0 or less takes that width.
    HWND h = Create(className, id, "", style | WS_TABSTOP, exStyle, x, m_y, widthDu > 0 ? widthDu : w, heightDu);
    m_y += heightDu + 3;
    return h;
}

// ---- bindings ----

void CSettingsForm::BindCheck(int id, QvSetting setting, DWORD flags, int mask, bool inverted) {
    BINDING b{BIND_CHECK, id, setting, flags, mask, inverted ? 1 : 0, {}, {}, 0};
    // Checked when any masked bit is set, flipped when inverted. For example, mask 4 and stored 6
    // show as checked, or unchecked when inverted.
    SetChecked(id, ((GetSettingInt(setting) & mask) != 0) != inverted);
    m_bindings.push_back(b);
}

void CSettingsForm::BindInt(int id, QvSetting setting, DWORD flags, int minValue, int maxValue) {
    BINDING b{BIND_INT, id, setting, flags, minValue, maxValue, {}, {}, 0};
    int value = GetSettingInt(setting);
    SetText(id,
            GetSettingDesc(setting).type == QV_SETTING_SINT ? std::to_string(value) : std::to_string((unsigned)value));
    m_bindings.push_back(b);
}

void CSettingsForm::BindText(int id, QvSetting setting, DWORD flags, QV_FIELD_CHECK check) {
    // With no check, CheckBinding only rejects line breaks.
    BINDING b{BIND_TEXT, id, setting, flags, 0, 0, {}, std::move(check), 0};
    SetText(id, GetSettingString(setting));
    m_bindings.push_back(b);
}

void CSettingsForm::BindChoice(int id, QvSetting setting, DWORD flags, const std::vector<int>& values) {
    BINDING b{BIND_CHOICE, id, setting, flags, 0, 0, values, {}, 0};
    int stored = GetSettingInt(setting);
    int sel = -1;
    // The last matching index wins; with no match, sel stays -1 and CB_SETCURSEL clears the
    // selection.
    for (size_t i = 0; i < values.size(); i++)
        if (values[i] == stored)
            sel = (int)i;
    SetChoice(id, sel);
    m_bindings.push_back(b);
}

void CSettingsForm::BindHotkey(int id, int hotkeyId, DWORD flags) {
    QvSetting setting;
    // Without a table entry, the field stays unbound and shows nothing.
    if (!FindHotkeySetting(hotkeyId, setting))
        return;
    BINDING b{BIND_HOTKEY, id, setting, flags, 0, 0, {}, {}, hotkeyId};
    CHotkeyEdit::Attach(Item(id), hotkeyId);
    // The stored text is parsed into a key code for the recorder.
    CHotkeyEdit::SetCode(Item(id), CQuorvaneHotkeyManager::ParseCode(GetSettingString(setting).c_str()));
    m_bindings.push_back(b);
}

// Returns "" when acceptable; check and choice fields always pass. For example, with BindInt
// 25..100, "120" gets the range message.
std::string CSettingsForm::CheckBinding(const BINDING& b) const {
    if (b.kind == BIND_INT) {
        long long v = 0;
        // v is a long long, so text past int range fails the range test instead of wrapping.
        if (!ParseWhole(GetText(b.id), v) || v < b.a || v > b.b) {
            char msg[96];
            snprintf(msg, sizeof msg, "Enter a whole number from %d to %d.", b.a, b.b);
            return msg;
        }
    } else if (b.kind == BIND_TEXT) {
        std::string text = GetText(b.id);
        // The settings file is line-based INI text: a line break would split the value.
        if (text.find_first_of("\r\n") != std::string::npos)
            return "Line breaks are not allowed here.";
        // The page's own check only runs after the line-break test.
        if (b.check)
            return b.check(text);
    } else if (b.kind == BIND_HOTKEY) {
        return CHotkeyEdit::CheckAssignment(b.hotkeyId, CHotkeyEdit::GetCode(Item(b.id)));
    }
    return std::string();
}

std::string CSettingsForm::FieldValue(const BINDING& b) const {
    int stored = GetSettingInt(b.setting);
    switch (b.kind) {
    case BIND_CHECK: {
        // Only the masked bits change and other bits of the stored int are kept. For example,
        // stored 5 with mask 2 checked gives 7, and unchecked gives 5.
        bool on = (IsChecked(b.id) != FALSE) != (b.b != 0);
        return std::to_string(on ? (stored | b.a) : (stored & ~b.a));
    }
    case BIND_INT: {
        long long v = 0;
        // Unparsable text leaves v at 0, so it reads as "0"; Apply skips such fields before
        // getting here.
        ParseWhole(GetText(b.id), v);
        return std::to_string((int)v);
    }
    case BIND_CHOICE: {
        int sel = GetChoice(b.id);
        // No selection, or an index past the list, keeps the stored value, so an unknown stored
        // value survives.
        return std::to_string(sel >= 0 && sel < (int)b.values.size() ? b.values[sel] : stored);
    }
    case BIND_HOTKEY:
        return std::to_string((int)CHotkeyEdit::GetCode(Item(b.id)));
    case BIND_TEXT:
        break;
    }
    return GetText(b.id);
}

// Hotkeys go through ParseCode first, so two spellings of the same key compare equal. An unsigned
// shown "4294967295" becomes (int)-1 in FieldValue and matches a stored -1.
std::string CSettingsForm::StoredValue(const BINDING& b) const {
    if (b.kind == BIND_TEXT)
        return GetSettingString(b.setting);
    if (b.kind == BIND_HOTKEY)
        return std::to_string((int)CQuorvaneHotkeyManager::ParseCode(GetSettingString(b.setting).c_str()));
    return std::to_string(GetSettingInt(b.setting));
}

BOOL CSettingsForm::Validate() {
    HWND first = nullptr;
    // The loop does not stop at the first error, so every message shows and fields now valid lose
    // their old error.
    for (const BINDING& b : m_bindings) {
        std::string msg = CheckBinding(b);
        if (msg.empty()) {
            ClearError(b.id);
            continue;
        }
        SetError(b.id, msg);
        if (!first)
            first = Item(b.id);
    }
    if (first) {
        SetFocus(first);
        // Selects the whole text of the first bad field so typing replaces it.
        SendMessageA(first, EM_SETSEL, 0, -1);
        return FALSE;
    }
    return TRUE;
}

DWORD CSettingsForm::Apply() {
    DWORD changed = 0;
    for (const BINDING& b : m_bindings) {
        // Apply checks each field itself: a bad field is skipped while the others are still
        // written, whether or not Validate ran.
        if (!CheckBinding(b).empty())
            continue;
        std::string value = FieldValue(b);
        if (value == StoredValue(b))
            continue;
        // Hotkey codes, checks and choices are stored as ints parsed back from their decimal text.
        BOOL ok = b.kind == BIND_TEXT ? SetSettingString(b.setting, value.c_str())
                                      : SetSettingInt(b.setting, (int)std::strtoll(value.c_str(), nullptr, 10));
        if (ok)
            changed |= b.flags;
    }
    return changed;
}

BOOL CSettingsForm::IsChanged() const {
    for (const BINDING& b : m_bindings)
        if (FieldValue(b) != StoredValue(b))
            return TRUE;
    return FALSE;
}

// ---- error texts ----

void CSettingsForm::PlaceError(int id, int xDu, int yDu, int wDu, int hDu) {
    // One label per field: a second call for the same id is ignored, and a placed label takes
    // priority over SetError's automatic placement.
    for (const ERROR_LABEL& e : m_errors)
        if (e.id == id)
            return;
    HWND hLabel = Create("STATIC", QV_SETTINGS_ERROR_ID_BASE + id, "", SS_LEFT | SS_NOPREFIX | SS_CENTERIMAGE, 0, xDu,
                         yDu, wDu, hDu);
    // Hidden until SetError shows it; HWND_TOP keeps it drawn above controls it overlaps.
    ShowWindow(hLabel, SW_HIDE);
    SetWindowPos(hLabel, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    m_errors.push_back({id, hLabel});
}

void CSettingsForm::AddErrorRow(int id) {
    // Starts 2 du above the current row, close under the previous field, and takes 9 du.
    PlaceError(id, m_x, m_y - 2, m_width);
    m_y += 9;
}

// Labels are drawn transparently over the page's own (themed) background: a changed text needs
// the page to repaint what was under the old one.
void CSettingsForm::RepaintBehind(HWND hLabel) const {
    RECT rc;
    GetWindowRect(hLabel, &rc);
    // Converts the label's screen rectangle into page client coordinates before invalidating it.
    MapWindowPoints(nullptr, m_hPage, (POINT*)&rc, 2);
    RedrawWindow(m_hPage, &rc, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_ALLCHILDREN);
}

void CSettingsForm::SetError(int id, const std::string& text) {
    HWND hField = Item(id);
    if (!hField)
        return;
    HWND hLabel = nullptr;
    for (const ERROR_LABEL& e : m_errors)
        if (e.id == id)
            hLabel = e.hLabel;
    if (!hLabel) {
        // Right of the field, to the end of the page; under it when the field spans the page.
        RECT rc, page;
        GetWindowRect(hField, &rc);
        MapWindowPoints(nullptr, m_hPage, (POINT*)&rc, 2);
        GetClientRect(m_hPage, &page);
        // For example, a field ending at 200 px on a 600 px page, with Du(4) = 6, gives x = 206
        // and w = 388. Below 80 du, the label moves under the field from its left edge, 10 du
        // tall.
        int x = rc.right + Du(4), y = rc.top, w = page.right - x - Du(4), h = rc.bottom - rc.top;
        if (w < Du(80)) {
            x = rc.left;
            y = rc.bottom + 1;
            w = page.right - x - Du(4);
            h = DuY(10);
        }
        hLabel =
            CreateWindowExA(0, "STATIC", "", WS_CHILD | SS_LEFT | SS_NOPREFIX | SS_CENTERIMAGE, x, y, w, h, m_hPage,
                            (HMENU)(INT_PTR)(QV_SETTINGS_ERROR_ID_BASE + id), GetModuleHandleA(nullptr), nullptr);
        SendMessageA(hLabel, WM_SETFONT, (WPARAM)m_hFont, FALSE);
        SetWindowPos(hLabel, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        m_errors.push_back({id, hLabel});
    }
    SetWindowTextA(hLabel, text.c_str());
    ShowWindow(hLabel, SW_SHOW);
    RepaintBehind(hLabel);
}

void CSettingsForm::ClearError(int id) {
    // Does nothing for a field that never had a label.
    for (const ERROR_LABEL& e : m_errors)
        if (e.id == id) {
            SetWindowTextA(e.hLabel, "");
            ShowWindow(e.hLabel, SW_HIDE);
            RepaintBehind(e.hLabel);
        }
}

BOOL CSettingsForm::IsErrorLabel(HWND hWnd) const {
    for (const ERROR_LABEL& e : m_errors)
        if (e.hLabel == hWnd)
            return TRUE;
    return FALSE;
}

BOOL CSettingsForm::IsHeadingLabel(HWND hWnd) const {
    for (HWND h : m_headings)
        if (h == hWnd)
            return TRUE;
    return FALSE;
}

// ---- values ----

std::string CSettingsForm::GetText(int id) const {
    HWND h = Item(id);
    int n = h ? GetWindowTextLengthA(h) : 0;
    // The buffer has room for the terminator and is then cut to n; a missing control gives "".
    std::string s(n + 1, '\0');
    if (n)
        GetWindowTextA(h, &s[0], n + 1);
    s.resize(n);
    return s;
}

void CSettingsForm::SetText(int id, const std::string& text) {
    SetDlgItemTextA(m_hPage, id, text.c_str());
}

BOOL CSettingsForm::IsChecked(int id) const {
    // An indeterminate button counts as unchecked.
    return IsDlgButtonChecked(m_hPage, id) == BST_CHECKED;
}

void CSettingsForm::SetChecked(int id, BOOL checked) {
    CheckDlgButton(m_hPage, id, checked ? BST_CHECKED : BST_UNCHECKED);
}

int CSettingsForm::GetChoice(int id) const {
    // CB_GETCURSEL returns CB_ERR, which is -1, when nothing is selected.
    return (int)SendMessageA(Item(id), CB_GETCURSEL, 0, 0);
}

void CSettingsForm::SetChoice(int id, int index) {
    SendMessageA(Item(id), CB_SETCURSEL, (WPARAM)index, 0);
}
