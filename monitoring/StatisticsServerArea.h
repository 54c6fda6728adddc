#pragma once
// The server-backed kinds over a statistics server area the caller maps (the portable reader of
// the OSD subsystem): what the Windows edge uses per call, and what tests build in memory.
#include "monitoring/StatisticsServerAccess.h"
#include "osd/KVOXArea.h"

class CQuorvaneStatisticsServerArea : public CQuorvaneStatisticsServerAccess {
public:
    // Not owned; null reads as no server.
    explicit CQuorvaneStatisticsServerArea(CKVOXArea* lpArea) : m_lpArea(lpArea) {}

    float GetForegroundApplicationValue(int nKind) override {
        return m_lpArea ? m_lpArea->GetForegroundApplicationValue(nKind) : kvox::NoValue;
    }
    float GetForegroundApplicationFrameTime() override {
        return m_lpArea ? m_lpArea->GetForegroundApplicationFrameTime() : kvox::NoValue;
    }
    BOOL GetApplicationCounter(DWORD dwProcessId, DWORD dwRequest, DWORD dwKind, DWORD dwParam,
                               DWORD* lpValue) override {
        DWORD value = 0xFFFFFFFF;
        if (!m_lpArea || !m_lpArea->GetApplicationCounter(dwProcessId, dwRequest, dwKind, dwParam, value))
            return FALSE;
        *lpValue = value;
        return TRUE;
    }

private:
    CKVOXArea* m_lpArea;
};
