// The 3D application detector over a stand-in application table: the application lines, the
// server-version gate, the information text and the change polling.
#include "osd/win/HardwareAccelerationDetector.h"

#include <gtest/gtest.h>

namespace {

class CTableDetector : public CQuorvaneHardwareAccelerationDetector {
public:
    int state = -1;
    DWORD version = 0x2000B;
    std::vector<KVOXApplicationInfo> apps;

protected:
    int ReadApplications(DWORD* lpVersion, std::vector<KVOXApplicationInfo>* lpApps) override {
        *lpVersion = version;
        if (lpApps)
            *lpApps = apps;
        return state;
    }
};

KVOXApplicationInfo App(DWORD pid, const char* path, DWORD flags) {
    KVOXApplicationInfo app;
    app.processId = pid;
    app.path = path;
    app.flags = flags;
    return app;
}

} // namespace

TEST(HardwareAccelerationDetector, ApplicationLines) {
    const struct {
        const char* path;
        DWORD flags;
        DWORD version;
        const char* line;
    } cases[] = {
        {"C:\\Games\\Quake\\quake.exe", 0x10007, 0x2000B, "quake.exe, x64, Direct3D11"},
        {"C:\\Store\\App.exe", 0x30008, 0x2000B, "App.exe, x64, UWP, Direct3D12"},
        {"D:/uwp/game.bin", 0x20009, 0x2000B, "game.bin, UWP, Direct3D12 AFR"},
        {"vk.exe", 10, 0x2000B, "vk.exe, Vulkan"},
        {"gl.exe", 1, 0x2000B, "gl.exe, OpenGL"},
        {"odd.exe", 0x1000B, 0x2000B, "odd.exe, x64"}, // unknown API code: no name
        {"none.exe", 0, 0x2000B, "none.exe"},
        {"C:\\old\\quake.exe", 0x30007, 0x2000A, "quake.exe"}, // 2.10: no suffixes, no API
        {"C:\\old\\quake.exe", 0x30007, 0x2000C, "quake.exe, x64, UWP, Direct3D11"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CQuorvaneHardwareAccelerationDetector::FormatApplication(App(1, c.path, c.flags), c.version), c.line)
            << c.path << " " << std::hex << c.flags << " v" << c.version;
}

TEST(HardwareAccelerationDetector, InformationLines) {
    CTableDetector d;
    const char* format = "%-20s : %s";
    EXPECT_EQ(d.GetInformation(format), "Active 3D process    : server is not loaded\n");
    d.state = 0;
    EXPECT_EQ(d.GetInformation(format), "Active 3D process    : not detected\n");
    d.state = 1;
    d.apps = {App(0, "ghost.exe", 7), App(10, "C:\\a\\one.exe", 0x10007), App(11, "two.exe", 10)};
    // The entry without a process is not listed; further applications have an empty label.
    EXPECT_EQ(d.GetInformation(format), "Active 3D process    : one.exe, x64, Direct3D11\n"
                                        "                     : two.exe, Vulkan\n");
    EXPECT_EQ(CQuorvaneHardwareAccelerationDetector::FormatInformation(1, "x.exe", "[%s|%s]"),
              "[Active 3D process|x.exe]\n");
}

TEST(HardwareAccelerationDetector, PollReportsChangesOnceAndAgainAfterReset) {
    CTableDetector d;
    const struct {
        int server;
        bool reset;
        int poll;
    } steps[] = {
        {-1, false, 0},  // no server: the first poll applies the 2D side
        {-1, false, -1}, // and later ones leave it alone
        {1, false, 1},   // a game starts
        {1, false, -1},  // not re-applied while it runs
        {1, true, 1},    // reset (resume, Ctrl+A, saving the slot): applied again
        {0, false, 0},
    };
    for (const auto& s : steps) {
        d.state = s.server;
        if (s.reset)
            d.Reset();
        EXPECT_EQ(d.PollForChange(), s.poll) << s.server << (s.reset ? " after reset" : "");
    }
}
