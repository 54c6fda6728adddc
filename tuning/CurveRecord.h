#pragma once
// The voltage-frequency curve record as profiles store it: the hardware library's curve
// description, encoded byte for byte in memory order.
#include "WinTypes.h"

#include <string>

#include "VoltageFrequencyCurve.h"

const int QV_VF_CURVE_SIZE = 3228;

union QV_VF_CURVE {
    VOLTAGE_FREQUENCY_CURVE_DESC desc;
    BYTE bytes[QV_VF_CURVE_SIZE];
};
static_assert(sizeof(QV_VF_CURVE) == QV_VF_CURVE_SIZE, "profiles store the curve record as 3228 bytes");

// "%02X" per byte, no separators: 6456 characters.
std::string EncodeVFCurve(const QV_VF_CURVE& curve);
// Decodes two-digit groups from the start into a zeroed record, stopping at the first group that
// does not parse, at the end of the text or after QV_VF_CURVE_SIZE bytes. Returns whether the
// curve is taken: its second 32-bit field is non-zero.
BOOL DecodeVFCurve(const char* text, QV_VF_CURVE& curve);
