#pragma once
// The program's fan curve editor: Ctrl+D restores the shown fan's default curve, edits are
// reported to the owning page, sizes follow the window's DPI.
#include <windows.h>

#include <win/FanSpeedCurveWnd.h>

// Posted to the owner whenever the user edited the curve.
#define QV_WM_FAN_CURVE_CHANGED (WM_APP + 110)

class CQuorvaneFanSpeedCurveWnd : public CFanSpeedCurveWnd {
public:
    void SetNotifyWindow(HWND hWnd) { m_hNotify = hWnd; }
    BOOL OnKeyDown(UINT nChar, BOOL bCtrl, BOOL bShift) override;
    void OnCurveChanged() override;
    int ScaleSize(int n) override;

private:
    HWND m_hNotify = nullptr;
};
