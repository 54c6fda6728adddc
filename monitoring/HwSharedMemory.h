#pragma once
// The hardware monitoring block "ZelmSharedMemory" that other programs read (its layout is in
// sdk/ZelmSharedMemory.h): the writer's field helpers and the operating system edge that creates
// the block and guards it with "Global\Access_ZelmSharedMemory". The edge is an interface so that
// the polling pass is portable; the program installs the Windows one (monitoring/win), tests
// install an in-memory one, and without one nothing is published.
#include "WinTypes.h"

#include <cstddef>

#include "sdk/ZelmSharedMemory.h"

namespace hwsm {
void PutDWORD(void* view, size_t offset, DWORD value);
void PutFloat(void* view, size_t offset, float value);
// A bounded copy: at most 259 characters and the terminating zero.
void PutText(void* view, size_t offset, const char* text);
DWORD GetDWORD(const void* view, size_t offset);
} // namespace hwsm

class CQuorvaneHwSharedMemoryHost {
public:
    virtual ~CQuorvaneHwSharedMemoryHost() = default;
    // Creates the named block of dwSize bytes. 0 when it could not be created or when another
    // writer already owns it (this one must then publish nothing); otherwise 1, with *lpView the
    // mapped view (null when mapping failed).
    virtual BOOL Create(DWORD dwSize, void** lpView) = 0;
    // Unmaps the view and closes the block.
    virtual void Destroy(void* lpView) = 0;
    // The writers' and readers' mutex around a whole pass; Unlock only after a successful Lock.
    virtual BOOL Lock() = 0;
    virtual void Unlock() = 0;
};

// One host per sources list; the factory the program installs makes them (null: no block).
typedef CQuorvaneHwSharedMemoryHost* (*HW_SHARED_MEMORY_HOST_FACTORY)();
void SetHwSharedMemoryHostFactory(HW_SHARED_MEMORY_HOST_FACTORY factory);
CQuorvaneHwSharedMemoryHost* CreateHwSharedMemoryHost();
