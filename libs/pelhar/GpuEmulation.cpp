/*
 * Simulates a graphics card from a description record. Normalize checks the record and fills in
 * what it leaves out. The constructors derive default settings and then a steady starting state.
 * Each setter clamps its input to the description's ranges, then calls Update(0) to recompute the
 * readings without moving time or temperature. Step advances time in 0.1 s substeps, and each
 * Update takes load from a repeating pattern, picks clock and voltage under thermal, power and
 * voltage limits, computes power, slews the fans and moves the temperature towards its steady
 * state. Registers and I2C device images are byte-addressable memories kept inside the
 * description, so writes persist there.
 */
#include "GpuEmulation.h"
#include "HAL.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {
// Update treats a load below this as idle, and GetLoadAt adds ripple only above it.
const float kIdleLoad = 0.05f;      // below this the card drops to idle clocks
const float kSubstepSeconds = 0.1f; // integration step of the physical model
// Percent of fan speed per second, which is 2.5 points per 0.1 s substep.
const float kFanSlewPerSecond = 25.0f;

// Matches the prefix, then reads exactly the given number of hex digits. For example, "VEN_1A2B"
// with 4 digits gives 0x1A2B. A string that ends early stops at its terminating null, which is not
// a hex digit. On failure p may already be past the prefix, but every caller abandons the parse
// anyway.
bool ParseHexField(const char*& p, const char* prefix, int digits, DWORD& out) {
    size_t n = strlen(prefix);
    if (strncmp(p, prefix, n) != 0)
        return false;
    p += n;
    DWORD v = 0;
    for (int i = 0; i < digits; i++) {
        char c = p[i];
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else
            return false;
        v = v * 16 + (DWORD)d;
    }
    p += digits;
    out = v;
    return true;
}

// Needs at least one decimal digit and checks the bound after each one, so "&BUS_256" fails on its
// third digit. Because v never exceeds maxValue before the multiply, the DWORD cannot overflow.
// Leading zeros are accepted.
bool ParseDecField(const char*& p, const char* prefix, DWORD maxValue, DWORD& out) {
    size_t n = strlen(prefix);
    if (strncmp(p, prefix, n) != 0)
        return false;
    p += n;
    if (*p < '0' || *p > '9')
        return false;
    DWORD v = 0;
    while (*p >= '0' && *p <= '9') {
        v = v * 10 + (DWORD)(*p - '0');
        if (v > maxValue)
            return false;
        p++;
    }
    out = v;
    return true;
}

// Unsupported ranges pass untouched. Otherwise the default is pulled inside the range with the
// range's own Clamp.
bool NormalizeRange(GPU_EMULATION_RANGE& r) {
    if (!r.bSupported)
        return true;
    if (r.nMin > r.nMax)
        return false;
    r.nDefault = r.Clamp(r.nDefault);
    return true;
}

template <typename T> T Clamp(T v, T lo, T hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

float SaneFloat(float v, float lo, float hi, float fallback) {
    return std::isfinite(v) && v >= lo && v <= hi ? v : fallback;
}
} // namespace

CGpuEmulation::CGpuEmulation() {
    ResetSettings();
    ResetPhysics();
}

CGpuEmulation::CGpuEmulation(const GPU_EMULATION_DESC& desc) : m_desc(desc) {
    ResetSettings();
    ResetPhysics();
}

// Validates the description and completes it in place, and the order of steps matters. On the
// first failure it returns FALSE, with the reason prefixed by the identifier. The fields already
// written by then stay changed.
BOOL CGpuEmulation::Normalize(GPU_EMULATION_DESC& d, std::string* lpError) {
    auto fail = [&](const char* why) {
        if (lpError)
            *lpError = d.identifier + ": " + why;
        return FALSE;
    };
    // VEN_xxxx&DEV_xxxx&SUBSYS_xxxxxxxx&REV_xx&BUS_n&DEV_n&FN_n
    const char* p = d.identifier.c_str();
    if (!ParseHexField(p, "VEN_", 4, d.dwVendorId) || !ParseHexField(p, "&DEV_", 4, d.dwDeviceId) ||
        !ParseHexField(p, "&SUBSYS_", 8, d.dwSubsystemId) || !ParseHexField(p, "&REV_", 2, d.dwRevision))
        return fail("identifier is not VEN_xxxx&DEV_xxxx&SUBSYS_xxxxxxxx&REV_xx&BUS_n&DEV_n&FN_n");
    // shortId covers the text through REV_. For example,
    // "VEN_1A2B&DEV_0C3D&SUBSYS_12345678&REV_A1&BUS_1&DEV_0&FN_0" gives
    // "VEN_1A2B&DEV_0C3D&SUBSYS_12345678&REV_A1".
    size_t shortLen = (size_t)(p - d.identifier.c_str());
    // The final *p test rejects any trailing text after the function number.
    if (!ParseDecField(p, "&BUS_", 255, d.dwBus) || !ParseDecField(p, "&DEV_", 31, d.dwDevice) ||
        !ParseDecField(p, "&FN_", 7, d.dwFunction) || *p)
        return fail("identifier has no valid PCI location");
    if (d.dwVendorId == 0)
        return fail("vendor identifier is 0");
    d.shortId = d.identifier.substr(0, shortLen);
    if (d.desc.empty())
        return fail("no description");
    if (d.descShort.empty())
        d.descShort = d.desc;

    GPU_EMULATION_RANGE* ranges[] = {&d.coreClock,        &d.shaderClock, &d.memoryClock, &d.coreClockBoost,
                                     &d.memoryClockBoost, &d.powerLimit,  &d.thermalLimit};
    for (GPU_EMULATION_RANGE* r : ranges)
        if (!NormalizeRange(*r))
            return fail("a range has its minimum above its maximum");
    for (int i = 0; i < GPU_VOLTAGE_COUNT; i++) {
        if (!NormalizeRange(d.voltage[i]) || !NormalizeRange(d.voltageBoost[i]))
            return fail("a voltage range has its minimum above its maximum");
        if (d.voltage[i].bSupported && d.voltage[i].nMin < 0)
            return fail("a voltage range is negative");
        // Collapses the unit field to one of two constants: any non-zero value means percent, and
        // zero means millivolts. TopCurvePoint compares against the percent constant.
        d.dwVoltageBoostUnits[i] =
            d.dwVoltageBoostUnits[i] ? HAL_VOLTAGE_BOOST_UNITS_PERCENT : HAL_VOLTAGE_BOOST_UNITS_MV;
    }
    if ((d.coreClock.bSupported && d.coreClock.nMin < 0) || (d.memoryClock.bSupported && d.memoryClock.nMin < 0) ||
        (d.shaderClock.bSupported && d.shaderClock.nMin < 0))
        return fail("a clock range is negative");
    // Absolute core clock and core clock offset are mutually exclusive.
    if (d.coreClock.bSupported && d.coreClockBoost.bSupported)
        return fail("core clock control is both absolute and offset");

    if (d.curve.size() > VF_CURVE_MAX_POINTS)
        return fail("more than 256 curve points");
    // Starting prevV at 0 also requires the first voltage to be positive.
    float prevV = 0;
    for (const VOLTAGE_FREQUENCY_CURVE_POINT& pt : d.curve) {
        if (!std::isfinite(pt.fVoltage) || !std::isfinite(pt.fFrequency) || pt.fVoltage <= prevV || pt.fFrequency <= 0)
            return fail("curve points must have ascending voltages and positive frequencies");
        prevV = pt.fVoltage;
    }
    if (d.bCurve && d.curve.empty())
        return fail("curve control without curve points");
    // Points alone turn curve control on.
    if (!d.curve.empty())
        d.bCurve = TRUE;
    // Stock points carry no offset; GetDefaultCurve applies the default boost to them later.
    for (VOLTAGE_FREQUENCY_CURVE_POINT& pt : d.curve)
        pt.fFrequencyOffset = 0;

    if (d.fans.size() > GPU_EMULATION_MAX_FANS)
        return fail("more than 4 fans");
    for (GPU_EMULATION_FAN& f : d.fans) {
        if (f.dwMax > 100 || f.dwMin > f.dwMax)
            return fail("fan range must lie within 0..100");
        if (f.dwMaxRPM > 20000)
            f.dwMaxRPM = 20000;
    }
    // Clocks are kept in kHz, curve frequencies in MHz (hence the *1000), and the fallback is 1000
    // MHz. Idle defaults to a fifth of base, so a base of 1500000 gives 300000.
    d.nGpuTemperatureSensors = Clamp(d.nGpuTemperatureSensors, 0, GPU_EMULATION_MAX_TEMP_SENSORS);
    if (!std::isfinite(d.fShaderClockRatio) || d.fShaderClockRatio <= 0 || d.fShaderClockRatio > 4)
        d.fShaderClockRatio = 1.0f;

    // Operating points: derive what the file leaves out.
    if (!d.dwBaseCoreClock)
        d.dwBaseCoreClock = d.coreClock.bSupported ? (DWORD)d.coreClock.nDefault
                            : d.bCurve             ? (DWORD)std::lround(d.curve.back().fFrequency * 1000.0f)
                                                   : 1000000;
    if (!d.dwIdleCoreClock || d.dwIdleCoreClock > d.dwBaseCoreClock)
        d.dwIdleCoreClock = d.dwBaseCoreClock / 5;
    // The idle memory clock is bounded by the memory default (the supported range's default when
    // there is one), not by dwBaseMemoryClock. For example, 1000000 gives an idle value of 100000.
    DWORD memDefault = d.memoryClock.bSupported ? (DWORD)d.memoryClock.nDefault : d.dwBaseMemoryClock;
    if (!memDefault)
        memDefault = 1000000;
    if (!d.dwBaseMemoryClock)
        d.dwBaseMemoryClock = memDefault;
    if (!d.dwIdleMemoryClock || d.dwIdleMemoryClock > memDefault)
        d.dwIdleMemoryClock = memDefault / 10;
    // The fallback uses the curve's top voltage, so it is in the curve's units. The idle voltage
    // then defaults to 70%, so 1000 gives 700.
    if (!d.dwLoadVoltage)
        d.dwLoadVoltage = d.voltage[GPU_VOLTAGE_CORE].bSupported && d.voltage[GPU_VOLTAGE_CORE].nDefault
                              ? (DWORD)d.voltage[GPU_VOLTAGE_CORE].nDefault
                          : d.bCurve ? (DWORD)std::lround(d.curve.back().fVoltage)
                                     : 1000;
    if (!d.dwIdleVoltage || d.dwIdleVoltage > d.dwLoadVoltage)
        d.dwIdleVoltage = d.dwLoadVoltage * 7 / 10;

    // The order matters because later bounds use values already sanitised. A 250 W board power
    // bounds idle power to 1..125 W, with a fallback of 20 W. The maximum thermal resistance is
    // kept at or above the minimum, with a fallback of 2.5 times it.
    d.fBoardPower = SaneFloat(d.fBoardPower, 5, 2000, 250);
    d.fIdlePower = SaneFloat(d.fIdlePower, 1, d.fBoardPower * 0.5f, d.fBoardPower * 0.08f);
    d.fAmbient = SaneFloat(d.fAmbient, -20, 60, 25);
    d.fThermalResistanceMin = SaneFloat(d.fThermalResistanceMin, 0.001f, 10, 0.10f);
    d.fThermalResistanceMax =
        SaneFloat(d.fThermalResistanceMax, d.fThermalResistanceMin, 10, d.fThermalResistanceMin * 2.5f);
    d.fTimeConstant = SaneFloat(d.fTimeConstant, 0.1f, 600, 8);
    d.fMaxTemperature = SaneFloat(d.fMaxTemperature, 40, 150, 95);

    // The pattern is in percent of full load, with one entry per dwLoadStepMs.
    for (int& v : d.loadPattern)
        v = Clamp(v, 0, 100);
    if (d.loadPattern.empty())
        d.loadPattern = {3, 3, 8, 35, 92, 97, 95, 88, 96, 60, 15, 4};
    if (d.dwLoadStepMs < 100)
        d.dwLoadStepMs = 100;

    if (d.dwI2CBusCount > GPU_EMULATION_MAX_I2C_BUSES)
        return fail("more than 16 I2C buses");
    // Devices must sit on a declared bus and use a 7-bit address.
    for (const GPU_EMULATION_I2C_DEVICE& dev : d.i2cDevices)
        if (dev.nBus >= d.dwI2CBusCount || dev.nDevice > 0x7F)
            return fail("I2C device outside the card's buses or 7-bit addresses");
    // Re-keys the registers to 4-byte-aligned offsets, which ReadRegister and WriteRegister rely
    // on. When two keys fall in the same dword, the map's ascending order lets the higher offset's
    // value win.
    std::map<DWORD, DWORD> aligned;
    for (const auto& r : d.registers)
        aligned[r.first & ~3u] = r.second;
    d.registers.swap(aligned);
    return TRUE;
}

// Builds the settings in a local and assigns them at the end. Unsupported controls read 0. Every
// fan starts automatic, with its minimum stored as the manual speed. Fan slots beyond the
// description get 0.
void CGpuEmulation::ResetSettings() {
    GPU_EMULATION_SETTINGS s;
    s.dwCoreClock = m_desc.coreClock.bSupported ? (DWORD)m_desc.coreClock.nDefault : 0;
    s.dwShaderClock = m_desc.shaderClock.bSupported ? (DWORD)m_desc.shaderClock.nDefault : 0;
    s.dwMemoryClock = m_desc.memoryClock.bSupported ? (DWORD)m_desc.memoryClock.nDefault : 0;
    s.nCoreClockBoost = m_desc.coreClockBoost.bSupported ? m_desc.coreClockBoost.nDefault : 0;
    s.nMemoryClockBoost = m_desc.memoryClockBoost.bSupported ? m_desc.memoryClockBoost.nDefault : 0;
    for (int i = 0; i < GPU_VOLTAGE_COUNT; i++) {
        s.dwVoltage[i] = m_desc.voltage[i].bSupported ? (DWORD)m_desc.voltage[i].nDefault : 0;
        s.nVoltageBoost[i] = m_desc.voltageBoost[i].bSupported ? m_desc.voltageBoost[i].nDefault : 0;
    }
    s.nPowerLimit = m_desc.powerLimit.bSupported ? m_desc.powerLimit.nDefault : 0;
    s.nThermalLimit = m_desc.thermalLimit.bSupported ? m_desc.thermalLimit.nDefault : 0;
    for (size_t i = 0; i < GPU_EMULATION_MAX_FANS; i++) {
        s.bFanAuto[i] = TRUE;
        s.dwFanSpeed[i] = i < m_desc.fans.size() ? m_desc.fans[i].dwMin : 0;
    }
    GetDefaultCurve(s.curve);
    m_settings = s;
}

// The memset leaves the tuple counts, tuple flags and locked point at zero. Boosts are in kHz and
// offsets in MHz, so a default boost of 50000 becomes a 50.0 offset on every point. It relies on
// Normalize having capped the point count at VF_CURVE_MAX_POINTS.
void CGpuEmulation::GetDefaultCurve(VOLTAGE_FREQUENCY_CURVE_DESC& c) const {
    memset(&c, 0, sizeof(c));
    if (!m_desc.bCurve)
        return;
    c.dwFlags = VF_CURVE_FLAG_OFFSET_CONTROL;
    c.dwPointCount = (DWORD)m_desc.curve.size();
    float offset = m_desc.coreClockBoost.bSupported ? m_desc.coreClockBoost.nDefault / 1000.0f : 0.0f;
    for (size_t i = 0; i < m_desc.curve.size(); i++) {
        c.points[i] = m_desc.curve[i];
        c.points[i].fFrequencyOffset = offset;
    }
}

// Runs two passes. The first Update(0) uses a provisional idle temperature to get the power of the
// pattern's opening load. The temperature is then set to the steady state for that power, and the
// second pass recomputes power, because leakage depends on temperature. It reads
// m_settings.bFanAuto, so ResetSettings must run first.
void CGpuEmulation::ResetPhysics() {
    m_dTimeMs = 0;
    m_fThermalThrottle = 1.0f;
    m_readings = GPU_EMULATION_READINGS();
    m_readings.fTemperature = m_desc.fAmbient + m_desc.fIdlePower * m_desc.fThermalResistanceMax * 0.8f;
    for (size_t i = 0; i < m_desc.fans.size(); i++)
        m_readings.fFanSpeed[i] =
            m_settings.bFanAuto[i] ? (float)m_desc.fans[i].dwMin : (float)m_settings.dwFanSpeed[i];
    Update(0);
    // Start from the steady state of the opening load, so a fresh card reads plausibly at once.
    float r = m_desc.fThermalResistanceMax;
    if (!m_desc.fans.empty())
        r -= (m_desc.fThermalResistanceMax - m_desc.fThermalResistanceMin) * m_readings.fFanSpeed[0] / 100.0f;
    m_readings.fTemperature = m_desc.fAmbient + m_readings.fPower * r;
    Update(0);
}

// The temperature is taken only inside the open range -50..150 and is set before the fans, so
// automatic fans jump straight to the speed for the restored temperature instead of slewing.
void CGpuEmulation::RestoreState(const GPU_EMULATION_SETTINGS& settings, float fTemperature) {
    m_settings = settings;
    if (std::isfinite(fTemperature) && fTemperature > -50 && fTemperature < 150)
        m_readings.fTemperature = fTemperature;
    for (size_t i = 0; i < m_desc.fans.size(); i++)
        m_readings.fFanSpeed[i] = m_settings.bFanAuto[i] ? (float)GetAutoFanSpeed() : (float)m_settings.dwFanSpeed[i];
    Update(0);
}

// Extended limits raise only the maximum, by a quarter with integer division, so 2000000 becomes
// 2500000.
GPU_EMULATION_RANGE CGpuEmulation::GetCoreClockRange() const {
    GPU_EMULATION_RANGE r = m_desc.coreClock;
    if (m_settings.bClockLimitsExtended && r.bSupported)
        r.nMax += r.nMax / 4;
    return r;
}
GPU_EMULATION_RANGE CGpuEmulation::GetShaderClockRange() const {
    GPU_EMULATION_RANGE r = m_desc.shaderClock;
    if (m_settings.bClockLimitsExtended && r.bSupported)
        r.nMax += r.nMax / 4;
    return r;
}
GPU_EMULATION_RANGE CGpuEmulation::GetMemoryClockRange() const {
    GPU_EMULATION_RANGE r = m_desc.memoryClock;
    if (m_settings.bClockLimitsExtended && r.bSupported)
        r.nMax += r.nMax / 4;
    return r;
}

// Switching back to normal limits clamps each supported clock into the narrower range, so no
// stored clock stays above the normal maximum.
void CGpuEmulation::SetClockLimitsExtended(BOOL bExtended) {
    m_settings.bClockLimitsExtended = bExtended ? TRUE : FALSE;
    // Restoring the limits pulls the clocks back inside them.
    if (m_desc.coreClock.bSupported)
        m_settings.dwCoreClock = (DWORD)GetCoreClockRange().Clamp((LONG)m_settings.dwCoreClock);
    if (m_desc.shaderClock.bSupported)
        m_settings.dwShaderClock = (DWORD)GetShaderClockRange().Clamp((LONG)m_settings.dwShaderClock);
    if (m_desc.memoryClock.bSupported)
        m_settings.dwMemoryClock = (DWORD)GetMemoryClockRange().Clamp((LONG)m_settings.dwMemoryClock);
    Update(0);
}

// Fails only when no absolute clock is supported. A zero argument leaves that domain unchanged,
// and unsupported domains are skipped even when bDefault supplies a value. Capping at 0x7FFFFFFF
// keeps the LONG cast from turning large requests negative.
BOOL CGpuEmulation::SetClocks(DWORD dwCore, DWORD dwShader, DWORD dwMemory, BOOL bDefault) {
    if (!m_desc.coreClock.bSupported && !m_desc.shaderClock.bSupported && !m_desc.memoryClock.bSupported)
        return FALSE;
    if (bDefault) {
        dwCore = (DWORD)m_desc.coreClock.nDefault;
        dwShader = (DWORD)m_desc.shaderClock.nDefault;
        dwMemory = (DWORD)m_desc.memoryClock.nDefault;
    }
    if (m_desc.coreClock.bSupported && dwCore)
        m_settings.dwCoreClock = (DWORD)GetCoreClockRange().Clamp((LONG)std::min<DWORD>(dwCore, 0x7FFFFFFF));
    if (m_desc.shaderClock.bSupported && dwShader)
        m_settings.dwShaderClock = (DWORD)GetShaderClockRange().Clamp((LONG)std::min<DWORD>(dwShader, 0x7FFFFFFF));
    if (m_desc.memoryClock.bSupported && dwMemory)
        m_settings.dwMemoryClock = (DWORD)GetMemoryClockRange().Clamp((LONG)std::min<DWORD>(dwMemory, 0x7FFFFFFF));
    Update(0);
    return TRUE;
}

// With curve control the boost is read back from the curve's offsets, not from nCoreClockBoost.
LONG CGpuEmulation::GetCoreClockBoost() const {
    if (!m_desc.coreClockBoost.bSupported)
        return 0;
    if (m_desc.bCurve)
        return CVoltageFrequencyCurve::GetFrequencyOffset(&m_settings.curve);
    return m_settings.nCoreClockBoost;
}

BOOL CGpuEmulation::SetClockBoost(LONG nCore, LONG nMemory) {
    if (!m_desc.coreClockBoost.bSupported && !m_desc.memoryClockBoost.bSupported)
        return FALSE;
    if (m_desc.coreClockBoost.bSupported) {
        LONG core = m_desc.coreClockBoost.Clamp(nCore);
        if (m_desc.bCurve) {
            // The curve is rewritten only when the clamped boost differs from what it reports, or
            // when it is invalid. Resubmitting the same boost therefore keeps per-point offsets
            // the user has shaped.
            if (core != GetCoreClockBoost() || !CVoltageFrequencyCurve::IsValid(&m_settings.curve))
                CVoltageFrequencyCurve::SetFixedFrequencyOffset(&m_settings.curve, core);
        }
        m_settings.nCoreClockBoost = core;
    }
    if (m_desc.memoryClockBoost.bSupported)
        m_settings.nMemoryClockBoost = m_desc.memoryClockBoost.Clamp(nMemory);
    Update(0);
    return TRUE;
}

// Accepts only a valid curve with the description's point count. It starts from the default curve,
// so stock voltages and frequencies cannot be changed.
BOOL CGpuEmulation::SetCurve(const VOLTAGE_FREQUENCY_CURVE_DESC& in) {
    if (!m_desc.bCurve || !CVoltageFrequencyCurve::IsValid(&in) || in.dwPointCount != m_desc.curve.size())
        return FALSE;
    VOLTAGE_FREQUENCY_CURVE_DESC c;
    GetDefaultCurve(c);
    // The stock points are the card's; the user owns the offsets, tuples and the node lock.
    const GPU_EMULATION_RANGE& r = m_desc.coreClockBoost;
    for (DWORD i = 0; i < c.dwPointCount; i++) {
        // Limiting to ±100000 MHz before the *1000 keeps the rounded kHz value within a LONG. For
        // example, 250.4 MHz becomes 250400, a range maximum of 200000 cuts it to that, and the
        // point stores 200.0.
        LONG off = (LONG)std::lround(Clamp(in.points[i].fFrequencyOffset, -100000.0f, 100000.0f) * 1000.0f);
        if (r.bSupported)
            off = r.Clamp(off);
        c.points[i].fFrequencyOffset = off / 1000.0f;
    }
    c.dwFlags = in.dwFlags | VF_CURVE_FLAG_OFFSET_CONTROL;
    // The locked point is 1-based, with 0 meaning none. Values past the point count become 0.
    c.dwLockedPoint = in.dwLockedPoint <= c.dwPointCount ? in.dwLockedPoint : 0;
    c.dwTupleFlags = in.dwTupleFlags & (VF_CURVE_TUPLES_POWER | VF_CURVE_TUPLES_THERMAL);
    c.dwPowerTupleCount = in.dwPowerTupleCount;
    c.dwThermalTupleCount = in.dwThermalTupleCount;
    for (int i = 0; i < VF_CURVE_MAX_TUPLES; i++) {
        c.powerTuples[i] = in.powerTuples[i];
        c.thermalTuples[i] = in.thermalTuples[i];
    }
    m_settings.curve = c;
    m_settings.nCoreClockBoost = CVoltageFrequencyCurve::GetFrequencyOffset(&c);
    Update(0);
    return TRUE;
}

// A zero voltage means automatic only where the rail allows it. Elsewhere zero is clamped up to
// the range's minimum.
BOOL CGpuEmulation::SetVoltage(int nRail, DWORD dwVoltage) {
    if (nRail < 0 || nRail >= GPU_VOLTAGE_COUNT || !m_desc.voltage[nRail].bSupported)
        return FALSE;
    if (dwVoltage == 0 && m_desc.bAutoVoltage[nRail])
        m_settings.dwVoltage[nRail] = 0;
    else
        m_settings.dwVoltage[nRail] = (DWORD)m_desc.voltage[nRail].Clamp((LONG)std::min<DWORD>(dwVoltage, 0x7FFFFFFF));
    Update(0);
    return TRUE;
}

BOOL CGpuEmulation::SetVoltageBoost(int nRail, LONG nBoost) {
    if (nRail < 0 || nRail >= GPU_VOLTAGE_COUNT || !m_desc.voltageBoost[nRail].bSupported)
        return FALSE;
    m_settings.nVoltageBoost[nRail] = m_desc.voltageBoost[nRail].Clamp(nBoost);
    Update(0);
    return TRUE;
}

BOOL CGpuEmulation::SetPowerLimit(LONG nLimit) {
    if (!m_desc.powerLimit.bSupported)
        return FALSE;
    m_settings.nPowerLimit = m_desc.powerLimit.Clamp(nLimit);
    Update(0);
    return TRUE;
}

BOOL CGpuEmulation::SetThermalLimit(LONG nLimit, BOOL bPrioritize) {
    if (!m_desc.thermalLimit.bSupported)
        return FALSE;
    m_settings.nThermalLimit = m_desc.thermalLimit.Clamp(nLimit);
    // Prioritising takes effect only when the description allows it.
    m_settings.bThermalPrioritize = m_desc.bThermalPrioritize && bPrioritize ? TRUE : FALSE;
    Update(0);
    return TRUE;
}

// Makes no Update call; the new target is reached by slewing on later steps. Switching to
// automatic keeps the stored manual speed. A rejected mode leaves the fan as it was.
BOOL CGpuEmulation::SetFanSpeed(int nFan, BOOL bAuto, DWORD dwSpeed) {
    if (nFan < 0 || (size_t)nFan >= m_desc.fans.size())
        return FALSE;
    const GPU_EMULATION_FAN& f = m_desc.fans[nFan];
    if (bAuto) {
        if (!f.bAutoSupported)
            return FALSE;
        m_settings.bFanAuto[nFan] = TRUE;
    } else {
        if (!f.bControl)
            return FALSE;
        m_settings.bFanAuto[nFan] = FALSE;
        m_settings.dwFanSpeed[nFan] = Clamp(dwSpeed, f.dwMin, f.dwMax);
    }
    return TRUE;
}

// Step index = time / step length, wrapped over the pattern, and the last fifth of each step ramps
// to the next entry. With 1000 ms steps and the pattern 3,3,8,35, time 2900 ms gives steps 2.9,
// entries 8 and 35, and ramp 0.5. The load is then (8+27*0.5)/100 = 0.215, before ripple.
float CGpuEmulation::GetLoadAt(double dTimeMs) const {
    const std::vector<int>& p = m_desc.loadPattern;
    if (p.empty())
        return 0;
    double steps = dTimeMs / m_desc.dwLoadStepMs;
    double whole = std::floor(steps);
    size_t i = (size_t)std::fmod(whole, (double)p.size());
    size_t j = (i + 1) % p.size();
    float k = (float)(steps - whole);
    // Ramp over the last fifth of a step so graphs show edges without being square waves.
    float ramp = k < 0.8f ? 0.0f : (k - 0.8f) / 0.2f;
    float load = (p[i] + (p[j] - p[i]) * ramp) / 100.0f;
    if (load > kIdleLoad) {
        // A small deterministic ripple: real loads are never flat.
        load += 0.02f * (float)std::sin(dTimeMs / 700.0) * load;
    }
    return Clamp(load, 0.0f, 1.0f);
}

// With a 250 W board, a range whose default is 0 and a limit of +20 give 120%, or 300 W. A range
// whose default is 100 and a limit of 80 give 200 W. The 1% floor keeps the limit positive.
float CGpuEmulation::TargetPowerLimitW() const {
    const GPU_EMULATION_RANGE& r = m_desc.powerLimit;
    if (!r.bSupported)
        return m_desc.fBoardPower;
    LONG limit = m_settings.nPowerLimit;
    // Prioritized temperature: the power limit steps aside while the card is under its thermal limit.
    if (m_settings.bThermalPrioritize && m_desc.thermalLimit.bSupported &&
        m_readings.fTemperature < (float)m_settings.nThermalLimit)
        limit = r.nMax;
    // A range around 0 is an offset from the board power, a range around 100 an absolute share.
    float percent = r.nDefault == 0 ? 100.0f + (float)limit : (float)limit;
    return m_desc.fBoardPower * std::max(percent, 1.0f) / 100.0f;
}

// Dynamic power scales linearly with load and clock and with the square of the voltage ratio. At
// full load, base clock and load voltage, total power is 0.9 times board power plus leakage.
// Leakage adds 0.0008 of board power per degree above 40, so a 250 W board at 80 C gains 8 W. It
// reads the current temperature, so results depend on when it is called. A zero base clock or
// voltage returns idle power instead of dividing by zero.
float CGpuEmulation::PowerAt(float fLoad, float fClockMHz, float fVoltage) const {
    float baseClock = m_desc.dwBaseCoreClock / 1000.0f;
    float baseVoltage = (float)m_desc.dwLoadVoltage;
    if (baseClock <= 0 || baseVoltage <= 0)
        return m_desc.fIdlePower;
    float v = fVoltage / baseVoltage;
    float dynamic = (0.9f * m_desc.fBoardPower - m_desc.fIdlePower) * fLoad * (fClockMHz / baseClock) * v * v;
    // Leakage grows with temperature.
    float leakage = 0.0008f * m_desc.fBoardPower * std::max(0.0f, m_readings.fTemperature - 40.0f) * v;
    return m_desc.fIdlePower + std::max(0.0f, dynamic) + leakage;
}

DWORD CGpuEmulation::TopCurvePoint() const {
    // The highest point the voltage limit (plus the user's voltage offset) allows.
    DWORD n = m_settings.curve.dwPointCount;
    if (!n)
        return 0;
    // Without dwMaxVoltage the cap is the top point's voltage. A percent boost is a share of the
    // headroom from cap to top point: cap 1050, top 1100 and +50% give 1075. A millivolt boost is
    // added directly.
    float cap = m_desc.dwMaxVoltage ? (float)m_desc.dwMaxVoltage : m_settings.curve.points[n - 1].fVoltage;
    if (m_desc.voltageBoost[GPU_VOLTAGE_CORE].bSupported) {
        float boost = (float)m_settings.nVoltageBoost[GPU_VOLTAGE_CORE];
        if (m_desc.dwVoltageBoostUnits[GPU_VOLTAGE_CORE] == HAL_VOLTAGE_BOOST_UNITS_PERCENT)
            boost *= (m_settings.curve.points[n - 1].fVoltage - cap) / 100.0f; // percent of the headroom
        cap += boost;
    }
    DWORD top = 0;
    // Voltages ascend, so this finds the highest point under the cap, plus 0.01 of float slack.
    // When none qualifies it stays 0.
    for (DWORD i = 0; i < n; i++)
        if (m_settings.curve.points[i].fVoltage <= cap + 0.01f)
            top = i;
    // A lock of 5 limits the top to index 4.
    if (m_settings.curve.dwLockedPoint && m_settings.curve.dwLockedPoint - 1 < top)
        top = m_settings.curve.dwLockedPoint - 1;
    return top;
}

float CGpuEmulation::CurvePointFrequency(DWORD dwPoint, float fRelPower, float fTemperature) const {
    return CVoltageFrequencyCurve::GetEffectiveFrequency(&m_settings.curve, dwPoint, fRelPower, fTemperature);
}

// Computes readings from settings, load and the current temperature, in order: throttle, clock and
// voltage, memory, power, limit reasons, fans, temperature. A dt of 0 freezes the throttle, fans
// and temperature, which is how the setters refresh readings.
void CGpuEmulation::Update(float dt) {
    GPU_EMULATION_READINGS& r = m_readings;
    const GPU_EMULATION_DESC& d = m_desc;
    r.fLoad = GetLoadAt(m_dTimeMs);
    bool idle = r.fLoad < kIdleLoad;
    float limitW = TargetPowerLimitW();
    DWORD limits = 0;

    // Thermal limiter: a slow control loop, as in firmware.
    float thermalLimit = d.thermalLimit.bSupported ? (float)m_settings.nThermalLimit : d.fMaxTemperature;
    if (thermalLimit > d.fMaxTemperature)
        thermalLimit = d.fMaxTemperature;
    if (dt > 0) {
        // The throttle falls faster the further the temperature is over the limit: 3 C over with
        // dt 0.1 gives -0.016. It recovers at 0.05 per second only below the limit minus 2 C,
        // leaving a 2 C band where it holds. It is clamped to 0.3..1.
        if (r.fTemperature > thermalLimit)
            m_fThermalThrottle -= 0.04f * dt * (r.fTemperature - thermalLimit + 1.0f);
        else if (r.fTemperature < thermalLimit - 2.0f)
            m_fThermalThrottle += 0.05f * dt;
        m_fThermalThrottle = Clamp(m_fThermalThrottle, 0.3f, 1.0f);
    }
    if (m_fThermalThrottle < 0.999f || r.fTemperature >= thermalLimit)
        limits |= 1u << HAL_PERF_LIMIT_TEMPERATURE;

    float clockMHz, voltage;
    if (idle) {
        clockMHz = d.dwIdleCoreClock / 1000.0f;
        voltage = (float)d.dwIdleVoltage;
        r.dwCurvePoint = 0;
        limits |= 1u << HAL_PERF_LIMIT_NO_LOAD;
    } else if (d.bCurve && m_settings.curve.dwPointCount) {
        // relPower is the load's power at base clock and load voltage, as a percent of board
        // power. It is handed to the curve's effective-frequency calculation.
        float relPower = PowerAt(r.fLoad, d.dwBaseCoreClock / 1000.0f, (float)d.dwLoadVoltage) * 100.0f / d.fBoardPower;
        DWORD top = TopCurvePoint();
        float maxClock = CurvePointFrequency(top, relPower, r.fTemperature) * m_fThermalThrottle;
        // The walk moves down while a point's power exceeds the limit or its frequency exceeds the
        // throttled top frequency. Point 0 is taken without checks.
        DWORD point = top;
        // Walk down the curve until power and temperature allow the point.
        while (point > 0) {
            float f = CurvePointFrequency(point, relPower, r.fTemperature);
            bool powerOk = PowerAt(r.fLoad, f, m_settings.curve.points[point].fVoltage) <= limitW;
            bool thermalOk = f <= maxClock + 0.5f;
            if (powerOk && thermalOk)
                break;
            if (!powerOk)
                limits |= 1u << HAL_PERF_LIMIT_POWER;
            point--;
        }
        // Staying at the top point means voltage is the binding limit. At the curve's last point
        // it is also the maximum operating voltage.
        if (point == top) {
            limits |= 1u << HAL_PERF_LIMIT_VOLTAGE;
            if (top + 1 == m_settings.curve.dwPointCount)
                limits |= 1u << HAL_PERF_LIMIT_MAX_OPERATING_VOLTAGE;
        }
        r.dwCurvePoint = point;
        clockMHz = CurvePointFrequency(point, relPower, r.fTemperature);
        voltage = m_settings.curve.points[point].fVoltage;
    } else {
        // target is in MHz and the boost in kHz, floored at the idle clock.
        float target = (d.coreClock.bSupported ? m_settings.dwCoreClock : d.dwBaseCoreClock) / 1000.0f;
        if (d.coreClockBoost.bSupported)
            target += m_settings.nCoreClockBoost / 1000.0f;
        target = std::max(target, d.dwIdleCoreClock / 1000.0f);
        DWORD setV = d.voltage[GPU_VOLTAGE_CORE].bSupported ? m_settings.dwVoltage[GPU_VOLTAGE_CORE] : 0;
        // Automatic voltage follows the clock.
        voltage =
            setV ? (float)setV
                 : (float)d.dwLoadVoltage * Clamp(0.85f + 0.15f * target * 1000.0f / d.dwBaseCoreClock, 0.7f, 1.2f);
        if (d.voltageBoost[GPU_VOLTAGE_CORE].bSupported)
            voltage += (float)m_settings.nVoltageBoost[GPU_VOLTAGE_CORE];
        clockMHz = target * m_fThermalThrottle;
        float p = PowerAt(r.fLoad, clockMHz, voltage);
        if (p > limitW) {
            float dyn = p - m_desc.fIdlePower;
            float allowed = std::max(0.0f, limitW - m_desc.fIdlePower);
            // Scales the clock by the allowed share of dynamic power. With 300 W, 20 W idle and a
            // 250 W limit, that is 230/280, about 0.82, bounded to 0.3..1.
            clockMHz *= dyn > 0 ? Clamp(allowed / dyn, 0.3f, 1.0f) : 1.0f;
            limits |= 1u << HAL_PERF_LIMIT_POWER;
        } else if (!setV) {
            limits |= 1u << HAL_PERF_LIMIT_VOLTAGE;
        }
    }
    r.dwCoreClock = (DWORD)std::lround(std::max(0.0f, clockMHz) * 1000.0f);
    r.dwCoreVoltage = (DWORD)std::lround(std::max(0.0f, voltage));

    // Set shader and core clocks define the ratio when both are supported. Otherwise the
    // description's ratio applies.
    float ratio = d.fShaderClockRatio;
    if (d.shaderClock.bSupported && d.coreClock.bSupported && m_settings.dwCoreClock)
        ratio = (float)m_settings.dwShaderClock / (float)m_settings.dwCoreClock;
    r.dwShaderClock = (DWORD)std::lround(r.dwCoreClock * (double)ratio);

    DWORD mem = d.memoryClock.bSupported ? m_settings.dwMemoryClock : d.dwBaseMemoryClock;
    if (d.memoryClockBoost.bSupported)
        mem = (DWORD)std::max<LONG>((LONG)(d.dwIdleMemoryClock), (LONG)mem + m_settings.nMemoryClockBoost);
    r.dwMemoryClock = idle ? d.dwIdleMemoryClock : mem;

    // Idle power is computed with zero load. Power within 1.5% of the limit also reports the power
    // limit.
    r.fPower = PowerAt(idle ? 0.0f : r.fLoad, clockMHz, voltage);
    if (!idle && r.fPower >= limitW * 0.985f)
        limits |= 1u << HAL_PERF_LIMIT_POWER;
    // Only limit reasons enabled in the description are reported.
    r.dwPerfLimits = limits & d.dwPerfLimits;

    // Fans: automatic fans follow the card's curve; every fan slews towards its target.
    float fanAvg = 0;
    for (size_t i = 0; i < d.fans.size(); i++) {
        float target = m_settings.bFanAuto[i] ? (float)GetAutoFanSpeed() : (float)m_settings.dwFanSpeed[i];
        float& actual = r.fFanSpeed[i];
        float step = kFanSlewPerSecond * dt;
        if (dt <= 0)
            step = 0;
        // Fans move at most one slew step per update, so a dt of 0 leaves them where they are.
        actual = actual < target ? std::min(target, actual + step) : std::max(target, actual - step);
        fanAvg += actual;
    }
    if (!d.fans.empty())
        fanAvg /= (float)d.fans.size();
    else
        fanAvg = 50.0f; // passive cooler: a fixed middle resistance

    if (dt > 0) {
        // Resistance runs from the maximum at 0% fan to the minimum at 100%. The temperature
        // closes a 1-exp(-dt/tau) share of the gap to steady state, about 1.2% per 0.1 s substep
        // when tau is 8 s.
        float res = d.fThermalResistanceMax - (d.fThermalResistanceMax - d.fThermalResistanceMin) * fanAvg / 100.0f;
        float steady = d.fAmbient + r.fPower * res;
        r.fTemperature += (steady - r.fTemperature) * (1.0f - std::exp(-dt / d.fTimeConstant));
    }
}

// 250 ms runs substeps of 100, 100 and 50 ms. Zero does nothing. Time advances before each Update,
// so the load is sampled at the end of each substep.
void CGpuEmulation::Step(DWORD dwMilliseconds) {
    double remaining = dwMilliseconds;
    while (remaining > 0) {
        double dtMs = std::min<double>(remaining, kSubstepSeconds * 1000.0);
        m_dTimeMs += dtMs;
        Update((float)(dtMs / 1000.0));
        remaining -= dtMs;
    }
}

DWORD CGpuEmulation::GetAutoFanSpeed() const {
    if (m_desc.fans.empty())
        return 0;
    const GPU_EMULATION_FAN& f = m_desc.fans[0];
    float t = m_readings.fTemperature;
    // Zero-RPM below 50 C on cards whose minimum is 0, else a line from 40 C to 85 C.
    if (f.dwMin == 0 && t < 50.0f)
        return 0;
    float k = Clamp((t - 40.0f) / 45.0f, 0.0f, 1.0f);
    float lo = f.dwMin ? (float)f.dwMin : 20.0f;
    return (DWORD)std::lround(lo + ((float)f.dwMax - lo) * k);
}

// Sensor 0 is the base reading. Each further index adds 6*(relative power+0.3), so sensor 1 at
// full board power reads 7.8 C higher.
float CGpuEmulation::GetTemperature(int nSensor) const {
    // Further sensors are hot spots: a few degrees above the edge reading.
    return m_readings.fTemperature + (float)nSensor * 6.0f * (m_readings.fPower / m_desc.fBoardPower + 0.3f);
}
float CGpuEmulation::GetPcbTemperature() const {
    // 60% of the core's rise over ambient.
    return m_desc.fAmbient + (m_readings.fTemperature - m_desc.fAmbient) * 0.6f;
}
float CGpuEmulation::GetMemTemperature() const {
    // The memory load term counts only while the memory clock is above idle.
    float memLoad = m_readings.dwMemoryClock > m_desc.dwIdleMemoryClock ? 1.0f : 0.0f;
    return m_readings.fTemperature * 0.9f + 4.0f + 10.0f * memLoad * m_readings.fLoad;
}
// 0.12 C per watt plus 30% of the core's rise over ambient.
float CGpuEmulation::GetVrmTemperature() const {
    return m_desc.fAmbient + m_readings.fPower * 0.12f + (m_readings.fTemperature - m_desc.fAmbient) * 0.3f;
}
// Speed is a percent of the fan's maximum RPM, so 50% of 3000 gives 1500.
DWORD CGpuEmulation::GetFanRPM(int nFan) const {
    if (nFan < 0 || (size_t)nFan >= m_desc.fans.size())
        return 0;
    return (DWORD)std::lround(m_readings.fFanSpeed[nFan] * (float)m_desc.fans[nFan].dwMaxRPM / 100.0f);
}
float CGpuEmulation::GetRelPower() const {
    return m_readings.fPower * 100.0f / m_desc.fBoardPower;
}

// Assembles bytes little-endian, each taken from its aligned dword, so unaligned reads can span
// two dwords. Dwords that are absent read as 0. With 0x44332211 at 0x10, two bytes at 0x11 read
// 0x3322.
DWORD CGpuEmulation::ReadRegister(DWORD dwOffset, int nBytes) const {
    DWORD v = 0;
    for (int i = 0; i < nBytes; i++) {
        DWORD at = dwOffset + (DWORD)i;
        auto it = m_desc.registers.find(at & ~3u);
        DWORD dw = it == m_desc.registers.end() ? 0 : it->second;
        v |= ((dw >> ((at & 3) * 8)) & 0xFF) << (i * 8);
    }
    return v;
}

// Replaces only the addressed bytes. operator[] creates a zeroed dword on the first write, and the
// change persists in m_desc.
void CGpuEmulation::WriteRegister(DWORD dwOffset, DWORD dwValue, int nBytes) {
    for (int i = 0; i < nBytes; i++) {
        DWORD at = dwOffset + (DWORD)i;
        DWORD& dw = m_desc.registers[at & ~3u];
        DWORD shift = (at & 3) * 8;
        dw = (dw & ~(0xFFu << shift)) | (((dwValue >> (i * 8)) & 0xFF) << shift);
    }
}

// Returns the first device matching both bus and address.
GPU_EMULATION_I2C_DEVICE* CGpuEmulation::FindI2CDevice(DWORD dwBus, DWORD dwDevice) {
    for (GPU_EMULATION_I2C_DEVICE& d : m_desc.i2cDevices)
        if (d.nBus == dwBus && d.nDevice == dwDevice)
            return &d;
    return nullptr;
}
const GPU_EMULATION_I2C_DEVICE* CGpuEmulation::FindI2CDevice(DWORD dwBus, DWORD dwDevice) const {
    // Reuses the non-const lookup and modifies nothing.
    return const_cast<CGpuEmulation*>(this)->FindI2CDevice(dwBus, dwDevice);
}

// Only 1, 2 or 4 bytes. Register offsets wrap at 256, so a 4-byte read at 0xFE takes 0xFE, 0xFF,
// 0x00 and 0x01.
BOOL CGpuEmulation::I2CRead(DWORD dwBus, DWORD dwDevice, DWORD dwRegister, BYTE* lpBuffer, DWORD dwSize) const {
    if (!lpBuffer || (dwSize != 1 && dwSize != 2 && dwSize != 4))
        return FALSE;
    const GPU_EMULATION_I2C_DEVICE* d = FindI2CDevice(dwBus, dwDevice);
    if (!d)
        return FALSE;
    for (DWORD i = 0; i < dwSize; i++)
        lpBuffer[i] = d->image[(dwRegister + i) & 0xFF];
    return TRUE;
}

// Uses the same size and wrap rules as I2CRead, and writes into the description's device image.
BOOL CGpuEmulation::I2CWrite(DWORD dwBus, DWORD dwDevice, DWORD dwRegister, const BYTE* lpBuffer, DWORD dwSize) {
    if (!lpBuffer || (dwSize != 1 && dwSize != 2 && dwSize != 4))
        return FALSE;
    GPU_EMULATION_I2C_DEVICE* d = FindI2CDevice(dwBus, dwDevice);
    if (!d)
        return FALSE;
    for (DWORD i = 0; i < dwSize; i++)
        d->image[(dwRegister + i) & 0xFF] = lpBuffer[i];
    return TRUE;
}

// Compares the identity fields behind shortId and ignores the PCI location, so the same model in
// two slots matches.
BOOL CGpuEmulation::IsSimilar(const CGpuEmulation& o) const {
    return m_desc.dwVendorId == o.m_desc.dwVendorId && m_desc.dwDeviceId == o.m_desc.dwDeviceId &&
           m_desc.dwSubsystemId == o.m_desc.dwSubsystemId && m_desc.dwRevision == o.m_desc.dwRevision;
}
