/*
 * Turns edit controls into hotkey recorders. Attach subclasses a control and registers it in a
 * shared table of the hotkey ID and recorded code. The subclass procedure swallows typing, turns
 * each key press into a code through CodeFromKey, stores the code through SetCode, which also
 * rewrites the shown text, and reports EN_CHANGE to the parent. CheckAssignment tests a code
 * against the saved hotkeys with the codes of every other open recorder laid over them. GetCode
 * and SetCode act only on attached controls, whose entries are removed when the control is
 * destroyed.
 */
#include "ui/settings/HotkeyEdit.h"

#include "settings/Settings.h"

#include "hotkeys/HotkeyManager.h"
#include "hotkeys/win/HotkeyEmulator.h"

#include <commctrl.h>

#include <map>

namespace {

// code 0 means no key is assigned.
struct FIELD {
    int hotkeyId;
    DWORD code;
};

// Every live recorder field, so that an assignment is checked against what other open fields
// hold, not only against the saved settings. User-interface thread only.
std::map<HWND, FIELD>& Fields() {
    static std::map<HWND, FIELD> fields;
    return fields;
}

// A watcher that does nothing, so that CheckAssignment can build a hotkey table without watching
// the keyboard.
class CNoWatcher : public IHotkeyWatcher {
public:
    BOOL Start(void*) override { return TRUE; }
    void Stop() override {}
    BOOL IsRunning() const override { return FALSE; }
    void ResetKeyState() override {}
};

// The keys the keyboard watcher reports with the extended flag: the cursor block and a few
// others; the numeric pad's cursor keys and the Windows keys come without it.
bool ReportsExtended(WPARAM vk) {
    // For keys outside this list the extended bit is dropped, so the same key records the same
    // code whichever way it arrives.
    switch (vk) {
    case VK_PRIOR:
    case VK_NEXT:
    case VK_END:
    case VK_HOME:
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
    case VK_INSERT:
    case VK_DELETE:
    case VK_RETURN:
    case VK_DIVIDE:
    case VK_SNAPSHOT:
    case VK_NUMLOCK:
        return true;
    }
    return false;
}

LRESULT CALLBACK FieldProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
    switch (msg) {
    case WM_GETDLGCODE: {
        // Tab and Esc keep moving the focus and cancelling; every other key is recorded.
        MSG* m = (MSG*)lParam;
        // Tab and Esc without Ctrl are left to the dialog manager. With Ctrl held they are
        // recorded like any other key.
        if (m && (m->message == WM_KEYDOWN || m->message == WM_SYSKEYDOWN) &&
            (m->wParam == VK_TAB || m->wParam == VK_ESCAPE) && !(GetKeyState(VK_CONTROL) < 0))
            return DLGC_HASSETSEL;
        return DLGC_WANTALLKEYS | DLGC_WANTCHARS;
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
        // A modifier key on its own is ignored, so that pressing Ctrl waits for the key it goes
        // with.
        if (wParam == VK_SHIFT || wParam == VK_CONTROL || wParam == VK_MENU || wParam == VK_LSHIFT ||
            wParam == VK_RSHIFT || wParam == VK_LCONTROL || wParam == VK_RCONTROL || wParam == VK_LMENU ||
            wParam == VK_RMENU)
            return 0;
        BOOL shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0, alt = GetKeyState(VK_MENU) < 0;
        // Backspace or Delete alone clears the field to 0, while with a modifier they are
        // recorded. For example, Ctrl+Delete is stored as a key.
        DWORD code = (wParam == VK_BACK || wParam == VK_DELETE) && !shift && !ctrl && !alt
                         ? 0
                         : CHotkeyEdit::CodeFromKey(wParam, lParam, shift, ctrl, alt);
        CHotkeyEdit::SetCode(hWnd, code);
        // Default edit handling never runs for keys, so the parent is told of the change here.
        SendMessageA(GetParent(hWnd), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hWnd), EN_CHANGE), (LPARAM)hWnd);
        return 0;
    }
    // These messages are swallowed, so the text always stays what SetCode wrote.
    case WM_CHAR:
    case WM_SYSCHAR:
    case WM_KEYUP:
    case WM_SYSKEYUP:
    case WM_PASTE:
    case WM_CUT:
    case WM_CLEAR:
    case WM_CONTEXTMENU:
        return 0;
    case WM_NCDESTROY:
        // Drops this control's entry from the table and removes the subclass before default
        // processing destroys the window.
        Fields().erase(hWnd);
        RemoveWindowSubclass(hWnd, FieldProc, 0);
        break;
    }
    return DefSubclassProc(hWnd, msg, wParam, lParam);
}

} // namespace

// Fails for a null handle or a failed subclass. Attaching a control starts it with code 0, shown
// as "None", even if it was attached before.
BOOL CHotkeyEdit::Attach(HWND hEdit, int hotkeyId) {
    if (!hEdit || !SetWindowSubclass(hEdit, FieldProc, 0, 0))
        return FALSE;
    Fields()[hEdit] = {hotkeyId, 0};
    SetWindowTextA(hEdit, GetText(0).c_str());
    return TRUE;
}

DWORD CHotkeyEdit::GetCode(HWND hEdit) {
    auto it = Fields().find(hEdit);
    return it == Fields().end() ? 0 : it->second.code;
}

void CHotkeyEdit::SetCode(HWND hEdit, DWORD code) {
    auto it = Fields().find(hEdit);
    if (it == Fields().end())
        return;
    // A code that QvIsValidHotkeyCode rejects is stored as 0, so the field shows "None".
    it->second.code = QvIsValidHotkeyCode(code) ? code : 0;
    // SetWindowTextA converts for the subclass chain, which is Unicode: an ANSI text handed to
    // DefSubclassProc directly was read as UTF-16 and shown as garbage.
    SetWindowTextA(hEdit, GetText(it->second.code).c_str());
}

// Combines the virtual key with flags. For example, Ctrl+Shift+F5 gives VK_F5 with the Shift and
// Ctrl flags set. Bit 24 of lParam is the key's extended flag.
DWORD CHotkeyEdit::CodeFromKey(WPARAM vk, LPARAM lParam, BOOL shift, BOOL ctrl, BOOL alt) {
    DWORD code = (DWORD)(vk & QV_HOTKEY_VK_MASK);
    if ((lParam & (1L << 24)) && ReportsExtended(vk))
        code |= QV_HOTKEY_EXTENDED;
    if (shift)
        code |= QV_HOTKEY_SHIFT;
    if (ctrl)
        code |= QV_HOTKEY_CTRL;
    if (alt)
        code |= QV_HOTKEY_ALT;
    return code;
}

std::string CHotkeyEdit::CheckAssignment(int hotkeyId, DWORD code) {
    // Code 0, meaning no key, always passes.
    if (!code)
        return std::string();
    CQuorvaneHotkeyManager table(std::make_unique<CNoWatcher>());
    table.SetWatcherControl(false);
    // Missing keys load as "0".
    table.Load([](const char* key) { return GetSettingString("Settings", key, "0"); }, true);
    // The field's own hotkey is skipped, so that its current code does not conflict with itself.
    for (const auto& f : Fields())
        if (f.second.hotkeyId != hotkeyId)
            table.SetHotkey(f.second.hotkeyId, f.second.code);
    QUORVANE_HOTKEY_ASSIGN result = table.Assign(hotkeyId, code);
    if (result == QV_HOTKEY_RESERVED)
        return "This key is one of the main window's own keys.";
    if (result == QV_HOTKEY_IN_USE) {
        // Names the first other hotkey whose main or alternate code equals the code. If none is
        // found, a general message is used.
        for (const HOTKEY_DESC& h : table.Hotkeys())
            if (h.id != hotkeyId && h.code && (h.code == code || h.alternate == code))
                return "Already used by \"" + CQuorvaneHotkeyManager::GetDisplayName(h.id) + "\".";
        return "Already used by another action.";
    }
    return std::string();
}

std::string CHotkeyEdit::GetText(DWORD code) {
    // Code 0, or a code with no key text, shows "None".
    if (!code)
        return "None";
    std::string text = QvHotkeyKeyText(code);
    return text.empty() ? "None" : text;
}
