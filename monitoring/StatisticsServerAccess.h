#pragma once
// The reads the frame-rate and per-process kinds make in the statistics server's memory. Every
// result is "no value" when the server is absent or its memory does not add up.
#include "WinTypes.h"

class CQuorvaneStatisticsServerAccess {
public:
    virtual ~CQuorvaneStatisticsServerAccess() = default;
    // Kinds: 0 current frame rate, 1 minimum, 2 average, 3 maximum, 4 1% low, 5 0.1% low.
    virtual float GetForegroundApplicationValue(int nKind) = 0;
    // Milliseconds; 0 when no new frame was timed since the last call.
    virtual float GetForegroundApplicationFrameTime() = 0;
    // Non-zero with *lpValue set when the counter was found.
    virtual BOOL GetApplicationCounter(DWORD dwProcessId, DWORD dwRequest, DWORD dwKind, DWORD dwParam,
                                       DWORD* lpValue) = 0;
};
