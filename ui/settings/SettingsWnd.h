#pragma once
// The settings window: one property sheet with a page per area (SettingsPage.h lists them in
// their fixed order). It is modal to the main window, whose timers go on running, and a request
// to open it while it is open switches its page instead.
#include "ui/settings/SettingsPage.h"

#include <vector>

class CQuorvaneSettingsWnd {
public:
    explicit CQuorvaneSettingsWnd(IQuorvaneSettingsHost& host) : m_host(host) {}
    ~CQuorvaneSettingsWnd() = default;
    CQuorvaneSettingsWnd(const CQuorvaneSettingsWnd&) = delete;
    CQuorvaneSettingsWnd& operator=(const CQuorvaneSettingsWnd&) = delete;

    // Shows the window at page (a hidden or unknown page opens the first shown one); param goes
    // to the page's Select. Returns when the window closes, or at once when it was open already.
    void Open(int page, int param = -1);
    BOOL IsOpen() const { return m_hSheet != nullptr; }
    // Closes an open window as Cancel does (nothing written); Open returns once it is gone.
    void Close();
    HWND GetHwnd() const { return m_hSheet; }
    // Whether "Properties" in the settings shows page.
    static BOOL IsPageShown(int page);
    static const char* const WINDOW_TITLE;

private:
    struct PAGE_SLOT;
    static INT_PTR CALLBACK PageProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
    static int CALLBACK SheetCallback(HWND hWnd, UINT msg, LPARAM lParam);
    INT_PTR OnPageMessage(PAGE_SLOT& slot, HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
    void FlushApplied();

    struct PAGE_SLOT {
        CQuorvaneSettingsWnd* owner;
        int page;
        std::unique_ptr<CSettingsPage> impl;
        BOOL loading;
    };

    IQuorvaneSettingsHost& m_host;
    HWND m_hSheet = nullptr;
    std::vector<std::unique_ptr<PAGE_SLOT>> m_slots;
    int m_pendingParam = -1;
    DWORD m_applied = 0;
    COLORREF m_headingColor = 0;
};
