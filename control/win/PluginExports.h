#pragma once
// The C interface the executable exports to the plug-ins it loads: host identity, GPUs,
// localization and hardware access through the process-wide hardware abstraction object.
#include <windows.h>

const DWORD QV_HOST_APP_ID = 0x5152564E; // 'QRVN'
const DWORD QV_HOST_APP_VERSION = 0x04050000;
const DWORD QV_HOST_PROPERTY_PANEL_BACKGROUND = 0xC000;
const DWORD QV_HOST_PROPERTY_PANEL_TEXT = 0xC001;

class CHAL;

// The object the exports reach (null: GPU calls give 0). The program installs its own at start.
void SetPluginExportsHAL(CHAL* hal);
// Panel colours plug-ins draw their setup with (the main skin's, when it has them).
void SetPluginExportsColors(COLORREF background, COLORREF text);
// Referenced by the executable so that the exports are linked into it.
void LinkPluginExports();
