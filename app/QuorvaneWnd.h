#pragma once
#include <windows.h>

#include <string>

class CQuorvaneApp;

// Start flags passed by the application to the main window before creation.
struct QUORVANE_WND_START_DESC {
    BOOL bQuietStart;    // /s, or /q with a profile slot: start hidden
    BOOL bMinimized;     // /m
    int nProfile;        // slot to apply at creation, -1 none
    int nPropertyPage;   // page to open after creation, -1 none
};

// The main window: a top-level window titled "Quorvane " that a second instance finds by title and
// drives with the private commands. The skinned controls of the main window plug in here.
class CQuorvaneWnd {
public:
    static const char* const TITLE;
    static const char* const CLASS_NAME;

    explicit CQuorvaneWnd(CQuorvaneApp* pApp);
    ~CQuorvaneWnd();
    CQuorvaneWnd(const CQuorvaneWnd&) = delete;
    CQuorvaneWnd& operator=(const CQuorvaneWnd&) = delete;

    void SetStartFlags(const QUORVANE_WND_START_DESC& desc) { m_start = desc; }
    BOOL Create();
    void Destroy();
    HWND GetHwnd() const { return m_hWnd; }
    int GetAppliedProfile() const { return m_nAppliedProfile; }
    const std::string& GetLastCommand() const { return m_strLastCommand; }

private:
    static LRESULT CALLBACK WndProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam);
    BOOL OnCommand(UINT id);
    void ApplyProfile(int slot);
    void Paint();
    // Records a handled command (shown in the window; appended to QUORVANE_COMMAND_LOG when set).
    void Note(const std::string& command);

    CQuorvaneApp* m_pApp;
    HWND m_hWnd = nullptr;
    QUORVANE_WND_START_DESC m_start = {FALSE, FALSE, -1, -1};
    int m_nAppliedProfile = -1;
    std::string m_strLastCommand;
};
