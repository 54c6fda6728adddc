// The main window as the host of the fan curve and voltage-frequency curve windows.
#include "app/QuorvaneWnd.h"

#include "app/QuorvaneApp.h"
#include "modeldb/ModelDatabase.h"

#include <Lingrel.h>
#include <win/MessageBoxSeam.h>

namespace {
// A default no model database value can hold: tells a missing key from an empty one.
const char kMissing[] = "\x01missing";
} // namespace

bool CQuorvaneWnd::ReadModel(const char* key, std::string& value) {
    value = ::GetModelString(key, kMissing);
    return value != kMissing && !value.empty();
}

int CQuorvaneWnd::GetFanCount() {
    const CQuorvaneContext& ctx = m_ctl.Context();
    return ctx.bFanSupported ? ctx.nFanCount : 0;
}

std::string CQuorvaneWnd::GetInstallDir() {
    return m_pApp->GetInstallDir();
}

std::string CQuorvaneWnd::GetResourceFilePath(const std::string& path) {
    return g_localizationManager.GetResourceFilePath(path.c_str());
}

int CQuorvaneWnd::ShowCurvesMessage(HWND owner, const char* text, UINT type, const char* caption) {
    return ShowMessageBox(owner ? owner : GetHwnd(), text, caption ? caption : "Quorvane", type);
}

BOOL CQuorvaneWnd::GetContextCurve(VOLTAGE_FREQUENCY_CURVE_DESC& desc) {
    const CQuorvaneContext& ctx = m_ctl.Context();
    if (!ctx.bCurveSupported || !CVoltageFrequencyCurve::IsValid(&ctx.curvePending.desc))
        return FALSE;
    desc = ctx.curvePending.desc;
    return TRUE;
}

void CQuorvaneWnd::SetContextCurve(const VOLTAGE_FREQUENCY_CURVE_DESC& desc) {
    CQuorvaneContext& ctx = m_ctl.Context();
    if (!ctx.bCurveSupported)
        return;
    ctx.curvePending.desc = desc;
    ctx.bCurveOffsetPending = !CVoltageFrequencyCurve::IsFixedFrequencyOffset(&desc);
    // On offset cards a flat curve is just the core offset: the slider carries it.
    QUORVANE_CONTROL_DESC& boost = QvControl(ctx, QV_CONTROL_CORE_CLOCK_BOOST);
    if (boost.bSupported)
        boost.nPending = QvClamp((LONG)CVoltageFrequencyCurve::GetFrequencyOffset(&desc), boost.nMin, boost.nMax);
    Refresh();
}

void CQuorvaneWnd::ApplyContext() {
    m_ctl.Apply();
    m_curves.OnFanSettingsApplied();
    Note("apply");
}

void CQuorvaneWnd::GetLimitRanges(int& powerMin, int& powerMax, int& thermalMin, int& thermalMax) {
    const CQuorvaneContext& ctx = m_ctl.Context();
    const QUORVANE_CONTROL_DESC& p = QvControl(ctx, QV_CONTROL_POWER_LIMIT);
    const QUORVANE_CONTROL_DESC& t = QvControl(ctx, QV_CONTROL_THERMAL_LIMIT);
    powerMin = p.bSupported ? p.nMin : 0;
    powerMax = p.bSupported ? p.nMax : 100;
    thermalMin = t.bSupported ? t.nMin : 0;
    thermalMax = t.bSupported ? t.nMax : 100;
}

void CQuorvaneWnd::GetCurrentLimits(int& powerLimit, int& thermalLimit) {
    const CQuorvaneContext& ctx = m_ctl.Context();
    powerLimit = QvControl(ctx, QV_CONTROL_POWER_LIMIT).nPending;
    thermalLimit = QvControl(ctx, QV_CONTROL_THERMAL_LIMIT).nPending;
}

BOOL CQuorvaneWnd::IsEditorVoltageRead() {
    // Voltage is read for the editor where the card reports its core voltage.
    return m_hal.GetGpuCount() > 0 && m_hal.GetCurrentGpuVoltage() != 0;
}
