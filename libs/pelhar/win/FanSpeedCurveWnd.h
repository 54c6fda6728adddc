#pragma once
// The fan curve editor control: one curve per fan, temperature across, fan speed up. Nodes are
// dragged with the mouse (double-click adds, right-click removes) or moved with the keyboard;
// a live marker shows the card's current temperature and fan speed.
#include "../FanSpeedCurve.h"
#include "CurveWndBase.h"

#define FAN_CURVE_WND_MAX_FANS 4

struct FAN_SPEED_CURVE_WND_COLORS {
    COLORREF background, plot, grid, axis, text, curve, node, selected, limit, marker;
};

class PELHAR_API CFanSpeedCurveWnd : public CCurveWndBase {
public:
    CFanSpeedCurveWnd();
    ~CFanSpeedCurveWnd() override;

    BOOL Create(DWORD dwStyle, const RECT& rc, HWND hParent, UINT nID);

    // Curves are copied in and edited in place; GetCurve gives the edited copy.
    void SetCurve(int nFan, const CFanSpeedCurve* lpCurve);
    void SetDefaultCurve(int nFan, const CFanSpeedCurve* lpCurve);
    CFanSpeedCurve* GetCurve(int nFan);
    // Null when the fan has no default curve.
    CFanSpeedCurve* GetDefaultCurve(int nFan);
    // Fans the editor offers (tabs); the fan shown is the mode.
    void SetFanCount(int nCount);
    int GetFanCount() const { return m_nFanCount; }
    int GetMode() const { return m_nMode; }
    void SetMode(int nFan);
    void SetFanSpeedLimitMin(float f) {
        m_fLimitMin = f;
        Redraw();
    }
    void SetFanSpeedLimitMax(float f) {
        m_fLimitMax = f;
        Redraw();
    }
    void SetFirmwareControl(int nSupported, int nEnabled);
    // The live marker; HAL_NO_VALUE hides it.
    void SetCurrentPoint(float fTemperature, float fFanSpeed);
    void SetColors(const FAN_SPEED_CURVE_WND_COLORS& colors) {
        m_colors = colors;
        Redraw();
    }
    int GetSelectedNode() const { return m_nSelected; }
    void SelectNode(int nIndex);

    // The library's key handling (arrows move the selected node, Shift by 5; Tab/Shift+Tab and
    // Home/End select; Insert adds a node after the selected one; Delete removes it; S toggles
    // step mode; 1-4 show another fan). Non-zero when the key was used.
    virtual BOOL OnKeyDown(UINT nChar, BOOL bCtrl, BOOL bShift);
    // Called whenever the user changed the shown curve.
    virtual void OnCurveChanged() {}
    // Scales a layout size in pixels (the program applies its DPI here).
    virtual int ScaleSize(int n) { return n; }

    // Client position of a temperature and fan speed (hit testing, tests).
    POINT ToClient(float fTemperature, float fFanSpeed) const;

protected:
    void Paint(HDC hdc, const RECT& rc) override;
    LRESULT WindowProc(UINT uMsg, WPARAM wParam, LPARAM lParam) override;

private:
    RECT PlotRect() const;
    int ToX(float t) const;
    int ToY(float s) const;
    float FromX(int x) const;
    float FromY(int y) const;
    int HitNode(int x, int y) const;
    int HitTab(int x, int y) const;
    void Changed();

    CFanSpeedCurve m_curves[FAN_CURVE_WND_MAX_FANS];
    CFanSpeedCurve m_defaults[FAN_CURVE_WND_MAX_FANS];
    int m_nFanCount = 1;
    int m_nMode = 0;
    int m_nSelected = -1;
    BOOL m_bDragging = FALSE;
    float m_fLimitMin = 0.0f, m_fLimitMax = 100.0f;
    float m_fTempMin = 0.0f, m_fTempMax = 100.0f;
    BOOL m_bFirmwareSupported = FALSE, m_bFirmwareEnabled = FALSE;
    float m_fCurrentTemperature = HAL_NO_VALUE, m_fCurrentSpeed = HAL_NO_VALUE;
    FAN_SPEED_CURVE_WND_COLORS m_colors;
};
