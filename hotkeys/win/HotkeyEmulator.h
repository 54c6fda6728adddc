#pragma once
// The keyboard watcher: a worker thread that reads the keyboard through DirectInput 8 in
// background, non-exclusive mode, so that hotkeys work while another program (a full-screen
// game) has the focus, and reports presses and releases to the main window.
#include "hotkeys/HotkeyKeyTable.h"
#include "hotkeys/HotkeyManager.h"
#include "win/WinHandles.h"

#include <windows.h>

#include <atomic>
#include <memory>

// Posted to the main window for every report, in order: wParam = the report (HotkeyCode.h).
// Outside the tray icons' callback range (0x8064 + icon identifier), so that no icon's click
// can be taken for a key.
constexpr UINT QV_MSG_HOTKEY_REPORT = 0x8400;

struct IDirectInput8A;
struct IDirectInputDevice8A;

class CHotkeyEmulatorThread : private IHotkeyReportSink {
public:
    explicit CHotkeyEmulatorThread(HWND window);
    ~CHotkeyEmulatorThread() override;
    CHotkeyEmulatorThread(const CHotkeyEmulatorThread&) = delete;
    CHotkeyEmulatorThread& operator=(const CHotkeyEmulatorThread&) = delete;

    // Creates the events and the suspended thread; then Resume starts it.
    BOOL Create();
    void Resume();
    // Signals stop, raises the worker's priority and waits for it to leave.
    void Stop();
    // Main window's thread: a plain store.
    void ResetKeyState() { m_keys.Reset(); }
    // Worker thread: one key event of the device (offset as DirectInput gives it). Tests call
    // it to drive the same path without a keyboard.
    void ProcessKeyEvent(UINT offset, bool pressed) { m_keys.OnKeyEvent(offset, pressed, *this); }
    HANDLE GetThreadHandle() const { return m_thread.Get(); }
    // Whether the device has been set up at least once since the start.
    bool HasAcquired() const { return m_acquired; }

private:
    static DWORD WINAPI ThreadProc(LPVOID param);
    void Run();
    BOOL SetUp();
    void Release();
    // Reads buffered events until none is left; false when input was lost.
    bool ReadEvents();
    // Worker thread.
    void OnHotkeyReport(DWORD report) override;

    HWND m_window;
    CAutoHandle m_stop;
    CAutoHandle m_exited;
    CAutoHandle m_data;
    CAutoHandle m_thread;
    CAutoModule m_dinput;
    IDirectInput8A* m_pDI = nullptr;
    IDirectInputDevice8A* m_pDevice = nullptr;
    CHotkeyKeyState m_keys;
    std::atomic<bool> m_acquired{false};
};

class CHotkeyEmulator : public IHotkeyWatcher {
public:
    ~CHotkeyEmulator() override { Stop(); }
    // Stops a running thread and starts one for window; true when a thread exists.
    BOOL Start(void* window) override;
    void Stop() override;
    BOOL IsRunning() const override { return m_pThread != nullptr; }
    void ResetKeyState() override;
    CHotkeyEmulatorThread* GetThread() { return m_pThread.get(); }

private:
    std::unique_ptr<CHotkeyEmulatorThread> m_pThread;
};

// "Ctrl + Shift + F1" in the keyboard layout's names.
std::string QvHotkeyKeyText(DWORD code);
