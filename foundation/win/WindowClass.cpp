#include "WindowClass.h"

BOOL RegisterWindowClassOnce(const WNDCLASSEXA& wc) {
    if (!wc.lpszClassName)
        return FALSE;
    WNDCLASSEXA desc = wc;
    desc.cbSize = sizeof(desc);
    if (!desc.hInstance)
        desc.hInstance = GetModuleHandleA(nullptr);
    WNDCLASSEXA existing = {};
    existing.cbSize = sizeof(existing);
    if (GetClassInfoExA(desc.hInstance, desc.lpszClassName, &existing))
        return TRUE;
    // Another thread may register it between the look-up and here: that is success too.
    return RegisterClassExA(&desc) || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}
