// The main window's behaviour without a window: creation order, profile slots from buttons and
// keys, save mode and lock, the "Startup" rule, commands of a second instance, power events.
#include "tuning/TuningController.h"
#include "FakeTuningHal.h"

#include <gtest/gtest.h>

namespace {

// Profiles hold the core clock and the power limit of the applied state.
struct SavedProfile {
    // Saving copies nApplied of both controls and loading writes them into nPending, so a profile
    // records what was sent, not what was being edited.
    LONG coreClock, power;
};

// Takes the place of the window and the settings store: settings and profile sections are plain
// maps, slot contents are per-slot masks, and most calls append a readable entry to log so tests
// can compare order. Profile loads and saves read and write the controller's context through wnd.
class FakeServices : public CQuorvaneTuningServices {
public:
    // Must point at the controller before any profile load or save, since those dereference it;
    // the fixture's SetUp sets it.
    CQuorvaneTuningController* wnd = nullptr;
    std::map<std::string, int> settings;
    std::map<std::string, SavedProfile> sections;
    std::map<int, int> slotContents;
    std::vector<std::string> log;
    bool ctrlHeld = false;
    bool timer = true;
    bool shown = true;

    // A missing key returns def, so each test sets only the settings it changes.
    int GetSettingInt(LPCSTR key, int def) override {
        auto it = settings.find(key);
        return it == settings.end() ? def : it->second;
    }
    void SetSettingInt(LPCSTR key, int value) override { settings[key] = value; }
    // Logs the section and the apply flag as 0 or 1 before the lookup, so loading a missing
    // section still shows in the log but returns FALSE and leaves the context alone. A found
    // section writes its two values into nPending, then calls OnLimitsLoaded before
    // OnProfileLoaded, passing the apply flag on.
    BOOL LoadProfileAllGpus(LPCSTR section, BOOL apply) override {
        log.push_back(std::string("Load(") + section + "," + std::to_string(apply) + ")");
        auto it = sections.find(section);
        if (it == sections.end())
            return FALSE;
        QvControl(wnd->Context(), QV_CONTROL_CORE_CLOCK).nPending = it->second.coreClock;
        QvControl(wnd->Context(), QV_CONTROL_POWER_LIMIT).nPending = it->second.power;
        wnd->OnLimitsLoaded(wnd->Context());
        wnd->OnProfileLoaded(wnd->Context(), apply);
        return TRUE;
    }
    void SaveProfileAllGpus(LPCSTR section, BOOL clear) override {
        log.push_back(std::string("Save(") + section + "," + std::to_string(clear) + ")");
        if (clear)
            sections.erase(section);
        else
            sections[section] = {QvControl(wnd->Context(), QV_CONTROL_CORE_CLOCK).nApplied,
                                 QvControl(wnd->Context(), QV_CONTROL_POWER_LIMIT).nApplied};
    }
    // Bit 0 of ProfileContents, which defaults to 1, decides whether the controls are written to
    // the slot's section; slotContents keeps the mask, or 0 when clearing, so with ProfileContents
    // at 0 nothing is written and the slot reads as empty.
    void SaveProfileSlot(int slot, BOOL clear) override {
        int mask = GetSettingInt("ProfileContents", 1);
        if (mask & 1)
            SaveProfileAllGpus(QvProfileSectionName(slot).c_str(), clear);
        slotContents[slot] = clear ? 0 : mask;
    }
    // std::map::operator[] adds a 0 entry for a slot never saved, so an unknown slot reports not
    // saved.
    BOOL IsSlotSaved(int slot) override { return slotContents[slot] != 0; }
    void CaptureDefaults() override { log.push_back("CaptureDefaults"); }
    BOOL CaptureGpuVoltageDefaults() override {
        log.push_back("CaptureVoltage");
        return TRUE;
    }
    // Returns whether the timer was running before the call, and leaves it stopped.
    BOOL StopMonitoringTimer() override {
        bool was = timer;
        timer = false;
        return was;
    }
    void StartMonitoringTimer() override { timer = true; }
    void RefreshControls() override {}
    void Notify(const std::string& text) override { log.push_back("Notify(" + text + ")"); }
    void ShowWindow(BOOL show) override { shown = show; }
    void OpenDialog(QUORVANE_WND_DIALOG dialog, int param) override {
        log.push_back("Dialog(" + std::to_string(dialog) + "," + std::to_string(param) + ")");
    }
    void ReevaluateAutoProfiles() override { log.push_back("AutoProfiles"); }
    void RepublishSharedMemory() override {}
    std::string ExpandPathMacros(const std::string& text) override { return text; }
    void StartExternalApplication(const std::string&, const std::string&, int) override {}
    void Sleep(DWORD ms) override { log.push_back("Sleep(" + std::to_string(ms) + ")"); }
    BOOL IsCtrlHeld() override { return ctrlHeld; }

    // Joins the entries with single spaces and clears the log, so each check sees only what
    // happened since the previous call.
    std::string Log() {
        std::string s;
        for (const std::string& l : log)
            s += (s.empty() ? "" : " ") + l;
        log.clear();
        return s;
    }
};

// The fake library offers only the core clock, the power limit and two fans, and LinkThermal is
// set to 0 before a test creates the controller.
class WndController : public ::testing::Test {
protected:
    FakeTuningHal hal;
    FakeTuningModel model;
    FakeServices services;
    CQuorvaneTuningController wnd{hal, model, services};

    void SetUp() override {
        services.wnd = &wnd;
        hal.Supported(QV_CONTROL_CORE_CLOCK, 1000000, 1000000, 500000, 1500000);
        hal.Supported(QV_CONTROL_POWER_LIMIT, 100, 100, 50, 150);
        hal.fanSupported = true;
        hal.fanCount = 2;
        services.settings["LinkThermal"] = 0;
    }
    // Runs OnCreate, then empties both logs so assertions see only what the test itself causes.
    void Create(QUORVANE_WND_START start = {}) {
        wnd.OnCreate(start);
        hal.log.clear();
        services.log.clear();
    }
    // Reads the pending value from the controller's own context rather than from the fake library.
    LONG Core() { return QvControl(wnd.Context(), QV_CONTROL_CORE_CLOCK).nPending; }
};

// A quiet start waits StartupDelay milliseconds, captures defaults, then loads Startup with apply
// on. The start with a profile slot and no quiet flag logs no Sleep, captures defaults as
// requested and loads that slot's section applied. Holding Ctrl, or RememberSettings at 0, leaves
// the log empty.
TEST_F(WndController, CreationOrder) {
    services.sections["Startup"] = {1100000, 120};
    services.sections["Profile3"] = {1200000, 110};
    services.settings["StartupDelay"] = 250;

    QUORVANE_WND_START quiet;
    quiet.quietStart = TRUE;
    wnd.OnCreate(quiet);
    EXPECT_EQ(services.Log(), "Sleep(250) CaptureDefaults Load(Startup,1)");
    EXPECT_EQ(hal.c[QV_CONTROL_CORE_CLOCK].nPending, 1100000); // "Startup" applied
    EXPECT_EQ(services.sections.count("Startup"), 1u);         // a profile load does not rewrite it

    QUORVANE_WND_START slot;
    slot.profileSlot = 3;
    slot.captureDefaultsRequested = TRUE;
    wnd.OnCreate(slot);
    EXPECT_EQ(services.Log(), "CaptureDefaults Load(Profile3,1)");
    EXPECT_EQ(hal.c[QV_CONTROL_CORE_CLOCK].nPending, 1200000);

    services.ctrlHeld = true; // Ctrl skips the start-up profile
    wnd.OnCreate({});
    EXPECT_EQ(services.Log(), "");
    services.ctrlHeld = false;
    services.settings["RememberSettings"] = 0;
    wnd.OnCreate({});
    EXPECT_EQ(services.Log(), "");
}

// Apply sends the pending values to the library and, with RememberSettings on, saves the applied
// state as Startup along with window settings such as Link. With RememberSettings at 0 the same
// Apply removes Startup, and with the profiles locked Startup stays as it was.
TEST_F(WndController, DirectApplySavesOrClearsStartupUnlessLocked) {
    Create();
    wnd.OnControlChanged(QV_CONTROL_CORE_CLOCK, 1150000);
    wnd.Apply();
    EXPECT_EQ(hal.c[QV_CONTROL_CORE_CLOCK].nPending, 1150000);
    EXPECT_EQ(services.sections["Startup"].coreClock, 1150000);
    EXPECT_EQ(services.settings["Link"], 1); // window settings persisted with it

    services.settings["RememberSettings"] = 0;
    Create();
    wnd.Apply();
    EXPECT_EQ(services.sections.count("Startup"), 0u);

    services.settings["RememberSettings"] = 1;
    services.sections["Startup"] = {1000000, 100};
    Create();
    wnd.ToggleLock();
    wnd.OnControlChanged(QV_CONTROL_CORE_CLOCK, 1250000);
    wnd.Apply();
    EXPECT_EQ(services.sections["Startup"].coreClock, 1000000); // locked: untouched
}

// The save button arms save mode, and the next slot button saves there and disarms it;
// slotContents then holds the default mask 1. Outside save mode a saved slot loads without
// applying and becomes current, and the following Apply sends every control, unchanged power and
// fans included; the shader and memory fields of Clocks read 0 as neither control is registered,
// and the last field is 0 because 1100000 is not the default.
TEST_F(WndController, SlotButtonsSaveModeAndLock) {
    Create();
    wnd.OnControlChanged(QV_CONTROL_CORE_CLOCK, 1100000);
    wnd.Apply();
    wnd.OnSaveButton();
    EXPECT_TRUE(wnd.Slots().IsSaveMode());
    wnd.OnSlotButton(1);
    EXPECT_FALSE(wnd.Slots().IsSaveMode());
    EXPECT_EQ(services.sections["Profile1"].coreClock, 1100000);
    EXPECT_EQ(services.slotContents[1], 1);
    services.log.clear();

    // Loading a slot sets the controls without applying, and the next apply sends everything.
    wnd.OnControlChanged(QV_CONTROL_CORE_CLOCK, 1300000);
    hal.log.clear();
    wnd.OnSlotButton(1);
    EXPECT_EQ(Core(), 1100000);
    EXPECT_EQ(hal.Log(), "");
    EXPECT_EQ(wnd.Slots().GetCurrentSlot(), 1);
    wnd.Apply();
    EXPECT_EQ(hal.Log(), "Power(100) Clocks(1100000,0,0,0) Fan(0,1,0) Fan(1,1,0)");

    // An empty slot does nothing outside save mode.
    services.log.clear();
    wnd.OnSlotButton(4);
    EXPECT_EQ(services.Log(), "");

    // Locked: save mode cannot be armed, the save and startup buttons are off.
    wnd.ToggleLock();
    EXPECT_EQ(services.settings["LockProfiles"], 1);
    wnd.OnSaveButton();
    EXPECT_FALSE(wnd.Slots().IsSaveMode());
    // ProfileButtons fills one state per slot plus the save, startup and lock buttons; while
    // locked a saved slot stays usable and shows pressed as current, while an empty one is
    // disabled.
    QUORVANE_BUTTON_STATE slots[QV_PROFILE_SLOTS], save, startup, lock;
    wnd.ProfileButtons(slots, save, startup, lock);
    EXPECT_FALSE(save.enabled || startup.enabled);
    EXPECT_TRUE(slots[QvSlotButtonIndex(1)].enabled && slots[QvSlotButtonIndex(1)].pressed);
    EXPECT_FALSE(slots[QvSlotButtonIndex(4)].enabled);
}

// Ctrl with a digit saves that slot and a digit alone loads it without applying, each with a
// notification. With ProfileContents at 0 the fake writes no section, so Ctrl+2 only reports the
// slot deleted. Once Ctrl+L locks, Ctrl+3 produces nothing; with five slots digit 7 is not handled
// and OnKey returns false. The ToggleLock before the Esc checks unlocks again so the save button
// can arm.
TEST_F(WndController, ProfileKeys) {
    Create();
    wnd.OnControlChanged(QV_CONTROL_CORE_CLOCK, 1050000);
    wnd.Apply();
    services.log.clear();
    EXPECT_TRUE(wnd.OnKey('2', true, false, false)); // Ctrl+2
    EXPECT_EQ(services.Log(), "Save(Profile2,0) Notify(Profile 2 saved)");

    wnd.OnControlChanged(QV_CONTROL_CORE_CLOCK, 1400000);
    EXPECT_TRUE(wnd.OnKey('2', false, false, false));
    EXPECT_EQ(services.Log(), "Load(Profile2,0) Notify(Profile 2 loaded)");
    EXPECT_EQ(Core(), 1050000);

    services.settings["ProfileContents"] = 0; // nothing to store: the slot is emptied
    wnd.LoadSettings();
    wnd.OnKey('2', true, false, false);
    EXPECT_EQ(services.Log(), "Notify(Profile 2 deleted)"); // the slot file says empty
    EXPECT_FALSE(services.IsSlotSaved(2));

    wnd.OnKey('L', true, false, false); // Ctrl+L locks
    wnd.OnKey('3', true, false, false);
    EXPECT_EQ(services.Log(), "");

    wnd.SetTenSlots(false); // digits beyond 5 belong to a ten-slot skin only
    EXPECT_FALSE(wnd.OnKey('7', true, false, false));

    // Esc disarms save mode; without it Esc is not ours.
    wnd.ToggleLock();
    wnd.OnSaveButton();
    EXPECT_TRUE(wnd.OnKey(0x1B, false, false, false));
    EXPECT_FALSE(wnd.Slots().IsSaveMode());
    EXPECT_FALSE(wnd.OnKey(0x1B, false, false, false));
}

// Ctrl+D puts the core clock back to its default. With FanSync off, F with the last flag set
// cycles through the two fans and wraps to 0; with fan sync on it stays at fan 0. The V chord does
// nothing until both unlock settings are 1, then captures voltage defaults and notifies; Ctrl+A
// re-evaluates automatic profiles and Ctrl+S opens dialog 0.
TEST_F(WndController, OtherKeys) {
    Create();
    wnd.OnControlChanged(QV_CONTROL_CORE_CLOCK, 1400000);
    wnd.OnKey('D', true, false, false);
    EXPECT_EQ(Core(), 1000000);

    services.settings["FanSync"] = 0;
    wnd.LoadSettings();
    wnd.OnKey('F', false, false, true);
    EXPECT_EQ(wnd.GetCurrentFan(), 1);
    wnd.OnKey('F', false, false, true);
    EXPECT_EQ(wnd.GetCurrentFan(), 0);
    wnd.SetFanSync(TRUE);
    wnd.OnKey('F', false, false, true);
    EXPECT_EQ(wnd.GetCurrentFan(), 0);

    wnd.OnKey('V', true, true, true); // needs both unlock settings
    EXPECT_EQ(services.Log(), "");
    services.settings["UnlockVoltageControl"] = 1;
    services.settings["AllowCaptureVoltageDefaults"] = 1;
    wnd.OnKey('V', true, true, true);
    wnd.OnKey('A', true, false, false);
    wnd.OnKey('S', true, false, false);
    EXPECT_EQ(services.Log(), "CaptureVoltage Notify(Voltage defaults captured) AutoProfiles Dialog(0,0)");
}

// The assertions show each command's effect: 40001 loads Profile1 applied and makes slot 1
// current, 40011 loads LowPowerProfile applied, 1000 hides the window, 1452 re-reads the library
// into the controls, 40102 opens dialog 0 with parameter 2, and 40050 is not handled and returns
// false.
TEST_F(WndController, SecondInstanceCommands) {
    services.sections["Profile1"] = {1234000, 130};
    services.sections["LowPowerProfile"] = {800000, 75};
    Create();
    EXPECT_TRUE(wnd.OnCommand(40001));
    EXPECT_EQ(hal.c[QV_CONTROL_CORE_CLOCK].nPending, 1234000);
    EXPECT_EQ(hal.c[QV_CONTROL_POWER_LIMIT].nPending, 130);
    EXPECT_EQ(wnd.Slots().GetCurrentSlot(), 1);
    EXPECT_TRUE(wnd.OnCommand(40011));
    EXPECT_EQ(hal.c[QV_CONTROL_CORE_CLOCK].nPending, 800000);
    EXPECT_TRUE(wnd.OnCommand(1000));
    EXPECT_FALSE(services.shown);
    hal.c[QV_CONTROL_CORE_CLOCK].nPending = 900000; // changed behind our back
    EXPECT_TRUE(wnd.OnCommand(1452));
    EXPECT_EQ(Core(), 900000);
    EXPECT_TRUE(wnd.OnCommand(40102));
    EXPECT_EQ(services.Log(), "Load(Profile1,1) Load(LowPowerProfile,1) Dialog(0,2)");
    EXPECT_FALSE(wnd.OnCommand(40050));
}

// Suspend saves the applied state as PreSuspendedMode and pauses monitoring. The two resume events
// between them load it applied, clear the section and try to load it again, which the fake answers
// with FALSE since it is gone; the restored clock reaches the library and the timer runs again.
// With RestoreAfterSuspendedMode at 0, a query-suspend leaves no PreSuspendedMode section.
TEST_F(WndController, SuspendAndResume) {
    Create();
    wnd.OnControlChanged(QV_CONTROL_CORE_CLOCK, 1100000);
    wnd.Apply();
    wnd.OnPowerBroadcast(QV_PBT_APMSUSPEND);
    EXPECT_EQ(services.sections["PreSuspendedMode"].coreClock, 1100000);
    EXPECT_FALSE(services.timer); // monitoring paused

    hal.c[QV_CONTROL_CORE_CLOCK].nPending = 1000000; // the card came back at its defaults
    services.log.clear();
    wnd.OnPowerBroadcast(QV_PBT_APMRESUMEAUTOMATIC);
    wnd.OnPowerBroadcast(QV_PBT_APMRESUMESUSPEND);
    EXPECT_EQ(hal.c[QV_CONTROL_CORE_CLOCK].nPending, 1100000);
    EXPECT_EQ(services.sections.count("PreSuspendedMode"), 0u);
    EXPECT_EQ(services.Log(), "Load(PreSuspendedMode,1) Save(PreSuspendedMode,1) Load(PreSuspendedMode,1)");
    EXPECT_TRUE(services.timer);

    services.settings["RestoreAfterSuspendedMode"] = 0;
    wnd.LoadSettings();
    wnd.OnPowerBroadcast(QV_PBT_APMQUERYSUSPEND);
    EXPECT_EQ(services.sections.count("PreSuspendedMode"), 0u);
}

// Selecting GPU 5 selects it in the library and moves to page 1, where its button shows pressed
// and GPU 0's is hidden. Sync starts lit, and switching it off disables multi-GPU in the library
// and unlights the button.
TEST_F(WndController, GpuSelection) {
    hal.gpuCount = 6;
    services.settings["CurrentGpu"] = 9; // not below the count: GPU 0
    Create();
    EXPECT_EQ(wnd.GetCurrentGpu(), 0);
    wnd.SelectGpu(5, FALSE);
    EXPECT_EQ(hal.selected, 5);
    EXPECT_EQ(wnd.GetGpuPage(), 1);
    QUORVANE_GPU_BUTTONS b = wnd.GpuButtons();
    EXPECT_TRUE(b.gpu[5].pressed && b.gpu[5].visible);
    EXPECT_FALSE(b.gpu[0].visible);
    EXPECT_TRUE(b.syncLit[0]);
    wnd.SetSync(FALSE);
    EXPECT_FALSE(hal.multiGpuEnabled);
    EXPECT_FALSE(wnd.GpuButtons().syncLit[0]);
}

} // namespace
