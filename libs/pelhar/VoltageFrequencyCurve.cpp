/*
 * Implements the static queries over a curve record: validation, detection of a plain fixed
 * offset, the offset of the top point, rewriting a record to a fixed offset, and a point's
 * effective frequency with the power and thermal tuple offsets added. Stored counts are checked or
 * clamped to the array sizes before any indexing, so the fixed tables bound every read and write.
 * The tuple queries check the flag bit in dwTupleFlags and the per-entry enable bit together.
 */
#include "VoltageFrequencyCurve.h"

#include <cmath>

namespace {
BOOL AnyEnabled(DWORD dwCount, const VOLTAGE_FREQUENCY_CURVE_TUPLE* lpTuples) {
    // The clamp keeps a stored count above 4 from reading past the four-entry table.
    if (dwCount > VF_CURVE_MAX_TUPLES)
        dwCount = VF_CURVE_MAX_TUPLES;
    for (DWORD i = 0; i < dwCount; i++)
        if (lpTuples[i].dwFlags & 1)
            return TRUE;
    return FALSE;
}

// Offset of the highest enabled tuple whose threshold is reached.
float TupleOffset(DWORD dwCount, const VOLTAGE_FREQUENCY_CURVE_TUPLE* lpTuples, float fValue) {
    if (dwCount > VF_CURVE_MAX_TUPLES)
        dwCount = VF_CURVE_MAX_TUPLES;
    float fOffset = 0.0f;
    // Starts below any real threshold, so the highest reached enabled threshold wins, and the
    // offset stays 0 when none is reached. Example: with tuples at 90 (-50) and 100 (-100), a
    // value of 95 reaches only 90 and gives -50, while 105 gives -100.
    float fBest = -1e30f;
    for (DWORD i = 0; i < dwCount; i++) {
        const VOLTAGE_FREQUENCY_CURVE_TUPLE& t = lpTuples[i];
        // Non-finite thresholds are skipped, and a non-finite offset counts as 0.
        if ((t.dwFlags & 1) && std::isfinite(t.fThreshold) && fValue >= t.fThreshold && t.fThreshold > fBest) {
            fBest = t.fThreshold;
            fOffset = std::isfinite(t.fFrequencyOffset) ? t.fFrequencyOffset : 0.0f;
        }
    }
    return fOffset;
}
} // namespace

BOOL CVoltageFrequencyCurve::IsValid(const VOLTAGE_FREQUENCY_CURVE_DESC* lpDesc) {
    if (!lpDesc || lpDesc->dwPointCount == 0 || lpDesc->dwPointCount > VF_CURVE_MAX_POINTS)
        return FALSE;
    if (lpDesc->dwPowerTupleCount > VF_CURVE_MAX_TUPLES || lpDesc->dwThermalTupleCount > VF_CURVE_MAX_TUPLES)
        return FALSE;
    // Because fPrev starts at 0, the first voltage must be above 0 and each later one strictly
    // above the previous; two equal voltages fail.
    float fPrev = 0.0f;
    for (DWORD i = 0; i < lpDesc->dwPointCount; i++) {
        const VOLTAGE_FREQUENCY_CURVE_POINT& p = lpDesc->points[i];
        if (!std::isfinite(p.fVoltage) || !std::isfinite(p.fFrequency) || !std::isfinite(p.fFrequencyOffset))
            return FALSE;
        if (p.fVoltage <= fPrev || p.fFrequency <= 0.0f)
            return FALSE;
        fPrev = p.fVoltage;
    }
    return TRUE;
}

BOOL CVoltageFrequencyCurve::IsFixedFrequencyOffset(const VOLTAGE_FREQUENCY_CURVE_DESC* lpDesc) {
    // GetFrequencyOffset returns 0 for the same invalid records, so the two queries agree on them.
    if (!IsValid(lpDesc))
        return TRUE;
    if (IsPower(lpDesc) || IsThermal(lpDesc))
        return FALSE;
    // Offsets travel as integer kHz through profiles and shared memory: compare at that grain.
    const long first = std::lround(lpDesc->points[0].fFrequencyOffset * 1000.0f);
    // Example: offsets of 0.1 and 0.1004 MHz both round to 100 kHz and count as equal, while
    // 0.1006 rounds to 101 and does not.
    for (DWORD i = 1; i < lpDesc->dwPointCount; i++)
        if (std::lround(lpDesc->points[i].fFrequencyOffset * 1000.0f) != first)
            return FALSE;
    return TRUE;
}

LONG CVoltageFrequencyCurve::GetFrequencyOffset(const VOLTAGE_FREQUENCY_CURVE_DESC* lpDesc) {
    if (!IsValid(lpDesc))
        return 0;
    // The last point has the highest voltage because IsValid requires ascending voltages. Example:
    // an offset of 75.5 MHz gives 75500 kHz.
    return (LONG)std::lround(lpDesc->points[lpDesc->dwPointCount - 1].fFrequencyOffset * 1000.0f);
}

void CVoltageFrequencyCurve::SetFixedFrequencyOffset(VOLTAGE_FREQUENCY_CURVE_DESC* lpDesc, LONG nOffsetKHz) {
    if (!lpDesc)
        return;
    DWORD n = lpDesc->dwPointCount > VF_CURVE_MAX_POINTS ? VF_CURVE_MAX_POINTS : lpDesc->dwPointCount;
    for (DWORD i = 0; i < n; i++)
        lpDesc->points[i].fFrequencyOffset = nOffsetKHz / 1000.0f;
    for (DWORD i = 0; i < VF_CURVE_MAX_TUPLES; i++) {
        // Both four-entry tables are cleared whatever their stored counts, and the flags word is
        // zeroed, so IsPower and IsThermal then return zero and IsFixedFrequencyOffset can hold.
        lpDesc->powerTuples[i].dwFlags &= ~1u;
        lpDesc->thermalTuples[i].dwFlags &= ~1u;
    }
    lpDesc->dwTupleFlags = 0;
}

BOOL CVoltageFrequencyCurve::IsPower(const VOLTAGE_FREQUENCY_CURVE_DESC* lpDesc) {
    return lpDesc && (lpDesc->dwTupleFlags & VF_CURVE_TUPLES_POWER) &&
           AnyEnabled(lpDesc->dwPowerTupleCount, lpDesc->powerTuples);
}

BOOL CVoltageFrequencyCurve::IsThermal(const VOLTAGE_FREQUENCY_CURVE_DESC* lpDesc) {
    return lpDesc && (lpDesc->dwTupleFlags & VF_CURVE_TUPLES_THERMAL) &&
           AnyEnabled(lpDesc->dwThermalTupleCount, lpDesc->thermalTuples);
}

float CVoltageFrequencyCurve::GetEffectiveFrequency(const VOLTAGE_FREQUENCY_CURVE_DESC* lpDesc, DWORD dwPoint,
                                                    float fRelPower, float fTemperature) {
    if (!lpDesc || dwPoint >= lpDesc->dwPointCount || dwPoint >= VF_CURVE_MAX_POINTS)
        return 0.0f;
    const VOLTAGE_FREQUENCY_CURVE_POINT& p = lpDesc->points[dwPoint];
    // The power offset is added, then the thermal offset. Example: stock 1800 with a +50 offset
    // and a reached power tuple of -30, and no thermal tuples, gives 1820.
    float f = p.fFrequency + p.fFrequencyOffset;
    if (IsPower(lpDesc))
        f += TupleOffset(lpDesc->dwPowerTupleCount, lpDesc->powerTuples, fRelPower);
    if (IsThermal(lpDesc))
        f += TupleOffset(lpDesc->dwThermalTupleCount, lpDesc->thermalTuples, fTemperature);
    // A negative sum is floored at 0, the same value a bad index returns above.
    return f > 0.0f ? f : 0.0f;
}
