#pragma once
// The alarm actions of one monitoring source: time-out, sound, alarm application. A modal dialog
// built in memory (no resource script), localized through the language pack as dialog
// QV_ALARM_SETTINGS_DLG. OK writes the values back to the source (the caller saves it); Cancel
// changes nothing.
#include <string>
#include <windows.h>

class CQuorvaneMonitoringSource;

#define QV_ALARM_SETTINGS_DLG 140

class CAlarmSettingsDlg {
public:
    enum {
        IDC_TIMEOUT = 1001,
        IDC_SOUND,
        IDC_APP_ENABLE,
        IDC_APP,
        IDC_APP_BROWSE,
        IDC_APP_CMDLINE,
        IDC_TIMEOUT_LABEL,
        IDC_APP_LABEL,
        IDC_CMDLINE_LABEL,
    };
    enum { TIMEOUT_MAX = 60000 };

    explicit CAlarmSettingsDlg(CQuorvaneMonitoringSource* lpSource) : m_lpSource(lpSource) {}
    // IDOK or IDCANCEL (-1 when the dialog could not be shown).
    INT_PTR DoModal(HWND hOwner);
    // Called once the controls exist; tests fill them in and press a button from here.
    void (*m_pfnOnInit)(HWND hDlg, void* lpContext) = nullptr;
    void* m_lpInitContext = nullptr;

private:
    static INT_PTR CALLBACK DlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
    void OnInit(HWND hDlg);
    BOOL OnOK(HWND hDlg);
    void OnBrowse(HWND hDlg);
    void UpdateEnables(HWND hDlg);

    CQuorvaneMonitoringSource* m_lpSource;
};
