#pragma once
// The main window's LCD: the on-screen emulator configured by "LGLCDEmulator.cfg" in the
// program folder, the output that draws the LCD sources' text into it (or the keyboard
// library), and the button timer. Main window thread.
#include <windows.h>

#include <string>
#include <vector>

#include "monitoring/MonitoringCycle.h"
#include "osd/QuorvaneLCD.h"
#include "osd/win/QuorvaneLCDOutput.h"
#include "ui/win/MonitoringLCDGraphPainter.h"
#include "win/LogitechLCDEmulator.h"

class CQuorvaneMonitoringSourcesList;
class CSkin;

// The emulator window remembers its place in the program's settings.
class CQuorvaneLogitechLCDEmulator : public CLogitechLCDEmulator {
protected:
    BOOL LoadWindowPos(int& x, int& y) override;
    void SaveWindowPos(int x, int y) override;
};

// The items of the sources with "ShowInLCD" and a value, in list order.
// The frame-rate sources' group label names the foreground 3D application's API in place of
// "<APP>"; they are left out while that API is unknown (apiName empty).
std::vector<LCD_TEXT_ITEM> CollectLCDItems(CQuorvaneMonitoringSourcesList& list, BOOL bFahrenheit,
                                           const std::string& apiName);

// The LCD font of a skin: the image named by "LCDFont" ("LCDFont" when the setting is empty), a
// 16 x 16 grid of glyph cells, dark ink on a light (or transparent) ground. FALSE when the skin
// has no such image or its size does not divide into cells.
BOOL LoadSkinLCDFont(const CSkin& skin, const std::string& imageName, LCD_FONT& font);

class CQuorvaneLCDLink : public IQuorvaneMonitoringConsumer {
public:
    // Initialises the emulator and reads the LCD settings: the skin's font (the built-in one when
    // the skin has none), the origin, inversion, connection retries and graph mode. The button
    // timer (period "LCDScrollTimerPeriod") starts once a screen shows the text.
    void Start(HWND hMainWnd, const std::string& installDir, UINT_PTR timerId, const CSkin* pSkin);
    void Stop();
    // One cycle: the text of the LCD sources, drawn and sent.
    void Update(CQuorvaneMonitoringSourcesList& list, BOOL bFahrenheit);
    // The cycle's LCD step, only while a source shows on the LCD.
    void OnPass(const CQuorvaneMonitoringPass& pass) override;
    void OnTimer() { m_output.OnButtonTimer(); }

    CQuorvaneLogitechLCDEmulator& GetEmulator() { return m_emulator; }
    CQuorvaneLCDOutput& GetOutput() { return m_output; }
    // The skin's font when it brought one, else null (the output draws with the built-in font).
    const LCD_FONT* GetSkinFont() const { return m_bSkinFont ? &m_font : nullptr; }

private:
    CQuorvaneLogitechLCDEmulator m_emulator;
    CQuorvaneLCDOutput m_output;
    CQuorvaneMonitoringLCDGraphPainter m_graphs;
    LCD_FONT m_font;
    BOOL m_bSkinFont = FALSE;
    HWND m_hMainWnd = nullptr;
    UINT_PTR m_timerId = 0;
    UINT m_timerPeriod = 0;
    BOOL m_bTimerRunning = FALSE;
};
