#pragma once
// Text commands from an assistant program (spoken or typed requests turned into commands),
// delivered to the main window by WM_COPYDATA: "Command[,argument1[,argument2]]". The text comes
// from another process, so it is read from exactly the delivered bytes, capped, and anything
// that does not parse does nothing.
#include <WinTypes.h>

#include <cstddef>
#include <string>

// COPYDATASTRUCT::dwData of assistant messages.
constexpr DWORD QV_ASSISTANT_COPYDATA_ID = 0x4741464E;
// Longest text accepted; longer messages are ignored whole rather than cut into another command.
constexpr size_t QV_ASSISTANT_MAX_LENGTH = 255;

// What the main window does for each command (its thread).
class IQuorvaneAssistantTarget {
public:
    virtual ~IQuorvaneAssistantTarget() = default;
    virtual void ShowAssistantMessage(const std::string& text) = 0;
    virtual void LoadProfileSlot(int slot) = 0;         // 1..5, loaded and applied for all GPUs
    virtual void SaveProfileSlot(int slot) = 0;         // 1..5
    virtual void LoadSkin(const std::string& name) = 0; // a plain file name without extension
    virtual void EnableOSD(bool enable) = 0;
    virtual void ShowOSD(bool show) = 0;
    // fan -1 = every fan (fan synchronisation on); else that fan alone (synchronisation off).
    virtual void SetFanSpeed(int fan, bool automatic, int percent) = 0;
    virtual void SetPowerLimit(bool useDefault, int value) = 0;
};

// The text of a message: the bytes up to the first zero within length, or all of them when
// none is there; trailing line ends dropped. False when too long or holding control characters.
bool QvAssistantTextFromBytes(const void* data, size_t length, std::string& text);

// Shows the text, then runs the command it holds. True when a command ran.
bool QvRunAssistantCommand(const std::string& text, IQuorvaneAssistantTarget& target);
