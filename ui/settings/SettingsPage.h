#pragma once
// One page of the settings window. A page builds its controls when it is first shown, loads them
// from the settings, checks what was typed when the user leaves it or confirms, and writes only on
// OK or Apply: Cancel leaves every setting as it was.
#include "ui/settings/SettingsForm.h"
#include "ui/settings/SettingsHost.h"

#include <memory>

// The pages in their fixed order; "/propertypageN" and WM_COMMAND 40100 + N use these numbers.
enum QUORVANE_SETTINGS_PAGE {
    QV_SETTINGS_PAGE_GENERAL,
    QV_SETTINGS_PAGE_FAN,
    QV_SETTINGS_PAGE_MONITORING,
    QV_SETTINGS_PAGE_OSD,
    QV_SETTINGS_PAGE_BENCHMARK,
    QV_SETTINGS_PAGE_SCREEN_CAPTURE,
    QV_SETTINGS_PAGE_VIDEO_CAPTURE,
    QV_SETTINGS_PAGE_PROFILES,
    QV_SETTINGS_PAGE_USER_INTERFACE,
    QV_SETTINGS_PAGE_APPLICATION_PROFILES,
    QV_SETTINGS_PAGE_COUNT
};

class CSettingsPage {
public:
    explicit CSettingsPage(IQuorvaneSettingsHost& host) : m_host(host) {}
    virtual ~CSettingsPage() = default;
    CSettingsPage(const CSettingsPage&) = delete;
    CSettingsPage& operator=(const CSettingsPage&) = delete;

    virtual const char* GetTitle() const = 0;
    // Builds the controls on the page dialog and loads their values. Bound fields (m_form.Bind*)
    // load, validate and write themselves; a page overrides the calls below for anything else.
    virtual void OnCreate(HWND hPage) = 0;
    // FALSE keeps the page open; the reason is shown next to the field (m_form.SetError).
    virtual BOOL Validate() { return m_form.Validate(); }
    // Writes what changed; returns the QV_SETTINGS_CHANGED_* flags of what it wrote.
    virtual DWORD Apply() { return m_form.Apply(); }
    virtual void OnCommand(WORD id, WORD code, HWND hCtl) { (void)id, (void)code, (void)hCtl; }
    virtual LRESULT OnNotify(NMHDR* hdr) {
        (void)hdr;
        return 0;
    }
    // Messages the form does not handle (timers, scrolling, owner drawing).
    virtual INT_PTR OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
        (void)msg, (void)wParam, (void)lParam;
        return FALSE;
    }
    // Another request opened the window at this page with an argument (the monitoring page: the
    // index of the source to select).
    virtual void Select(int param) { (void)param; }
    virtual void OnDestroy() {}

    HWND GetHwnd() const { return m_form.GetHwnd(); }
    CSettingsForm& Form() { return m_form; }

protected:
    IQuorvaneSettingsHost& m_host;
    CSettingsForm m_form;
};

// One factory per page, each in the page's own file.
std::unique_ptr<CSettingsPage> CreateGeneralPage(IQuorvaneSettingsHost& host);
std::unique_ptr<CSettingsPage> CreateFanPage(IQuorvaneSettingsHost& host);
std::unique_ptr<CSettingsPage> CreateMonitoringPage(IQuorvaneSettingsHost& host);
std::unique_ptr<CSettingsPage> CreateOSDPage(IQuorvaneSettingsHost& host);
std::unique_ptr<CSettingsPage> CreateBenchmarkPage(IQuorvaneSettingsHost& host);
std::unique_ptr<CSettingsPage> CreateScreenCapturePage(IQuorvaneSettingsHost& host);
std::unique_ptr<CSettingsPage> CreateVideoCapturePage(IQuorvaneSettingsHost& host);
std::unique_ptr<CSettingsPage> CreateProfilesPage(IQuorvaneSettingsHost& host);
std::unique_ptr<CSettingsPage> CreateUserInterfacePage(IQuorvaneSettingsHost& host);
std::unique_ptr<CSettingsPage> CreateApplicationProfilesPage(IQuorvaneSettingsHost& host);
