#include "monitoring/win/HwSharedMemoryWin.h"

namespace {
const char kBlockName[] = "ZelmSharedMemory";
const char kMutexName[] = "Global\\Access_ZelmSharedMemory";
} // namespace

BOOL CQuorvaneHwSharedMemoryWin::Create(DWORD dwSize, void** lpView) {
    *lpView = nullptr;
    m_block.Create(kBlockName, dwSize, kMutexName);
    // Another program instance publishes already: leave its block alone. A block whose view
    // failed is kept, null view and all, so that the name stays ours.
    if (m_block.AlreadyExisted() || !m_block.IsOpen()) {
        m_block.Close();
        return FALSE;
    }
    *lpView = m_block.GetView();
    return TRUE;
}

void CQuorvaneHwSharedMemoryWin::Destroy(void*) {
    m_block.Close();
}

BOOL CQuorvaneHwSharedMemoryWin::Lock() {
    // The mutex is not tied to the block: a pass takes it whether or not this instance publishes.
    m_lock.emplace(kMutexName);
    if (!m_lock->IsLocked()) {
        m_lock.reset();
        return FALSE;
    }
    return TRUE;
}

void CQuorvaneHwSharedMemoryWin::Unlock() {
    m_lock.reset();
}

void CQuorvaneHwSharedMemoryWin::Install() {
    SetHwSharedMemoryHostFactory([]() -> CQuorvaneHwSharedMemoryHost* { return new CQuorvaneHwSharedMemoryWin; });
}
