#pragma once
// The assistant commands carried out on the main window: WM_COPYDATA in, the same operations as
// the window's own buttons out.
#include "app/PendingSeams.h"
#include "control/AssistantCommands.h"
#include "tuning/TuningController.h"

#include <windows.h>

class CQuorvaneAssistantActions : private IQuorvaneAssistantTarget {
public:
    CQuorvaneAssistantActions(CQuorvaneTuningController& ctl, CQuorvaneTuningServices& services,
                              CQuorvanePendingSeams& seams, std::string skinsDir,
                              std::function<void(const std::string&)> note);

    // True when the message was an assistant message (whether or not its text parsed).
    bool OnCopyData(const COPYDATASTRUCT* data);

private:
    void ShowAssistantMessage(const std::string& text) override { m_seams.ShowMessage(text); }
    void LoadProfileSlot(int slot) override;
    void SaveProfileSlot(int slot) override;
    void LoadSkin(const std::string& name) override;
    void EnableOSD(bool enable) override { m_seams.EnableOSD(enable); }
    void ShowOSD(bool show) override { m_seams.ShowOSD(show); }
    void SetFanSpeed(int fan, bool automatic, int percent) override;
    void SetPowerLimit(bool useDefault, int value) override;

    CQuorvaneTuningController& m_ctl;
    CQuorvaneTuningServices& m_services;
    CQuorvanePendingSeams& m_seams;
    std::string m_skinsDir;
    std::function<void(const std::string&)> m_note;
};
