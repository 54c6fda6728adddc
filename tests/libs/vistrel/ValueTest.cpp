/*
 * Checks CValueClipper, which clamps DWORD, int and float values into an inclusive range, and
 * CSliderModel, which keeps a position inside its range while stepping, paging and converting
 * between pixel offsets and positions. Table rows hold a value, its bounds and the expected
 * result.
 */
#include "core/SliderModel.h"
#include "core/ValueClipper.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <gtest/gtest.h>

TEST(ValueClipper, ClampsIntoTheInclusiveRange) {
    struct {
        DWORD v, lo, hi, expected;
    } dwords[] = {{5, 1, 10, 5}, {0, 1, 10, 1},   {11, 1, 10, 10},
                  {1, 1, 10, 1}, {10, 1, 10, 10}, {0xFFFFFFFF, 0, 0xFFFFFFFE, 0xFFFFFFFE},
                  {7, 7, 7, 7},  {5, 10, 1, 10}};
    // The row {5, 10, 1, 10} covers reversed bounds: the low bound wins, so 5 comes out as 10.
    for (auto& c : dwords)
        EXPECT_EQ(c.expected, CValueClipper::ClipDWORD(c.v, c.lo, c.hi)) << c.v << " in " << c.lo << ".." << c.hi;

    struct {
        int v, lo, hi, expected;
    } ints[] = {{-5, -10, 10, -5},          {-11, -10, 10, -10},       {11, -10, 10, 10},
                {INT_MIN, -200, 200, -200}, {INT_MAX, -200, 200, 200}, {0, 0, 0, 0}};
    for (auto& c : ints)
        EXPECT_EQ(c.expected, CValueClipper::ClipInt(c.v, c.lo, c.hi)) << c.v;

    struct {
        float v, lo, hi, expected;
    } floats[] = {{0.5f, 0.0f, 1.0f, 0.5f},        {-0.1f, 0.0f, 1.0f, 0.0f},       {1.5f, 0.0f, 1.0f, 1.0f},
                  {FLT_MAX, 0.0f, 100.0f, 100.0f}, {-INFINITY, -1.0f, 1.0f, -1.0f}, {NAN, 2.0f, 3.0f, 2.0f}};
    // A NaN input is expected to come out as the low bound, 2.0.
    for (auto& c : floats)
        EXPECT_EQ(c.expected, CValueClipper::ClipFloat(c.v, c.lo, c.hi)) << c.v;
}

TEST(SliderModel, RangeKeepsThePositionInside) {
    CSliderModel m;
    m.SetRange(100, 200);
    EXPECT_EQ(100, m.GetPos()); // the old position 0 was below
    EXPECT_EQ(150, m.SetPos(150));
    EXPECT_EQ(200, m.SetPos(1000));
    EXPECT_EQ(100, m.SetPos(-5));
    m.SetPos(180);
    m.SetRange(0, 120); // shrinking pulls the position in
    EXPECT_EQ(120, m.GetPos());
    m.SetRange(50, -50); // reversed: stored in order
    EXPECT_EQ(-50, m.GetMin());
    EXPECT_EQ(50, m.GetMax());
    // The position 120 from the previous range is clipped to the new maximum, 50.
    EXPECT_EQ(50, m.GetPos());
    m.SetRange(7, 7);
    EXPECT_EQ(7, m.GetPos());
    // A range of one value must give a fraction of 0, not a division by a zero width.
    EXPECT_EQ(0.0, m.GetFraction());
}

TEST(SliderModel, StepsAndPagesStopAtTheEnds) {
    CSliderModel m;
    m.SetRange(0, 95);
    m.SetPos(90);
    EXPECT_EQ(1, m.GetStep());
    EXPECT_EQ(9, m.GetPage()); // a tenth of the range
    m.SetStep(5);
    EXPECT_TRUE(m.StepBy(1));
    EXPECT_EQ(95, m.GetPos());
    EXPECT_FALSE(m.StepBy(1)); // already at the end: no move, no change reported
    // Page 9 times -20 lands 180 below 95, which clamps to 0.
    EXPECT_TRUE(m.PageBy(-20));
    EXPECT_EQ(0, m.GetPos());
    m.SetPage(30);
    EXPECT_TRUE(m.PageBy(1));
    EXPECT_EQ(30, m.GetPos());
    m.SetStep(0); // invalid step falls back to 1
    EXPECT_EQ(1, m.GetStep());
    m.SetRange(INT_MIN, INT_MAX);
    m.SetPos(INT_MAX - 1);
    m.SetStep(1000);
    EXPECT_TRUE(m.StepBy(INT_MAX)); // no overflow
    EXPECT_EQ(INT_MAX, m.GetPos());
    EXPECT_GT(m.GetPage(), 0);
}

TEST(SliderModel, PixelOffsetsMapToPositions) {
    CSliderModel m;
    m.SetRange(-200, 200);
    struct {
        int offset, track, pos;
    } cases[] = {{0, 401, -200}, {400, 401, 200}, {200, 401, 0}, {-50, 401, -200}, {999, 401, 200},
                 {1, 5, -100},   {2, 5, 0},       {0, 1, -200},  {0, 0, -200}};
    // With 401 pixels for 400 units, each pixel is one unit, and offset 0 is -200. A 5-pixel track
    // gives 400 / 4 = 100 units per pixel, so offset 1 is -100. Offsets outside the track clamp,
    // and tracks of 1 or 0 pixels give the minimum.
    for (auto& c : cases)
        EXPECT_EQ(c.pos, m.PosFromOffset(c.offset, c.track)) << c.offset << "/" << c.track;
    // Converting a position to an offset and back must return the same position on a
    // one-unit-per-pixel track.
    for (int pos : {-200, -123, 0, 77, 200})
        EXPECT_EQ(pos, m.PosFromOffset(m.OffsetFromPos(pos, 401), 401)) << pos;
    EXPECT_EQ(0, m.OffsetFromPos(-1000, 300));
    EXPECT_EQ(299, m.OffsetFromPos(1000, 300));
    m.SetPos(100);
    // (100 - (-200)) / 400 = 0.75.
    EXPECT_DOUBLE_EQ(0.75, m.GetFraction());
}
