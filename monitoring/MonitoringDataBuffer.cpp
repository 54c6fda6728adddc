/*
 * Keeps one source's samples in a fixed-capacity ring, with a held flag per slot. m_nWritePosition
 * is the next slot to write, which is also the oldest once the ring is full. Get takes indexes
 * relative to it, so -1 is the newest sample. m_nOverflow counts samples pushed out, so a sample's
 * absolute position is m_nOverflow plus its age order, and ScanWindow turns absolute positions
 * back into relative indexes. Overall extremes run from the last reset; window extremes are
 * rebuilt on each scan.
 */
#include "monitoring/MonitoringDataBuffer.h"

#include <algorithm>

CQuorvaneMonitoringDataBuffer::~CQuorvaneMonitoringDataBuffer() = default;

int CQuorvaneMonitoringDataBuffer::Add(const CQuorvaneMonitoringData& data) {
    // Returns 0 until Resize has given the ring storage.
    if (!m_lpItems || m_nCapacity <= 0)
        return 0;
    UpdateExtremes(&data);
    m_lpItems[m_nWritePosition] = data;
    m_lpHeld[m_nWritePosition] = 1;
    // With capacity 3, four adds leave write position 1, count 3 and overflow 1.
    if (++m_nWritePosition >= m_nCapacity)
        m_nWritePosition = 0;
    if (m_nCount < m_nCapacity)
        m_nCount++;
    else
        m_nOverflow++;
    return 1;
}

int CQuorvaneMonitoringDataBuffer::Add(CQuorvaneMonitoringData* lpData) {
    // Ownership passes only on success; after a 0 the caller still owns lpData.
    if (!lpData || !Add(*lpData))
        return 0;
    delete lpData;
    return 1;
}

const CQuorvaneMonitoringData* CQuorvaneMonitoringDataBuffer::Get(int nIndex) const {
    if (!m_lpItems || m_nCapacity <= 0)
        return nullptr;
    // 64-bit so that an index far outside the ring (a stale window position) cannot overflow; the
    // division only for those, since every pass asks for the newest sample of every source.
    long long slot = (long long)m_nWritePosition + nIndex;
    // With capacity 4 and write position 1: Get(-1) is slot 0, and Get(-3) gives -2, which becomes
    // slot 2. A slot never written returns null.
    if (slot < 0 || slot >= m_nCapacity) {
        slot %= m_nCapacity;
        if (slot < 0)
            slot += m_nCapacity;
    }
    return m_lpHeld[slot] ? &m_lpItems[slot] : nullptr;
}

// The same capacity, or one of 0 or below, changes nothing. The newest samples are copied oldest
// first from slot 0.
void CQuorvaneMonitoringDataBuffer::Resize(int nCapacity) {
    if (nCapacity == m_nCapacity || nCapacity <= 0)
        return;
    std::unique_ptr<CQuorvaneMonitoringData[]> lpItems(new CQuorvaneMonitoringData[nCapacity]);
    std::unique_ptr<BYTE[]> lpHeld(new BYTE[nCapacity]());
    int nWritePosition = 0;
    int nCount = 0;
    if (m_lpItems && m_nCapacity > 0) {
        int k = std::min(nCapacity, m_nCapacity);
        // Shrinking from 5 to 3 with write position 2 gives skip 2, copying slots 4, 0 and 1: the
        // three newest, the newest last.
        int skip = nCapacity < m_nCapacity ? m_nCapacity - nCapacity : 0;
        for (int b = 0; b < k; b++) {
            int from = (m_nWritePosition + b + skip) % m_nCapacity;
            lpItems[b] = m_lpItems[from];
            lpHeld[b] = m_lpHeld[from];
        }
        // A full new ring writes next over slot 0, its oldest; growing 3 to 5 writes next at 3.
        nWritePosition = k == nCapacity ? 0 : k;
        nCount = std::min(nCapacity, m_nCount);
    }
    m_lpItems = std::move(lpItems);
    m_lpHeld = std::move(lpHeld);
    m_nCapacity = nCapacity;
    m_nWritePosition = nWritePosition;
    m_nCount = nCount;
}

void CQuorvaneMonitoringDataBuffer::Clear() {
    if (m_lpHeld)
        std::fill(m_lpHeld.get(), m_lpHeld.get() + m_nCapacity, BYTE(0));
    ResetExtremes();
    ResetWindow();
}

void CQuorvaneMonitoringDataBuffer::SyncPositions(const CQuorvaneMonitoringDataBuffer& other) {
    m_nWritePosition = other.m_nWritePosition;
    m_nCount = other.m_nCount;
    m_nOverflow = other.m_nOverflow;
    // A buffer of another capacity must still address its own ring.
    if (m_nCapacity > 0) {
        m_nWritePosition %= m_nCapacity;
        m_nCount = std::min(m_nCount, m_nCapacity);
    }
}

void CQuorvaneMonitoringDataBuffer::UpdateExtremes(const CQuorvaneMonitoringData* lpData) {
    // No-value samples are skipped; MONITORING_NO_VALUE in m_fMin or m_fMax means no sample yet.
    if (!lpData || lpData->m_fValue == MONITORING_NO_VALUE)
        return;
    float v = lpData->m_fValue;
    if (m_fMin == MONITORING_NO_VALUE || v < m_fMin)
        m_fMin = v;
    if (m_fMax == MONITORING_NO_VALUE || v > m_fMax)
        m_fMax = v;
}

void CQuorvaneMonitoringDataBuffer::ResetExtremes() {
    m_fMin = MONITORING_NO_VALUE;
    m_fMax = MONITORING_NO_VALUE;
}

void CQuorvaneMonitoringDataBuffer::ResetWindow() {
    m_fWindowMin = MONITORING_NO_VALUE;
    m_fWindowMax = MONITORING_NO_VALUE;
    m_nWindowMinPosition = -1;
    m_nWindowMaxPosition = -1;
}

void CQuorvaneMonitoringDataBuffer::FoldWindow(const CQuorvaneMonitoringData* lpData, int nPosition) {
    if (!lpData || lpData->m_fValue == MONITORING_NO_VALUE)
        return;
    float v = lpData->m_fValue;
    // Strict comparisons keep the earliest position among equal extremes.
    if (m_fWindowMin == MONITORING_NO_VALUE || v < m_fWindowMin) {
        m_fWindowMin = v;
        m_nWindowMinPosition = nPosition;
    }
    if (m_fWindowMax == MONITORING_NO_VALUE || v > m_fWindowMax) {
        m_fWindowMax = v;
        m_nWindowMaxPosition = nPosition;
    }
}

void CQuorvaneMonitoringDataBuffer::ScanWindow(int nFirst, int nLast) {
    ResetWindow();
    if (nFirst >= nLast)
        return;
    // Positions no longer (or not yet) held would wrap onto unrelated slots: clip to the ring.
    long long held0 = m_nOverflow;
    long long held1 = (long long)m_nOverflow + m_nCount;
    long long first = std::max<long long>(nFirst, held0);
    long long last = std::min<long long>(nLast, held1);
    long long r = first - m_nOverflow - m_nCount;
    for (long long p = first; p < last; p++, r++)
        FoldWindow(Get((int)r), (int)p);
}
