#include "WOW64.h"

namespace {

template <class F> F Kernel32Function(const char* name) {
    HMODULE kernel32 = GetModuleHandleA("KERNEL32.DLL");
    if (!kernel32)
        return nullptr;
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(kernel32, name)));
}

} // namespace

CWOW64::~CWOW64() {}

BOOL CWOW64::IsWow64Process(HANDLE process, int* wow64) {
    auto f = Kernel32Function<BOOL(WINAPI*)(HANDLE, PBOOL)>("IsWow64Process");
    return f ? f(process, wow64) : FALSE;
}

BOOL CWOW64::Wow64DisableWow64FsRedirection(void** oldValue) {
    auto f = Kernel32Function<BOOL(WINAPI*)(PVOID*)>("Wow64DisableWow64FsRedirection");
    return f ? f(oldValue) : FALSE;
}

BOOL CWOW64::Wow64RevertWow64FsRedirection(void* oldValue) {
    auto f = Kernel32Function<BOOL(WINAPI*)(PVOID)>("Wow64RevertWow64FsRedirection");
    return f ? f(oldValue) : FALSE;
}

UINT CWOW64::GetSystemWow64DirectoryA(char* buffer, unsigned int size) {
    auto f = Kernel32Function<UINT(WINAPI*)(LPSTR, UINT)>("GetSystemWow64DirectoryA");
    return f ? f(buffer, size) : 0;
}
