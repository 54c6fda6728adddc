/*
 * Keeps the last four readings in a ring and makes one output per Get by mode. Add overwrites the
 * oldest slot. Get averages the slots that hold a value and takes the newest reading from the slot
 * behind the index. In mode 0 it also updates the accepted output, which Reset clears so that the
 * next reading is taken as it is.
 */
#include "monitoring/MonitoringDataFilter.h"

#include "settings/Settings.h"

#include <cmath>

namespace {
DWORD ClipThreshold(long long threshold) {
    // Clamps to 1..100: 0 or less gives 1, 250 gives 100.
    return (DWORD)(threshold < 1 ? 1 : threshold > 100 ? 100 : threshold);
}

// Truncation toward zero that stays defined for values outside the integer range (the no-value
// marker among them): those saturate instead of overflowing.
float TruncToIntFloat(float v) {
    // NaN is the only value unequal to itself; it gives 0.
    if (!(v == v))
        return 0;
    if (v >= 2147483647.0f)
        return 2147483647.0f;
    if (v <= -2147483648.0f)
        return -2147483648.0f;
    return (float)(int)v;
}
} // namespace

CQuorvaneMonitoringDataFilter::CQuorvaneMonitoringDataFilter() {
    m_dwThreshold = ClipThreshold(GetMainSettingInt(QvSetting::DataFilteringThreshold));
    m_dwMode = (DWORD)GetMainSettingInt(QvSetting::DataFilteringMode);
    Reset();
}

CQuorvaneMonitoringDataFilter::CQuorvaneMonitoringDataFilter(DWORD dwThreshold, DWORD dwMode)
    : m_dwThreshold(ClipThreshold(dwThreshold)), m_dwMode(dwMode) {
    Reset();
}

void CQuorvaneMonitoringDataFilter::Reset() {
    for (float& s : m_fSamples)
        s = MONITORING_NO_VALUE;
    m_fOutput = MONITORING_NO_VALUE;
    m_nIndex = 0;
}

void CQuorvaneMonitoringDataFilter::Add(float fValue) {
    m_fSamples[m_nIndex] = fValue;
    m_nIndex = (m_nIndex + 1) % 4;
}

float CQuorvaneMonitoringDataFilter::Get() {
    float sum = 0;
    int n = 0;
    for (float s : m_fSamples) {
        if (s != MONITORING_NO_VALUE) {
            sum += s;
            n++;
        }
    }
    float average = n ? sum / n : MONITORING_NO_VALUE;
    // The slot behind the index: after Adds into slots 0 and 1 the index is 2, so this reads slot
    // 1.
    float last = m_fSamples[(m_nIndex + 3) % 4];

    if (m_dwMode == 1)
        return average;
    if (m_dwMode != 0)
        return last;

    if (m_fOutput == MONITORING_NO_VALUE) {
        m_fOutput = last;
    } else if (last == MONITORING_NO_VALUE) {
        // A missing reading says nothing about the level: keep the accepted one.
    } else {
        // Threshold 10, an accepted 50 and readings 50,50,50,100: tolerance 10, mean 62.5,
        // deviation 37, so 100 is held until the ring holds 100 four times.
        float tolerance = std::fabs(TruncToIntFloat((float)m_dwThreshold * last / 100.0f));
        // Readings smaller in size than 100/threshold truncate to a zero tolerance; the threshold
        // then serves as an absolute one.
        if (tolerance == 0)
            tolerance = (float)m_dwThreshold;
        float deviation = std::fabs(TruncToIntFloat(last - average));
        if (tolerance > deviation)
            m_fOutput = last;
    }
    return m_fOutput;
}
