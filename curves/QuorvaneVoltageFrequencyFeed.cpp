/*
 * Gathers the live point for the voltage-frequency editor from the hardware library and the
 * monitoring sources. The library's curve point comes first and is read twice, and a debug line is
 * kept when the two reads differ. Without a curve point, voltage and clock come from the selected
 * GPU's non-plug-in sources, falling back to the library's readings. Power and temperature follow
 * the same order: source first, then library.
 */
#include "curves/QuorvaneVoltageFrequencyFeed.h"

#include <cstdio>

namespace {
// The newest value of the selected GPU's source of a kind; the no-value marker counts as absent.
BOOL SourceValue(const CQuorvaneMonitoringSourcesList& sources, int nSourceId, int nGpu, float& value) {
    // Plug-in sources are skipped. The first source matching both id and device decides the
    // result, so a no-value there returns FALSE without searching further.
    for (CQuorvaneMonitoringSource* s : sources.GetSources()) {
        if (s->GetPlugin() || s->GetSourceId() != nSourceId || s->GetDeviceIndex() != nGpu)
            continue;
        value = s->GetLastValue();
        return value != MONITORING_NO_VALUE;
    }
    return FALSE;
}
} // namespace

QV_VF_HW_STATE QvReadVoltageFrequencyState(CHAL& hal, const CQuorvaneMonitoringSourcesList& sources, int nGpu,
                                           BOOL bReadVoltage, BOOL bPower, BOOL bThermal) {
    QV_VF_HW_STATE state;
    DWORD voltage = 0, clock = 0;
    float v = 0;
    if (hal.GetVoltageFrequencyCurvePoint(&voltage, &clock)) {
        DWORD voltage2 = 0, clock2 = 0;
        if (hal.GetVoltageFrequencyCurvePoint(&voltage2, &clock2) && (voltage2 != voltage || clock2 != clock)) {
            char line[96];
            snprintf(line, sizeof line, "VF point outlier : %d,%d vs %d,%d\n", (int)voltage, (int)clock, (int)voltage2,
                     (int)clock2);
            state.outlier = line;
        }
        state.dwVoltage = voltage;
        // Both library clock readings are divided by 1000 to fill the MHz field, while a source
        // clock is used at its own scale.
        state.dwClockMHz = clock / 1000;
    } else {
        if (bReadVoltage)
            state.dwVoltage = SourceValue(sources, MONITORING_SOURCE_ID_GPU_VOLTAGE, nGpu, v)
                                  ? (DWORD)(v * 1000 + 0.5f)
                                  : hal.GetCurrentGpuVoltage();
        state.dwClockMHz = SourceValue(sources, MONITORING_SOURCE_ID_CORE_CLOCK, nGpu, v)
                               ? (DWORD)(v + 0.5f)
                               : hal.GetCurrentCoreClock(0) / 1000;
    }
    if (bPower)
        state.fPower =
            SourceValue(sources, MONITORING_SOURCE_ID_GPU_REL_POWER, nGpu, v) ? v : (float)hal.GetCurrentRelPower();
    if (bThermal)
        state.fTemperature =
            SourceValue(sources, MONITORING_SOURCE_ID_GPU_TEMPERATURE, nGpu, v) ? v : hal.GetGpuTemperature(0);
    return state;
}
