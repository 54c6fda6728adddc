#pragma once
// An on-screen keyboard LCD: a small window that shows the frames a program sends as the
// keyboard's screen would (monochrome 160 x 43 or colour 320 x 240, enlarged) with the soft
// buttons below it, clickable. It answers the keyboard library's calls so that a program can
// drive it in place of the keyboard. Configured by an INI file:
//   [LCD]
//   Enable=1      0 leaves the emulator uninitialised
//   Type=1        1 monochrome, 2 colour
//   Scale=3       1 to 6 screen pixels per LCD pixel
// All calls on the thread that created the window.
#include "../PelharApi.h"

#include <windows.h>

#include <string>
#include <vector>

enum : int { LOGI_LCD_TYPE_MONO = 1, LOGI_LCD_TYPE_COLOR = 2 };

class PELHAR_API CLogitechLCDEmulator {
public:
    CLogitechLCDEmulator();
    virtual ~CLogitechLCDEmulator();
    CLogitechLCDEmulator(const CLogitechLCDEmulator&) = delete;
    CLogitechLCDEmulator& operator=(const CLogitechLCDEmulator&) = delete;

    // Reads the configuration; FALSE (and not initialised) when the file is missing or disabled.
    BOOL Init(const char* lpConfigPath);
    void Uninit();
    BOOL IsInitialized() const { return m_bInitialized; }

    // The keyboard library's calls. Init shows the window; Shutdown closes it.
    BOOL LogiLcdInit(const char* lpFriendlyName, int lcdType);
    BOOL LogiLcdIsConnected(int lcdType) const;
    // A click on the button since the last ask counts as one press.
    BOOL LogiLcdIsButtonPressed(int button);
    void LogiLcdUpdate();
    void LogiLcdShutdown();
    BOOL LogiLcdMonoSetBackground(const BYTE* lpBits);  // 160 x 43, a byte per pixel, < 128 dark
    BOOL LogiLcdColorSetBackground(const BYTE* lpBits); // 320 x 240, BGRA

    int GetType() const { return m_nType; }
    HWND GetHwnd() const { return m_hWnd; }
    // The frame last shown (after LogiLcdUpdate), for checks.
    const std::vector<BYTE>& GetShownFrame() const { return m_shown; }

protected:
    // Window position kept by the host program; FALSE places it by default.
    virtual BOOL LoadWindowPos(int& x, int& y);
    virtual void SaveWindowPos(int x, int y);

private:
    static LRESULT CALLBACK StaticProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
    LRESULT WindowProc(UINT uMsg, WPARAM wParam, LPARAM lParam);
    void Paint(HDC hdc);
    int Width() const;
    int Height() const;
    int ButtonAt(int x, int y) const;
    RECT ButtonRect(int index) const;

    BOOL m_bInitialized = FALSE;
    int m_nType = LOGI_LCD_TYPE_MONO;
    int m_nScale = 3;
    HWND m_hWnd = nullptr;
    std::string m_title;
    std::vector<BYTE> m_pending, m_shown;
    DWORD m_dwClicked = 0;
    int m_nPressedButton = -1;
};
