/*
 * Keeps a slider position clamped to a range and converts between positions and pixel offsets
 * along a track. Step and page moves are computed in 64 bits and clamped, so large multiples
 * cannot overflow int.
 */
#include "SliderModel.h"

#include <cmath>
#include <cstdint>

CSliderModel::CSliderModel() : m_min(0), m_max(100), m_pos(0), m_step(1), m_page(0) {}

void CSliderModel::SetRange(int minimum, int maximum) {
    if (minimum > maximum) {
        int t = minimum;
        minimum = maximum;
        maximum = t;
    }
    m_min = minimum;
    m_max = maximum;
    // Re-clamps the current position into the new range, since narrowing it may leave m_pos
    // outside.
    SetPos(m_pos);
}

int CSliderModel::SetPos(int pos) {
    m_pos = pos < m_min ? m_min : (pos > m_max ? m_max : pos);
    return m_pos;
}

void CSliderModel::SetStep(int step) {
    m_step = step > 0 ? step : 1;
}

void CSliderModel::SetPage(int page) {
    m_page = page > 0 ? page : 0;
}

int CSliderModel::GetPage() const {
    if (m_page > 0)
        return m_page;
    // With no page set, a page is a tenth of the span, at least 1: range 0..100 gives 10, range
    // 0..5 gives 1.
    int64_t page = ((int64_t)m_max - m_min) / 10;
    return page > 0 ? (int)(page > INT32_MAX ? INT32_MAX : page) : 1;
}

static int MoveClamped(int pos, int64_t delta, int minimum, int maximum) {
    int64_t p = (int64_t)pos + delta;
    if (p < minimum)
        p = minimum;
    if (p > maximum)
        p = maximum;
    return (int)p;
}

BOOL CSliderModel::StepBy(int steps) {
    int old = m_pos;
    // The 64-bit product keeps steps times step size from overflowing before the clamp.
    m_pos = MoveClamped(m_pos, (int64_t)steps * m_step, m_min, m_max);
    return m_pos != old;
}

BOOL CSliderModel::PageBy(int pages) {
    int old = m_pos;
    m_pos = MoveClamped(m_pos, (int64_t)pages * GetPage(), m_min, m_max);
    return m_pos != old;
}

int CSliderModel::PosFromOffset(int offset, int trackLength) const {
    if (trackLength <= 1 || offset <= 0)
        return m_min;
    if (offset >= trackLength - 1)
        return m_max;
    double span = (double)m_max - (double)m_min;
    // Offsets 0 to trackLength-1 map linearly onto the range: range 0..100, track 201, offset 100
    // gives 50.
    double pos = (double)m_min + span * offset / (trackLength - 1);
    return MoveClamped(0, (int64_t)std::llround(pos), m_min, m_max);
}

int CSliderModel::OffsetFromPos(int pos, int trackLength) const {
    if (trackLength <= 1 || m_max == m_min)
        return 0;
    if (pos <= m_min)
        return 0;
    if (pos >= m_max)
        return trackLength - 1;
    double f = ((double)pos - m_min) / ((double)m_max - m_min);
    // Rounds to the nearest pixel, the inverse of PosFromOffset.
    return (int)std::llround(f * (trackLength - 1));
}

double CSliderModel::GetFraction() const {
    if (m_max == m_min)
        return 0.0;
    return ((double)m_pos - m_min) / ((double)m_max - m_min);
}
