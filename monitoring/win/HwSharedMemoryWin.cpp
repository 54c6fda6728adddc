#include "monitoring/win/HwSharedMemoryWin.h"

BOOL CQuorvaneHwSharedMemoryWin::Create(DWORD dwSize, void** lpView) {
    *lpView = nullptr;
    m_mapping.Reset(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, dwSize, "ZelmSharedMemory"));
    // Another program instance publishes already: leave its block alone.
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        m_mapping.Reset();
        return FALSE;
    }
    if (!m_mapping.IsValid())
        return FALSE;
    *lpView = MapViewOfFile(m_mapping.Get(), FILE_MAP_ALL_ACCESS, 0, 0, dwSize);
    return TRUE;
}

void CQuorvaneHwSharedMemoryWin::Destroy(void* lpView) {
    if (lpView)
        UnmapViewOfFile(lpView);
    m_mapping.Reset();
}

BOOL CQuorvaneHwSharedMemoryWin::Lock() {
    m_mutex.Reset(CreateMutexA(nullptr, FALSE, "Global\\Access_ZelmSharedMemory"));
    if (!m_mutex.IsValid())
        return FALSE;
    DWORD r = WaitForSingleObject(m_mutex.Get(), INFINITE);
    if (r != WAIT_OBJECT_0 && r != WAIT_ABANDONED) {
        m_mutex.Reset();
        return FALSE;
    }
    return TRUE;
}

void CQuorvaneHwSharedMemoryWin::Unlock() {
    if (m_mutex.IsValid())
        ReleaseMutex(m_mutex.Get());
    m_mutex.Reset();
}

void CQuorvaneHwSharedMemoryWin::Install() {
    SetHwSharedMemoryHostFactory([]() -> CQuorvaneHwSharedMemoryHost* { return new CQuorvaneHwSharedMemoryWin; });
}
