// Each request reaches the stand-in hook library, installed as the server's in a temporary folder.
#include "server/win/ServerRequests.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Install copies library variants from this folder, which is the test executable's own folder with
// its trailing separator.
std::string BinDir() {
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string s(path, n);
    return s.substr(0, s.find_last_of("\\/") + 1);
}

// This is a global because the window procedure cannot reach the fixture. It is never reset
// between tests, so callers compare two readings.
int g_applyFlags = 0;

// Each 0x8064 message reaching the fake server window counts as one flags application.
LRESULT CALLBACK ServerProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == 0x8064)
        g_applyFlags++;
    return DefWindowProcA(wnd, msg, wp, lp);
}

// A temporary server installation: registry record, hook library, and a window titled "KVOX".
class ServerRequests : public ::testing::Test {
protected:
    // GetTempFileNameA makes a unique name, which is then reused for a directory. InstallPath
    // under HKLM is pointed at a KVOX.exe inside that directory, so the code under test looks for
    // its hook library there. Writing to HKLM needs rights that the ASSERTs enforce.
    void SetUp() override {
        char tmp[MAX_PATH], name[MAX_PATH];
        GetTempPathA(MAX_PATH, tmp);
        GetTempFileNameA(tmp, "kvh", 0, name);
        DeleteFileA(name);
        dir_ = name;
        ASSERT_TRUE(CreateDirectoryA(dir_.c_str(), nullptr));
        HKEY key;
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Sorvic\\KVOX", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                  &key, nullptr),
                  ERROR_SUCCESS);
        // The buffer has one byte more than the size passed, so a stored value that lacks its
        // terminator still ends in one.
        char old[MAX_PATH + 1] = "";
        DWORD size = MAX_PATH;
        hadOld_ = RegQueryValueExA(key, "InstallPath", nullptr, nullptr, (BYTE*)old, &size) == ERROR_SUCCESS;
        old_ = old;
        std::string exe = dir_ + "\\KVOX.exe";
        RegSetValueExA(key, "InstallPath", 0, REG_SZ, (const BYTE*)exe.c_str(), (DWORD)exe.size() + 1);
        RegCloseKey(key);
    }
    // The previous InstallPath is put back, or removed if there was none. RemoveDirectoryA fails
    // while subfolders remain, so each test removes the folders its requests made.
    void TearDown() override {
        if (window_)
            DestroyWindow(window_);
        HKEY key;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Sorvic\\KVOX", 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
            if (hadOld_)
                RegSetValueExA(key, "InstallPath", 0, REG_SZ, (const BYTE*)old_.c_str(), (DWORD)old_.size() + 1);
            else
                RegDeleteValueA(key, "InstallPath");
            RegCloseKey(key);
        }
        for (const char* f : {"\\KVOXHooks.dll", "\\KVOXHooks.log"})
            DeleteFileA((dir_ + f).c_str());
        RemoveDirectoryA(dir_.c_str());
    }
    // Any variant is installed under the one fixed name, so the code under test finds it by the
    // same path.
    void Install(const char* variant = "KVOXHooks.dll") {
        ASSERT_TRUE(CopyFileA((BinDir() + variant).c_str(), (dir_ + "\\KVOXHooks.dll").c_str(), FALSE));
    }
    void StartServer() {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = ServerProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "ServerRequestsTestKVOX";
        // When a later test registers the class again, this call fails but the class stays
        // registered, so CreateWindowExA still works.
        RegisterClassA(&wc);
        window_ =
            CreateWindowExA(0, wc.lpszClassName, "KVOX", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, wc.hInstance, nullptr);
        ASSERT_NE(window_, nullptr);
    }
    // Posted messages reach ServerProc only once they are dispatched on this thread. The result is
    // the running total.
    int PumpApplyFlags() {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        return g_applyFlags;
    }
    std::vector<std::string> Log() {
        std::ifstream in(dir_ + "\\KVOXHooks.log");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line.substr(0, line.find('\r')));
        return lines;
    }
    // The expected EndRecord line shows %ABDir% resolving to the directory given to the requests
    // object.
    CAPTURE_SETTINGS Settings() {
        CAPTURE_SETTINGS s;
        s.screenFolder = dir_ + "\\Shots";
        s.videoFolder = dir_ + "\\Videos\\Deep";
        s.benchmarkPath = "%ABDir%\\Bench\\Result.txt";
        return s;
    }

    std::string dir_, old_;
    bool hadOld_ = false;
    HWND window_ = nullptr;
};

} // namespace

TEST_F(ServerRequests, EveryHotkeyRequestReachesTheLibraryWithItsArguments) {
    Install();
    StartServer();
    std::vector<std::pair<UINT, std::string>> notes;
    // The callback records each notification's id and text in the order they are raised.
    CQuorvaneServerRequests requests(Settings(), dir_,
                                     [&](UINT id, const char* text) { notes.emplace_back(id, text); });
    EXPECT_EQ(CQuorvaneServerRequests::GetHooksPath(), dir_ + "\\KVOXHooks.dll");

    int before = PumpApplyFlags();
    const int actions[] = {16, 17, 18, 20, 21, 22, 32, 48, 51, 64, 65};
    for (int a : actions)
        EXPECT_TRUE(requests.RunHotkeyAction(a, TRUE)) << a;
    EXPECT_TRUE(requests.RunHotkeyAction(49, TRUE));
    EXPECT_TRUE(requests.RunHotkeyAction(49, FALSE));
    EXPECT_TRUE(requests.RunHotkeyAction(50, TRUE));
    EXPECT_FALSE(requests.RunHotkeyAction(16, FALSE)); // releases only matter for push-to-talk
    // Six of the actions produce SetFlags, and each one posts one counted message.
    EXPECT_EQ(PumpApplyFlags() - before, 6);           // the server applies new flags after each SetFlags

    std::string shot = "\"" + dir_ + "\\Shots\\%App%_%Time%.bmp\"";
    std::string video = "\"" + dir_ + "\\Videos\\Deep\\%App%_%Time%.avi\"";
    // The lines follow the call order: the eleven actions, then the presses and release of 49 and
    // 50 as PTTEvent lines.
    std::vector<std::string> expected = {
        "SetFlags FFFFFFFF 00000001",
        "SetFlags FFFFFFFE 00000001",
        "SetFlags FFFFFFFE 00000000",
        "SetFlags FFFFFFFF 00000004",
        "SetFlags FFFFFFFB 00000000",
        "SetFlags FFFFFFFB 00000004",
        "ScreenCapture " + shot + " 100 -1 1",
        "VideoCaptureEx 00010000 " + video + " 30 1 47504A4D 75 -1 1 3 00000001 0 0 0",
        "VideoCaptureEx 00010000 " + video + " 30 1 47504A4D 75 -1 1 3 00000005 0 0 0",
        "BeginRecord",
        "EndRecord \"" + dir_ + "\\Bench\\Result.txt\" 1",
        "PTTEvent 1 0",
        "PTTEvent 0 0",
        "PTTEvent 1 1",
    };
    EXPECT_EQ(Log(), expected);
    // Folders are created (with their parents) before the requests that write into them.
    for (const char* sub : {"\\Shots", "\\Videos\\Deep", "\\Bench"})
        EXPECT_NE(GetFileAttributesA((dir_ + sub).c_str()), INVALID_FILE_ATTRIBUTES) << sub;
    // Only the screenshot and the two recording actions raise notifications.
    std::vector<std::pair<UINT, std::string>> expectedNotes = {
        {98, "Screenshot captured"}, {199, "Begin FPS recording "}, {200, "End FPS recording"}};
    EXPECT_EQ(notes, expectedNotes);
    // The deepest folder goes first, so TearDown can remove the directory itself.
    RemoveDirectoryA((dir_ + "\\Shots").c_str());
    RemoveDirectoryA((dir_ + "\\Videos\\Deep").c_str());
    RemoveDirectoryA((dir_ + "\\Videos").c_str());
    RemoveDirectoryA((dir_ + "\\Bench").c_str());
}

// The library without the extended entry gets the ten-argument VideoCapture call. "AV" is padded
// into its code and audioFlags2 is passed as the last argument.
TEST_F(ServerRequests, OlderLibraryGetsTheTenArgumentVideoCall) {
    Install("KVOXHooksNoEx.dll");
    StartServer();
    CAPTURE_SETTINGS s = Settings();
    s.videoFormat = "AV";
    s.audioFlags2 = 9;
    CQuorvaneServerRequests requests(s, dir_);
    EXPECT_TRUE(requests.VideoCapture(VIDEO_REQUEST_AUTO_PRERECORD_START));
    std::vector<std::string> expected = {"VideoCapture \"" + dir_ +
                                         "\\Videos\\Deep\\%App%_%Time%.avi\" 30 1 20205641 75 -1 1 3 00000025 9"};
    EXPECT_EQ(Log(), expected);
    RemoveDirectoryA((dir_ + "\\Videos\\Deep").c_str());
    RemoveDirectoryA((dir_ + "\\Videos").c_str());
}

// With no server window, requests fail before reaching the library, so nothing is logged. With the
// window but no library, they succeed and raise no notifications.
TEST_F(ServerRequests, MissingServerOrLibraryDropsTheRequestQuietly) {
    Install();
    int notes = 0;
    CQuorvaneServerRequests requests(Settings(), dir_, [&](UINT, const char*) { notes++; });
    EXPECT_FALSE(requests.ScreenCapture()); // no server window
    EXPECT_FALSE(requests.SetFlags(0xFFFFFFFF, 1));
    EXPECT_TRUE(Log().empty());

    StartServer();
    DeleteFileA((dir_ + "\\KVOXHooks.dll").c_str());
    EXPECT_TRUE(requests.ScreenCapture()); // the server runs; the request just goes nowhere
    EXPECT_TRUE(requests.BeginRecord());
    EXPECT_EQ(notes, 0);
    // ScreenCapture made the Shots folder even though the library was gone.
    RemoveDirectoryA((dir_ + "\\Shots").c_str());
}
