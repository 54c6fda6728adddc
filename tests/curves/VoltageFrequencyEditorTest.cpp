/*
 * Checks the editor's plain helpers: the window caption that shows the undo and redo counts,
 * widening the axis range to fit the curve, and turning outside text into a single file-name
 * component.
 */
#include "curves/QuorvaneVoltageFrequencyEditor.h"

#include <gtest/gtest.h>

// The caption stays bare when both counts are 0. It shows "[u]" when there is nothing to redo, and
// "[u/r]" otherwise.
TEST(VoltageFrequencyEditor, CaptionShowsUndoAndRedoCounts) {
    const char* base = "Voltage/Frequency curve editor";
    EXPECT_EQ(base, QvFormatEditorCaption(base, 0, 0));
    EXPECT_EQ("Voltage/Frequency curve editor [3]", QvFormatEditorCaption(base, 3, 0));
    EXPECT_EQ("Voltage/Frequency curve editor [0/2]", QvFormatEditorCaption(base, 0, 2));
    EXPECT_EQ("Voltage/Frequency curve editor [1/1]", QvFormatEditorCaption(base, 1, 1));
}

// A bound moves only when the curve passes it, and then to the next multiple of 100 beyond the
// curve. For example, 1234 below 1300 gives 1200, 2050 above 2000 gives 2100, and 1100 within 1200
// leaves 1200.
TEST(VoltageFrequencyEditor, RangesWidenToMultiplesOfHundredOnlyWhereTheCurveDoesNotFit) {
    struct {
        int min, max;
        float curveMin, curveMax;
        int wantMin, wantMax;
    } cases[] = {
        {1300, 2000, 1234, 2050, 1200, 2100},
        {1000, 3000, 1234, 2050, 1000, 3000},
        {1300, 2000, 1200, 2100, 1200, 2100}, // multiples of 100 stay
        {800, 1200, 650, 1100, 600, 1200},
    };
    for (auto& c : cases) {
        int lo = c.min, hi = c.max;
        QvWidenEditorRange(lo, hi, c.curveMin, c.curveMax);
        EXPECT_EQ(c.wantMin, lo) << c.curveMin;
        EXPECT_EQ(c.wantMax, hi) << c.curveMax;
    }
}

// Slashes, backslashes and colons become "_". ".." gets a "_" prefix, and an empty name becomes
// "_".
TEST(VoltageFrequencyEditor, OutsideTextCannotLeaveTheDumpFolder) {
    EXPECT_EQ("VEN_10DE&DEV_2204", QvSafePathComponent("VEN_10DE&DEV_2204"));
    EXPECT_EQ(".._.._x", QvSafePathComponent("..\\..\\x"));
    EXPECT_EQ("_..", QvSafePathComponent(".."));
    EXPECT_EQ("_", QvSafePathComponent(""));
    EXPECT_EQ("a_b_c", QvSafePathComponent("a/b:c"));
}
