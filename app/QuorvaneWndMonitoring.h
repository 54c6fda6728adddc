#pragma once
// The main window's side of the monitoring cycle: it owns the cycle (and with it the sources
// list), runs it on the poll timer, takes the poll-access mutex, shows the selected GPU's values
// in the window's telemetry texts and switches the 2D and 3D profile slots.
#include "HardwareAccelerationDetector.h"
#include "MonitoringCycle.h"
#include "QuorvaneWndLCD.h"

#include "win/WinHandles.h"

class CQuorvaneWnd;

class CQuorvaneWndMonitoring : public CQuorvaneMonitoringCycleHost {
public:
    explicit CQuorvaneWndMonitoring(CQuorvaneWnd& wnd);
    ~CQuorvaneWndMonitoring() override;

    // Builds the sources list from the settings and starts the CPU clock worker.
    void Start();
    // Stops the worker and empties the list, which closes the shared block.
    void Stop();
    void OnPollTimer() { m_cycle.Run(); }

    CQuorvaneMonitoringCycle& GetCycle() { return m_cycle; }
    CQuorvaneMonitoringSourcesList& GetSources() { return m_cycle.GetSources(); }
    CQuorvaneHardwareAccelerationDetector& GetDetector() { return m_detector; }
    // The source of a kind for one GPU, or null (hidden or not offered).
    CQuorvaneMonitoringSource* FindGpuSource(int nSourceId, int nGpu) const;
    // The 2D or 3D slot was saved again, or Ctrl+A: apply the matching slot at the next cycle.
    void ResetAutoProfiles() { m_detector.Reset(); }
    BOOL IsAutoProfileSlot(int slot) const;

    // CQuorvaneMonitoringCycleHost
    BOOL LockHwPoll() override;
    void UnlockHwPoll() override;
    void FeedCurveEditor() override;
    void MainWindowSteps() override;
    void UpdateLCD() override;
    // The LCD button timer.
    void OnLCDTimer() { m_lcd.OnTimer(); }
    CQuorvaneWndLCD& GetLCD() { return m_lcd; }

private:
    void SwitchAutoProfiles();

    CQuorvaneWnd& m_wnd;
    CQuorvaneMonitoringCycle m_cycle;
    CQuorvaneHardwareAccelerationDetector m_detector;
    CAutoHandle m_pollMutex;
    BOOL m_bStarted = FALSE;
    CQuorvaneWndLCD m_lcd;
};
