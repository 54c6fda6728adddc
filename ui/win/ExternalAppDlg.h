#pragma once
// The external application of the profile being edited: program, arguments and the priority it is
// started with. A modal dialog built in memory, localized through the language pack as dialog
// QV_EXTERNAL_APP_DLG. OK writes the values back; Cancel changes nothing.
#include <windows.h>

#include <string>

#define QV_EXTERNAL_APP_DLG 141

struct QUORVANE_EXTERNAL_APP {
    std::string path;
    std::string args;
    int priority = 0; // 0 normal, 1 below normal, 2 idle, 3 above normal, 4 high
};

class CExternalAppDlg {
public:
    enum { IDC_PATH = 1001, IDC_BROWSE, IDC_ARGS, IDC_PRIORITY, IDC_PATH_LABEL, IDC_ARGS_LABEL, IDC_PRIORITY_LABEL };
    static constexpr int PRIORITY_COUNT = 5;

    explicit CExternalAppDlg(QUORVANE_EXTERNAL_APP& app) : m_app(app) {}
    // IDOK or IDCANCEL (-1 when the dialog could not be shown).
    INT_PTR DoModal(HWND hOwner);

private:
    static INT_PTR CALLBACK DlgProc(HWND hDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
    void OnInit(HWND hDlg);
    void OnOK(HWND hDlg);
    void OnBrowse(HWND hDlg);

    QUORVANE_EXTERNAL_APP& m_app;
};
