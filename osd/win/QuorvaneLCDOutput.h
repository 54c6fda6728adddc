#pragma once
// LCD output: sends the LCD text to the keyboard's screen, to the on-screen emulator when it is
// initialised, else through "LogitechLcd.dll" in the program folder when that file exists; with
// neither the output stays off and nothing is reported. Loaded on first use, so a folder without
// the library starts as well. All calls on the main window's thread.
#include <windows.h>

#include <string>

#include "osd/QuorvaneLCD.h"
#include "win/WinHandles.h"

class CLogitechLCDEmulator;

// The keyboard library's exports, resolved by name.
typedef bool(__cdecl* LOGI_LCD_INIT)(const wchar_t* friendlyName, int lcdType);
typedef bool(__cdecl* LOGI_LCD_IS_CONNECTED)(int lcdType);
typedef bool(__cdecl* LOGI_LCD_IS_BUTTON_PRESSED)(int button);
typedef void(__cdecl* LOGI_LCD_UPDATE)();
typedef void(__cdecl* LOGI_LCD_SHUTDOWN)();
typedef bool(__cdecl* LOGI_LCD_SET_BACKGROUND)(BYTE* bitmap);

class CQuorvaneLCDOutput {
public:
    CQuorvaneLCDOutput() = default;
    ~CQuorvaneLCDOutput() { Shutdown(); }
    CQuorvaneLCDOutput(const CQuorvaneLCDOutput&) = delete;
    CQuorvaneLCDOutput& operator=(const CQuorvaneLCDOutput&) = delete;

    // The emulator (owned by the caller, may be null) and the folder of the keyboard library.
    void Configure(CLogitechLCDEmulator* emulator, const std::string& installDir, const LCD_FONT* font);
    // Draws the text and sends the frame; held still for a while after a button action.
    // FALSE when there is no screen.
    BOOL Show(const std::string& text);
    // Button timer: the first pressed button moves the text origin and redraws at once.
    void OnButtonTimer();
    void Shutdown();

    BOOL IsConnected() const { return m_bConnected; }
    const LCD_FRAME& GetFrame() const { return m_frame; }
    void GetOrigin(int& left, int& top) const {
        left = m_nLeft;
        top = m_nTop;
    }

private:
    BOOL Connect();
    BOOL LoadLibraryExports();
    BOOL IsButtonPressed(int button);
    void Draw();

    CLogitechLCDEmulator* m_pEmulator = nullptr;
    std::string m_installDir;
    const LCD_FONT* m_pFont = nullptr;
    CAutoModule m_library;
    LOGI_LCD_INIT m_pfnInit = nullptr;
    LOGI_LCD_IS_CONNECTED m_pfnIsConnected = nullptr;
    LOGI_LCD_IS_BUTTON_PRESSED m_pfnIsButtonPressed = nullptr;
    LOGI_LCD_UPDATE m_pfnUpdate = nullptr;
    LOGI_LCD_SHUTDOWN m_pfnShutdown = nullptr;
    LOGI_LCD_SET_BACKGROUND m_pfnMono = nullptr, m_pfnColor = nullptr;
    BOOL m_bConnected = FALSE, m_bTried = FALSE, m_bColor = FALSE;
    std::string m_text;
    LCD_FRAME m_frame;
    int m_nLeft = 0, m_nTop = 0;
    DWORD m_dwLastButton = 0;
    BOOL m_bButtonUsed = FALSE;
    BOOL m_bHadText = FALSE;
};
