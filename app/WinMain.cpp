#include "QuorvaneApp.h"

#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR lpCmdLine, int) {
    CQuorvaneHAL hal;
    CQuorvaneApp app(hal);
    int result = 0;
    if (app.InitInstance(lpCmdLine))
        result = app.Run();
    int exitCode = app.ExitInstance();
    hal.Uninit();
    return result ? result : exitCode;
}
