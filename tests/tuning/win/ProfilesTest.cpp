/*
 * These tests drive CQuorvaneProfiles through one fake that is both the window host and the
 * hardware. Each GPU's profile file lives in a temporary install directory and is named after an
 * identifier built from the selected GPU index. The tests cover saving and loading in absolute and
 * offset forms, voltage-frequency curve text, per-key range checks, the Format rules, description
 * text, multi-GPU slots, default capture, and suspend and resume. The fake logs host calls and
 * loaded contexts, so the tests can check call order, which GPUs were applied, and that the
 * window's GPU is selected again afterwards.
 */
#include <gtest/gtest.h>

#include <vector>

#include "settings/Settings.h"
#include "tests/support/TempInstallDir.h"
#include "tests/tuning/ProfileFieldSamples.h"
#include "tuning/Profiles.h"

namespace {

// Default, pending and applied all start equal. Saving then writes the applied value, and a
// rejected value on load leaves pending at the default.
void SetRange(QUORVANE_CONTROL_DESC& c, int min, int max, int value, BOOL zeroAllowed = FALSE) {
    c.bSupported = TRUE;
    c.bZeroAllowed = zeroAllowed;
    c.nMin = min;
    c.nMax = max;
    c.nDefault = c.nPending = c.nApplied = value;
}

// Offset clocks with a curve, core voltage offset, relative power limit, thermal limit, two fans.
CQuorvaneContext OffsetGpu() {
    CQuorvaneContext c;
    SetRange(c.coreClockBoost, -400000, 1000000, 0);
    SetRange(c.memClockBoost, -500000, 1500000, 0);
    SetRange(c.coreVoltageBoost, 0, 100, 0);
    c.coreVoltageBoost.dwUnit = QV_UNIT_PERCENT;
    // A range below zero makes the power limit an offset, which is saved and shown with a sign.
    SetRange(c.powerLimit, -50, 20, 0);
    SetRange(c.thermalLimit, 65, 90, 83);
    SetRange(c.thermalPrioritize, 0, 1, 0);
    c.bCurveSupported = TRUE;
    c.bFanSupported = TRUE;
    c.nFanCount = 2;
    // Every fan in the array is filled, not only the first nFanCount.
    for (QUORVANE_FAN_DESC& fan : c.fans) {
        fan.nMin = 30;
        fan.nMax = 100;
        fan.nPending = fan.nApplied = 40;
        fan.bAutoPending = fan.bAutoApplied = TRUE;
    }
    return c;
}

// Absolute clocks and voltages (0 = automatic), absolute power limit, one fan.
CQuorvaneContext AbsoluteGpu() {
    CQuorvaneContext c;
    SetRange(c.coreClock, 500000, 2800000, 2100000);
    SetRange(c.shaderClock, 500000, 2800000, 2100000);
    SetRange(c.memClock, 100000, 1400000, 1000000);
    // The last argument allows 0 as automatic for this voltage.
    SetRange(c.coreVoltage, 700, 1200, 1100, TRUE);
    SetRange(c.memoryVoltage, 800, 1400, 1350, TRUE);
    // Aux voltage does not allow zero, so 0 is rejected for it on load.
    SetRange(c.auxVoltage, 700, 1000, 900);
    SetRange(c.aux2Voltage, 600, 1000, 800, TRUE);
    SetRange(c.powerLimit, 50, 150, 100);
    c.bFanSupported = TRUE;
    c.nFanCount = 1;
    // This is one manual fan at 50 within a range of 20 to 100.
    c.fans[0] = {20, 100, 50, 50, FALSE, FALSE};
    return c;
}

// Bytes follow seed + 7i, wrapping at 256, so different seeds give records that can be told apart.
QV_VF_CURVE TestCurve(BYTE seed) {
    QV_VF_CURVE curve;
    for (int i = 0; i < QV_VF_CURVE_SIZE; i++)
        curve.bytes[i] = static_cast<BYTE>(seed + i * 7);
    curve.bytes[4] = 1; // the second 32-bit field marks a curve as present
    return curve;
}

// Both interfaces share `selected`. SelectGpu therefore changes both the profile file that reads
// and writes go to, through Identifier, and which entry of `hardware` FillContextFromHardware
// returns.
class CFakeGpus : public IQuorvaneProfileHost, public IQuorvaneProfileHardware {
public:
    std::vector<CQuorvaneContext> hardware; // what FillContextFromHardware gives per GPU
    CQuorvaneContext window;
    int windowGpu = 0;
    int selected = 0;
    BOOL shaderLinked = FALSE, thermalLinked = FALSE, fanSync = FALSE;
    int currentFan = 0;
    DWORD contents = 1;
    BOOL captureRequested = FALSE;
    BOOL fixedOffset = TRUE;
    BOOL localizeMarks = FALSE;
    std::vector<std::string> log;
    std::vector<int> appliedGpus;
    std::vector<CQuorvaneContext> loaded; // contexts handed to OnProfileLoaded

    // The identifier callback is registered for this object's lifetime, so it must outlive every
    // profile call that resolves a file.
    CFakeGpus() { SetGpuIdentifierSource(&CFakeGpus::Identifier, this); }
    ~CFakeGpus() override { SetGpuIdentifierSource(nullptr, nullptr); }

    // The bus number is the selected index plus one, so GPU 0 writes to the BUS_1 file.
    static std::string Identifier(void* self) {
        char id[96];
        snprintf(id, sizeof(id), "VEN_10DE&DEV_2BB1&SUBSYS_000010DE&REV_A1&BUS_%d&DEV_0&FN_0",
                 static_cast<CFakeGpus*>(self)->selected + 1);
        return id;
    }

    CQuorvaneContext& GetWindowContext() override { return window; }
    int GetWindowGpu() override { return windowGpu; }
    // There is no bounds check, so `selected` must index `hardware` whenever the code under test
    // reads hardware.
    void FillContextFromHardware(CQuorvaneContext& c) override { c = hardware[selected]; }
    BOOL IsShaderClockLinked() override { return shaderLinked; }
    BOOL IsThermalLimitLinked() override { return thermalLinked; }
    BOOL IsFanSyncEnabled() override { return fanSync; }
    void SetFanSync(BOOL enable) override { fanSync = enable; }
    int GetCurrentFan() override { return currentFan; }
    void SetCurrentFan(int fan) override { currentFan = fan; }
    DWORD GetProfileContents() override { return contents; }
    // Each loaded context is kept in order, and the GPU is recorded only when the load asks to
    // apply.
    void OnProfileLoaded(CQuorvaneContext& c, BOOL apply) override {
        loaded.push_back(c);
        if (apply)
            appliedGpus.push_back(selected);
    }
    void OnLimitsLoaded(CQuorvaneContext&) override {}
    // The log strings let tests compare the exact order of host calls.
    void SetApplying(BOOL applying) override { log.push_back(applying ? "applying" : "applied"); }
    void OnMultiGpuProfilesLoaded() override { log.push_back("reread"); }
    void SaveMonitoringSettings(const char* slot) override { log.push_back(std::string("monitoring ") + slot); }
    void OnMonitoringSettingsLoaded(const char* slot) override {
        log.push_back(std::string("load monitoring ") + slot);
    }
    void OnProfileSlotSaved(int slot) override { log.push_back("slot " + std::to_string(slot)); }
    // Brackets mark every format that went through the localisation hook.
    std::string LocalizeFormat(const char* format) override {
        return localizeMarks ? std::string("[") + format + "]" : std::string(format);
    }
    // Any id other than the monitoring-settings string yields "?", so a wrong id shows up in the
    // text.
    std::string LoadLocalizedString(int id, const char* english) override {
        return id == QV_STRING_MONITORING_SETTINGS ? std::string(english) : std::string("?");
    }

    int GetGpuCount() override { return static_cast<int>(hardware.size()); }
    void SelectGpu(int index) override { selected = index; }
    void PreLoadMultiGpuProfiles() override { log.push_back("pre"); }
    void PostLoadMultiGpuProfiles() override { log.push_back("post"); }
    BOOL IsFixedFrequencyOffset(const QV_VF_CURVE&) override { return fixedOffset; }
    BOOL IsCaptureDefaultsRequested() override { return captureRequested; }
};

// This builds the same bus number as Identifier, so `gpu` here matches the index passed to
// SelectGpu.
std::string ProfileFile(const CTempInstallDir& dir, int gpu) {
    char name[128];
    snprintf(name, sizeof(name), "Profiles\\VEN_10DE&DEV_2BB1&SUBSYS_000010DE&REV_A1&BUS_%d&DEV_0&FN_0.cfg", gpu + 1);
    return dir.Read(name);
}

} // namespace

// Saving writes the applied values and clips them into range. For example, Aux2Voltage 5000 is
// stored as the maximum, 1000.
TEST(Profiles, AbsoluteFormRoundTrip) {
    CTempInstallDir dir;
    CFakeGpus gpus;
    CQuorvaneProfiles profiles(gpus, gpus);
    CQuorvaneContext saved = AbsoluteGpu();
    saved.coreClock.nApplied = 2250000;
    saved.shaderClock.nApplied = 2300000;
    saved.memClock.nApplied = 1200000;
    saved.coreVoltage.nApplied = 0; // automatic
    saved.memoryVoltage.nApplied = 1300;
    saved.auxVoltage.nApplied = 950;
    saved.aux2Voltage.nApplied = 5000; // beyond the range: clipped on saving
    saved.powerLimit.nApplied = 120;
    saved.fans[0].nApplied = 70;
    // The placeholder in the path is written verbatim.
    saved.externalApp = "%ABDir%\\tool.exe";
    saved.externalAppCmdLine = "/quiet";
    saved.nExternalAppPriority = 2;
    profiles.SaveProfile(&saved, "Profile1", FALSE);

    std::string file = ProfileFile(dir, 0);
    for (const char* line :
         {"Format=2", "CoreClk=2250000", "ShaderClk=2300000", "MemClk=1200000", "CoreVoltage=0", "Aux2Voltage=1000",
          "PowerLimit=120", "FanMode=0", "FanSpeed=70", "ExternalApp=%ABDir%\\tool.exe", "ExternalAppPriority=2"})
        EXPECT_NE(file.find(std::string(line) + "\r\n"), std::string::npos) << line;
    EXPECT_EQ(file.find("VFCurve"), std::string::npos); // no curve on this card

    CQuorvaneContext loaded = AbsoluteGpu();
    // The arguments are: apply, no description buffer, no localisation. Apply makes the host
    // receive the context along with the apply request.
    EXPECT_TRUE(profiles.LoadProfile(&loaded, "Profile1", TRUE, nullptr, FALSE));
    EXPECT_EQ(loaded.coreClock.nPending, 2250000);
    EXPECT_EQ(loaded.shaderClock.nPending, 2300000);
    EXPECT_EQ(loaded.memClock.nPending, 1200000);
    EXPECT_EQ(loaded.coreVoltage.nPending, 0);
    EXPECT_EQ(loaded.memoryVoltage.nPending, 1300);
    EXPECT_EQ(loaded.auxVoltage.nPending, 950);
    EXPECT_EQ(loaded.aux2Voltage.nPending, 1000);
    EXPECT_EQ(loaded.powerLimit.nPending, 120);
    EXPECT_EQ(loaded.fans[0].nPending, 70);
    EXPECT_FALSE(loaded.fans[0].bAutoPending);
    EXPECT_EQ(loaded.externalAppCmdLine, "/quiet");
    EXPECT_EQ(loaded.nExternalAppPriority, 2);
    ASSERT_EQ(gpus.appliedGpus.size(), 1u);

    // Clearing keeps the keys with empty values; the section then loads nothing.
    profiles.SaveProfile(&saved, "Profile1", TRUE);
    CQuorvaneContext cleared = AbsoluteGpu();
    EXPECT_FALSE(profiles.LoadProfile(&cleared, "Profile1", FALSE, nullptr, FALSE));
    // Nothing loads, so pending keeps the default from AbsoluteGpu.
    EXPECT_EQ(cleared.coreClock.nPending, 2100000);
}

TEST(Profiles, OffsetFormRoundTripWithCurve) {
    CTempInstallDir dir;
    CFakeGpus gpus;
    CQuorvaneProfiles profiles(gpus, gpus);
    CQuorvaneContext saved = OffsetGpu();
    saved.coreClockBoost.nApplied = -150000;
    saved.memClockBoost.nApplied = 1000000;
    saved.coreVoltageBoost.nApplied = 60;
    saved.powerLimit.nApplied = -20;
    saved.thermalLimit.nApplied = 88;
    saved.thermalPrioritize.nApplied = 1;
    saved.curveApplied = TestCurve(3);
    // Only the applied curve is saved, so the loaded curve must match TestCurve(3).
    saved.curvePending = TestCurve(9); // unapplied edits are not saved
    profiles.SaveProfile(&saved, "Profile2", FALSE);

    std::string file = ProfileFile(dir, 0);
    for (const char* line : {"CoreClkBoost=-150000", "MemClkBoost=1000000", "CoreVoltageBoost=60", "PowerLimit=-20",
                             "ThermalLimit=88", "ThermalPrioritize=1"})
        EXPECT_NE(file.find(std::string(line) + "\r\n"), std::string::npos) << line;
    EXPECT_NE(file.find("VFCurve=" + EncodeVFCurve(TestCurve(3)) + "\r\n"), std::string::npos);

    // The curve always loads into pending. The offset flag is set only when the hardware reports
    // that the curve is not a fixed offset.
    for (BOOL fixed : {TRUE, FALSE}) {
        gpus.fixedOffset = fixed;
        CQuorvaneContext loaded = OffsetGpu();
        ASSERT_TRUE(profiles.LoadProfile(&loaded, "Profile2", FALSE, nullptr, FALSE));
        EXPECT_EQ(loaded.coreClockBoost.nPending, -150000);
        EXPECT_EQ(loaded.memClockBoost.nPending, 1000000);
        EXPECT_EQ(loaded.coreVoltageBoost.nPending, 60);
        EXPECT_EQ(loaded.powerLimit.nPending, -20);
        EXPECT_EQ(loaded.thermalLimit.nPending, 88);
        EXPECT_EQ(loaded.thermalPrioritize.nPending, 1);
        EXPECT_EQ(memcmp(&loaded.curvePending, &saved.curveApplied, sizeof(QV_VF_CURVE)), 0);
        EXPECT_EQ(loaded.bCurveOffsetPending, !fixed);
    }
    EXPECT_TRUE(gpus.appliedGpus.empty()); // loaded without the apply flag
}

// A control that is linked to another is written with an empty value rather than its own.
TEST(Profiles, LinkedControlsAreSavedEmpty) {
    CTempInstallDir dir;
    CFakeGpus gpus;
    gpus.shaderLinked = TRUE;
    gpus.thermalLinked = TRUE;
    CQuorvaneProfiles profiles(gpus, gpus);
    CQuorvaneContext saved = AbsoluteGpu();
    // AbsoluteGpu has no thermal limit, so one is given here for the linked key to apply to.
    SetRange(saved.thermalLimit, 60, 90, 83);
    profiles.SaveProfile(&saved, "Profile1", FALSE);
    std::string file = ProfileFile(dir, 0);
    EXPECT_NE(file.find("ShaderClk=\r\n"), std::string::npos);
    EXPECT_NE(file.find("ThermalLimit=\r\n"), std::string::npos);

    gpus.shaderLinked = FALSE;
    gpus.thermalLinked = FALSE;
    // Saving over the same section replaces the empty values once the controls are unlinked.
    profiles.SaveProfile(&saved, "Profile1", FALSE);
    file = ProfileFile(dir, 0);
    EXPECT_NE(file.find("ShaderClk=2100000\r\n"), std::string::npos);
    EXPECT_NE(file.find("ThermalLimit=83\r\n"), std::string::npos);
}

TEST(Profiles, FansSynchronisedAndNot) {
    CTempInstallDir dir;
    CFakeGpus gpus;
    CQuorvaneProfiles profiles(gpus, gpus);
    CQuorvaneContext saved = OffsetGpu();
    saved.fans[0] = {30, 100, 55, 55, FALSE, FALSE};
    saved.fans[1] = {30, 100, 65, 65, FALSE, FALSE};

    // Synchronised with fan 0 current: only the first pair carries values.
    gpus.fanSync = TRUE;
    // With sync on, only the current fan's setting is saved, and it goes into the first pair.
    profiles.SaveProfile(&saved, "Profile1", FALSE);
    std::string file = ProfileFile(dir, 0);
    EXPECT_NE(file.find("FanMode=0\r\nFanSpeed=55\r\nFanMode2=\r\nFanSpeed2=\r\n"), std::string::npos) << file;
    gpus.fanSync = FALSE;
    gpus.currentFan = 1;
    CQuorvaneContext loaded = OffsetGpu();
    // An empty second pair turns sync on and makes fan 0 current. The first pair then reaches
    // every fan, so fan 1 also gets 55.
    profiles.LoadProfile(&loaded, "Profile1", FALSE, nullptr, FALSE);
    EXPECT_TRUE(gpus.fanSync);
    EXPECT_EQ(gpus.currentFan, 0);
    EXPECT_EQ(loaded.fans[0].nPending, 55);
    EXPECT_EQ(loaded.fans[1].nPending, 55);

    // Synchronised with fan 1 current: its setting reaches fan 0, the new current fan.
    gpus.currentFan = 1;
    profiles.SaveProfile(&saved, "Profile2", FALSE);
    loaded = OffsetGpu();
    profiles.LoadProfile(&loaded, "Profile2", FALSE, nullptr, FALSE);
    EXPECT_EQ(loaded.fans[0].nPending, 65);
    EXPECT_FALSE(loaded.fans[0].bAutoPending);

    // Not synchronised: both pairs; loading switches synchronisation off.
    gpus.fanSync = FALSE;
    // Fan 1 is saved as automatic in its own pair, while fan 0 keeps 55 manual.
    saved.fans[1].bAutoApplied = TRUE;
    profiles.SaveProfile(&saved, "Profile3", FALSE);
    gpus.fanSync = TRUE;
    loaded = OffsetGpu();
    loaded.fans[0].bAutoPending = TRUE;
    loaded.fans[1].bAutoPending = FALSE;
    profiles.LoadProfile(&loaded, "Profile3", FALSE, nullptr, FALSE);
    EXPECT_FALSE(gpus.fanSync);
    EXPECT_EQ(loaded.fans[0].nPending, 55);
    EXPECT_FALSE(loaded.fans[0].bAutoPending);
    EXPECT_TRUE(loaded.fans[1].bAutoPending);
}

// Each key is checked against its own control's range. A rejected value keeps the default, does
// not stop the other keys, and does not make the load fail.
TEST(Profiles, OutOfRangeValuesAreIgnoredOnLoad) {
    CTempInstallDir dir;
    CFakeGpus gpus;
    CQuorvaneProfiles profiles(gpus, gpus);
    const char* section =
        "[Profile1]\r\nFormat=2\r\nCoreClk=3500000\r\nMemClk=1100000\r\nShaderClk=0\r\nCoreVoltage=-5\r\n"
        "MemoryVoltage=0\r\nAuxVoltage=0\r\nAux2Voltage=900\r\nPowerLimit=151\r\nFanMode=0\r\nFanSpeed=10\r\n";
    dir.Write("Profiles\\VEN_10DE&DEV_2BB1&SUBSYS_000010DE&REV_A1&BUS_1&DEV_0&FN_0.cfg", section);
    CQuorvaneContext c = AbsoluteGpu();
    EXPECT_TRUE(profiles.LoadProfile(&c, "Profile1", FALSE, nullptr, FALSE));
    EXPECT_EQ(c.coreClock.nPending, 2100000);   // above the maximum
    EXPECT_EQ(c.memClock.nPending, 1100000);    // the rest still loads
    EXPECT_EQ(c.shaderClock.nPending, 2100000); // 0 is no clock
    EXPECT_EQ(c.coreVoltage.nPending, 1100);    // negative absolute value
    EXPECT_EQ(c.memoryVoltage.nPending, 0);     // 0 = automatic is allowed here
    EXPECT_EQ(c.auxVoltage.nPending, 900);      // but not here
    // Aux2 allows zero, but 900 is within range anyway, so it loads.
    EXPECT_EQ(c.aux2Voltage.nPending, 900);
    // 151 is one above the maximum of 150, so the power limit keeps 100.
    EXPECT_EQ(c.powerLimit.nPending, 100);
    EXPECT_EQ(c.fans[0].nPending, 50); // below the fan minimum
}

// A profile section needs Format 2 or higher to load at all. The low-power section matches in any
// case and needs no Format key. It ignores the stored 130 and forces 75 as an absolute value or
// -25 as an offset, raised to the minimum: a minimum of 80 gives 80 and a minimum of -10 gives
// -10.
TEST(Profiles, FormatRules) {
    CTempInstallDir dir;
    CFakeGpus gpus;
    CQuorvaneProfiles profiles(gpus, gpus);
    struct Case {
        const char* section;
        const char* format; // nullptr: no "Format" key
        int powerMin;
        bool loads;
        int power;
    } cases[] = {
        {"Profile1", nullptr, 50, false, 100},
        {"Profile1", "1", 50, false, 100},
        {"Profile1", "0", 50, false, 100},
        {"Profile1", "2", 50, true, 130},
        {"Startup", "3", 50, true, 130},
        // The low-power slot loads without "Format" and forces its power limit.
        {"LowPowerProfile", nullptr, 50, true, 75},
        {"lowpowerprofile", "1", 50, true, 75},
        {"LowPowerProfile", nullptr, 80, true, 80},
        {"LowPowerProfile", nullptr, -50, true, -25},
        {"LowPowerProfile", nullptr, -10, true, -10},
    };
    for (const Case& c : cases) {
        SetProfileString(c.section, "Format", c.format);
        SetProfileString(c.section, "PowerLimit", "130");
        SetProfileString(c.section, "MemClk", "1100000");
        CQuorvaneContext context = AbsoluteGpu();
        SetRange(context.powerLimit, c.powerMin, 150, 100);
        // The power limit range is reset per case, because the minimum decides both the form and
        // the forced low-power value.
        EXPECT_EQ(profiles.LoadProfile(&context, c.section, FALSE, nullptr, FALSE) != FALSE, c.loads) << c.section;
        EXPECT_EQ(context.powerLimit.nPending, c.power) << c.section << " " << (c.format ? c.format : "-");
        EXPECT_EQ(context.memClock.nPending, c.loads ? 1100000 : 1000000);
        // A null key deletes the whole section, so each case starts from an empty section in the
        // same file.
        WritePrivateProfileStringA(c.section, nullptr, nullptr, GetProfilePath().c_str());
    }
}

// The text uses two hex digits per byte and must carry the full record, including the last byte.
TEST(Profiles, CurveDecoding) {
    QV_VF_CURVE curve = TestCurve(1);
    curve.bytes[QV_VF_CURVE_SIZE - 1] = 0xAB;
    std::string text = EncodeVFCurve(curve);
    ASSERT_EQ(text.size(), 6456u);
    QV_VF_CURVE decoded;
    EXPECT_TRUE(DecodeVFCurve(text.c_str(), decoded));
    EXPECT_EQ(memcmp(&decoded, &curve, sizeof(curve)), 0); // the last byte included

    // Truncated text decodes into the start of a zeroed record.
    EXPECT_TRUE(DecodeVFCurve(text.substr(0, 21).c_str(), decoded));
    for (int i = 0; i < 10; i++)
        EXPECT_EQ(decoded.bytes[i], curve.bytes[i]);
    EXPECT_EQ(decoded.bytes[10], 0);
    EXPECT_EQ(decoded.bytes[QV_VF_CURVE_SIZE - 1], 0);

    // Decoding stops at the first group that is not hexadecimal.
    EXPECT_TRUE(DecodeVFCurve("0001020304050607G8090A", decoded));
    EXPECT_EQ(decoded.bytes[7], 7);
    EXPECT_EQ(decoded.bytes[8], 0);
    EXPECT_EQ(decoded.bytes[9], 0);

    // A curve whose second field is zero is not taken, nor is a too short one.
    EXPECT_FALSE(DecodeVFCurve("11223344000000005566", decoded));
    EXPECT_FALSE(DecodeVFCurve("11223344", decoded));
    EXPECT_FALSE(DecodeVFCurve("", decoded));
}

// A short but valid curve in a profile replaces the pending curve completely. No byte of
// TestCurve(7) survives past the stored five.
TEST(Profiles, TruncatedCurveInAProfile) {
    CTempInstallDir dir;
    CFakeGpus gpus;
    CQuorvaneProfiles profiles(gpus, gpus);
    SetProfileString("Profile1", "Format", "2");
    SetProfileString("Profile1", "CoreClkBoost", "50000");
    SetProfileString("Profile1", "VFCurve", "0102030405"); // 5 bytes, second field 0x00000005
    CQuorvaneContext c = OffsetGpu();
    c.curvePending = TestCurve(7);
    ASSERT_TRUE(profiles.LoadProfile(&c, "Profile1", FALSE, nullptr, FALSE));
    EXPECT_EQ(c.coreClockBoost.nPending, 50000);
    EXPECT_EQ(c.curvePending.bytes[4], 5);
    EXPECT_EQ(c.curvePending.bytes[5], 0);
    EXPECT_EQ(c.curvePending.bytes[QV_VF_CURVE_SIZE - 1], 0);
}

// Passing a text buffer only describes the section. The context stays as it was, the host gets
// nothing, and the apply flag and external app are ignored. Millivolts are shown as volts with
// three decimals, and clocks are shown in MHz.
TEST(Profiles, DescriptionMode) {
    CTempInstallDir dir;
    CFakeGpus gpus;
    CQuorvaneProfiles profiles(gpus, gpus);
    dir.Write("Profiles\\VEN_10DE&DEV_2BB1&SUBSYS_000010DE&REV_A1&BUS_1&DEV_0&FN_0.cfg",
              "[Profile1]\r\nFormat=2\r\nExternalApp=bench.exe\r\nExternalAppCmdLine=-run 3\r\n"
              "CoreVoltage=0\r\nMemoryVoltage=1250\r\nPowerLimit=110\r\nCoreClk=2150000\r\nShaderClk=2200000\r\n"
              "MemClk=1050000\r\nFanMode=1\r\n"
              "[Profile2]\r\nFormat=2\r\nCoreVoltageBoost=25\r\nPowerLimit=-15\r\nThermalLimit=84\r\n"
              "CoreClkBoost=-75000\r\nMemClkBoost=500000\r\nFanMode=0\r\nFanSpeed=45\r\nFanMode2=1\r\n"
              "[Profile3]\r\nFormat=2\r\nCoreVoltageBoost=25\r\n");
    CQuorvaneContext absolute = AbsoluteGpu();
    const CQuorvaneContext before = absolute;
    std::string text;
    EXPECT_TRUE(profiles.LoadProfile(&absolute, "Profile1", TRUE, &text, FALSE));
    EXPECT_EQ(text, "CLI:\"bench.exe -run 3\"/Auto/1.250V/110%/2150MHz/2200MHz/1050MHz/Auto");
    EXPECT_EQ(absolute.coreClock.nPending, before.coreClock.nPending); // nothing changed
    EXPECT_TRUE(absolute.externalApp.empty());
    EXPECT_TRUE(gpus.loaded.empty());

    CQuorvaneContext offset = OffsetGpu();
    text.clear();
    // Offsets are signed. A fan in mode 0 shows its speed, and one in mode 1 shows "Auto".
    profiles.LoadProfile(&offset, "Profile2", FALSE, &text, FALSE);
    EXPECT_EQ(text, "+25%/-15%/84\xB0"
                    "C/-75MHz/+500MHz/45%/Auto");

    // An absolute unit makes the voltage offset 25 read as +0.025V. This setting persists for the
    // later descriptions.
    offset.coreVoltageBoost.dwUnit = QV_UNIT_ABSOLUTE;
    gpus.localizeMarks = TRUE;
    text.clear();
    // With localisation on, the format string passes through the hook before the value is filled
    // in.
    profiles.LoadProfile(&offset, "Profile3", FALSE, &text, TRUE);
    EXPECT_EQ(text, "[+0.025V]"); // the format went through the hook, then was filled in
    gpus.localizeMarks = FALSE;

    // The curve replaces the offset when it is not a fixed offset.
    SetProfileString("Profile2", "VFCurve", EncodeVFCurve(TestCurve(2)).c_str());
    gpus.fixedOffset = FALSE;
    text.clear();
    profiles.LoadProfile(&offset, "Profile2", FALSE, &text, FALSE);
    EXPECT_EQ(text, "+0.025V/-15%/84\xB0"
                    "C/Curve/+500MHz/45%/Auto");
}

// Each item's format is localised on its own, and the separators are added outside the hook.
TEST(Profiles, DescriptionLocalizesFormats) {
    CTempInstallDir dir;
    CFakeGpus gpus;
    gpus.localizeMarks = TRUE;
    CQuorvaneProfiles profiles(gpus, gpus);
    SetProfileString("Profile1", "Format", "2");
    SetProfileString("Profile1", "MemClk", "1050000");
    SetProfileString("Profile1", "FanMode", "1");
    CQuorvaneContext c = AbsoluteGpu();
    std::string text;
    profiles.LoadProfile(&c, "Profile1", FALSE, &text, TRUE);
    EXPECT_EQ(text, "[1050MHz]/[Auto]");
    text.clear();
    profiles.LoadProfile(&c, "Profile1", FALSE, &text, FALSE);
    EXPECT_EQ(text, "1050MHz/Auto");
}

// Contents 3 stores both hardware settings and monitoring settings in the slot.
TEST(Profiles, AllGpusLoadSaveAndSlots) {
    CTempInstallDir dir;
    CFakeGpus gpus;
    gpus.hardware = {AbsoluteGpu(), AbsoluteGpu(), AbsoluteGpu()};
    gpus.hardware[0].coreClock.nApplied = gpus.hardware[0].coreClock.nPending = 1900000;
    gpus.hardware[2].coreClock.nApplied = gpus.hardware[2].coreClock.nPending = 2000000;
    gpus.windowGpu = gpus.selected = 1;
    gpus.window = AbsoluteGpu();
    gpus.window.coreClock.nApplied = 2200000;
    gpus.contents = 3;
    CQuorvaneProfiles profiles(gpus, gpus);

    // Each GPU's file receives the slot. The window's GPU is saved from the window's applied
    // values, and the others from their hardware. The slot file records the contents, and the
    // window's GPU is selected again afterwards.
    profiles.SaveProfileSlot(4, FALSE);
    EXPECT_NE(ProfileFile(dir, 0).find("[Profile4]\r\nFormat=2"), std::string::npos);
    EXPECT_NE(ProfileFile(dir, 0).find("CoreClk=1900000"), std::string::npos);
    EXPECT_NE(ProfileFile(dir, 1).find("CoreClk=2200000"), std::string::npos);
    EXPECT_NE(ProfileFile(dir, 2).find("CoreClk=2000000"), std::string::npos);
    EXPECT_EQ(dir.Read("Profiles\\Profile4.cfg"), "[Settings]\r\nProfileContents=3\r\n");
    EXPECT_EQ(gpus.selected, 1);
    EXPECT_EQ(gpus.log, (std::vector<std::string>{"monitoring Profile4", "slot 4"}));
    EXPECT_EQ(CQuorvaneProfiles::GetSlotContents("Profile4"), 3u);

    // Loading with apply visits every GPU in ascending order, the window's GPU first.
    gpus.log.clear();
    // GPU 0's hardware changes after the save, so the load must take 1900000 from the file
    // instead.
    gpus.hardware[0].coreClock.nPending = 1000000;
    EXPECT_TRUE(profiles.LoadProfileAllGpus("Profile4", TRUE, nullptr, FALSE));
    EXPECT_EQ(gpus.appliedGpus, (std::vector<int>{1, 0, 2}));
    ASSERT_EQ(gpus.loaded.size(), 3u);
    // The window's GPU loads first, so loaded[1] is GPU 0 and loaded[2] is GPU 2.
    EXPECT_EQ(gpus.loaded[1].coreClock.nPending, 1900000);
    EXPECT_EQ(gpus.loaded[2].coreClock.nPending, 2000000);
    EXPECT_EQ(gpus.selected, 1);
    // The hardware loads are bracketed by applying/applied and pre/post, with the reread before
    // the apply ends and the monitoring settings last.
    EXPECT_EQ(gpus.log,
              (std::vector<std::string>{"applying", "pre", "post", "reread", "applied", "load monitoring Profile4"}));

    // The description is appended to the given text, covering the window's GPU and then the
    // monitoring part.
    std::string text = "Profile 4: ";
    profiles.LoadProfileAllGpus("Profile4", FALSE, &text, FALSE);
    EXPECT_EQ(text, "Profile 4: 1.100V/1.350V/0.900V/0.800V/100%/2200MHz/2100MHz/1000MHz/50%; Monitoring settings");
    text.clear();
    gpus.contents = 2;
    profiles.SaveProfileSlot(5, FALSE); // monitoring only: no hardware keys
    EXPECT_EQ(ProfileFile(dir, 1).find("[Profile5]"), std::string::npos);
    profiles.LoadProfileAllGpus("Profile5", FALSE, &text, FALSE);
    EXPECT_EQ(text, "Monitoring settings");

    // A slot re-saved without hardware settings does not bring back its old hardware keys.
    profiles.SaveProfileSlot(4, FALSE);
    gpus.loaded.clear();
    gpus.log.clear();
    EXPECT_FALSE(profiles.LoadProfileAllGpus("Profile4", TRUE, nullptr, FALSE));
    EXPECT_TRUE(gpus.loaded.empty());
    EXPECT_EQ(gpus.log, (std::vector<std::string>{"load monitoring Profile4"}))
        << "its monitoring settings still count";

    // Clearing a slot.
    gpus.contents = 1;
    // Clearing writes contents 0 and removes the slot's hardware keys from every GPU's file.
    profiles.SaveProfileSlot(4, TRUE);
    EXPECT_EQ(dir.Read("Profiles\\Profile4.cfg"), "[Settings]\r\nProfileContents=0\r\n");
    EXPECT_EQ(ProfileFile(dir, 2).find("CoreClk=2000000"), std::string::npos);
}

TEST(Profiles, DefaultCaptureAndSuspend) {
    CTempInstallDir dir;
    CFakeGpus gpus;
    gpus.hardware = {AbsoluteGpu(), OffsetGpu()};
    gpus.hardware[0].memClock.nPending = 1111000;
    gpus.hardware[1].memClockBoost.nPending = 222000;
    gpus.windowGpu = gpus.selected = 0;
    gpus.window = gpus.hardware[0];
    CQuorvaneProfiles profiles(gpus, gpus);

    // Each GPU's Defaults section comes from its hardware's pending values, and each file is then
    // marked so it is not captured again.
    profiles.CaptureDefaults();
    EXPECT_NE(ProfileFile(dir, 0).find("[Defaults]\r\nFormat=2"), std::string::npos);
    EXPECT_NE(ProfileFile(dir, 0).find("MemClk=1111000"), std::string::npos);
    EXPECT_NE(ProfileFile(dir, 1).find("MemClkBoost=222000"), std::string::npos);
    EXPECT_NE(ProfileFile(dir, 1).find("CaptureDefaults=0"), std::string::npos);
    EXPECT_EQ(gpus.selected, 0);

    // Captured once; again only on request.
    gpus.hardware[1].memClockBoost.nPending = 333000;
    // This repeat capture is skipped because the files are already marked. The request flag forces
    // a new capture.
    profiles.CaptureDefaults();
    EXPECT_NE(ProfileFile(dir, 1).find("MemClkBoost=222000"), std::string::npos);
    gpus.captureRequested = TRUE;
    profiles.CaptureDefaults();
    EXPECT_NE(ProfileFile(dir, 1).find("MemClkBoost=333000"), std::string::npos);

    // Suspend snapshots every GPU; resume applies it to every GPU and clears it.
    gpus.window.memClock.nApplied = 1234000;
    // The snapshot is taken from the window's applied values.
    profiles.OnSuspend();
    EXPECT_NE(ProfileFile(dir, 0).find("MemClk=1234000"), std::string::npos);
    gpus.window.memClock.nPending = 1000000;
    // Resume loads the snapshot with apply on every GPU in index order, then removes it. A second
    // resume therefore applies nothing.
    profiles.OnResume();
    EXPECT_EQ(gpus.window.memClock.nPending, 1234000);
    EXPECT_EQ(gpus.appliedGpus, (std::vector<int>{0, 1}));
    EXPECT_EQ(ProfileFile(dir, 0).find("MemClk=1234000"), std::string::npos);
    gpus.appliedGpus.clear();
    profiles.OnResume(); // nothing left to restore
    EXPECT_TRUE(gpus.appliedGpus.empty());

    // With the option off nothing is saved.
    SetSettingInt(QvSetting::RestoreAfterSuspendedMode, 0);
    gpus.window.memClock.nApplied = 1300000;
    profiles.OnSuspend();
    EXPECT_EQ(ProfileFile(dir, 0).find("MemClk=1300000"), std::string::npos);
}

// Every field of the table, alone on a card: saved in its own form, loaded back, described.
TEST(Profiles, EveryFieldRoundTrips) {
    CTempInstallDir dir;
    CFakeGpus gpus;
    CQuorvaneProfiles profiles(gpus, gpus);
    // Each field must have a unique key and its own control. It must be saved as exactly the text
    // Apply produced and load back. Every non-switch field must also have a description.
    for (const QV_PROFILE_FIELD& field : QvProfileFields()) {
        SCOPED_TRACE(field.lpKey);
        EXPECT_EQ(QvFindProfileField(field.lpKey), &field) << "another field has the same key";
        for (const QV_PROFILE_FIELD& other : QvProfileFields())
            if (&other != &field && field.pControl)
                EXPECT_NE(other.pControl, field.pControl) << "shares its value with " << other.lpKey;
        std::string section = std::string("Only") + field.lpKey;
        CQuorvaneContext saved = profile_samples::ContextFor(field);
        std::string text = profile_samples::Apply(saved, field);
        profiles.SaveProfile(&saved, section.c_str(), FALSE);
        EXPECT_EQ(GetProfileString(section.c_str(), field.lpKey, "(none)"), text);

        CQuorvaneContext loaded = profile_samples::ContextFor(field);
        EXPECT_TRUE(profiles.LoadProfile(&loaded, section.c_str(), FALSE, nullptr, FALSE));
        profile_samples::ExpectLoaded(loaded, field);

        std::string description;
        EXPECT_TRUE(profiles.LoadProfile(&loaded, section.c_str(), FALSE, &description, FALSE));
        if (field.unit != QV_PROFILE_UNIT_SWITCH)
            EXPECT_FALSE(description.empty());
    }
}

TEST(Profiles, OneGpuLoadAndSaveLeaveTheOthersAlone) {
    CTempInstallDir dir;
    CFakeGpus gpus;
    gpus.hardware = {AbsoluteGpu(), AbsoluteGpu(), AbsoluteGpu()};
    gpus.hardware[2].coreClock.nApplied = gpus.hardware[2].coreClock.nPending = 2000000;
    gpus.windowGpu = gpus.selected = 1;
    gpus.window = AbsoluteGpu();
    gpus.window.coreClock.nApplied = 2200000;
    CQuorvaneProfiles profiles(gpus, gpus);

    // Another GPU: its own file only, read from its hardware; the window's GPU selected again.
    profiles.SaveProfileGpu(2, "ApplicationProfilePrevious", FALSE);
    EXPECT_NE(ProfileFile(dir, 2).find("[ApplicationProfilePrevious]\r\nFormat=2"), std::string::npos);
    EXPECT_NE(ProfileFile(dir, 2).find("CoreClk=2000000"), std::string::npos);
    EXPECT_EQ(ProfileFile(dir, 0), "");
    EXPECT_EQ(ProfileFile(dir, 1), "");
    EXPECT_EQ(gpus.selected, 1);
    // The window's GPU: its context's applied values.
    profiles.SaveProfileGpu(1, "ApplicationProfilePrevious", FALSE);
    EXPECT_NE(ProfileFile(dir, 1).find("CoreClk=2200000"), std::string::npos);

    // Loading applies to that GPU alone, without the multi-GPU bracket.
    gpus.hardware[2].coreClock.nPending = 1000000;
    // Loading one GPU applies only that GPU and logs nothing, so there is no applying/pre/post
    // bracket.
    EXPECT_TRUE(profiles.LoadProfileGpu(2, "ApplicationProfilePrevious", TRUE));
    EXPECT_EQ(gpus.appliedGpus, (std::vector<int>{2}));
    ASSERT_EQ(gpus.loaded.size(), 1u);
    EXPECT_EQ(gpus.loaded[0].coreClock.nPending, 2000000);
    EXPECT_EQ(gpus.selected, 1);
    EXPECT_TRUE(gpus.log.empty());
    // Nothing stored for GPU 0, and no GPU 3.
    EXPECT_FALSE(profiles.LoadProfileGpu(0, "ApplicationProfilePrevious", TRUE));
    EXPECT_FALSE(profiles.LoadProfileGpu(3, "ApplicationProfilePrevious", TRUE));
    EXPECT_EQ(gpus.appliedGpus, (std::vector<int>{2}));

    // A slot saved without hardware settings loads nothing on one GPU either.
    dir.Write("Profiles\\Profile6.cfg", "[Settings]\r\nProfileContents=2\r\n");
    // GPU 2 is selected so that the key goes into GPU 2's file. The slot file's contents 2 then
    // blocks the load anyway.
    gpus.selected = 2;
    SetProfileString("Profile6", "CoreClk", "1500000");
    gpus.selected = 1;
    EXPECT_FALSE(profiles.LoadProfileGpu(2, "Profile6", TRUE));
    EXPECT_EQ(gpus.loaded.size(), 1u);
}
