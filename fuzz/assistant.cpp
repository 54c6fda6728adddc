// Assistant commands arrive by WM_COPYDATA from any program on the desktop.
#include "control/AssistantCommands.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {
// Stub target whose handlers trap when the command runner passes an argument outside the checked
// bounds: a profile slot outside 1..5, a skin name that is empty, contains '\\', '/' or ':', or is
// exactly "..", or a fan below -1 or a percent outside 0..100.
struct Target : IQuorvaneAssistantTarget {
    void ShowAssistantMessage(const std::string&) override {}
    void LoadProfileSlot(int slot) override { Check(slot >= 1 && slot <= 5); }
    void SaveProfileSlot(int slot) override { Check(slot >= 1 && slot <= 5); }
    void LoadSkin(const std::string& name) override {
        Check(!name.empty() && name.find_first_of("\\/:") == std::string::npos && name != "..");
    }
    void EnableOSD(bool) override {}
    void ShowOSD(bool) override {}
    void SetFanSpeed(int fan, bool, int percent) override { Check(fan >= -1 && percent >= 0 && percent <= 100); }
    void SetPowerLimit(bool, int) override {}
    // __builtin_trap ends the process abnormally, so the fuzzer records the input as a crash.
    static void Check(bool ok) {
        if (!ok)
            __builtin_trap();
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text;
    // Bytes the converter refuses are skipped; any text it accepts must fit
    // QV_ASSISTANT_MAX_LENGTH.
    if (!QvAssistantTextFromBytes(data, size, text))
        return 0;
    if (text.size() > QV_ASSISTANT_MAX_LENGTH)
        __builtin_trap();
    Target target;
    QvRunAssistantCommand(text, target);
    return 0;
}
