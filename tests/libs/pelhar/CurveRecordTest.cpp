/*
 * Pins the binary layout of VOLTAGE_FREQUENCY_CURVE_DESC and exercises the static
 * CVoltageFrequencyCurve helpers on records built by hand: fixed-offset detection, the reported
 * offset, tuples changing the effective frequency, and validity. MakeCurve zero-fills a record and
 * then appends one point per offset, starting at 700 mV in 25 mV steps, with a stock frequency of
 * 1000 plus the voltage.
 */
#include "Pelhar.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {
// Example: {0, 30, 60} gives points at 700, 725 and 750 with frequencies 1700, 1725 and 1750 and a
// point count of 3; all later points stay zero.
VOLTAGE_FREQUENCY_CURVE_DESC MakeCurve(std::initializer_list<float> offsets) {
    VOLTAGE_FREQUENCY_CURVE_DESC c;
    memset(&c, 0, sizeof(c));
    float v = 700;
    for (float off : offsets) {
        c.points[c.dwPointCount].fVoltage = v;
        c.points[c.dwPointCount].fFrequency = 1000 + v;
        c.points[c.dwPointCount].fFrequencyOffset = off;
        c.dwPointCount++;
        v += 25;
    }
    return c;
}
} // namespace

TEST(CurveRecord, LayoutMatchesTheControlSharedMemoryBlock) {
    // Offsets the shared memory publication copies from: the first and third fields, then the
    // point count, which is the second field (stored profiles take a curve only when it is non-zero).
    EXPECT_EQ(3228u, sizeof(VOLTAGE_FREQUENCY_CURVE_DESC));
    EXPECT_EQ(8u, offsetof(VOLTAGE_FREQUENCY_CURVE_DESC, dwLockedPoint));
    EXPECT_EQ(4u, offsetof(VOLTAGE_FREQUENCY_CURVE_DESC, dwPointCount));
    // 3088 = 16 + 256 × 12: room for 256 points of three 4-byte floats each.
    EXPECT_EQ(16u + 256u * 12u, offsetof(VOLTAGE_FREQUENCY_CURVE_DESC, dwTupleFlags));
    EXPECT_EQ(3096u, offsetof(VOLTAGE_FREQUENCY_CURVE_DESC, powerTuples));
    EXPECT_EQ(3164u, offsetof(VOLTAGE_FREQUENCY_CURVE_DESC, thermalTuples));
}

TEST(CurveRecord, FixedOffsetDetection) {
    VOLTAGE_FREQUENCY_CURVE_DESC flat = MakeCurve({50, 50, 50});
    EXPECT_TRUE(CVoltageFrequencyCurve::IsFixedFrequencyOffset(&flat));
    // The returned offset is the point offset times 1000, so 50 gives 50000.
    EXPECT_EQ(50000, CVoltageFrequencyCurve::GetFrequencyOffset(&flat));

    VOLTAGE_FREQUENCY_CURVE_DESC shaped = MakeCurve({0, 30, 60});
    EXPECT_FALSE(CVoltageFrequencyCurve::IsFixedFrequencyOffset(&shaped));
    // A shaped curve reports 60000, the offset of the last point times 1000.
    EXPECT_EQ(60000, CVoltageFrequencyCurve::GetFrequencyOffset(&shaped));

    // An enabled tuple shapes the curve even when the offsets agree.
    flat.dwTupleFlags = VF_CURVE_TUPLES_THERMAL;
    flat.dwThermalTupleCount = 1;
    flat.thermalTuples[0] = {70.0f, 1, -30.0f, 3};
    EXPECT_TRUE(CVoltageFrequencyCurve::IsThermal(&flat));
    EXPECT_FALSE(CVoltageFrequencyCurve::IsFixedFrequencyOffset(&flat));
    // Point 2 is at 750 with stock frequency 1750 and offset 50, giving 1800. With the last
    // argument at 60, below the tuple's 70, that stays; at 71 the tuple's -30 applies, giving
    // 1770.
    EXPECT_FLOAT_EQ(1000 + 750 + 50, CVoltageFrequencyCurve::GetEffectiveFrequency(&flat, 2, 50, 60));
    EXPECT_FLOAT_EQ(1000 + 750 + 50 - 30, CVoltageFrequencyCurve::GetEffectiveFrequency(&flat, 2, 50, 71));

    VOLTAGE_FREQUENCY_CURVE_DESC zero;
    memset(&zero, 0, sizeof(zero));
    // An all-zero record has no points and is invalid, yet still reports a fixed offset.
    EXPECT_FALSE(CVoltageFrequencyCurve::IsValid(&zero));
    EXPECT_TRUE(CVoltageFrequencyCurve::IsFixedFrequencyOffset(&zero));
}

TEST(CurveRecord, ValidityRejectsDisorderAndOverflowingCounts) {
    VOLTAGE_FREQUENCY_CURVE_DESC c = MakeCurve({0, 0, 0});
    EXPECT_TRUE(CVoltageFrequencyCurve::IsValid(&c));
    // Two neighbouring points at equal voltage break the rising order, so the record is rejected.
    c.points[2].fVoltage = c.points[1].fVoltage;
    EXPECT_FALSE(CVoltageFrequencyCurve::IsValid(&c));
    c = MakeCurve({0});
    // 257 is one more than the 256 points the record has room for.
    c.dwPointCount = 257;
    EXPECT_FALSE(CVoltageFrequencyCurve::IsValid(&c));
    c = MakeCurve({0});
    // A thermal tuple count of 5 is refused even though the points themselves are in order.
    c.dwThermalTupleCount = 5;
    EXPECT_FALSE(CVoltageFrequencyCurve::IsValid(&c));
}
