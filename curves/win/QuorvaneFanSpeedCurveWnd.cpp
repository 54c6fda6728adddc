#include "curves/win/QuorvaneFanSpeedCurveWnd.h"

BOOL CQuorvaneFanSpeedCurveWnd::OnKeyDown(UINT nChar, BOOL bCtrl, BOOL bShift) {
    if (bCtrl && nChar == 'D') {
        if (CFanSpeedCurve* def = GetDefaultCurve(GetMode())) {
            SetCurve(GetMode(), def);
            OnCurveChanged();
        }
    }
    return CFanSpeedCurveWnd::OnKeyDown(nChar, bCtrl, bShift);
}

void CQuorvaneFanSpeedCurveWnd::OnCurveChanged() {
    HWND target = m_hNotify ? m_hNotify : GetParent(GetHwnd());
    if (target)
        PostMessageA(target, QV_WM_FAN_CURVE_CHANGED, 0, 0);
}

int CQuorvaneFanSpeedCurveWnd::ScaleSize(int n) {
    HDC hdc = GetDC(GetHwnd());
    int dpi = hdc ? GetDeviceCaps(hdc, LOGPIXELSY) : 96;
    if (hdc)
        ReleaseDC(GetHwnd(), hdc);
    return MulDiv(n, dpi > 0 ? dpi : 96, 96);
}
