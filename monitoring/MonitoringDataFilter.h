#pragma once
#include "monitoring/MonitoringDataBuffer.h"

// Four-reading spike filter. Mode 0 (threshold) takes a new reading over only when it lies
// within threshold percent of itself from the mean of the last four readings, so a single spike
// is held back until three more readings confirm the new level; mode 1 gives the mean; any other
// mode passes the newest reading.
class CQuorvaneMonitoringDataFilter {
public:
    // Reads "DataFilteringThreshold" (1..100) and "DataFilteringMode" of the main settings file
    // once (the user file does not override them).
    CQuorvaneMonitoringDataFilter();
    CQuorvaneMonitoringDataFilter(DWORD dwThreshold, DWORD dwMode);
    virtual ~CQuorvaneMonitoringDataFilter() = default;

    void Reset();
    void Add(float fValue);
    float Get();

    DWORD GetThreshold() const { return m_dwThreshold; }
    DWORD GetMode() const { return m_dwMode; }

private:
    float m_fSamples[4];
    float m_fOutput;
    int m_nIndex;
    DWORD m_dwThreshold;
    DWORD m_dwMode;
};
