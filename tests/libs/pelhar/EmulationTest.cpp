// The physical model over simulated time, the emulator file (round trip, corrupt and missing
// files) and software fan control.
#include "PelharTestUtil.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {
// A card under constant full load (or the given load pattern), two fans, a curve, limits.
std::string TestCard(const char* load = "100", const char* extra = "") {
    // Builds the emulator file: an [Emulator] header with format and GPU count, then one [GPU0]
    // section. Range keys list minimum, maximum and current value, as PowerLimit=50,120,100 shows,
    // and swapping the first two is rejected below. Each FanN key ends in the fan's RPM at 100 %,
    // and curve points must rise.
    std::string s = "[Emulator]\nFormat=1\nGpuCount=1\n[GPU0]\n"
                    "Identifier=VEN_10DE&DEV_1234&SUBSYS_00001234&REV_A1&BUS_5&DEV_0&FN_0\n"
                    "Desc=Test card\nCoreClockBoost=-500000,500000,0\nMemoryClockBoost=-500000,500000,0\n"
                    "PowerLimit=50,120,100\nThermalLimit=60,90,85\nBaseCoreClock=1600000\nLoadVoltage=1000\n"
                    "MaxVoltage=1000\nCoreVoltageBoost=0,100,0\n"
                    "CurvePoint0=700,1000\nCurvePoint1=800,1200\nCurvePoint2=900,1400\nCurvePoint3=1000,"
                    "1600\nCurvePoint4=1100,1700\n"
                    "Fans=2\nFan0=30,100,3000\nFan1=30,100,2000\nBoardPower=350\nIdlePower=20\n"
                    "ThermalResistance=0.10,0.25\nThermalTimeConstant=8\nPerfLimits=0,1,2,3,4\n"
                    "Sensors=GpuTemperature,CoreClock,MemoryClock,CoreVoltage,Power,RelPower,GpuUsage\n";
    // Keys in extra come after the stock ones. The tests below rely on a repeated key, such as
    // ThermalResistance or PowerLimit, replacing the earlier value.
    s += std::string("LoadPattern=") + load + "\n" + extra;
    return s;
}

// Writes the text as the NVIDIA emulator file in a fresh temporary folder and puts the HAL on
// manual emulation time. Simulated time then moves only through StepEmulation; SetTimestamp alone
// does not advance it.
struct OneCard {
    CTempFolder folder;
    CTestHAL hal;
    explicit OneCard(const std::string& text) {
        hal.nvapiPath = folder.File("NVAPIEmulator.cfg");
        hal.atiadlPath = folder.File("ATIADLEmulator.cfg"); // absent: that layer finds nothing
        WriteText(hal.nvapiPath, text);
        hal.EnableManualEmulationTime(TRUE);
    }
};
} // namespace

TEST(Emulation, ReadingsFollowSettingsOverSimulatedTime) {
    OneCard c(TestCard());
    CHAL& hal = c.hal;
    ASSERT_TRUE(hal.Init(0, TRUE, TRUE));
    hal.SetFanSpeed(0, FALSE, 60);
    hal.SetFanSpeed(1, FALSE, 60);
    // Two simulated minutes let the temperature settle before it is kept as the hot reading.
    hal.StepEmulation(120000);
    // Full load at the stock curve: the top point allowed by the voltage limit (1000 mV).
    EXPECT_EQ(1600000u, hal.GetHwCoreClock());
    // 1000 mV is both LoadVoltage and MaxVoltage. The card therefore stops at
    // CurvePoint3=1000,1600 and reports the voltage limit, not the power limit.
    EXPECT_EQ(1000u, hal.GetCurrentGpuVoltage());
    EXPECT_EQ(100u, hal.GetHwGpuUsage());
    EXPECT_TRUE(hal.IsPerfLimitActive(HAL_PERF_LIMIT_VOLTAGE));
    EXPECT_FALSE(hal.IsPerfLimitActive(HAL_PERF_LIMIT_POWER));
    DWORD stockPower = hal.GetHwPower();
    LONG hot = hal.GetHwGpuTemperature();

    // An offset raises the clock and the power at once.
    ASSERT_TRUE(hal.SetClockBoost(100000, 0));
    // Clock readings are curve frequencies times 1000, so the 100000 offset lifts 1600000 to
    // 1700000.
    EXPECT_EQ(1700000u, hal.GetHwCoreClock());
    EXPECT_GT(hal.GetHwPower(), stockPower);

    // A low power limit pulls the card down the curve and flags the limit.
    ASSERT_TRUE(hal.SetPowerLimit(50));
    EXPECT_LT(hal.GetHwCoreClock(), 1600000u);
    EXPECT_TRUE(hal.IsPerfLimitActive(HAL_PERF_LIMIT_POWER));
    // 175000 is half of BoardPower=350 times 1000, allowed 1000 of slack; relative power may not
    // pass 51 %.
    EXPECT_LE(hal.GetHwPower(), 175000u + 1000u);
    EXPECT_LE(hal.GetCurrentRelPower(), 51);

    // Less power and more fan cool the card, with inertia: part of the way after 2 s.
    hal.SetFanSpeed(0, FALSE, 100);
    hal.SetFanSpeed(1, FALSE, 100);
    // After only 2 s the temperature has started to fall. The further 120 s then shows it ending
    // more than 3 degrees lower.
    hal.StepEmulation(2000);
    LONG after2s = hal.GetHwGpuTemperature();
    EXPECT_LT(after2s, hot);
    hal.StepEmulation(120000);
    LONG settled = hal.GetHwGpuTemperature();
    EXPECT_LT(settled, after2s - 3);
    // Tachometers follow the fans: RPM at 100 % is the fan's maximum.
    EXPECT_EQ(100u, hal.GetHwFanSpeed(0));
    // Each fan's RPM at 100 % is the last value of its FanN key: 3000 for fan 0, 2000 for fan 1.
    EXPECT_EQ(3000u, hal.GetHwFanSpeedRPM(0));
    EXPECT_EQ(2000u, hal.GetHwFanSpeedRPM(1));
}

TEST(Emulation, TachometerSlewsTowardsTheSetSpeed) {
    OneCard c(TestCard("0"));
    CHAL& hal = c.hal;
    ASSERT_TRUE(hal.Init(0, TRUE, TRUE));
    hal.SetFanSpeed(0, FALSE, 30);
    hal.StepEmulation(10000);
    // 30 % of fan 0's 3000 RPM is 900 once 10 s have passed; 80 % would be 2400.
    EXPECT_EQ(900u, hal.GetHwFanSpeedRPM(0));
    hal.SetFanSpeed(0, FALSE, 80);
    hal.StepEmulation(1000);
    // One second after the change the reading lies between 900 and 2400 rather than jumping to the
    // new speed.
    DWORD midway = hal.GetHwFanSpeedRPM(0);
    EXPECT_GT(midway, 900u);
    EXPECT_LT(midway, 2400u);
    hal.StepEmulation(5000);
    EXPECT_EQ(2400u, hal.GetHwFanSpeedRPM(0));
}

TEST(Emulation, ThermalLimitThrottlesWhenReached) {
    // Weak cooling: the card would settle far above its thermal limit.
    OneCard c(TestCard("100", "ThermalResistance=0.20,0.40\n"));
    CHAL& hal = c.hal;
    ASSERT_TRUE(hal.Init(0, TRUE, TRUE));
    // 70 is well inside ThermalLimit's 60..90 range; the check below allows 3 degrees of overshoot
    // (73).
    hal.SetThermalLimit(70);
    hal.SetFanSpeed(0, FALSE, 30);
    hal.SetFanSpeed(1, FALSE, 30);
    // Five simulated minutes at minimum fan speed give the card time to reach the limit and
    // throttle.
    hal.StepEmulation(300000);
    EXPECT_TRUE(hal.IsPerfLimitActive(HAL_PERF_LIMIT_TEMPERATURE));
    EXPECT_LT(hal.GetHwCoreClock(), 1600000u);
    EXPECT_LE(hal.GetHwGpuTemperature(), 73);
}

TEST(Emulation, IdleLoadDropsClocksAndFlagsNoLoad) {
    OneCard c(TestCard("0"));
    CHAL& hal = c.hal;
    ASSERT_TRUE(hal.Init(0, TRUE, TRUE));
    hal.StepEmulation(1000);
    EXPECT_EQ(320000u, hal.GetHwCoreClock()) << "a fifth of the base clock";
    // With LoadPattern=0 the card has no work, so the no-load limit is the one flagged.
    EXPECT_TRUE(hal.IsPerfLimitActive(HAL_PERF_LIMIT_NO_LOAD));
    EXPECT_EQ(0u, hal.GetHwGpuUsage());
}

// A card whose load comes from the 3D application works while the host reports one running and
// idles when it reports none; while nothing is reported, and on other cards, the pattern rules.
TEST(Emulation, LoadFollowsTheReported3DApplication) {
    OneCard c(TestCard("50", "LoadFrom3DApplication=92\n"));
    CHAL& hal = c.hal;
    ASSERT_TRUE(hal.Init(0, TRUE, TRUE));
    // Each step gives the state reported to the HAL and the usage band expected after a minute.
    // State -1 (nothing reported) keeps the 50 % pattern, 1 gives about the configured 92 %, and 0
    // idles near zero.
    const struct {
        int state;
        DWORD minUsage, maxUsage;
    } steps[] = {{-1, 48, 52}, {1, 89, 95}, {0, 0, 4}, {1, 89, 95}, {-1, 48, 52}};
    DWORD idleClock = 0, idleTemperature = 0;
    for (const auto& s : steps) {
        hal.Set3DApplicationState(s.state);
        hal.StepEmulation(60000);
        DWORD usage = hal.GetHwGpuUsage();
        EXPECT_GE(usage, s.minUsage) << s.state;
        EXPECT_LE(usage, s.maxUsage) << s.state;
        // The idle step's clock and temperature are kept for comparison with a final running step.
        if (s.state == 0) {
            idleClock = hal.GetHwCoreClock();
            idleTemperature = (DWORD)hal.GetHwGpuTemperature();
        }
    }
    // Going from the last step back to a running application for a minute must lift both readings
    // above the idle ones.
    hal.Set3DApplicationState(1);
    hal.StepEmulation(60000);
    EXPECT_GT(hal.GetHwCoreClock(), idleClock) << "clocks rise with the game";
    EXPECT_GT((DWORD)hal.GetHwGpuTemperature(), idleTemperature) << "and the card warms up";

    // Written back by the emulator builder.
    ASSERT_TRUE(hal.BuildEmulator());
    EXPECT_NE(ReadText(c.hal.nvapiPath).find("LoadFrom3DApplication=92"), std::string::npos);

    // A card without the key keeps its pattern whatever is reported.
    OneCard plain(TestCard("50"));
    ASSERT_TRUE(plain.hal.Init(0, TRUE, TRUE));
    // State 0 reports no application, yet the card without the key still runs its 50 % pattern.
    plain.hal.Set3DApplicationState(0);
    plain.hal.StepEmulation(60000);
    EXPECT_GE(plain.hal.GetHwGpuUsage(), 48u);
}

TEST(Emulation, TimestampsAdvanceTheModelInAutomaticMode) {
    // LoadPattern=0,100 with LoadPatternStep=1000 gives 0 % usage for the first second and 100 %
    // after it.
    OneCard c(TestCard("0,100", "LoadPatternStep=1000\n"));
    CHAL& hal = c.hal;
    ASSERT_TRUE(hal.Init(0, TRUE, TRUE));
    // In automatic mode the difference between successive SetTimestamp values advances the model.
    hal.EnableManualEmulationTime(FALSE);
    hal.SetTimestamp(5000);
    EXPECT_EQ(0u, hal.GetEmulationTime()) << "the first timestamp only sets the origin";
    hal.SetTimestamp(6500);
    EXPECT_EQ(1500u, hal.GetEmulationTime());
    EXPECT_EQ(100u, hal.GetHwGpuUsage()) << "the load pattern moved on";
    hal.SetTimestamp(6000); // a clock going backwards does not rewind the card
    EXPECT_EQ(1500u, hal.GetEmulationTime());
    hal.EnableManualEmulationTime(TRUE);
    // Back in manual mode the timestamp is still stored, but the model does not move.
    hal.SetTimestamp(9000);
    EXPECT_EQ(1500u, hal.GetEmulationTime());
    EXPECT_EQ(9000u, hal.GetTimestamp());
}

TEST(Emulation, ACardIsLostForItsLostTimeAndComesBack) {
    OneCard c(TestCard("50", "LostTime=3000,2000\n"));
    CHAL& hal = c.hal;
    ASSERT_TRUE(hal.Init(0, TRUE, TRUE));
    // With LostTime=3000,2000 the card is present at 2999 ms and GPU 0 is lost from 3000 ms to
    // 4999 ms. At 5000 ms it is back and stays back; -1 means no GPU is lost.
    struct {
        DWORD step;
        int lost;
    } timeline[] = {{2999, -1}, {1, 0}, {1999, 0}, {1, -1}, {60000, -1}};
    DWORD t = 0;
    for (const auto& p : timeline) {
        hal.StepEmulation(p.step);
        t += p.step;
        EXPECT_EQ(p.lost, hal.GetLostGpu()) << "at " << t << " ms";
        EXPECT_EQ(p.lost >= 0, hal.IsLost() != 0) << "at " << t << " ms";
    }
    // The window survives a rebuilt emulator file; a bad value leaves no card.
    ASSERT_TRUE(hal.BuildEmulator());
    EXPECT_NE(std::string::npos, ReadText(c.hal.nvapiPath).find("LostTime=3000,2000"));
    OneCard bad(TestCard("50", "LostTime=3000\n"));
    // Init may fail or succeed with zero GPUs; either way a single-value LostTime must leave no
    // GPU.
    EXPECT_FALSE(bad.hal.Init(0, TRUE, TRUE) && bad.hal.GetGpuCount() > 0);
}

TEST(Emulation, BuildEmulatorThenInitReproducesTheState) {
    DefaultGpus g;
    CTestHAL& hal = g.hal;
    ASSERT_TRUE(hal.Init(0, TRUE, TRUE));
    // GPU 0 and GPU 2 are changed through many setters so the rebuilt file must carry each kind of
    // state. That covers limits, fan mode, a shaped curve with a power tuple, memory offset, a
    // property, I2C bytes, absolute clocks and voltage.
    hal.SetPowerLimit(107);
    hal.SetThermalLimit(88 | HAL_THERMAL_PRIORITIZE);
    hal.SetFanSpeed(1, FALSE, 55);
    VOLTAGE_FREQUENCY_CURVE_DESC curve;
    hal.GetVoltageFrequencyCurve(&curve);
    for (DWORD i = 0; i < curve.dwPointCount; i++)
        curve.points[i].fFrequencyOffset = (float)i * 7.5f;
    curve.dwTupleFlags = VF_CURVE_TUPLES_POWER;
    curve.dwPowerTupleCount = 1;
    curve.powerTuples[0] = {95.0f, 1, -45.0f, 5};
    hal.SetVoltageFrequencyCurve(&curve);
    // Passing back the current core offset changes only the memory offset; CurveSetAndReadBack
    // shows that re-applying the same offset keeps a shaped curve.
    hal.SetClockBoost(hal.GetCoreClockBoost(), 750000);
    hal.SetProperty("ResizableBAR", "0");
    BYTE w[2] = {0x5A, 0xA5};
    hal.I2CWrite(2, 0x20, 0x40, w, 2);
    hal.SelectGpu(2);
    hal.SetClocks(2400000, 0, 2100000, FALSE);
    hal.SetGpuVoltage(1100);
    // 30 s of simulated time warm the card, so the rebuilt file must also restore a temperature,
    // not only settings.
    hal.StepEmulation(30000);
    LONG temperature = hal.GetHwGpuTemperature();
    ASSERT_TRUE(hal.BuildEmulator());

    // A second HAL reads the files just written, with manual time so no time passes before the
    // comparisons.
    CTestHAL again;
    again.nvapiPath = hal.nvapiPath;
    again.atiadlPath = hal.atiadlPath;
    again.EnableManualEmulationTime(TRUE);
    ASSERT_TRUE(again.Init(0, TRUE, TRUE));
    ASSERT_EQ(3, again.GetGpuCount());
    // No messages means the rebuilt file loaded without any complaint.
    EXPECT_TRUE(again.messages.empty());
    EXPECT_EQ(107, again.GetPowerLimit());
    EXPECT_EQ(88, again.GetThermalLimit());
    EXPECT_TRUE(again.GetThermalPrioritize());
    DWORD speed = 0;
    BOOL isAuto = TRUE;
    again.GetFanSpeed(1, &speed, &isAuto);
    EXPECT_EQ(55u, speed);
    EXPECT_FALSE(isAuto);
    VOLTAGE_FREQUENCY_CURVE_DESC back;
    again.GetVoltageFrequencyCurve(&back);
    // Compared with GPU 0's stored emulation curve when GetGpu(0) returns a GPU, and with the
    // locally edited copy otherwise.
    EXPECT_EQ(0, memcmp(&back, hal.GetGpu(0) ? &hal.GetGpu(0)->GetEmulation().Settings().curve : &curve, sizeof(back)));
    EXPECT_EQ(750000, again.GetMemoryClockBoost());
    char value[16];
    again.GetProperty("ResizableBAR", nullptr, value, sizeof(value));
    EXPECT_STREQ("0", value);
    BYTE r[2] = {};
    ASSERT_TRUE(again.I2CRead(2, 0x20, 0x40, r, 2));
    EXPECT_EQ(0, memcmp(r, w, 2));
    again.SelectGpu(1);
    EXPECT_EQ(100, again.GetPowerLimit()) << "GPU 1 kept its own state";
    again.SelectGpu(2);
    EXPECT_EQ(2400000u, again.GetCoreClock());
    EXPECT_EQ(2100000u, again.GetMemoryClock());
    EXPECT_EQ(1100u, again.GetGpuVoltage());
    // The temperature read right after Init must equal the one read before BuildEmulator.
    EXPECT_EQ(temperature, again.GetHwGpuTemperature());
}

TEST(Emulation, BuildEmulatorWithoutGpusWritesNothing) {
    CTempFolder folder;
    CTestHAL hal;
    hal.nvapiPath = folder.File("NVAPIEmulator.cfg");
    hal.atiadlPath = folder.File("ATIADLEmulator.cfg");
    WriteText(hal.nvapiPath, ShippedFile("NVAPIEmulator.cfg"));
    hal.EnableEmulator(FALSE); // as the /be tool does: no driver here, so no GPUs
    EXPECT_FALSE(hal.Init(0, TRUE, TRUE));
    EXPECT_EQ(0, hal.GetGpuCount());
    // BuildEmulator fails when there is no GPU to write.
    EXPECT_FALSE(hal.BuildEmulator());
    EXPECT_EQ(ShippedFile("NVAPIEmulator.cfg"), ReadText(hal.nvapiPath)) << "the shipped emulation survives";
    EXPECT_FALSE(std::filesystem::exists(hal.atiadlPath));
}

TEST(Emulation, CorruptOrMissingFilesGiveNoGpus) {
    std::string good = TestCard();
    // Each case damages one thing: the header, format, GPU count against sections, identifier, a
    // range, a number, curve order, fan or I2C counts, line placement, saved state or a value
    // bound. The binary case passes its length of 7, so the embedded zero bytes stay in the
    // string.
    struct CASE {
        const char* what;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"binary", std::string("\x7f"
                               "ELF\0\0\x01",
                               7)},
        {"no header", good.substr(good.find("[GPU0]"))},
        {"wrong format", "[Emulator]\nFormat=2\nGpuCount=1\n" + good.substr(good.find("[GPU0]"))},
        {"missing section", "[Emulator]\nFormat=1\nGpuCount=2\n" + good.substr(good.find("[GPU0]"))},
        {"bad identifier", TestCard("100", "Identifier=VEN_10DE&DEV_12\n")},
        {"range upside down", TestCard("100", "PowerLimit=120,50,100\n")},
        {"bad number", TestCard("100", "BoardPower=lots\n")},
        {"curve out of order", TestCard("100", "CurvePoint2=750,1300\n")},
        {"too many fans", TestCard("100", "Fans=7\n")},
        {"I2C device off the buses", TestCard("100", "I2CBuses=1\nI2CDevice0=3,20h\n")},
        {"line outside a section", "Format=1\n" + good},
        {"state not fitting the curve", TestCard("100", "State.CurveOffsets=1,2\n")},
        {"huge count", "[Emulator]\nFormat=1\nGpuCount=99999999999\n"},
        {"3D application load over 100", TestCard("100", "LoadFrom3DApplication=101\n")},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        // Any one fault rejects the whole file: Init fails, no GPU is listed and exactly one
        // message is logged.
        OneCard card(c.text);
        EXPECT_FALSE(card.hal.Init(0, TRUE, TRUE));
        EXPECT_EQ(0, card.hal.GetGpuCount());
        EXPECT_EQ(1u, card.hal.messages.size()) << "a damaged file is reported once";
        // Every per-GPU call is harmless without a GPU.
        EXPECT_EQ(0u, card.hal.GetHwCoreClock());
        // -1 addresses the selected GPU, and with none present the string comes back empty.
        EXPECT_STREQ("", card.hal.GetHardwareString(-1, 1));
        EXPECT_FALSE(card.hal.SetMultiGpuPowerLimit(100));
        EXPECT_EQ(HAL_NO_VALUE, card.hal.GetGpuTemperature(0));
    }

    CTempFolder folder;
    CTestHAL missing;
    // Neither path exists, so both layers find nothing.
    missing.nvapiPath = folder.File("none.cfg");
    missing.atiadlPath = folder.File("neither.cfg");
    EXPECT_FALSE(missing.Init(0, TRUE, TRUE));
    EXPECT_TRUE(missing.messages.empty()) << "a missing file is not an error";
}

TEST(Emulation, SoftwareFanControlFollowsTheCurveWithHysteresis) {
    OneCard c(TestCard("100"));
    CHAL& hal = c.hal;
    ASSERT_TRUE(hal.Init(0, TRUE, TRUE));
    CGpuEmulation& emu = hal.GetGpu(0)->GetEmulation();
    CFanSpeedCurve curve;
    // Linear between (40 °C, 30 %) and (80 °C, 90 %), which is 1.5 % per degree: 60 °C gives 30 +
    // 20 × 1.5 = 60 %.
    ASSERT_TRUE(curve.AddNode(40, 30));
    ASSERT_TRUE(curve.AddNode(80, 90));
    ASSERT_TRUE(hal.SetSwAutoFanSpeedCurve(0, &curve, 0, FALSE));
    const DWORD flags = 4u << 24; // 4 degrees of hysteresis for linear curves
    // Writes a temperature straight into the model through RestoreState, keeping the current
    // settings, so no simulated time has to pass.
    auto setTemperature = [&](float t) {
        GPU_EMULATION_SETTINGS s = emu.Settings();
        emu.RestoreState(s, t);
    };
    // This timestamp is what GetLastSwFanSpeedUpdateTime reports after the next update.
    hal.SetTimestamp(777);
    setTemperature(60);
    hal.OnSwAutoFanSpeedControl(flags, TRUE);
    DWORD speed = 0;
    hal.GetFanSpeed(0, &speed);
    EXPECT_EQ(60u, speed);
    hal.GetFanSpeed(1, &speed);
    EXPECT_EQ(60u, speed) << "fan synchronisation drives every fan from fan 1's curve";
    EXPECT_EQ(777u, hal.GetLastSwFanSpeedUpdateTime());

    setTemperature(57.5f); // within the hysteresis: no change
    hal.OnSwAutoFanSpeedControl(flags, TRUE);
    hal.GetFanSpeed(0, &speed);
    EXPECT_EQ(60u, speed);
    // 55.5 is 4.5 below 60, past the 4-degree hysteresis, so the curve applies: 30 + 15.5 × 1.5 =
    // 53.25, read back as 53.
    setTemperature(55.5f);
    hal.OnSwAutoFanSpeedControl(flags, TRUE);
    hal.GetFanSpeed(0, &speed);
    EXPECT_EQ(53u, speed);

    // Releasing the curve gives the fan back to the card.
    ASSERT_TRUE(hal.SetSwAutoFanSpeedCurve(0, nullptr, 0, TRUE));
    EXPECT_TRUE(hal.IsFanSpeedAuto(0));
}

TEST(FanCurveRecord, ImportValidatesAndExportRoundTrips) {
    CFanSpeedCurve c;
    c.AddNode(30, 40);
    c.AddNode(50, 50);
    c.AddNode(80, 80);
    c.SetStepMode(1);
    FAN_SPEED_CURVE_DESC d;
    ASSERT_TRUE(c.Export(&d));
    CFanSpeedCurve back;
    ASSERT_TRUE(back.Import(&d));
    EXPECT_EQ(3, back.GetNodeCount());
    EXPECT_EQ(1, back.GetStepMode());
    EXPECT_FLOAT_EQ(40, back.Calc(45)) << "step mode holds the node's speed";
    // In linear mode 40 lies halfway between (30, 40) and (50, 50), giving 45; above the last node
    // the speed stays at that node's 80.
    back.SetStepMode(0);
    EXPECT_FLOAT_EQ(45, back.Calc(40));
    EXPECT_FLOAT_EQ(80, back.Calc(120));

    FAN_SPEED_CURVE_DESC zero;
    memset(&zero, 0, sizeof(zero));
    EXPECT_FALSE(back.Import(&zero));
    EXPECT_EQ(3, back.GetNodeCount()) << "a rejected record leaves the curve alone";
    d.nodes[1].fTemperature = 20; // out of order
    EXPECT_FALSE(back.Import(&d));
    d.nodes[1].fTemperature = 50;
    // With the order restored, only the speed of 140 can cause the next rejection.
    d.nodes[2].fFanSpeed = 140;
    EXPECT_FALSE(back.Import(&d));
}
