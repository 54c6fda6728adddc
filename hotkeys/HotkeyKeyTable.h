#pragma once
// From the keyboard device's event offsets to hotkey codes, and the key state machine that turns
// a stream of presses and releases into the watcher's reports. Portable: the DirectInput thread
// feeds it, and tests feed it directly.
#include "hotkeys/HotkeyCode.h"

#include <atomic>

// Keyboard offset (scan code set 1, 0x80 added for E0-prefixed keys) to the virtual key, with
// QV_HOTKEY_EXTENDED for keys Windows reports as extended; 0 = not mapped. The numeric pad gives
// the cursor keys without the extended flag whatever the Num Lock state.
DWORD QvHotkeyKeyFromOffset(UINT offset);

// Receives a report: a press (a full hotkey code) or a release (QV_HOTKEY_RELEASE with the
// released key part or modifier bit).
class IHotkeyReportSink {
public:
    virtual ~IHotkeyReportSink() = default;
    virtual void OnHotkeyReport(DWORD report) = 0;
};

class CHotkeyKeyState {
public:
    // Worker thread: one key event of the device.
    void OnKeyEvent(UINT offset, bool pressed, IHotkeyReportSink& sink);
    // Any thread: forget the held keys (after a focus change the releases may never come).
    void Reset() { m_state.store(0); }
    DWORD Get() const { return m_state.load(); }

private:
    std::atomic<DWORD> m_state{0};
};
