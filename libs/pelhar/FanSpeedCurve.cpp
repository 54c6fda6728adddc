/*
 * Holds a fan speed curve of up to FAN_SPEED_CURVE_MAX_NODES nodes kept in strictly rising
 * temperature order, and maps a temperature to a fan speed. Import checks a descriptor by building
 * a temporary curve and copies it in with Init only if every node passes, and Export writes the
 * curve back out. GetHeadPosition and GetNext walk the nodes in order.
 */
#include "FanSpeedCurve.h"

#include <cmath>
#include <cstring>

namespace {
// Accepts only finite values with temperature in -50..150 and speed in 0..100.
bool NodeInRange(float t, float s) {
    return std::isfinite(t) && std::isfinite(s) && t >= -50.0f && t <= 150.0f && s >= 0.0f && s <= 100.0f;
}
} // namespace

CFanSpeedCurve::CFanSpeedCurve() : m_nNodeCount(0), m_nStepMode(0) {}
CFanSpeedCurve::~CFanSpeedCurve() = default;

// A null source leaves this curve empty and returns FALSE, and copying an empty source also
// returns FALSE.
BOOL CFanSpeedCurve::Init(const CFanSpeedCurve* lpSource) {
    Uninit();
    if (!lpSource)
        return FALSE;
    for (int i = 0; i < lpSource->m_nNodeCount; i++)
        m_nodes[i] = lpSource->m_nodes[i];
    m_nNodeCount = lpSource->m_nNodeCount;
    m_nStepMode = lpSource->m_nStepMode;
    return IsInitialized();
}

void CFanSpeedCurve::Uninit() {
    m_nNodeCount = 0;
    m_nStepMode = 0;
}

BOOL CFanSpeedCurve::IsInitialized() const {
    return m_nNodeCount > 0;
}

BOOL CFanSpeedCurve::AddNode(float fTemperature, float fFanSpeed) {
    if (m_nNodeCount >= FAN_SPEED_CURVE_MAX_NODES || !NodeInRange(fTemperature, fFanSpeed))
        return FALSE;
    // Temperatures must strictly rise, so a repeated temperature is rejected, which keeps the
    // divisor in Calc above zero.
    if (m_nNodeCount && fTemperature <= m_nodes[m_nNodeCount - 1].GetTemperature())
        return FALSE;
    m_nodes[m_nNodeCount++] = CFanSpeedCurveNode(fTemperature, fFanSpeed);
    return TRUE;
}

int CFanSpeedCurve::GetNodeCount() const {
    return m_nNodeCount;
}

const CFanSpeedCurveNode* CFanSpeedCurve::GetNode(int nIndex) const {
    return nIndex >= 0 && nIndex < m_nNodeCount ? &m_nodes[nIndex] : nullptr;
}

FAN_CURVE_POSITION CFanSpeedCurve::GetHeadPosition() const {
    return m_nNodeCount ? (FAN_CURVE_POSITION)&m_nodes[0] : nullptr;
}

const CFanSpeedCurveNode* CFanSpeedCurve::GetNext(FAN_CURVE_POSITION& pos) const {
    const CFanSpeedCurveNode* lpNode = (const CFanSpeedCurveNode*)pos;
    if (!lpNode)
        return nullptr;
    // Sets pos to null after the last node, which ends the walk.
    pos = lpNode + 1 < m_nodes + m_nNodeCount ? (FAN_CURVE_POSITION)(lpNode + 1) : nullptr;
    return lpNode;
}

BOOL CFanSpeedCurve::Import(const FAN_SPEED_CURVE_DESC* lpDesc) {
    if (!lpDesc || lpDesc->dwNodeCount == 0 || lpDesc->dwNodeCount > FAN_SPEED_CURVE_MAX_NODES ||
        (lpDesc->dwFlags & ~(DWORD)FAN_SPEED_CURVE_FLAG_STEP_MODE))
        return FALSE;
    // Builds into a temporary, so a bad node returns FALSE and leaves this curve unchanged.
    CFanSpeedCurve curve;
    for (DWORD i = 0; i < lpDesc->dwNodeCount; i++)
        if (!curve.AddNode(lpDesc->nodes[i].fTemperature, lpDesc->nodes[i].fFanSpeed))
            return FALSE;
    curve.SetStepMode(lpDesc->dwFlags & FAN_SPEED_CURVE_FLAG_STEP_MODE);
    Init(&curve);
    return TRUE;
}

BOOL CFanSpeedCurve::Export(FAN_SPEED_CURVE_DESC* lpDesc) const {
    if (!lpDesc)
        return FALSE;
    // Zeroes the whole descriptor so node slots past the count read as zero.
    memset(lpDesc, 0, sizeof(*lpDesc));
    lpDesc->dwFlags = m_nStepMode ? FAN_SPEED_CURVE_FLAG_STEP_MODE : 0;
    lpDesc->dwNodeCount = (DWORD)m_nNodeCount;
    for (int i = 0; i < m_nNodeCount; i++) {
        lpDesc->nodes[i].fTemperature = m_nodes[i].GetTemperature();
        lpDesc->nodes[i].fFanSpeed = m_nodes[i].GetFanSpeed();
    }
    return IsInitialized();
}

float CFanSpeedCurve::Calc(float fTemperature) const {
    if (!m_nNodeCount)
        return 0.0f;
    if (fTemperature <= m_nodes[0].GetTemperature())
        return m_nodes[0].GetFanSpeed();
    for (int i = 1; i < m_nNodeCount; i++) {
        const CFanSpeedCurveNode& a = m_nodes[i - 1];
        const CFanSpeedCurveNode& b = m_nodes[i];
        if (fTemperature < b.GetTemperature()) {
            if (m_nStepMode)
                return a.GetFanSpeed();
            // With nodes (30,20) and (60,80), 45 degrees gives k = 0.5 and a speed of 50, while
            // step mode returns 20.
            float k = (fTemperature - a.GetTemperature()) / (b.GetTemperature() - a.GetTemperature());
            return a.GetFanSpeed() + k * (b.GetFanSpeed() - a.GetFanSpeed());
        }
    }
    // A temperature at or above the last node gets the last node's speed.
    return m_nodes[m_nNodeCount - 1].GetFanSpeed();
}
