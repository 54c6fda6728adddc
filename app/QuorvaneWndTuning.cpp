/*
 * Computes the selected GPU's tuning context and writes it back. kRows gives each control its
 * model keys for enable, default, range and limit override. FillContextFromHardware fills the
 * absolute controls before their offsets, then the fans and the voltage-frequency curve.
 * OnControlChanged keeps the linked clock pair and the power/thermal pair in step. ApplyContext
 * writes only what differs from the applied snapshot, or everything when forced, in a
 * voltage/clock order; it then rereads what the hardware took and snapshots it with MarkApplied.
 */
#include "QuorvaneWndTuning.h"

#include <cmath>

namespace {

// Where each control's range comes from. Offsets are used only when the absolute form is off.
struct RANGE_ROW {
    QUORVANE_CONTROL_ID id;
    QUORVANE_CONTROL_ID absolute; // for an offset: its absolute form; else the row itself
    // Model key read with the default "1"; a zero value removes the control.
    LPCSTR enableKey;
    LPCSTR defaultsKey;     // "Defaults" section key used when the library has no default
    LPCSTR defaultOverride; // model key whose non-zero value replaces the default
    LPCSTR minKey;
    // Default text for minKey; percent texts such as "75%" are read with the control's default as
    // the percent base.
    LPCSTR minDefault;
    LPCSTR maxKey;
    LPCSTR maxDefault;
    // A non-zero value at this model key drops the library's min and max; rows with a null key
    // never take library limits.
    LPCSTR ignoreKey;
    bool clock; // rounded to 5 MHz
};

// Each id appears once, and a boost row names its absolute form so FillControl can skip the offset
// when that form exists. ApplyVoltage reaches each voltage boost as its absolute id + 1, so the
// boost ids must directly follow their absolute ids.
const RANGE_ROW kRows[] = {
    {QV_CONTROL_CORE_CLOCK, QV_CONTROL_CORE_CLOCK, "CoreClockControl", "CoreClk", "CoreClkDefault", "CoreClkMin",
     "75%", "CoreClkMax", "125%", "IgnoreCoreClkLimits", true},
    {QV_CONTROL_CORE_CLOCK_BOOST, QV_CONTROL_CORE_CLOCK, "CoreClockBoostControl", nullptr, nullptr,
     "CoreClockBoostMin", "75%", "CoreClockBoostMax", "125%", "IgnoreCoreClockBoostLimits", true},
    {QV_CONTROL_SHADER_CLOCK, QV_CONTROL_SHADER_CLOCK, "ShaderClockControl", "ShaderClk", "ShaderClkDefault",
     "ShaderClkMin", "75%", "ShaderClkMax", "125%", "IgnoreShaderClkLimits", true},
    {QV_CONTROL_MEMORY_CLOCK, QV_CONTROL_MEMORY_CLOCK, "MemClockControl", "MemClk", "MemClkDefault", "MemClkMin",
     "75%", "MemClkMax", "125%", "IgnoreMemoryClkLimits", true},
    {QV_CONTROL_MEMORY_CLOCK_BOOST, QV_CONTROL_MEMORY_CLOCK, "MemoryClockBoostControl", nullptr, nullptr,
     "MemoryClockBoostMin", "75%", "MemoryClockBoostMax", "125%", "IgnoreMemoryClockBoostLimits", true},
    {QV_CONTROL_CORE_VOLTAGE, QV_CONTROL_CORE_VOLTAGE, "CoreVoltageControl", nullptr, nullptr, "CoreVoltageMin",
     "75%", "CoreVoltageMax", "125%", "IgnoreCoreVoltageLimits", false},
    {QV_CONTROL_CORE_VOLTAGE_BOOST, QV_CONTROL_CORE_VOLTAGE, "CoreVoltageBoostControl", nullptr,
     "CoreVoltageBoostDefault", "CoreVoltageBoostMin", "0", "CoreVoltageBoostMax", "500",
     "IgnoreCoreVoltageBoostLimits", false},
    {QV_CONTROL_MEMORY_VOLTAGE, QV_CONTROL_MEMORY_VOLTAGE, "MemoryVoltageControl", nullptr, nullptr,
     "MemoryVoltageMin", "75%", "MemoryVoltageMax", "125%", "IgnoreMemoryVoltageLimits", false},
    {QV_CONTROL_MEMORY_VOLTAGE_BOOST, QV_CONTROL_MEMORY_VOLTAGE, "MemoryVoltageBoostControl", nullptr, nullptr,
     "MemoryVoltageBoostMin", "0", "MemoryVoltageBoostMax", "500", "IgnoreMemoryVoltageBoostLimits", false},
    {QV_CONTROL_AUX_VOLTAGE, QV_CONTROL_AUX_VOLTAGE, "AuxVoltageControl", nullptr, nullptr, "AuxVoltageMin", "75%",
     "AuxVoltageMax", "125%", "IgnoreAuxVoltageLimits", false},
    {QV_CONTROL_AUX_VOLTAGE_BOOST, QV_CONTROL_AUX_VOLTAGE, "AuxVoltageBoostControl", nullptr, nullptr,
     "AuxVoltageBoostMin", "0", "AuxVoltageBoostMax", "500", "IgnoreAuxVoltageBoostLimits", false},
    {QV_CONTROL_AUX2_VOLTAGE, QV_CONTROL_AUX2_VOLTAGE, "Aux2VoltageControl", nullptr, nullptr, "Aux2VoltageMin",
     "75%", "Aux2VoltageMax", "125%", "IgnoreAux2VoltageLimits", false},
    {QV_CONTROL_AUX2_VOLTAGE_BOOST, QV_CONTROL_AUX2_VOLTAGE, "Aux2VoltageBoostControl", nullptr, nullptr,
     "Aux2VoltageBoostMin", "0", "Aux2VoltageBoostMax", "500", "IgnoreAux2VoltageBoostLimits", false},
    {QV_CONTROL_POWER_LIMIT, QV_CONTROL_POWER_LIMIT, "PowerLimitControl", nullptr, nullptr, "PowerLimitMin", "-200",
     "PowerLimitMax", "200", "IgnorePowerLimitLimits", false},
    {QV_CONTROL_THERMAL_LIMIT, QV_CONTROL_THERMAL_LIMIT, "ThermalLimitControl", nullptr, nullptr,
     "ThermalLimitMin", "0", "ThermalLimitMax", "200", "IgnoreThermalLimitLimits", false},
    {QV_CONTROL_PIXEL_CLOCK, QV_CONTROL_PIXEL_CLOCK, "PixelClockControl", nullptr, nullptr, "PixelClkMin", "75%",
     "PixelClkMax", "125%", nullptr, false},
};

// True for boost rows, whose absolute field names another control.
bool IsOffset(const RANGE_ROW& row) { return row.absolute != row.id; }

// Floor and ceiling to a multiple of 5 that also hold for negative offsets.
LONG FloorTo5(LONG v) { return v >= 0 ? v / 5 * 5 : -((-v + 4) / 5 * 5); }
// FloorTo5 rounds toward minus infinity and CeilTo5 toward plus infinity: FloorTo5(-7) = -10,
// CeilTo5(-7) = -5 and CeilTo5(7) = 10, whereas plain integer division would round both toward
// zero.
LONG CeilTo5(LONG v) { return v >= 0 ? (v + 4) / 5 * 5 : -((-v) / 5 * 5); }

} // namespace

// min is tested first, so when min > max the result is min.
LONG QvClamp(LONG value, LONG min, LONG max) {
    if (value < min)
        return min;
    if (value > max)
        return max;
    return value;
}

// The kHz value is truncated to whole MHz before rounding: 1234567 kHz gives 1230000 as a minimum
// and 1235000 as a maximum, widening the range to 5 MHz steps.
LONG QvRoundClockMinKHz(LONG kHz) { return FloorTo5(kHz / 1000) * 1000; }
LONG QvRoundClockMaxKHz(LONG kHz) { return CeilTo5(kHz / 1000) * 1000; }

// Maps x onto the y range piecewise around the defaults, so the x default maps to the y default
// and each end of x maps to the same end of y. For example, x = 120 in 50..150 with default 100
// lies 0.4 of the way into the upper half; with a y default of 83 and a y max of 90, the result is
// 83 + (LONG)(0.4 * 7) = 85, truncated toward the default. The clamp keeps both divisors non-zero,
// because x > xDef implies xMax > xDef.
LONG QvLinkValue(LONG x, LONG xDef, LONG xMin, LONG xMax, LONG yDef, LONG yMin, LONG yMax) {
    x = QvClamp(x, xMin, xMax);
    if (x > xDef) {
        float fraction = (float)(x - xDef) / (float)(xMax - xDef);
        LONG y = yDef + (LONG)(fraction * (float)(yMax - yDef));
        return y > yMax ? yMax : y;
    }
    if (x < xDef) {
        float fraction = (float)(xDef - x) / (float)(xDef - xMin);
        LONG y = yDef - (LONG)(fraction * (float)(yDef - yMin));
        return y < yMin ? yMin : y;
    }
    return yDef;
}

// Truncates the result: 1000000 kHz at ratio 2.5 gives 2500000.
LONG QvLinkedShaderClock(LONG coreKHz, float ratio) { return (LONG)((double)coreKHz * (double)ratio); }

// A zero ratio cannot be divided by, so the core keeps its value; ceil keeps the core from
// dropping below the shader's equivalent, so 2500001 / 2.5 = 1000000.4 gives 1000001.
LONG QvLinkedCoreClock(LONG shaderKHz, float ratio, LONG unchangedCoreKHz) {
    if (ratio == 0.0f)
        return unchangedCoreKHz;
    return (LONG)std::ceil((double)shaderKHz / (double)ratio);
}

// Locked profiles take precedence over remembering settings.
QUORVANE_STARTUP_ACTION QvStartupSectionAction(BOOL lockProfiles, BOOL rememberSettings) {
    if (lockProfiles)
        return QV_STARTUP_KEEP;
    return rememberSettings ? QV_STARTUP_SAVE : QV_STARTUP_CLEAR;
}

// ---- ranges ----------------------------------------------------------------------------------

void CQuorvaneTuner::FillControl(QUORVANE_TUNING_CONTEXT& ctx, QUORVANE_CONTROL_ID id, BOOL unrestricted) {
    // The loop does not stop at the first match; because the ids are unique, the result is the
    // same.
    const RANGE_ROW* row = nullptr;
    for (const RANGE_ROW& r : kRows)
        if (r.id == id)
            row = &r;
    QUORVANE_CONTROL_DESC& c = ctx[id];
    // The descriptor is reset before any check, so every early return leaves a default,
    // unsupported control.
    c = QUORVANE_CONTROL_DESC();
    if (!row)
        return;
    // This relies on the absolute rows being filled first, which FillContextFromHardware does.
    if (IsOffset(*row) && ctx[row->absolute].supported)
        return; // a control has either the absolute or the offset form, never both
    if (!m_model.GetModelInt(row->enableKey, "1", 0) || !m_hal.IsControlSupported(id))
        return;

    c.supported = TRUE;
    c.autoAllowed = m_hal.IsAutoVoltageSupported(id);
    c.def = m_hal.GetControlDefault(id);
    // A zero library default falls back to the profile's "Defaults" section, and a non-zero model
    // override then replaces either value.
    if (row->defaultsKey && c.def == 0)
        c.def = m_model.GetProfileInt("Defaults", row->defaultsKey, "0");
    if (row->defaultOverride) {
        LONG overrideValue = m_model.GetModelInt(row->defaultOverride, "0", 0);
        if (overrideValue)
            c.def = overrideValue;
    }
    DWORD base = (DWORD)c.def;
    c.min = m_model.GetModelInt(row->minKey, row->minDefault, base);
    c.max = m_model.GetModelInt(row->maxKey, row->maxDefault, base);
    // Clock ranges are widened to 5 MHz steps; see QvRoundClockMinKHz.
    if (row->clock) {
        c.min = QvRoundClockMinKHz(c.min);
        c.max = QvRoundClockMaxKHz(c.max);
    }
    bool ignore = row->ignoreKey && m_model.GetModelInt(row->ignoreKey, "0", 0);
    // A library bound of 0 means no bound on that side. The model range is narrowed to the
    // library's range; if the two do not overlap, for example model 1000..1500 with library
    // 1600..2000, the narrowing gives 1600..1500 and the library range 1600..2000 is taken
    // instead.
    if (row->ignoreKey && !ignore && !unrestricted) {
        LONG libMin = m_hal.GetControlMin(id);
        LONG libMax = m_hal.GetControlMax(id);
        if (libMin && libMin > c.min)
            c.min = libMin;
        if (libMax && libMax < c.max)
            c.max = libMax;
        // Model and library ranges that do not overlap: the hardware's own range is the one
        // that can be applied.
        if (c.min > c.max) {
            c.min = libMin;
            c.max = libMax;
        }
    }
    // A range that is still inverted, for example with limits ignored, collapses to its minimum.
    if (c.min > c.max)
        c.max = c.min;
    // Voltage offsets take the library's boost units; clock boosts keep the unit left by the
    // reset.
    if (IsOffset(*row) && row->id != QV_CONTROL_CORE_CLOCK_BOOST && row->id != QV_CONTROL_MEMORY_CLOCK_BOOST)
        c.unit = m_hal.GetGpuVoltageBoostUnits();
    // value starts as the hardware's current setting.
    c.value = m_hal.GetControlValue(id);
}

void CQuorvaneTuner::FillContextFromHardware(QUORVANE_TUNING_CONTEXT& ctx, BOOL unrestricted) {
    // Absolute forms first: the offset rows look at them.
    for (const RANGE_ROW& row : kRows)
        if (!IsOffset(row))
            FillControl(ctx, row.id, unrestricted);
    for (const RANGE_ROW& row : kRows)
        if (IsOffset(row))
            FillControl(ctx, row.id, unrestricted);

    // Both flags are on when the model has no key.
    ctx.shaderClockControlUnlinked = m_model.GetModelInt("ShaderClockControlUnlinked", "1", 0) != 0;
    ctx.coreVoltageSync = m_model.GetModelInt("CoreVoltageSync", "1", 0) != 0;
    ctx.shaderClockRatio = m_hal.GetShaderClockRatio();

    // Prioritizing needs a supported thermal limit and is off otherwise.
    ctx.thermalPrioritizeSupported = ctx[QV_CONTROL_THERMAL_LIMIT].supported && m_hal.IsThermalPrioritizeSupported();
    ctx.thermalPrioritize = ctx.thermalPrioritizeSupported && m_hal.GetThermalPrioritize();

    ctx.fanSupported = m_model.GetModelInt("FanControl", "1", 0) && m_hal.IsFanSpeedControlSupported();
    ctx.fanCount = 0;
    if (ctx.fanSupported) {
        int count = m_hal.GetFanCount();
        // A negative count becomes 0 and counts above QV_MAX_FANS are cut to it, so the loop stays
        // within QV_MAX_FANS entries.
        ctx.fanCount = count < 0 ? 0 : (count > QV_MAX_FANS ? QV_MAX_FANS : count);
        LONG modelMin = m_model.GetModelInt("FanSpeedMin", "25", 0);
        LONG modelMax = m_model.GetModelInt("FanSpeedMax", "100", 0);
        bool ignore = m_model.GetModelInt("IgnoreFanSpeedLimits", "0", 0) != 0;
        for (int i = 0; i < ctx.fanCount; i++) {
            QUORVANE_FAN_DESC& f = ctx.fans[i];
            f = QUORVANE_FAN_DESC();
            f.min = modelMin;
            f.max = modelMax;
            // Each fan gets the same intersection and fallback as FillControl's limits, with 0
            // from the library meaning no bound.
            if (!ignore && !unrestricted) {
                LONG libMin = m_hal.GetFanSpeedMin(i), libMax = m_hal.GetFanSpeedMax(i);
                if (libMin && libMin > f.min)
                    f.min = libMin;
                if (libMax && libMax < f.max)
                    f.max = libMax;
                if (f.min > f.max) {
                    f.min = libMin;
                    f.max = libMax;
                }
            }
            if (f.min > f.max)
                f.max = f.min;
            f.automatic = m_hal.IsFanSpeedAuto(i);
            f.speed = m_hal.GetFanSpeed(i);
        }
    }
    // Hardware that supports fan control but reports no fans counts as having no fan control.
    if (ctx.fanCount == 0)
        ctx.fanSupported = FALSE;

    ctx.curveSupported =
        m_model.GetModelInt("VoltageFrequencyCurveControl", "1", 0) && m_hal.IsVoltageFrequencyCurveControlSupported();
    // The curve is zeroed first, so a failed read leaves zeros and curveIsNotFixedOffset FALSE.
    ctx.curve.fill(0);
    ctx.curveIsNotFixedOffset = FALSE;
    if (ctx.curveSupported && m_hal.GetVoltageFrequencyCurve(ctx.curve.data()))
        ctx.curveIsNotFixedOffset = !m_hal.IsFixedFrequencyOffset(ctx.curve.data());
}

void CQuorvaneTuner::MarkApplied(QUORVANE_TUNING_CONTEXT& ctx) {
    // Every entry is copied, supported or not, so the next ApplyContext sees no difference until a
    // value changes.
    for (QUORVANE_CONTROL_DESC& c : ctx.controls)
        c.applied = c.value;
    ctx.appliedThermalPrioritize = ctx.thermalPrioritize;
    for (QUORVANE_FAN_DESC& f : ctx.fans) {
        f.appliedSpeed = f.speed;
        f.appliedAutomatic = f.automatic;
    }
    ctx.appliedCurve = ctx.curve;
}

void CQuorvaneTuner::SetDefaults(QUORVANE_TUNING_CONTEXT& ctx) {
    // Only supported controls get their default, clamped into their range; fans go back to
    // automatic, and the curve is left untouched.
    for (QUORVANE_CONTROL_DESC& c : ctx.controls)
        if (c.supported)
            c.value = QvClamp(c.def, c.min, c.max);
    for (int i = 0; i < ctx.fanCount; i++)
        ctx.fans[i].automatic = TRUE;
    ctx.thermalPrioritize = FALSE;
}

// ---- links -----------------------------------------------------------------------------------

BOOL CQuorvaneTuner::IsClockLinked(const QUORVANE_TUNING_CONTEXT& ctx, BOOL linkButton) {
    // With the model's default "1" for ShaderClockControlUnlinked, the pair is linked only by the
    // link button; a model value of 0 links it always.
    return ctx[QV_CONTROL_CORE_CLOCK].supported && ctx[QV_CONTROL_SHADER_CLOCK].supported &&
           (!ctx.shaderClockControlUnlinked || linkButton);
}

BOOL CQuorvaneTuner::IsThermalLinked(const QUORVANE_TUNING_CONTEXT& ctx, BOOL linkThermalButton) {
    return ctx[QV_CONTROL_POWER_LIMIT].supported && ctx[QV_CONTROL_THERMAL_LIMIT].supported && linkThermalButton;
}

void CQuorvaneTuner::OnControlChanged(QUORVANE_TUNING_CONTEXT& ctx, QUORVANE_CONTROL_ID id, LONG value) {
    QUORVANE_CONTROL_DESC& c = ctx[id];
    // The edited control is clamped first; only the edited member of a linked pair drives the
    // other, which is then clamped to its own range.
    c.value = QvClamp(value, c.min, c.max);
    QUORVANE_CONTROL_DESC& core = ctx[QV_CONTROL_CORE_CLOCK];
    QUORVANE_CONTROL_DESC& shader = ctx[QV_CONTROL_SHADER_CLOCK];
    QUORVANE_CONTROL_DESC& power = ctx[QV_CONTROL_POWER_LIMIT];
    QUORVANE_CONTROL_DESC& thermal = ctx[QV_CONTROL_THERMAL_LIMIT];
    if (IsClockLinked(ctx, m_state.link)) {
        if (id == QV_CONTROL_CORE_CLOCK)
            shader.value = QvClamp(QvLinkedShaderClock(core.value, ctx.shaderClockRatio), shader.min, shader.max);
        else if (id == QV_CONTROL_SHADER_CLOCK)
            core.value = QvClamp(QvLinkedCoreClock(shader.value, ctx.shaderClockRatio, core.value), core.min, core.max);
    }
    if (IsThermalLinked(ctx, m_state.linkThermal)) {
        if (id == QV_CONTROL_POWER_LIMIT)
            thermal.value = QvLinkValue(power.value, power.def, power.min, power.max, thermal.def, thermal.min,
                                        thermal.max);
        else if (id == QV_CONTROL_THERMAL_LIMIT)
            power.value = QvLinkValue(thermal.value, thermal.def, thermal.min, thermal.max, power.def, power.min,
                                      power.max);
    }
}

void CQuorvaneTuner::SetLink(QUORVANE_TUNING_CONTEXT& ctx, BOOL link) {
    m_state.link = link;
    // Turning the link on resyncs the shader clock from the core clock at once.
    if (IsClockLinked(ctx, link))
        OnControlChanged(ctx, QV_CONTROL_CORE_CLOCK, ctx[QV_CONTROL_CORE_CLOCK].value);
}

void CQuorvaneTuner::SetLinkThermal(QUORVANE_TUNING_CONTEXT& ctx, BOOL link) {
    m_state.linkThermal = link;
    // Likewise, the thermal limit follows the power limit as soon as the link is turned on.
    if (IsThermalLinked(ctx, link))
        OnControlChanged(ctx, QV_CONTROL_POWER_LIMIT, ctx[QV_CONTROL_POWER_LIMIT].value);
}

void CQuorvaneTuner::SetSync(BOOL sync) {
    // Enabling sync forces the next ApplyContext to write every value; disabling it leaves the
    // flag as it is.
    m_state.sync = sync;
    if (sync)
        m_state.forceApplySync = TRUE;
    m_hal.EnableMultiGpuControl(sync);
}

// ---- apply -----------------------------------------------------------------------------------

BOOL CQuorvaneTuner::VoltagesBeforeClocks(const QUORVANE_TUNING_CONTEXT& ctx) {
    // Order of precedence: a library whose clock setter affects the voltages gets them last, and
    // one whose clock setter applies them gets them first; otherwise voltages go first only when
    // the core or shader clock rises.
    if (m_hal.IsVoltageControlAffectedBySetClocks())
        return FALSE;
    if (m_hal.IsVoltageControlAppliedBySetClocks())
        return TRUE;
    const QUORVANE_CONTROL_DESC& core = ctx[QV_CONTROL_CORE_CLOCK];
    const QUORVANE_CONTROL_DESC& shader = ctx[QV_CONTROL_SHADER_CLOCK];
    return (core.supported && core.value > core.applied) || (shader.supported && shader.value > shader.applied);
}

int CQuorvaneTuner::ApplyVoltage(QUORVANE_TUNING_CONTEXT& ctx, QUORVANE_CONTROL_ID abs, BOOL force) {
    QUORVANE_CONTROL_ID boost = (QUORVANE_CONTROL_ID)(abs + 1);
    QUORVANE_CONTROL_DESC& a = ctx[abs];
    QUORVANE_CONTROL_DESC& b = ctx[boost];
    // The absolute form takes precedence, and the offset is written only where the absolute form
    // is unsupported; the result is 1 for a write and 0 otherwise.
    if (a.supported) {
        if (!force && a.value == a.applied)
            return 0;
        DWORD mV = (DWORD)a.value;
        switch (abs) {
        case QV_CONTROL_CORE_VOLTAGE:
            // Core voltage goes through the multi-GPU setter only when sync is on and the model's
            // CoreVoltageSync is set; the other voltages always use the multi-GPU setters.
            if (m_state.sync && ctx.coreVoltageSync)
                m_hal.SetMultiGpuVoltage(mV);
            else
                m_hal.SetGpuVoltage(mV);
            break;
        case QV_CONTROL_MEMORY_VOLTAGE: m_hal.SetMultiGpuMemoryVoltage(mV); break;
        case QV_CONTROL_AUX_VOLTAGE: m_hal.SetMultiGpuAuxVoltage(mV); break;
        default: m_hal.SetMultiGpuAux2Voltage(mV); break;
        }
        // The value is reread so the context holds what the hardware accepted.
        a.value = m_hal.GetControlValue(abs);
        return 1;
    }
    if (b.supported) {
        if (!force && b.value == b.applied)
            return 0;
        switch (abs) {
        case QV_CONTROL_CORE_VOLTAGE: m_hal.SetMultiGpuVoltageBoost(b.value); break;
        case QV_CONTROL_MEMORY_VOLTAGE: m_hal.SetMultiGpuMemoryVoltageBoost(b.value); break;
        case QV_CONTROL_AUX_VOLTAGE: m_hal.SetMultiGpuAuxVoltageBoost(b.value); break;
        default: m_hal.SetMultiGpuAux2VoltageBoost(b.value); break;
        }
        b.value = m_hal.GetControlValue(boost);
        return 1;
    }
    return 0;
}

int CQuorvaneTuner::ApplyContext(QUORVANE_TUNING_CONTEXT& ctx, CQuorvaneApplyHost& host, DWORD flags) {
    int calls = 0;
    // The monitoring timer is paused during the writes and restarted at the end only if it was
    // running.
    BOOL timerWasRunning = host.StopMonitoringTimer();

    // With more than one GPU in sync, every apply writes all values.
    if (m_hal.GetGpuCount() > 1 && m_state.sync)
        m_state.forceApplySync = TRUE;
    BOOL force = m_state.forceApplySync || m_state.forceApplyProfile;

    // External application of the profile.
    std::string path = ctx.externalApp, args = ctx.externalAppCmdLine;
    // Arguments given without a path run with the "%AB%" path text, which the host expands like
    // the other texts.
    if (path.empty() && !args.empty())
        path = "%AB%";
    if (!ctx.suppressExternalApp && !path.empty())
        host.StartExternalApplication(host.ExpandPathMacros(path), host.ExpandPathMacros(args),
                                      ctx.externalAppPriority);

    BOOL voltagesFirst = VoltagesBeforeClocks(ctx);
    const QUORVANE_CONTROL_DESC& mem = ctx[QV_CONTROL_MEMORY_CLOCK];
    // Memory voltage joins the early step only when voltages go first and the memory clock rises.
    BOOL memoryVoltageFirst = voltagesFirst && mem.supported && mem.value > mem.applied;

    QUORVANE_CONTROL_DESC& power = ctx[QV_CONTROL_POWER_LIMIT];
    if (power.supported && (force || power.value != power.applied)) {
        m_hal.SetMultiGpuPowerLimit(power.value);
        power.value = m_hal.GetControlValue(QV_CONTROL_POWER_LIMIT);
        calls++;
    }

    QUORVANE_CONTROL_DESC& thermal = ctx[QV_CONTROL_THERMAL_LIMIT];
    if (thermal.supported &&
        (force || thermal.value != thermal.applied || ctx.thermalPrioritize != ctx.appliedThermalPrioritize)) {
        // The thermal value is masked to the bits below QV_THERMAL_PRIORITIZE_BIT, which must be a
        // power of two for the mask to work; that bit then carries the prioritize flag, and
        // prioritize is read back only where it is supported.
        DWORD limit = ((DWORD)thermal.value & (QV_THERMAL_PRIORITIZE_BIT - 1)) |
                      (ctx.thermalPrioritizeSupported && ctx.thermalPrioritize ? QV_THERMAL_PRIORITIZE_BIT : 0);
        m_hal.SetMultiGpuThermalLimit(limit);
        thermal.value = m_hal.GetControlValue(QV_CONTROL_THERMAL_LIMIT);
        if (ctx.thermalPrioritizeSupported)
            ctx.thermalPrioritize = m_hal.GetThermalPrioritize();
        calls++;
    }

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
    QUORVANE_CONTROL_DESC& core = ctx[QV_CONTROL_CORE_CLOCK];
    QUORVANE_CONTROL_DESC& shader = ctx[QV_CONTROL_SHADER_CLOCK];
    QUORVANE_CONTROL_DESC& memory = ctx[QV_CONTROL_MEMORY_CLOCK];
    QUORVANE_CONTROL_DESC& coreBoost = ctx[QV_CONTROL_CORE_CLOCK_BOOST];
    QUORVANE_CONTROL_DESC& memoryBoost = ctx[QV_CONTROL_MEMORY_CLOCK_BOOST];
    bool readBackClocks = false;
    if (core.supported || shader.supported || memory.supported) {
        bool changed = (core.supported && core.value != core.applied) ||
                       (shader.supported && shader.value != shader.applied) ||
                       (memory.supported && memory.value != memory.applied);
        if (force || changed) {
            bool allDefault = (!core.supported || core.value == core.def) &&
                              (!shader.supported || shader.value == shader.def) &&
                              (!memory.supported || memory.value == memory.def);
            // One call sets all three clocks; unsupported clocks are passed as 0, and allDefault
            // tells the library that every supported clock is at its default.
            m_hal.SetMultiGpuClocks(core.supported ? (DWORD)core.value : 0, shader.supported ? (DWORD)shader.value : 0,
                                    memory.supported ? (DWORD)memory.value : 0, allDefault);
            readBackClocks = true;
            calls++;
        }
    }
    // Computed before any boost write, by comparing the context's own curve with the snapshot.
    bool curveChanged = ctx.curveSupported && (force || ctx.curve != ctx.appliedCurve);
    if (coreBoost.supported || memoryBoost.supported) {
        bool changed = (coreBoost.supported && coreBoost.value != coreBoost.applied) ||
                       (memoryBoost.supported && memoryBoost.value != memoryBoost.applied);
        if (force || changed) {
            m_hal.SetMultiGpuClockBoost(coreBoost.supported ? coreBoost.value : 0,
                                        memoryBoost.supported ? memoryBoost.value : 0);
            readBackClocks = true;
            calls++;
        }
    }
    if (curveChanged) {
        m_hal.SetVoltageFrequencyCurve(ctx.curve.data());
        if (m_hal.GetVoltageFrequencyCurve(ctx.curve.data()))
            ctx.curveIsNotFixedOffset = !m_hal.IsFixedFrequencyOffset(ctx.curve.data());
        readBackClocks = true;
        calls++;
    }
    // After any clock, boost or curve write, every supported clock and boost value is reread so
    // the context holds what the hardware took.
    if (readBackClocks) {
        for (QUORVANE_CONTROL_ID id : {QV_CONTROL_CORE_CLOCK, QV_CONTROL_SHADER_CLOCK, QV_CONTROL_MEMORY_CLOCK,
                                       QV_CONTROL_CORE_CLOCK_BOOST, QV_CONTROL_MEMORY_CLOCK_BOOST})
            if (ctx[id].supported)
                ctx[id].value = m_hal.GetControlValue(id);
    }

    // Fans.
    if (ctx.fanSupported) {
        for (int i = 0; i < ctx.fanCount; i++) {
            QUORVANE_FAN_DESC& f = ctx.fans[i];
            // Unchanged fans are skipped unless the apply is forced; speed is reread only for
            // manual fans.
            if (!force && f.speed == f.appliedSpeed && f.automatic == f.appliedAutomatic)
                continue;
            m_hal.SetMultiGpuFanSpeed(i, f.automatic, (DWORD)f.speed);
            f.automatic = m_hal.IsFanSpeedAuto(i);
            if (!f.automatic)
                f.speed = m_hal.GetFanSpeed(i);
            calls++;
        }
    }

    // Example with neither library flag set: raising the core clock from 1500 to 1600 MHz with the
    // memory clock unchanged writes the core, aux and aux2 voltages before the clocks and the
    // memory voltage here, after the fans; lowering the core clock writes all four here.
    if (!voltagesFirst)
        applyVoltageStep(TRUE);
    else if (!memoryVoltageFirst)
        calls += ApplyVoltage(ctx, QV_CONTROL_MEMORY_VOLTAGE, force);

    // The snapshot is taken after the rereads, so it records hardware values, and the force flags
    // are cleared only after a full pass.
    MarkApplied(ctx);
    m_state.forceApplySync = FALSE;
    m_state.forceApplyProfile = FALSE;
    host.RefreshControls();
    if (flags & QV_APPLY_SAVE_SETTINGS)
        host.SaveWindowSettings();
    host.RepublishSharedMemory();
    if (timerWasRunning)
        host.StartMonitoringTimer();
    // Returns the number of hardware writes, which is 0 when nothing differed and the apply was
    // not forced.
    return calls;
}
