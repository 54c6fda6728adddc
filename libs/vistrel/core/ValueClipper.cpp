/*
 * Three clamps share one pattern: below the minimum returns the minimum, above the maximum returns
 * the maximum, anything else passes through unchanged.
 */
#include "ValueClipper.h"

DWORD CValueClipper::ClipDWORD(DWORD value, DWORD minimum, DWORD maximum) {
    if (value < minimum)
        return minimum;
    if (value > maximum)
        return maximum;
    return value;
}

// Example: ClipInt(12, 0, 10) returns 10, and ClipInt(-3, 0, 10) returns 0.
int CValueClipper::ClipInt(int value, int minimum, int maximum) {
    if (value < minimum)
        return minimum;
    if (value > maximum)
        return maximum;
    return value;
}

float CValueClipper::ClipFloat(float value, float minimum, float maximum) {
    if (!(value >= minimum)) // also catches NaN
        return minimum;
    if (value > maximum)
        return maximum;
    return value;
}
