#pragma once
#include "WinTypes.h"

#include <memory>
#include <utility>

// No value, everywhere in monitoring: the largest float (bits 0x7F7FFFFF).
constexpr float MONITORING_NO_VALUE = 3.4028235e38f;

// One sample of a source, stored in place in the history ring: twelve bytes, no vtable, so an hour
// of history for every source costs samples x sources x 12 bytes and no allocation per pass.
class CQuorvaneMonitoringData {
public:
    CQuorvaneMonitoringData() = default;
    CQuorvaneMonitoringData(DWORD dwTime, float fValue, float fRawValue)
        : m_dwTime(dwTime), m_fValue(fValue), m_fRawValue(fRawValue) {}

    DWORD m_dwTime = 0;
    float m_fValue = MONITORING_NO_VALUE;
    float m_fRawValue = MONITORING_NO_VALUE;
};

// History of one source: a fixed-capacity contiguous ring of samples with incremental overall
// extremes and the extremes of the last window scan. The storage is allocated by Resize only. A global sample position
// counts every sample ever written; position p is held while overflow <= p < overflow + count.
class CQuorvaneMonitoringDataBuffer {
public:
    CQuorvaneMonitoringDataBuffer() = default;
    CQuorvaneMonitoringDataBuffer(const CQuorvaneMonitoringDataBuffer&) = delete;
    CQuorvaneMonitoringDataBuffer& operator=(const CQuorvaneMonitoringDataBuffer&) = delete;
    virtual ~CQuorvaneMonitoringDataBuffer();

    // Copies the sample into the ring and returns 1; 0 without storage.
    int Add(const CQuorvaneMonitoringData& data);
    // The same for a heap sample, which the buffer frees when it returns 1 (the caller keeps a
    // refused one); for callers that build samples with new.
    int Add(CQuorvaneMonitoringData* lpData);
    // Relative to the write position, wrapping both ways: -1 is the newest sample; once the ring
    // is full 0 is the oldest. Null for an empty slot or without storage. The pointer addresses the
    // ring slot and stays valid until the next Add, Resize or Clear.
    const CQuorvaneMonitoringData* Get(int nIndex) const;
    CQuorvaneMonitoringData* Get(int nIndex) {
        return const_cast<CQuorvaneMonitoringData*>(std::as_const(*this).Get(nIndex));
    }
    // Keeps the newest min(n, capacity) slots in chronological order; n <= 0 does nothing.
    void Resize(int nCapacity);
    // Empties every slot and resets the extremes; positions stay so the buffer keeps its place in time.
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
    std::unique_ptr<CQuorvaneMonitoringData[]> m_lpItems;
    // One flag per slot: a slot emptied by Clear reads as null until it is written again.
    std::unique_ptr<BYTE[]> m_lpHeld;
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
