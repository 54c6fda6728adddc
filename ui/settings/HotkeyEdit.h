#pragma once
// The hotkey recorder field: an edit control that shows a key combination and records the next
// one typed into it (Backspace or Delete alone clear it; Tab and Esc keep their dialog meaning).
// The recorded code is in the format the keyboard watcher reports, so what is typed here matches.
#include <windows.h>

#include <string>

class CHotkeyEdit {
public:
    // Subclasses an edit control for hotkey action hotkeyId; the control sends EN_CHANGE to its
    // parent when the code changes.
    static BOOL Attach(HWND hEdit, int hotkeyId);
    static DWORD GetCode(HWND hEdit);
    static void SetCode(HWND hEdit, DWORD code);
    // The code of a key message, modifiers read from the keyboard state.
    static DWORD CodeFromKey(WPARAM vk, LPARAM lParam, BOOL shift, BOOL ctrl, BOOL alt);
    // "" when hotkeyId may take code, else why not: one of the main window's own keys, or in use
    // by another action (what is recorded in any open field counts over the stored settings).
    static std::string CheckAssignment(int hotkeyId, DWORD code);
    // The combination as shown ("None" for 0).
    static std::string GetText(DWORD code);
};
