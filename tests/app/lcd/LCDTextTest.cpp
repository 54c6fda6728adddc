// The text the LCD shows for the sources with "ShowInLCD": frame-rate sources grouped under the
// foreground application's API name, and left out while no 3D application is known.
#include "app/LCDLink.h"
#include "monitoring/MonitoringSourcesList.h"
#include "monitoring/MonitoringTestEnv.h"

#include <gtest/gtest.h>

namespace {

struct ValueSource : CQuorvaneMonitoringSource {
    float value;
    ValueSource(const char* name, int id, float v) : value(v) {
        SetInternalName(name);
        SetSourceId(id);
    }
    float GetData() override { return value; }
};

} // namespace

TEST(LCDText, FrameRateItemsNameTheForegroundApiOrStayOff) {
    CTestMonitoringEnvironment env;
    CQuorvaneMonitoringSourcesList list;
    list.SetHistorySize(4);
    list.AddSource(new ValueSource("GPU1 temperature", 0x00, 65));
    list.AddSource(new ValueSource("Framerate", 0x50, 144));
    list.AddSource(new ValueSource("Frametime", 0x51, 6.9f));
    list.AddSource(new ValueSource("Framerate 1% Low", 0x55, 97));
    list.AddSource(new ValueSource("GPU1 usage", 0x30, 99));
    list.AddSource(new ValueSource("GPU1 core clock", 0x20, 1800));
    // Added sources take their settings; every one but the core clock shows on the LCD.
    for (CQuorvaneMonitoringSource* s : list.GetSources()) {
        s->SetShowInLCD(s->GetInternalName() != "GPU1 core clock");
        s->Update(1, FALSE, FALSE);
    }

    const struct {
        const char* api;
        const char* text;
    } cases[] = {
        {"D3D11", "GPU1   \t: 65 \xB0"
                  "C, 99 %\n"
                  "D3D11  \t: 144 FPS, 6.9 ms, 97 FPS"},
        {"VULKAN", "GPU1    \t: 65 \xB0"
                   "C, 99 %\n"
                   "VULKAN  \t: 144 FPS, 6.9 ms, 97 FPS"},
        // No 3D application in the foreground: no frame-rate line, and no "<APP>" either.
        {"", "GPU1  \t: 65 \xB0"
             "C, 99 %"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.text, BuildLCDText(CollectLCDItems(list, FALSE, c.api))) << c.api;

    // A user's group label keeps its text apart from "<APP>".
    list.GetAt(1)->SetGroupOverride("FPS of <APP>");
    EXPECT_EQ("GPU1          \t: 65 \xB0"
              "C, 99 %\n"
              "FPS of D3D12  \t: 144 FPS\n"
              "D3D12         \t: 6.9 ms, 97 FPS",
              BuildLCDText(CollectLCDItems(list, FALSE, "D3D12")));
}
