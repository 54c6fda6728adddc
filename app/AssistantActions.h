#pragma once
// The assistant commands carried out on the main window: WM_COPYDATA in, the same operations as
// the window's own buttons out.
#include "control/AssistantCommands.h"
#include "tuning/TuningController.h"

#include <windows.h>

#include <functional>
#include <string>

// What the assistant reaches beyond the tuning logic: the monitoring window's message area, the
// program's OSD function, the statistics server's OSD visibility and the running window's skin.
class IQuorvaneAssistantHost {
public:
    virtual ~IQuorvaneAssistantHost() = default;
    virtual void ShowAssistantText(const std::string& text) = 0;
    virtual BOOL IsOSDEnabled() = 0;
    virtual void SetOSDEnabled(BOOL enable) = 0;
    virtual void ShowOSD(BOOL show) = 0;
    // Switches the running window to the skin file of the skins folder; false keeps the old skin.
    virtual BOOL SwitchSkin(const std::string& file) = 0;
};

class CQuorvaneAssistantActions : private IQuorvaneAssistantTarget {
public:
    CQuorvaneAssistantActions(CQuorvaneTuningController& ctl, CQuorvaneTuningServices& services,
                              IQuorvaneAssistantHost& host, std::function<void(const std::string&)> note);

    // True when the message was an assistant message (whether or not its text parsed).
    bool OnCopyData(const COPYDATASTRUCT* data);

private:
    void ShowAssistantMessage(const std::string& text) override { m_host.ShowAssistantText(text); }
    void LoadProfileSlot(int slot) override;
    void SaveProfileSlot(int slot) override;
    void LoadSkin(const std::string& name) override;
    void EnableOSD(bool enable) override;
    void ShowOSD(bool show) override { m_host.ShowOSD(show); }
    void SetFanSpeed(int fan, bool automatic, int percent) override;
    void SetPowerLimit(bool useDefault, int value) override;

    CQuorvaneTuningController& m_ctl;
    CQuorvaneTuningServices& m_services;
    IQuorvaneAssistantHost& m_host;
    std::function<void(const std::string&)> m_note;
};
