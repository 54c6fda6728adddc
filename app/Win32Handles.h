#pragma once
// RAII for the Windows handles of the program's start-up and tools.
#include <windows.h>

#include <utility>

class CHandle {
public:
    explicit CHandle(HANDLE h = nullptr) : m_h(h) {}
    ~CHandle() { Reset(); }
    CHandle(const CHandle&) = delete;
    CHandle& operator=(const CHandle&) = delete;
    CHandle(CHandle&& o) noexcept : m_h(std::exchange(o.m_h, nullptr)) {}
    CHandle& operator=(CHandle&& o) noexcept {
        if (this != &o) {
            Reset();
            m_h = std::exchange(o.m_h, nullptr);
        }
        return *this;
    }
    void Reset(HANDLE h = nullptr) {
        if (m_h && m_h != INVALID_HANDLE_VALUE)
            CloseHandle(m_h);
        m_h = h;
    }
    HANDLE Get() const { return m_h; }
    explicit operator bool() const { return m_h && m_h != INVALID_HANDLE_VALUE; }

private:
    HANDLE m_h;
};

class CRegKey {
public:
    CRegKey() = default;
    ~CRegKey() {
        if (m_h)
            RegCloseKey(m_h);
    }
    CRegKey(const CRegKey&) = delete;
    CRegKey& operator=(const CRegKey&) = delete;
    LONG Create(HKEY root, const char* path) {
        return RegCreateKeyExA(root, path, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &m_h, nullptr);
    }
    LONG Open(HKEY root, const char* path, REGSAM access) { return RegOpenKeyExA(root, path, 0, access, &m_h); }
    HKEY Get() const { return m_h; }

private:
    HKEY m_h = nullptr;
};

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
