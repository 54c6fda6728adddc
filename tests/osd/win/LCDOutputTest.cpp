// The LCD output driving the on-screen emulator window and the keyboard library stand-in: the
// frames that arrive, and the buttons that scroll them.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "osd/QuorvaneLCD.h"
#include "osd/win/QuorvaneLCDOutput.h"
#include "win/LogitechLCDEmulator.h"

namespace {

// The folder name carries the process id, so separate test runs use separate configuration files.
// A CreateDirectoryA failure, for instance when the folder exists, is ignored.
std::string TempFolder(const char* name) {
    char base[MAX_PATH];
    GetTempPathA(MAX_PATH, base);
    std::string dir = std::string(base) + name + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(dir.c_str(), nullptr);
    return dir;
}

// Returns the folder without its trailing backslash; callers add "\\" before a file name.
std::string ExeFolder() {
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string s = path;
    return s.substr(0, s.rfind('\\'));
}

// Dispatches all pending messages of this thread, so windows it owns handle their paint and input.
void Pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// Each byte is one pixel, and bytes below 128 count as dark ink.
int InkCount(const std::vector<BYTE>& bits) {
    int n = 0;
    for (BYTE b : bits)
        n += b < 128;
    return n;
}

// Clicks the emulator's soft button index (of count, laid out evenly below the screen).
void ClickButton(HWND hWnd, int index, int count, int screenHeight, int scale) {
    // Buttons sit between 8-pixel margins with 4-pixel gaps. For a client width of 500 and four
    // buttons, each is (500-16-12)/4 = 118 wide, and button 1 is clicked at x = 8+122+59 = 189, 11
    // pixels below the scaled screen, which starts at y 16. SendMessageA handles both messages
    // before returning.
    RECT rc;
    GetClientRect(hWnd, &rc);
    int width = (rc.right - 16 - (count - 1) * 4) / count;
    int x = 8 + index * (width + 4) + width / 2, y = 16 + screenHeight * scale + 11;
    SendMessageA(hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessageA(hWnd, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
}

} // namespace

TEST(LCDEmulator, ConfigurationDecidesWhetherItRuns) {
    std::string dir = TempFolder("qv_lcd_cfg_");
    std::string cfg = dir + "\\LGLCDEmulator.cfg";
    CLogitechLCDEmulator emulator;
    // A missing file, or Enable=0, leaves Init false.
    EXPECT_FALSE(emulator.Init(cfg.c_str())); // no file: the LCD stays off
    std::ofstream(cfg) << "[LCD]\nEnable=0\n";
    EXPECT_FALSE(emulator.Init(cfg.c_str()));
    // Type=2 makes a color screen, and Init still succeeds with Scale=99.
    std::ofstream(cfg) << "[LCD]\nEnable=1\nType=2\nScale=99\n";
    ASSERT_TRUE(emulator.Init(cfg.c_str()));
    EXPECT_EQ(emulator.GetType(), LOGI_LCD_TYPE_COLOR);
    // Init with the mono type alone fails on a color emulator, and a mono background is refused.
    EXPECT_FALSE(emulator.LogiLcdInit("Test", LOGI_LCD_TYPE_MONO));
    ASSERT_TRUE(emulator.LogiLcdInit("Test", LOGI_LCD_TYPE_MONO | LOGI_LCD_TYPE_COLOR));
    EXPECT_TRUE(emulator.LogiLcdIsConnected(LOGI_LCD_TYPE_COLOR));
    EXPECT_FALSE(emulator.LogiLcdMonoSetBackground(std::vector<BYTE>(160 * 43).data()));
    emulator.Uninit();
    // Uninit also destroys the window handle that GetHwnd reports.
    EXPECT_EQ(emulator.GetHwnd(), nullptr);
    DeleteFileA(cfg.c_str());
    RemoveDirectoryA(dir.c_str());
}

TEST(LCDEmulator, ShowsTheTextAndItsButtonsScroll) {
    std::string dir = TempFolder("qv_lcd_emu_");
    std::string cfg = dir + "\\LGLCDEmulator.cfg";
    std::ofstream(cfg) << "[LCD]\nEnable=1\nType=1\nScale=3\n";
    CLogitechLCDEmulator emulator;
    ASSERT_TRUE(emulator.Init(cfg.c_str()));
    CQuorvaneLCDOutput output;
    // The output is given the emulator and the temporary folder; the third argument is left null.
    output.Configure(&emulator, dir, nullptr);
    std::vector<LCD_TEXT_ITEM> items = {{"GPU temperature", "GPU", "65", "C"}, {"GPU usage", "GPU", "99", "%"},
                                        {"Core clock", "", "1830", "MHz"},     {"Framerate", "D3D11", "144", "FPS"},
                                        {"Fan speed", "FAN", "1500", "RPM"},   {"Power", "", "215.4", "W"}};
    ASSERT_TRUE(output.Show(BuildLCDText(items)));
    ASSERT_NE(emulator.GetHwnd(), nullptr);
    EXPECT_TRUE(IsWindowVisible(emulator.GetHwnd()));
    // The emulator shows exactly the bytes of the output's own frame.
    EXPECT_EQ(emulator.GetShownFrame(), output.GetFrame().bits);
    EXPECT_GT(InkCount(emulator.GetShownFrame()), 200);
    Pump();
    // Setting QV_LCD_SCREENSHOT_PAUSE_MS keeps the window shown and pumped for that many
    // milliseconds.
    if (const char* shot = getenv("QV_LCD_SCREENSHOT_PAUSE_MS")) {
        // Lets a screenshot of the window be taken from outside.
        DWORD until = GetTickCount() + static_cast<DWORD>(atoi(shot));
        while (GetTickCount() < until) {
            Pump();
            Sleep(20);
        }
    }

    // The second soft button scrolls down a line: the frame follows at once.
    std::vector<BYTE> before = emulator.GetShownFrame();
    // Button 1 of 4 on a mono screen at scale 3 is clicked; OnButtonTimer then applies the press.
    ClickButton(emulator.GetHwnd(), 1, 4, LCD_MONO_HEIGHT, 3);
    output.OnButtonTimer();
    int left = 0, top = 0;
    output.GetOrigin(left, top);
    // One line down moves the origin's top by 9 pixels, to -9.
    EXPECT_EQ(top, -9);
    EXPECT_NE(emulator.GetShownFrame(), before);
    EXPECT_FALSE(emulator.LogiLcdIsButtonPressed(0x2)); // one click, one press
    // The cycle's next text does not undo the scroll while the button hold lasts.
    std::vector<BYTE> scrolled = emulator.GetShownFrame();
    // Showing new text while the press holds leaves the scrolled frame on screen.
    output.Show("other text");
    EXPECT_EQ(emulator.GetShownFrame(), scrolled);

    output.Shutdown();
    emulator.Uninit();
    DeleteFileA(cfg.c_str());
    RemoveDirectoryA(dir.c_str());
}

TEST(LCDKeyboardLibrary, FramesReachTheLibraryInTheProgramFolder) {
    std::string empty = TempFolder("qv_lcd_nolib_");
    CQuorvaneLCDOutput none;
    none.Configure(nullptr, empty, nullptr);
    // With no emulator and no library in the folder, Show returns false and does nothing else.
    EXPECT_FALSE(none.Show("x")); // no emulator, no library: off, silently
    RemoveDirectoryA(empty.c_str());

    const std::string folder = ExeFolder();
    // The library must be present beside the test executable, since Configure is given that
    // folder.
    ASSERT_NE(GetFileAttributesA((folder + "\\LogitechLcd.dll").c_str()), INVALID_FILE_ATTRIBUTES)
        << "the stand-in library is built beside the tests";
    CQuorvaneLCDOutput output;
    output.Configure(nullptr, folder, nullptr);
    ASSERT_TRUE(output.Show("GPU : 65 C"));
    HMODULE lib = GetModuleHandleA("LogitechLcd.dll");
    ASSERT_NE(lib, nullptr);
    auto count =
        reinterpret_cast<int(__cdecl*)()>(reinterpret_cast<void*>(GetProcAddress(lib, "LcdStandInGetFrameCount")));
    auto frame = reinterpret_cast<int(__cdecl*)(int, BYTE*, int)>(
        reinterpret_cast<void*>(GetProcAddress(lib, "LcdStandInGetFrame")));
    auto press =
        reinterpret_cast<void(__cdecl*)(int)>(reinterpret_cast<void*>(GetProcAddress(lib, "LcdStandInPressButton")));
    ASSERT_TRUE(count && frame && press);
    // One Show delivers exactly one frame of LCD_MONO_WIDTH * LCD_MONO_HEIGHT bytes, equal to the
    // output's frame.
    ASSERT_EQ(count(), 1);
    std::vector<BYTE> received(LCD_MONO_WIDTH * LCD_MONO_HEIGHT);
    ASSERT_EQ(frame(0, received.data(), static_cast<int>(received.size())), LCD_MONO_WIDTH * LCD_MONO_HEIGHT);
    EXPECT_EQ(received, output.GetFrame().bits);
    EXPECT_GT(InkCount(received), 40);

    // After the press, OnButtonTimer scrolls and sends a second frame; one glyph to the right
    // moves left to -6.
    press(LCD_BUTTON_MONO_3); // scroll right by a glyph
    output.OnButtonTimer();
    ASSERT_EQ(count(), 2);
    int left = 0, top = 0;
    output.GetOrigin(left, top);
    EXPECT_EQ(left, -6);
    output.Shutdown();
}
