#pragma once
// The program's voltage-frequency curve editor: opening with the settings' axis ranges, the
// caption with the undo state, confirmations and errors, help, thermal dumps, the overclocking
// scanner and the notifications to the main window.
#include "curves/win/QuorvaneCurvesHost.h"

#include <HAL.h>
#include <Vistrel.h>
#include <win/VoltageFrequencyCurveWnd.h>

// Posted to the owner when the user changed the curve.
#define QV_WM_VF_CURVE_CHANGED (WM_APP + 120)
// Posted to the main window to close the editor (it saves the window position).
#define QV_WM_VF_EDITOR_CLOSE (WM_APP + 121)

class CQuorvaneVoltageFrequencyCurveWnd : public CVoltageFrequencyCurveWnd {
public:
    static const char* const CAPTION;

    CQuorvaneVoltageFrequencyCurveWnd(IQuorvaneCurvesHost& host, CHAL& hal);
    ~CQuorvaneVoltageFrequencyCurveWnd() override;

    // Creates the window for the context's curve; zero when the GPU has none.
    BOOL Open();
    // Imports with the card's identity; a per-P-state curve switches to mode 4 and widens the axes.
    BOOL Import(const VOLTAGE_FREQUENCY_CURVE_DESC& desc);
    // Re-reads the curve from the hardware into the editor (F5).
    void Reread();
    void SavePlacement();
    // Temperatures already dumped in this session.
    BOOL IsDumped(int nTemperature) const { return nTemperature >= 0 && nTemperature <= 256 && m_dumped[nTemperature]; }

    BOOL ConfirmFlatten(int nNode) override;
    void DumpThermalChange() override;
    void ReportImportFailure() override;
    void UpdateCaption() override;
    void NotifyChange() override;
    int SkinToClient(int n) override;
    void StartScanner() override;
    void LoadHelp() override;
    void StartAnimationTimer() override;
    void StopAnimationTimer() override;
    BOOL OnKeyDown(UINT nChar, BOOL bCtrl, BOOL bShift) override;

    // Ctrl+D: offsets (or the tuples of the shown mode) back to zero.
    void Reset();

protected:
    LRESULT WindowProc(UINT uMsg, WPARAM wParam, LPARAM lParam) override;

private:
    IQuorvaneCurvesHost& m_host;
    CHAL& m_hal;
    CMMTimer m_animation;
    bool m_dumped[257] = {};
};
