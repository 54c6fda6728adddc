#pragma once
// Small owners for Windows resources, one per way of obtaining them, so that nothing is closed by
// hand and nothing leaks on an early return. Header-only; used inside Tamblin and by its users.
#include <windows.h>

#include <oleauto.h>
#include <unknwn.h>

// A kernel handle from CreateFile, CreateMutex, CreateFileMapping, ...: null and
// INVALID_HANDLE_VALUE both mean empty.
class CAutoHandle {
public:
    CAutoHandle() = default;
    explicit CAutoHandle(HANDLE h) : m_h(h) {}
    ~CAutoHandle() { Reset(); }
    CAutoHandle(const CAutoHandle&) = delete;
    CAutoHandle& operator=(const CAutoHandle&) = delete;

    bool IsValid() const { return m_h && m_h != INVALID_HANDLE_VALUE; }
    HANDLE Get() const { return m_h; }
    void Reset(HANDLE h = nullptr) {
        if (IsValid())
            CloseHandle(m_h);
        m_h = h;
    }

private:
    HANDLE m_h = nullptr;
};

// An owned mutex held from a successful wait until destruction. An abandoned mutex is owned too:
// the protected data is a file that the dead owner may have left half-written, never corrupt
// memory of ours.
class CMutexLock {
public:
    explicit CMutexLock(HANDLE mutex, DWORD timeoutMs = INFINITE) : m_mutex(mutex) {
        DWORD r = mutex ? WaitForSingleObject(mutex, timeoutMs) : WAIT_FAILED;
        m_locked = r == WAIT_OBJECT_0 || r == WAIT_ABANDONED;
    }
    ~CMutexLock() {
        if (m_locked)
            ReleaseMutex(m_mutex);
    }
    CMutexLock(const CMutexLock&) = delete;
    CMutexLock& operator=(const CMutexLock&) = delete;
    bool IsLocked() const { return m_locked; }

private:
    HANDLE m_mutex;
    bool m_locked = false;
};

// A registry key from RegOpenKey(Ex)A or RegCreateKey(Ex)A.
class CAutoRegKey {
public:
    CAutoRegKey() = default;
    ~CAutoRegKey() { Reset(); }
    CAutoRegKey(const CAutoRegKey&) = delete;
    CAutoRegKey& operator=(const CAutoRegKey&) = delete;

    HKEY Get() const { return m_key; }
    HKEY* Receive() {
        Reset();
        return &m_key;
    }
    void Reset() {
        if (m_key)
            RegCloseKey(m_key);
        m_key = nullptr;
    }

private:
    HKEY m_key = nullptr;
};

// A view from MapViewOfFile.
class CAutoView {
public:
    CAutoView() = default;
    explicit CAutoView(void* view) : m_view(view) {}
    ~CAutoView() {
        if (m_view)
            UnmapViewOfFile(m_view);
    }
    CAutoView(const CAutoView&) = delete;
    CAutoView& operator=(const CAutoView&) = delete;
    const BYTE* Get() const { return static_cast<const BYTE*>(m_view); }

private:
    void* m_view = nullptr;
};

// A COM interface pointer: released on destruction, received through Receive().
template <class T> class CComRef {
public:
    CComRef() = default;
    ~CComRef() { Reset(); }
    CComRef(const CComRef&) = delete;
    CComRef& operator=(const CComRef&) = delete;

    T* Get() const { return m_p; }
    T* operator->() const { return m_p; }
    T** Receive() {
        Reset();
        return &m_p;
    }
    void** ReceiveVoid() { return reinterpret_cast<void**>(Receive()); }
    void Reset() {
        if (m_p)
            m_p->Release();
        m_p = nullptr;
    }

private:
    T* m_p = nullptr;
};

// A BSTR from SysAllocString.
class CAutoBstr {
public:
    explicit CAutoBstr(const wchar_t* s) : m_s(SysAllocString(s)) {}
    CAutoBstr() = default;
    ~CAutoBstr() { SysFreeString(m_s); }
    CAutoBstr(const CAutoBstr&) = delete;
    CAutoBstr& operator=(const CAutoBstr&) = delete;
    BSTR Get() const { return m_s; }
    BSTR* Receive() {
        SysFreeString(m_s);
        m_s = nullptr;
        return &m_s;
    }

private:
    BSTR m_s = nullptr;
};
