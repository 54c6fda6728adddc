// The external application dialog on real controls: it shows the profile's values, OK takes the
// edited ones and Cancel leaves them.
#include "ui/win/ExternalAppDlg.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

namespace {

// Waits for the dialog of this thread's process, lets edit() work on it, then presses a button.
std::thread Drive(std::function<void(HWND)> edit, int button) {
    return std::thread([edit, button] {
        // The window exists before its controls are filled; a modal dialog is shown only after
        // that, so wait for it to be visible.
        HWND dlg = nullptr;
        for (int i = 0; i < 400 && !dlg; i++) {
            dlg = FindWindowA(nullptr, "External application");
            if (dlg && !IsWindowVisible(dlg))
                dlg = nullptr;
            if (!dlg)
                Sleep(25);
        }
        if (!dlg)
            return;
        edit(dlg);
        PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
    });
}

std::string Text(HWND dlg, int id) {
    char text[MAX_PATH] = {};
    GetDlgItemTextA(dlg, id, text, sizeof(text));
    return text;
}

} // namespace

TEST(ExternalAppDlg, ShowsTheProfilesValuesAndOkTakesTheEdits) {
    QUORVANE_EXTERNAL_APP app;
    app.path = "%ABDir%\\\\tool.exe";
    app.args = "/quiet";
    app.priority = 3;
    std::string shownPath, shownArgs;
    LRESULT shownPriority = -1, priorities = 0;
    std::thread driver = Drive(
        [&](HWND dlg) {
            shownPath = Text(dlg, CExternalAppDlg::IDC_PATH);
            shownArgs = Text(dlg, CExternalAppDlg::IDC_ARGS);
            shownPriority = SendDlgItemMessageA(dlg, CExternalAppDlg::IDC_PRIORITY, CB_GETCURSEL, 0, 0);
            priorities = SendDlgItemMessageA(dlg, CExternalAppDlg::IDC_PRIORITY, CB_GETCOUNT, 0, 0);
            SetDlgItemTextA(dlg, CExternalAppDlg::IDC_PATH, "C:\\\\Tools\\\\fan.exe");
            SetDlgItemTextA(dlg, CExternalAppDlg::IDC_ARGS, "--curve 2");
            SendDlgItemMessageA(dlg, CExternalAppDlg::IDC_PRIORITY, CB_SETCURSEL, 4, 0);
        },
        IDOK);
    EXPECT_EQ(CExternalAppDlg(app).DoModal(nullptr), IDOK);
    driver.join();
    EXPECT_EQ(shownPath, "%ABDir%\\\\tool.exe");
    EXPECT_EQ(shownArgs, "/quiet");
    EXPECT_EQ(shownPriority, 3);
    EXPECT_EQ(priorities, CExternalAppDlg::PRIORITY_COUNT);
    EXPECT_EQ(app.path, "C:\\\\Tools\\\\fan.exe");
    EXPECT_EQ(app.args, "--curve 2");
    EXPECT_EQ(app.priority, 4);
}

TEST(ExternalAppDlg, CancelKeepsTheValues) {
    QUORVANE_EXTERNAL_APP app;
    app.path = "a.exe";
    app.priority = 9; // out of range: shown as normal, kept when cancelled
    LRESULT shownPriority = -1;
    std::thread driver = Drive(
        [&](HWND dlg) {
            shownPriority = SendDlgItemMessageA(dlg, CExternalAppDlg::IDC_PRIORITY, CB_GETCURSEL, 0, 0);
            SetDlgItemTextA(dlg, CExternalAppDlg::IDC_PATH, "b.exe");
        },
        IDCANCEL);
    EXPECT_EQ(CExternalAppDlg(app).DoModal(nullptr), IDCANCEL);
    driver.join();
    EXPECT_EQ(shownPriority, 0);
    EXPECT_EQ(app.path, "a.exe");
    EXPECT_EQ(app.priority, 9);
}
