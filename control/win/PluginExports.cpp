/*
 * Exports the host's C entry points to the plug-ins the executable loads: identity constants,
 * panel colours, GPU queries, register and I2C access, PCI configuration space, MSRs and ports.
 * GPU, register and I2C calls go through the installed hardware abstraction object and return 0 or
 * FALSE while none is set, so SetPluginExportsHAL must run before plug-ins use them. PCI calls use
 * a bus manager made for each call, and MSR and port calls use the driver object; none of these
 * depends on the installed object. Text results live in file-scope strings that each call of the
 * same export overwrites.
 */
#include "control/win/PluginExports.h"

#include "Doskor.h"
#include "HAL.h"

#include <string>

namespace {
// Null until SetPluginExportsHAL runs. Each GPU export tests it and answers 0 or FALSE while it is
// null.
CHAL* g_hal = nullptr;
// Index 0 is the panel background and index 1 the text colour, in the same order as the two
// property ids. These values hold until SetPluginExportsColors replaces them.
COLORREF g_colors[2] = {0x800000, 0xFFFFFF};
// Texts handed out stay valid until the next call of the same export.
std::string g_gpuId;
std::string g_localized;
} // namespace

void SetPluginExportsHAL(CHAL* hal) {
    g_hal = hal;
}

void SetPluginExportsColors(COLORREF background, COLORREF text) {
    g_colors[0] = background;
    g_colors[1] = text;
}

void LinkPluginExports() {}

#define QV_EXPORT extern "C" __declspec(dllexport)

// ---- host identity ----------------------------------------------------------------------------

QV_EXPORT DWORD __cdecl GetHostAppID() {
    return QV_HOST_APP_ID;
}
QV_EXPORT DWORD __cdecl GetHostAppVersion() {
    return QV_HOST_APP_VERSION;
}

QV_EXPORT BOOL __cdecl GetHostAppProperty(DWORD id, LPVOID out, DWORD size) {
    // Only a buffer exactly the size of a COLORREF is accepted, and any other size fails before
    // the id is checked.
    if (!out || size != sizeof(COLORREF))
        return FALSE;
    // The two property ids are consecutive, so subtracting the background id maps 0xC000 to
    // g_colors[0] and 0xC001 to g_colors[1].
    if (id != QV_HOST_PROPERTY_PANEL_BACKGROUND && id != QV_HOST_PROPERTY_PANEL_TEXT)
        return FALSE;
    *static_cast<COLORREF*>(out) = g_colors[id - QV_HOST_PROPERTY_PANEL_BACKGROUND];
    return TRUE;
}

// ---- GPUs -------------------------------------------------------------------------------------

QV_EXPORT DWORD __cdecl GetGpuNum() {
    return g_hal ? static_cast<DWORD>(g_hal->GetGpuCount()) : 0;
}
QV_EXPORT DWORD __cdecl GetGpuHandle(DWORD gpu) {
    return g_hal ? g_hal->GetGpuHandle(static_cast<int>(gpu)) : 0;
}

// A GPU index at or past the count, or a null string from the library, gives an empty string
// rather than null. The text is copied into g_gpuId, so the returned pointer stays valid only
// until the next GetGpuID call.
QV_EXPORT LPCSTR __cdecl GetGpuID(DWORD gpu) {
    LPCSTR id = g_hal && static_cast<int>(gpu) < g_hal->GetGpuCount()
                    ? g_hal->GetHardwareString(static_cast<int>(gpu), 1)
                    : nullptr;
    g_gpuId = id ? id : "";
    return g_gpuId.c_str();
}

QV_EXPORT DWORD __cdecl GetI2CBusNum(DWORD gpu) {
    return g_hal ? g_hal->I2CGetBusNum(static_cast<int>(gpu)) : 0;
}
QV_EXPORT DWORD __cdecl GetTimestamp() {
    return g_hal ? g_hal->GetTimestamp() : 0;
}

// ---- localization -----------------------------------------------------------------------------

// The localization packs are keyed by string number, not by text: a plug-in's own text comes
// back as it is.
QV_EXPORT LPCSTR __cdecl LocalizeStr(LPCSTR text) {
    // The input comes back unchanged and null becomes an empty string. The returned pointer is
    // overwritten by the next LocalizeStr call.
    g_localized = text ? text : "";
    return g_localized.c_str();
}

// Accepts the window handle and changes nothing.
QV_EXPORT void __cdecl LocalizeWnd(HWND) {}

// ---- GPU registers and I2C --------------------------------------------------------------------

QV_EXPORT BYTE __cdecl ReadRegisterUchar(DWORD gpu, DWORD offset) {
    return g_hal ? g_hal->ReadRegisterUchar(static_cast<int>(gpu), offset) : 0;
}
QV_EXPORT WORD __cdecl ReadRegisterUshort(DWORD gpu, DWORD offset) {
    return g_hal ? g_hal->ReadRegisterUshort(static_cast<int>(gpu), offset) : 0;
}
QV_EXPORT DWORD __cdecl ReadRegisterUlong(DWORD gpu, DWORD offset) {
    return g_hal ? g_hal->ReadRegisterUlong(static_cast<int>(gpu), offset) : 0;
}
QV_EXPORT BOOL __cdecl WriteRegisterUchar(DWORD gpu, DWORD offset, BYTE value) {
    return g_hal ? g_hal->WriteRegisterUchar(static_cast<int>(gpu), offset, value) : FALSE;
}
QV_EXPORT BOOL __cdecl WriteRegisterUshort(DWORD gpu, DWORD offset, WORD value) {
    return g_hal ? g_hal->WriteRegisterUshort(static_cast<int>(gpu), offset, value) : FALSE;
}
QV_EXPORT BOOL __cdecl WriteRegisterUlong(DWORD gpu, DWORD offset, DWORD value) {
    return g_hal ? g_hal->WriteRegisterUlong(static_cast<int>(gpu), offset, value) : FALSE;
}
QV_EXPORT BOOL __cdecl ReadI2C(DWORD gpu, DWORD bus, DWORD device, DWORD reg, BYTE* buffer, DWORD size) {
    // A null buffer fails here without reaching the library. The size is passed through as given.
    return g_hal && buffer ? g_hal->I2CRead(static_cast<int>(gpu), bus, device, reg, buffer, size) : FALSE;
}
QV_EXPORT BOOL __cdecl WriteI2C(DWORD gpu, DWORD bus, DWORD device, DWORD reg, const BYTE* buffer, DWORD size) {
    return g_hal && buffer ? g_hal->I2CWrite(static_cast<int>(gpu), bus, device, reg, buffer, size) : FALSE;
}

// ---- PCI configuration space, MSRs, ports -----------------------------------------------------

QV_EXPORT BYTE __cdecl ReadBusDataUchar(DWORD bus, DWORD slot, DWORD offset) {
    // Each PCI export makes a temporary bus manager for one access and passes bus and slot
    // together as one address pair.
    return CPCIBusManager().GetBusDataBYTE({bus, slot}, offset);
}
QV_EXPORT WORD __cdecl ReadBusDataUshort(DWORD bus, DWORD slot, DWORD offset) {
    return CPCIBusManager().GetBusDataWORD({bus, slot}, offset);
}
QV_EXPORT DWORD __cdecl ReadBusDataUlong(DWORD bus, DWORD slot, DWORD offset) {
    return CPCIBusManager().GetBusDataDWORD({bus, slot}, offset);
}
QV_EXPORT BOOL __cdecl WriteBusDataUchar(DWORD bus, DWORD slot, DWORD offset, BYTE value) {
    return CPCIBusManager().SetBusDataBYTE({bus, slot}, offset, value);
}
QV_EXPORT BOOL __cdecl WriteBusDataUshort(DWORD bus, DWORD slot, DWORD offset, WORD value) {
    return CPCIBusManager().SetBusDataWORD({bus, slot}, offset, value);
}
QV_EXPORT BOOL __cdecl WriteBusDataUlong(DWORD bus, DWORD slot, DWORD offset, DWORD value) {
    return CPCIBusManager().SetBusDataDWORD({bus, slot}, offset, value);
}

QV_EXPORT BOOL __cdecl ReadMSR(DWORD index, DWORD* low, DWORD* high) {
    // The driver fills dwLow and dwHigh of the record. Both output pointers are optional, so a
    // caller may ask for only one half.
    MSR_INFO info = {index, 0, 0};
    if (!GetDoskorDriver().ReadMSR(&info))
        return FALSE;
    if (low)
        *low = info.dwLow;
    if (high)
        *high = info.dwHigh;
    return TRUE;
}
QV_EXPORT BOOL __cdecl WriteMSR(DWORD index, DWORD low, DWORD high) {
    MSR_INFO info = {index, low, high};
    return GetDoskorDriver().WriteMSR(&info);
}

// The port exports forward the port number and value straight to the driver object with no check
// here.
QV_EXPORT BYTE __cdecl inport(WORD port) {
    return GetDoskorDriver().inport(port);
}
QV_EXPORT WORD __cdecl inportw(WORD port) {
    return GetDoskorDriver().inportw(port);
}
QV_EXPORT DWORD __cdecl inportd(WORD port) {
    return GetDoskorDriver().inportd(port);
}
QV_EXPORT BOOL __cdecl outport(WORD port, BYTE value) {
    return GetDoskorDriver().outport(port, value);
}
QV_EXPORT BOOL __cdecl outportw(WORD port, WORD value) {
    return GetDoskorDriver().outportw(port, value);
}
QV_EXPORT BOOL __cdecl outportd(WORD port, DWORD value) {
    return GetDoskorDriver().outportd(port, value);
}
