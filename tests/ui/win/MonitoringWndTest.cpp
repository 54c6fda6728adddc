// The monitoring panel as a window: graphs detached into the separate views and back, the
// snapshot with its overlay, and the alarm dialog driven through its controls.
#include "monitoring/MonitoringCycle.h"
#include "monitoring/MonitoringSource.h"
#include "monitoring/MonitoringTestEnv.h"
#include "tests/support/TempInstallDir.h"
#include "ui/win/MonitoringAlarmSettingsDlg.h"
#include "ui/win/MonitoringGraphViewsList.h"
#include "ui/win/QuorvaneMonitoringWnd.h"
#include "win/DIB.h"
#include "win/MessageBoxSeam.h"

#include <gtest/gtest.h>

#include <string>

namespace {
struct FixedSource : CQuorvaneMonitoringSource {
    float reading = 0;
    float GetData() override { return reading; }
};

// A settings root, a parent window and a cycle whose list holds the named sources with a
// little history.
struct PanelFixture : ::testing::Test {
    CTempInstallDir dir;
    CTestMonitoringEnvironment env;
    CQuorvaneMonitoringCycle cycle;
    HWND parent = nullptr;
    std::vector<FixedSource*> sources;

    void SetUp() override {
        parent =
            CreateWindowExA(0, "STATIC", "parent", WS_OVERLAPPED, 0, 0, 640, 480, nullptr, nullptr, nullptr, nullptr);
        for (const char* name : {"GPU1 temperature", "GPU1 usage", "GPU2 temperature"}) {
            auto* s = new FixedSource;
            s->SetInternalName(name);
            s->SetMinLimitText("0");
            s->SetMaxLimitText("100");
            s->GetHistory().Resize(100);
            for (int i = 0; i < 20; i++) {
                s->reading = 30.0f + i;
                s->Update(i, FALSE, FALSE);
            }
            cycle.GetSources().AddSource(s);
            sources.push_back(s);
        }
    }
    void TearDown() override { DestroyWindow(parent); }
};

COLORREF PixelAt(const CDIB& dib, int x, int y) {
    const BYTE* p = dib.GetImage() + y * dib.GetStride() + x * 4;
    return RGB(p[2], p[1], p[0]);
}
} // namespace

TEST_F(PanelFixture, DetachedGraphsLeaveThePanelForTheViewsAndComeBack) {
    CQuorvaneMonitoringWnd panel;
    ASSERT_TRUE(panel.Create(parent, TRUE, &cycle, nullptr));
    panel.SetScaleFactor(100);
    ASSERT_EQ(3, panel.GetGraphCount());

    panel.RunCommand(CQuorvaneMonitoringWnd::ID_DETACH_ALL, 0); // the GPU1 group
    EXPECT_EQ(1, panel.GetGraphCount());
    ASSERT_NE(nullptr, panel.GetViewsList());
    HWND views = panel.GetViewsList()->GetHwnd();
    ASSERT_TRUE(IsWindow(views));
    EXPECT_EQ(2u, panel.GetViews().GetViews().size());
    panel.GetViewsList()->RunCommand(CQuorvaneMonitoringWnd::ID_SELECT_BY_GROUP, -1);
    EXPECT_EQ(2u, panel.GetViews().GetViews().size());

    // A detached source deleted from the list leaves its view at once.
    cycle.GetSources().DeleteSource(sources[1]);
    EXPECT_EQ(1u, panel.GetViews().GetViews().size());

    // Closing the views window attaches every graph again and destroys it.
    SendMessageA(views, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(views));
    EXPECT_EQ(nullptr, panel.GetViewsList());
    panel.Refresh();
    EXPECT_EQ(2, panel.GetGraphCount());
}

TEST_F(PanelFixture, SnapshotBlendsTheOverlayIntoTheBottomRightCorner) {
    WritePrivateProfileStringA("Settings", "MonitoringGraphColumns", "2", dir.File("Quorvane.cfg").c_str());
    CQuorvaneMonitoringWnd panel;
    ASSERT_TRUE(panel.Create(parent, TRUE, &cycle, nullptr));
    SetWindowPos(panel.GetHwnd(), nullptr, 0, 0, 400, 300, SWP_NOZORDER);
    panel.Layout();
    ASSERT_EQ(2, panel.GetColumns());

    // 20 x 10, white; its left half fully transparent.
    CDIB overlay;
    ASSERT_TRUE(overlay.Create(20, 10, 32));
    for (int y = 0; y < 10; y++)
        for (int x = 0; x < 20; x++) {
            BYTE* p = overlay.GetImage() + y * overlay.GetStride() + x * 4;
            p[0] = p[1] = p[2] = 255;
            p[3] = x < 10 ? 0 : 255;
        }
    std::string path = dir.File("Overlay.png");
    ASSERT_TRUE(overlay.SaveDIB(path.c_str()));

    CDIB plain, shot;
    ASSERT_TRUE(panel.ComposeSnapshot(plain, nullptr));
    ASSERT_TRUE(panel.ComposeSnapshot(shot, path.c_str()));
    // Two columns of 200 by two rows (three graphs, rows rounded up) of the graph height.
    EXPECT_EQ(400, shot.GetWidth());
    EXPECT_EQ(2 * panel.GetGraphHeight(), shot.GetHeight());
    int right = shot.GetWidth() - 1, bottom = shot.GetHeight() - 1;
    // Opaque overlay pixels: white at constant alpha 192 over what was there.
    COLORREF under = PixelAt(plain, right, bottom), blended = PixelAt(shot, right, bottom);
    int want = 192 + GetRValue(under) * (255 - 192) / 255;
    EXPECT_NEAR(want, GetRValue(blended), 2);
    // Transparent overlay pixels and everything outside the overlay stay as they were.
    EXPECT_EQ(PixelAt(plain, right - 15, bottom), PixelAt(shot, right - 15, bottom));
    EXPECT_EQ(PixelAt(plain, right - 25, bottom), PixelAt(shot, right - 25, bottom));
    EXPECT_EQ(PixelAt(plain, right, bottom - 12), PixelAt(shot, right, bottom - 12));
}

namespace {
// What the test types into the alarm dialog before pressing a button.
struct DIALOG_INPUT {
    const char* timeout;
    BOOL sound, app;
    const char* path;
    const char* cmdLine;
    int button;
};

void Fill(HWND hDlg, void* ctx) {
    const DIALOG_INPUT& in = *(const DIALOG_INPUT*)ctx;
    SetDlgItemTextA(hDlg, CAlarmSettingsDlg::IDC_TIMEOUT, in.timeout);
    CheckDlgButton(hDlg, CAlarmSettingsDlg::IDC_SOUND, in.sound ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(hDlg, CAlarmSettingsDlg::IDC_APP_ENABLE, in.app ? BST_CHECKED : BST_UNCHECKED);
    SetDlgItemTextA(hDlg, CAlarmSettingsDlg::IDC_APP, in.path);
    SetDlgItemTextA(hDlg, CAlarmSettingsDlg::IDC_APP_CMDLINE, in.cmdLine);
    PostMessageA(hDlg, WM_COMMAND, in.button, 0);
}

// A refused OK shows a message; the test then cancels the dialog it belongs to.
int CancelOnMessage(HWND hWnd, LPCSTR lpText, LPCSTR, UINT, void* ctx) {
    *(std::string*)ctx = lpText;
    PostMessageA(hWnd, WM_COMMAND, IDCANCEL, 0);
    return IDOK;
}
} // namespace

TEST(MonitoringAlarmSettingsDlg, OkWritesTheActionsBackCancelAndInvalidInputChangeNothing) {
    CTestMonitoringEnvironment env;
    struct {
        DIALOG_INPUT in;
        INT_PTR result;
        DWORD timeout, flags;
        const char* app;
        const char* cmdLine;
        bool message;
    } cases[] = {
        {{"12000", TRUE, TRUE, "C:\\Tools\\cool.exe", "--max \"a b\"", IDOK},
         IDOK,
         12000,
         0x7,
         "C:\\Tools\\cool.exe",
         "--max \"a b\"",
         false},
        {{"0", FALSE, TRUE, "x.exe", "", IDOK}, IDOK, 0, 0x6, "x.exe", "", false},
        {{"60000", TRUE, FALSE, "", "", IDOK}, IDOK, 60000, 0x5, "", "", false},
        {{"12000", FALSE, FALSE, "other.exe", "", IDCANCEL}, IDCANCEL, 5000, 0x5, "old.exe", "-q", false},
        {{"60001", FALSE, FALSE, "other.exe", "", IDOK}, IDCANCEL, 5000, 0x5, "old.exe", "-q", true},
        {{"", FALSE, FALSE, "other.exe", "", IDOK}, IDCANCEL, 5000, 0x5, "old.exe", "-q", true},
    };
    for (const auto& c : cases) {
        CQuorvaneMonitoringSource s;
        s.SetInternalName("GPU1 temperature");
        s.SetAlarmTimeout(5000);
        s.SetAlarmFlags(0x5); // bit 2 is not the dialog's and must survive
        s.SetAlarmApp("old.exe", "-q");
        std::string message;
        SetMessageBoxHandler(CancelOnMessage, &message);
        CAlarmSettingsDlg dlg(&s);
        DIALOG_INPUT in = c.in;
        dlg.m_pfnOnInit = Fill;
        dlg.m_lpInitContext = &in;
        INT_PTR r = dlg.DoModal(nullptr);
        SetMessageBoxHandler(nullptr, nullptr);
        SCOPED_TRACE(std::string(c.in.timeout) + " / " + (c.in.button == IDOK ? "OK" : "Cancel"));
        EXPECT_EQ(c.result, r);
        EXPECT_EQ(c.timeout, s.GetAlarmTimeout());
        EXPECT_EQ(c.flags, s.GetAlarmFlags());
        EXPECT_EQ(c.app, s.GetAlarmApp());
        EXPECT_EQ(c.cmdLine, s.GetAlarmAppCmdLine());
        EXPECT_EQ(c.message, !message.empty()) << message;
    }
}
