#pragma once
// The contents of the "Fan" settings page as a child window that a property sheet can host:
// enabling software control, the firmware mode, the curve editor, predefined curves, the period,
// the hysteresis and the two control flags.
#include "curves/win/QuorvaneCurvesHost.h"
#include "curves/win/QuorvaneFanSpeedCurveWnd.h"

#include <HAL.h>

#include <vector>

enum {
    QV_IDC_FAN_GROUP = 1134,
    QV_IDC_FAN_ENABLE = 1135,
    QV_IDC_FAN_FRAME = 1136,
    QV_IDC_FAN_PERIOD_LABEL = 1137,
    QV_IDC_FAN_PERIOD = 1138,
    QV_IDC_FAN_PERIOD_SPIN = 1139,
    QV_IDC_FAN_CURVE = 1152,
    QV_IDC_FAN_HYSTERESIS_LABEL = 1182,
    QV_IDC_FAN_HYSTERESIS = 1183,
    QV_IDC_FAN_HYSTERESIS_SPIN = 1184,
    QV_IDC_FAN_FORCE = 1237,
    QV_IDC_FAN_OVERRIDE_ZERO = 1238,
    QV_IDC_FAN_PREDEFINED = 1260,
    QV_IDC_FAN_PREDEFINED_LABEL = 1261,
    QV_IDC_FAN_FIRMWARE = 1440,
};

class CQuorvaneFanProperties {
public:
    static const char* const DECREASING_MESSAGE;
    static const char* const TOO_MANY_NODES_MESSAGE;

    CQuorvaneFanProperties(IQuorvaneCurvesHost& host, CHAL& hal);
    ~CQuorvaneFanProperties();

    // cy > 0: fit into that height (pixels) by giving the curve editor less room.
    BOOL Create(HWND hParent, int x, int y, int cy = 0);
    HWND GetHwnd() const { return m_hWnd; }
    // Opening the page: takes copies of the settings' curves and shows the flags.
    void Load(const QUORVANE_FAN_CONTROL_SETTINGS& settings);
    // Validates and fills the settings to take over; zero (after a warning) when refused.
    BOOL Apply(QUORVANE_FAN_CONTROL_SETTINGS& settings);
    BOOL IsModified() const { return m_bModified; }
    void SetCurrentPoint(float fTemperature, float fFanSpeed) { m_editor.SetCurrentPoint(fTemperature, fFanSpeed); }
    CQuorvaneFanSpeedCurveWnd& Editor() { return m_editor; }
    // The curve the "Default" entry restores for a fan.
    void GetDefaultCurve(int nFan, CFanSpeedCurve& curve);

private:
    LRESULT WindowProc(UINT uMsg, WPARAM wParam, LPARAM lParam);
    HWND Item(int id) const { return GetDlgItem(m_hWnd, id); }
    BOOL IsChecked(int id) const;
    void SetChecked(int id, BOOL bCheck);
    int GetInt(int id) const;
    void SetInt(int id, int n);
    void UpdateVisibility();
    // Tells the hosting window that the user changed something (as a child control's command).
    void NotifyParent(int id, WORD code);
    void OnPredefined();
    void OnSpin(int id, int delta);
    void SyncHysteresisMode();

    IQuorvaneCurvesHost& m_host;
    CHAL& m_hal;
    HWND m_hWnd = nullptr;
    HFONT m_hFont = nullptr;
    CQuorvaneFanSpeedCurveWnd m_editor;
    QUORVANE_FAN_CONTROL_SETTINGS m_settings;
    std::vector<QUORVANE_PREDEFINED_FAN_CURVE> m_predefined;
    BOOL m_bFirmwareDefault[QV_MAX_FAN_CURVES] = {};
    BOOL m_bModified = FALSE;
    BOOL m_bLoading = FALSE;
    BOOL m_bShownStepMode = FALSE;
};
