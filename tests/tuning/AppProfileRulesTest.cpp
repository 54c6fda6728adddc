// Per-application profiles: which rule an application matches, how the rules are stored, and
// the switching state machine (applied once, restored once, grace period, precedence over the
// 2D/3D slots, per-GPU rules, manual loads) driven with injected time.
#include "tuning/AppProfileRules.h"
#include "tests/support/TempSettingsFolder.h"

#include <gtest/gtest.h>

namespace {

// ---- matching -----------------------------------------------------------------------------------

TEST(AppProfileMatch, NamesPathsAndWildcards) {
    struct Case {
        const char* pattern;
        const char* path;
        bool match;
    } cases[] = {
        // A bare name matches the file in any folder, and a bare detected name.
        {"game.exe", "C:\\Games\\Alpha\\game.exe", true},
        {"game.exe", "game.exe", true},
        {"GAME.EXE", "c:\\games\\Game.exe", true},
        {"game.exe", "C:\\Games\\game.exe.bak", false},
        {"game.exe", "C:\\Games\\mygame.exe", false},
        {"game", "C:\\Games\\game.exe", false},
        // A pattern with a folder names one file; either slash.
        {"C:\\Games\\Alpha\\game.exe", "C:\\Games\\Alpha\\game.exe", true},
        {"c:/games/alpha/GAME.exe", "C:\\Games\\Alpha\\game.exe", true},
        {"C:\\Games\\Beta\\game.exe", "C:\\Games\\Alpha\\game.exe", false},
        // Only a full path can match a path pattern: a bare detected name says nothing of its folder.
        {"C:\\Games\\Alpha\\game.exe", "game.exe", false},
        // '?' is one character, in names and in folders; lengths must agree.
        {"game?.exe", "C:\\Games\\game2.exe", true},
        {"game?.exe", "C:\\Games\\game.exe", false},
        {"game?.exe", "C:\\Games\\game12.exe", false},
        {"????.exe", "C:\\x\\abcd.exe", true},
        {"C:\\Games\\?????\\game.exe", "C:\\Games\\Alpha\\game.exe", true},
        {"C:\\Games\\?????\\game.exe", "C:\\Games\\Beta\\game.exe", false},
        // Nothing matches an empty pattern or an empty entry.
        {"", "C:\\Games\\game.exe", false},
        {"game.exe", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " ~ " + c.path);
        EXPECT_EQ(CQuorvaneAppProfileRules::MatchApplication(c.pattern, c.path) != 0, c.match);
    }
}

TEST(AppProfileMatch, OrderAndGpuDecideWhichRule) {
    std::vector<APP_PROFILE_RULE_DESC> rules = {
        {"bravo.exe", 2, 1},  // GPU 1 only
        {"alpha.exe", 3, -1}, // all GPUs
        {"?????.exe", 4, -1}, // both names, all GPUs
    };
    std::vector<std::string> running = {"C:\\Windows\\explorer.exe", "D:\\G\\alpha.exe", "D:\\G\\bravo.exe"};
    struct Case {
        int gpu;
        std::vector<std::string> apps;
        int rule, app;
    } cases[] = {
        // The first rule in order wins whichever application is listed first.
        {1, running, 0, 2},
        {0, running, 1, 1},
        // Without alpha, GPU 0 falls through to the wildcard rule; GPU 1 keeps its own rule.
        {0, {"D:\\G\\bravo.exe"}, 2, 0},
        {1, {"D:\\G\\bravo.exe"}, 0, 0},
        {0, {"C:\\Windows\\explorer.exe"}, -1, -1},
        {0, {}, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("gpu " + std::to_string(c.gpu) + " apps " + std::to_string(c.apps.size()));
        int app = -1;
        EXPECT_EQ(CQuorvaneAppProfileRules::FindRule(rules, c.apps, c.gpu, &app), c.rule);
        if (c.rule >= 0) {
            EXPECT_EQ(app, c.app);
        }
    }
}

// ---- storage ------------------------------------------------------------------------------------

TEST(AppProfileStorage, SavedInOrderAndAShorterListLeavesNoTail) {
    CTempSettingsFolder folder;
    std::vector<APP_PROFILE_RULE_DESC> rules = {
        {"C:\\Games\\Alpha\\alpha.exe", 1, -1}, {"bravo.exe", 2, 1}, {"game?.exe", 0, 0}};
    ASSERT_TRUE(CQuorvaneAppProfileRules::Save(rules));
    const char* file = "Profiles/Quorvane.cfg";
    EXPECT_EQ(folder.RawValue(file, "ApplicationProfiles", "Application0"), "C:\\Games\\Alpha\\alpha.exe");
    EXPECT_EQ(folder.RawValue(file, "ApplicationProfiles", "Slot1"), "2");
    EXPECT_EQ(folder.RawValue(file, "ApplicationProfiles", "GPU0"), "-1");
    EXPECT_EQ(folder.RawValue(file, "ApplicationProfiles", "GPU2"), "0");

    std::vector<APP_PROFILE_RULE_DESC> loaded = CQuorvaneAppProfileRules::Load();
    ASSERT_EQ(loaded.size(), 3u);
    for (size_t i = 0; i < 3; i++) {
        EXPECT_EQ(loaded[i].application, rules[i].application);
        EXPECT_EQ(loaded[i].nSlot, rules[i].nSlot);
        EXPECT_EQ(loaded[i].nGpu, rules[i].nGpu);
    }

    // Removing the first rule moves the others up and removes the third entry's keys.
    ASSERT_TRUE(CQuorvaneAppProfileRules::Save({rules[1], rules[2]}));
    EXPECT_EQ(folder.RawValue(file, "ApplicationProfiles", "Application0"), "bravo.exe");
    EXPECT_EQ(folder.RawValue(file, "ApplicationProfiles", "Application2"), CTempSettingsFolder::kMissing);
    EXPECT_EQ(folder.RawValue(file, "ApplicationProfiles", "Slot2"), CTempSettingsFolder::kMissing);
    EXPECT_EQ(CQuorvaneAppProfileRules::Load().size(), 2u);
}

TEST(AppProfileStorage, HandWrittenSectionIsReadSafely) {
    CTempSettingsFolder folder;
    // A gap ends the list; a slot out of range drops that rule; other sections stay untouched.
    folder.Write("Profiles/Quorvane.cfg", "[Settings]\nProfile2D=1\n"
                                          "[ApplicationProfiles]\n"
                                          "Application0=a.exe\nSlot0=3\n"
                                          "Application1=b.exe\nSlot1=12\n"
                                          "Application2=c.exe\nGPU2=-7\n"
                                          "Application4=e.exe\nSlot4=5\n");
    std::vector<APP_PROFILE_RULE_DESC> loaded = CQuorvaneAppProfileRules::Load();
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded[0].application, "a.exe");
    EXPECT_EQ(loaded[0].nSlot, 3);
    EXPECT_EQ(loaded[0].nGpu, -1);
    EXPECT_EQ(loaded[1].application, "c.exe");
    EXPECT_EQ(loaded[1].nSlot, 1); // default slot
    EXPECT_EQ(loaded[1].nGpu, -1);
    ASSERT_TRUE(CQuorvaneAppProfileRules::Save(loaded));
    EXPECT_EQ(folder.RawValue("Profiles/Quorvane.cfg", "Settings", "Profile2D"), "1");
    EXPECT_EQ(folder.RawValue("Profiles/Quorvane.cfg", "ApplicationProfiles", "Application4"),
              CTempSettingsFolder::kMissing);
}

// ---- switching ----------------------------------------------------------------------------------

// Drives the switcher cycle by cycle and records what it asks the program to do.
class Switching : public ::testing::Test {
protected:
    void SetUp() override {
        sw.SetRules({{"alpha.exe", 1, -1}, {"bravo.exe", 2, -1}});
        sw.SetGracePeriod(3000);
    }
    // One cycle at time now with these applications; n3D the detector's news.
    std::vector<APP_PROFILE_ACTION_DESC> Cycle(DWORD now, std::vector<std::string> apps, int n3D = -1) {
        APP_PROFILE_CYCLE_DESC c;
        c.dwNow = now;
        c.applications = std::move(apps);
        c.n3DChange = n3D;
        c.nSlot2D = slot2D;
        c.nSlot3D = slot3D;
        c.nGpuCount = gpus;
        return sw.Update(c);
    }
    // "save", "rule 1", "auto 3", "restore", each with "@gpu" when it is for one GPU only.
    static std::string Describe(const std::vector<APP_PROFILE_ACTION_DESC>& actions) {
        std::string out;
        for (const APP_PROFILE_ACTION_DESC& a : actions) {
            if (!out.empty())
                out += ", ";
            switch (a.action) {
            case APP_PROFILE_SAVE_PREVIOUS:
                out += "save";
                break;
            case APP_PROFILE_APPLY_RULE:
                out += "rule " + std::to_string(a.nSlot);
                break;
            case APP_PROFILE_APPLY_AUTO:
                out += "auto " + std::to_string(a.nSlot);
                break;
            case APP_PROFILE_RESTORE_PREVIOUS:
                out += "restore";
                break;
            }
            if (a.nGpu >= 0)
                out += "@" + std::to_string(a.nGpu);
        }
        return out;
    }
    std::string Run(DWORD now, std::vector<std::string> apps, int n3D = -1) {
        return Describe(Cycle(now, std::move(apps), n3D));
    }

    CQuorvaneAppProfileSwitcher sw;
    int slot2D = -1, slot3D = -1, gpus = 1;
    const std::string alpha = "C:\\Games\\Alpha\\alpha.exe";
    const std::string bravo = "C:\\Games\\Bravo\\bravo.exe";
};

TEST_F(Switching, AppliedOnceAndRestoredOnceAfterTheGracePeriod) {
    EXPECT_EQ(Run(0, {}), "");
    EXPECT_EQ(Run(1000, {alpha}), "save, rule 1");
    EXPECT_EQ(sw.GetActiveRule(0), 0);
    EXPECT_EQ(sw.GetActiveApplication(0), alpha);
    for (DWORD t = 2000; t <= 6000; t += 1000)
        EXPECT_EQ(Run(t, {alpha}), "") << t;
    // Gone at 7000: held through the grace period, restored once at its end, then quiet.
    EXPECT_EQ(Run(7000, {}), "");
    EXPECT_EQ(Run(9000, {}), "");
    EXPECT_EQ(sw.GetActiveRule(0), 0);
    EXPECT_EQ(Run(10000, {}), "restore");
    EXPECT_EQ(sw.GetActiveRule(0), -1);
    EXPECT_EQ(Run(11000, {}), "");
    EXPECT_EQ(Run(20000, {}), "");
}

TEST_F(Switching, ARestartWithinTheGracePeriodDoesNotFlap) {
    EXPECT_EQ(Run(0, {alpha}), "save, rule 1");
    EXPECT_EQ(Run(1000, {}), "");
    EXPECT_EQ(Run(2500, {alpha}), ""); // back before 3000 ms passed: nothing happens
    EXPECT_EQ(Run(3500, {}), "");      // gone again: the grace period starts anew
    EXPECT_EQ(Run(6000, {}), "");
    EXPECT_EQ(Run(6500, {}), "restore");
}

TEST_F(Switching, GracePeriodAcrossTheTickCountWrap) {
    DWORD start = 0xFFFFF000u;
    EXPECT_EQ(Run(start, {alpha}), "save, rule 1");
    EXPECT_EQ(Run(start + 1000, {}), "");
    EXPECT_EQ(Run(start + 3000, {}), ""); // wrapped, 2000 ms after the end
    EXPECT_EQ(Run(start + 4000, {}), "restore");
}

TEST_F(Switching, TwoApplicationsEachGetTheirSlotAndThePreviousStateBack) {
    EXPECT_EQ(Run(0, {alpha}), "save, rule 1");
    EXPECT_EQ(Run(5000, {}), "");
    EXPECT_EQ(Run(8000, {}), "restore");
    EXPECT_EQ(Run(10000, {bravo}), "save, rule 2");
    EXPECT_EQ(sw.GetActiveSlot(0), 2);
    EXPECT_EQ(Run(15000, {}), "");
    EXPECT_EQ(Run(18000, {}), "restore");
}

TEST_F(Switching, AnotherApplicationTakingOverSwitchesAtOnceAndKeepsTheFirstSavedState) {
    EXPECT_EQ(Run(0, {alpha}), "save, rule 1");
    // The launcher hands over to the game: no grace period, no second snapshot of rule 1's state.
    EXPECT_EQ(Run(1000, {bravo}), "rule 2");
    EXPECT_EQ(Run(2000, {alpha, bravo}), "rule 1"); // alpha's rule is first in order
    EXPECT_EQ(Run(3000, {}), "");
    EXPECT_EQ(Run(6000, {}), "restore");
}

TEST_F(Switching, RuleWinsOverThe3DSlotAndThe2DSlotComesBack) {
    slot2D = 7;
    slot3D = 8;
    // Start-up: no 3D application, the 2D slot as before.
    EXPECT_EQ(Run(0, {}, 0), "auto 7");
    // A game without a rule: the 3D slot.
    EXPECT_EQ(Run(1000, {"C:\\Other\\other.exe"}, 1), "auto 8");
    EXPECT_EQ(Run(2000, {}, 0), "auto 7");
    // alpha is a 3D application with a rule: the rule, never the 3D slot.
    EXPECT_EQ(Run(3000, {alpha}, 1), "save, rule 1");
    // Saving the 3D slot again re-arms the detector: it reports 1 again, the rule still holds.
    EXPECT_EQ(Run(4000, {alpha}, 1), "");
    // Gone: the detector's 2D news waits for the grace period; then the 2D slot, once.
    EXPECT_EQ(Run(5000, {}, 0), "");
    EXPECT_EQ(Run(8000, {}), "auto 7");
    EXPECT_EQ(Run(9000, {}), "");
}

TEST_F(Switching, WhenAnother3DApplicationStillRunsThe3DSlotComesBack) {
    slot2D = 7;
    slot3D = 8;
    EXPECT_EQ(Run(0, {"C:\\Other\\other.exe"}, 1), "auto 8");
    EXPECT_EQ(Run(1000, {"C:\\Other\\other.exe", alpha}), "save, rule 1");
    EXPECT_EQ(Run(2000, {"C:\\Other\\other.exe"}), "");
    EXPECT_EQ(Run(5000, {"C:\\Other\\other.exe"}), "auto 8");
}

TEST_F(Switching, OnlyA3DSlotSetRestoresTheSavedState) {
    // The 2D side is "none": the state before the rule comes back, not slot -1.
    slot3D = 8;
    EXPECT_EQ(Run(0, {}, 0), "");
    EXPECT_EQ(Run(1000, {alpha}, 1), "save, rule 1");
    EXPECT_EQ(Run(2000, {}, 0), "");
    EXPECT_EQ(Run(5000, {}), "restore");
}

TEST_F(Switching, PerGpuRulesLeaveTheOtherGpusToThe3DSlot) {
    gpus = 2;
    slot2D = 7;
    slot3D = 8;
    sw.SetRules({{"alpha.exe", 1, 1}, {"bravo.exe", 2, -1}});
    EXPECT_EQ(Run(0, {}, 0), "auto 7");
    // alpha holds GPU 1 only; GPU 0 gets the 3D slot.
    EXPECT_EQ(Run(1000, {alpha}, 1), "auto 8@0, save@1, rule 1@1");
    EXPECT_EQ(sw.GetActiveRule(0), -1);
    EXPECT_EQ(sw.GetActiveRule(1), 0);
    // bravo covers both GPUs: GPU 0 takes it; GPU 1 keeps alpha's (first in order).
    EXPECT_EQ(Run(2000, {alpha, bravo}), "save@0, rule 2@0");
    // Both gone: both GPUs restored together, as one all-GPU load.
    EXPECT_EQ(Run(3000, {}, 0), "");
    EXPECT_EQ(Run(6000, {}), "auto 7");
}

TEST_F(Switching, ManualLoadDuringTheGracePeriodStands) {
    EXPECT_EQ(Run(0, {alpha}), "save, rule 1");
    sw.OnManualLoad(); // while alpha runs: the rule still holds it
    EXPECT_EQ(Run(1000, {alpha}), "");
    EXPECT_EQ(Run(2000, {}), "");
    sw.OnManualLoad(); // alpha gone, the user picked a slot: no restore over it
    EXPECT_EQ(Run(6000, {}), "");
    EXPECT_EQ(sw.GetActiveRule(0), -1);
    // The next start of alpha is a new application: its slot again.
    EXPECT_EQ(Run(7000, {alpha}), "save, rule 1");
}

TEST_F(Switching, TheActiveRulesAreDescribedOncePerDistinctRule) {
    auto line = [](const std::string& name, int slot) { return name + " " + std::to_string(slot); };
    gpus = 3;
    // bravo's rule for GPU 3 comes first, so it takes GPU 3 from alpha's rule for all GPUs.
    sw.SetRules({{"bravo.exe", 2, 2}, {"alpha.exe", 1, -1}});
    EXPECT_EQ(sw.DescribeActive(3, line), "");
    Run(0, {alpha});
    EXPECT_EQ(sw.DescribeActive(3, line), "alpha.exe 1");
    Run(1000, {alpha, bravo});
    EXPECT_EQ(sw.DescribeActive(3, line), "alpha.exe 1 (GPU1)\nalpha.exe 1 (GPU2)\nbravo.exe 2 (GPU3)");
    // Held through the grace period, then gone.
    Run(2000, {bravo});
    EXPECT_EQ(sw.DescribeActive(3, line), "alpha.exe 1 (GPU1)\nalpha.exe 1 (GPU2)\nbravo.exe 2 (GPU3)");
    Run(6000, {bravo});
    EXPECT_EQ(sw.DescribeActive(3, line), "bravo.exe 2 (GPU3)");
}

TEST_F(Switching, ZeroGracePeriodRestoresInTheSameCycle) {
    sw.SetGracePeriod(0);
    EXPECT_EQ(Run(0, {alpha}), "save, rule 1");
    EXPECT_EQ(Run(1000, {}), "restore");
}

} // namespace
