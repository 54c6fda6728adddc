// Shows a window description of a skin, for skin authors and screenshots:
//   skinview <skin.usf|skin.uxf> [window=WND_MAIN] [/seconds:N] [/scale:P] [/bmp:file] [/demo] [/layered:A]
// /demo fills the controls with sample readings the way the program would; /bmp renders the
// window into a bitmap file instead of (or before) showing it.
#include "Vistrel.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Looks up a text control by name and skips names the skin does not define, so one demo fill works
// with skins that lack some controls.
void SetText(CSkinnedWnd& w, const char* name, const char* text) {
    if (CSkinnedText* t = w.GetText(name))
        t->SetText(text);
}

// Every lookup below tolerates a missing control, so the fill never stops part way; it leaves GPU1
// pressed and the third and fourth GPU rows hidden.
void FillDemo(CSkinnedWnd& w) {
    const char* gpus[] = {"RTX 4080", "RX 7900", "Arc A770", "GPU 4"};
    for (int i = 0; i < 4; ++i) {
        char name[32];
        snprintf(name, sizeof(name), "TEXT_GPU%d", i);
        SetText(w, name, gpus[i]);
    }
    if (CSkinnedButton* b = w.GetButton("BUTTON_GPU1"))
        b->Press(TRUE);
    // With i = 3 and 4 this hides BUTTON_GPU3 and BUTTON_GPU4, the labels TEXT_GPU2 and TEXT_GPU3,
    // and IND_SYNC_GPU3 and IND_SYNC_GPU4, so two GPU rows stay visible.
    for (int i = 3; i <= 4; ++i) {
        char name[32];
        snprintf(name, sizeof(name), "BUTTON_GPU%d", i);
        if (CSkinnedButton* b = w.GetButton(name))
            b->Show(FALSE);
        snprintf(name, sizeof(name), "TEXT_GPU%d", i - 1);
        if (CSkinnedText* t = w.GetText(name))
            t->Show(FALSE);
        snprintf(name, sizeof(name), "IND_SYNC_GPU%d", i);
        if (CSkinnedControl* c = w.GetControlByName(name))
            c->Show(FALSE);
    }
    for (const char* src : {"INDICATOR_SRC_SYNC_GPU1", "INDICATOR_SRC_SYNC_GPU2", "INDICATOR_SRC_LINK"})
        if (CSkinnedIndicatorSource* s = w.GetIndicatorSource(src))
            s->SetValue(1);
    if (CSkinnedIndicatorSource* s = w.GetIndicatorSource("INDICATOR_SRC_FAN_SPEED"))
        s->SetValue(52);
    for (const char* b : {"BUTTON_SYNC", "BUTTON_LINK", "BUTTON_LINK_THERMAL", "BUTTON_PROFILE2", "BUTTON_STARTUP"})
        if (CSkinnedButton* btn = w.GetButton(b))
            btn->Press(TRUE);
    for (const char* b :
         {"BUTTON_PROFILE6", "BUTTON_PROFILE7", "BUTTON_PROFILE8", "BUTTON_PROFILE9", "BUTTON_PROFILE0"})
        if (CSkinnedButton* btn = w.GetButton(b))
            btn->Enable(FALSE);
    if (CSkinnedButton* btn = w.GetButton("BUTTON_FAN_AUTO"))
        btn->Press(FALSE);
    // Each row pairs a slider with the text beside it, a demo position, and whether both are
    // enabled.
    struct {
        const char* slider;
        const char* text;
        int pos;
        bool enabled;
    } rows[] = {{"SLIDER_POWER_LIMIT", "TEXT_POWER_LIMIT", 115, true},
                {"SLIDER_THERMAL_LIMIT", "TEXT_THERMAL_LIMIT", 87, true},
                {"SLIDER_CORE_CLK", "TEXT_CORE_CLK", 1905, true},
                {"SLIDER_SHADER_CLK", "TEXT_SHADER_CLK", 3810, true},
                {"SLIDER_MEM_CLK", "TEXT_MEM_CLK", 7400, true},
                {"SLIDER_CORE_VOLTAGE", "TEXT_CORE_VOLTAGE", 35, true},
                {"SLIDER_MEMORY_VOLTAGE", "TEXT_MEMORY_VOLTAGE", 1350, false},
                {"SLIDER_AUX_VOLTAGE", "TEXT_AUX_VOLTAGE", 950, false},
                {"SLIDER_AUX2_VOLTAGE", "TEXT_AUX2_VOLTAGE", 950, false},
                {"SLIDER_FAN_SPEED", "TEXT_FAN_SPEED", 55, true}};
    for (auto& r : rows) {
        CSkinnedSlider* s = w.GetSlider(r.slider);
        CSkinnedText* t = w.GetText(r.text);
        // A row is skipped unless both the slider and its text exist, so no text shows a value for
        // a missing slider.
        if (!s || !t)
            continue;
        s->SetPos(r.pos);
        char v[32];
        // The text shows what the slider reports after SetPos rather than the requested number, so
        // the two agree even if the slider changed the value.
        snprintf(v, sizeof(v), "%d", s->GetPos());
        t->SetText(v);
        s->Enable(r.enabled);
        t->Enable(r.enabled);
    }
    if (CSkinnedSlider* s = w.GetSlider("SLIDER_CORE_CLK"))
        s->SetMarker(1710);
    SetText(w, "TEXT_DEVICE", "GPU1: Emulated RTX 4080, 16384 MB GDDR6X, PCIe 4.0 x16");
    SetText(w, "TEXT_DRIVER", "Driver 551.86  |  Quorvane 1.0.0");
    SetText(w, "TEXT_MON_CORE_CLK", "1905 MHz");
    SetText(w, "TEXT_MON_MEMORY_CLK", "7400 MHz");
    // The literal is split after the hex escape because C is itself a hex digit and would
    // otherwise be read as part of the escape.
    SetText(w, "TEXT_MON_T_CORE",
            "64 \xb0"
            "C");
    SetText(w, "TEXT_MON_T_MEM",
            "58 \xb0"
            "C");
    SetText(w, "TEXT_MON_CORE_VOLTAGE", "1050 mV");
    SetText(w, "TEXT_MON_FRAMERATE", "144 FPS");
}

// Posts WM_QUIT when the window is destroyed, which ends the message loop in main, then lets the
// base class handle the message as usual.
class CViewerWnd : public CSkinnedWnd {
public:
    LRESULT WindowProc(UINT uMsg, WPARAM wParam, LPARAM lParam) override {
        if (uMsg == WM_DESTROY)
            PostQuitMessage(0);
        return CSkinnedWnd::WindowProc(uMsg, wParam, lParam);
    }
};

} // namespace

// Exit codes are 2 without a skin argument, 1 when the skin, the window or the bitmap fails, and 0
// otherwise.
int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: skinview <skin> [window] [/seconds:N] [/scale:P] [/bmp:file] [/demo] [/layered:A]\n");
        return 2;
    }
    const char* window = "WND_MAIN";
    int seconds = 0, scale = 100, layered = -1;
    const char* bmp = NULL;
    bool demo = false;
    // Options may come in any order after the skin path. Any argument that matches no option
    // becomes the window name, and the last one wins. atoi gives 0 for text that is not a number,
    // so "/seconds:x" sets no timer.
    for (int i = 2; i < argc; ++i) {
        if (strncmp(argv[i], "/seconds:", 9) == 0)
            seconds = atoi(argv[i] + 9);
        else if (strncmp(argv[i], "/scale:", 7) == 0)
            scale = atoi(argv[i] + 7);
        else if (strncmp(argv[i], "/bmp:", 5) == 0)
            bmp = argv[i] + 5;
        else if (strncmp(argv[i], "/layered:", 9) == 0)
            layered = atoi(argv[i] + 9);
        else if (strcmp(argv[i], "/demo") == 0)
            demo = true;
        else
            window = argv[i];
    }
    CSkin skin;
    if (!skin.Load(argv[1])) {
        fprintf(stderr, "skinview: cannot load %s %s\n", argv[1], skin.GetAdditionalError());
        return 1;
    }
    if (!skin.IsSupportedFormat()) {
        fprintf(stderr, "skinview: unsupported skin format\n");
        return 1;
    }
    CViewerWnd wnd;
    wnd.SetScaleFactor(scale);
    // Layering stays off unless /layered is given. The value is cast to BYTE, so 300 becomes 44.
    if (layered >= 0) {
        wnd.SetLayeredWindowMode(SKIN_LAYERED_ALPHA);
        wnd.SetLayeredWindowAlpha((BYTE)layered);
    }
    if (!wnd.Create(&skin, window)) {
        fprintf(stderr, "skinview: no window %s in the skin\n", window);
        return 1;
    }
    // Demo values are filled in before rendering, so the bitmap shows them too.
    if (demo)
        FillDemo(wnd);
    if (bmp && !wnd.RenderPreview(bmp)) {
        fprintf(stderr, "skinview: cannot write %s\n", bmp);
        return 1;
    }
    // With /bmp and no /seconds, the tool only writes the file and never shows the window.
    if (bmp && seconds == 0)
        return 0;
    ShowWindow(wnd.GetHwnd(), SW_SHOW);
    UpdateWindow(wnd.GetHwnd());
    // A timer with no window posts WM_TIMER with a NULL hwnd to this thread's queue; the loop
    // below treats that message as the signal to stop.
    if (seconds > 0)
        SetTimer(NULL, 0, seconds * 1000, NULL);
    MSG msg;
    // GetMessageA returns 0 for WM_QUIT and -1 on error, so the > 0 test ends the loop in both
    // cases.
    while (GetMessageA(&msg, NULL, 0, 0) > 0) {
        if (msg.message == WM_TIMER && msg.hwnd == NULL)
            break;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return 0;
}
