// The program's answers to the hardware library's hooks, against the emulated GPUs of the shipped
// emulator files: layered per-GPU values, vendor layers and their settings, per-card ranges in
// the main window's tuning logic, hidden GPUs and the start-up hooks.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

#include "app/HardwareLayer.h"
#include "modeldb/ModelDatabase.h"
#include "settings/Settings.h"
#include "tests/support/TempInstallDir.h"
#include "tuning/Tuner.h"
#include "tuning/TuningHALAdapter.h"

namespace {

// Identifiers as the emulated cards report them through HAL_HWSTRING_IDENTIFIER. kNv0 and kNv1
// differ only in their BUS part. Tests find each card by these strings through IndexOf, and
// GpuSetting uses them to name each card's file Profiles\<id>.cfg.
const char* const kNv0 = "VEN_10DE&DEV_2204&SUBSYS_147D10DE&REV_A1&BUS_1&DEV_0&FN_0";
const char* const kNv1 = "VEN_10DE&DEV_2204&SUBSYS_147D10DE&REV_A1&BUS_2&DEV_0&FN_0";
const char* const kAmd = "VEN_1002&DEV_73BF&SUBSYS_0E3A1002&REV_C1&BUS_3&DEV_0&FN_0";

// Replaces the library's user-facing hooks: each message text is recorded and answered with answer
// (IDNO unless a test changes it), and ctrl stands in for the keyboard state.
class CTestQuorvaneHAL : public CQuorvaneHAL {
public:
    std::vector<std::string> messages;
    int answer = IDNO;
    BOOL ctrl = FALSE;
    int ShowHALMessage(LPCSTR lpText, UINT) override {
        messages.push_back(lpText);
        return answer;
    }

protected:
    BOOL IsCtrlHeld() override { return ctrl; }
};

// The main window's view of the model database and profile files.
class CGlobalModel : public CQuorvaneTuningModel {
public:
    // Both calls forward to the global readers, so the tuner sees the same g_datFile selection and
    // profile files as the hardware library.
    int GetModelInt(LPCSTR key, LPCSTR def, DWORD base) override { return ::GetModelInt(key, def, base); }
    int GetProfileValueInt(LPCSTR section, LPCSTR key, LPCSTR def) override {
        return ::GetProfileInt(section, key, def);
    }
};

// Each test gets its own temporary install folder holding the emulator files and the shipped
// database, with both vendor layers enabled in the main settings file. The database is opened
// before any test calls Init.
class HALSettings : public ::testing::Test {
protected:
    void SetUp() override {
        std::string emulation = std::string(QV_TEST_SOURCE_DIR) + "/data/emulation/";
        for (const char* file : {"NVAPIEmulator.cfg", "ATIADLEmulator.cfg"})
            ASSERT_TRUE(CopyFileA((emulation + file).c_str(), dir.File(file).c_str(), FALSE)) << file;
        ASSERT_TRUE(CopyFileA(QV_TEST_DIST_DIR "/Quorvane.dat", dir.File("Quorvane.dat").c_str(), FALSE));
        // The shipped settings turn both emulated vendor layers on.
        MainSetting("NVAPIHAL", "Enable", "1");
        MainSetting("ATIADLHAL", "Enable", "1");
        hal.SetInstallDir(dir.Path());
        hal.EnableManualEmulationTime(TRUE);
        ASSERT_TRUE(OpenDatabase("Quorvane.dat"));
    }
    // g_datFile is process-wide, so it is reopened here rather than left open on this test's
    // folder for the next test.
    void TearDown() override {
        hal.Uninit();
        g_datFile.Open("", nullptr);
    }

    BOOL OpenDatabase(const char* name, const char* overlay = nullptr) {
        return g_datFile.Open(dir.File(name).c_str(), overlay ? dir.File(overlay).c_str() : nullptr);
    }
    // Three settings layers: the main Quorvane.cfg, the user's Profiles\Quorvane.cfg and each
    // card's Profiles\<id>.cfg under [Settings]. A null value makes WritePrivateProfileStringA
    // delete the key, which the case tables use to mean "absent".
    void MainSetting(const char* section, const char* key, const char* value) {
        WritePrivateProfileStringA(section, key, value, dir.File("Quorvane.cfg").c_str());
    }
    void UserSetting(const char* section, const char* key, const char* value) {
        CreateDirectoryA(dir.File("Profiles").c_str(), nullptr);
        WritePrivateProfileStringA(section, key, value, dir.File("Profiles\\Quorvane.cfg").c_str());
    }
    void GpuSetting(const char* id, const char* key, const char* value) {
        CreateDirectoryA(dir.File("Profiles").c_str(), nullptr);
        WritePrivateProfileStringA("Settings", key, value,
                                   dir.File(("Profiles\\" + std::string(id) + ".cfg").c_str()).c_str());
    }
    std::string GpuFile(const char* id) { return dir.Read(("Profiles\\" + std::string(id) + ".cfg").c_str()); }
    // Returns -1 for a card that is hidden or filtered out, as well as for an unknown identifier.
    int IndexOf(const char* id) {
        for (int i = 0; i < hal.GetGpuCount(); i++)
            if (std::string(hal.GetHardwareString(i, HAL_HWSTRING_IDENTIFIER)) == id)
                return i;
        return -1;
    }

    CTempInstallDir dir;
    CTestQuorvaneHAL hal;
};

// Layers.dat gives Global values, then one wildcard model section per card family. kAmd takes
// LowLevelI2CAccess=1 from its model section over Global's 0. kNv1 keeps Global's 0 and has its
// low-level interface turned off by its own profile alone. No layer sets LowLevelMonitoring to a
// value that parses, so every card reports FALSE.
TEST_F(HALSettings, PerGpuValuesLayerProfileOverModelOverConstant) {
    dir.Write("Layers.dat",
              ";DAT\r\n[Global]\r\nHwRequirements0=VEN_10DE*,999.1\r\nHwRequirements1=VEN_1002*,1.0\r\n"
              "LowLevelI2CAccess=0\r\nI2CDeviceDetectionRetryCount=2\r\n"
              "[NVAPIHAL]\r\nEnable=1\r\n[ATIADLHAL]\r\nEnable=1\r\n"
              "[VEN_1002&DEV_73BF&SUBSYS_????????&REV_??]\r\nLowLevelI2CAccess=1\r\nI2CDeviceDetectionRetryCount=7\r\n"
              "LowLevelMonitoring=on\r\n"
              "[VEN_10DE&DEV_2204&SUBSYS_????????&REV_??]\r\nI2CDeviceDetectionRetryCount=bad\r\n");
    ASSERT_TRUE(OpenDatabase("Layers.dat"));
    GpuSetting(kNv0, "LowLevelI2CAccess", "1");            // profile over model, this GPU only
    GpuSetting(kNv0, "I2CDeviceDetectionRetryCount", "x"); // does not parse: the model's value
    GpuSetting(kAmd, "I2CDeviceDetectionRetryCount", "5");
    GpuSetting(kNv1, "LowLevelInterface", "0");
    // hal.messages is never cleared in this test. The single message checked at the end therefore
    // came from the last Init, the only one with TRUE as its second argument.
    ASSERT_TRUE(hal.Init(0, FALSE, TRUE));
    ASSERT_EQ(hal.GetGpuCount(), 3);

    struct Case {
        const char* id;
        BOOL i2c, monitoring, lowLevel;
        DWORD retries;
    } cases[] = {
        {kNv0, TRUE, FALSE, TRUE, 2}, // "bad" in the card's section: Global's 2, not the constant 1
        {kNv1, FALSE, FALSE, FALSE, 2},
        {kAmd, TRUE, FALSE, TRUE, 5}, // "on" does not parse: the constant 0
    };
    for (const Case& c : cases) {
        CHALImplementation* gpu = hal.GetGpu(IndexOf(c.id));
        ASSERT_NE(gpu, nullptr) << c.id;
        EXPECT_EQ(gpu->IsLowLevelI2CAccessEnabled(), c.i2c) << c.id;
        EXPECT_EQ(gpu->IsLowLevelMonitoringEnabled(), c.monitoring) << c.id;
        EXPECT_EQ(gpu->IsLowLevelInterfaceEnabled(), c.lowLevel) << c.id;
        EXPECT_EQ(gpu->GetI2CDeviceDetectionRetryCount(), c.retries) << c.id;
    }

    // A lookup leaves both selections as it found them; keys only the model may set ignore the profile.
    g_datFile.SelectModel("VEN_10DE&DEV_2204&SUBSYS_147D10DE&REV_A1");
    SetProfileFileOverride("Profile3");
    int amd = IndexOf(kAmd);
    EXPECT_EQ(hal.GetGpuSettingInt(amd, "I2CDeviceDetectionRetryCount", "1"), 5);
    EXPECT_EQ(hal.GetGpuSettingInt(amd, "I2CDeviceDetectionRetryCount", "1", TRUE), 7);
    EXPECT_EQ(hal.GetGpuSettingInt(amd, "Missing", "1Fh"), 0x1F);
    EXPECT_EQ(g_datFile.GetSelectedModel(), "VEN_10DE&DEV_2204&SUBSYS_147D10DE&REV_A1");
    EXPECT_EQ(GetProfileFileOverride(), "Profile3");
    SetProfileFileOverride("");

    // The settings file switches the low-level interface off for every GPU.
    MainSetting("Settings", "LowLevelInterface", "0");
    ASSERT_TRUE(hal.Init(0, FALSE, TRUE));
    for (int i = 0; i < hal.GetGpuCount(); i++)
        EXPECT_FALSE(hal.GetGpu(i)->IsLowLevelInterfaceEnabled()) << i;

    // Library-wide values: the hardware requirements of "Global" and the PCI bus filter.
    MainSetting("Settings", "PCIBusFilter", "1,3");
    ASSERT_TRUE(hal.Init(0, TRUE, TRUE));
    EXPECT_EQ(hal.GetGpuCount(), 2);
    EXPECT_EQ(IndexOf(kNv1), -1);
    ASSERT_EQ(hal.messages.size(), 1u);
    EXPECT_NE(hal.messages[0].find("needs display driver 999.1"), std::string::npos) << hal.messages[0];
}

// What the main window offers comes from each card's own section, and from an overlay section
// named after a card when there is one.
TEST_F(HALSettings, MainWindowRangesFollowEachCardsModelSection) {
    // The tuner reads ranges through the adapter from whichever GPU hal has selected, together
    // with the global database through CGlobalModel.
    CQuorvaneTuningHALAdapter adapter(hal);
    CGlobalModel model;
    CQuorvaneTuner tuner(adapter, model);
    struct Expected {
        const char* id;
        QUORVANE_CONTROL_ID control;
        int min, max;
    };
    // Each check re-initialises the library and then visits the listed cards twice, filling a
    // fresh context after each SelectGpu. A range left behind by the previously selected card
    // would therefore fail the comparison.
    auto check = [&](const std::vector<Expected>& expected, const char* what) {
        ASSERT_TRUE(hal.Init(0, FALSE, TRUE));
        // Visit the cards in an order unlike the library's, as a user switching tabs would.
        for (int pass = 0; pass < 2; pass++) {
            for (const Expected& e : expected) {
                ASSERT_TRUE(hal.SelectGpu(IndexOf(e.id))) << e.id;
                CQuorvaneContext ctx;
                tuner.FillContextFromHardware(ctx);
                const QUORVANE_CONTROL_DESC& c = QvControl(ctx, e.control);
                EXPECT_TRUE(c.bSupported) << what << " " << e.id;
                EXPECT_EQ(c.nMin, e.min) << what << " " << e.id;
                EXPECT_EQ(c.nMax, e.max) << what << " " << e.id;
            }
        }
    };
    // RX 6800 XT: its section's 500-3000 MHz narrowed by the card's own 2800 MHz; RTX 3090: its
    // section's +1000 MHz inside the card's +1500 MHz.
    check({{kAmd, QV_CONTROL_CORE_CLOCK, 500000, 2800000},
           {kNv1, QV_CONTROL_CORE_CLOCK_BOOST, -1000000, 1000000},
           {kNv0, QV_CONTROL_MEMORY_CLOCK_BOOST, -1000000, 1500000}, // the card's own limit
           {kAmd, QV_CONTROL_MEMORY_CLOCK, 1900000, 2150000}},
          "database");

    // The overlay sections carry the full identifier up to REV, without BUS, so the NVIDIA section
    // covers kNv0 and kNv1 alike. Both get CoreClockBoostMax 250000. Only kAmd's core clock range
    // changes to 1000000..2500000, and memory ranges keep their database values.
    dir.Write("Quorvane.oem",
              ";OEM\r\n[VEN_1002&DEV_73BF&SUBSYS_0E3A1002&REV_C1]\r\nCoreClkMin=1000000\r\nCoreClkMax=2500000\r\n"
              "[VEN_10DE&DEV_2204&SUBSYS_147D10DE&REV_A1]\r\nCoreClockBoostMax=250000\r\n"
              "MemoryClockBoostMin=low\r\n"); // does not parse: the database's own section
    ASSERT_TRUE(OpenDatabase("Quorvane.dat", "Quorvane.oem"));
    check({{kAmd, QV_CONTROL_CORE_CLOCK, 1000000, 2500000},
           {kNv1, QV_CONTROL_CORE_CLOCK_BOOST, -1000000, 250000},
           {kNv0, QV_CONTROL_CORE_CLOCK_BOOST, -1000000, 250000},
           {kNv0, QV_CONTROL_MEMORY_CLOCK_BOOST, -1000000, 1500000},
           {kAmd, QV_CONTROL_MEMORY_CLOCK, 1900000, 2150000}},
          "overlay");
}

// The emulation provides two cards through the first layer and one through the second, which gives
// the counts 3, 2 and 1. A layer is on only when the database section parses as enabled and the
// user file, or failing that the main file, says 1.
TEST_F(HALSettings, VendorLayersNeedTheirEnableInBothTheDatabaseAndTheSettings) {
    dir.Write("NoNvapi.dat", ";DAT\r\n[Global]\r\n[ATIADLHAL]\r\nEnable=1\r\n[NVAPIHAL]\r\nEnable=x\r\n");
    struct Case {
        const char* database;
        const char* mainNv; // null: key absent
        const char* userNv;
        const char* userAti;
        int gpus;
        bool nvapi, atiadl;
    } cases[] = {
        {"Quorvane.dat", "1", nullptr, nullptr, 3, true, true},
        {"Quorvane.dat", "0", nullptr, nullptr, 1, false, true},
        {"Quorvane.dat", nullptr, nullptr, nullptr, 1, false, true}, // default off
        {"Quorvane.dat", "1", "0", nullptr, 1, false, true},         // the user file is read first
        {"Quorvane.dat", "0", "1", nullptr, 3, true, true},
        {"Quorvane.dat", "1", nullptr, "0", 2, true, false},
        {"NoNvapi.dat", "1", nullptr, nullptr, 1, false, true}, // database says no (does not parse)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.database) + " main=" + (c.mainNv ? c.mainNv : "-") +
                     " user=" + (c.userNv ? c.userNv : "-") + " userAti=" + (c.userAti ? c.userAti : "-"));
        ASSERT_TRUE(OpenDatabase(c.database));
        // A null entry deletes the key from its file, so one case's value does not leak into the
        // next.
        MainSetting("NVAPIHAL", "Enable", c.mainNv);
        UserSetting("NVAPIHAL", "Enable", c.userNv);
        UserSetting("ATIADLHAL", "Enable", c.userAti);
        // The result is not asserted here: with a layer off, Init may still succeed with fewer
        // cards.
        hal.Init(0, FALSE, TRUE);
        EXPECT_EQ(hal.GetGpuCount(), c.gpus);
        EXPECT_EQ(hal.GetNVAPIWrapper() != nullptr, c.nvapi);
        EXPECT_EQ(hal.GetATIADLWrapper() != nullptr, c.atiadl);
        EXPECT_EQ(hal.GetVendorLayerCount(), int(c.nvapi) + int(c.atiadl));
        // The NVIDIA cards come first in enumeration, so indexes 0 and 1 are NVIDIA whenever that
        // layer is on.
        for (int i = 0; i < hal.GetGpuCount(); i++)
            EXPECT_EQ(hal.IsNVIDIA(i), c.nvapi && i < 2) << i;
    }
    // No layer at all still leaves a working object without GPUs.
    UserSetting("ATIADLHAL", "Enable", "0");
    EXPECT_FALSE(hal.Init(0, FALSE, TRUE));
    EXPECT_EQ(hal.GetGpuCount(), 0);
}

// Every key is written to the main settings file before a single Init. Each getter then reads the
// value back from the layer it belongs to. Values with a trailing h are hex: "Ah" gives 10 and
// "0000000Ch" gives 12.
TEST_F(HALSettings, EveryVendorAndCpuSettingReachesItsLayer) {
    using Getter = std::function<long(CTestQuorvaneHAL&)>;
    struct Case {
        const char* section;
        const char* key;
        const char* value;
        long expected;
        Getter get;
    };
    auto nv = [](CTestQuorvaneHAL& h) { return h.GetNVAPIWrapper(); };
    auto ati = [](CTestQuorvaneHAL& h) { return h.GetATIADLWrapper(); };
    std::vector<Case> cases = {
        // Each differs from its default, so a value that never arrived shows.
        {"NVAPIHAL", "ClockDomainIdWorkaround", "3", 3, [&](auto& h) { return nv(h)->GetClockDomainIdWorkaround(); }},
        {"NVAPIHAL", "GenericMemoryUsageMonitoring", "0", 0,
         [&](auto& h) { return nv(h)->GetGenericMemoryUsageMonitoring(); }},
        {"NVAPIHAL", "UnifiedMemoryUsageMonitoring", "1", 1,
         [&](auto& h) { return nv(h)->GetUnifiedMemoryUsageMonitoring(); }},
        {"NVAPIHAL", "UnifiedActivityMonitoring", "1", 1,
         [&](auto& h) { return nv(h)->GetUnifiedActivityMonitoring(); }},
        {"NVAPIHAL", "NormalizedTotalPowerMonitoring", "0", 0,
         [&](auto& h) { return nv(h)->GetNormalizedTotalPowerMonitoring(); }},
        {"NVAPIHAL", "EffectiveClockMonitoring", "1", 1, [&](auto& h) { return nv(h)->GetEffectiveClockMonitoring(); }},
        {"NVAPIHAL", "PS20RelVoltageControl", "0", 0, [&](auto& h) { return nv(h)->GetPS20RelVoltageControl(); }},
        {"ATIADLHAL", "UnofficialOverclockingDrvReset", "1", 1,
         [&](auto& h) { return ati(h)->IsUnofficialOverclockingDrvResetEnabled(); }},
        {"ATIADLHAL", "AccessibilityCheckingPeriod", "250", 250,
         [&](auto& h) { return (long)ati(h)->GetAccessibilityCheckingPeriod(); }},
        {"ATIADLHAL", "UnifiedMemoryUsageMonitoring", "1", 1,
         [&](auto& h) { return ati(h)->GetUnifiedMemoryUsageMonitoring(); }},
        {"ATIADLHAL", "ActivityMonitoringDelay", "9", 9,
         [&](auto& h) { return (long)ati(h)->GetActivityMonitoringDelay(); }},
        {"ATIADLHAL", "ActivityMonitoringSlidingWindow", "Ah", 10,
         [&](auto& h) { return (long)ati(h)->GetActivityMonitoringSlidingWindow(); }},
        {"ATIADLHAL", "OverdriveVersionOverride", "8", 8,
         [&](auto& h) { return (long)ati(h)->GetOverdriveVersionOverride(); }},
        {"ATIADLHAL", "UnifiedActivityMonitoring", "1", 1,
         [&](auto& h) { return ati(h)->GetUnifiedActivityMonitoring(); }},
        {"ATIADLHAL", "LegacyVersionDetection", "1", 1, [&](auto& h) { return ati(h)->GetLegacyVersionDetection(); }},
        {"ATIADLHAL", "ForceMaxPerf", "1", 1, [&](auto& h) { return ati(h)->IsMaxPerfForced(); }},
        {"ATIADLHAL", "EraseStartupSettings", "0", 0, [&](auto& h) { return ati(h)->GetEraseStartupSettings(); }},
        {"ATIADLHAL", "ODNToOD5FanControlFallback", "0", 0,
         [&](auto& h) { return ati(h)->GetODNToOD5FanControlFallback(); }},
        {"ATIADLHAL", "ODNClockControl", "0", 0, [&](auto& h) { return ati(h)->GetODNClockControl(); }},
        {"ATIADLHAL", "ODNX2UnofficialOverclocking", "1", 1,
         [&](auto& h) { return ati(h)->GetODNX2UnofficialOverclocking(); }},
        {"ATIADLHAL", "ZeroRPMOverride", "0", 0, [&](auto& h) { return ati(h)->GetZeroRPMOverride(); }},
        {"ATIADLHAL", "TuningControlOverride", "0", 0, [&](auto& h) { return ati(h)->GetTuningControlOverride(); }},
        {"UnifiedHAL", "Enable", "1", 1, [](auto& h) { return h.IsUnifiedLayerEnabled(); }},
        {"UnifiedHAL", "GpuUsageNodeMask", "0000000Ch", 12,
         [](auto&) { return (long)CHALImplementationUnified::GetGpuUsageNodeMask(); }},
        {"UnifiedHAL", "VidUsageNodeMask", "3", 3,
         [](auto&) { return (long)CHALImplementationUnified::GetVidUsageNodeMask(); }},
        {"Settings", "PCIAccessMode", "2", 2, [](auto& h) { return (long)h.GetPCIAccessMode(); }},
        {"Settings", "MMIOPageSize", "4096", 4096,
         [](auto& h) {
             // Each MMIO case gives the out-parameter it does not check a defined value, so only
             // the one under test matters.
             DWORD p = 0;
             BOOL u;
             h.GetMMIOSettings(&u, &p);
             return (long)p;
         }},
        {"Settings", "MMIOUserMode", "0", 0,
         [](auto& h) {
             DWORD p;
             BOOL u = TRUE;
             h.GetMMIOSettings(&u, &p);
             return (long)u;
         }},
        // The CPU hooks run for the machine's vendor only: call both.
        {"CPUHAL", "UseOCMailbox", "1", 1,
         [](auto& h) {
             // The CPU hooks are called directly, so each value is read whatever vendor the test
             // machine has.
             h.InitIntelCpu();
             return (long)h.GetUseOCMailbox();
         }},
        {"CPUHAL", "TjmaxOverride", "95", 95,
         [](auto& h) {
             h.InitIntelCpu();
             return (long)h.GetTjmaxOverride();
         }},
        {"CPUHAL", "PackageTemperatureMonitoring", "1", 1,
         [](auto& h) {
             h.InitIntelCpu();
             return (long)h.GetPackageTemperatureMonitoring();
         }},
        {"CPUHAL", "SleepOnClockCalc", "1", 1,
         [](auto& h) {
             h.InitAMDCpu();
             return (long)h.GetSleepOnClockCalc();
         }},
        {"CPUHAL", "AsyncClockCalc", "1", 1,
         [](auto& h) {
             h.InitAMDCpu();
             return (long)h.GetAsyncClockCalc();
         }},
    };
    for (const Case& c : cases)
        MainSetting(c.section, c.key, c.value);
    ASSERT_TRUE(hal.Init(0, FALSE, TRUE));
    ASSERT_NE(hal.GetNVAPIWrapper(), nullptr);
    ASSERT_NE(hal.GetATIADLWrapper(), nullptr);
    for (const Case& c : cases)
        EXPECT_EQ(c.get(hal), c.expected) << c.section << "/" << c.key;
    // The node masks are static on CHALImplementationUnified, so they are reset here instead of
    // surviving into later tests in the same process.
    CHALImplementationUnified::SetGpuUsageNodeMask(0);
    CHALImplementationUnified::SetVidUsageNodeMask(0);

    // Per-GPU values the emulation has no model for are kept on the GPU; model-only keys ignore
    // the profile file.
    GpuSetting(kNv0, "AuxDesc", "PEXVDD");
    GpuSetting(kNv0, "PrivateCaps", "0");
    ASSERT_TRUE(hal.Init(0, FALSE, TRUE));
    CHALImplementation* gpu = hal.GetGpu(IndexOf(kNv0));
    ASSERT_NE(gpu, nullptr);
    EXPECT_STREQ(gpu->GetOption("VDDCDesc"), "NVVDD"); // the card's model section
    EXPECT_STREQ(gpu->GetOption("AuxDesc"), "PEXVDD"); // its profile file
    EXPECT_STREQ(gpu->GetOption("GPUType"), "0");
    EXPECT_EQ(static_cast<CHALImplementationNVAPI*>(gpu)->GetPrivateCaps(), 0x1Fu);
    EXPECT_EQ(hal.GetNVAPIWrapper()->VFCurve_GetCoreClockMul(), 2u);
}

// Mode 1 enables both unofficial overclocking and PowerPlay, mode 2 only the first, and 0, 3 and
// an unparsable value enable neither. Mode 3 still asks for confirmation. While the answer is No,
// nothing is stored, so every Init asks again.
TEST_F(HALSettings, UnofficialOverclockingModesAndTheirConfirmation) {
    struct Case {
        const char* mode;
        BOOL unofficial, powerPlay;
    } cases[] = {{"0", FALSE, FALSE}, {"1", TRUE, TRUE}, {"2", TRUE, FALSE}, {"3", FALSE, FALSE}, {"x", FALSE, FALSE}};
    hal.answer = IDNO;
    for (const Case& c : cases) {
        MainSetting("ATIADLHAL", "UnofficialOverclockingMode", c.mode);
        hal.messages.clear();
        ASSERT_TRUE(hal.Init(0, FALSE, TRUE));
        ASSERT_NE(hal.GetATIADLWrapper(), nullptr);
        EXPECT_EQ(hal.GetATIADLWrapper()->IsUnofficialOverclockingEnabled(), c.unofficial) << c.mode;
        EXPECT_EQ(hal.GetATIADLWrapper()->IsUnofficialOverclockingPowerPlayEnabled(), c.powerPlay) << c.mode;
        // Any non-zero mode asks while the sentence is not accepted; No keeps asking.
        bool asks = std::string(c.mode) != "0" && std::string(c.mode) != "x";
        EXPECT_EQ(hal.messages, asks ? std::vector<std::string>{CQuorvaneHAL::s_lpUnofficialOverclockingEULA}
                                     : std::vector<std::string>{})
            << c.mode;
    }
    // Yes stores the sentence in the user settings file: the question is not repeated.
    MainSetting("ATIADLHAL", "UnofficialOverclockingMode", "1");
    hal.answer = IDYES;
    ASSERT_TRUE(hal.Init(0, FALSE, TRUE));
    EXPECT_EQ(GetSettingString("ATIADLHAL", "UnofficialOverclockingEULA", ""),
              CQuorvaneHAL::s_lpUnofficialOverclockingEULA);
    hal.messages.clear();
    ASSERT_TRUE(hal.Init(0, FALSE, TRUE));
    EXPECT_TRUE(hal.messages.empty());
    EXPECT_TRUE(hal.GetATIADLWrapper()->IsUnofficialOverclockingPowerPlayEnabled());
}

// Hide=1 in kNv1's profile drops it from enumeration. The two remaining cards differ, so
// HasSimilarGpus is false.
TEST_F(HALSettings, HiddenGpusStayHiddenUnlessCtrlIsHeld) {
    GpuSetting(kNv1, "Hide", "1");
    ASSERT_TRUE(hal.Init(0, FALSE, TRUE));
    EXPECT_EQ(hal.GetGpuCount(), 2);
    EXPECT_EQ(IndexOf(kNv1), -1);
    EXPECT_FALSE(hal.HasSimilarGpus());

    // Holding Ctrl during Init shows every card and writes Hide=0 back into the card's file. The
    // next Init without Ctrl still finds three cards, and no profile override is left behind.
    hal.ctrl = TRUE;
    ASSERT_TRUE(hal.Init(0, FALSE, TRUE));
    EXPECT_EQ(hal.GetGpuCount(), 3);
    EXPECT_NE(GpuFile(kNv1).find("Hide=0"), std::string::npos);
    hal.ctrl = FALSE;
    ASSERT_TRUE(hal.Init(0, FALSE, TRUE));
    EXPECT_EQ(hal.GetGpuCount(), 3);
    EXPECT_EQ(GetProfileFileOverride(), "");
}

// With default settings, Init writes each device's I2C register image to the card's profile file
// as a section such as [I2CCache2_20] with sixteen bytes per Offset line. ReadI2CCache fills a
// 256-byte image from it, so bytes 20h and 21h hold the 14h and 1Bh seen in the file.
TEST_F(HALSettings, DescriptionsCachesAndRegulatorDefaults) {
    ASSERT_TRUE(hal.Init(0, FALSE, TRUE));
    hal.SelectGpu(IndexOf(kNv0));
    EXPECT_STREQ(hal.GetDeviceStrEx(), "NVIDIA GeForce RTX 3090");
    // The I2C register images were kept in the GPU's profile file, sixteen bytes a line.
    EXPECT_NE(GpuFile(kNv0).find("[I2CCache2_20]"), std::string::npos);
    EXPECT_NE(GpuFile(kNv0).find("Offset20=14 1b 00 00 00 00 00 00 00 00 00 00 00 00 00 00"), std::string::npos);
    BYTE image[256] = {};
    EXPECT_TRUE(hal.ReadI2CCache(IndexOf(kNv0), 2, 0x20, image));
    EXPECT_EQ(image[0x20], 0x14);
    EXPECT_EQ(image[0x21], 0x1B);
    // No regulator defaults without /cd or a start with the system.
    EXPECT_EQ(GpuFile(kAmd).find("DefaultVDDCVoltage"), std::string::npos);
    EXPECT_FALSE(hal.m_bRebootRecommended);

    // OEM builds describe the card through "DescOverride"; the cache can be switched off.
    MainSetting("Settings", "OEM", "1");
    MainSetting("Settings", "I2CCache", "0");
    GpuSetting(kAmd, "DescOverride", "%DescShort% (%Desc%)");
    hal.m_bCaptureDefaultsRequested = TRUE;
    ASSERT_TRUE(hal.Init(0, FALSE, TRUE));
    hal.SelectGpu(IndexOf(kNv0));
    EXPECT_STREQ(hal.GetDeviceStrEx(), "RTX 3090 out of warranty");
    hal.SelectGpu(IndexOf(kAmd));
    EXPECT_STREQ(hal.GetDeviceStrEx(), "RX 6800 XT (AMD Radeon RX 6800 XT)");
    EXPECT_FALSE(hal.ReadI2CCache(IndexOf(kNv0), 2, 0x20, image));
    // /cd captured the regulator defaults into the profile files.
    EXPECT_NE(GpuFile(kAmd).find("DefaultVDDCVoltage="), std::string::npos);
    // The captured value is handed back through the caller's buffer, and its length is checked
    // rather than its digits.
    char value[64] = "";
    EXPECT_TRUE(hal.OnRegulatorSetting(IndexOf(kAmd), "DefaultVDDCVoltage", value, sizeof(value), FALSE));
    EXPECT_EQ(strlen(value), 4u);

    // Where a capture is allowed but the card may not be at its defaults, a reboot is recommended.
    hal.m_bCaptureDefaultsRequested = FALSE;
    MainSetting("Settings", "AllowCaptureVoltageDefaults", "1");
    ASSERT_TRUE(hal.Init(0, FALSE, TRUE));
    EXPECT_TRUE(hal.m_bRebootRecommended);
}

} // namespace
