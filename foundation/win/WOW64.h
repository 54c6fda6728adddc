#pragma once
#include "../TamblinApi.h"
#include <windows.h>

// The 32/64-bit helpers of KERNEL32, looked up on every call so that the library loads on systems
// without them: each returns 0 (FALSE) without calling anything when the function is missing.
class TAMBLIN_API CWOW64 {
public:
    virtual ~CWOW64();

    static BOOL IsWow64Process(HANDLE process, int* wow64);
    static BOOL Wow64DisableWow64FsRedirection(void** oldValue);
    static BOOL Wow64RevertWow64FsRedirection(void* oldValue);
    static UINT GetSystemWow64DirectoryA(char* buffer, unsigned int size);
};
