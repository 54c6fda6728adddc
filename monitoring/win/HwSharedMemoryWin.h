#pragma once
// The hardware monitoring block as a named mapping of the paging file, "ZelmSharedMemory", and
// its mutex "Global\Access_ZelmSharedMemory" (opened for each pass and closed after it).
#include "monitoring/HwSharedMemory.h"

#include "win/NamedSharedBlock.h"

#include <optional>

class CQuorvaneHwSharedMemoryWin : public CQuorvaneHwSharedMemoryHost {
public:
    BOOL Create(DWORD dwSize, void** lpView) override;
    void Destroy(void* lpView) override;
    BOOL Lock() override;
    void Unlock() override;

    // Installs this host as the one every sources list uses.
    static void Install();

private:
    CNamedSharedBlock m_block;
    std::optional<CNamedMutexLock> m_lock;
};
