// QvTestHostUser.dll: a plug-in's view of its host. Every export is resolved by name from the
// process's executable, as plug-ins do, and the results are reported as one line of text.
#include <windows.h>

#include <cstdio>

namespace {
template <class T> T Host(const char* name) {
    return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA(nullptr), name)));
}
} // namespace

// Every export is resolved before any is called. If one is null, only "missing export" is written.
// The return is snprintf's, so the output is cut at size.
extern "C" __declspec(dllexport) int __cdecl ProbeHost(char* out, int size) {
    auto id = Host<DWORD(__cdecl*)()>("GetHostAppID");
    auto version = Host<DWORD(__cdecl*)()>("GetHostAppVersion");
    auto property = Host<BOOL(__cdecl*)(DWORD, LPVOID, DWORD)>("GetHostAppProperty");
    auto gpus = Host<DWORD(__cdecl*)()>("GetGpuNum");
    auto gpuId = Host<LPCSTR(__cdecl*)(DWORD)>("GetGpuID");
    auto localize = Host<LPCSTR(__cdecl*)(LPCSTR)>("LocalizeStr");
    auto readBus = Host<DWORD(__cdecl*)(DWORD, DWORD, DWORD)>("ReadBusDataUlong");
    auto readMsr = Host<BOOL(__cdecl*)(DWORD, DWORD*, DWORD*)>("ReadMSR");
    if (!id || !version || !property || !gpus || !gpuId || !localize || !readBus || !readMsr)
        return snprintf(out, size, "missing export");
    // Both slots of untouched start at a marker, so the report shows whether the wrong-size or
    // unknown-property call wrote into them.
    COLORREF background = 0, text = 0, untouched[2] = {0x12345678, 0x12345678};
    BOOL okBackground = property(0xC000, &background, 4);
    BOOL okText = property(0xC001, &text, 4);
    // Asks for the same property as the background, but with a size of 8 instead of 4.
    BOOL wrongSize = property(0xC000, untouched, 8);
    BOOL unknown = property(0xC002, untouched, 4);
    // The two pointers are compared, not the texts, to tell a shared buffer from separate copies.
    const char* first = localize("first");
    const char* second = localize("second");
    return snprintf(out, size,
                    "id=%08lX version=%08lX bg=%06lX/%d text=%06lX/%d size8=%d/%08lX unknown=%d gpus=%lu gpu0=[%s] "
                    "localized=%s,%s msr=%d",
                    id(), version(), background, okBackground, text, okText, wrongSize, untouched[0], unknown, gpus(),
                    gpuId(0), first == second ? "same buffer" : "copies", second, readMsr(0x10, nullptr, nullptr));
}
