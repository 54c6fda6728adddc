// Editing a voltage-frequency curve: selection, offsets, flatten, lock, resets and undo.
#include <VoltageFrequencyCurve.h>

#include <gtest/gtest.h>

#include <cstring>

namespace {
// Point i has voltage 700+25i and frequency 1200+50i with no offset; point 3, for example, is
// 775/1350. memset zeroes the points and counts that are not set, and there is one thermal tuple
// and one power tuple.
VOLTAGE_FREQUENCY_CURVE_DESC Stock(int points) {
    VOLTAGE_FREQUENCY_CURVE_DESC d;
    memset(&d, 0, sizeof d);
    d.dwPointCount = (DWORD)points;
    for (int i = 0; i < points; i++)
        d.points[i] = {700.0f + 25.0f * i, 1200.0f + 50.0f * i, 0.0f};
    d.dwTupleFlags = VF_CURVE_TUPLES_THERMAL | VF_CURVE_TUPLES_POWER;
    d.dwThermalTupleCount = 1;
    d.thermalTuples[0] = {70.0f, 1, -30.0f, 5};
    d.dwPowerTupleCount = 1;
    d.powerTuples[0] = {90.0f, 1, -15.0f, 5};
    return d;
}
float Offset(const CVoltageFrequencyCurve& c, int i) {
    return c.GetNode(i)->GetFrequencyOffset();
}
} // namespace

// Voltages that are out of order fail Import, which keeps the eight nodes and records no undo
// step.
TEST(VoltageFrequencyEdit, ImportRejectsBadRecordsAndKeepsTheCurve) {
    CVoltageFrequencyCurve c;
    VOLTAGE_FREQUENCY_CURVE_DESC d = Stock(8);
    ASSERT_TRUE(c.Import(&d));
    VOLTAGE_FREQUENCY_CURVE_DESC bad = d;
    bad.points[3].fVoltage = 600.0f; // voltages out of order
    EXPECT_FALSE(c.Import(&bad));
    EXPECT_EQ(8, c.GetNodeCount());
    EXPECT_EQ(0, c.GetUndoCount());
}

// Nodes 2 to 4 get +60 twice: the 120 is clamped to the maximum of 100, and node 5 stays at 0. A
// third offset returns FALSE because nothing can change.
TEST(VoltageFrequencyEdit, OffsetsFlattenAndExportReachTheRecord) {
    CVoltageFrequencyCurve c;
    VOLTAGE_FREQUENCY_CURVE_DESC d = Stock(8);
    ASSERT_TRUE(c.Import(&d));
    c.SetOffsetRange(-200, 100);
    c.SelectRange(2, 4);
    EXPECT_TRUE(c.OffsetSelected(60));
    EXPECT_TRUE(c.OffsetSelected(60)); // clamped to the range
    EXPECT_FLOAT_EQ(100, Offset(c, 3));
    EXPECT_FLOAT_EQ(0, Offset(c, 5));
    EXPECT_FALSE(c.OffsetSelected(10));
    // Flatten at node 4: nothing above runs faster than it.
    ASSERT_TRUE(c.Flatten(4));
    float cap = c.GetNode(4)->GetEffectiveFrequency();
    for (int i = 5; i < 8; i++)
        EXPECT_LE(c.GetNode(i)->GetEffectiveFrequency(), cap + 0.01f) << i;
    // With eight nodes the last index is 7, so Flatten(8) fails.
    EXPECT_FALSE(c.Flatten(8));
    c.SetLockIndex(6);
    VOLTAGE_FREQUENCY_CURVE_DESC out;
    ASSERT_TRUE(c.Export(&out));
    EXPECT_FLOAT_EQ(100, out.points[2].fFrequencyOffset);
    EXPECT_FLOAT_EQ(d.points[2].fFrequency, out.points[2].fFrequency); // stock stays
    // The test expects the export to hold 7 for lock index 6.
    EXPECT_EQ(7u, out.dwLockedPoint);
    EXPECT_TRUE(CVoltageFrequencyCurve::IsValid(&out));
}

// Each reset clears only its own part: resetting the thermal tuples keeps the offsets and power
// tuples, and resetting the offsets keeps the power tuples.
TEST(VoltageFrequencyEdit, ResetsTouchOnlyTheirPart) {
    CVoltageFrequencyCurve c;
    VOLTAGE_FREQUENCY_CURVE_DESC d = Stock(4);
    d.points[1].fFrequencyOffset = 45;
    ASSERT_TRUE(c.Import(&d));
    c.ResetThermalTuples();
    EXPECT_FLOAT_EQ(45, Offset(c, 1));
    EXPECT_FALSE(CVoltageFrequencyCurve::IsThermal(&c.GetDesc()));
    EXPECT_TRUE(CVoltageFrequencyCurve::IsPower(&c.GetDesc()));
    c.ResetOffsets();
    EXPECT_FLOAT_EQ(0, Offset(c, 1));
    EXPECT_TRUE(CVoltageFrequencyCurve::IsPower(&c.GetDesc()));
}

// The saved offsets of node 1 are 10, 20 and 30. Two undos go back to 10, a third goes to 0, and a
// fourth finds no state.
TEST(VoltageFrequencyEdit, UndoAndRedoWalkTheSavedStates) {
    CVoltageFrequencyCurve c;
    VOLTAGE_FREQUENCY_CURVE_DESC d = Stock(4);
    ASSERT_TRUE(c.Import(&d));
    c.SelectNode(1, FALSE);
    for (int step = 1; step <= 3; step++) {
        c.OffsetSelected(10);
        c.SaveUndoState();
    }
    c.SaveUndoState(); // no change: no step
    EXPECT_EQ(3, c.GetUndoCount());
    EXPECT_EQ(0, c.GetRedoCount());
    EXPECT_TRUE(c.Undo());
    EXPECT_TRUE(c.Undo());
    EXPECT_FLOAT_EQ(10, Offset(c, 1));
    EXPECT_EQ(1, c.GetUndoCount());
    EXPECT_EQ(2, c.GetRedoCount());
    EXPECT_TRUE(c.Undo());
    EXPECT_FALSE(c.Undo());
    EXPECT_FLOAT_EQ(0, Offset(c, 1));
    EXPECT_TRUE(c.Redo());
    EXPECT_FLOAT_EQ(10, Offset(c, 1));
    // A new edit drops what could be redone.
    c.OffsetSelected(-30);
    c.SaveUndoState();
    EXPECT_EQ(2, c.GetUndoCount());
    EXPECT_EQ(0, c.GetRedoCount());
    EXPECT_FALSE(c.Redo());
}
