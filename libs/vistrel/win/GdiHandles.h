/*
 * Scope-bound holders for kernel handles, memory DCs, DC selections, GDI objects and window DCs.
 * Each releases its resource in its destructor with the matching Win32 call, and copying is
 * deleted so each resource has a single owner. WriteWholeFile writes a buffer in one call and
 * deletes the file when the write fails or is short.
 */
#pragma once
// Small RAII holders for the Windows handles the engine uses.
#include <windows.h>

class HandleHolder {
public:
    explicit HandleHolder(HANDLE h = NULL) : m_h(h) {}
    ~HandleHolder() { Reset(); }
    HandleHolder(const HandleHolder&) = delete;
    HandleHolder& operator=(const HandleHolder&) = delete;
    // NULL and INVALID_HANDLE_VALUE both count as empty, since CreateFileA reports failure with
    // the latter.
    bool IsValid() const { return m_h != NULL && m_h != INVALID_HANDLE_VALUE; }
    HANDLE Get() const { return m_h; }
    void Reset() {
        if (IsValid())
            CloseHandle(m_h);
        // Cleared even when nothing was closed, so a second Reset or the destructor never closes
        // the handle again.
        m_h = NULL;
    }

private:
    HANDLE m_h;
};

// Writes a whole file; a failed or short write leaves no partial file behind.
inline BOOL WriteWholeFile(LPCSTR lpPath, const BYTE* lpData, DWORD dwSize) {
    HandleHolder h(CreateFileA(lpPath, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL));
    if (!h.IsValid())
        return FALSE;
    DWORD written = 0;
    BOOL ok = WriteFile(h.Get(), lpData, dwSize, &written, NULL) && written == dwSize;
    // Closed before DeleteFileA because the file was opened with no sharing.
    h.Reset();
    if (!ok)
        DeleteFileA(lpPath);
    return ok;
}

class MemoryDC {
public:
    explicit MemoryDC(HDC hCompatible) : m_h(CreateCompatibleDC(hCompatible)) {}
    ~MemoryDC() {
        if (m_h)
            DeleteDC(m_h);
    }
    MemoryDC(const MemoryDC&) = delete;
    MemoryDC& operator=(const MemoryDC&) = delete;
    HDC Get() const { return m_h; }

private:
    HDC m_h;
};

// Selects an object into a DC and restores the previous one.
class SelectHolder {
public:
    // A NULL obj selects nothing and leaves m_old NULL. A failed SelectObject also returns NULL.
    // In both cases the destructor restores nothing.
    SelectHolder(HDC hDC, HGDIOBJ obj) : m_hDC(hDC), m_old(obj ? SelectObject(hDC, obj) : NULL) {}
    ~SelectHolder() {
        if (m_old)
            SelectObject(m_hDC, m_old);
    }
    SelectHolder(const SelectHolder&) = delete;
    SelectHolder& operator=(const SelectHolder&) = delete;

private:
    HDC m_hDC;
    HGDIOBJ m_old;
};

class GdiObject {
public:
    explicit GdiObject(HGDIOBJ h = NULL) : m_h(h) {}
    ~GdiObject() {
        if (m_h)
            DeleteObject(m_h);
    }
    GdiObject(const GdiObject&) = delete;
    GdiObject& operator=(const GdiObject&) = delete;
    HGDIOBJ Get() const { return m_h; }

private:
    HGDIOBJ m_h;
};

class WindowDC {
public:
    explicit WindowDC(HWND hWnd) : m_hWnd(hWnd), m_h(GetDC(hWnd)) {}
    ~WindowDC() {
        if (m_h)
            ReleaseDC(m_hWnd, m_h);
    }
    WindowDC(const WindowDC&) = delete;
    WindowDC& operator=(const WindowDC&) = delete;
    HDC Get() const { return m_h; }

private:
    HWND m_hWnd;
    HDC m_h;
};
