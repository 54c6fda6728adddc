/*
 * Holds one named mapping and its view at a time: Create and Open first Close whatever is held,
 * and the destructor closes as well. The mutex name is only stored here; locking is left to CLock.
 */
#include "NamedSharedBlock.h"

#include <cstring>

CNamedSharedBlock::CNamedSharedBlock() = default;

CNamedSharedBlock::~CNamedSharedBlock() {
    Close();
}

BOOL CNamedSharedBlock::SetMutexName(const char* mutexName) {
    // Cleared first so that a null or rejected name leaves the block without a mutex.
    m_mutexName[0] = 0;
    if (!mutexName)
        return TRUE;
    size_t length = strlen(mutexName);
    // A name that does not fit with its terminator is refused rather than cut.
    if (length >= sizeof(m_mutexName))
        return FALSE;
    memcpy(m_mutexName, mutexName, length + 1);
    return TRUE;
}

BOOL CNamedSharedBlock::Create(const char* name, DWORD size, const char* mutexName) {
    Close();
    if (!SetMutexName(mutexName) || !name || !size)
        return FALSE;
    // INVALID_HANDLE_VALUE backs the mapping by the paging file; when the name exists already the
    // existing mapping is returned, and size does not change it.
    m_mapping.Reset(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, size, name));
    if (!m_mapping.IsValid())
        return FALSE;
    // Read at once: any later call may overwrite the last error.
    m_existed = GetLastError() == ERROR_ALREADY_EXISTS;
    m_view.Reset(MapViewOfFile(m_mapping.Get(), FILE_MAP_ALL_ACCESS, 0, 0, size));
    m_size = size;
    return m_view.IsValid();
}

BOOL CNamedSharedBlock::Open(const char* name, DWORD size, const char* mutexName) {
    Close();
    if (!SetMutexName(mutexName) || !name)
        return FALSE;
    m_mapping.Reset(OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, name));
    if (m_mapping.IsValid())
        m_view.Reset(MapViewOfFile(m_mapping.Get(), FILE_MAP_ALL_ACCESS, 0, 0, size));
    m_size = size;
    MEMORY_BASIC_INFORMATION mbi;
    // The region of a whole-mapping view is the mapping's size, rounded up to a page.
    if (m_view.IsValid() && !size)
        m_size = VirtualQuery(m_view.Get(), &mbi, sizeof(mbi)) == sizeof(mbi) ? mbi.RegionSize : 0;
    if (!m_view.IsValid() || !m_size) {
        Close();
        return FALSE;
    }
    m_existed = true;
    return TRUE;
}

void CNamedSharedBlock::Close() {
    m_view.Reset();
    m_mapping.Reset();
    m_size = 0;
    m_existed = false;
}
