/*
 * Adapts the statistics-server access interface onto a CKVOXSharedMemory member. Each override
 * forwards to that member unchanged, except the counter query, which turns the member's reference
 * output into the interface's pointer output. A mapping name may be passed in at construction;
 * otherwise the member is default-constructed.
 */
#pragma once
// The server-backed kinds over the server's named shared memory, opened per call.
#include "monitoring/StatisticsServerAccess.h"
#include "osd/win/KVOXSharedMemory.h"

class CQuorvaneStatisticsServerSharedMemory : public CQuorvaneStatisticsServerAccess {
public:
    CQuorvaneStatisticsServerSharedMemory() = default;
    explicit CQuorvaneStatisticsServerSharedMemory(const char* lpMappingName) : m_memory(lpMappingName) {}

    float GetForegroundApplicationValue(int nKind) override { return m_memory.GetForegroundApplicationValue(nKind); }
    float GetForegroundApplicationFrameTime() override { return m_memory.GetForegroundApplicationFrameTime(); }
    BOOL GetApplicationCounter(DWORD dwProcessId, DWORD dwRequest, DWORD dwKind, DWORD dwParam,
                               DWORD* lpValue) override {
        DWORD value = 0xFFFFFFFF;
        // The result reaches lpValue only when the member reports success, so after FALSE the
        // caller's variable keeps whatever it held; lpValue is dereferenced on success and must be
        // non-null then.
        if (!m_memory.GetApplicationCounter(dwProcessId, dwRequest, dwKind, dwParam, value))
            return FALSE;
        *lpValue = value;
        return TRUE;
    }

private:
    CKVOXSharedMemory m_memory;
};
