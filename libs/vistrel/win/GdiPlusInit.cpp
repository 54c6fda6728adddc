/*
 * GDI+ starts at most once per process, safely across threads. Every call then reports whether
 * that single startup succeeded.
 */
#include "GdiPlusInit.h"

#include "GdiPlusHeaders.h"
#include <mutex>
#include <windows.h>

bool VistrelGdiPlusReady() {
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] {
        Gdiplus::GdiplusStartupInput input;
        ULONG_PTR token = 0;
        ready = Gdiplus::GdiplusStartup(&token, &input, NULL) == Gdiplus::Ok;
    });
    return ready;
}
