#pragma once
#include "WinTypes.h"

// No value, everywhere in monitoring: the largest float (bits 0x7F7FFFFF).
constexpr float MONITORING_NO_VALUE = 3.4028235e38f;

// One sample of a source: a heap object owned by the history buffer.
class CQuorvaneMonitoringData {
public:
    CQuorvaneMonitoringData() = default;
    CQuorvaneMonitoringData(DWORD dwTime, float fValue, float fRawValue)
        : m_dwTime(dwTime), m_fValue(fValue), m_fRawValue(fRawValue) {}
    virtual ~CQuorvaneMonitoringData() = default;

    DWORD m_dwTime = 0;
    float m_fValue = MONITORING_NO_VALUE;
    float m_fRawValue = MONITORING_NO_VALUE;
};

// History of one source: a fixed-capacity ring of owned samples with incremental overall extremes
// and the extremes of the last window scan. A global sample position counts every sample ever
// written; position p is held while overflow <= p < overflow + count.
class CQuorvaneMonitoringDataBuffer {
public:
    CQuorvaneMonitoringDataBuffer() = default;
    CQuorvaneMonitoringDataBuffer(const CQuorvaneMonitoringDataBuffer&) = delete;
    CQuorvaneMonitoringDataBuffer& operator=(const CQuorvaneMonitoringDataBuffer&) = delete;
    virtual ~CQuorvaneMonitoringDataBuffer();

    // Takes ownership and returns 1; 0 without storage (the caller keeps and frees the sample).
    int Add(CQuorvaneMonitoringData* lpData);
    // Relative to the write position, wrapping both ways: -1 is the newest sample; once the ring
    // is full 0 is the oldest. Null for an empty slot or without storage.
    CQuorvaneMonitoringData* Get(int nIndex) const;
    // Keeps the newest min(n, capacity) slots in chronological order; n <= 0 does nothing.
    void Resize(int nCapacity);
    // Frees every sample and the extremes; positions stay so the buffer keeps its place in time.
    void Clear();
    void SyncPositions(const CQuorvaneMonitoringDataBuffer& other);

    void UpdateExtremes(const CQuorvaneMonitoringData* lpData);
    void ResetExtremes();
    void ResetWindow();
    void FoldWindow(const CQuorvaneMonitoringData* lpData, int nPosition);
    // Window extremes over global positions first..last-1.
    void ScanWindow(int nFirst, int nLast);

    int GetCapacity() const { return m_nCapacity; }
    int GetWritePosition() const { return m_nWritePosition; }
    int GetCount() const { return m_nCount; }
    int GetOverflow() const { return m_nOverflow; }
    float GetMin() const { return m_fMin; }
    float GetMax() const { return m_fMax; }
    float GetWindowMin() const { return m_fWindowMin; }
    float GetWindowMax() const { return m_fWindowMax; }
    int GetWindowMinPosition() const { return m_nWindowMinPosition; }
    int GetWindowMaxPosition() const { return m_nWindowMaxPosition; }

private:
    void FreeAll();

    CQuorvaneMonitoringData** m_lpItems = nullptr;
    int m_nCapacity = 0;
    int m_nWritePosition = 0;
    int m_nCount = 0;
    int m_nOverflow = 0;
    float m_fMin = MONITORING_NO_VALUE;
    float m_fMax = MONITORING_NO_VALUE;
    float m_fWindowMin = MONITORING_NO_VALUE;
    float m_fWindowMax = MONITORING_NO_VALUE;
    int m_nWindowMinPosition = -1;
    int m_nWindowMaxPosition = -1;
};
