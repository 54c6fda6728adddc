#pragma once
// The voltage-frequency curve editor window: voltage across, clock up, the stock curve beneath
// the edited one. Click a node to select it (Ctrl adds, Shift selects a range, dragging on empty
// space selects the nodes under the band); drag or use Up/Down to move the selection's offset
// (Shift by 10 MHz; nothing selected moves the whole curve); L locks the selected node, F
// flattens the curve above it, Ctrl+Z/Ctrl+Y undo and redo, F1 shows the help, M cycles the
// modes. The program supplies the application side through the virtual operations.
#include "../VoltageFrequencyCurve.h"
#include "CurveWndBase.h"

#include <vector>

class PELHAR_API CVoltageFrequencyCurveWnd : public CCurveWndBase {
public:
    CVoltageFrequencyCurveWnd();
    ~CVoltageFrequencyCurveWnd() override;

    // A top-level window owned by hOwner (the program decides the style).
    BOOL Create(LPCSTR lpCaption, DWORD dwStyle, DWORD dwExStyle, const RECT& rc, HWND hOwner);

    // ---- operations the application supplies, in this order --------------------------------------
    // Non-zero allows flattening the curve above the node.
    virtual BOOL ConfirmFlatten(int nNode) { return nNode >= 0; }
    // Called on each refresh while the thermal dump mode is on.
    virtual void DumpThermalChange() {}
    virtual void ReportImportFailure() {}
    // Shows the caption with the undo state.
    virtual void UpdateCaption() {}
    // The user changed the curve.
    virtual void NotifyChange() {}
    // Scales a layout size in pixels.
    virtual int SkinToClient(int n) { return n; }
    virtual void StartScanner() {}
    // Fills the help lines (SetHelpLines).
    virtual void LoadHelp() {}
    // The animation timer posts WM_TIMER to this window while the live marker glides.
    virtual void StartAnimationTimer() {}
    virtual void StopAnimationTimer() {}

    // ---- state ------------------------------------------------------------------------------------
    // Imports the record; on failure ReportImportFailure runs and the curve stays. The imported
    // state is the first undo step.
    BOOL ImportCurve(const VOLTAGE_FREQUENCY_CURVE_DESC* lpDesc);
    BOOL ExportCurve(VOLTAGE_FREQUENCY_CURVE_DESC* lpDesc) const { return m_curve.Export(lpDesc); }
    CVoltageFrequencyCurve& GetCurve() { return m_curve; }
    void SetFrequencyRange(int nMinMHz, int nMaxMHz);
    void SetVoltageRange(int nMinMV, int nMaxMV);
    void GetFrequencyRange(int& nMin, int& nMax) const {
        nMin = m_nMinFrequency;
        nMax = m_nMaxFrequency;
    }
    void GetVoltageRange(int& nMin, int& nMax) const {
        nMin = m_nMinVoltage;
        nMax = m_nMaxVoltage;
    }
    void SetNodeSize(int n) {
        m_nNodeSize = n < 1 ? 1 : n > 12 ? 12 : n;
        Redraw();
    }
    void SetPowerLimitRange(int nMin, int nMax) {
        m_nPowerMin = nMin;
        m_nPowerMax = nMax;
    }
    void SetThermalLimitRange(int nMin, int nMax) {
        m_nThermalMin = nMin;
        m_nThermalMax = nMax;
    }
    void SetControlId(UINT nID) { m_nControlId = nID; }
    UINT GetControlId() const { return m_nControlId; }
    int GetMode() const { return m_nMode; }
    void SetMode(int nMode);
    // The point the card runs at now (0: unknown); the marker glides there.
    void SetCurrentPoint(DWORD dwVoltage, DWORD dwClockMHz);
    // The live hardware state: the current point, the power and thermal limits in force, and the
    // power (percent) and temperature readings (HAL_NO_VALUE when not read), shown in the power
    // and thermal modes beside their tuples.
    void SetCurrentHwState(DWORD dwVoltage, DWORD dwClockMHz, DWORD dwReserved, int nPowerLimit, int nThermalLimit,
                           float fPower, float fTemperature);
    float GetCurrentPower() const { return m_fPower; }
    float GetCurrentTemperature() const { return m_fTemperature; }
    DWORD GetCurrentVoltage() const { return (DWORD)m_fTargetVoltage; }
    DWORD GetCurrentClock() const { return (DWORD)m_fTargetClock; }
    void SetStatusText(LPCSTR lpText) {
        m_strStatus = lpText ? lpText : "";
        Redraw();
    }
    const std::string& GetStatusText() const { return m_strStatus; }
    BOOL IsThermalDumpMode() const { return m_bThermalDump; }
    void SetThermalDumpMode(BOOL bOn);
    // Help overlay: F1 toggles it; while it shows, its lines are not reloaded.
    void SetHelpLines(const std::vector<std::string>& lines) {
        m_help = lines;
        Redraw();
    }
    const std::vector<std::string>& GetHelpLines() const { return m_help; }
    BOOL IsHelpShown() const { return m_bHelpShown; }
    void ShowHelp(BOOL bShow);
    // Saves an undo step, tells the application and redraws: the end of every user edit.
    void CommitEdit();

    // The library's key handling; non-zero when used.
    virtual BOOL OnKeyDown(UINT nChar, BOOL bCtrl, BOOL bShift);
    // One animation step (WM_TIMER).
    void OnAnimationTimer();

    // Client position of a voltage and clock (hit testing, tests).
    POINT ToClient(float fVoltage, float fFrequency) const;

protected:
    void Paint(HDC hdc, const RECT& rc) override;
    LRESULT WindowProc(UINT uMsg, WPARAM wParam, LPARAM lParam) override;

private:
    RECT PlotRect() const;
    int ToX(float mv) const;
    int ToY(float mhz) const;
    float FromX(int x) const;
    float FromY(int y) const;
    int HitNode(int x, int y) const;
    void PaintTuples(HDC hdc, const RECT& p, BOOL bPower);

    CVoltageFrequencyCurve m_curve;
    int m_nMinFrequency = 1000, m_nMaxFrequency = 3000, m_nMinVoltage = 800, m_nMaxVoltage = 1200;
    int m_nNodeSize = 3;
    int m_nPowerMin = 0, m_nPowerMax = 100, m_nThermalMin = 0, m_nThermalMax = 100;
    UINT m_nControlId = 0;
    int m_nMode = VF_CURVE_MODE_OFFSETS;
    float m_fPointVoltage = 0, m_fPointClock = 0;   // drawn
    float m_fTargetVoltage = 0, m_fTargetClock = 0; // reported
    BOOL m_bAnimating = FALSE;
    float m_fPower = HAL_NO_VALUE, m_fTemperature = HAL_NO_VALUE;
    int m_nPowerLimit = 0, m_nThermalLimit = 0;
    std::string m_strStatus;
    BOOL m_bThermalDump = FALSE;
    std::vector<std::string> m_help;
    BOOL m_bHelpShown = FALSE;
    // Mouse: dragging the selection, or a selection band.
    enum { DRAG_NONE, DRAG_NODES, DRAG_BAND } m_drag = DRAG_NONE;
    int m_nDragY = 0, m_nBandX0 = 0, m_nBandX1 = 0;
    int m_nAnchor = -1;
    float m_fDragApplied = 0;
};
