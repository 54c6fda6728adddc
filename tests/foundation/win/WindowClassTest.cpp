/*
 * Tests a helper that registers a window class once per name, and a thunk template that sends each
 * window's messages to the object passed as its creation parameter. Recorder appends every message
 * it gets to m_seen and answers a probe message with a fixed value. RecorderClasses registers two
 * classes from the same thunk: one keeps the handle to the end, the other detaches at
 * WM_NCDESTROY. The tests check that the first registration wins and that racing threads all
 * succeed. They also check that the handle is stored before the first message, and how destruction
 * and re-creation change which window reaches the object.
 */
#include "win/WindowClass.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// A message in the WM_APP range, which Windows leaves to applications, so it cannot clash with a
// system message.
const UINT WM_PROBE = WM_APP + 7;

// An object owning windows, recording what reaches it.
class Recorder {
public:
    // Passes this object as the creation parameter, which is how the thunk binds the new window to
    // it. Returns null if creation fails.
    HWND Create(const char* cls) {
        return CreateWindowExA(0, cls, "", WS_OVERLAPPEDWINDOW, 0, 0, 120, 80, nullptr, nullptr,
                               GetModuleHandleA(nullptr), this);
    }
    bool Saw(UINT msg) const {
        for (UINT m : m_seen)
            if (m == msg)
                return true;
        return false;
    }

    // This is the member the thunk is told to fill. The tests expect it to be set before
    // WM_CREATE, overwritten by a later Create, and nulled by a detach.
    HWND m_hWnd = nullptr;
    std::vector<UINT> m_seen;
    // A copy of m_hWnd taken during WM_CREATE, which proves the handle was stored before the
    // creation messages ran.
    HWND m_hWndAtCreate = nullptr;
    WPARAM m_probeW = 0;
    LPARAM m_probeL = 0;

private:
    friend class RecorderClasses;
    // Each message is recorded before it is handled, so tests can check the order and the absence
    // of messages. The probe skips DefWindowProcA and returns 0x600D, while default handling
    // answers 0, so 0x600D proves the probe reached this object.
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) {
        m_seen.push_back(msg);
        if (msg == WM_CREATE)
            m_hWndAtCreate = m_hWnd;
        if (msg == WM_PROBE) {
            m_probeW = w;
            m_probeL = l;
            return LRESULT(0x600D);
        }
        return DefWindowProcA(m_hWnd, msg, w, l);
    }
};

// The two flavours of the thunk, each a class of its own; private members named from a friend,
// as a class names its own.
class RecorderClasses {
public:
    static constexpr const char* kKeeping = "QvTestThunkKeeping";
    static constexpr const char* kDetaching = "QvTestThunkDetaching";
    // Every test calls this. It still succeeds after the first call, because a repeat registration
    // under a taken name also reports success.
    static bool Register() {
        return RegisterWindowClassOnce(
                   WindowClassDesc(kKeeping, &WindowThunk<Recorder, &Recorder::m_hWnd, &Recorder::WindowProc>)) &&
               RegisterWindowClassOnce(WindowClassDesc(
                   kDetaching,
                   &WindowThunk<Recorder, &Recorder::m_hWnd, &Recorder::WindowProc, THUNK_DETACH_AT_NCDESTROY>));
    }
};

LRESULT CALLBACK FirstProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    return DefWindowProcA(h, m, w, l);
}
LRESULT CALLBACK OtherProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    return DefWindowProcA(h, m, w, l);
}

} // namespace

// The second call, with another procedure and style, must report success yet leave the class as
// first registered. The zeroed cbSize and hInstance check that the helper fills them in, since
// GetClassInfoExA then finds the class under the program's module.
TEST(WindowClass, RegisteredOnceWhateverLaterCallsSay) {
    const char* name = "QvTestRegisteredOnce";
    WNDCLASSEXA first = WindowClassDesc(name, &FirstProc, CS_DBLCLKS);
    first.cbSize = 0;    // filled in
    first.hInstance = 0; // the program's module
    ASSERT_TRUE(RegisterWindowClassOnce(first));
    EXPECT_TRUE(RegisterWindowClassOnce(WindowClassDesc(name, &OtherProc, CS_HREDRAW)));
    WNDCLASSEXA info = {};
    info.cbSize = sizeof(info);
    ASSERT_TRUE(GetClassInfoExA(GetModuleHandleA(nullptr), name, &info));
    EXPECT_EQ(info.lpfnWndProc, &FirstProc);
    EXPECT_EQ(info.style, UINT(CS_DBLCLKS));

    // Threads racing for a fresh name all see it registered.
    const char* raced = "QvTestRegisteredRace";
    // Each thread writes only its own slot, and all threads are joined before any result is read.
    std::vector<int> results(8, -1);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < results.size(); i++)
        threads.emplace_back([&, i] { results[i] = RegisterWindowClassOnce(WindowClassDesc(raced, &OtherProc)); });
    for (auto& t : threads)
        t.join();
    for (int r : results)
        EXPECT_TRUE(r);
    EXPECT_TRUE(GetClassInfoExA(GetModuleHandleA(nullptr), raced, &info));

    // A class without a name must be refused.
    WNDCLASSEXA nameless = WindowClassDesc(nullptr, &OtherProc);
    EXPECT_FALSE(RegisterWindowClassOnce(nameless));
}

TEST(WindowClass, EachWindowsMessagesReachItsOwnObject) {
    ASSERT_TRUE(RecorderClasses::Register());
    Recorder a, b;
    HWND wa = a.Create(RecorderClasses::kKeeping);
    HWND wb = b.Create(RecorderClasses::kKeeping);
    ASSERT_TRUE(wa && wb);
    EXPECT_EQ(a.m_hWnd, wa);
    EXPECT_EQ(b.m_hWnd, wb);
    // The window was known to the object before its first message arrived.
    ASSERT_FALSE(a.m_seen.empty());
    EXPECT_EQ(a.m_seen.front(), UINT(WM_NCCREATE));
    EXPECT_EQ(a.m_hWndAtCreate, wa);

    // SendMessageA runs the procedure on this thread before it returns, so the fields can be
    // checked right away.
    EXPECT_EQ(SendMessageA(wa, WM_PROBE, 11, 22), LRESULT(0x600D));
    EXPECT_EQ(a.m_probeW, WPARAM(11));
    EXPECT_EQ(a.m_probeL, LPARAM(22));
    // The probe sent to a must not have reached b.
    EXPECT_FALSE(b.Saw(WM_PROBE));
    EXPECT_EQ(SendMessageA(wb, WM_PROBE, 33, 44), LRESULT(0x600D));
    EXPECT_EQ(b.m_probeW, WPARAM(33));
    EXPECT_EQ(a.m_probeW, WPARAM(11));

    // Without a detach flag the object sees its window to the end, and keeps the handle.
    DestroyWindow(wa);
    EXPECT_TRUE(a.Saw(WM_DESTROY));
    EXPECT_TRUE(a.Saw(WM_NCDESTROY));
    EXPECT_EQ(a.m_hWnd, wa);

    // Detached first: nothing more reaches the object.
    b.m_seen.clear();
    // The call nulls b.m_hWnd, so it takes the handle by reference. The empty m_seen shows that
    // not even WM_DESTROY reached the object.
    DestroyDetachedWindow(b.m_hWnd);
    EXPECT_EQ(b.m_hWnd, nullptr);
    EXPECT_FALSE(IsWindow(wb));
    EXPECT_TRUE(b.m_seen.empty());
    DestroyDetachedWindow(b.m_hWnd); // nothing left: no effect
}

// The detaching class lets go during WM_NCDESTROY: WM_DESTROY is still recorded, WM_NCDESTROY is
// not, and m_hWnd ends up null.
TEST(WindowClass, DetachingThunkLetsGoAtNcDestroy) {
    ASSERT_TRUE(RecorderClasses::Register());
    Recorder r;
    HWND w = r.Create(RecorderClasses::kDetaching);
    ASSERT_TRUE(w);
    DestroyWindow(w);
    EXPECT_TRUE(r.Saw(WM_DESTROY));
    EXPECT_FALSE(r.Saw(WM_NCDESTROY));
    EXPECT_EQ(r.m_hWnd, nullptr);
}

// The second Create overwrites m_hWnd, so probes to the old window fall through to default
// handling. A window created with a null parameter behaves the same way.
TEST(WindowClass, OnlyTheObjectsCurrentWindowReachesIt) {
    ASSERT_TRUE(RecorderClasses::Register());
    Recorder r;
    HWND old = r.Create(RecorderClasses::kKeeping);
    HWND current = r.Create(RecorderClasses::kKeeping);
    ASSERT_TRUE(old && current);
    EXPECT_EQ(r.m_hWnd, current);
    EXPECT_EQ(SendMessageA(old, WM_PROBE, 1, 1), 0); // DefWindowProcA's answer
    EXPECT_FALSE(r.Saw(WM_PROBE));
    EXPECT_EQ(SendMessageA(current, WM_PROBE, 2, 2), LRESULT(0x600D));

    // A window of the class without an object is an ordinary window.
    HWND orphan = CreateWindowExA(0, RecorderClasses::kKeeping, "", WS_OVERLAPPEDWINDOW, 0, 0, 50, 50, nullptr, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
    ASSERT_TRUE(orphan);
    EXPECT_EQ(SendMessageA(orphan, WM_PROBE, 3, 3), 0);
    DestroyWindow(orphan);
    // The current window is destroyed detached, and the old window plainly. Neither destruction
    // then records anything into r.
    DestroyDetachedWindow(r.m_hWnd);
    DestroyWindow(old);
}
