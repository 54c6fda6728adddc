/*
 * Extends the library's curve editor with Ctrl+D restoring the default curve, edit notices posted
 * to the owner, and DPI scaling.
 */
#include "curves/win/QuorvaneFanSpeedCurveWnd.h"

#include "win/WinHandles.h"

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
    // Posted, not sent, so the owner handles it after the editor's edit returns.
    HWND target = m_hNotify ? m_hNotify : GetParent(GetHwnd());
    if (target)
        PostMessageA(target, QV_WM_FAN_CURVE_CHANGED, 0, 0);
}

int CQuorvaneFanSpeedCurveWnd::ScaleSize(int n) {
    CAutoWindowDC hdc(GetHwnd());
    int dpi = hdc.IsValid() ? GetDeviceCaps(hdc.Get(), LOGPIXELSY) : 96;
    // Example: at 120 DPI, 10 becomes MulDiv(10, 120, 96) = 13.
    return MulDiv(n, dpi > 0 ? dpi : 96, 96);
}
