/*
 * Runs the voltage/frequency curve editor window on top of CVoltageFrequencyCurveWnd, filling the
 * base class's hooks with services from the host (main window, settings, message boxes, install
 * paths, context curve) and from the HAL (card identity, temperature, clock boost limits). Open
 * must come first: it fetches the host's context curve, places and creates the window from saved
 * settings, sets the axis ranges and node size, then imports the curve. Curves come in through
 * Import, called by Open and by F5, and go back out on Enter, which exports them into the host's
 * context and applies them. m_dumped remembers which whole-degree temperatures DumpThermalChange
 * has written during this object's life.
 */
#include "curves/win/QuorvaneVoltageFrequencyCurveWnd.h"

#include "curves/QuorvaneVoltageFrequencyEditor.h"
#include "settings/Settings.h"

#include <TokenString.h>
#include <shellapi.h>

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <fstream>
#include <sstream>

const char* const CQuorvaneVoltageFrequencyCurveWnd::CAPTION = "Voltage/Frequency curve editor";

namespace {
// The search resumes after each inserted copy, so replacement text is never searched again:
// replacing "a" with "aa" in "aa" gives "aaaa" and stops.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
    for (size_t pos = 0; (pos = text.find(from, pos)) != std::string::npos; pos += to.size())
        text.replace(pos, from.size(), to);
    return text;
}

BOOL CreateFolders(const std::string& path) {
    // The search starts at index 3 to pass a drive root such as "C:\"; for "C:\a\b\" it creates
    // "C:\a" and then "C:\a\b", ignoring each CreateDirectoryA result, so folders that already
    // exist do no harm.
    for (size_t pos = path.find('\\', 3); pos != std::string::npos; pos = path.find('\\', pos + 1))
        CreateDirectoryA(path.substr(0, pos).c_str(), nullptr);
    DWORD attr = GetFileAttributesA(path.c_str());
    return attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY);
}
} // namespace

// Only references are kept, so the host and HAL must outlive this window.
CQuorvaneVoltageFrequencyCurveWnd::CQuorvaneVoltageFrequencyCurveWnd(IQuorvaneCurvesHost& host, CHAL& hal)
    : m_host(host), m_hal(hal) {}

CQuorvaneVoltageFrequencyCurveWnd::~CQuorvaneVoltageFrequencyCurveWnd() {
    m_animation.Kill();
}

BOOL CQuorvaneVoltageFrequencyCurveWnd::Open() {
    VOLTAGE_FREQUENCY_CURVE_DESC desc;
    if (!m_host.GetContextCurve(desc))
        return FALSE;
    // A saved X or Y of -1 means no saved position, and the default placement below is used.
    int x = GetSettingInt(QvSetting::VFWindowX), y = GetSettingInt(QvSetting::VFWindowY);
    int w = GetSettingInt(QvSetting::VFWindowW), h = GetSettingInt(QvSetting::VFWindowH);
    // Saved sizes under 200x150 count as missing and become 760x500 scaled by the skin, e.g.
    // 950x625 at a scale of 125.
    if (w < 200 || h < 150) {
        w = SkinToClient(760);
        h = SkinToClient(500);
    }
    // A saved or default position that would leave the window off screen is pulled back onto the
    // main window's monitor.
    RECT main = {0, 0, 0, 0};
    GetWindowRect(m_host.GetMainHwnd(), &main);
    MONITORINFO mi = {};
    mi.cbSize = sizeof mi;
    // If the monitor query fails, the primary screen size from GetSystemMetrics is used as the
    // work area.
    if (!GetMonitorInfoA(MonitorFromWindow(m_host.GetMainHwnd(), MONITOR_DEFAULTTONEAREST), &mi))
        SetRect(&mi.rcWork, 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    const RECT& work = mi.rcWork;
    w = std::min<int>(w, work.right - work.left);
    h = std::min<int>(h, work.bottom - work.top);
    // With no saved position the window goes 8 pixels right of the main window if it fits, else 8
    // pixels left of it, else 40 pixels in from its left edge; e.g. main.right 1000, w 760 and
    // work.right 1920 give x 1008.
    if (x == -1 || y == -1) {
        x = main.right + 8 + w <= work.right ? main.right + 8
            : main.left - 8 - w >= work.left ? main.left - 8 - w
                                             : main.left + 40;
        y = main.top;
    }
    // Because w and h were already cut to the work area, this keeps the whole window inside it: x
    // 1800 with w 760 and work.right 1920 becomes 1160.
    x = std::max<int>((int)work.left, std::min<int>(x, work.right - w));
    y = std::max<int>((int)work.top, std::min<int>(y, work.bottom - h));
    RECT rc = {x, y, x + w, y + h};
    DWORD exStyle = GetSettingInt(QvSetting::VFWindowOnTop) ? WS_EX_TOPMOST : 0;
    if (!Create(CAPTION, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, exStyle, rc, m_host.GetMainHwnd()))
        return FALSE;
    // Axis ranges from the settings are set before Import, which for per-P-state curves adjusts
    // the ranges already in place.
    SetFrequencyRange(GetSettingInt(QvSetting::VFCurveEditorMinFrequency),
                      GetSettingInt(QvSetting::VFCurveEditorMaxFrequency));
    SetVoltageRange(GetSettingInt(QvSetting::VFCurveEditorMinVoltage),
                    GetSettingInt(QvSetting::VFCurveEditorMaxVoltage));
    SetNodeSize(GetSettingInt(QvSetting::VFCurveEditorNodeSize));
    // The HAL's boost limits are divided by 1000 to form the float offset range, e.g. -200000
    // gives -200.0.
    GetCurve().SetOffsetRange((float)m_hal.GetCoreClockBoostMin() / 1000.0f,
                              (float)m_hal.GetCoreClockBoostMax() / 1000.0f);
    Import(desc);
    int pMin, pMax, tMin, tMax;
    m_host.GetLimitRanges(pMin, pMax, tMin, tMax);
    SetPowerLimitRange(pMin, pMax);
    SetThermalLimitRange(tMin, tMax);
    // This id is the wParam that NotifyChange posts with QV_WM_VF_CURVE_CHANGED.
    SetControlId(2);
    ShowWindow(GetHwnd(), SW_SHOWNORMAL);
    return TRUE;
}

// When ImportCurve rejects desc, FALSE is returned with the identity, axes and caption untouched.
BOOL CQuorvaneVoltageFrequencyCurveWnd::Import(const VOLTAGE_FREQUENCY_CURVE_DESC& desc) {
    if (!ImportCurve(&desc))
        return FALSE;
    CVoltageFrequencyCurve& curve = GetCurve();
    curve.SetHardwareString(m_hal.GetHardwareString(-1, HAL_HWSTRING_SHORT));
    curve.SetDriverString(m_hal.GetDriverStr(0));
    curve.SetTemperature(m_hal.GetGpuTemperature(0));
    float fMin, fMax, vMin, vMax;
    // Only a curve flagged VF_CURVE_FLAG_PSTATE_CORE whose range can be read has its frequency and
    // voltage extents passed with the current axis bounds through QvWidenEditorRange; other curves
    // leave the axes as they are.
    if ((curve.GetFlags() & VF_CURVE_FLAG_PSTATE_CORE) && curve.GetRange(fMin, fMax, vMin, vMax)) {
        int lo, hi;
        GetFrequencyRange(lo, hi);
        QvWidenEditorRange(lo, hi, fMin, fMax);
        SetFrequencyRange(lo, hi);
        GetVoltageRange(lo, hi);
        QvWidenEditorRange(lo, hi, vMin, vMax);
        SetVoltageRange(lo, hi);
    }
    UpdateCaption();
    return TRUE;
}

void CQuorvaneVoltageFrequencyCurveWnd::Reread() {
    // The host rereads the hardware first so the context curve fetched next reflects it; if no
    // curve is available the editor keeps its current one.
    m_host.RereadHardware();
    VOLTAGE_FREQUENCY_CURVE_DESC desc;
    if (m_host.GetContextCurve(desc))
        Import(desc);
}

void CQuorvaneVoltageFrequencyCurveWnd::SavePlacement() {
    RECT rc;
    // A minimized window is skipped so its placement never overwrites the last normal one; the
    // outer rectangle is stored, matching how Open passes the values to Create.
    if (!GetHwnd() || IsIconic(GetHwnd()) || !GetWindowRect(GetHwnd(), &rc))
        return;
    SetSettingInt(QvSetting::VFWindowX, rc.left);
    SetSettingInt(QvSetting::VFWindowY, rc.top);
    SetSettingInt(QvSetting::VFWindowW, rc.right - rc.left);
    SetSettingInt(QvSetting::VFWindowH, rc.bottom - rc.top);
}

BOOL CQuorvaneVoltageFrequencyCurveWnd::ConfirmFlatten(int nNode) {
    const CVoltageFrequencyCurveNode* node = GetCurve().GetNode(nNode);
    // A missing node, or one whose effective frequency or voltage is not positive, only beeps and
    // declines.
    if (!node || node->GetEffectiveFrequency() <= 0.0f || node->GetEffectiveVoltage() <= 0.0f) {
        MessageBeep(MB_ICONHAND);
        return FALSE;
    }
    char text[160];
    snprintf(text, sizeof text, "Do you really want to flatten curve at %d MHz @ %d mV?",
             (int)node->GetEffectiveFrequency(), (int)node->GetEffectiveVoltage());
    // Only Yes confirms; No, Cancel and closing the box all return FALSE.
    return m_host.ShowCurvesMessage(GetHwnd(), text, MB_YESNOCANCEL | MB_ICONQUESTION, CAPTION) == IDYES;
}

// Writes the curve as read from the hardware, not the edited one, into a separate
// CVoltageFrequencyCurve so the editor's curve stays untouched.
void CQuorvaneVoltageFrequencyCurveWnd::DumpThermalChange() {
    m_host.RereadHardware();
    VOLTAGE_FREQUENCY_CURVE_DESC desc;
    CVoltageFrequencyCurve read;
    if (!m_host.GetContextCurve(desc) || !read.Import(&desc))
        return;
    read.SetHardwareString(m_hal.GetHardwareString(-1, HAL_HWSTRING_SHORT));
    read.SetDriverString(m_hal.GetDriverStr(0));
    float t = m_hal.GetGpuTemperature(0);
    // FLT_MAX, NaN (which fails t >= 0), negatives and 257 or more are skipped, so the truncated
    // value always indexes the 257 entries of m_dumped: 65.7 becomes 65 and 256.9 becomes 256.
    if (t == FLT_MAX || !(t >= 0.0f) || t >= 257.0f)
        return;
    int temperature = (int)t;
    if (m_dumped[temperature])
        return;
    std::string guid = read.GetGuidString();
    // Files go to InstallDir\VFCDump\hardware\driver\guid\temperature.vfc, each component passed
    // through QvSafePathComponent; the trailing backslash lets CreateFolders create the guid
    // folder too.
    std::string folder = m_host.GetInstallDir() + "\\VFCDump\\" + QvSafePathComponent(read.GetHardwareString()) + "\\" +
                         QvSafePathComponent(read.GetDriverString()) + "\\" + QvSafePathComponent(guid) + "\\";
    if (!CreateFolders(folder))
        return;
    char name[32];
    snprintf(name, sizeof name, "%d.vfc", temperature);
    std::ofstream out(folder + name, std::ios::binary | std::ios::trunc);
    out << read.FormatVfc();
    if (!out.good())
        return;
    std::string status = std::string("Dumping thermal changes, last dump : ") + guid + "\\" + name;
    SetStatusText(status.c_str());
    // A temperature is marked only after a successful write, so a failed dump is tried again at
    // the next call at that temperature.
    m_dumped[temperature] = true;
}

void CQuorvaneVoltageFrequencyCurveWnd::ReportImportFailure() {
    m_host.ShowCurvesMessage(GetHwnd(), "Failed to import voltage/frequency curve!", MB_OK | MB_ICONERROR, CAPTION);
}

void CQuorvaneVoltageFrequencyCurveWnd::UpdateCaption() {
    if (GetHwnd())
        SetWindowTextA(GetHwnd(),
                       QvFormatEditorCaption(CAPTION, GetCurve().GetUndoCount(), GetCurve().GetRedoCount()).c_str());
}

void CQuorvaneVoltageFrequencyCurveWnd::NotifyChange() {
    // A window created with an overlapped style and a parent handle gets that window as its owner,
    // so GW_OWNER is tried first and GetParent only as a fallback; with neither, nothing is
    // posted.
    HWND owner = GetWindow(GetHwnd(), GW_OWNER);
    if (!owner)
        owner = GetParent(GetHwnd());
    if (owner)
        PostMessageA(owner, QV_WM_VF_CURVE_CHANGED, GetControlId(), 0);
}

// The skin scale is a percentage; zero or negative falls back to 100, and MulDiv rounds, e.g. 500
// at 125 gives 625.
int CQuorvaneVoltageFrequencyCurveWnd::SkinToClient(int n) {
    int scale = m_host.GetSkinScale();
    return MulDiv(n, scale > 0 ? scale : 100, 100);
}

void CQuorvaneVoltageFrequencyCurveWnd::StartScanner() {
    std::string dir = m_host.GetInstallDir();
    std::string path = dir + "\\Bundle\\OCScanner\\OlvexOCScanner_x64.exe";
    if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
        std::string text = "The overclocking scanner is not installed: " + path + " was not found.";
        m_host.ShowCurvesMessage(GetHwnd(), text.c_str(), MB_OK | MB_ICONINFORMATION, CAPTION);
        return;
    }
    std::string work = dir + "\\";
    // The scanner starts in the install directory and gets -legacy only when the legacy scanner
    // setting is nonzero; the ShellExecuteA result is not checked.
    ShellExecuteA(GetHwnd(), "open", path.c_str(), GetSettingInt(QvSetting::NVAPILegacyOCScanner) ? "-legacy" : nullptr,
                  work.c_str(), SW_SHOWNORMAL);
}

void CQuorvaneVoltageFrequencyCurveWnd::LoadHelp() {
    std::string path = m_host.GetResourceFilePath(m_host.GetInstallDir() + "\\Help\\VOLTAGE_FREQUENCY_EDITOR");
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return;
    std::stringstream ss;
    ss << in.rdbuf();
    // Only the first 64 KiB of the help text is kept, and carriage returns are removed so CRLF
    // text splits on line feeds alone.
    std::string text = ss.str().substr(0, 64 * 1024);
    text = ReplaceAll(text, "%PRODUCTNAME%", "Olvex Quorvane");
    text = ReplaceAll(text, "%SERVERPRODUCTNAME%", "Sorvic Statistics Server");
    text = ReplaceAll(text, "\r", "");
    if (IsHelpShown())
        return;
    std::vector<std::string> lines;
    CTokenString tokens;
    // Empty lines become a single space so they keep their row; trailing lines of exactly one
    // space are then dropped.
    for (char* line = tokens.strtokex(text.c_str(), "\n"); line; line = tokens.strtokex(nullptr, "\n"))
        lines.push_back(*line ? line : " ");
    while (!lines.empty() && lines.back() == " ")
        lines.pop_back();
    SetHelpLines(lines);
}

void CQuorvaneVoltageFrequencyCurveWnd::StartAnimationTimer() {
    // The timer targets this window with WM_TIMER, which WindowProc passes through EatMessages
    // before the base class sees it.
    m_animation.Create(10, m_host.GetTimerResolution(), GetHwnd(), WM_TIMER, 1);
}

void CQuorvaneVoltageFrequencyCurveWnd::StopAnimationTimer() {
    m_animation.Kill();
}

// The mode shown decides what is zeroed: power or thermal tuples in those modes, offsets in every
// other.
void CQuorvaneVoltageFrequencyCurveWnd::Reset() {
    CVoltageFrequencyCurve& curve = GetCurve();
    switch (GetMode()) {
    case VF_CURVE_MODE_POWER:
        curve.ResetPowerTuples();
        break;
    case VF_CURVE_MODE_THERMAL:
        curve.ResetThermalTuples();
        break;
    default:
        curve.ResetOffsets();
        break;
    }
    curve.ClearSelection();
    curve.SetLockIndex(-1);
    CommitEdit(); // notifies the owner, saves the undo step, redraws
}

// Every key still reaches the base handler after any action here; Ctrl+F5 toggles dumping with or
// without Shift, and Enter applies the curve with or without Shift, but not with Ctrl.
BOOL CQuorvaneVoltageFrequencyCurveWnd::OnKeyDown(UINT nChar, BOOL bCtrl, BOOL bShift) {
    if (bCtrl && nChar == 'D')
        Reset();
    else if (bCtrl && nChar == VK_F5)
        SetThermalDumpMode(!IsThermalDumpMode());
    else if (!bCtrl && !bShift && nChar == VK_F5)
        Reread();
    else if (!bCtrl && nChar == VK_RETURN) {
        // Enter applies the edited curve through the main window.
        VOLTAGE_FREQUENCY_CURVE_DESC desc;
        // If the export fails, nothing is applied and no status is shown.
        if (ExportCurve(&desc)) {
            m_host.SetContextCurve(desc);
            m_host.ApplyContext();
            SetStatusText("Curve applied");
        }
    }
    return CVoltageFrequencyCurveWnd::OnKeyDown(nChar, bCtrl, bShift);
}

LRESULT CQuorvaneVoltageFrequencyCurveWnd::WindowProc(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    switch (uMsg) {
    case WM_SYSCOMMAND:
        // The low four bits of wParam are used by the system, hence the mask; closing is left to
        // the main window and the message is swallowed so the base never closes the window itself.
        if ((wParam & 0xFFF0) == SC_CLOSE) {
            PostMessageA(m_host.GetMainHwnd(), QV_WM_VF_EDITOR_CLOSE, 0, 0);
            return 0;
        }
        break;
    case WM_TIMER:
        m_animation.EatMessages();
        break;
    case WM_DESTROY:
        m_animation.Kill();
        break;
    default:
        break;
    }
    return CVoltageFrequencyCurveWnd::WindowProc(uMsg, wParam, lParam);
}
