#include "VistrelTestUtil.h"

#include "win/WinHandles.h"

#include <commctrl.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

class CTestWnd : public CSkinnedWnd {
public:
    struct Event {
        std::string name;
        UINT code;
    };
    std::vector<Event> events;
    const char* swapOnClick = nullptr;

    void OnControlNotify(CSkinnedControl* c, UINT code) override {
        events.push_back({c->GetName(), code});
        if (swapOnClick && code == SKIN_NOTIFY_CLICK)
            Swap(swapOnClick); // deletes the control that is notifying
        CSkinnedWnd::OnControlNotify(c, code);
    }
    int Count(const char* name, UINT code) const {
        int n = 0;
        for (const Event& e : events)
            n += e.name == name && e.code == code;
        return n;
    }
};

// Client coordinates of a skin point, as the window expects them in mouse messages.
LPARAM At(const CSkinnedWnd& w, int x, int y) {
    return MAKELPARAM(w.SkinToClient(x), w.SkinToClient(y));
}

POINT Centre(const CSkinnedControl* c) {
    RECT rc = c->GetSkinRect();
    return {(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
}

void Click(CSkinnedWnd& w, POINT pt) {
    SendMessageA(w.GetHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, At(w, pt.x, pt.y));
    SendMessageA(w.GetHwnd(), WM_LBUTTONUP, 0, At(w, pt.x, pt.y));
}

class SkinnedWndTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_skin = new CSkin;
        ASSERT_TRUE(s_skin->Load((DefaultSkinDir() + "/default.uxf").c_str())) << s_skin->GetAdditionalError();
    }
    static void TearDownTestSuite() {
        delete s_skin;
        s_skin = NULL;
    }
    void SetUp() override { ASSERT_TRUE(m_wnd.Create(s_skin, "WND_MAIN")); }

    static CSkin* s_skin;
    CTestWnd m_wnd;
};

CSkin* SkinnedWndTest::s_skin = NULL;

const char* kTwoWindows = "[WND_A]\nType=Window\nSize=200,100\nCaption=A\n\n[WND_B]\nType=Window\nSize=300,150\n"
                          "Caption=B\n\n[BUTTON_X]\nType=Button\nWindow=WND_A\nRect=10,10,50,20\n\n"
                          "[SLIDER_Y]\nType=Slider\nWindow=WND_B\nRect=10,10,200,20\nRange=0,10\n\n"
                          "[BUTTON_BACK]\nType=Button\nWindow=WND_B\nRect=10,50,50,20\n";

} // namespace

TEST(Skin, LoadsBothFormsAndRefusesBadFiles) {
    TempDir dir;
    CopyDefaultSkin(dir.Path());
    CSkin skin;
    skin.SetPath(dir.Path().c_str());
    EXPECT_FALSE(skin.Load("missing.usf"));
    EXPECT_FALSE(skin.IsLoaded());

    // Compile mode: without "overwrite" an existing compiled file is kept.
    ASSERT_TRUE(skin.Compile("default", 0)) << skin.GetAdditionalError();
    EXPECT_FALSE(skin.Compile("default", 0));
    EXPECT_NE(nullptr, strstr(skin.GetAdditionalError(), "default.usf"));
    EXPECT_TRUE(skin.Compile("default.uxf", SKIN_COMPILE_OVERWRITE | SKIN_COMPILE_STRICT));
    EXPECT_TRUE(skin.Compile("default.usf", SKIN_COMPILE_OVERWRITE)); // names the compiled file: its source

    ASSERT_TRUE(skin.Load("default.usf"));
    EXPECT_TRUE(skin.IsSupportedFormat());
    EXPECT_STREQ("Default", skin.ReadHeaderSectionParam("Global", "Name"));
    EXPECT_STREQ("fallback", skin.ReadHeaderSectionParam("Global", "Missing", "fallback"));
    EXPECT_STREQ("fallback", skin.ReadHeaderSectionParam("NoSection", "Name", "fallback"));
    EXPECT_TRUE(skin.CheckPassword(NULL));

    SKIN_CONTROL_DESC desc;
    ASSERT_TRUE(skin.ReadControlDesc("slider_core_clk", &desc)); // names are case-insensitive
    EXPECT_EQ((DWORD)SKIN_CONTROL_SLIDER, desc.dwType);
    EXPECT_STREQ("SLIDER_CORE_CLK", desc.lpName);
    EXPECT_STREQ("WND_MAIN", desc.lpWindow);
    EXPECT_STREQ("SITE_GPU", desc.lpSite);
    EXPECT_EQ(160, desc.rcSkin.left);
    EXPECT_EQ(160 + 272, desc.rcSkin.right);
    ASSERT_TRUE(skin.ReadControlDesc("WND_MAIN", &desc));
    EXPECT_EQ((DWORD)SKIN_CONTROL_WINDOW, desc.dwType);
    EXPECT_EQ(900, desc.rcSkin.right);
    EXPECT_FALSE(skin.ReadControlDesc("NO_SUCH_CONTROL", &desc));
    EXPECT_FALSE(skin.ReadControlDesc("Colors", &desc)); // a header section is no control
    EXPECT_EQ(RGB(0x3D, 0x8B, 0xFD), skin.GetColor("Accent", 0));
    EXPECT_EQ(RGB(1, 2, 3), skin.GetColor("NoColour", RGB(1, 2, 3)));

    // Decompiling next to the source needs the overwrite flag.
    EXPECT_FALSE(skin.Decompile(0));
    EXPECT_TRUE(skin.Decompile(SKIN_DECOMPILE_OVERWRITE)) << skin.GetAdditionalError();
    EXPECT_TRUE(std::filesystem::exists(dir / "default/Logo.png"));

    // Damaged and foreign files fail to load and leave the loaded skin alone.
    std::string good = ReadAll(dir / "default.usf");
    WriteText(dir / "cut.usf", good.substr(0, good.size() - 10));
    WriteText(dir / "junk.usf", std::string("\x01\x02garbage\x00\x03", 12));
    EXPECT_FALSE(skin.Load("cut.usf"));
    EXPECT_FALSE(skin.Load("junk.usf"));
    EXPECT_TRUE(skin.IsSupportedFormat());
    EXPECT_STREQ((dir / "default.usf").c_str(), skin.GetFileName());

    // A skin of another format version loads but is not supported, and no window comes from it.
    std::string newer = good;
    newer[8] = 9;
    WriteText(dir / "newer.usf", newer);
    ASSERT_TRUE(skin.Load("newer.usf"));
    EXPECT_FALSE(skin.IsSupportedFormat());
    CSkinnedWnd w;
    EXPECT_FALSE(w.Create(&skin, "WND_MAIN"));

    // Compiling a source whose image is missing names the image.
    WriteText(dir / "broken.uxf", "[WND_A]\nType=Window\nSize=10,10\n[Images]\nPic=nothere.png\n");
    EXPECT_FALSE(skin.Compile("broken", SKIN_COMPILE_OVERWRITE));
    EXPECT_NE(nullptr, strstr(skin.GetAdditionalError(), "nothere.png"));
}

TEST_F(SkinnedWndTest, BuildsEveryControlAndFindsThemByName) {
    EXPECT_STREQ("Quorvane ", [&] {
        static char title[64];
        GetWindowTextA(m_wnd.GetHwnd(), title, sizeof(title));
        return title;
    }());
    EXPECT_FALSE(IsWindowVisible(m_wnd.GetHwnd())); // shown by the program when it is ready
    EXPECT_NE(nullptr, m_wnd.GetSlider("SLIDER_CORE_CLK"));
    EXPECT_NE(nullptr, m_wnd.GetSlider("slider_core_clk"));
    EXPECT_EQ(nullptr, m_wnd.GetButton("SLIDER_CORE_CLK"));           // wrong type
    EXPECT_EQ(nullptr, m_wnd.GetControlByName("SLIDER_PIXEL_CLOCK")); // not in this skin
    EXPECT_NE(nullptr, m_wnd.GetText("TEXT_CORE_CLK"));
    EXPECT_NE(nullptr, m_wnd.GetButton("BUTTON_PROFILE0"));
    EXPECT_NE(nullptr, m_wnd.GetIndicator("IND_SYNC_GPU8"));
    EXPECT_NE(nullptr, m_wnd.GetIndicatorSource("INDICATOR_SRC_SYNC_GPU8"));
    EXPECT_NE(nullptr, m_wnd.GetSite("SITE_GPU"));
    ASSERT_NE(nullptr, m_wnd.GetPlaceholder("PLACEHOLDER_MON_WND"));

    // Placeholder parameters 0 and 1 are the panel colours.
    EXPECT_STREQ("Graph", m_wnd.GetPlaceholderParam("PLACEHOLDER_MON_WND", 0));
    EXPECT_STREQ("GraphText", m_wnd.GetPlaceholderParam("PLACEHOLDER_MON_WND", 1));
    EXPECT_STREQ("dflt", m_wnd.GetPlaceholderParam("PLACEHOLDER_MON_WND", 2, "dflt"));
    EXPECT_EQ(RGB(0x0B, 0x0D, 0x11), s_skin->GetColor(m_wnd.GetPlaceholderParam("PLACEHOLDER_MON_WND", 0), 0));

    // Controls of a site are placed inside it and hidden with it.
    CSkinnedSlider* s = m_wnd.GetSlider("SLIDER_CORE_CLK");
    RECT rc = s->GetSkinRect();
    EXPECT_EQ(16 + 160, rc.left);
    EXPECT_EQ(80 + 44 + 2 * 40, rc.top);
    EXPECT_TRUE(s->IsVisible());
    m_wnd.GetSite("SITE_GPU")->Show(FALSE);
    EXPECT_FALSE(s->IsVisible());
    m_wnd.GetSite("SITE_GPU")->Show(TRUE);

    // Adding and removing controls by name.
    int count = m_wnd.GetControlCount();
    EXPECT_TRUE(m_wnd.RemoveControl("BUTTON_HELP") == FALSE);
    EXPECT_TRUE(m_wnd.RemoveControl("BUTTON_PROFILE0"));
    EXPECT_EQ(nullptr, m_wnd.GetButton("BUTTON_PROFILE0"));
    EXPECT_EQ(count - 1, m_wnd.GetControlCount());
    SKIN_CONTROL_DESC desc;
    ASSERT_TRUE(s_skin->ReadControlDesc("BUTTON_PROFILE0", &desc));
    CSkinnedButton* b = new CSkinnedButton;
    ASSERT_TRUE(b->Init(&m_wnd, desc));
    EXPECT_TRUE(m_wnd.AddControl(b));
    CSkinnedButton dup;
    ASSERT_TRUE(dup.Init(&m_wnd, desc));
    EXPECT_FALSE(m_wnd.AddControl(&dup)); // names are unique
}

// The tooltip control of the window: what another process or the user's mouse reaches.
HWND TooltipOf(HWND owner) {
    struct FIND {
        HWND owner, found;
    } f = {owner, nullptr};
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND h, LPARAM p) -> BOOL {
            FIND* f = (FIND*)p;
            char cls[64] = "";
            GetClassNameA(h, cls, sizeof cls);
            if (!lstrcmpiA(cls, TOOLTIPS_CLASSA) && GetWindow(h, GW_OWNER) == f->owner) {
                f->found = h;
                return FALSE;
            }
            return TRUE;
        },
        (LPARAM)&f);
    return f.found;
}

// The text the tooltip control is given when it shows the tip of a control.
std::string ShownTip(CSkinnedWnd& w, HWND tooltip, const char* control) {
    NMTTDISPINFOA di = {};
    di.hdr.hwndFrom = tooltip;
    di.hdr.idFrom = (UINT_PTR)w.GetControlByName(control);
    di.hdr.code = TTN_GETDISPINFOA;
    SendMessageA(w.GetHwnd(), WM_NOTIFY, 0, (LPARAM)&di);
    return di.lpszText ? di.lpszText : "";
}

TEST_F(SkinnedWndTest, TooltipsAndHintsFollowTheirSwitches) {
    HWND tooltip = TooltipOf(m_wnd.GetHwnd());
    ASSERT_NE(nullptr, tooltip);
    const std::string applyTip = "Apply to the GPU", applyHint = "Sends the values of all controls to the GPU.";
    struct {
        BOOL tooltips, hints;
        std::string apply, gpu; // shown texts; "" means the control has no tool
    } cases[] = {
        {TRUE, TRUE, applyTip + "\n" + applyHint, "Select GPU 1"},
        {TRUE, FALSE, applyTip, "Select GPU 1"},
        {FALSE, TRUE, applyHint, ""},
        {FALSE, FALSE, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.tooltips) + std::to_string(c.hints));
        m_wnd.EnableTooltips(c.tooltips);
        m_wnd.EnableHints(c.hints);
        int tools = (int)SendMessageA(tooltip, TTM_GETTOOLCOUNT, 0, 0);
        EXPECT_EQ(c.tooltips ? 40 : c.hints ? 5 : 0, tools);
        if (tools) {
            EXPECT_EQ(c.apply, ShownTip(m_wnd, tooltip, "BUTTON_APPLY"));
        }
        if (c.tooltips) {
            EXPECT_EQ(c.gpu, ShownTip(m_wnd, tooltip, "BUTTON_GPU1"));
        }
    }
    // Rescaling rebuilds the tools with the switches as they are.
    m_wnd.SetScaleFactor(150);
    EXPECT_EQ(0, (int)SendMessageA(tooltip, TTM_GETTOOLCOUNT, 0, 0));
}

TEST_F(SkinnedWndTest, SliderFollowsMouseWheelAndKeys) {
    CSkinnedSlider* s = m_wnd.GetSlider("SLIDER_POWER_LIMIT");
    ASSERT_NE(nullptr, s);
    s->SetRange(50, 150);
    s->SetPos(100);
    int start, length;
    s->GetTrack(&start, &length);
    int y = Centre(s).y;
    SendMessageA(m_wnd.GetHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, At(m_wnd, start, y));
    EXPECT_EQ(50, s->GetPos());
    EXPECT_TRUE(s->IsDragging());
    s->SetPos(120); // the program does not fight the user's drag
    EXPECT_EQ(50, s->GetPos());
    SendMessageA(m_wnd.GetHwnd(), WM_MOUSEMOVE, MK_LBUTTON, At(m_wnd, start + length + 50, y));
    EXPECT_EQ(150, s->GetPos());
    EXPECT_EQ(0, m_wnd.Count("SLIDER_POWER_LIMIT", SKIN_NOTIFY_POS_CHANGED));
    SendMessageA(m_wnd.GetHwnd(), WM_LBUTTONUP, 0, At(m_wnd, start + length + 50, y));
    EXPECT_FALSE(s->IsDragging());
    EXPECT_EQ(2, m_wnd.Count("SLIDER_POWER_LIMIT", SKIN_NOTIFY_POS_CHANGING));
    EXPECT_EQ(1, m_wnd.Count("SLIDER_POWER_LIMIT", SKIN_NOTIFY_POS_CHANGED));
    EXPECT_EQ(s, m_wnd.GetFocusControl());

    // Wheel over the slider: one step per notch.
    POINT screen = {m_wnd.SkinToClient(Centre(s).x), m_wnd.SkinToClient(y)};
    ClientToScreen(m_wnd.GetHwnd(), &screen);
    SendMessageA(m_wnd.GetHwnd(), WM_MOUSEWHEEL, MAKEWPARAM(0, (WORD)(SHORT)(-2 * WHEEL_DELTA)),
                 MAKELPARAM(screen.x, screen.y));
    EXPECT_EQ(148, s->GetPos());

    // Keys go to the focused slider.
    struct {
        UINT vk;
        int pos;
    } keys[] = {{VK_HOME, 50}, {VK_RIGHT, 51}, {VK_PRIOR, 61}, {VK_END, 150}, {VK_LEFT, 149}, {VK_NEXT, 139}};
    for (auto& k : keys) {
        SendMessageA(m_wnd.GetHwnd(), WM_KEYDOWN, k.vk, 0);
        EXPECT_EQ(k.pos, s->GetPos()) << k.vk;
    }
    int changed = m_wnd.Count("SLIDER_POWER_LIMIT", SKIN_NOTIFY_POS_CHANGED);
    SendMessageA(m_wnd.GetHwnd(), WM_KEYDOWN, VK_NEXT, 0);
    SendMessageA(m_wnd.GetHwnd(), WM_KEYDOWN, VK_HOME, 0);
    SendMessageA(m_wnd.GetHwnd(), WM_KEYDOWN, VK_HOME, 0); // no move, no notification
    EXPECT_EQ(changed + 2, m_wnd.Count("SLIDER_POWER_LIMIT", SKIN_NOTIFY_POS_CHANGED));

    // A disabled slider ignores the mouse.
    s->Enable(FALSE);
    Click(m_wnd, {start + length - 1, y});
    EXPECT_EQ(50, s->GetPos());
}

TEST_F(SkinnedWndTest, SliderInputAtAScaledSize) {
    m_wnd.SetScaleFactor(150);
    RECT client;
    GetClientRect(m_wnd.GetHwnd(), &client);
    EXPECT_EQ(1350, client.right);
    EXPECT_EQ(1020, client.bottom);
    EXPECT_EQ(150, m_wnd.SkinToClient(100));
    EXPECT_EQ(100, m_wnd.ClientToSkin(150));
    CSkinnedSlider* s = m_wnd.GetSlider("SLIDER_FAN_SPEED");
    s->SetRange(0, 100);
    int start, length;
    s->GetTrack(&start, &length);
    Click(m_wnd, {start + length / 2, Centre(s).y});
    EXPECT_NEAR(50, s->GetPos(), 1);
}

TEST_F(SkinnedWndTest, ButtonsClickAndToggle) {
    CSkinnedButton* apply = m_wnd.GetButton("BUTTON_APPLY");
    CSkinnedButton* link = m_wnd.GetButton("BUTTON_LINK");
    ASSERT_TRUE(apply && link);
    Click(m_wnd, Centre(apply));
    EXPECT_EQ(1, m_wnd.Count("BUTTON_APPLY", SKIN_NOTIFY_CLICK));
    EXPECT_FALSE(apply->IsPressed()); // a push button does not stay down

    EXPECT_TRUE(link->IsCheckbox());
    link->Press(FALSE);
    Click(m_wnd, Centre(link));
    EXPECT_TRUE(link->IsPressed());
    Click(m_wnd, Centre(link));
    EXPECT_FALSE(link->IsPressed());
    EXPECT_EQ(2, m_wnd.Count("BUTTON_LINK", SKIN_NOTIFY_CLICK));

    // Pressed, dragged off and released elsewhere: no click.
    POINT c = Centre(apply);
    SendMessageA(m_wnd.GetHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, At(m_wnd, c.x, c.y));
    SendMessageA(m_wnd.GetHwnd(), WM_MOUSEMOVE, MK_LBUTTON, At(m_wnd, 5, 5));
    SendMessageA(m_wnd.GetHwnd(), WM_LBUTTONUP, 0, At(m_wnd, 5, 5));
    EXPECT_EQ(1, m_wnd.Count("BUTTON_APPLY", SKIN_NOTIFY_CLICK));

    apply->Enable(FALSE);
    Click(m_wnd, Centre(apply));
    EXPECT_EQ(1, m_wnd.Count("BUTTON_APPLY", SKIN_NOTIFY_CLICK));
    apply->Enable(TRUE);
    apply->Show(FALSE);
    Click(m_wnd, Centre(apply));
    EXPECT_EQ(1, m_wnd.Count("BUTTON_APPLY", SKIN_NOTIFY_CLICK));

    // The program sets the pressed state without a notification.
    link->Press(TRUE);
    EXPECT_TRUE(link->IsPressed());
    EXPECT_EQ(2, m_wnd.Count("BUTTON_LINK", SKIN_NOTIFY_CLICK));
}

TEST_F(SkinnedWndTest, TextEditModeCommitsOrCancels) {
    CSkinnedText* t = m_wnd.GetText("TEXT_CORE_CLK");
    ASSERT_NE(nullptr, t);
    t->SetText("1710");
    t->SetBgndColor(RGB(1, 2, 3));
    EXPECT_EQ(RGB(1, 2, 3), t->GetBgndColor());
    ASSERT_TRUE(t->IsEditable());
    ASSERT_TRUE(t->BeginEdit());
    ASSERT_TRUE(t->IsEditing());
    SetWindowTextA(t->GetEditWnd(), "1800");
    SendMessageA(t->GetEditWnd(), WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_FALSE(t->IsEditing());
    EXPECT_STREQ("1800", t->GetText());
    EXPECT_EQ(1, m_wnd.Count("TEXT_CORE_CLK", SKIN_NOTIFY_TEXT_EDITED));

    ASSERT_TRUE(t->BeginEdit());
    SetWindowTextA(t->GetEditWnd(), "999");
    SendMessageA(t->GetEditWnd(), WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_FALSE(t->IsEditing());
    EXPECT_STREQ("1800", t->GetText());
    EXPECT_EQ(1, m_wnd.Count("TEXT_CORE_CLK", SKIN_NOTIFY_TEXT_EDITED));

    // A double click opens the editor; plain texts do not edit.
    POINT c = Centre(t);
    SendMessageA(m_wnd.GetHwnd(), WM_LBUTTONDBLCLK, MK_LBUTTON, At(m_wnd, c.x, c.y));
    SendMessageA(m_wnd.GetHwnd(), WM_LBUTTONUP, 0, At(m_wnd, c.x, c.y));
    EXPECT_TRUE(t->IsEditing());
    t->EndEdit(FALSE);
    CSkinnedText* device = m_wnd.GetText("TEXT_DEVICE");
    EXPECT_FALSE(device->BeginEdit());
}

TEST_F(SkinnedWndTest, PlaceholderCarriesAnAttachedWindowAcrossScaling) {
    CSkinnedPlaceholder* ph = m_wnd.GetPlaceholder("PLACEHOLDER_MON_WND");
    ASSERT_NE(nullptr, ph);
    HWND child = CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 10, 10, m_wnd.GetHwnd(), NULL, NULL, NULL);
    ASSERT_NE((HWND)NULL, child);
    ph->Attach(child);
    EXPECT_EQ(child, ph->GetAttached());
    auto placed = [&] {
        RECT wr;
        GetWindowRect(child, &wr);
        MapWindowPoints(NULL, m_wnd.GetHwnd(), (POINT*)&wr, 2);
        return wr;
    };
    RECT want = ph->GetClientRect(), got = placed();
    EXPECT_TRUE(EqualRect(&want, &got));
    EXPECT_TRUE(GetWindowLongA(child, GWL_STYLE) & WS_VISIBLE);
    m_wnd.SetScaleFactor(125);
    want = ph->GetClientRect();
    got = placed();
    EXPECT_TRUE(EqualRect(&want, &got));
    EXPECT_EQ(m_wnd.SkinToClient(ph->GetSkinRect().right - ph->GetSkinRect().left), got.right - got.left);
    // Hiding the placeholder's site hides the window in it at the next layout.
    m_wnd.GetSite("SITE_MONITORING")->Show(FALSE);
    ph->UpdateAttached();
    EXPECT_FALSE(GetWindowLongA(child, GWL_STYLE) & WS_VISIBLE);
}

TEST_F(SkinnedWndTest, IndicatorsFollowTheirSources) {
    CSkinnedIndicator* ind = m_wnd.GetIndicator("IND_SYNC_GPU2");
    CSkinnedIndicatorSource* src = m_wnd.GetIndicatorSource("INDICATOR_SRC_SYNC_GPU2");
    ASSERT_TRUE(ind && src);
    EXPECT_EQ(src, ind->GetSource());
    EXPECT_FALSE(ind->IsLit());
    src->SetValue(1);
    EXPECT_TRUE(ind->IsLit());
    src->SetRange(0, 100);
    src->SetValue(25);
    EXPECT_FLOAT_EQ(0.25f, src->GetFraction());
    src->SetValue(400);
    EXPECT_FLOAT_EQ(1.0f, src->GetFraction());
    src->SetRange(5, 5);
    EXPECT_FLOAT_EQ(0.0f, src->GetFraction());
}

TEST_F(SkinnedWndTest, RedrawsAreBatched) {
    ShowWindow(m_wnd.GetHwnd(), SW_SHOWNOACTIVATE);
    UpdateWindow(m_wnd.GetHwnd());
    Pump();
    RECT upd;
    EXPECT_FALSE(GetUpdateRect(m_wnd.GetHwnd(), &upd, FALSE));

    CSkinnedSlider* a = m_wnd.GetSlider("SLIDER_CORE_CLK");
    CSkinnedSlider* b = m_wnd.GetSlider("SLIDER_MEM_CLK");
    m_wnd.EnableRedraw(FALSE);
    m_wnd.EnableRedraw(FALSE); // nested
    a->SetPos(a->GetModel().GetMin());
    b->SetPos(b->GetModel().GetMax());
    EXPECT_FALSE(m_wnd.IsRedrawEnabled());
    EXPECT_FALSE(GetUpdateRect(m_wnd.GetHwnd(), &upd, FALSE));
    m_wnd.EnableRedraw(TRUE);
    EXPECT_FALSE(GetUpdateRect(m_wnd.GetHwnd(), &upd, FALSE));
    m_wnd.EnableRedraw(TRUE);
    EXPECT_TRUE(m_wnd.IsRedrawEnabled());
    ASSERT_TRUE(GetUpdateRect(m_wnd.GetHwnd(), &upd, FALSE));
    RECT ra = a->GetClientRect(), rb = b->GetClientRect(), both;
    UnionRect(&both, &ra, &rb);
    EXPECT_LE(upd.left, both.left);
    EXPECT_LE(upd.top, both.top);
    EXPECT_GE(upd.right, both.right);
    EXPECT_GE(upd.bottom, both.bottom);
    Pump();
}

TEST_F(SkinnedWndTest, RendersTheDefaultSkin) {
    CSkinnedButton* apply = m_wnd.GetButton("BUTTON_APPLY");
    CSkinnedSlider* power = m_wnd.GetSlider("SLIDER_POWER_LIMIT");
    power->SetRange(0, 100);
    power->SetPos(100);
    CDIB dib;
    ASSERT_TRUE(m_wnd.Render(&dib));
    ASSERT_EQ(900, dib.GetWidth());
    ASSERT_EQ(680, dib.GetHeight());
    COLORREF accent = s_skin->GetColor("Accent", 0);
    // The background between the window's edge and the cards is the dark window colour.
    COLORREF bg = Pixel(dib, 8, 300);
    EXPECT_LT(GetRValue(bg), 0x20);
    EXPECT_LT(GetGValue(bg), 0x20);
    EXPECT_LT(GetBValue(bg), 0x24);
    // Apply is an accent button; left of its text the fill shows.
    RECT ar = apply->GetSkinRect();
    EXPECT_TRUE(Near(accent, Pixel(dib, ar.left + 5, (ar.top + ar.bottom) / 2), 6));
    // A full slider is filled with the accent along its track.
    int start, length;
    power->GetTrack(&start, &length);
    EXPECT_TRUE(Near(accent, Pixel(dib, start + length / 3, Centre(power).y), 6));
    // Text is drawn: the title area holds light pixels and dark ones.
    RECT tr = m_wnd.GetText("TEXT_TITLE")->GetSkinRect();
    int light = 0;
    for (int y = tr.top; y < tr.bottom; ++y)
        for (int x = tr.left; x < tr.right; ++x)
            light += GetRValue(Pixel(dib, x, y)) > 0xA0;
    EXPECT_GT(light, 60);
    // The logo image is drawn (blue, not the background).
    RECT lr = m_wnd.GetControlByName("IMAGE_LOGO")->GetSkinRect();
    COLORREF logo = Pixel(dib, lr.left + 6, lr.top + 15);
    EXPECT_GT(GetBValue(logo), 0xB0);

    // The same pixels reach the screen: shown and printed through the window itself.
    ShowWindow(m_wnd.GetHwnd(), SW_SHOWNOACTIVATE);
    UpdateWindow(m_wnd.GetHwnd());
    Pump();
    CDIB printed;
    ASSERT_TRUE(printed.Create(900, 680, 32));
    {
        CAutoWindowDC screen(NULL);
        CAutoMemoryDC mem(screen.Get());
        CAutoSelectObject selected(mem.Get(), printed.GetBitmap());
        EXPECT_TRUE(PrintWindow(m_wnd.GetHwnd(), mem.Get(), PW_CLIENTONLY));
        GdiFlush();
    }
    EXPECT_TRUE(Near(accent, Pixel(printed, ar.left + 5, (ar.top + ar.bottom) / 2), 6));

    // The preview file holds the same image.
    TempDir dir;
    ASSERT_TRUE(m_wnd.RenderPreview((dir / "preview.bmp").c_str()));
    CDIB preview;
    ASSERT_TRUE(preview.LoadDIB((dir / "preview.bmp").c_str()));
    EXPECT_EQ(900, preview.GetWidth());
    EXPECT_TRUE(Near(accent, Pixel(preview, ar.left + 5, (ar.top + ar.bottom) / 2), 6));
    // Scaled images were cached for the window, under keys that name the skin's images.
    int cached = m_wnd.GetDIBCache().GetCount();
    EXPECT_GT(cached, 0);
    EXPECT_NE(0u, s_skin->GetImageFingerprint());
    m_wnd.SetScalingMode(0);
    ASSERT_TRUE(m_wnd.Render(&dib));
    EXPECT_GT(m_wnd.GetDIBCache().GetCount(), cached); // nearest-pixel copies are separate entries
    CDIB logoImage;
    EXPECT_TRUE(s_skin->LoadImage("logo", &logoImage));
    EXPECT_EQ(56, logoImage.GetWidth());
    EXPECT_FALSE(s_skin->LoadImage("NoImage", &logoImage));
    EXPECT_TRUE(m_wnd.SaveDIBCache((dir / "mainwnd.dibcache").c_str()));
}

TEST_F(SkinnedWndTest, LayeredModeSwitchesTheWindowStyle) {
    HWND h = m_wnd.GetHwnd();
    EXPECT_FALSE(GetWindowLongA(h, GWL_EXSTYLE) & WS_EX_LAYERED);
    m_wnd.SetLayeredWindowAlpha(200);
    m_wnd.SetLayeredWindowMode(SKIN_LAYERED_ALPHA);
    EXPECT_TRUE(m_wnd.IsLayered());
    EXPECT_EQ(200, m_wnd.GetLayeredWindowAlpha());
    m_wnd.LockUpdateLayeredWindow(TRUE);
    m_wnd.GetSlider("SLIDER_CORE_CLK")->SetPos(2000);
    m_wnd.RedrawControls();
    m_wnd.LockUpdateLayeredWindow(FALSE);
    Pump();
    m_wnd.SetLayeredWindowMode(SKIN_LAYERED_NONE);
    EXPECT_FALSE(m_wnd.IsLayered());

    // Set before creation, the window is created layered.
    CTestWnd w;
    w.SetLayeredWindowMode(SKIN_LAYERED_ALPHA);
    ASSERT_TRUE(w.Create(s_skin, "WND_MAIN"));
    EXPECT_TRUE(GetWindowLongA(w.GetHwnd(), GWL_EXSTYLE) & WS_EX_LAYERED);
}

TEST(SkinnedWnd, SwapsToAnotherDescriptionEvenFromANotification) {
    TempDir dir;
    WriteText(dir / "two.uxf", kTwoWindows);
    CSkin skin;
    ASSERT_TRUE(skin.Load((dir / "two.uxf").c_str()));
    CTestWnd w;
    ASSERT_TRUE(w.Create(&skin, "WND_A"));
    EXPECT_FALSE(w.Create(&skin, "WND_A")); // once
    CSkinnedWnd other;
    EXPECT_FALSE(other.Create(&skin, "BUTTON_X")); // not a window description
    EXPECT_FALSE(other.Create(&skin, "WND_NONE"));
    ASSERT_NE(nullptr, w.GetButton("BUTTON_X"));
    EXPECT_FALSE(w.Swap("WND_NONE"));
    CSkinnedWnd titled;
    ASSERT_TRUE(titled.Create(&skin, "WND_A", NULL, 0, 0, "Fixed title"));
    ASSERT_TRUE(titled.Swap("WND_B"));
    char fixed[32];
    GetWindowTextA(titled.GetHwnd(), fixed, sizeof(fixed));
    EXPECT_STREQ("Fixed title", fixed);
    EXPECT_NE(nullptr, w.GetButton("BUTTON_X"));

    // The button's own click swaps the window away: the button is deleted only afterwards.
    w.swapOnClick = "WND_B";
    Click(w, Centre(w.GetButton("BUTTON_X")));
    EXPECT_EQ(1, w.Count("BUTTON_X", SKIN_NOTIFY_CLICK));
    EXPECT_STREQ("WND_B", w.GetWndName());
    EXPECT_EQ(nullptr, w.GetButton("BUTTON_X"));
    ASSERT_NE(nullptr, w.GetSlider("SLIDER_Y"));
    RECT rc;
    GetClientRect(w.GetHwnd(), &rc);
    EXPECT_EQ(300, rc.right);
    EXPECT_EQ(150, rc.bottom);
    char title[16];
    GetWindowTextA(w.GetHwnd(), title, sizeof(title));
    EXPECT_STREQ("B", title);
    w.swapOnClick = "WND_A";
    Click(w, Centre(w.GetButton("BUTTON_BACK")));
    EXPECT_NE(nullptr, w.GetButton("BUTTON_X"));
    w.Destroy();
    EXPECT_EQ(NULL, w.GetHwnd());
    EXPECT_EQ(0, w.GetControlCount());
}
