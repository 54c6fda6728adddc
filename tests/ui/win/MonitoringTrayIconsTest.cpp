// The tray icons' lifecycle over a stand-in notification area: an icon per shown source with a
// value, removed in the pass that loses the value, identifiers reused, and calls retried.
#include "ui/win/MonitoringTrayIcons.h"

#include "monitoring/MonitoringSourcesList.h"
#include "monitoring/MonitoringTestEnv.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// The notification area as the calls left it: icon identifier -> tooltip; failures on demand.
struct NotificationArea {
    // Tooltip per identifier for the icons now shown; a delete erases the entry, so the map holds
    // only live icons.
    std::map<UINT, std::string> icons;
    std::map<UINT, std::vector<DWORD>> pictures; // the icons' colour pixels
    // Every attempt, failed or not, logged as "add N", "modify N" or "delete N"; the retry test
    // compares this log exactly.
    std::vector<std::string> calls;
    // How many of the next calls fail without touching the area, counted down one per call; with
    // 3, three attempts fail and the fourth lands.
    int failNext = 0;
    // Counts the tray's waits between attempts, which the retry test expects once per failed call.
    int pauses = 0;
};
// Set in SetUp and cleared only after TearDown's removals, so the hooks always find a live area.
NotificationArea* g_area = nullptr;

BOOL FakeNotify(DWORD msg, NOTIFYICONDATAA* nid) {
    const char* name = msg == NIM_ADD ? "add" : msg == NIM_MODIFY ? "modify" : "delete";
    // Logged before the failure check, so failed attempts also appear in the log.
    g_area->calls.push_back(std::string(name) + " " + std::to_string(nid->uID));
    if (g_area->failNext > 0) {
        g_area->failNext--;
        return FALSE;
    }
    // Any other message counts as a set: tooltip and picture are both replaced.
    if (msg == NIM_DELETE)
        g_area->icons.erase(nid->uID);
    else {
        g_area->icons[nid->uID] = nid->szTip;
        ICONINFO ii = {};
        std::vector<DWORD>& px = g_area->pictures[nid->uID];
        // Cleared first, so a missing icon or a failed GetIconInfo leaves a blank picture instead
        // of the previous one.
        px.assign(16 * 16, 0);
        if (nid->hIcon && GetIconInfo(nid->hIcon, &ii)) {
            BITMAPINFO bi = {};
            // Negative height asks for top-down rows at 32 bits, filling the 256 pixels in reading
            // order.
            bi.bmiHeader = {sizeof(BITMAPINFOHEADER), 16, -16, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
            HDC dc = GetDC(nullptr);
            GetDIBits(dc, ii.hbmColor, 0, 16, px.data(), &bi, DIB_RGB_COLORS);
            ReleaseDC(nullptr, dc);
            // GetIconInfo hands back bitmaps the caller owns, so both are freed here.
            DeleteObject(ii.hbmColor);
            DeleteObject(ii.hbmMask);
        }
    }
    return TRUE;
}
void FakePause(DWORD) {
    g_area->pauses++;
}

class TrayIcons : public ::testing::Test {
protected:
    void SetUp() override {
        g_area = &area;
        tray.m_pfnNotify = FakeNotify;
        tray.m_pfnPause = FakePause;
        for (const char* name : {"CPU usage", "Fan speed", "Core clock"}) {
            CQuorvaneMonitoringSource* s = list.AddLogSource(name, "%");
            s->SetShowInTray(TRUE);
        }
        list.SetHistorySize(4);
    }
    void TearDown() override {
        // Runs while g_area still points at area, so the removals go through FakeNotify.
        tray.RemoveTrayIcons();
        g_area = nullptr;
    }
    // One poll with these values (the no-value marker for none), then one tray pass.
    void Pass(float a, float b, float c) {
        float v[] = {a, b, c};
        for (int i = 0; i < 3; i++) {
            // A pushed NONE leaves the source without a value for this pass.
            list.GetAt(i)->SetPushedValue(v[i]);
            list.GetAt(i)->Update(0, TRUE, FALSE);
        }
        tray.UpdateTrayIcons(list.GetSources(), FALSE);
    }
    std::map<UINT, std::string> Shown() const {
        std::map<UINT, std::string> shown;
        for (const auto& icon : area.icons)
            shown[icon.first] = icon.second.substr(0, icon.second.find(' '));
        return shown;
    }

    CTestMonitoringEnvironment env;
    NotificationArea area;
    CQuorvaneMonitoringSourcesList list;
    CQuorvaneMonitoringTrayIcons tray;
};

const float NONE = MONITORING_NO_VALUE;

} // namespace

TEST_F(TrayIcons, LostValuesRemoveIconsAndFreedIdentifiersAreReused) {
    const struct {
        const char* what;
        float a, b, c;
        std::map<UINT, std::string> shown; // identifier -> first word of the tooltip
    } passes[] = {
        {"all three", 10, 20, 30, {{0, "CPU"}, {1, "Fan"}, {2, "Core"}}},
        {"the first loses its value", NONE, 21, 31, {{1, "Fan"}, {2, "Core"}}},
        {"it returns to the freed identifier", 12, 22, 32, {{0, "CPU"}, {1, "Fan"}, {2, "Core"}}},
        {"the middle one goes", 13, NONE, 33, {{0, "CPU"}, {2, "Core"}}},
        {"and comes back to identifier 1", 14, 24, 34, {{0, "CPU"}, {1, "Fan"}, {2, "Core"}}},
        {"none has a value", NONE, NONE, NONE, {}},
    };
    // Each step checks that a returning source takes the freed identifier: after CPU leaves, it
    // comes back as 0, not 3.
    for (const auto& p : passes) {
        Pass(p.a, p.b, p.c);
        EXPECT_EQ(Shown(), p.shown) << p.what;
        EXPECT_EQ(tray.GetCount(), (int)p.shown.size()) << p.what;
        for (const auto& icon : p.shown) {
            const QUORVANE_TRAY_ICON* record = tray.FindById(icon.first);
            ASSERT_NE(record, nullptr) << p.what;
            // The callback message follows the identifier, e.g. identifier 2 gets the base plus 2.
            EXPECT_EQ(record->nid.uCallbackMessage, QV_TRAY_ICON_MESSAGE_BASE + icon.first);
        }
    }
    // The empty pass leaves no record behind.
    EXPECT_EQ(tray.FindById(0), nullptr);
}

TEST_F(TrayIcons, FailedCallsAreRetriedFiveTimesThenLeftForTheNextPass) {
    list.GetAt(1)->SetShowInTray(FALSE);
    list.GetAt(2)->SetShowInTray(FALSE);
    area.failNext = 3; // the add succeeds at the fourth try
    Pass(10, NONE, NONE);
    // A successful add is followed by a modify of the same identifier in the same pass.
    EXPECT_EQ(area.calls, (std::vector<std::string>{"add 0", "add 0", "add 0", "add 0", "modify 0"}));
    // One pause per failed attempt; none after the success.
    EXPECT_EQ(area.pauses, 3);
    EXPECT_EQ(Shown(), (std::map<UINT, std::string>{{0, "CPU"}}));

    // Five failures give the modify up for this pass; the record stays and the next pass, whose
    // icon changed, tries again.
    area.calls.clear();
    area.pauses = 0;
    area.failNext = 5;
    Pass(11, NONE, NONE);
    EXPECT_EQ(area.calls, std::vector<std::string>(5, "modify 0"));
    EXPECT_EQ(area.pauses, 5);
    EXPECT_EQ(tray.GetCount(), 1);
    // The kept tooltip still carries 10, so its first 13 characters read "CPU usage : 1".
    EXPECT_EQ(area.icons[0].substr(0, 13), "CPU usage : 1") << "still the earlier tooltip: " << area.icons[0];
    area.calls.clear();
    Pass(12, NONE, NONE);
    // With failNext spent, the changed value needs just one modify.
    EXPECT_EQ(area.calls, std::vector<std::string>{"modify 0"});
    EXPECT_EQ(area.icons[0].substr(0, 14), "CPU usage : 12");
}

TEST_F(TrayIcons, ValueTextIsDrawnInTheChosenFont) {
    list.GetAt(1)->SetShowInTray(FALSE);
    list.GetAt(2)->SetShowInTray(FALSE);
    list.GetAt(0)->SetTrayTextColor(0xFFFFFF);
    Pass(42, NONE, NONE);
    const std::vector<DWORD> standard = area.pictures[0];
    ASSERT_NE(standard, std::vector<DWORD>(16 * 16, 0)) << "the default face drew nothing";
    // A face with other glyphs for the digits draws another picture; the empty name is the default.
    const char* face = "DejaVu Serif";
    LOGFONTA lf = {};
    lf.lfCharSet = DEFAULT_CHARSET;
    lstrcpynA(lf.lfFaceName, face, LF_FACESIZE);
    HDC dc = GetDC(nullptr);
    // The callback returns 0 at the first matching face and the call passes that back, so 0 means
    // the face is present.
    bool installed = EnumFontFamiliesExA(
                         dc, &lf, [](const LOGFONTA*, const TEXTMETRICA*, DWORD, LPARAM) { return 0; }, 0, 0) == 0;
    ReleaseDC(nullptr, dc);
    if (!installed)
        GTEST_SKIP() << face << " is not installed";
    tray.SetFontName(face);
    Pass(42, NONE, NONE);
    EXPECT_NE(area.pictures[0], standard);
    EXPECT_NE(area.pictures[0], std::vector<DWORD>(16 * 16, 0));
    tray.SetFontName("");
    Pass(42, NONE, NONE);
    // The empty name must give back exactly the first picture.
    EXPECT_EQ(area.pictures[0], standard);
}
