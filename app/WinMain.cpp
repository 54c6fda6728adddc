/*
 * Runs the app with the HAL lent to the plugin exports, then clears that pointer before the HAL
 * and driver shut down.
 */
#include "Doskor.h"
#include "app/QuorvaneApp.h"
#include "control/win/PluginExports.h"

#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR lpCmdLine, int) {
    CQuorvaneHAL hal;
    CQuorvaneApp app(hal);
    LinkPluginExports();
    SetPluginExportsHAL(&hal);
    int result = 0;
    if (app.InitInstance(lpCmdLine))
        result = app.Run();
    int exitCode = app.ExitInstance();
    SetPluginExportsHAL(nullptr);
    hal.Uninit();
    GetDoskorDriver().Uninit();
    // Run's nonzero result takes priority over ExitInstance's code.
    return result ? result : exitCode;
}
