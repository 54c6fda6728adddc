/*
 * Edits the node array of a fan speed curve in place, keeping temperatures strictly ascending.
 * SetNode moves one node inside the gap its neighbours leave, InsertNode shifts later nodes up to
 * open a slot, and RemoveNode shifts them down to close one. Out-of-range inputs are clamped
 * rather than rejected; non-finite values, a full array and a duplicate temperature fail.
 */
#include "FanSpeedCurve.h"

#include <cmath>

namespace {
float Clamp(float v, float lo, float hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}
} // namespace

BOOL CFanSpeedCurve::SetNode(int nIndex, float fTemperature, float fFanSpeed) {
    if (nIndex < 0 || nIndex >= m_nNodeCount || !std::isfinite(fTemperature) || !std::isfinite(fFanSpeed))
        return FALSE;
    // For example, neighbours at 40 C and 60 C give lo 41 and hi 59, so a request for 70 C lands
    // at 59.
    float lo = nIndex > 0 ? m_nodes[nIndex - 1].GetTemperature() + 1.0f : -50.0f;
    float hi = nIndex + 1 < m_nNodeCount ? m_nodes[nIndex + 1].GetTemperature() - 1.0f : 150.0f;
    // lo exceeds hi when the neighbours are less than 2 C apart, because no temperature then keeps
    // 1 C from both.
    if (lo > hi)
        return FALSE;
    m_nodes[nIndex] = CFanSpeedCurveNode(Clamp(fTemperature, lo, hi), Clamp(fFanSpeed, 0.0f, 100.0f));
    return TRUE;
}

int CFanSpeedCurve::InsertNode(float fTemperature, float fFanSpeed) {
    if (m_nNodeCount >= FAN_SPEED_CURVE_MAX_NODES || !std::isfinite(fTemperature) || !std::isfinite(fFanSpeed))
        return -1;
    fTemperature = Clamp(fTemperature, -50.0f, 150.0f);
    fFanSpeed = Clamp(fFanSpeed, 0.0f, 100.0f);
    int at = 0;
    while (at < m_nNodeCount && m_nodes[at].GetTemperature() < fTemperature)
        at++;
    // The duplicate check runs after clamping, so inserting 200 C and then 150 C makes both 150 C,
    // and the second insert fails.
    if (at < m_nNodeCount && m_nodes[at].GetTemperature() == fTemperature)
        return -1;
    for (int i = m_nNodeCount; i > at; i--)
        m_nodes[i] = m_nodes[i - 1];
    m_nodes[at] = CFanSpeedCurveNode(fTemperature, fFanSpeed);
    m_nNodeCount++;
    return at;
}

BOOL CFanSpeedCurve::RemoveNode(int nIndex) {
    // The count check keeps the curve from being emptied.
    if (nIndex < 0 || nIndex >= m_nNodeCount || m_nNodeCount <= 1)
        return FALSE;
    for (int i = nIndex; i + 1 < m_nNodeCount; i++)
        m_nodes[i] = m_nodes[i + 1];
    m_nNodeCount--;
    return TRUE;
}
