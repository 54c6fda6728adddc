#pragma once
// Whether a 3D application runs, as the statistics server's application table says; the main
// window switches between the 2D and 3D profile slots on its changes.
#include "osd/KVOXArea.h"

#include <string>
#include <vector>

class CQuorvaneHardwareAccelerationDetector {
public:
    virtual ~CQuorvaneHardwareAccelerationDetector() = default;

    // -1 no usable server memory, 0 no 3D application, 1 at least one; lpList gets one line per
    // application ("name.exe, x64, Direct3D11"), separated by "\n".
    int Detect(std::string* lpList);
    // The new state when it changed since the last poll (a missing server counts as 0), else -1.
    int PollForChange();
    void Reset() { m_nLastState = -1; }

    // One application's line; suffixes and API names need a server newer than 2.10.
    static std::string FormatApplication(const KVOXApplicationInfo& app, DWORD dwVersion);
    // The information text's 3D lines, each printed with lpLineFormat ("%-20s : %s") from a label
    // and a text: the applications of lpList under "Active 3D process" (further ones unlabelled),
    // or "not detected" (state 0) or "server is not loaded" (state -1). Lines end with "\n".
    static std::string FormatInformation(int nState, const std::string& list, const char* lpLineFormat);
    // Detect, then FormatInformation.
    std::string GetInformation(const char* lpLineFormat);

protected:
    // The server's version and application table (-1 without server, else 0 or 1 as Detect).
    virtual int ReadApplications(DWORD* lpVersion, std::vector<KVOXApplicationInfo>* lpApps);

private:
    int m_nLastState = -1;
};
