// The contract the program relies on, exercised against the shipped default GPUs.
#include "Doskor.h"
#include "PelharTestUtil.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {
// Identifiers of the three shipped default GPUs: two NVIDIA cards on buses 1 and 2 and an AMD card
// on bus 3. The part before &BUS is what HAL_HWSTRING_SHORT returns.
const char* kNv0 = "VEN_10DE&DEV_2204&SUBSYS_147D10DE&REV_A1&BUS_1&DEV_0&FN_0";
const char* kNv1 = "VEN_10DE&DEV_2204&SUBSYS_147D10DE&REV_A1&BUS_2&DEV_0&FN_0";
const char* kAmd = "VEN_1002&DEV_73BF&SUBSYS_0E3A1002&REV_C1&BUS_3&DEV_0&FN_0";

// Each test gets a fresh fixture with newly initialised default GPUs, so state changed in one test
// never reaches another.
class HALContract : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(g.hal.Init(0, TRUE, TRUE)); }
    DefaultGpus g;
    // A reference to the same HAL, used by tests written against the base CHAL interface.
    CHAL& hal = g.hal;
};
} // namespace

TEST_F(HALContract, EnumeratesTheDefaultGpusWithTheirIdentity) {
    ASSERT_EQ(3, hal.GetGpuCount());
    EXPECT_STREQ(kNv0, hal.GetHardwareString(0, HAL_HWSTRING_IDENTIFIER));
    EXPECT_STREQ(kNv1, hal.GetHardwareString(1, HAL_HWSTRING_IDENTIFIER));
    EXPECT_STREQ(kAmd, hal.GetHardwareString(2, HAL_HWSTRING_IDENTIFIER));
    EXPECT_STREQ("VEN_10DE&DEV_2204&SUBSYS_147D10DE&REV_A1", hal.GetHardwareString(0, HAL_HWSTRING_SHORT));
    // Index 3 is one past the last GPU and gives an empty string; GetGpuHandle(7) likewise gives
    // 0.
    EXPECT_STREQ("", hal.GetHardwareString(3, HAL_HWSTRING_IDENTIFIER));
    EXPECT_EQ(2, hal.GetNVIDIACount());
    EXPECT_TRUE(hal.IsNVIDIA(1));
    EXPECT_TRUE(hal.IsAMD(2));
    EXPECT_NE(hal.GetGpuHandle(0), hal.GetGpuHandle(1));
    EXPECT_EQ(0u, hal.GetGpuHandle(7));

    ASSERT_TRUE(hal.SelectGpu(2));
    EXPECT_STREQ("AMD Radeon RX 6800 XT", hal.GetDeviceStr());
    EXPECT_STREQ("Navi 21", hal.GetCoreFamilyStr());
    EXPECT_STREQ("23.11.1", hal.GetDriverStr());
    EXPECT_STREQ("113-D4120100-100", hal.GetVBIOSVersionStr());
    EXPECT_STREQ("GDDR6", hal.GetMemoryTypeStr());
    EXPECT_EQ(16384u, hal.GetOnboardMemory());
    BYTE loc[3] = {};
    // The location's first byte is the bus number, 3, matching BUS_3 in the AMD identifier.
    ASSERT_TRUE(hal.GetGpu(2)->GetLocation(loc));
    EXPECT_EQ(3, loc[0]);
}

TEST_F(HALContract, SelectionRulesAndSimilarGpus) {
    EXPECT_EQ(0, hal.GetSelectedGpu());
    EXPECT_TRUE(hal.SelectGpu(1));
    EXPECT_TRUE(hal.SelectGpu(-1)); // -1: the selected GPU
    EXPECT_EQ(1, hal.GetSelectedGpu());
    EXPECT_STREQ(kNv1, hal.GetHardwareString(-1, HAL_HWSTRING_IDENTIFIER));
    // Out-of-range selections fail and leave GPU 1 selected.
    EXPECT_FALSE(hal.SelectGpu(3));
    EXPECT_FALSE(hal.SelectGpuFast(-2));
    EXPECT_EQ(1, hal.GetSelectedGpu());

    // Similarity is judged against the selected GPU. The two identical NVIDIA cards match, and the
    // AMD card matches neither.
    EXPECT_TRUE(hal.IsSimilarGpu(0));
    EXPECT_TRUE(hal.IsSimilarGpu(1));
    EXPECT_FALSE(hal.IsSimilarGpu(2));
    EXPECT_TRUE(hal.HasSimilarGpus());
    hal.SelectGpu(2);
    EXPECT_FALSE(hal.IsSimilarGpu(0));
    EXPECT_FALSE(hal.HasSimilarGpus());
}

TEST_F(HALContract, FastSelectionKeepsTheSavedStateAndFullSelectionRefreshesIt) {
    // The state is saved while GPU 1 is still accessible, before the card is switched off inside
    // the emulation.
    hal.SaveAccessibilityState();
    // The card goes to sleep after the polling pass saved its state.
    hal.GetGpu(1)->GetEmulation().Desc().bAccessible = FALSE;
    ASSERT_TRUE(hal.SelectGpuFast(1));
    EXPECT_TRUE(hal.GetAccessibilityState());
    ASSERT_TRUE(hal.SelectGpu(1));
    EXPECT_FALSE(hal.GetAccessibilityState());
    // GPU 0 was never made inaccessible, so its full selection reports it accessible.
    hal.SelectGpu(0);
    EXPECT_TRUE(hal.GetAccessibilityState());
}

TEST_F(HALContract, CapabilitiesAndRangesOfOffsetAndAbsoluteCards) {
    // GPU 0: offsets, curve, limits, two fans; no absolute clocks or voltages.
    EXPECT_FALSE(hal.IsCoreClockControlSupported());
    EXPECT_TRUE(hal.IsCoreClockBoostControlSupported());
    // -1000000..1500000 corresponds to curve offsets of -1000..1500; CurveSetAndReadBack shows
    // 4000 clamped to 1500.
    EXPECT_EQ(-1000000, hal.GetCoreClockBoostMin());
    EXPECT_EQ(1500000, hal.GetCoreClockBoostMax());
    EXPECT_TRUE(hal.IsMemoryClockBoostControlSupported());
    EXPECT_TRUE(hal.IsVoltageFrequencyCurveControlSupported());
    EXPECT_FALSE(hal.IsGpuVoltageControlSupported());
    EXPECT_TRUE(hal.IsGpuVoltageBoostControlSupported());
    EXPECT_EQ((DWORD)HAL_VOLTAGE_BOOST_UNITS_PERCENT, hal.GetGpuVoltageBoostUnits());
    EXPECT_TRUE(hal.IsPowerLimitControlSupported());
    EXPECT_EQ(100, hal.GetDefaultPowerLimit());
    // The power limit is in percent, with 29..114 around the default of 100.
    EXPECT_EQ(29, hal.GetPowerLimitMin());
    EXPECT_EQ(114, hal.GetPowerLimitMax());
    EXPECT_TRUE(hal.IsThermalLimitControlSupported());
    EXPECT_TRUE(hal.IsThermalPrioritizeSupported());
    EXPECT_EQ(83, hal.GetThermalLimit());
    EXPECT_EQ(2, hal.GetFanCount());
    EXPECT_EQ(30u, hal.GetFanSpeedMin(1));
    EXPECT_TRUE(hal.IsHwGpuTemperatureReportingSupported(1));
    EXPECT_FALSE(hal.IsHwGpuTemperatureReportingSupported(2));
    EXPECT_FALSE(hal.IsVrmTemperatureReportingSupported());
    EXPECT_TRUE(hal.IsPerfLimitSupported(HAL_PERF_LIMIT_POWER));
    EXPECT_FALSE(hal.IsPerfLimitSupported(HAL_PERF_LIMIT_SLI_SYNC));
    EXPECT_TRUE(hal.IsDomainClockReportingSupported(HAL_CLOCK_DOMAIN_XBAR));
    EXPECT_EQ(4u, hal.I2CGetBusNum());

    // GPU 2: absolute clocks and voltage, power limit as an offset, one fan.
    hal.SelectGpu(2);
    EXPECT_TRUE(hal.IsCoreClockControlSupported());
    EXPECT_FALSE(hal.IsCoreClockBoostControlSupported());
    EXPECT_EQ(2250000u, hal.GetCoreClock());
    EXPECT_EQ(2250000u, hal.GetDefaultCoreClock());
    EXPECT_EQ(500000u, hal.GetCoreClockMin());
    EXPECT_EQ(2800000u, hal.GetCoreClockMax());
    EXPECT_TRUE(hal.IsMemoryClockControlSupported());
    EXPECT_TRUE(hal.IsGpuVoltageControlSupported());
    EXPECT_TRUE(hal.IsGpuAutoVoltageControlSupported());
    EXPECT_EQ(1150u, hal.GetDefaultGpuVoltage());
    EXPECT_TRUE(hal.IsVoltageControlAppliedBySetClocks());
    EXPECT_FALSE(hal.IsVoltageFrequencyCurveControlSupported());
    EXPECT_FALSE(hal.IsThermalLimitControlSupported());
    // The AMD card's power limit is an offset, so its default is 0 rather than 100; the clamp
    // cases below use its -15..15 range.
    EXPECT_EQ(0, hal.GetDefaultPowerLimit());
    EXPECT_EQ(1, hal.GetFanCount());
    EXPECT_TRUE(hal.IsVrmTemperatureReportingSupported());
    EXPECT_FALSE(hal.IsShaderClockControlSupported());
    // Without separate shader clock control the ratio is 1.
    EXPECT_FLOAT_EQ(1.0f, hal.GetShaderClockRatio());
}

TEST_F(HALContract, SettersClampLikeACardAndGettersReadBack) {
    // Each case selects its GPU, runs a setter that must succeed and reads back through a getter.
    // Getters that check two things fold them into one number, for example by adding 1000 when
    // prioritize or auto is on.
    struct CASE {
        const char* what;
        int gpu;
        std::function<BOOL(CHAL&)> set;
        std::function<LONG(CHAL&)> get;
        LONG expected;
    } cases[] = {
        {"power above max", 0, [](CHAL& h) { return h.SetMultiGpuPowerLimit(200); },
         [](CHAL& h) { return h.GetPowerLimit(); }, 114},
        {"power below min", 0, [](CHAL& h) { return h.SetMultiGpuPowerLimit(-5); },
         [](CHAL& h) { return h.GetPowerLimit(); }, 29},
        {"thermal with prioritize", 0, [](CHAL& h) { return h.SetMultiGpuThermalLimit(87 | HAL_THERMAL_PRIORITIZE); },
         [](CHAL& h) { return h.GetThermalLimit() + (h.GetThermalPrioritize() ? 1000 : 0); }, 1087},
        {"thermal above max", 0, [](CHAL& h) { return h.SetMultiGpuThermalLimit(120); },
         [](CHAL& h) { return h.GetThermalLimit(); }, 91},
        {"core offset", 0, [](CHAL& h) { return h.SetMultiGpuClockBoost(125000, 0); },
         [](CHAL& h) { return h.GetCoreClockBoost(); }, 125000},
        {"core offset above max", 0, [](CHAL& h) { return h.SetMultiGpuClockBoost(5000000, 0); },
         [](CHAL& h) { return h.GetCoreClockBoost(); }, 1500000},
        {"memory offset below min", 0, [](CHAL& h) { return h.SetMultiGpuClockBoost(0, -3000000); },
         [](CHAL& h) { return h.GetMemoryClockBoost(); }, -1000000},
        {"voltage offset", 0, [](CHAL& h) { return h.SetMultiGpuVoltageBoost(150); },
         [](CHAL& h) { return h.GetGpuVoltageBoost(); }, 100},
        {"fan below min", 0, [](CHAL& h) { return h.SetMultiGpuFanSpeed(1, FALSE, 10); },
         [](CHAL& h) {
             DWORD s = 0;
             h.GetFanSpeed(1, &s);
             return (LONG)s;
         },
         30},
        {"fan manual", 0, [](CHAL& h) { return h.SetMultiGpuFanSpeed(0, FALSE, 65); },
         [](CHAL& h) {
             DWORD s = 0;
             BOOL a = TRUE;
             // a starts as TRUE, so the expected 65 shows the fan went manual and the flag was
             // written.
             h.GetFanSpeed(0, &s, &a);
             return (LONG)s + (a ? 1000 : 0);
         },
         65},
        {"fan back to auto", 0, [](CHAL& h) { return h.SetMultiGpuFanSpeed(0, TRUE, 0); },
         [](CHAL& h) { return (LONG)h.IsFanSpeedAuto(0); }, 1},
        {"core clock above max", 2, [](CHAL& h) { return h.SetMultiGpuClocks(3000000, 0, 0, FALSE); },
         [](CHAL& h) { return (LONG)h.GetCoreClock(); }, 2800000},
        {"core clock below min", 2, [](CHAL& h) { return h.SetMultiGpuClocks(100, 0, 0, FALSE); },
         [](CHAL& h) { return (LONG)h.GetCoreClock(); }, 500000},
        {"memory clock, core left alone", 2,
         [](CHAL& h) {
             // The core clock is set first so the call below, with 0 for core, can be seen to
             // leave it alone. The getter packs both in MHz: 2400 × 10000 + 2100 = 24002100.
             h.SetClocks(2400000, 0, 0, FALSE);
             return h.SetMultiGpuClocks(0, 0, 2100000, FALSE);
         },
         [](CHAL& h) { return (LONG)(h.GetCoreClock() / 1000 * 10000 + h.GetMemoryClock() / 1000); }, 24002100},
        {"clocks back to default", 2,
         [](CHAL& h) {
             // Back at defaults, 2250000 core plus 2000000 memory make the expected 4250000.
             h.SetClocks(2400000, 0, 2100000, FALSE);
             return h.SetMultiGpuClocks(0, 0, 0, TRUE);
         },
         [](CHAL& h) { return (LONG)(h.GetCoreClock() + h.GetMemoryClock()); }, 4250000},
        {"voltage zero is automatic", 2, [](CHAL& h) { return h.SetMultiGpuVoltage(0); },
         [](CHAL& h) { return (LONG)h.GetGpuVoltage(); }, 0},
        {"voltage above max", 2, [](CHAL& h) { return h.SetGpuVoltage(2000); },
         [](CHAL& h) { return (LONG)h.GetGpuVoltage(); }, 1200},
        {"voltage below min", 2, [](CHAL& h) { return h.SetGpuVoltage(100); },
         [](CHAL& h) { return (LONG)h.GetGpuVoltage(); }, 750},
        {"power offset above max", 2, [](CHAL& h) { return h.SetMultiGpuPowerLimit(20); },
         [](CHAL& h) { return h.GetPowerLimit(); }, 15},
        {"power offset below min", 2, [](CHAL& h) { return h.SetMultiGpuPowerLimit(-50); },
         [](CHAL& h) { return h.GetPowerLimit(); }, -15},
    };
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.what);
        // ASSERT ends the loop on a failed selection, so no later case runs on the wrong GPU.
        ASSERT_TRUE(hal.SelectGpu(c.gpu));
        EXPECT_TRUE(c.set(hal));
        EXPECT_EQ(c.expected, c.get(hal));
    }
}

TEST_F(HALContract, ExtendedClockLimitsWidenTheRangeUntilRestored) {
    hal.SelectGpu(2);
    // Extended limits raise GPU 2's core maximum from 2800000 to 3500000, letting 3400000 through
    // until they are restored.
    ASSERT_TRUE(hal.SetClockLimits(TRUE));
    EXPECT_TRUE(hal.AreClockLimitsExtended());
    EXPECT_EQ(3500000u, hal.GetCoreClockMax());
    ASSERT_TRUE(hal.SetClocks(3400000, 0, 0, FALSE));
    EXPECT_EQ(3400000u, hal.GetCoreClock());
    ASSERT_TRUE(hal.SetClockLimits(FALSE));
    EXPECT_EQ(2800000u, hal.GetCoreClockMax());
    EXPECT_EQ(2800000u, hal.GetCoreClock()) << "restoring the limits pulls the clock back inside";
}

TEST_F(HALContract, SettersOfMissingControlsFailAndChangeNothing) {
    hal.SelectGpu(2);
    // GPU 2 lacks a thermal limit, clock offsets, memory voltage, a second fan and a curve, so
    // each of these calls fails.
    EXPECT_FALSE(hal.SetMultiGpuThermalLimit(80));
    EXPECT_FALSE(hal.SetMultiGpuClockBoost(100000, 100000));
    EXPECT_FALSE(hal.SetMultiGpuMemoryVoltage(1400));
    EXPECT_FALSE(hal.SetMultiGpuFanSpeed(1, FALSE, 50));
    EXPECT_FALSE(hal.SetVoltageFrequencyCurve(nullptr));
    hal.SelectGpu(0);
    EXPECT_FALSE(hal.SetMultiGpuClocks(1800000, 0, 0, FALSE));
    // GPU 0 has no absolute clocks, so its core clock still reads 0 after the refused call.
    EXPECT_EQ(0u, hal.GetCoreClock());
}

TEST_F(HALContract, MultiGpuSettersReachSimilarGpusOnlyWhenEnabled) {
    hal.SelectGpu(0);
    // Before EnableMultiGpuControl a multi-GPU setter changes only the selected GPU.
    ASSERT_TRUE(hal.SetMultiGpuPowerLimit(90));
    hal.SelectGpu(1);
    EXPECT_EQ(100, hal.GetPowerLimit()) << "multi-GPU control is off";

    hal.EnableMultiGpuControl(TRUE);
    hal.SelectGpu(0);
    ASSERT_TRUE(hal.SetMultiGpuPowerLimit(110));
    ASSERT_TRUE(hal.SetMultiGpuClockBoost(90000, 400000));
    ASSERT_TRUE(hal.SetMultiGpuFanSpeed(1, FALSE, 70));
    hal.SelectGpu(1);
    EXPECT_EQ(110, hal.GetPowerLimit());
    EXPECT_EQ(90000, hal.GetCoreClockBoost());
    EXPECT_EQ(400000, hal.GetMemoryClockBoost());
    EXPECT_FALSE(hal.IsFanSpeedAuto(1));
    hal.SelectGpu(2);
    EXPECT_EQ(0, hal.GetPowerLimit()) << "the other vendor's GPU is not similar";

    // Loading one profile into each GPU in turn: the setters stay on the selected GPU.
    hal.PreLoadMultiGpuProfiles();
    hal.SelectGpu(1);
    hal.SetMultiGpuPowerLimit(70);
    // Between PreLoad and PostLoad the 70 stayed on GPU 1, so GPU 0 still holds 110 from before.
    hal.PostLoadMultiGpuProfiles();
    hal.SelectGpu(0);
    EXPECT_EQ(110, hal.GetPowerLimit());
    hal.SelectGpu(1);
    EXPECT_EQ(70, hal.GetPowerLimit());
}

TEST_F(HALContract, CurveSetAndReadBack) {
    VOLTAGE_FREQUENCY_CURVE_DESC def, c, back;
    ASSERT_TRUE(hal.GetDefaultVoltageFrequencyCurve(&def));
    ASSERT_TRUE(hal.GetVoltageFrequencyCurve(&c));
    EXPECT_EQ(0, memcmp(&def, &c, sizeof(c)));
    // The default NVIDIA card's curve has 33 points, all with the same offset.
    ASSERT_EQ(33u, c.dwPointCount);
    EXPECT_TRUE(CVoltageFrequencyCurve::IsFixedFrequencyOffset(&c));

    // Shape it: more at low voltages, nothing at the top; one offset beyond the card's range.
    for (DWORD i = 0; i < c.dwPointCount; i++)
        c.points[i].fFrequencyOffset = i < 10 ? 150.0f : 0.0f;
    // 4000 is above the card's maximum offset of 1500 and reads back clamped to 1500.
    c.points[0].fFrequencyOffset = 4000.0f;
    c.points[5].fFrequency = 9999.0f; // stock frequencies are the card's, not the caller's
    ASSERT_TRUE(hal.SetVoltageFrequencyCurve(&c));
    ASSERT_TRUE(hal.GetVoltageFrequencyCurve(&back));
    EXPECT_FLOAT_EQ(1500.0f, back.points[0].fFrequencyOffset);
    EXPECT_FLOAT_EQ(150.0f, back.points[9].fFrequencyOffset);
    EXPECT_FLOAT_EQ(0.0f, back.points[32].fFrequencyOffset);
    EXPECT_FLOAT_EQ(def.points[5].fFrequency, back.points[5].fFrequency);
    EXPECT_FALSE(CVoltageFrequencyCurve::IsFixedFrequencyOffset(&back));
    EXPECT_EQ(0, hal.GetCoreClockBoost()) << "the offset reported is the top point's";

    // The same offset again keeps the shape; another one flattens the curve.
    ASSERT_TRUE(hal.SetClockBoost(0, 0));
    hal.GetVoltageFrequencyCurve(&back);
    EXPECT_FALSE(CVoltageFrequencyCurve::IsFixedFrequencyOffset(&back));
    ASSERT_TRUE(hal.SetClockBoost(60000, 0));
    hal.GetVoltageFrequencyCurve(&back);
    EXPECT_TRUE(CVoltageFrequencyCurve::IsFixedFrequencyOffset(&back));
    EXPECT_FLOAT_EQ(60.0f, back.points[0].fFrequencyOffset);

    // A record of another card's shape is refused.
    c.dwPointCount = 10;
    EXPECT_FALSE(hal.SetVoltageFrequencyCurve(&c));
}

TEST_F(HALContract, RegisterI2CAndPropertyAccess) {
    // Offset 88000h holds the card's PCI IDs, device 2204h in the high word and vendor 10DEh in
    // the low. Reads are little-endian, so the ushort gets 10DEh and byte 88002h gets 04h.
    EXPECT_EQ(0x220410DEu, hal.ReadRegisterUlong(0x88000));
    EXPECT_EQ(0x10DEu, hal.ReadRegisterUshort(0x88000));
    EXPECT_EQ(0x04u, hal.ReadRegisterUchar(0x88002));
    EXPECT_EQ(0u, hal.ReadRegisterUlong(0x123450)) << "unmapped";
    // Byte 0 gets F0h from the dword write, byte 1 gets ABh and bytes 2-3 get 1234h, so the dword
    // reads 1234ABF0h.
    ASSERT_TRUE(hal.WriteRegisterUlong(0x404, 0xF0));
    ASSERT_TRUE(hal.WriteRegisterUchar(0x405, 0xAB));
    ASSERT_TRUE(hal.WriteRegisterUshort(0x406, 0x1234));
    EXPECT_EQ(0x1234ABF0u, hal.ReadRegisterUlong(0x404));
    // The two-argument overload takes the GPU index first; GPU 2's offset 0 holds the AMD IDs.
    EXPECT_EQ(0x73BF1002u, hal.ReadRegisterUlong(2, 0)) << "per-GPU overload";
    EXPECT_EQ(0u, hal.ReadRegisterUlong(1, 0x404)) << "writes stay on their GPU";

    // The voltage controller on bus 2, device 20h: 1, 2 and 4 bytes, little-endian.
    BYTE b[4] = {};
    // Register 8Bh holds 38h and 8Ch holds 04h, so the two-byte read returns both in order.
    ASSERT_TRUE(hal.I2CRead(2, 0x20, 0x8B, b, 1));
    EXPECT_EQ(0x38, b[0]);
    ASSERT_TRUE(hal.I2CRead(2, 0x20, 0x8B, b, 2));
    EXPECT_EQ(0x38, b[0]);
    EXPECT_EQ(0x04, b[1]);
    const BYTE w[4] = {1, 2, 3, 4};
    ASSERT_TRUE(hal.I2CWrite(2, 0x20, 0xFE, w, 4)); // wraps at the end of the register space
    ASSERT_TRUE(hal.I2CRead(2, 0x20, 0xFE, b, 4));
    EXPECT_EQ(0, memcmp(b, w, 4));
    // The write at FEh spilled bytes 3 and 4 into registers 00h and 01h, so reading from 00h gives
    // 3.
    ASSERT_TRUE(hal.I2CRead(2, 0x20, 0x00, b, 2));
    EXPECT_EQ(3, b[0]);
    EXPECT_FALSE(hal.I2CRead(2, 0x21, 0, b, 1)) << "no device there";
    EXPECT_FALSE(hal.I2CRead(2, 0x20, 0, b, 3)) << "only 1, 2 or 4 bytes";
    EXPECT_FALSE(hal.I2CWrite(9, 0x20, 0, w, 1));
    // Here the leading 2 is a GPU index, followed by bus 0, device 22h and register 0.
    EXPECT_TRUE(hal.I2CRead(2, 0, 0x22, 0, b, 1)) << "per-GPU overload reaches the other card";
    EXPECT_EQ(0x11, b[0]);

    char value[64];
    ASSERT_TRUE(hal.GetProperty("DeviceID", nullptr, value, sizeof(value)));
    EXPECT_STREQ("2204", value);
    // The property name is matched without regard to case.
    ASSERT_TRUE(hal.GetProperty("powerconnectors", "", value, sizeof(value)));
    EXPECT_STREQ("3x8-pin", value);
    EXPECT_TRUE(hal.SetProperty("ResizableBAR", "0"));
    hal.GetProperty("ResizableBAR", nullptr, value, sizeof(value));
    EXPECT_STREQ("0", value);
    EXPECT_FALSE(hal.SetProperty("DeviceID", "1234")) << "identification is read-only";
    EXPECT_FALSE(hal.SetProperty("NoSuchProperty", "1"));
    EXPECT_FALSE(hal.SetProperty("ResizableBAR", "1\r\n[GPU9]")) << "would break the emulator file";
    EXPECT_FALSE(hal.GetProperty("NoSuchProperty", nullptr, value, sizeof(value)));
    char tiny[3];
    // A 3-byte buffer holds two characters plus the terminator.
    ASSERT_TRUE(hal.GetProperty("Desc", nullptr, tiny, sizeof(tiny)));
    EXPECT_STREQ("NV", tiny) << "truncated, terminated";
}

TEST_F(HALContract, LowLevelInterfaceOffBlocksRawAccess) {
    // Low-level access is refused for GPU 0 only. Raw register and I2C calls on the selected GPU 0
    // fail, while the per-GPU overload still reaches GPU 1.
    class CNoLowLevel : public CTestHAL {
        BOOL IsLowLevelInterfaceEnabled(int nGpu) override { return nGpu != 0; }
    } h;
    h.nvapiPath = g.hal.nvapiPath;
    h.atiadlPath = g.hal.atiadlPath;
    ASSERT_TRUE(h.Init(0, FALSE, FALSE));
    BYTE b;
    EXPECT_EQ(0u, h.ReadRegisterUlong(0x88000));
    EXPECT_FALSE(h.WriteRegisterUlong(0x404, 1));
    EXPECT_FALSE(h.I2CRead(2, 0x20, 0x8B, &b, 1));
    EXPECT_EQ(0x220410DEu, h.ReadRegisterUlong(1, 0x88000));
}

TEST_F(HALContract, HooksRunInTheirOrderAndShapeTheGpuList) {
    CTestHAL& h = g.hal;
    // hidden removes the second NVIDIA card from the list, descOverride templates GPU 0's extended
    // name, and calls records hook names in call order.
    h.hidden = {kNv1};
    h.descOverride = "%DescShort% out of warranty";
    h.calls.clear();
    ASSERT_TRUE(h.Init(0, TRUE, TRUE));
    // Library-wide settings and the layers first, then per GPU, then the list filter.
    const char* order[] = {
        "pcimode",          "busfilter", "mmio",    "layers", "nvfile",  "atifile", "model",  "lowlevel",
        "lowlevelsettings", "regulator", "capture", "sensor", "i2cread", "unified", "filter", "desc"};
    // Each hook's first call must come after the previous hook's; FirstCall gives a position in
    // calls, or -1 for a hook never called.
    int last = -1;
    for (const char* name : order) {
        int at = h.FirstCall(name);
        EXPECT_GT(at, last) << name;
        last = at;
    }
    EXPECT_EQ(-1, h.FirstCall("model-not-selected")) << "a per-GPU hook runs with its GPU selected";
    // With kNv1 hidden the AMD card moves to index 1, and no similar GPU remains.
    ASSERT_EQ(2, h.GetGpuCount());
    EXPECT_EQ(0, h.GetSelectedGpu());
    EXPECT_STREQ(kAmd, h.GetHardwareString(1, 1));
    EXPECT_STREQ("RTX 3090 out of warranty", h.GetDeviceStrEx());
    EXPECT_STREQ("NVIDIA GeForce RTX 3090", h.GetDeviceStr());
    EXPECT_FALSE(h.HasSimilarGpus());
}

TEST_F(HALContract, DoskorAnswersPciReadsForEmulatedGpusOnly) {
    CPCIBusManager pci;
    PCI_DEVICE_LOCATION gpu = MakePciLocation(3, 0, 0);
    // Configuration space of the emulated AMD card: IDs at offset 0, subsystem at 2Ch and class
    // byte at 0Bh. Writes are refused, and absent devices read all ones.
    EXPECT_EQ(0x73BF1002u, pci.GetBusDataDWORD(gpu, 0));
    EXPECT_EQ(0x0E3A1002u, pci.GetBusDataDWORD(gpu, 0x2C));
    EXPECT_EQ(0x03, pci.GetBusDataBYTE(gpu, 0x0B)) << "display controller class";
    EXPECT_FALSE(pci.SetBusDataDWORD(gpu, 0, 0x12345678));
    EXPECT_EQ(0x73BF1002u, pci.GetBusDataDWORD(gpu, 0));
    EXPECT_EQ(0xFFFFFFFFu, pci.GetBusDataDWORD(MakePciLocation(9, 0, 0), 0));
    EXPECT_EQ(0xFFFFu, pci.GetBusDataWORD(gpu, 255)) << "past the end of configuration space";

    // Mechanism 1 through the port pair.
    CDoskorDriver& drv = GetDoskorDriver();
    // PCI mechanism 1: bit 31 enables, bits 16-23 pick bus 1. CFCh then returns the first NVIDIA
    // card's ID dword, and CFEh its upper word, device 2204h.
    ASSERT_TRUE(drv.outportd(0xCF8, 0x80000000u | (1u << 16)));
    EXPECT_EQ(0x220410DEu, drv.inportd(0xCFC));
    EXPECT_EQ(0x2204u, drv.inportw(0xCFE));
    EXPECT_EQ(0xFFu, drv.inport(0x80)) << "ports nothing emulates read all ones";
    EXPECT_FALSE(drv.outport(0x80, 1));
    // MSR 1A2h is read with both output halves preset to 7; no MSR is emulated, so the read fails.
    MSR_INFO msr = {0x1A2, 7, 7};
    EXPECT_FALSE(drv.ReadMSR(&msr));
    EXPECT_EQ(7u, msr.dwLow) << "a failed read leaves the output alone";

    hal.Uninit();
    EXPECT_EQ(0xFFFFFFFFu, pci.GetBusDataDWORD(gpu, 0)) << "gone with the HAL";
}

TEST_F(HALContract, PerGpuOptionsAreKeptAndReportedByKey) {
    CHALImplementation* gpu = hal.GetGpu(0);
    ASSERT_NE(nullptr, gpu);
    EXPECT_EQ(nullptr, gpu->GetOption("VDDCDesc"));
    // Keys are matched without regard to case and belong to one GPU. An empty value removes a key
    // and a null key is ignored, leaving only VDDCDesc.
    gpu->SetOption("VDDCDesc", "NVVDD");
    gpu->SetOption("auxmap", "2,3");
    EXPECT_STREQ("NVVDD", gpu->GetOption("vddcdesc"));
    EXPECT_STREQ("2,3", gpu->GetOption("AuxMap"));
    EXPECT_EQ(nullptr, hal.GetGpu(1)->GetOption("VDDCDesc")) << "options belong to one GPU";
    gpu->SetOption("AUXMAP", "");
    EXPECT_EQ(nullptr, gpu->GetOption("AuxMap"));
    EXPECT_EQ(1, gpu->GetOptionCount());
    gpu->SetOption(nullptr, "x");
    EXPECT_EQ(1, gpu->GetOptionCount());
}
