/*
 * Decides once per cycle, from each source's alarm flags, whether the looped alarm sound plays and
 * which alarm applications start. Bit 1 asks for the sound and bit 2 for the application. Update
 * compares the new sound state with m_bSound, so the player is called only on a change, and then
 * runs the actions.
 */
#include "ui/MonitoringAlarms.h"

#include "monitoring/MonitoringSource.h"

BOOL CQuorvaneMonitoringAlarms::IsSoundAlarmActive(const std::vector<CQuorvaneMonitoringSource*>& sources) {
    for (CQuorvaneMonitoringSource* s : sources)
        if ((s->GetAlarmFlags() & 1) && s->IsAlarmActive(TRUE))
            return TRUE;
    return FALSE;
}

// An application starts only while its alarm is active, its path is not empty and
// IsAlarmAppStarted reports false. Later cycles therefore do not launch it again. The result tells
// whether any application started in this call.
BOOL CQuorvaneMonitoringAlarms::RunAlarmActions(const std::vector<CQuorvaneMonitoringSource*>& sources) {
    BOOL started = FALSE;
    for (CQuorvaneMonitoringSource* s : sources)
        if ((s->GetAlarmFlags() & 2) && s->IsAlarmActive(TRUE) && !s->GetAlarmApp().empty() &&
            !s->IsAlarmAppStarted()) {
            s->RunAlarmApp();
            started = TRUE;
        }
    return started;
}

void CQuorvaneMonitoringAlarms::Update(const std::vector<CQuorvaneMonitoringSource*>& sources,
                                       CQuorvaneMonitoringAlarmPlayer& player, const std::string& soundPath) {
    BOOL sound = IsSoundAlarmActive(sources);
    if (sound != m_bSound) {
        m_bSound = sound;
        if (sound)
            player.PlayLoop(soundPath);
        else
            player.Stop();
    }
    RunAlarmActions(sources);
}
