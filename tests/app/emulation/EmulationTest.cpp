// The command-line tools against the GPU emulation that ships with the program.
#include "tests/app/QuorvaneAppFixture.h"

#include "modeldb/ModelDatabase.h"

namespace {
// As the shipped Quorvane.cfg does: both emulated vendor layers on.
void EnableVendorLayers(const std::string& dir) {
    for (const char* section : {"NVAPIHAL", "ATIADLHAL"})
        WritePrivateProfileStringA(section, "Enable", "1", (dir + "\\Quorvane.cfg").c_str());
}
} // namespace

class EmulationTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        for (const char* file : {"NVAPIEmulator.cfg", "ATIADLEmulator.cfg"})
            ASSERT_TRUE(CopyFileA((std::string(QV_TEST_SOURCE_DIR) + "/data/emulation/" + file).c_str(),
                                  (dir_ + "\\" + file).c_str(), FALSE))
                << file;
        // The vendor layers need their model database sections and the shipped settings.
        ASSERT_TRUE(CopyFileA(QV_TEST_DIST_DIR "/Quorvane.dat", (dir_ + "\\Quorvane.dat").c_str(), FALSE));
        ASSERT_TRUE(g_datFile.Open((dir_ + "\\Quorvane.dat").c_str(), nullptr));
        EnableVendorLayers(dir_);
        app_.SetInstallPath(dir_, dir_ + "\\Quorvane.exe");
    }
    CQuorvaneHAL hal_{};
    TestApp app_{hal_};
};

TEST_F(EmulationTest, RegisterWritesCombineThroughTheEmulation) {
    EXPECT_FALSE(app_.InitInstance("/wr404,F0 /or404,0F00 /xr404,FF /rr404 /wr404,F0 /ar404,0F /rr404"));
    ASSERT_GT(hal_.GetGpuCount(), 0);
    std::string header = std::string("GPU0 : ") + hal_.GetHardwareString(0, HAL_HWSTRING_IDENTIFIER) + "\n\n";
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{header + "Reg\t00000404\t: 00000f0f\n",
                                                    header + "Reg\t00000404\t: 00000000\n"}));
}

TEST_F(EmulationTest, TwoByteI2CThroughTheEmulation) {
    // The emulated card has a device 20h on bus 2 whose registers 20h and 21h hold 14h and 1Bh.
    EXPECT_FALSE(app_.InitInstance("/ri2,20,20 /fm2 /ri2,20,20 /xi2,20,20,FFFF /ri2,20,20 /ri2,7f,0"));
    ASSERT_EQ(boxes_.size(), 2u);
    EXPECT_NE(boxes_[0].text.find("I2C\t02 20 20\t\t: 14\nI2C\t02 20 20\t\t: 1b14\n"), std::string::npos)
        << boxes_[0].text;
    EXPECT_NE(boxes_[1].text.find("I2C\t02 20 20\t\t: e4eb\nI2C\t02 7f 00\t\t: invalid\n"), std::string::npos)
        << boxes_[1].text;
}

TEST_F(EmulationTest, CurrentGpuOutOfRangeSelectsGpu0) {
    Setting("CurrentGpu", "99");
    EXPECT_FALSE(app_.InitInstance("/rr0"));
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text.rfind("GPU0 : VEN_", 0), 0u) << boxes_[0].text;
}

TEST_F(EmulationTest, NormalStartFindsTheEmulatedGpusUnlessHalIsOff) {
    ASSERT_TRUE(app_.InitInstance("/s"));
    EXPECT_GT(hal_.GetGpuCount(), 0);
    EXPECT_TRUE(hal_.IsEmulatorEnabled());
    app_.ExitInstance();
    hal_.Uninit();

    Setting("HAL", "0");
    ASSERT_TRUE(app_.InitInstance("/s"));
    EXPECT_EQ(hal_.GetInitCount(), 1) << "only the first start initialised the library";
    EXPECT_EQ(hal_.GetGpuCount(), 0);
    EXPECT_TRUE(IsWindow(app_.GetMainHwnd()));
}

// The real skin engine and model database of the shipped installation folder.
class ShippedFolderTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        std::string dist = QV_TEST_DIST_DIR;
        for (const char* file : {"Skins\\default.usf", "Quorvane.dat", "NVAPIEmulator.cfg", "ATIADLEmulator.cfg"})
            ASSERT_TRUE(CopyFileA((dist + "\\" + file).c_str(), (dir_ + "\\" + file).c_str(), FALSE)) << file;
        ASSERT_TRUE(g_datFile.Open((dir_ + "\\Quorvane.dat").c_str(), nullptr));
        EnableVendorLayers(dir_);
        app_.SetInstallPath(dir_, dir_ + "\\Quorvane.exe");
    }
    CQuorvaneHAL hal_{};
    CQuorvaneApp app_{hal_};
};

TEST_F(ShippedFolderTest, MissingSkinFallsBackToTheShippedDefault) {
    Setting("Skin", "Gone.usf");
    ASSERT_TRUE(app_.InitInstance("/s"));
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Failed to load Gone.usf skin, reverting to default skin!"});
    EXPECT_EQ(app_.GetSkinName(), "default.usf");
    EXPECT_GT(hal_.GetGpuCount(), 0);
    app_.ExitInstance();

    // A damaged default skin ends the start.
    Write("Skins\\default.usf", "not a skin");
    Setting("Skin", "default.usf");
    boxes_.clear();
    EXPECT_FALSE(app_.InitInstance("/s"));
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Failed to load default.usf skin!"});
}

// After an apply the fan control shows what the card took, once "FanSpeedReadbackDelay" has
// passed: the monitoring cycle reads the fans back into the main window.
TEST_F(ShippedFolderTest, TheFanControlShowsTheSpeedReadBackAfterTheDelay) {
    // The first card's fans under manual control at 40 %.
    std::string cfg = dir_ + "\\NVAPIEmulator.cfg";
    for (const char* key : {"State.Fan0", "State.Fan1"})
        WritePrivateProfileStringA("GPU0", key, "0,40", cfg.c_str());
    Setting("FanSpeedReadbackDelay", "600");
    Setting("CurrentGpu", "0");
    ASSERT_TRUE(app_.InitInstance("/s"));
    CQuorvaneWnd& wnd = *app_.GetMainWnd();
    CSkinnedSlider* slider = wnd.GetSlider("SLIDER_FAN_SPEED");
    CSkinnedText* text = wnd.GetText("TEXT_FAN_SPEED");
    CSkinnedButton* apply = wnd.GetButton("BUTTON_APPLY");
    ASSERT_TRUE(slider && text && apply);
    ASSERT_EQ(40, slider->GetPos());

    RECT rc = apply->GetClientRect();
    LPARAM at = MAKELPARAM((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
    SendMessageA(wnd.GetHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageA(wnd.GetHwnd(), WM_LBUTTONUP, 0, at);
    DWORD applied = GetTickCount();
    // The card settles on another speed than the one applied (another program, the firmware).
    for (int fan = 0; fan < 2; fan++)
        ASSERT_TRUE(hal_.SetFanSpeed(fan, FALSE, 70));

    CQuorvaneMonitoringHost& mon = wnd.GetMonitoring();
    mon.OnPollTimer();
    if (GetTickCount() - applied < 600) {
        EXPECT_EQ(40, slider->GetPos()) << "read back before the delay";
        EXPECT_STREQ("40", text->GetText());
    }
    while (GetTickCount() - applied < 700)
        Sleep(20);
    mon.OnPollTimer();
    EXPECT_EQ(70, slider->GetPos());
    EXPECT_STREQ("70", text->GetText());
    // Read once: a later change on the card stays off the window until the next apply.
    for (int fan = 0; fan < 2; fan++)
        ASSERT_TRUE(hal_.SetFanSpeed(fan, FALSE, 55));
    mon.OnPollTimer();
    EXPECT_EQ(70, slider->GetPos());
    app_.ExitInstance();
}
