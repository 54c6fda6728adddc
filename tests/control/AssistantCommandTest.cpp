// Assistant text commands: the bytes a WM_COPYDATA message delivers, the argument rules of each
// command and texts that must do nothing.
#include "control/AssistantCommands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Target records every call a command makes: shown collects each message, and calls holds each
// hardware action as a short string, so a case can compare the whole sequence as one line.
struct Target : IQuorvaneAssistantTarget {
    std::vector<std::string> shown, calls;
    void ShowAssistantMessage(const std::string& text) override { shown.push_back(text); }
    void LoadProfileSlot(int slot) override { calls.push_back("load " + std::to_string(slot)); }
    void SaveProfileSlot(int slot) override { calls.push_back("save " + std::to_string(slot)); }
    void LoadSkin(const std::string& name) override { calls.push_back("skin " + name); }
    void EnableOSD(bool enable) override { calls.push_back(enable ? "osd on" : "osd off"); }
    void ShowOSD(bool show) override { calls.push_back(show ? "osd show" : "osd hide"); }
    // The percent is dropped when automatic, so each outcome has one spelling: "fan -1 auto" for
    // every fan, "fan 1 40" for fan 1 at 40 percent.
    void SetFanSpeed(int fan, bool automatic, int percent) override {
        calls.push_back("fan " + std::to_string(fan) + (automatic ? " auto" : " " + std::to_string(percent)));
    }
    void SetPowerLimit(bool useDefault, int value) override {
        calls.push_back(useDefault ? "power default" : "power " + std::to_string(value));
    }
};

// Calls runs one text against a fresh Target. It checks that the text was echoed exactly once with
// the fixed prefix, and it joins the recorded calls with "; ". A refused text therefore yields "".
std::string Calls(const std::string& text) {
    Target t;
    QvRunAssistantCommand(text, t);
    // The echo is expected even for refused or empty texts, so a refused command still shows its
    // text exactly once.
    EXPECT_EQ(t.shown, std::vector<std::string>({"G-ASSIST : " + text})) << "every text is shown";
    std::string s;
    for (const std::string& c : t.calls)
        s += (s.empty() ? "" : "; ") + c;
    return s;
}

} // namespace

// Each row pairs a text with the joined calls it must produce. An empty expectation means the
// command was refused and no hardware call was made.
TEST(AssistantCommand, CommandsAndTheirArguments) {
    const struct {
        const char* text;
        const char* calls;
    } cases[] = {
        {"LoadProfile,2", "load 2"},
        {"loadprofile, 5 ", "load 5"}, // any case, blanks around fields
        {"SaveProfile,1", "save 1"},
        {"LoadSkin,Dark", "skin Dark"},
        {"EnableOSD", "osd on"},
        {"DISABLEOSD", "osd off"},
        {"ShowOSD", "osd show"},
        {"HideOSD,", "osd hide"},
        {"SetFanSpeed,Auto", "fan -1 auto"}, // every fan automatic, synchronised
        {"SetFanSpeed,40,1", "fan 1 40"},    // the second fan alone
        {"SetFanSpeed,auto,0", "fan 0 auto"},
        {"SetFanSpeed,100", "fan -1 100"},
        {"SetPowerLimit,Default", "power default"},
        {"SetPowerLimit,-20", "power -20"},
        {"SetPowerLimit,250", "power 250"}, // the library decides what it accepts
        // Arguments outside the rules: nothing happens.
        {"LoadProfile,7", ""},
        {"LoadProfile,0", ""},
        {"SaveProfile", ""},
        {"LoadProfile,2x", ""},
        {"LoadProfile,+2", ""},
        {"LoadProfile,99999999999999999999", ""},
        {"SetFanSpeed,40%", ""},
        {"SetFanSpeed,101", ""},
        {"SetFanSpeed,-5", ""},
        {"SetFanSpeed,40,-1", ""},
        {"SetFanSpeed,40,one", ""},
        {"SetFanSpeed", ""},
        {"SetPowerLimit", ""},
        {"SetPowerLimit,0x10", ""},
        {"SetPowerLimit,-", ""},
        {"LoadSkin,..\\..\\Windows\\evil", ""}, // skins come from the skins folder only
        {"LoadSkin,C:evil", ""},
        {"LoadSkin,..", ""},
        {"LoadSkin", ""},
        {"LoadProfile,2,3,4", ""}, // more than three fields
        {"Load Profile,2", ""},
        {"", ""},
    };
    // Each case gets its own Target through Calls, so calls recorded for one text never carry over
    // into the next.
    for (const auto& c : cases)
        EXPECT_EQ(Calls(c.text), c.calls) << c.text;
}

TEST(AssistantCommand, TextIsReadFromTheDeliveredBytesOnly) {
    std::string text;
    // No terminating zero: exactly the delivered bytes, nothing after them.
    const char unterminated[] = {'L', 'o', 'a', 'd', 'P', 'r', 'o', 'f', 'i', 'l', 'e', ',', '3', '7'};
    // The array holds 14 bytes, but only 13 are delivered. The text ends at "LoadProfile,3", and
    // the trailing '7' is never read even though no zero follows.
    ASSERT_TRUE(QvAssistantTextFromBytes(unterminated, 13, text));
    EXPECT_EQ(text, "LoadProfile,3");
    // A zero inside ends the text.
    ASSERT_TRUE(QvAssistantTextFromBytes("HideOSD\0ShowOSD", 16, text));
    EXPECT_EQ(text, "HideOSD");
    // Nine characters plus the terminator make 10 bytes. The trailing CR LF is dropped rather than
    // rejected.
    ASSERT_TRUE(QvAssistantTextFromBytes("ShowOSD\r\n", 10, text));
    EXPECT_EQ(text, "ShowOSD");

    // Exactly QV_ASSISTANT_MAX_LENGTH bytes are accepted, and one byte more is refused.
    std::string longest(QV_ASSISTANT_MAX_LENGTH, 'x');
    EXPECT_TRUE(QvAssistantTextFromBytes(longest.data(), longest.size(), text));
    std::string tooLong(QV_ASSISTANT_MAX_LENGTH + 1, 'x');
    EXPECT_FALSE(QvAssistantTextFromBytes(tooLong.data(), tooLong.size(), text));
    // One byte that is only the terminator gives an empty text, which is refused. A null pointer
    // is refused whatever length is passed.
    EXPECT_FALSE(QvAssistantTextFromBytes("", 1, text));
    EXPECT_FALSE(QvAssistantTextFromBytes(nullptr, 5, text));
    // An escape character inside the text refuses the whole text.
    EXPECT_FALSE(QvAssistantTextFromBytes("Show\x1bOSD", 8, text));
    // At 27 bytes, no terminator is included. The line break between the two commands refuses the
    // text rather than running either command.
    EXPECT_FALSE(QvAssistantTextFromBytes("LoadProfile,1\nLoadProfile,2", 27, text));
}
