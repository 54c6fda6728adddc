/*
 * Reads the statistics server's application table through a fresh shared-memory view and turns it
 * into a 3D state plus one text line per application. PollForChange keeps the last state between
 * calls and reports only changes.
 */
#include "osd/win/HardwareAccelerationDetector.h"

#include "osd/win/KVOXSharedMemory.h"

int CQuorvaneHardwareAccelerationDetector::ReadApplications(DWORD* lpVersion,
                                                            std::vector<KVOXApplicationInfo>* lpApps) {
    CKVOXSharedMemory server;
    *lpVersion = server.GetServerVersion();
    // Versions up to 0x1FFFF count as no usable server, and the table is not read.
    if (*lpVersion <= 0x1FFFF)
        return -1;
    return server.GetApplications(lpApps);
}

std::string CQuorvaneHardwareAccelerationDetector::FormatApplication(const KVOXApplicationInfo& app, DWORD dwVersion) {
    // File name with extension, without the folder.
    std::string line = app.path.substr(app.path.find_last_of("\\/") + 1);
    if (dwVersion > 0x2000A) {
        if (app.flags & 0x10000)
            line += ", x64";
        if (app.flags & 0x20000)
            line += ", UWP";
        static const char* const kApis[] = {"OpenGL",     "DirectDraw", "Direct3D8",  "Direct3D9",      "Direct3D9Ex",
                                            "Direct3D10", "Direct3D11", "Direct3D12", "Direct3D12 AFR", "Vulkan"};
        // The low 16 bits select the API, from 1 (OpenGL) to 10 (Vulkan); 0 and larger values add
        // nothing. Bits 16 and 17 mark x64 and UWP.
        DWORD api = app.flags & 0xFFFF;
        if (api >= 1 && api <= 10)
            line += std::string(", ") + kApis[api - 1];
    }
    return line;
}

int CQuorvaneHardwareAccelerationDetector::Detect(std::string* lpList) {
    DWORD version = 0;
    std::vector<KVOXApplicationInfo> apps;
    // The table is requested only when a list is wanted.
    int state = ReadApplications(&version, lpList ? &apps : nullptr);
    if (state < 0)
        return -1;
    if (lpList)
        for (const KVOXApplicationInfo& app : apps) {
            // Entries with process id 0 get no line.
            if (!app.processId)
                continue;
            if (!lpList->empty())
                *lpList += "\n";
            *lpList += FormatApplication(app, version);
        }
    return state > 0 ? 1 : 0;
}

int CQuorvaneHardwareAccelerationDetector::PollForChange() {
    // A missing server counts as no 3D application before the comparison too, so that the first
    // poll without a server applies the 2D slot and later ones leave it alone.
    int state = Detect(nullptr);
    // Example: with no server, the first poll compares 0 with the initial -1 and returns 0; the
    // next poll finds 0 == 0 and returns -1.
    if (state < 0)
        state = 0;
    if (state == m_nLastState)
        return -1;
    m_nLastState = state;
    return state;
}
