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
