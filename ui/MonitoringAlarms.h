#pragma once
// What the program does with alarm states once per monitoring cycle: one looped sound while any
// source asks for it, and the alarm application once per alarm episode.
#include "WinTypes.h"
#include "monitoring/MonitoringCycle.h"

#include <string>
#include <vector>

class CQuorvaneMonitoringSource;

class CQuorvaneMonitoringAlarmPlayer {
public:
    virtual ~CQuorvaneMonitoringAlarmPlayer() = default;
    virtual void PlayLoop(const std::string& path) = 0;
    virtual void Stop() = 0;
};

class CQuorvaneMonitoringAlarms : public IQuorvaneMonitoringConsumer {
public:
    // The player and the sound file the cycle's alarm step uses.
    void SetSound(CQuorvaneMonitoringAlarmPlayer* lpPlayer, const std::string& soundPath) {
        m_lpPlayer = lpPlayer;
        m_soundPath = soundPath;
    }
    // The cycle's alarm steps: the sound, then the alarm actions.
    void OnPass(const CQuorvaneMonitoringPass& pass) override {
        if (m_lpPlayer)
            Update(pass.sources.GetSources(), *m_lpPlayer, m_soundPath);
        else
            RunAlarmActions(pass.sources.GetSources());
    }

    static BOOL IsSoundAlarmActive(const std::vector<CQuorvaneMonitoringSource*>& sources);
    static BOOL RunAlarmActions(const std::vector<CQuorvaneMonitoringSource*>& sources);

    // One cycle: the sound starts or stops only when the state changes, so a playing loop is
    // never restarted. lpSoundPath is the program folder's "\Sound\Alarm.wav".
    void Update(const std::vector<CQuorvaneMonitoringSource*>& sources, CQuorvaneMonitoringAlarmPlayer& player,
                const std::string& soundPath);
    BOOL IsSoundOn() const { return m_bSound; }

private:
    BOOL m_bSound = FALSE;
    CQuorvaneMonitoringAlarmPlayer* m_lpPlayer = nullptr;
    std::string m_soundPath;
};
