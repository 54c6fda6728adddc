// QvTestHostUser.dll: a plug-in's view of its host. Every export is resolved by name from the
// process's executable, as plug-ins do, and the results are reported as one line of text.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {
template <class T> T Host(const char* name) {
    return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA(nullptr), name)));
}
} // namespace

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
    COLORREF background = 0, text = 0, untouched[2] = {0x12345678, 0x12345678};
    BOOL okBackground = property(0xC000, &background, 4);
    BOOL okText = property(0xC001, &text, 4);
    BOOL wrongSize = property(0xC000, untouched, 8);
    BOOL unknown = property(0xC002, untouched, 4);
    const char* first = localize("first");
    const char* second = localize("second");
    return snprintf(out, size,
                    "id=%08lX version=%08lX bg=%06lX/%d text=%06lX/%d size8=%d/%08lX unknown=%d gpus=%lu gpu0=[%s] "
                    "localized=%s,%s msr=%d",
                    id(), version(), background, okBackground, text, okText, wrongSize, untouched[0], unknown, gpus(),
                    gpuId(0), first == second ? "same buffer" : "copies", second, readMsr(0x10, nullptr, nullptr));
}

// The GPU, register, I2C and MSR exports as a plug-in calls them, against whatever hardware object
// the host installed.
extern "C" __declspec(dllexport) int __cdecl ProbeHardware(char* out, int size) {
    auto gpus = Host<DWORD(__cdecl*)()>("GetGpuNum");
    auto handle = Host<DWORD(__cdecl*)(DWORD)>("GetGpuHandle");
    auto gpuId = Host<LPCSTR(__cdecl*)(DWORD)>("GetGpuID");
    auto buses = Host<DWORD(__cdecl*)(DWORD)>("GetI2CBusNum");
    auto readUlong = Host<DWORD(__cdecl*)(DWORD, DWORD)>("ReadRegisterUlong");
    auto readUshort = Host<WORD(__cdecl*)(DWORD, DWORD)>("ReadRegisterUshort");
    auto writeUlong = Host<BOOL(__cdecl*)(DWORD, DWORD, DWORD)>("WriteRegisterUlong");
    auto readI2C = Host<BOOL(__cdecl*)(DWORD, DWORD, DWORD, DWORD, BYTE*, DWORD)>("ReadI2C");
    auto writeI2C = Host<BOOL(__cdecl*)(DWORD, DWORD, DWORD, DWORD, const BYTE*, DWORD)>("WriteI2C");
    auto readMsr = Host<BOOL(__cdecl*)(DWORD, DWORD*, DWORD*)>("ReadMSR");
    auto writeMsr = Host<BOOL(__cdecl*)(DWORD, DWORD, DWORD)>("WriteMSR");
    if (!gpus || !handle || !gpuId || !buses || !readUlong || !readUshort || !writeUlong || !readI2C || !writeI2C ||
        !readMsr || !writeMsr)
        return snprintf(out, size, "missing export");
    std::string id0 = gpuId(0);
    const char* id1 = gpuId(1);
    DWORD id = readUlong(0, 0x88000);
    BOOL wrote = writeUlong(1, 0x20400, 0xCAFE0404);
    DWORD back = readUlong(1, 0x20400), other = readUlong(0, 0x20400);
    BYTE w[2] = {0x5A, 0xA5}, r[2] = {};
    BOOL i2cWrite = writeI2C(0, 2, 0x20, 0x40, w, 2);
    BOOL i2cRead = readI2C(0, 2, 0x20, 0x40, r, 2);
    BOOL noDevice = readI2C(0, 3, 0x50, 0, r + 1, 1);
    DWORD low = 0, high = 0;
    BOOL msrNull = readMsr(0x1A2, nullptr, nullptr);
    BOOL msrLowOnly = readMsr(0x1A2, &low, nullptr);
    BOOL msrWrite = writeMsr(0x1A2, 0x11, 0x22);
    BOOL msrBoth = readMsr(0x1A2, &low, &high);
    BOOL msrMissing = readMsr(0x999, &low, &high);
    return snprintf(out, size,
                    "gpus=%lu handles=%d ids=%s|%s buses=%lu reg=%08lX/%04X write=%d back=%08lX other=%08lX "
                    "i2c=%d/%d/%02X%02X nodev=%d msr=%d/%d/%d/%d/%lX:%lX missing=%d",
                    gpus(), handle(0) != handle(1), id0.c_str(), id1, buses(0), id, readUshort(0, 0x88002), wrote, back,
                    other, i2cWrite, i2cRead, r[0], r[1], noDevice, msrNull, msrLowOnly, msrWrite, msrBoth, high, low,
                    msrMissing);
}

// LocalizeStr and LocalizeWnd on the plug-in's own English texts.
extern "C" __declspec(dllexport) int __cdecl ProbeLocalize(HWND wnd, char* out, int size) {
    auto localize = Host<LPCSTR(__cdecl*)(LPCSTR)>("LocalizeStr");
    auto localizeWnd = Host<void(__cdecl*)(HWND)>("LocalizeWnd");
    if (!localize || !localizeWnd)
        return snprintf(out, size, "missing export");
    std::string own = localize("Fan speed"), numbered = localize("Failed to load %s skin!");
    std::string unknown = localize("Pump speed");
    localizeWnd(wnd);
    localizeWnd(reinterpret_cast<HWND>(static_cast<INT_PTR>(0x7FFF0))); // no such window
    return snprintf(out, size, "%s|%s|%s", own.c_str(), numbered.c_str(), unknown.c_str());
}
