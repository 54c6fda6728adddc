#pragma once
// The one family of owners for Windows resources, one per way of obtaining them, so that nothing
// is closed by hand and nothing leaks on an early return. Header-only; used by Tamblin, the
// companion libraries, the program and its tests. Each is named CAuto<resource> (the scoped
// mutex lock CMutexLock and the COM pointer CComRef aside), cannot be copied, and offers Get();
// owners of handles that may be empty offer IsValid() and Reset(). The Winsock socket owner is
// apart, in WinSocketHandle.h, so that only socket code sees Winsock.
#include <windows.h>

#include <oleauto.h>
#include <unknwn.h>
#include <wincrypt.h>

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
    // Opens or creates a key for reading and writing.
    LONG Create(HKEY root, const char* path) {
        return RegCreateKeyExA(root, path, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, Receive(), nullptr);
    }
    LONG Open(HKEY root, const char* path, REGSAM access) { return RegOpenKeyExA(root, path, 0, access, Receive()); }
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

// A read-write view from MapViewOfFile (FILE_MAP_WRITE or FILE_MAP_ALL_ACCESS).
class CAutoWritableView {
public:
    CAutoWritableView() = default;
    explicit CAutoWritableView(void* view) : m_view(view) {}
    ~CAutoWritableView() { Reset(); }
    CAutoWritableView(const CAutoWritableView&) = delete;
    CAutoWritableView& operator=(const CAutoWritableView&) = delete;
    bool IsValid() const { return m_view != nullptr; }
    BYTE* Get() const { return static_cast<BYTE*>(m_view); }
    void Reset(void* view = nullptr) {
        if (m_view)
            UnmapViewOfFile(m_view);
        m_view = view;
    }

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

// A VARIANT: cleared (VariantClear frees a BSTR or releases an interface it holds) on destruction
// and before it receives a new value.
class CAutoVariant {
public:
    CAutoVariant() { VariantInit(&m_v); }
    // A BSTR copy of s.
    explicit CAutoVariant(const wchar_t* s) {
        VariantInit(&m_v);
        m_v.vt = VT_BSTR;
        m_v.bstrVal = SysAllocString(s);
    }
    explicit CAutoVariant(LONG value) {
        VariantInit(&m_v);
        m_v.vt = VT_I4;
        m_v.lVal = value;
    }
    ~CAutoVariant() { VariantClear(&m_v); }
    CAutoVariant(const CAutoVariant&) = delete;
    CAutoVariant& operator=(const CAutoVariant&) = delete;
    const VARIANT& Get() const { return m_v; }
    VARIANT* Receive() {
        VariantClear(&m_v);
        return &m_v;
    }

private:
    VARIANT m_v;
};

// The output blob of CryptProtectData or CryptUnprotectData, whose pbData the system allocated
// for LocalFree. Wiped before it is freed: after an unprotect call it holds the clear text.
class CAutoDataBlob {
public:
    CAutoDataBlob() = default;
    ~CAutoDataBlob() { Reset(); }
    CAutoDataBlob(const CAutoDataBlob&) = delete;
    CAutoDataBlob& operator=(const CAutoDataBlob&) = delete;
    const DATA_BLOB& Get() const { return m_blob; }
    DATA_BLOB* Receive() {
        Reset();
        return &m_blob;
    }
    void Reset() {
        if (m_blob.pbData) {
            SecureZeroMemory(m_blob.pbData, m_blob.cbData);
            LocalFree(m_blob.pbData);
        }
        m_blob = {0, nullptr};
    }

private:
    DATA_BLOB m_blob = {0, nullptr};
};

// A search from FindFirstFileA.
class CAutoFindHandle {
public:
    explicit CAutoFindHandle(HANDLE h = INVALID_HANDLE_VALUE) : m_h(h) {}
    ~CAutoFindHandle() {
        if (IsValid())
            FindClose(m_h);
    }
    CAutoFindHandle(const CAutoFindHandle&) = delete;
    CAutoFindHandle& operator=(const CAutoFindHandle&) = delete;
    bool IsValid() const { return m_h && m_h != INVALID_HANDLE_VALUE; }
    HANDLE Get() const { return m_h; }

private:
    HANDLE m_h;
};

// The clipboard, open for the lifetime of the object.
class CAutoClipboard {
public:
    explicit CAutoClipboard(HWND owner) : m_open(OpenClipboard(owner) != FALSE) {}
    ~CAutoClipboard() {
        if (m_open)
            CloseClipboard();
    }
    CAutoClipboard(const CAutoClipboard&) = delete;
    CAutoClipboard& operator=(const CAutoClipboard&) = delete;
    bool IsOpen() const { return m_open; }

private:
    bool m_open;
};

// A GDI object from CreateBitmap, CreateFont, CreateRectRgn, ...: deleted on destruction.
class CAutoGdiObject {
public:
    explicit CAutoGdiObject(HGDIOBJ h = nullptr) : m_h(h) {}
    ~CAutoGdiObject() { Reset(); }
    CAutoGdiObject(const CAutoGdiObject&) = delete;
    CAutoGdiObject& operator=(const CAutoGdiObject&) = delete;
    bool IsValid() const { return m_h != nullptr; }
    HGDIOBJ Get() const { return m_h; }
    void Reset(HGDIOBJ h = nullptr) {
        if (m_h)
            DeleteObject(m_h);
        m_h = h;
    }
    // Gives up ownership, for an object handed to an owner that deletes it (a window region).
    HGDIOBJ Release() {
        HGDIOBJ h = m_h;
        m_h = nullptr;
        return h;
    }

private:
    HGDIOBJ m_h;
};

// A memory DC from CreateCompatibleDC.
class CAutoMemoryDC {
public:
    explicit CAutoMemoryDC(HDC compatible) : m_h(CreateCompatibleDC(compatible)) {}
    ~CAutoMemoryDC() {
        if (m_h)
            DeleteDC(m_h);
    }
    CAutoMemoryDC(const CAutoMemoryDC&) = delete;
    CAutoMemoryDC& operator=(const CAutoMemoryDC&) = delete;
    bool IsValid() const { return m_h != nullptr; }
    HDC Get() const { return m_h; }

private:
    HDC m_h;
};

// A window's DC from GetDC (null window: the screen), released to that window.
class CAutoWindowDC {
public:
    explicit CAutoWindowDC(HWND wnd) : m_wnd(wnd), m_h(GetDC(wnd)) {}
    ~CAutoWindowDC() {
        if (m_h)
            ReleaseDC(m_wnd, m_h);
    }
    CAutoWindowDC(const CAutoWindowDC&) = delete;
    CAutoWindowDC& operator=(const CAutoWindowDC&) = delete;
    bool IsValid() const { return m_h != nullptr; }
    HDC Get() const { return m_h; }

private:
    HWND m_wnd;
    HDC m_h;
};

// An object selected into a DC; the previous one is selected back on destruction.
class CAutoSelectObject {
public:
    CAutoSelectObject(HDC dc, HGDIOBJ obj) : m_dc(dc), m_old(obj ? SelectObject(dc, obj) : nullptr) {}
    ~CAutoSelectObject() {
        if (m_old)
            SelectObject(m_dc, m_old);
    }
    CAutoSelectObject(const CAutoSelectObject&) = delete;
    CAutoSelectObject& operator=(const CAutoSelectObject&) = delete;

private:
    HDC m_dc;
    HGDIOBJ m_old;
};

// A module from LoadLibraryA, freed with FreeLibrary.
class CAutoModule {
public:
    explicit CAutoModule(HMODULE h = nullptr) : m_h(h) {}
    ~CAutoModule() { Reset(); }
    CAutoModule(const CAutoModule&) = delete;
    CAutoModule& operator=(const CAutoModule&) = delete;
    bool IsValid() const { return m_h != nullptr; }
    HMODULE Get() const { return m_h; }
    void Reset(HMODULE h = nullptr) {
        if (m_h)
            FreeLibrary(m_h);
        m_h = h;
    }
    // Gives up ownership, for a module handed to another owner.
    HMODULE Release() {
        HMODULE h = m_h;
        m_h = nullptr;
        return h;
    }

private:
    HMODULE m_h;
};

// A WinINet handle from InternetOpenA, InternetConnectA or HttpOpenRequestA. Defined only where
// <wininet.h> comes first, so that code without it needs no WinINet import.
#ifdef _WININET_
class CAutoInternetHandle {
public:
    explicit CAutoInternetHandle(HINTERNET h = nullptr) : m_h(h) {}
    ~CAutoInternetHandle() { Reset(); }
    CAutoInternetHandle(const CAutoInternetHandle&) = delete;
    CAutoInternetHandle& operator=(const CAutoInternetHandle&) = delete;
    bool IsValid() const { return m_h != nullptr; }
    HINTERNET Get() const { return m_h; }
    void Reset(HINTERNET h = nullptr) {
        if (m_h)
            InternetCloseHandle(m_h);
        m_h = h;
    }

private:
    HINTERNET m_h;
};
#endif
