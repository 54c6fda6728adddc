#pragma once
// GDI+ is started once per process on first use (never from DllMain) and left running until the
// process ends: shutting it down while a window may still draw buys nothing.
bool VistrelGdiPlusReady();

#include <windows.h>
class CSkin;
// A font of a skin description ("face|fallback,height,weight[,italic]" or a [Fonts] name) at a
// scale in percent; owned by a process-wide cache.
HFONT VistrelGetFont(const CSkin* pSkin, const char* lpFont, int scale);
