// What the LCD link sends the colour and monochrome screens as the settings decide: the graphs of
// the LCD sources in graph mode, the text in the skin's font, the origin and inverted text.
#include "app/LCDLink.h"
#include "monitoring/MonitoringSourcesList.h"
#include "monitoring/MonitoringTestEnv.h"
#include "win/Skin.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

struct ValueSource : CQuorvaneMonitoringSource {
    float value;
    ValueSource(const char* name, int id, float v) : value(v) {
        SetInternalName(name);
        SetSourceId(id);
    }
    float GetData() override { return value; }
};

void Pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// Two sources on the LCD with their own curve colours, a third that is not; a rising history.
struct LCDSources {
    CQuorvaneMonitoringSourcesList list;
    LCDSources() {
        list.SetHistorySize(400);
        list.AddSource(new ValueSource("GPU1 temperature", 0x00, 0));
        list.AddSource(new ValueSource("GPU1 core clock", 0x20, 0));
        list.AddSource(new ValueSource("GPU1 usage", 0x30, 0));
        const DWORD colors[] = {0xFF0000, 0x00FF00, 0x0000FF};
        for (int i = 0; i < 3; i++) {
            CQuorvaneMonitoringSource* s = list.GetAt(i);
            s->SetShowInLCD(i != 2);
            s->SetGraphColor(colors[i]);
            s->SetMinLimitText("0");
            s->SetMaxLimitText("100");
        }
        for (DWORD t = 1; t <= 300; t++)
            for (CQuorvaneMonitoringSource* s : list.GetSources()) {
                static_cast<ValueSource*>(s)->value = static_cast<float>(20 + (t % 60));
                s->Update(t, FALSE, FALSE);
            }
    }
};

// An installation folder with the emulator configured and the given "Settings" keys.
void Install(CTestMonitoringEnvironment& env, int type, const std::string& settings) {
    env.folder.Write("LGLCDEmulator.cfg", "[LCD]\nEnable=1\nType=" + std::to_string(type) + "\nScale=2\n");
    env.folder.Write("Quorvane.cfg", "[Settings]\n" + settings);
}

std::string InstallDir(const CTestMonitoringEnvironment& env) {
    return env.folder.Path().string();
}

struct Frame {
    const std::vector<BYTE>& bits;
    int width;
    // BGRA of a colour frame as an 0xRRGGBB value.
    DWORD Rgb(int x, int y) const {
        const BYTE* p = &bits[(static_cast<size_t>(y) * width + x) * 4];
        return static_cast<DWORD>(p[2]) << 16 | p[1] << 8 | p[0];
    }
    int RowsWith(DWORD rgb, int top, int bottom) const {
        int rows = 0;
        for (int y = top; y < bottom; y++)
            for (int x = 0; x < width; x++)
                if (Rgb(x, y) == rgb) {
                    rows++;
                    break;
                }
        return rows;
    }
};

const DWORD kGraphBackground = 0x0B0D11; // the renderer's background around the plot

CSkin& DefaultSkin() {
    static CSkin skin;
    if (!skin.IsLoaded())
        skin.Load(QV_TEST_SOURCE_DIR "\\data\\skins\\default\\default.uxf");
    return skin;
}

} // namespace

TEST(LCDGraphMode, EachLCDSourceGetsAGraphOfTheConfiguredHeight) {
    const struct {
        const char* height;
        int pixels;
    } cases[] = {{"-1", 80}, {"60", 60}, {"100", 100}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.height);
        CTestMonitoringEnvironment env;
        Install(env, 2, std::string("LCDGraph=1\nMinMonitoringGraphHeightLCD=") + c.height + "\n");
        LCDSources sources;
        CQuorvaneLCDLink link;
        link.Start(nullptr, InstallDir(env), 1, &DefaultSkin());
        link.Update(sources.list, FALSE);
        Pump();
        if (const char* shot = getenv("QV_LCD_SCREENSHOT_PAUSE_MS")) {
            // Lets a screenshot of the emulator window be taken from outside.
            for (DWORD until = GetTickCount() + static_cast<DWORD>(atoi(shot)); GetTickCount() < until; Sleep(20))
                Pump();
        }
        const CLogitechLCDEmulator& emulator = link.GetEmulator();
        ASSERT_TRUE(link.GetOutput().IsColor());
        ASSERT_EQ(emulator.GetShownFrame().size(), static_cast<size_t>(LCD_COLOR_WIDTH * LCD_COLOR_HEIGHT * 4));
        Frame f{emulator.GetShownFrame(), LCD_COLOR_WIDTH};
        const int h = c.pixels;
        // Two graphs one under the other, each in its own band: the renderer's background fills
        // exactly the band, the screen below the last graph stays white.
        for (int y = 0; y < std::min(2 * h, LCD_COLOR_HEIGHT); y++)
            ASSERT_EQ(f.Rgb(0, y), kGraphBackground) << y;
        if (2 * h < LCD_COLOR_HEIGHT) {
            EXPECT_EQ(f.Rgb(0, 2 * h), 0xFFFFFFu);
        }
        // Each curve lies inside its own band's plot (16 pixels below its top, 4 above its end).
        EXPECT_GT(f.RowsWith(0xFF0000, 16, h - 4), 10);
        EXPECT_EQ(f.RowsWith(0xFF0000, h, LCD_COLOR_HEIGHT), 0);
        if (2 * h <= LCD_COLOR_HEIGHT) {
            EXPECT_GT(f.RowsWith(0x00FF00, h + 16, 2 * h - 4), 10);
        }
        EXPECT_EQ(f.RowsWith(0x00FF00, 0, h), 0);
        // The source that is not on the LCD gets no graph.
        EXPECT_EQ(f.RowsWith(0x0000FF, 0, LCD_COLOR_HEIGHT), 0);
        for (size_t i = 3; i < emulator.GetShownFrame().size(); i += 4) {
            ASSERT_EQ(emulator.GetShownFrame()[i], 0xFF); // opaque
        }
        link.Stop();
    }
}

TEST(LCDGraphMode, TextStaysOnMonochromeScreensAndWithoutGraphMode) {
    const struct {
        int type;
        const char* settings;
    } cases[] = {{1, "LCDGraph=1\n"}, {2, "LCDGraph=0\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings);
        CTestMonitoringEnvironment env;
        Install(env, c.type, c.settings);
        LCDSources sources;
        CQuorvaneLCDLink link;
        link.Start(nullptr, InstallDir(env), 1, nullptr);
        link.Update(sources.list, FALSE);
        // Exactly the text drawn with the built-in font, nothing of a graph.
        const LCD_FRAME& frame = link.GetOutput().GetFrame();
        LCD_FRAME text;
        text.Init(frame.nWidth, frame.nHeight, frame.nBytesPerPixel);
        DrawLCDText(
            text,
            WrapLCDText(BuildLCDText(CollectLCDItems(sources.list, FALSE, "")), GetDefaultLCDFont(), frame.nWidth),
            GetDefaultLCDFont(), 0, 0);
        EXPECT_EQ(link.GetEmulator().GetShownFrame(), text.bits);
        link.Stop();
    }
}

TEST(LCDGraphMode, TheGraphFontSizeSetsTheLabelHeight) {
    // The lowest row of the label's light text left of the clock, for a font size.
    auto labelBottom = [](const char* size) {
        CTestMonitoringEnvironment env;
        Install(env, 2, std::string("LCDGraph=1\nLCDGraphFontSize=") + size + "\n");
        LCDSources sources;
        CQuorvaneLCDLink link;
        link.Start(nullptr, InstallDir(env), 1, nullptr);
        link.Update(sources.list, FALSE);
        Frame f{link.GetEmulator().GetShownFrame(), LCD_COLOR_WIDTH};
        int bottom = -1;
        for (int y = 0; y < 40; y++)
            for (int x = 32; x < 120; x++) {
                DWORD c = f.Rgb(x, y);
                if ((c >> 16) + ((c >> 8) & 0xFF) + (c & 0xFF) > 360)
                    bottom = y;
            }
        link.Stop();
        return bottom;
    };
    int small = labelBottom("10"), large = labelBottom("18");
    EXPECT_GT(small, 4);
    EXPECT_LT(small, 16); // above the plot
    EXPECT_GE(large, small + 5);
}

TEST(LCDSkinFont, TheDefaultSkinsFontDrawsTheText) {
    ASSERT_TRUE(DefaultSkin().IsLoaded()) << DefaultSkin().GetAdditionalError();
    LCD_FONT font;
    ASSERT_TRUE(LoadSkinLCDFont(DefaultSkin(), "", font));
    // Proportional, with taller lines than the built-in font.
    EXPECT_EQ(font.glyphs[' '].h, 10);
    EXPECT_LT(font.glyphs['i'].w, font.glyphs['M'].w);
    EXPECT_GT(font.glyphs[0xB0].w, 0); // the degree sign of the temperature units
    // Another name the skin does not carry, and a skin without any: the built-in font.
    EXPECT_FALSE(LoadSkinLCDFont(DefaultSkin(), "NoSuchFont", font));

    CTestMonitoringEnvironment env;
    Install(env, 1, "");
    LCDSources sources;
    std::vector<BYTE> frames[2];
    for (int withSkin = 0; withSkin < 2; withSkin++) {
        CQuorvaneLCDLink link;
        link.Start(nullptr, InstallDir(env), 1, withSkin ? &DefaultSkin() : nullptr);
        EXPECT_EQ(link.GetSkinFont() != nullptr, withSkin != 0);
        link.Update(sources.list, FALSE);
        frames[withSkin] = link.GetEmulator().GetShownFrame();
        // What arrived is the text in the font the link chose.
        const LCD_FONT& drawn = withSkin ? *link.GetSkinFont() : GetDefaultLCDFont();
        LCD_FRAME expected;
        expected.Init(LCD_MONO_WIDTH, LCD_MONO_HEIGHT, 1);
        std::string text = BuildLCDText(CollectLCDItems(sources.list, FALSE, ""));
        DrawLCDText(expected, WrapLCDText(text, drawn, LCD_MONO_WIDTH), drawn, 0, 0);
        EXPECT_EQ(frames[withSkin], expected.bits);
        link.Stop();
    }
    EXPECT_NE(frames[0], frames[1]);

    // The setting names the skin's image: a name the skin lacks falls back to the built-in font.
    env.folder.Write("Quorvane.cfg", "[Settings]\nLCDFont=Logo2\n");
    CQuorvaneLCDLink link;
    link.Start(nullptr, InstallDir(env), 1, &DefaultSkin());
    EXPECT_EQ(link.GetSkinFont(), nullptr);
    link.Update(sources.list, FALSE);
    EXPECT_EQ(link.GetEmulator().GetShownFrame(), frames[0]);
    link.Stop();
}

TEST(LCDTextSettings, OriginAndInversionMoveAndInvertTheText) {
    CTestMonitoringEnvironment env;
    LCDSources sources;
    std::string text = BuildLCDText(CollectLCDItems(sources.list, FALSE, ""));
    const struct {
        const char* settings;
        int left, top;
        bool invert;
    } cases[] = {
        {"", 0, 0, false},
        {"LCDOriginX=7\nLCDOriginY=5\n", 7, 5, false},
        {"LCDTextInvert=1\n", 0, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings);
        Install(env, 1, c.settings);
        CQuorvaneLCDLink link;
        link.Start(nullptr, InstallDir(env), 1, nullptr);
        link.Update(sources.list, FALSE);
        LCD_FRAME expected;
        expected.Init(LCD_MONO_WIDTH, LCD_MONO_HEIGHT, 1);
        const LCD_FONT& font = GetDefaultLCDFont();
        DrawLCDText(expected, WrapLCDText(text, font, LCD_MONO_WIDTH - c.left), font, c.left, c.top);
        if (c.invert)
            InvertLCDFrame(expected);
        EXPECT_EQ(link.GetEmulator().GetShownFrame(), expected.bits);
        link.Stop();
    }
}
