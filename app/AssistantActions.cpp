#include "app/AssistantActions.h"

#include "settings/Settings.h"

#include <Vistrel.h>

CQuorvaneAssistantActions::CQuorvaneAssistantActions(CQuorvaneTuningController& ctl, CQuorvaneTuningServices& services,
                                                     CQuorvanePendingSeams& seams, std::string skinsDir,
                                                     std::function<void(const std::string&)> note)
    : m_ctl(ctl), m_services(services), m_seams(seams), m_skinsDir(std::move(skinsDir)), m_note(std::move(note)) {}

bool CQuorvaneAssistantActions::OnCopyData(const COPYDATASTRUCT* data) {
    if (!data || data->dwData != QV_ASSISTANT_COPYDATA_ID)
        return false;
    std::string text;
    if (QvAssistantTextFromBytes(data->lpData, data->cbData, text) && QvRunAssistantCommand(text, *this))
        m_note("assistant " + text);
    return true;
}

void CQuorvaneAssistantActions::LoadProfileSlot(int slot) {
    m_ctl.OnCommand(QV_WND_CMD_PROFILE + (UINT)slot);
}

void CQuorvaneAssistantActions::SaveProfileSlot(int slot) {
    m_services.SaveProfileSlot(slot, FALSE);
    m_services.RefreshControls();
}

void CQuorvaneAssistantActions::LoadSkin(const std::string& name) {
    m_ctl.SaveSettings(FALSE);
    std::string file = name + ".usf";
    CSkin skin;
    skin.SetPath(m_skinsDir.c_str());
    if (!skin.Load(file.c_str()) || !skin.IsSupportedFormat())
        return;
    // The running window keeps its skin: the skin engine cannot re-skin a live window yet, so
    // the choice takes effect at the next start.
    SetSettingString("Settings", "Skin", file.c_str());
    m_ctl.SaveSettings(FALSE);
}

void CQuorvaneAssistantActions::SetFanSpeed(int fan, bool automatic, int percent) {
    CQuorvaneContext& ctx = m_ctl.Context();
    if (!ctx.bFanSupported || ctx.nFanCount <= 0 || fan >= ctx.nFanCount)
        return;
    m_ctl.SetFanSyncFromProfile(fan < 0);
    for (int i = 0; i < ctx.nFanCount; i++) {
        if (fan >= 0 && i != fan)
            continue;
        QUORVANE_FAN_DESC& f = ctx.fans[i];
        f.bAutoPending = automatic;
        if (!automatic)
            f.nPending = QvClamp(percent, f.nMin, f.nMax);
    }
    m_ctl.ApplyFromOutside();
    m_services.RefreshControls();
}

void CQuorvaneAssistantActions::SetPowerLimit(bool useDefault, int value) {
    QUORVANE_CONTROL_DESC& power = m_ctl.Context().powerLimit;
    if (!power.bSupported)
        return;
    int target = useDefault ? power.nDefault : value;
    // Within the slider's range it moves like the slider (a linked thermal limit follows); any
    // other value is taken as given and the library's setter decides what it accepts.
    if (power.IsInRangeSigned(target))
        m_ctl.OnControlChanged(QV_CONTROL_POWER_LIMIT, target);
    else
        power.nPending = target;
    m_ctl.ApplyFromOutside();
    m_services.RefreshControls();
}
