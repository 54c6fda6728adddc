// Assistant commands carried out on the main window's logic with a recording hardware library:
// fan synchronisation and fan modes, the power limit, and what reaches the hardware.
#ifdef _WIN32
#include "app/AssistantActions.h"
#include "tests/tuning/FakeTuningHal.h"

#include <gtest/gtest.h>

namespace {

// Stands in for the program's services. LoadProfileAllGpus and SaveProfileSlot append a text
// record to log, so a test can compare the exact calls in order. GetSettingInt hands back the
// caller's default, and every other hook does nothing, so no stored setting or window can change
// what the assistant does.
class Services : public CQuorvaneTuningServices {
public:
    std::vector<std::string> log;
    int GetSettingInt(LPCSTR, int def) override { return def; }
    void SetSettingInt(LPCSTR, int) override {}
    // Records the section name and the apply flag as std::to_string prints them, e.g.
    // "Load(Profile3,1)", and reports FALSE whatever was asked.
    BOOL LoadProfileAllGpus(LPCSTR section, BOOL apply) override {
        log.push_back(std::string("Load(") + section + "," + std::to_string(apply) + ")");
        return FALSE;
    }
    void SaveProfileAllGpus(LPCSTR, BOOL) override {}
    void SaveProfileSlot(int slot, BOOL clear) override {
        log.push_back("SaveSlot(" + std::to_string(slot) + "," + std::to_string(clear) + ")");
    }
    BOOL IsSlotSaved(int) override { return FALSE; }
    void CaptureDefaults() override {}
    BOOL CaptureGpuVoltageDefaults() override { return FALSE; }
    BOOL StopMonitoringTimer() override { return FALSE; }
    void StartMonitoringTimer() override {}
    void RefreshControls() override {}
    void Notify(const std::string&) override {}
    void ShowWindow(BOOL) override {}
    void OpenDialog(QUORVANE_WND_DIALOG, int) override {}
    void ReevaluateAutoProfiles() override {}
    void RepublishSharedMemory() override {}
    std::string ExpandPathMacros(const std::string& text) override { return text; }
    void StartExternalApplication(const std::string&, const std::string&, int) override {}
    void Sleep(DWORD) override {}
    BOOL IsCtrlHeld() override { return FALSE; }
};

class WndAssistant : public ::testing::Test {
protected:
    FakeTuningHal hal;
    FakeTuningModel model;
    Services services;
    // Members are built in declaration order. hal, model and services therefore exist before the
    // controller takes them, and wnd and seams exist before the assistant that uses both.
    CQuorvaneTuningController wnd{hal, model, services};
    std::vector<std::string> notes;
    // The seams and the assistant write into the same notes vector, so a test sees their messages
    // interleaved in the order they were produced.
    CQuorvanePendingSeams seams{[this](const std::string& s) { notes.push_back(s); }};
    CQuorvaneAssistantActions assistant{wnd, services, seams, "Z:\\nonexistent\\Skins",
                                        [this](const std::string& s) { notes.push_back(s); }};

    // Later tests rely on 100 being what "Default" restores for the power limit and 150 its top,
    // and on 83 and 90 for the thermal limit. There are three fans with a minimum of 30. Both logs
    // are cleared after OnCreate so start-up traffic does not count.
    void SetUp() override {
        hal.Supported(QV_CONTROL_POWER_LIMIT, 100, 100, 50, 150);
        hal.Supported(QV_CONTROL_THERMAL_LIMIT, 83, 83, 65, 90);
        hal.fanSupported = true;
        hal.fanCount = 3;
        hal.fanMin = 30;
        wnd.OnCreate({});
        hal.log.clear();
        services.log.clear();
    }
    // cbData includes the terminating NUL: "SetFanSpeed,40,1" has 16 characters, so 17 bytes are
    // passed. The result is OnCopyData's answer.
    bool Send(const std::string& text, DWORD id = QV_ASSISTANT_COPYDATA_ID) {
        COPYDATASTRUCT data = {id, (DWORD)text.size() + 1, (void*)text.c_str()};
        return assistant.OnCopyData(&data);
    }
    // Indexes the controller's fans from 0, the same numbering the messages use:
    // "SetFanSpeed,40,1" lands on Fan(1).
    const QUORVANE_FAN_DESC& Fan(int i) { return wnd.Context().fans[i]; }
};

} // namespace

// Naming one fan turns synchronisation off and sends only that fan to the library, leaving fans 0
// and 2 automatic. The single log entry "Fan(1,0,40)" shows exactly one call.
TEST_F(WndAssistant, FanSpeedForOneFanTurnsSynchronisationOff) {
    ASSERT_TRUE(Send("SetFanSpeed,40,1"));
    EXPECT_FALSE(wnd.GetFanSync());
    EXPECT_TRUE(Fan(0).bAutoApplied);
    EXPECT_FALSE(Fan(1).bAutoApplied);
    EXPECT_EQ(Fan(1).nApplied, 40);
    EXPECT_TRUE(Fan(2).bAutoApplied);
    EXPECT_EQ(hal.Log(), "Fan(1,0,40)");

    Send("SetFanSpeed,10,2"); // below the fan's minimum
    EXPECT_EQ(Fan(2).nApplied, 30);
    hal.log.clear();
    Send("SetFanSpeed,50,3"); // no fourth fan
    EXPECT_EQ(hal.Log(), "");
}

// Fan 1 is made manual first and synchronisation forced off, so "Auto" has both to undo.
// fanAuto[1] shows that the automatic mode reached the library, not only the controller.
TEST_F(WndAssistant, AutoWithoutAFanMakesEveryFanAutomaticAndSynchronised) {
    Send("SetFanSpeed,40,1");
    wnd.SetFanSync(FALSE);
    hal.log.clear();
    Send("SetFanSpeed,Auto");
    EXPECT_TRUE(wnd.GetFanSync());
    for (int i = 0; i < 3; i++)
        EXPECT_TRUE(Fan(i).bAutoApplied) << i;
    EXPECT_TRUE(hal.fanAuto[1]);
}

// The power limit drags the thermal limit along, and "Default" restores both. Only the slot 3 load
// and the slot 2 save reach the services; "LoadProfile,7" leaves no record. The current slot is 3
// even though the stub's load reported FALSE.
TEST_F(WndAssistant, PowerLimitAndProfiles) {
    Send("SetPowerLimit,150");
    EXPECT_EQ(hal.c[QV_CONTROL_POWER_LIMIT].nPending, 150);
    EXPECT_EQ(hal.c[QV_CONTROL_THERMAL_LIMIT].nPending, 90); // linked: the range's top
    Send("SetPowerLimit,Default");
    EXPECT_EQ(hal.c[QV_CONTROL_POWER_LIMIT].nPending, 100);
    EXPECT_EQ(hal.c[QV_CONTROL_THERMAL_LIMIT].nPending, 83);
    Send("SetPowerLimit,170"); // beyond the range: the library has the last word
    EXPECT_NE(hal.Log().find("Power(170)"), std::string::npos) << hal.Log();
    Send("LoadProfile,3");
    Send("SaveProfile,2");
    Send("LoadProfile,7");
    EXPECT_EQ(services.log, std::vector<std::string>({"Load(Profile3,1)", "SaveSlot(2,0)"}));
    EXPECT_EQ(wnd.Slots().GetCurrentSlot(), 3);
}

// A foreign id is refused with false. A known command with extra fields and an empty payload are
// both accepted with true, yet neither touches the hardware, and only the extra-field text leaves
// a note.
TEST_F(WndAssistant, OtherMessagesAndMalformedTextsChangeNothing) {
    EXPECT_FALSE(Send("SetPowerLimit,120", 0x1234)); // not an assistant message
    EXPECT_TRUE(Send("SetPowerLimit,120,1,2"));
    COPYDATASTRUCT empty = {QV_ASSISTANT_COPYDATA_ID, 0, nullptr};
    EXPECT_TRUE(assistant.OnCopyData(&empty));
    EXPECT_EQ(hal.Log(), "");
    EXPECT_EQ(notes, std::vector<std::string>({"message G-ASSIST : SetPowerLimit,120,1,2"}));
    // A skin that is not there leaves the setting alone.
    Send("LoadSkin,Missing");
    // ShowOSD leaves two notes, "osd show" from the seams first and "assistant ShowOSD" last.
    Send("ShowOSD");
    EXPECT_EQ(notes.back(), "assistant ShowOSD");
    EXPECT_EQ(notes[notes.size() - 2], "osd show");
}
#endif
