// The hotkey table: loading, matching with the numeric-pad alternates, the assignment rules and
// the watcher running exactly while something is assigned; then the dispatch of reports.
#include "hotkeys/HotkeyManager.h"
#include "hotkeys/HotkeyDispatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

struct FakeWatcher : IHotkeyWatcher {
    bool running = false;
    bool failStart = false;
    int starts = 0, stops = 0;
    void* window = nullptr;
    BOOL Start(void* w) override {
        starts++;
        window = w;
        running = !failStart;
        return running;
    }
    void Stop() override {
        if (running)
            stops++;
        running = false;
    }
    BOOL IsRunning() const override { return running; }
    void ResetKeyState() override {}
};

struct Table : ::testing::Test {
    FakeWatcher* watcher = new FakeWatcher;
    CQuorvaneHotkeyManager manager{std::unique_ptr<IHotkeyWatcher>(watcher)};
    int window = 0;
    int Id(DWORD code) {
        const HOTKEY_DESC* h = manager.Find(code);
        return h ? h->id : 0;
    }
};

} // namespace

TEST_F(Table, LoadsInRangeCodesAndSkipsSlotsTheSkinLacks) {
    std::map<std::string, std::string> settings = {
        {"Profile1Hotkey", "00020070h"}, {"Profile2Hotkey", "196720"},   // hex and decimal
        {"Profile3Hotkey", "junk"},      {"Profile4Hotkey", "1000070h"}, // unparsable, out of range
        {"Profile6Hotkey", "71h"},       {"Profile0Hotkey", "72h"},
        {"PTTHotkey", "20054h"},         {"ClearHistoryHotkey", "7Bh"},
    };
    std::vector<std::string> asked;
    auto reader = [&](QvSetting setting) {
        const char* key = GetSettingDesc(setting).lpKey;
        asked.push_back(key);
        auto it = settings.find(key);
        return it == settings.end() ? std::string("0") : it->second;
    };
    manager.Load(reader, false);
    EXPECT_EQ(manager.GetCode(1), 0x20070u);
    EXPECT_EQ(manager.GetCode(2), 0x30070u);
    EXPECT_EQ(manager.GetCode(3), 0u);
    EXPECT_EQ(manager.GetCode(4), 0u);
    EXPECT_EQ(manager.GetCode(6), 0u); // five slots: not read
    EXPECT_EQ(std::count(asked.begin(), asked.end(), "Profile6Hotkey"), 0);
    EXPECT_EQ(manager.GetCode(49), 0x20054u);
    EXPECT_EQ(manager.GetCode(82), 0x7Bu);
    EXPECT_EQ(asked.size(), 22u); // 5 slots + 17 actions

    manager.Load(reader, true);
    EXPECT_EQ(Id(0x71), 6);
    EXPECT_EQ(Id(0x72), 10);
}

TEST_F(Table, MatchesTheNumericPadInBothNumLockStates) {
    manager.SetHotkey(1, 0x68);    // NUMPAD8, recorded with Num Lock on
    manager.SetHotkey(2, 0x20065); // Ctrl+NUMPAD5
    manager.SetHotkey(3, 0x80025); // cursor Left
    EXPECT_EQ(Id(0x68), 1);
    EXPECT_EQ(Id(0x26), 1);    // what the watcher reports for pad 8
    EXPECT_EQ(Id(0x80026), 0); // cursor Up is another key
    EXPECT_EQ(Id(0x2000C), 2);
    EXPECT_EQ(Id(0x0C), 0); // without Ctrl
    EXPECT_EQ(Id(0x80025), 3);
    EXPECT_EQ(Id(0x25), 0); // pad 4 is not the cursor block's Left
    EXPECT_EQ(Id(0x64), 0);
    manager.SetHotkey(1, 0); // a cleared record matches nothing, not even 0
    EXPECT_EQ(Id(0x26), 0);
    EXPECT_EQ(manager.Find(0), nullptr);
}

TEST_F(Table, AssignmentRefusesTheWindowsOwnKeysAndTakenCodes) {
    for (DWORD reserved : {0x31u, 0x35u, 0x20031u, 0x20035u, 0x20041u, 0x20044u, 0x70056u})
        EXPECT_EQ(manager.Assign(16, reserved), QV_HOTKEY_RESERVED) << std::hex << reserved;
    for (DWORD allowed : {0x36u, 0x10031u, 0x40041u, 0x60041u, 0x41u, 0x30056u})
        EXPECT_EQ(manager.Assign(16, allowed), QV_HOTKEY_ASSIGNED) << std::hex << allowed;

    EXPECT_EQ(manager.Assign(16, 0x20070), QV_HOTKEY_ASSIGNED); // Toggle OSD
    EXPECT_EQ(manager.Assign(17, 0x20070), QV_HOTKEY_IN_USE);   // Show OSD
    EXPECT_EQ(manager.Assign(16, 0x20070), QV_HOTKEY_ASSIGNED); // its own code again
    EXPECT_EQ(manager.Assign(18, 0x68), QV_HOTKEY_ASSIGNED);
    EXPECT_EQ(manager.Assign(19, 0x26), QV_HOTKEY_IN_USE);      // pad 8 in the other Num Lock state
    EXPECT_EQ(manager.Assign(19, 0x80026), QV_HOTKEY_ASSIGNED); // the cursor block's Up is free
    EXPECT_EQ(manager.GetCode(17), 0u);
}

TEST_F(Table, WatcherRunsWhileAHotkeyIsAssignedAndAWindowIsSet) {
    EXPECT_TRUE(manager.IsWatcherReady()); // nothing assigned
    manager.SetHotkey(1, 0x70);
    EXPECT_FALSE(watcher->running); // no window yet
    EXPECT_FALSE(manager.IsWatcherReady());
    manager.SetWindow(&window);
    EXPECT_TRUE(watcher->running);
    EXPECT_EQ(watcher->window, &window);
    manager.SetHotkey(2, 0x71);
    EXPECT_EQ(watcher->starts, 1); // already running

    manager.SetHotkey(1, 0);
    EXPECT_TRUE(watcher->running);
    manager.SetHotkey(2, 0); // the last one
    EXPECT_FALSE(watcher->running);
    EXPECT_TRUE(manager.IsWatcherReady());
    manager.SetHotkey(2, 0x71);
    EXPECT_TRUE(watcher->running);
    EXPECT_EQ(watcher->starts, 2);

    manager.SetWatcherControl(false); // someone else drives it
    manager.SetHotkey(2, 0);
    EXPECT_TRUE(watcher->running);
}

TEST_F(Table, AWatcherThatCannotStartLeavesTheManagerNotReady) {
    watcher->failStart = true;
    manager.SetWindow(&window);
    manager.SetHotkey(1, 0x70);
    EXPECT_FALSE(manager.IsWatcherReady());
}

TEST(HotkeyNames, DisplayNamesAndKeys) {
    EXPECT_EQ(CQuorvaneHotkeyManager::GetDisplayName(10), "Profile 0");
    EXPECT_EQ(CQuorvaneHotkeyManager::GetDisplayName(64), "Begin FPS recording ");
    EXPECT_EQ(CQuorvaneHotkeyManager::GetDisplayName(11), "ID_0B");
    EXPECT_EQ(CQuorvaneHotkeyManager::GetDisplayName(0xA5), "ID_A5");
    EXPECT_STREQ(CQuorvaneHotkeyManager::GetSettingsKey(10), "Profile0Hotkey");
    EXPECT_EQ(CQuorvaneHotkeyManager::GetSettingsKey(23), nullptr);
}

// ---- dispatch ---------------------------------------------------------------------------------

namespace {

struct Actions : IQuorvaneHotkeyActions {
    std::vector<std::string> log;
    bool settingsOpen = false;
    void OnProfileHotkey(int slot) override { log.push_back("slot " + std::to_string(slot)); }
    void OnServerHotkey(int id, BOOL pressed) override {
        log.push_back("server " + std::to_string(id) + (pressed ? "" : " end"));
    }
    void OnLoggingHotkey(int id) override { log.push_back("logging " + std::to_string(id)); }
    BOOL IsSettingsOpen() override { return settingsOpen; }
};

struct Dispatch : Table {
    Actions actions;
    CQuorvaneHotkeyDispatcher dispatcher{manager, actions};
    std::vector<std::string> Send(std::initializer_list<DWORD> reports) {
        actions.log.clear();
        for (DWORD r : reports)
            dispatcher.OnReport(r);
        return actions.log;
    }
};

using Log = std::vector<std::string>;

} // namespace

TEST_F(Dispatch, PressesRunTheirAction) {
    manager.SetHotkey(1, 0x70);
    manager.SetHotkey(10, 0x71);
    manager.SetHotkey(16, 0x72);
    manager.SetHotkey(65, 0x73);
    manager.SetHotkey(81, 0x74);
    manager.SetHotkey(19, 0x75);
    EXPECT_EQ(Send({0x70, 0x71, 0x72, 0x73, 0x74, 0x75}),
              Log({"slot 1", "slot 0", "server 16", "server 65", "logging 81", "server 19"}));
    EXPECT_EQ(Send({0x76, 0x20070, 0x80000070}), Log()); // unmatched presses, an unrelated release
    actions.settingsOpen = true;
    EXPECT_EQ(Send({0x70}), Log());
}

TEST_F(Dispatch, PushToTalkLastsWhileItsKeysAreHeld) {
    manager.SetHotkey(49, 0x20054); // Ctrl+T
    manager.SetHotkey(50, 0x68);    // NUMPAD8
    // The key let go first, or the modifier.
    EXPECT_EQ(Send({0x20054, 0x80000054}), Log({"server 49", "server 49 end"}));
    EXPECT_EQ(Send({0x20054, 0x80020000}), Log({"server 49", "server 49 end"}));
    EXPECT_EQ(Send({0x20054, 0x80010000, 0x80000059}), Log({"server 49"})); // Shift, another key
    EXPECT_EQ(Send({0x80000054}), Log({"server 49 end"}));
    EXPECT_EQ(Send({0x80000054}), Log()); // nothing held any more
    // Matched through the alternate, released as reported.
    EXPECT_EQ(Send({0x26, 0x80000026}), Log({"server 50", "server 50 end"}));
    // One Ctrl release ends both streams.
    manager.SetHotkey(50, 0x20059);
    EXPECT_EQ(Send({0x20054, 0x20059, 0x80020000}), Log({"server 49", "server 50", "server 49 end", "server 50 end"}));
}
