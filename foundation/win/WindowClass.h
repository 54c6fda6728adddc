#pragma once
// Window classes whose windows belong to C++ objects: registration once per class name, and the
// window procedure that finds the object a message is for.
//
//   RegisterWindowClassOnce(WindowClassDesc("QuorvaneThing", &WindowThunk<CThing, &CThing::m_hWnd,
//                                                                       &CThing::WindowProc>));
//   CreateWindowExA(0, "QuorvaneThing", ..., this);   // the object is the creation parameter
//
// The pointers to members may name private members when they are taken inside the class.
#include "../TamblinApi.h"

#include <windows.h>

// Registers the class wc describes unless a class of that name is registered for its instance
// already (by an earlier call, from any thread). TRUE when the class exists afterwards; an
// existing class is used as it is, whatever wc says. cbSize and a null hInstance (the program's
// module) are filled in.
TAMBLIN_API BOOL RegisterWindowClassOnce(const WNDCLASSEXA& wc);

// The description most classes here need: the program's module and the arrow cursor.
inline WNDCLASSEXA WindowClassDesc(const char* name, WNDPROC proc, UINT style = 0, HBRUSH background = nullptr) {
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof(wc);
    wc.style = style;
    wc.lpfnWndProc = proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = background;
    wc.lpszClassName = name;
    return wc;
}

enum WINDOW_THUNK_FLAGS : DWORD {
    // At WM_NCDESTROY the object lets go of the window (its window member becomes null) and the
    // message goes to DefWindowProcA, so that an object may outlive a window destroyed by
    // others. Without it the object keeps the handle and handles WM_NCDESTROY too.
    THUNK_DETACH_AT_NCDESTROY = 0x1,
};

// The window procedure for windows of objects of T. At WM_NCCREATE the creation parameter, the
// object, is stored in GWLP_USERDATA and its window member Wnd is set, before anything reaches
// it. Each message, WM_NCCREATE included, then goes to (object->*Handler) while the object's
// window member still names that window; otherwise (before WM_NCCREATE, without an object, or
// once the object let go or moved to another window) to DefWindowProcA.
template <class T, HWND T::*Wnd, LRESULT (T::*Handler)(UINT, WPARAM, LPARAM), DWORD Flags = 0>
LRESULT CALLBACK WindowThunk(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if (uMsg == WM_NCCREATE) {
        T* created = static_cast<T*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
        SetWindowLongPtrA(hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created));
        if (created)
            created->*Wnd = hWnd;
    }
    T* self = reinterpret_cast<T*>(GetWindowLongPtrA(hWnd, GWLP_USERDATA));
    if (!self || self->*Wnd != hWnd)
        return DefWindowProcA(hWnd, uMsg, wParam, lParam);
    if ((Flags & THUNK_DETACH_AT_NCDESTROY) && uMsg == WM_NCDESTROY) {
        SetWindowLongPtrA(hWnd, GWLP_USERDATA, 0);
        self->*Wnd = nullptr;
        return DefWindowProcA(hWnd, uMsg, wParam, lParam);
    }
    return (self->*Handler)(uMsg, wParam, lParam);
}

// Destroys an object's window after the object let go of it: wnd becomes null first and no
// message reaches the object any more, WM_DESTROY included. Nothing happens for a null wnd.
inline void DestroyDetachedWindow(HWND& wnd) {
    HWND h = wnd;
    if (!h)
        return;
    wnd = nullptr;
    SetWindowLongPtrA(h, GWLP_USERDATA, 0);
    DestroyWindow(h);
}
