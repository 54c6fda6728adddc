/*
 * Stores, loads and runs the software fan curves. A curve travels as hexadecimal text of the fixed
 * curve record; decoding fills a zeroed record and is accepted only when the curve import
 * succeeds. When a decode fails, the model database's default or the built-in four-node curve is
 * used instead. Load and save map the settings structure onto the SwAutoFanControl keys, with one
 * curve key per fan. CQuorvaneFanControl keeps the applied state: Apply hands curves to the
 * hardware library, each timer tick makes one control step, and Release hands the fans back.
 */
#include "curves/QuorvaneFanSpeedCurve.h"

#include "settings/Settings.h"

#include <Hex.h>
#include <TextFile.h>

#include <cstdio>
#include <cstring>

std::string CQuorvaneFanSpeedCurve::Encode(const CFanSpeedCurve& curve) {
    FAN_SPEED_CURVE_DESC desc;
    // Zeroing first means any byte Export leaves unwritten encodes as 00, not as leftover stack
    // contents.
    memset(&desc, 0, sizeof desc);
    curve.Export(&desc);
    return HexString(&desc, sizeof desc);
}

BOOL CQuorvaneFanSpeedCurve::Decode(const char* lpText, CFanSpeedCurve& curve) {
    if (!lpText)
        return FALSE;
    FAN_SPEED_CURVE_DESC desc;
    memset(&desc, 0, sizeof desc);
    // Every complete pair counts, the last one included: a full 31-node record ends in data.
    // Reading stops at the first pair that is not hexadecimal, leaving the rest zero.
    HexDecodePrefix(lpText, (BYTE*)&desc, sizeof desc);
    return curve.Import(&desc);
}

void CQuorvaneFanSpeedCurve::GetBuiltInDefault(CFanSpeedCurve& curve) {
    CFanSpeedCurve c;
    c.AddNode(30.0f, 40.0f);
    c.AddNode(50.0f, 50.0f);
    c.AddNode(80.0f, 80.0f);
    c.AddNode(90.0f, 100.0f);
    c.SetStepMode(0);
    curve.Init(&c);
}

void CQuorvaneFanSpeedCurve::GetDefault(const char* lpModelValue, CFanSpeedCurve& curve) {
    // A null model value and one that fails to decode both lead to the built-in curve. Because a
    // failed Decode leaves curve untouched, the built-in curve then overwrites it.
    if (!lpModelValue || !Decode(lpModelValue, curve))
        GetBuiltInDefault(curve);
}

// Walks the nodes in order and fails on the first fan speed lower than the one before it; equal
// speeds pass. The node-count check runs only after the walk, so a curve with both faults reports
// DECREASING. Example: speeds 40, 50, 45 return QV_FAN_CURVE_DECREASING at the third node.
int CQuorvaneFanSpeedCurve::Validate(const CFanSpeedCurve& curve) {
    float previous = 0.0f;
    bool first = true;
    FAN_CURVE_POSITION pos = curve.GetHeadPosition();
    while (pos) {
        const CFanSpeedCurveNode* node = curve.GetNext(pos);
        if (!first && node->GetFanSpeed() < previous)
            return QV_FAN_CURVE_DECREASING;
        previous = node->GetFanSpeed();
        first = false;
    }
    if (curve.GetNodeCount() > curve.GetMaxNodes())
        return QV_FAN_CURVE_TOO_MANY_NODES;
    return QV_FAN_CURVE_VALID;
}

// Fan 0 gets the bare key and fan n above 0 gets the key with n + 1 appended. So fan 1 reads
// ...Curve2 and fan 3 reads ...Curve4, and no key ends in 1. A negative index also gets the bare
// key.
std::string QvFanCurveKey(int nFan) {
    if (nFan <= 0)
        return "SwAutoFanControlCurve";
    return "SwAutoFanControlCurve" + std::to_string(nFan + 1);
}

void QvGetDefaultFanCurve(IQuorvaneFanCurveStore& store, CFanSpeedCurve& curve) {
    std::string value;
    CQuorvaneFanSpeedCurve::GetDefault(store.ReadModel("SwAutoFanControlCurve", value) ? value.c_str() : nullptr,
                                       curve);
}

void QvLoadFanControlSettings(IQuorvaneFanCurveStore& store, QUORVANE_FAN_CONTROL_SETTINGS& s) {
    s.bEnabled = GetSettingInt(QvSetting::SwAutoFanControl) != 0;
    s.dwFlags = (DWORD)GetSettingInt(QvSetting::SwAutoFanControlFlags);
    // The period is read as unsigned, so a stored -1 becomes 0xFFFFFFFF, exceeds 0x7FFFFFFF and
    // turns into the maximum rather than the minimum. Any other value is clamped to 100..60000.
    DWORD n = (DWORD)GetSettingInt(QvSetting::SwAutoFanControlPeriod);
    s.nPeriod = QvClipFanControlPeriod(n > 0x7FFFFFFFu ? QV_FAN_CONTROL_PERIOD_MAX : (int)n);
    // The fallback is resolved once and copied into each fan whose stored text does not decode.
    CQuorvaneFanSpeedCurve fallback;
    QvGetDefaultFanCurve(store, fallback);
    // The curve records are a family of keys, one per fan, without a default of their own.
    for (int i = 0; i < QV_MAX_FAN_CURVES; i++)
        if (!CQuorvaneFanSpeedCurve::Decode(GetSettingString("Settings", QvFanCurveKey(i).c_str(), "").c_str(),
                                            s.curves[i]))
            s.curves[i].Init(&fallback);
}

void QvSaveFanControlSettings(const QUORVANE_FAN_CONTROL_SETTINGS& s, int nFanCount) {
    char text[32];
    SetSettingInt(QvSetting::SwAutoFanControl, s.bEnabled ? 1 : 0);
    // The flags are kept in hexadecimal, as the fan page's bit fields read best.
    snprintf(text, sizeof text, "%08Xh", (unsigned)s.dwFlags);
    SetSettingString(QvSetting::SwAutoFanControlFlags, text);
    SetSettingInt(QvSetting::SwAutoFanControlPeriod, QvClipFanControlPeriod(s.nPeriod));
    // Only the first nFanCount curves are written, capped at QV_MAX_FAN_CURVES. Keys of fans
    // beyond that keep whatever they held.
    for (int i = 0; i < nFanCount && i < QV_MAX_FAN_CURVES; i++)
        SetSettingString("Settings", QvFanCurveKey(i).c_str(), CQuorvaneFanSpeedCurve::Encode(s.curves[i]).c_str());
}

// Reads numbered model keys from ...Curve0 upward; each value holds a name and an encoded curve
// separated by a comma. The list ends at the first missing key, malformed value or curve that does
// not decode, so one bad entry hides every later one.
std::vector<QUORVANE_PREDEFINED_FAN_CURVE> QvLoadPredefinedFanCurves(IQuorvaneFanCurveStore& store) {
    std::vector<QUORVANE_PREDEFINED_FAN_CURVE> list;
    for (int i = 0;; i++) {
        std::string value;
        if (!store.ReadModel(("SwAutoFanControlCurve" + std::to_string(i)).c_str(), value))
            break;
        CStringLite name, encoded;
        if (!CTextFile::GetParam(0, value.c_str(), name, ",", 1) ||
            !CTextFile::GetParam(1, value.c_str(), encoded, ",", 1))
            break;
        CFanSpeedCurve probe;
        if (!CQuorvaneFanSpeedCurve::Decode(encoded, probe))
            break;
        list.push_back({std::string(name), std::string(encoded)});
    }
    return list;
}

// Example: flags 0x35000000 give 3 in step mode (bits 28-31) and 5 otherwise (bits 24-27).
int QvGetFanHysteresis(DWORD dwFlags, BOOL bStepMode) {
    return (int)((dwFlags >> (bStepMode ? 28 : 24)) & 15);
}

DWORD QvSetFanHysteresis(DWORD dwFlags, BOOL bStepMode, int nHysteresis) {
    int shift = bStepMode ? 28 : 24;
    // The new value is clamped to 0..15 so it cannot spill into the neighbouring nibble. The other
    // nibble and all lower bits are kept.
    DWORD value = (DWORD)(nHysteresis < 0 ? 0 : nHysteresis > 15 ? 15 : nHysteresis);
    return (dwFlags & ~(15u << shift)) | (value << shift);
}

DWORD QvSetFlag(DWORD dwFlags, DWORD dwFlag, BOOL bSet) {
    return bSet ? dwFlags | dwFlag : dwFlags & ~dwFlag;
}

int QvClipFanControlPeriod(int nPeriod) {
    return nPeriod < QV_FAN_CONTROL_PERIOD_MIN   ? QV_FAN_CONTROL_PERIOD_MIN
           : nPeriod > QV_FAN_CONTROL_PERIOD_MAX ? QV_FAN_CONTROL_PERIOD_MAX
                                                 : nPeriod;
}

// The step is sized from the value one unit in the direction of the move. Down from 1000 probes
// 999 and steps 100 to 900, while up from 1000 steps 1000 to 2000. Down from 100 steps 10 to 90,
// which the clamp raises back to 100.
int QvStepFanControlPeriod(int nPeriod, BOOL bUp) {
    int probe = bUp ? nPeriod + 1 : nPeriod - 1;
    int step = probe < 100 ? 10 : probe < 1000 ? 100 : 1000;
    return QvClipFanControlPeriod(bUp ? nPeriod + step : nPeriod - step);
}

BOOL CQuorvaneFanControl::Apply(const QUORVANE_FAN_CONTROL_SETTINGS& s, BOOL bFanSync, int nFanCount) {
    m_bEnabled = s.bEnabled;
    m_bFanSync = bFanSync;
    m_dwFlags = s.dwFlags;
    for (int fan = 0; fan < nFanCount && fan < QV_MAX_FAN_CURVES; fan++) {
        // With control off, every fan gets a null curve. With fan sync on, every fan gets curve 0;
        // otherwise fan i gets curve i.
        const CFanSpeedCurve* curve = !s.bEnabled ? nullptr : bFanSync ? &s.curves[0] : &s.curves[fan];
        m_hal.SetSwAutoFanSpeedCurve(fan, curve, s.dwFlags, FALSE);
    }
    if (!m_bEnabled) {
        // Turning control off also drops a pending forced update, so it cannot fire after control
        // is later switched back on.
        m_bForceRequested = FALSE;
        return FALSE;
    }
    m_hal.OnSwAutoFanSpeedControl(m_dwFlags, m_bFanSync);
    return TRUE;
}

void CQuorvaneFanControl::OnTimer(BOOL bLoadingProfile) {
    if (!m_bEnabled)
        return;
    DWORD flags = m_dwFlags;
    // During a profile load the request stays pending and the tick uses the stored flags. The
    // force bit is added only to this call and is never stored in m_dwFlags.
    if (m_bForceRequested && !bLoadingProfile) {
        flags |= QV_FAN_CONTROL_FORCE_UPDATE;
        m_bForceRequested = FALSE;
    }
    m_hal.OnSwAutoFanSpeedControl(flags, m_bFanSync);
}

void CQuorvaneFanControl::Release(int nFanCount) {
    for (int fan = 0; fan < nFanCount && fan < QV_MAX_FAN_CURVES; fan++)
        m_hal.SetSwAutoFanSpeedCurve(fan, nullptr, m_dwFlags, TRUE);
    // Only the enabled state is cleared; the flags and the sync choice stay as they were.
    m_bEnabled = FALSE;
}
