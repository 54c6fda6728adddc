#pragma once
// The hotkey codes currently held, for the hotkeys that act while held (push-to-talk).
#include "hotkeys/HotkeyCode.h"

#include <vector>

class CHotkeyRecorder {
public:
    // Appends code unless it is already held.
    void Add(DWORD code);
    // Removes and returns the first held code the release concerns: the same key part for a
    // released key, any of the released modifier bits for a released modifier; 0 when none.
    DWORD Take(DWORD released);
    bool IsEmpty() const { return m_codes.empty(); }

private:
    std::vector<DWORD> m_codes;
};
