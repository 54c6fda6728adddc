// The keyboard watcher under Wine: its stop sequence, the reports it posts to the window in
// order, DirectInput coming up in background mode, and the keyboard layout's key names.
#include "hotkeys/win/HotkeyEmulator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A plain window of this thread to receive the posted reports.
class Window {
public:
    Window() {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "QvHotkeyTestWnd";
        RegisterClassA(&wc);
        m_hwnd = CreateWindowA("QvHotkeyTestWnd", "QvHotkeyTest", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                               wc.hInstance, nullptr);
    }
    ~Window() { DestroyWindow(m_hwnd); }
    HWND Get() const { return m_hwnd; }
    std::vector<DWORD> Reports() {
        std::vector<DWORD> reports;
        MSG msg;
        while (PeekMessageA(&msg, m_hwnd, QV_MSG_HOTKEY_REPORT, QV_MSG_HOTKEY_REPORT, PM_REMOVE))
            reports.push_back((DWORD)msg.wParam);
        return reports;
    }

private:
    HWND m_hwnd;
};

HANDLE Duplicate(HANDLE h) {
    HANDLE dup = nullptr;
    DuplicateHandle(GetCurrentProcess(), h, GetCurrentProcess(), &dup, SYNCHRONIZE, FALSE, 0);
    return dup;
}

bool Signalled(HANDLE h) {
    return WaitForSingleObject(h, 0) == WAIT_OBJECT_0;
}

template <class F> bool WaitFor(F done, DWORD limitMs) {
    for (DWORD start = GetTickCount(); GetTickCount() - start < limitMs; Sleep(20))
        if (done())
            return true;
    return done();
}

} // namespace

TEST(HotkeyEmulator, StopEndsTheWorkerAndStartReplacesIt) {
    Window wnd;
    CHotkeyEmulator emulator;
    emulator.Stop(); // never started
    EXPECT_FALSE(emulator.IsRunning());

    ASSERT_TRUE(emulator.Start(wnd.Get()));
    EXPECT_TRUE(emulator.IsRunning());
    HANDLE first = Duplicate(emulator.GetThread()->GetThreadHandle());
    ASSERT_TRUE(emulator.Start(wnd.Get())); // a second start stops the first worker
    EXPECT_TRUE(Signalled(first));
    HANDLE second = Duplicate(emulator.GetThread()->GetThreadHandle());
    EXPECT_FALSE(Signalled(second));

    emulator.Stop();
    EXPECT_FALSE(emulator.IsRunning());
    EXPECT_TRUE(Signalled(second));
    CloseHandle(first);
    CloseHandle(second);
}

TEST(HotkeyEmulator, StopInterruptsSetUpRetriesAndASuspendedWorker) {
    // No window: DirectInput refuses the cooperative level and the worker retries each second.
    CHotkeyEmulator retrying;
    ASSERT_TRUE(retrying.Start(nullptr));
    HANDLE worker = Duplicate(retrying.GetThread()->GetThreadHandle());
    retrying.Stop();
    EXPECT_TRUE(Signalled(worker));
    CloseHandle(worker);

    CHotkeyEmulatorThread suspended(nullptr);
    ASSERT_TRUE(suspended.Create());
    suspended.Stop();
    EXPECT_TRUE(Signalled(suspended.GetThreadHandle()));
}

TEST(HotkeyEmulator, KeyEventsArePostedToTheWindowInOrder) {
    Window wnd;
    CHotkeyEmulatorThread thread(wnd.Get());
    const struct {
        UINT offset;
        bool pressed;
    } events[] = {{0x1D, true}, {0x14, true}, {0x14, false}, {0x1D, false}, {0x48, true}, {0x9C, true}};
    for (const auto& e : events)
        thread.ProcessKeyEvent(e.offset, e.pressed);
    EXPECT_EQ(wnd.Reports(), std::vector<DWORD>({0x20054, 0x80000054, 0x80020000, 0x26, 0x8000D}));
    thread.ResetKeyState();
}

TEST(HotkeyEmulator, AcquiresTheKeyboardInBackgroundMode) {
    Window wnd; // never shown, never focused
    CHotkeyEmulator emulator;
    ASSERT_TRUE(emulator.Start(wnd.Get()));
    EXPECT_TRUE(WaitFor([&] { return emulator.GetThread()->HasAcquired(); }, 10000));
}

TEST(HotkeyKeyText, UsesTheKeyboardLayoutsNames) {
    // Windows' English layout says "Ctrl", Wine's "Control".
    std::string text = QvHotkeyKeyText(0x30070);
    EXPECT_TRUE(text == "Ctrl + Shift + F1" || text == "Control + Shift + F1") << text;
    EXPECT_EQ(QvHotkeyKeyText(0x40041), "Alt + A");
}
