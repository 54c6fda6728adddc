#pragma once
// A block of memory other programs see by name: a named mapping of the paging file, a read-write
// view of it and the named mutex its writers and readers agree on. Names are used exactly as
// given ("Global\..." included); mappings are made PAGE_READWRITE and viewed and opened with
// FILE_MAP_ALL_ACCESS, without security attributes.
#include "../TamblinApi.h"
#include "WinHandles.h"

#include <windows.h>

// A named mutex held for a scope. The mutex is created (or opened) for the lock only and closed
// with it, so between two locks it exists only while someone else holds a handle to it. Waits up
// to timeoutMs; an abandoned mutex counts as taken (CMutexLock).
class CNamedMutexLock {
public:
    explicit CNamedMutexLock(const char* name, DWORD timeoutMs = INFINITE)
        : m_mutex(name ? CreateMutexA(nullptr, FALSE, name) : nullptr), m_lock(m_mutex.Get(), timeoutMs) {}
    CNamedMutexLock(const CNamedMutexLock&) = delete;
    CNamedMutexLock& operator=(const CNamedMutexLock&) = delete;
    bool IsLocked() const { return m_lock.IsLocked(); }

private:
    // Declared first: opened before the wait and closed after the release.
    CAutoHandle m_mutex;
    CMutexLock m_lock;
};

class TAMBLIN_API CNamedSharedBlock {
public:
    CNamedSharedBlock();
    virtual ~CNamedSharedBlock();
    CNamedSharedBlock(const CNamedSharedBlock&) = delete;
    CNamedSharedBlock& operator=(const CNamedSharedBlock&) = delete;

    // Creates the mapping name of size bytes, or opens it when it exists already (AlreadyExisted()
    // then tells: a publisher that must be the only one closes it again), and maps a view of size
    // bytes. TRUE when the view is mapped. When only the view failed the mapping stays held
    // (IsOpen()), so that the name stays taken until Close. mutexName (may be null) is the mutex
    // CLock takes.
    BOOL Create(const char* name, DWORD size, const char* mutexName = nullptr);
    // Opens an existing mapping and maps size bytes of it; 0 maps all of it, and GetSize() is then
    // the view's region: the mapping's size rounded up to whole pages. FALSE, holding nothing, when
    // it does not exist or cannot be mapped.
    BOOL Open(const char* name, DWORD size = 0, const char* mutexName = nullptr);
    // Unmaps the view and closes the mapping; the block disappears with the last handle to it.
    void Close();

    bool IsOpen() const { return m_mapping.IsValid(); }
    BYTE* GetView() const { return m_view.Get(); }
    // Bytes of the view; 0 without one.
    size_t GetSize() const { return m_view.IsValid() ? m_size : 0; }
    // The last Create found the mapping in place (always true after Open).
    bool AlreadyExisted() const { return m_existed; }
    // Empty without a mutex.
    const char* GetMutexName() const { return m_mutexName; }

    // The block's mutex held for a scope; not locked when the block has no mutex name.
    class CLock : public CNamedMutexLock {
    public:
        explicit CLock(const CNamedSharedBlock& block, DWORD timeoutMs = INFINITE)
            : CNamedMutexLock(*block.m_mutexName ? block.m_mutexName : nullptr, timeoutMs) {}
    };

private:
    BOOL SetMutexName(const char* mutexName);

    CAutoHandle m_mapping;
    CAutoWritableView m_view;
    size_t m_size = 0;
    bool m_existed = false;
    char m_mutexName[MAX_PATH] = {};
};
