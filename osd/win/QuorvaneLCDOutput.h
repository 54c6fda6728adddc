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

// Graph mode on a colour screen: draws the graphs of the LCD sources into the frame in place of
// the text, shifted by the scroll origin. Called on the main window's thread.
class IQuorvaneLCDGraphPainter {
public:
    virtual ~IQuorvaneLCDGraphPainter() = default;
    virtual void PaintLCDGraphs(LCD_FRAME& frame, int left, int top) = 0;
};

// What the settings decide about the screen's content.
struct LCD_OUTPUT_OPTIONS {
    int nOriginX = 0, nOriginY = 0; // where the text starts; scrolling moves from here
    BOOL bTextInvert = FALSE;       // light text on a dark screen
    int nConnectRetryCount = 0;     // further cycles that try a screen after the first one failed
    // Graph mode: used on colour screens only, the monochrome one keeps the text.
    IQuorvaneLCDGraphPainter* pGraphPainter = nullptr;
};

class CQuorvaneLCDOutput {
public:
    CQuorvaneLCDOutput() = default;
    ~CQuorvaneLCDOutput() { Shutdown(); }
    CQuorvaneLCDOutput(const CQuorvaneLCDOutput&) = delete;
    CQuorvaneLCDOutput& operator=(const CQuorvaneLCDOutput&) = delete;

    // The emulator (owned by the caller, may be null) and the folder of the keyboard library.
    void Configure(CLogitechLCDEmulator* emulator, const std::string& installDir, const LCD_FONT* font);
    void SetOptions(const LCD_OUTPUT_OPTIONS& options) { m_options = options; }
    // Draws the text and sends the frame; held still for a while after a button action.
    // FALSE when there is no screen.
    BOOL Show(const std::string& text);
    // Button timer: the first pressed button moves the text origin and redraws at once.
    void OnButtonTimer();
    void Shutdown();

    BOOL IsConnected() const { return m_bConnected; }
    BOOL IsColor() const { return m_bColor; }
    const LCD_FRAME& GetFrame() const { return m_frame; }
    // Where the text starts now: the configured origin moved by the buttons.
    void GetOrigin(int& left, int& top) const {
        left = m_options.nOriginX + m_nLeft;
        top = m_options.nOriginY + m_nTop;
    }

private:
    BOOL Connect();
    BOOL LoadLibraryExports();
    BOOL IsButtonPressed(int button);
    void Draw();

    CLogitechLCDEmulator* m_pEmulator = nullptr;
    std::string m_installDir;
    const LCD_FONT* m_pFont = nullptr;
    LCD_OUTPUT_OPTIONS m_options;
    CAutoModule m_library;
    LOGI_LCD_INIT m_pfnInit = nullptr;
    LOGI_LCD_IS_CONNECTED m_pfnIsConnected = nullptr;
    LOGI_LCD_IS_BUTTON_PRESSED m_pfnIsButtonPressed = nullptr;
    LOGI_LCD_UPDATE m_pfnUpdate = nullptr;
    LOGI_LCD_SHUTDOWN m_pfnShutdown = nullptr;
    LOGI_LCD_SET_BACKGROUND m_pfnMono = nullptr, m_pfnColor = nullptr;
    BOOL m_bConnected = FALSE, m_bColor = FALSE;
    int m_nAttempts = 0; // connection attempts since the configuration
    std::string m_text;
    LCD_FRAME m_frame;
    int m_nLeft = 0, m_nTop = 0; // scroll offset from the origin
    DWORD m_dwLastButton = 0;
    BOOL m_bButtonUsed = FALSE;
    BOOL m_bHadText = FALSE;
};
