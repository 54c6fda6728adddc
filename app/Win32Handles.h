#pragma once
// Owners for the handles of the start-up tools that the foundation's WinHandles.h does not cover.
#include "win/WinHandles.h"

#include <windows.h>

class CFindHandle {
public:
    explicit CFindHandle(HANDLE h) : m_h(h) {}
    ~CFindHandle() {
        if (m_h != INVALID_HANDLE_VALUE)
            FindClose(m_h);
    }
    CFindHandle(const CFindHandle&) = delete;
    CFindHandle& operator=(const CFindHandle&) = delete;
    explicit operator bool() const { return m_h != INVALID_HANDLE_VALUE; }
    HANDLE Get() const { return m_h; }

private:
    HANDLE m_h;
};

// Clipboard opened for the lifetime of the object.
class CClipboard {
public:
    explicit CClipboard(HWND owner) : m_open(OpenClipboard(owner) != FALSE) {}
    ~CClipboard() {
        if (m_open)
            CloseClipboard();
    }
    CClipboard(const CClipboard&) = delete;
    CClipboard& operator=(const CClipboard&) = delete;
    bool IsOpen() const { return m_open; }

private:
    bool m_open;
};
