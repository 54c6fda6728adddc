#pragma once
// The main window's side of the curves: the software fan control with its timer, the window
// holding the "Fan" page until the settings sheet takes the page over, and the voltage-frequency
// editor with its live operating point.
#include "curves/win/QuorvaneCurvesHost.h"
#include "curves/win/QuorvaneFanProperties.h"
#include "curves/win/QuorvaneVoltageFrequencyCurveWnd.h"
#include "monitoring/MonitoringCycle.h"

#include <memory>

// Software fan control timer of the main window (WM_TIMER identifier).
constexpr UINT_PTR QV_TIMER_FAN_CONTROL = 0xBEEF;

// A small top-level window hosting the "Fan" page with OK, Cancel and Apply.
class CQuorvaneFanWnd {
public:
    CQuorvaneFanWnd(IQuorvaneCurvesHost& host, CHAL& hal, class CQuorvaneCurves& owner);
    ~CQuorvaneFanWnd();
    BOOL Create(const QUORVANE_FAN_CONTROL_SETTINGS& settings);
    HWND GetHwnd() const { return m_hWnd; }
    CQuorvaneFanProperties& Page() { return m_page; }

private:
    LRESULT WindowProc(UINT uMsg, WPARAM wParam, LPARAM lParam);
    IQuorvaneCurvesHost& m_host;
    CQuorvaneCurves& m_owner;
    CQuorvaneFanProperties m_page;
    HWND m_hWnd = nullptr;
    HFONT m_hFont = nullptr;
};

class CQuorvaneCurves : public IQuorvaneMonitoringConsumer {
public:
    CQuorvaneCurves(CHAL& hal, IQuorvaneCurvesHost& host);
    ~CQuorvaneCurves();

    // Loads the fan control settings and starts control when it is on.
    void OnCreate();
    // Gives the fans back, closes the editors and stops the timer.
    void OnExit();
    // WM_TIMER of the main window; true when the identifier was the fan control's.
    bool OnTimer(UINT_PTR id);
    // Live points of the open editors, from the last pass's sources.
    void OnRefresh();
    // The cycle's curve editor step: the voltage-frequency editor's hardware state and the fan
    // pages' live points.
    void OnPass(const CQuorvaneMonitoringPass& pass) override;
    // "Updating fan speed(s) with %d ms period, update time : %.3f ms" while software fan control
    // runs, else empty.
    std::string GetFanControlStatus() const;
    // Messages posted by the editors to the main window; true when handled.
    bool OnMessage(UINT uMsg, WPARAM wParam, LPARAM lParam);
    // Fan settings were applied from the main window.
    void OnFanSettingsApplied() { m_control.RequestForcedUpdate(); }

    void ToggleFanWindow();
    void ToggleVoltageFrequencyEditor();
    void CloseVoltageFrequencyEditor();

    // Takes over settings from the page: saves them and restarts control.
    void TakeOver(const QUORVANE_FAN_CONTROL_SETTINGS& settings);
    const QUORVANE_FAN_CONTROL_SETTINGS& Settings() const { return m_settings; }
    CQuorvaneFanControl& Control() { return m_control; }
    CQuorvaneFanWnd* GetFanWnd() { return m_pFanWnd.get(); }
    CQuorvaneVoltageFrequencyCurveWnd* GetVoltageFrequencyEditor() { return m_pEditor.get(); }
    void CloseFanWindow() { m_pFanWnd.reset(); }
    // The "Fan" page of the settings window: built over this object's library and host; while it
    // is shown it gets the live point as the fan window does (null when it goes).
    CHAL& Hal() { return m_hal; }
    IQuorvaneCurvesHost& Host() { return m_host; }
    void SetHostedFanPage(CQuorvaneFanProperties* pPage) { m_pHostedPage = pPage; }

private:
    void RestartControl();

    CHAL& m_hal;
    IQuorvaneCurvesHost& m_host;
    QUORVANE_FAN_CONTROL_SETTINGS m_settings;
    CQuorvaneFanControl m_control;
    CMMTimer m_timer;
    std::unique_ptr<CQuorvaneFanWnd> m_pFanWnd;
    CQuorvaneFanProperties* m_pHostedPage = nullptr;
    std::unique_ptr<CQuorvaneVoltageFrequencyCurveWnd> m_pEditor;
    const CQuorvaneMonitoringSourcesList* m_lpSources = nullptr;
    float m_fUpdateMs = 0; // duration of the last fan control step
};
