// Profiles over the emulated GPUs of the shipped emulator files: profile files are named after
// the library's identifiers, every GPU is visited and the window's GPU stays selected.
#include <gtest/gtest.h>

#include "modeldb/ModelDatabase.h"
#include "settings/Settings.h"
#include "tests/support/TempInstallDir.h"
#include "tuning/HALProfiles.h"

namespace {

// This subclass points the hardware library at copies of the emulator files and answers its
// messages without showing anything.
class CEmulatedHAL : public CHAL {
public:
    std::string nvapiPath, atiadlPath;
    // snprintf truncates to the caller's buffer size and always terminates the string.
    BOOL GetNVAPIEmulatorFile(LPSTR lpPath, DWORD dwSize) override {
        snprintf(lpPath, dwSize, "%s", nvapiPath.c_str());
        return TRUE;
    }
    BOOL GetATIADLEmulatorFile(LPSTR lpPath, DWORD dwSize) override {
        snprintf(lpPath, dwSize, "%s", atiadlPath.c_str());
        return TRUE;
    }
    // Returning at once keeps Init from waiting on a message box.
    int ShowHALMessage(LPCSTR, UINT) override { return 1; }
};

// Just enough of the main window: the core clock in whichever form the card has, and its curve.
class CWindow : public IQuorvaneProfileHost {
public:
    explicit CWindow(CHAL& hal) : m_hal(hal) {}
    CQuorvaneContext context;
    int gpu = 0;

    CQuorvaneContext& GetWindowContext() override { return context; }
    int GetWindowGpu() override { return gpu; }
    // The context is cleared first, so only one core clock form is ever filled. When both forms
    // are supported, the absolute form wins. The applied fields start at 0 and are only set later
    // by MarkApplied.
    void FillContextFromHardware(CQuorvaneContext& c) override {
        c.Clear();
        if (m_hal.IsCoreClockControlSupported()) {
            c.coreClock = {TRUE,
                           FALSE,
                           static_cast<int>(m_hal.GetDefaultCoreClock()),
                           static_cast<int>(m_hal.GetCoreClockMin()),
                           static_cast<int>(m_hal.GetCoreClockMax()),
                           static_cast<int>(m_hal.GetCoreClock()),
                           0,
                           0};
        } else if (m_hal.IsCoreClockBoostControlSupported()) {
            c.coreClockBoost = {TRUE,
                                FALSE,
                                m_hal.GetDefaultCoreClockBoost(),
                                m_hal.GetCoreClockBoostMin(),
                                m_hal.GetCoreClockBoostMax(),
                                m_hal.GetCoreClockBoost(),
                                0,
                                0};
        }
        // The curve is read straight into the pending curve, which MarkApplied then copies to the
        // applied one.
        c.bCurveSupported = m_hal.IsVoltageFrequencyCurveControlSupported();
        if (c.bCurveSupported)
            m_hal.GetVoltageFrequencyCurve(&c.curvePending.desc);
    }
    BOOL IsShaderClockLinked() override { return FALSE; }
    BOOL IsThermalLimitLinked() override { return FALSE; }
    BOOL IsFanSyncEnabled() override { return TRUE; }
    void SetFanSync(BOOL) override {}
    int GetCurrentFan() override { return 0; }
    void SetCurrentFan(int) override {}
    // Bit 1 alone means hardware settings without monitoring settings, as in the contents values
    // used in ProfilesTest.
    DWORD GetProfileContents() override { return 1; }
    void OnProfileLoaded(CQuorvaneContext&, BOOL) override {}
    void OnLimitsLoaded(CQuorvaneContext&) override {}
    void SetApplying(BOOL) override {}
    void OnMultiGpuProfilesLoaded() override {}
    void SaveMonitoringSettings(const char*) override {}
    void OnMonitoringSettingsLoaded(const char*) override {}
    void OnProfileSlotSaved(int) override {}

private:
    CHAL& m_hal;
};

// These are the identifiers of the three emulated GPUs, which differ by device and bus. Each one
// names that GPU's profile file.
const char* const kIdentifiers[] = {
    "VEN_10DE&DEV_2204&SUBSYS_147D10DE&REV_A1&BUS_1&DEV_0&FN_0",
    "VEN_10DE&DEV_2204&SUBSYS_147D10DE&REV_A1&BUS_2&DEV_0&FN_0",
    "VEN_1002&DEV_73BF&SUBSYS_0E3A1002&REV_C1&BUS_3&DEV_0&FN_0",
};

} // namespace

// This test runs the real hardware library over the shipped emulator files, copied into a
// temporary install directory.
TEST(HALProfiles, EmulatedGpusGetTheirOwnProfileFilesAndModelSections) {
    CTempInstallDir dir;
    std::string emulation = std::string(QV_TEST_SOURCE_DIR) + "/data/emulation/";
    ASSERT_TRUE(CopyFileA((emulation + "NVAPIEmulator.cfg").c_str(), dir.File("NVAPIEmulator.cfg").c_str(), FALSE));
    ASSERT_TRUE(CopyFileA((emulation + "ATIADLEmulator.cfg").c_str(), dir.File("ATIADLEmulator.cfg").c_str(), FALSE));
    CEmulatedHAL hal;
    hal.nvapiPath = dir.File("NVAPIEmulator.cfg");
    hal.atiadlPath = dir.File("ATIADLEmulator.cfg");
    hal.EnableManualEmulationTime(TRUE);
    ASSERT_TRUE(hal.Init(0, FALSE, TRUE));
    ASSERT_EQ(hal.GetGpuCount(), 3);

    // Identifier lookups now go to the library, so each profile file is named after the selected
    // GPU. The source is reset to null at the end of the test.
    SetHALGpuIdentifierSource(&hal);
    CWindow window(hal);
    BOOL captureRequested = FALSE;
    CQuorvaneHALProfileHardware hardware(hal, &captureRequested);
    CQuorvaneProfiles profiles(window, hardware);

    // The window's GPU is set to 1, not 0, so the test can check that CaptureDefaults reselects it
    // after visiting the others.
    window.gpu = 1;
    hal.SelectGpu(1);
    window.FillContextFromHardware(window.context);
    window.context.MarkApplied();
    profiles.CaptureDefaults();
    EXPECT_EQ(hal.GetSelectedGpu(), 1);
    for (const char* id : kIdentifiers) {
        std::string file = dir.Read(("Profiles\\" + std::string(id) + ".cfg").c_str());
        // The Defaults section starts with Format=2 on the line right after its header, using CRLF
        // line ends.
        EXPECT_NE(file.find("[Defaults]\r\nFormat=2\r\n"), std::string::npos) << id;
        EXPECT_NE(file.find("CaptureDefaults=0"), std::string::npos) << id;
    }
    // The emulated cards differ in form: this card stores an absolute core clock, while the first
    // one stores a curve.
    EXPECT_NE(dir.Read("Profiles\\VEN_1002&DEV_73BF&SUBSYS_0E3A1002&REV_C1&BUS_3&DEV_0&FN_0.cfg").find("CoreClk="),
              std::string::npos);
    EXPECT_NE(dir.Read("Profiles\\VEN_10DE&DEV_2204&SUBSYS_147D10DE&REV_A1&BUS_1&DEV_0&FN_0.cfg").find("VFCurve="),
              std::string::npos);

    // The stock curve is a fixed (zero) offset; a shaped one is not.
    QV_VF_CURVE curve;
    // GPU 1 is still selected, so this reads its stock curve. At least two points are needed for
    // an edited point to differ from the rest.
    ASSERT_TRUE(hal.GetVoltageFrequencyCurve(&curve.desc));
    EXPECT_TRUE(hardware.IsFixedFrequencyOffset(curve));
    ASSERT_GT(curve.desc.dwPointCount, 1u);
    curve.desc.points[0].fFrequencyOffset = 45.0f;
    EXPECT_FALSE(hardware.IsFixedFrequencyOffset(curve));
    // A card's curve written to a profile is taken again on load.
    QV_VF_CURVE decoded;
    // A curve encoded to text must decode to the same bytes.
    EXPECT_TRUE(DecodeVFCurve(EncodeVFCurve(curve).c_str(), decoded));
    EXPECT_EQ(memcmp(decoded.bytes, curve.bytes, sizeof(curve.bytes)), 0);

    // Every emulated card has its own model section in the shipped database.
    CQuorvaneDATFile db;
    ASSERT_TRUE(db.Open((std::string(QV_TEST_DIST_DIR) + "/Quorvane.dat").c_str(), nullptr));
    for (int gpu = 0; gpu < hal.GetGpuCount(); gpu++) {
        hal.SelectGpu(gpu);
        // The model is chosen by each GPU's short hardware string. Each card must list at least
        // two models and have a voltage description.
        db.SelectModel(hal.GetHardwareString(-1, HAL_HWSTRING_SHORT));
        EXPECT_GE(db.GetModelList().size(), 2u) << gpu;
        EXPECT_FALSE(db.GetModelString("VDDCDesc", "").empty()) << gpu;
    }

    // Without a source, the identifier falls back to the shared fallback name.
    SetHALGpuIdentifierSource(nullptr);
    EXPECT_EQ(GetGpuIdentifier(), g_lpFallbackGpuIdentifier);
    hal.Uninit();
}
