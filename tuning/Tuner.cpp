/*
 * Builds each tuning control's range from model settings and the hardware library, keeps linked
 * controls in step, and sends pending values to the hardware in a voltage-and-clock order.
 * FillContextFromHardware calls FillControl for every absolute row first and every offset row
 * second, so an offset row can see whether its absolute form was taken. User edits go through
 * OnControlChanged, which clamps the value and carries it over to a linked shader clock or thermal
 * limit. ApplyContext sends only what differs from the applied values, unless a force flag is set,
 * then reads the hardware back and marks the context applied.
 */
#include "tuning/Tuner.h"

#include <cmath>
#include <cstring>

namespace {

// Narrows a model range to the library's non-zero bounds. Ranges that do not overlap take the
// hardware's own range: that is the one that can be applied.
void NarrowToLibraryRange(int& min, int& max, LONG libMin, LONG libMax) {
    // A zero library bound leaves that side at the model value. Example: model 300..900 and
    // library 400..1000 give 400..900; model 100..200 and library 500..800 cross (500 > 200), so
    // the result is 500..800.
    int narrowedMin = libMin && libMin > min ? libMin : min;
    int narrowedMax = libMax && libMax < max ? libMax : max;
    if (narrowedMin > narrowedMax) {
        narrowedMin = libMin;
        narrowedMax = libMax;
    }
    min = narrowedMin;
    max = narrowedMax;
}

// Where each control's range comes from. Offsets are used only when the absolute form is off.
struct RANGE_ROW {
    QUORVANE_CONTROL_ID id;
    QUORVANE_CONTROL_ID absolute; // for an offset: its absolute form; else the row itself
    // Model key whose value (default "1") must be non-zero for the control to be offered at all.
    LPCSTR enableKey;
    LPCSTR defaultsKey;     // "Defaults" section key used when the library has no default
    LPCSTR defaultOverride; // model key whose non-zero value replaces the default
    LPCSTR minKey;
    LPCSTR minDefault;
    LPCSTR maxKey;
    LPCSTR maxDefault;
    // Non-zero model value here keeps the model range unnarrowed; a null key, as on the pixel
    // clock row, also means no narrowing.
    LPCSTR ignoreKey;
    bool clock; // rounded to 5 MHz
};

// One row per control id; a row whose absolute differs from its id is the offset (boost) form of
// that absolute control.
const RANGE_ROW kRows[] = {
    {QV_CONTROL_CORE_CLOCK, QV_CONTROL_CORE_CLOCK, "CoreClockControl", "CoreClk", "CoreClkDefault", "CoreClkMin", "75%",
     "CoreClkMax", "125%", "IgnoreCoreClkLimits", true},
    {QV_CONTROL_CORE_CLOCK_BOOST, QV_CONTROL_CORE_CLOCK, "CoreClockBoostControl", nullptr, nullptr, "CoreClockBoostMin",
     "75%", "CoreClockBoostMax", "125%", "IgnoreCoreClockBoostLimits", true},
    {QV_CONTROL_SHADER_CLOCK, QV_CONTROL_SHADER_CLOCK, "ShaderClockControl", "ShaderClk", "ShaderClkDefault",
     "ShaderClkMin", "75%", "ShaderClkMax", "125%", "IgnoreShaderClkLimits", true},
    {QV_CONTROL_MEMORY_CLOCK, QV_CONTROL_MEMORY_CLOCK, "MemClockControl", "MemClk", "MemClkDefault", "MemClkMin", "75%",
     "MemClkMax", "125%", "IgnoreMemoryClkLimits", true},
    {QV_CONTROL_MEMORY_CLOCK_BOOST, QV_CONTROL_MEMORY_CLOCK, "MemoryClockBoostControl", nullptr, nullptr,
     "MemoryClockBoostMin", "75%", "MemoryClockBoostMax", "125%", "IgnoreMemoryClockBoostLimits", true},
    {QV_CONTROL_CORE_VOLTAGE, QV_CONTROL_CORE_VOLTAGE, "CoreVoltageControl", nullptr, nullptr, "CoreVoltageMin", "75%",
     "CoreVoltageMax", "125%", "IgnoreCoreVoltageLimits", false},
    {QV_CONTROL_CORE_VOLTAGE_BOOST, QV_CONTROL_CORE_VOLTAGE, "CoreVoltageBoostControl", nullptr,
     "CoreVoltageBoostDefault", "CoreVoltageBoostMin", "0", "CoreVoltageBoostMax", "500",
     "IgnoreCoreVoltageBoostLimits", false},
    {QV_CONTROL_MEMORY_VOLTAGE, QV_CONTROL_MEMORY_VOLTAGE, "MemoryVoltageControl", nullptr, nullptr, "MemoryVoltageMin",
     "75%", "MemoryVoltageMax", "125%", "IgnoreMemoryVoltageLimits", false},
    {QV_CONTROL_MEMORY_VOLTAGE_BOOST, QV_CONTROL_MEMORY_VOLTAGE, "MemoryVoltageBoostControl", nullptr, nullptr,
     "MemoryVoltageBoostMin", "0", "MemoryVoltageBoostMax", "500", "IgnoreMemoryVoltageBoostLimits", false},
    {QV_CONTROL_AUX_VOLTAGE, QV_CONTROL_AUX_VOLTAGE, "AuxVoltageControl", nullptr, nullptr, "AuxVoltageMin", "75%",
     "AuxVoltageMax", "125%", "IgnoreAuxVoltageLimits", false},
    {QV_CONTROL_AUX_VOLTAGE_BOOST, QV_CONTROL_AUX_VOLTAGE, "AuxVoltageBoostControl", nullptr, nullptr,
     "AuxVoltageBoostMin", "0", "AuxVoltageBoostMax", "500", "IgnoreAuxVoltageBoostLimits", false},
    {QV_CONTROL_AUX2_VOLTAGE, QV_CONTROL_AUX2_VOLTAGE, "Aux2VoltageControl", nullptr, nullptr, "Aux2VoltageMin", "75%",
     "Aux2VoltageMax", "125%", "IgnoreAux2VoltageLimits", false},
    {QV_CONTROL_AUX2_VOLTAGE_BOOST, QV_CONTROL_AUX2_VOLTAGE, "Aux2VoltageBoostControl", nullptr, nullptr,
     "Aux2VoltageBoostMin", "0", "Aux2VoltageBoostMax", "500", "IgnoreAux2VoltageBoostLimits", false},
    {QV_CONTROL_POWER_LIMIT, QV_CONTROL_POWER_LIMIT, "PowerLimitControl", nullptr, nullptr, "PowerLimitMin", "-200",
     "PowerLimitMax", "200", "IgnorePowerLimitLimits", false},
    {QV_CONTROL_THERMAL_LIMIT, QV_CONTROL_THERMAL_LIMIT, "ThermalLimitControl", nullptr, nullptr, "ThermalLimitMin",
     "0", "ThermalLimitMax", "200", "IgnoreThermalLimitLimits", false},
    {QV_CONTROL_PIXEL_CLOCK, QV_CONTROL_PIXEL_CLOCK, "PixelClockControl", nullptr, nullptr, "PixelClkMin", "75%",
     "PixelClkMax", "125%", nullptr, false},
};

// Offset rows are exactly those pointing at a different absolute control.
bool IsOffset(const RANGE_ROW& row) {
    return row.absolute != row.id;
}

// Floor and ceiling to a multiple of 5 that also hold for negative offsets.
int FloorTo5(int v) {
    // Plain division truncates toward zero, so negative values need their own branch. Example:
    // FloorTo5(12) = 10, FloorTo5(-12) = -((12+4)/5*5) = -15; CeilTo5(12) = 15, CeilTo5(-12) =
    // -(12/5*5) = -10.
    return v >= 0 ? v / 5 * 5 : -((-v + 4) / 5 * 5);
}
int CeilTo5(int v) {
    return v >= 0 ? (v + 4) / 5 * 5 : -((-v) / 5 * 5);
}

} // namespace

// Maps a control id to its context member through a pointer-to-member table indexed by the id, so
// the table order must follow the QUORVANE_CONTROL_ID values and id must lie in
// 0..QV_CONTROL_COUNT-1.
QUORVANE_CONTROL_DESC& QvControl(CQuorvaneContext& ctx, QUORVANE_CONTROL_ID id) {
    static QUORVANE_CONTROL_DESC CQuorvaneContext::*const kMembers[QV_CONTROL_COUNT] = {
        &CQuorvaneContext::coreClock,        &CQuorvaneContext::coreClockBoost,  &CQuorvaneContext::shaderClock,
        &CQuorvaneContext::memClock,         &CQuorvaneContext::memClockBoost,   &CQuorvaneContext::coreVoltage,
        &CQuorvaneContext::coreVoltageBoost, &CQuorvaneContext::memoryVoltage,   &CQuorvaneContext::memoryVoltageBoost,
        &CQuorvaneContext::auxVoltage,       &CQuorvaneContext::auxVoltageBoost, &CQuorvaneContext::aux2Voltage,
        &CQuorvaneContext::aux2VoltageBoost, &CQuorvaneContext::powerLimit,      &CQuorvaneContext::thermalLimit,
        &CQuorvaneContext::pixelClock,
    };
    return ctx.*kMembers[id];
}

const QUORVANE_CONTROL_DESC& QvControl(const CQuorvaneContext& ctx, QUORVANE_CONTROL_ID id) {
    // Reuses the one table; the result goes back out as a const reference, so callers still cannot
    // change the context.
    return QvControl(const_cast<CQuorvaneContext&>(ctx), id);
}

// Does not check min <= max; FillControl and the fan loop make max at least min before any clamp
// against their ranges.
int QvClamp(int value, int min, int max) {
    if (value < min)
        return min;
    if (value > max)
        return max;
    return value;
}

int QvRoundClockMinKHz(int kHz) {
    // The kHz value is truncated to whole MHz first. Example: 1234567 kHz becomes 1234 MHz,
    // floored to 1230, so 1230000 kHz; QvRoundClockMaxKHz gives 1235000 kHz for the same input.
    return FloorTo5(kHz / 1000) * 1000;
}
int QvRoundClockMaxKHz(int kHz) {
    return CeilTo5(kHz / 1000) * 1000;
}

// Maps x's distance from its default, as a fraction of the way to its bound, onto the same
// fraction of y's span. Example: x 150, default 100, max 200 is half way; y default 80, max 90
// gives 85. Since x is clamped first, the upper branch runs only when xMax > xDef and the lower
// only when xMin < xDef, so neither fraction divides by zero.
int QvLinkValue(int x, int xDef, int xMin, int xMax, int yDef, int yMin, int yMax) {
    x = QvClamp(x, xMin, xMax);
    if (x > xDef) {
        float fraction = (float)(x - xDef) / (float)(xMax - xDef);
        // The cast truncates toward zero; the cap keeps float rounding from stepping past the
        // bound.
        int y = yDef + (int)(fraction * (float)(yMax - yDef));
        return y > yMax ? yMax : y;
    }
    if (x < xDef) {
        float fraction = (float)(xDef - x) / (float)(xDef - xMin);
        int y = yDef - (int)(fraction * (float)(yDef - yMin));
        return y < yMin ? yMin : y;
    }
    return yDef;
}

int QvLinkedShaderClock(int coreKHz, float ratio) {
    // Done in double and truncated. Example: 1500000 kHz core at ratio 2.0 gives a 3000000 kHz
    // shader.
    return (int)((double)coreKHz * (double)ratio);
}

// Rounds up so that the returned core times the ratio is not below the requested shader; a zero
// ratio gives no relation, so the core keeps its value.
int QvLinkedCoreClock(int shaderKHz, float ratio, int unchangedCoreKHz) {
    if (ratio == 0.0f)
        return unchangedCoreKHz;
    return (int)std::ceil((double)shaderKHz / (double)ratio);
}

// Locked profiles leave the startup section untouched; otherwise it is saved when settings are
// remembered and cleared when they are not.
QUORVANE_STARTUP_ACTION QvStartupSectionAction(BOOL lockProfiles, BOOL rememberSettings) {
    if (lockProfiles)
        return QV_STARTUP_KEEP;
    return rememberSettings ? QV_STARTUP_SAVE : QV_STARTUP_CLEAR;
}

// ---- ranges ----------------------------------------------------------------------------------

void CQuorvaneTuner::FillControl(CQuorvaneContext& ctx, QUORVANE_CONTROL_ID id, BOOL unrestricted) {
    // Scans every row and keeps the last match; an id with no row is left as a freshly reset,
    // unsupported descriptor.
    const RANGE_ROW* row = nullptr;
    for (const RANGE_ROW& r : kRows)
        if (r.id == id)
            row = &r;
    QUORVANE_CONTROL_DESC& c = QvControl(ctx, id);
    // Reset first, so every early return below leaves the control unsupported with no stale range
    // or value.
    c = QUORVANE_CONTROL_DESC();
    if (!row)
        return;
    // Depends on FillContextFromHardware having filled the absolute rows before the offset rows.
    if (IsOffset(*row) && QvControl(ctx, row->absolute).bSupported)
        return; // a control has either the absolute or the offset form, never both
    if (!m_model.GetModelInt(row->enableKey, "1", 0) || !m_hal.IsControlSupported(id))
        return;

    c.bSupported = TRUE;
    // Zero is accepted as a value only where the library reports automatic voltage for this
    // control.
    c.bZeroAllowed = m_hal.IsAutoVoltageSupported(id);
    c.nDefault = m_hal.GetControlDefault(id);
    // With no library default, the default comes from the profile's "Defaults" section under this
    // row's key.
    if (row->defaultsKey && c.nDefault == 0)
        c.nDefault = m_model.GetProfileValueInt("Defaults", row->defaultsKey, "0");
    if (row->defaultOverride) {
        LONG overrideValue = m_model.GetModelInt(row->defaultOverride, "0", 0);
        if (overrideValue)
            c.nDefault = overrideValue;
    }
    // The default is the base for the model's min and max, so percentage defaults such as "75%"
    // are taken of it.
    DWORD base = (DWORD)c.nDefault;
    c.nMin = m_model.GetModelInt(row->minKey, row->minDefault, base);
    c.nMax = m_model.GetModelInt(row->maxKey, row->maxDefault, base);
    // Min rounds down and max rounds up, so rounding only widens the range.
    if (row->clock) {
        c.nMin = QvRoundClockMinKHz(c.nMin);
        c.nMax = QvRoundClockMaxKHz(c.nMax);
    }
    // A percentage of an offset's zero default is no range at all: without model values the
    // library's own range is the one to offer.
    if (IsOffset(*row) && row->clock && c.nMin == 0 && c.nMax == 0) {
        c.nMin = m_hal.GetControlMin(id);
        c.nMax = m_hal.GetControlMax(id);
    }
    // Rows with no ignore key (pixel clock) are never narrowed to the library range.
    bool ignore = row->ignoreKey && m_model.GetModelInt(row->ignoreKey, "0", 0);
    // Unrestricted fills keep the full model range regardless of library bounds.
    if (row->ignoreKey && !ignore && !unrestricted) {
        NarrowToLibraryRange(c.nMin, c.nMax, m_hal.GetControlMin(id), m_hal.GetControlMax(id));
    }
    // Crossed bounds collapse to the minimum, so QvClamp always gets min <= max.
    if (c.nMin > c.nMax)
        c.nMax = c.nMin;
    // Voltage offsets take the library's voltage boost unit; the two clock boost rows keep the
    // descriptor's default unit.
    if (IsOffset(*row) && row->id != QV_CONTROL_CORE_CLOCK_BOOST && row->id != QV_CONTROL_MEMORY_CLOCK_BOOST)
        c.dwUnit = m_hal.GetGpuVoltageBoostUnits();
    // The pending value starts as the hardware's current value.
    c.nPending = m_hal.GetControlValue(id);
}

void CQuorvaneTuner::FillContextFromHardware(CQuorvaneContext& ctx, BOOL unrestricted) {
    // Absolute forms first: the offset rows look at them.
    for (const RANGE_ROW& row : kRows)
        if (!IsOffset(row))
            FillControl(ctx, row.id, unrestricted);
    for (const RANGE_ROW& row : kRows)
        if (IsOffset(row))
            FillControl(ctx, row.id, unrestricted);

    // Model default "1" means unlinked, so IsClockLinked then links core and shader only through
    // the link button.
    ctx.bShaderClockControlUnlinked = m_model.GetModelInt("ShaderClockControlUnlinked", "1", 0) != 0;
    // Read again on each fill; ApplyVoltage uses it to decide whether the core voltage goes to all
    // GPUs.
    m_coreVoltageSync = m_model.GetModelInt("CoreVoltageSync", "1", 0) != 0;
    ctx.fShaderClockRatio = m_hal.GetShaderClockRatio();

    // Thermal prioritize is a 0/1 control, offered only when the thermal limit itself is
    // supported.
    QUORVANE_CONTROL_DESC& prioritize = ctx.thermalPrioritize;
    prioritize = QUORVANE_CONTROL_DESC();
    prioritize.bSupported = QvControl(ctx, QV_CONTROL_THERMAL_LIMIT).bSupported && m_hal.IsThermalPrioritizeSupported();
    prioritize.nMax = 1;
    prioritize.nPending = prioritize.bSupported && m_hal.GetThermalPrioritize();

    ctx.bFanSupported = m_model.GetModelInt("FanControl", "1", 0) && m_hal.IsFanSpeedControlSupported();
    ctx.nFanCount = 0;
    if (ctx.bFanSupported) {
        int count = m_hal.GetFanCount();
        // Library counts below zero or above QV_MAX_FANS are clamped so the fans array is never
        // overrun.
        ctx.nFanCount = count < 0 ? 0 : (count > QV_MAX_FANS ? QV_MAX_FANS : count);
        LONG modelMin = m_model.GetModelInt("FanSpeedMin", "25", 0);
        LONG modelMax = m_model.GetModelInt("FanSpeedMax", "100", 0);
        bool ignore = m_model.GetModelInt("IgnoreFanSpeedLimits", "0", 0) != 0;
        for (int i = 0; i < ctx.nFanCount; i++) {
            QUORVANE_FAN_DESC& f = ctx.fans[i];
            f = QUORVANE_FAN_DESC();
            f.nMin = modelMin;
            f.nMax = modelMax;
            // Each fan is narrowed to its own library range, starting from the shared model range.
            if (!ignore && !unrestricted) {
                NarrowToLibraryRange(f.nMin, f.nMax, m_hal.GetFanSpeedMin(i), m_hal.GetFanSpeedMax(i));
            }
            if (f.nMin > f.nMax)
                f.nMax = f.nMin;
            f.bAutoPending = m_hal.IsFanSpeedAuto(i);
            f.nPending = m_hal.GetFanSpeed(i);
        }
    }
    // A supported fan control with no fans is treated as unsupported, so ApplyContext skips fans.
    if (ctx.nFanCount == 0)
        ctx.bFanSupported = FALSE;

    ctx.bCurveSupported =
        m_model.GetModelInt("VoltageFrequencyCurveControl", "1", 0) && m_hal.IsVoltageFrequencyCurveControlSupported();
    // Zeroed before reading so memcmp against the applied curve in ApplyContext compares the same
    // bytes each time, even when the read fails.
    memset(&ctx.curvePending, 0, sizeof ctx.curvePending);
    ctx.bCurveOffsetPending = FALSE;
    if (ctx.bCurveSupported && m_hal.GetVoltageFrequencyCurve(ctx.curvePending))
        ctx.bCurveOffsetPending = !m_hal.IsFixedFrequencyOffset(ctx.curvePending);
}

void CQuorvaneTuner::MarkApplied(CQuorvaneContext& ctx) {
    ctx.MarkApplied();
}

// Every supported control goes to its default clamped into its range, every fan goes to automatic,
// and thermal prioritize goes to its own default.
void CQuorvaneTuner::SetDefaults(CQuorvaneContext& ctx) {
    for (int id = 0; id < QV_CONTROL_COUNT; id++) {
        QUORVANE_CONTROL_DESC& c = QvControl(ctx, (QUORVANE_CONTROL_ID)id);
        if (c.bSupported)
            c.nPending = QvClamp(c.nDefault, c.nMin, c.nMax);
    }
    for (int i = 0; i < ctx.nFanCount; i++)
        ctx.fans[i].bAutoPending = TRUE;
    ctx.thermalPrioritize.nPending = ctx.thermalPrioritize.nDefault;
}

// ---- links -----------------------------------------------------------------------------------

BOOL CQuorvaneTuner::IsClockLinked(const CQuorvaneContext& ctx, BOOL linkButton) {
    // Both clocks must be supported; a model that does not mark them unlinked links them always,
    // otherwise only the link button does.
    return QvControl(ctx, QV_CONTROL_CORE_CLOCK).bSupported && QvControl(ctx, QV_CONTROL_SHADER_CLOCK).bSupported &&
           (!ctx.bShaderClockControlUnlinked || linkButton);
}

BOOL CQuorvaneTuner::IsThermalLinked(const CQuorvaneContext& ctx, BOOL linkThermalButton) {
    // Power and thermal are linked only when both are supported and the link-thermal button is on.
    return QvControl(ctx, QV_CONTROL_POWER_LIMIT).bSupported && QvControl(ctx, QV_CONTROL_THERMAL_LIMIT).bSupported &&
           linkThermalButton;
}

// The edited value is clamped first, and the linked partner is derived from that clamped value.
// Example: core set to 1600000 kHz at ratio 2.0 sets shader to 3200000 kHz, clamped to the shader
// range.
void CQuorvaneTuner::OnControlChanged(CQuorvaneContext& ctx, QUORVANE_CONTROL_ID id, int value) {
    QUORVANE_CONTROL_DESC& c = QvControl(ctx, id);
    c.nPending = QvClamp(value, c.nMin, c.nMax);
    QUORVANE_CONTROL_DESC& core = QvControl(ctx, QV_CONTROL_CORE_CLOCK);
    QUORVANE_CONTROL_DESC& shader = QvControl(ctx, QV_CONTROL_SHADER_CLOCK);
    QUORVANE_CONTROL_DESC& power = QvControl(ctx, QV_CONTROL_POWER_LIMIT);
    QUORVANE_CONTROL_DESC& thermal = QvControl(ctx, QV_CONTROL_THERMAL_LIMIT);
    // Uses the stored link button states, so SetLink and SetLinkThermal must have updated m_state
    // beforehand.
    if (IsClockLinked(ctx, m_state.link)) {
        if (id == QV_CONTROL_CORE_CLOCK)
            shader.nPending =
                QvClamp(QvLinkedShaderClock(core.nPending, ctx.fShaderClockRatio), shader.nMin, shader.nMax);
        else if (id == QV_CONTROL_SHADER_CLOCK)
            core.nPending =
                QvClamp(QvLinkedCoreClock(shader.nPending, ctx.fShaderClockRatio, core.nPending), core.nMin, core.nMax);
    }
    if (IsThermalLinked(ctx, m_state.linkThermal)) {
        if (id == QV_CONTROL_POWER_LIMIT)
            thermal.nPending = QvLinkValue(power.nPending, power.nDefault, power.nMin, power.nMax, thermal.nDefault,
                                           thermal.nMin, thermal.nMax);
        else if (id == QV_CONTROL_THERMAL_LIMIT)
            power.nPending = QvLinkValue(thermal.nPending, thermal.nDefault, thermal.nMin, thermal.nMax, power.nDefault,
                                         power.nMin, power.nMax);
    }
}

void CQuorvaneTuner::SetLink(CQuorvaneContext& ctx, BOOL link) {
    // Re-sending the current core clock makes the shader agree with it as soon as linking is
    // switched on.
    m_state.link = link;
    if (IsClockLinked(ctx, link))
        OnControlChanged(ctx, QV_CONTROL_CORE_CLOCK, QvControl(ctx, QV_CONTROL_CORE_CLOCK).nPending);
}

void CQuorvaneTuner::SetLinkThermal(CQuorvaneContext& ctx, BOOL link) {
    // Power drives the thermal limit here, so enabling the link re-derives thermal from the
    // current power limit.
    m_state.linkThermal = link;
    if (IsThermalLinked(ctx, link))
        OnControlChanged(ctx, QV_CONTROL_POWER_LIMIT, QvControl(ctx, QV_CONTROL_POWER_LIMIT).nPending);
}

void CQuorvaneTuner::SetSync(BOOL sync) {
    m_state.sync = sync;
    // With several GPUs the next apply sends every value, so all GPUs get the same settings even
    // where this GPU's values did not change.
    if (sync && m_hal.GetGpuCount() > 1)
        m_state.forceApplySync = TRUE;
    m_hal.EnableMultiGpuControl(sync);
}

// ---- apply -----------------------------------------------------------------------------------

BOOL CQuorvaneTuner::VoltagesBeforeClocks(const CQuorvaneContext& ctx) {
    // A library whose clock setter resets voltages needs them last; one that applies voltage
    // through the clock setter needs them first. Otherwise voltages go first only when a core or
    // shader clock rises, for example 1600000 pending above 1500000 applied.
    if (m_hal.IsVoltageControlAffectedBySetClocks())
        return FALSE;
    if (m_hal.IsVoltageControlAppliedBySetClocks())
        return TRUE;
    const QUORVANE_CONTROL_DESC& core = QvControl(ctx, QV_CONTROL_CORE_CLOCK);
    const QUORVANE_CONTROL_DESC& shader = QvControl(ctx, QV_CONTROL_SHADER_CLOCK);
    return (core.bSupported && core.nPending > core.nApplied) ||
           (shader.bSupported && shader.nPending > shader.nApplied);
}

int CQuorvaneTuner::ApplyVoltage(CQuorvaneContext& ctx, QUORVANE_CONTROL_ID abs, BOOL force) {
    // The offset form is the id right after the absolute one, as in kRows and the kMembers table.
    QUORVANE_CONTROL_ID boost = (QUORVANE_CONTROL_ID)(abs + 1);
    QUORVANE_CONTROL_DESC& a = QvControl(ctx, abs);
    QUORVANE_CONTROL_DESC& b = QvControl(ctx, boost);
    // At most one of the two forms is supported, as FillControl ensures, so each call makes at
    // most one hardware setter call and returns 0 or 1.
    if (a.bSupported) {
        if (!force && a.nPending == a.nApplied)
            return 0;
        DWORD mV = (DWORD)a.nPending;
        switch (abs) {
        case QV_CONTROL_CORE_VOLTAGE:
            // The core voltage goes to all GPUs only with sync on and the model's CoreVoltageSync
            // set; otherwise only the selected GPU gets it.
            if (m_state.sync && m_coreVoltageSync)
                m_hal.SetMultiGpuVoltage(mV);
            else
                m_hal.SetGpuVoltage(mV);
            break;
        case QV_CONTROL_MEMORY_VOLTAGE:
            m_hal.SetMultiGpuMemoryVoltage(mV);
            break;
        case QV_CONTROL_AUX_VOLTAGE:
            m_hal.SetMultiGpuAuxVoltage(mV);
            break;
        default:
            m_hal.SetMultiGpuAux2Voltage(mV);
            break;
        }
        // Reads back so the applied value records what the hardware accepted rather than what was
        // asked for.
        a.nPending = m_hal.GetControlValue(abs);
        return 1;
    }
    if (b.bSupported) {
        if (!force && b.nPending == b.nApplied)
            return 0;
        switch (abs) {
        case QV_CONTROL_CORE_VOLTAGE:
            m_hal.SetMultiGpuVoltageBoost(b.nPending);
            break;
        case QV_CONTROL_MEMORY_VOLTAGE:
            m_hal.SetMultiGpuMemoryVoltageBoost(b.nPending);
            break;
        case QV_CONTROL_AUX_VOLTAGE:
            m_hal.SetMultiGpuAuxVoltageBoost(b.nPending);
            break;
        default:
            m_hal.SetMultiGpuAux2VoltageBoost(b.nPending);
            break;
        }
        b.nPending = m_hal.GetControlValue(boost);
        return 1;
    }
    return 0;
}

// Returns the number of hardware setter calls made; the monitoring timer is stopped for the whole
// apply and restarted only if it was running.
int CQuorvaneTuner::ApplyContext(CQuorvaneContext& ctx, CQuorvaneApplyHost& host, DWORD flags) {
    int calls = 0;
    BOOL timerWasRunning = host.StopMonitoringTimer();

    // Multi-GPU sync forces every value to be sent, as in SetSync.
    if (m_hal.GetGpuCount() > 1 && m_state.sync)
        m_state.forceApplySync = TRUE;
    BOOL force = m_state.forceApplySync || m_state.forceApplyProfile;

    // External application of the profile.
    std::string path = ctx.externalApp, args = ctx.externalAppCmdLine;
    // Arguments without an application path fall back to the "%AB%" path macro, which the host
    // expands like the other paths.
    if (path.empty() && !args.empty())
        path = "%AB%";
    if (!ctx.bSuppressExternalApp && !path.empty())
        host.StartExternalApplication(host.ExpandPathMacros(path), host.ExpandPathMacros(args),
                                      ctx.nExternalAppPriority);

    BOOL voltagesFirst = VoltagesBeforeClocks(ctx);
    const QUORVANE_CONTROL_DESC& mem = QvControl(ctx, QV_CONTROL_MEMORY_CLOCK);
    // The memory voltage goes early only when voltages go first and the memory clock is also
    // rising.
    BOOL memoryVoltageFirst = voltagesFirst && mem.bSupported && mem.nPending > mem.nApplied;

    QUORVANE_CONTROL_DESC& power = QvControl(ctx, QV_CONTROL_POWER_LIMIT);
    // Power limit is sent before the thermal limit and read back afterwards.
    if (power.bSupported && (force || power.nPending != power.nApplied)) {
        m_hal.SetMultiGpuPowerLimit(power.nPending);
        power.nPending = m_hal.GetControlValue(QV_CONTROL_POWER_LIMIT);
        calls++;
    }

    QUORVANE_CONTROL_DESC& thermal = QvControl(ctx, QV_CONTROL_THERMAL_LIMIT);
    if (thermal.bSupported && (force || thermal.nPending != thermal.nApplied ||
                               ctx.thermalPrioritize.nPending != ctx.thermalPrioritize.nApplied)) {
        // The low bits carry the limit and QV_THERMAL_PRIORITIZE_BIT carries the prioritize flag,
        // so a change to either one alone resends both.
        DWORD limit =
            ((DWORD)thermal.nPending & (QV_THERMAL_PRIORITIZE_BIT - 1)) |
            (ctx.thermalPrioritize.bSupported && ctx.thermalPrioritize.nPending ? QV_THERMAL_PRIORITIZE_BIT : 0);
        m_hal.SetMultiGpuThermalLimit(limit);
        thermal.nPending = m_hal.GetControlValue(QV_CONTROL_THERMAL_LIMIT);
        if (ctx.thermalPrioritize.bSupported)
            ctx.thermalPrioritize.nPending = m_hal.GetThermalPrioritize();
        calls++;
    }

    // Core, aux and aux2 voltages always go together; the memory voltage joins only when the
    // caller asks for it here.
    auto applyVoltageStep = [&](BOOL memoryHere) {
        calls += ApplyVoltage(ctx, QV_CONTROL_CORE_VOLTAGE, force);
        if (memoryHere)
            calls += ApplyVoltage(ctx, QV_CONTROL_MEMORY_VOLTAGE, force);
        calls += ApplyVoltage(ctx, QV_CONTROL_AUX_VOLTAGE, force);
        calls += ApplyVoltage(ctx, QV_CONTROL_AUX2_VOLTAGE, force);
    };

    // Raising clocks needs the voltage first; lowering them, or a library whose clock setter
    // resets the voltages, needs it last. The memory voltage follows the memory clock alone.
    if (voltagesFirst)
        applyVoltageStep(memoryVoltageFirst);

    // Clocks and curve.
    QUORVANE_CONTROL_DESC& core = QvControl(ctx, QV_CONTROL_CORE_CLOCK);
    QUORVANE_CONTROL_DESC& shader = QvControl(ctx, QV_CONTROL_SHADER_CLOCK);
    QUORVANE_CONTROL_DESC& memory = QvControl(ctx, QV_CONTROL_MEMORY_CLOCK);
    QUORVANE_CONTROL_DESC& coreBoost = QvControl(ctx, QV_CONTROL_CORE_CLOCK_BOOST);
    QUORVANE_CONTROL_DESC& memoryBoost = QvControl(ctx, QV_CONTROL_MEMORY_CLOCK_BOOST);
    // Set whenever any clock or curve setter ran, since one setter can change values another
    // control reports.
    bool readBackClocks = false;
    if (core.bSupported || shader.bSupported || memory.bSupported) {
        bool changed = (core.bSupported && core.nPending != core.nApplied) ||
                       (shader.bSupported && shader.nPending != shader.nApplied) ||
                       (memory.bSupported && memory.nPending != memory.nApplied);
        if (force || changed) {
            // Tells the library whether every supported clock is at its default; unsupported
            // clocks are sent as 0.
            bool allDefault = (!core.bSupported || core.nPending == core.nDefault) &&
                              (!shader.bSupported || shader.nPending == shader.nDefault) &&
                              (!memory.bSupported || memory.nPending == memory.nDefault);
            m_hal.SetMultiGpuClocks(core.bSupported ? (DWORD)core.nPending : 0,
                                    shader.bSupported ? (DWORD)shader.nPending : 0,
                                    memory.bSupported ? (DWORD)memory.nPending : 0, allDefault);
            readBackClocks = true;
            calls++;
        }
    }
    // With offset clocks a flat curve is nothing but the core offset: sending it after the offset
    // would put the old offset back. Only a shaped curve goes to the card as a curve.
    bool curveShapeMatters = !coreBoost.bSupported || ctx.bCurveOffsetPending;
    // Compares the whole curve structure, and a forced apply resends the curve whenever its shape
    // matters.
    bool curveChanged = ctx.bCurveSupported && curveShapeMatters &&
                        (force || memcmp(&ctx.curvePending, &ctx.curveApplied, sizeof ctx.curvePending) != 0);
    // Boosts go before the curve, so a shaped curve sent afterwards is not overwritten by the
    // offset.
    if (coreBoost.bSupported || memoryBoost.bSupported) {
        bool changed = (coreBoost.bSupported && coreBoost.nPending != coreBoost.nApplied) ||
                       (memoryBoost.bSupported && memoryBoost.nPending != memoryBoost.nApplied);
        if (force || changed) {
            m_hal.SetMultiGpuClockBoost(coreBoost.bSupported ? coreBoost.nPending : 0,
                                        memoryBoost.bSupported ? memoryBoost.nPending : 0);
            readBackClocks = true;
            calls++;
        }
    }
    if (curveChanged) {
        m_hal.SetVoltageFrequencyCurve(ctx.curvePending);
        readBackClocks = true;
        calls++;
    }
    if (readBackClocks) {
        // After clock changes, the curve and the offset flag are re-read along with every
        // supported clock value.
        if (ctx.bCurveSupported && m_hal.GetVoltageFrequencyCurve(ctx.curvePending))
            ctx.bCurveOffsetPending = !m_hal.IsFixedFrequencyOffset(ctx.curvePending);
        for (QUORVANE_CONTROL_ID id : {QV_CONTROL_CORE_CLOCK, QV_CONTROL_SHADER_CLOCK, QV_CONTROL_MEMORY_CLOCK,
                                       QV_CONTROL_CORE_CLOCK_BOOST, QV_CONTROL_MEMORY_CLOCK_BOOST})
            if (QvControl(ctx, id).bSupported)
                QvControl(ctx, id).nPending = m_hal.GetControlValue(id);
    }

    // Fans.
    if (ctx.bFanSupported) {
        for (int i = 0; i < ctx.nFanCount; i++) {
            QUORVANE_FAN_DESC& f = ctx.fans[i];
            // Unchanged fans, speed and auto mode both, are skipped unless the apply is forced.
            if (!force && f.nPending == f.nApplied && f.bAutoPending == f.bAutoApplied)
                continue;
            m_hal.SetMultiGpuFanSpeed(i, f.bAutoPending, (DWORD)f.nPending);
            // The speed is read back only in manual mode; in auto mode the pending speed keeps its
            // old value.
            f.bAutoPending = m_hal.IsFanSpeedAuto(i);
            if (!f.bAutoPending)
                f.nPending = m_hal.GetFanSpeed(i);
            calls++;
        }
    }

    // When voltages were not sent first, all of them go now; when only the memory voltage was held
    // back, it goes now, after the memory clock.
    if (!voltagesFirst)
        applyVoltageStep(TRUE);
    else if (!memoryVoltageFirst)
        calls += ApplyVoltage(ctx, QV_CONTROL_MEMORY_VOLTAGE, force);

    MarkApplied(ctx);
    // Clearing both force flags makes a forced apply happen once; the next apply again sends only
    // changed values.
    m_state.forceApplySync = FALSE;
    m_state.forceApplyProfile = FALSE;
    host.RefreshControls();
    // Window settings are written only when the caller passes QV_APPLY_SAVE_SETTINGS; the shared
    // memory is republished on every apply.
    if (flags & QV_APPLY_SAVE_SETTINGS)
        host.SaveWindowSettings();
    host.RepublishSharedMemory();
    if (timerWasRunning)
        host.StartMonitoringTimer();
    return calls;
}
