#pragma once
// The main window's side of the settings window: opens it at a page and picks up what an OK or
// Apply changed without a restart where the program can.
#include <SettingsHost.h>
#include <SettingsWnd.h>

class CQuorvaneWnd;

class CQuorvaneWndSettings : public IQuorvaneSettingsHost {
public:
    explicit CQuorvaneWndSettings(CQuorvaneWnd& wnd) : m_wnd(wnd), m_sheet(*this) {}

    // page: the fixed page number (WM_COMMAND 40100 + page); param goes to that page.
    void Open(int page, int param = -1) { m_sheet.Open(page, param); }
    BOOL IsOpen() const { return m_sheet.IsOpen(); }

    HWND GetMainHwnd() override;
    void OnSettingsApplied(DWORD changed) override;

    // ---- Fan, On-Screen Display, Benchmark, Screen capture and Video capture pages ----
    CQuorvaneCurves* GetCurves() override;
    void RequestAutoPrerecordSync() override { m_bSyncAutoPrerecord = TRUE; }

private:
    CQuorvaneWnd& m_wnd;
    CQuorvaneSettingsWnd m_sheet;
    BOOL m_bSyncAutoPrerecord = FALSE; // the video capture page wrote its settings
};
