#pragma once
#include "../VistrelApi.h"
#include "WinTypes.h"

// Clamps a value into the inclusive range [minimum, maximum]. The minimum is tested first, so a
// reversed range yields the minimum for every value below it; a NaN float yields the minimum.
class VISTREL_API CValueClipper {
public:
    static DWORD ClipDWORD(DWORD value, DWORD minimum, DWORD maximum);
    static int ClipInt(int value, int minimum, int maximum);
    static float ClipFloat(float value, float minimum, float maximum);
};
