// The held set: which held code a release concerns.
#include "hotkeys/HotkeyRecorder.h"

#include <gtest/gtest.h>

TEST(HotkeyRecorder, TakesByKeyPartOrByModifier) {
    CHotkeyRecorder held;
    held.Add(0x20054);
    held.Add(0x20054); // once only
    held.Add(0x80026);
    held.Add(0x40041);
    EXPECT_EQ(held.Take(0x26), 0u); // the extended flag is part of the key
    EXPECT_EQ(held.Take(0x80026), 0x80026u);
    EXPECT_EQ(held.Take(0x10000), 0u);       // no held code has Shift
    EXPECT_EQ(held.Take(0x60000), 0x20054u); // any of the released modifiers, first held first
    EXPECT_EQ(held.Take(0x60000), 0x40041u);
    EXPECT_EQ(held.Take(0x60000), 0u);
    EXPECT_TRUE(held.IsEmpty());
}
