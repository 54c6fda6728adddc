#pragma once
#include "../VistrelApi.h"
#include "WinTypes.h"

// The position arithmetic of a slider, kept apart from drawing so that it is testable anywhere.
// The range is inclusive; a reversed range is stored in order. The position always stays inside
// the range: SetRange clamps it, SetPos clamps what it is given.
class VISTREL_API CSliderModel {
public:
    CSliderModel();

    void SetRange(int minimum, int maximum);
    int GetMin() const { return m_min; }
    int GetMax() const { return m_max; }

    // Returns the clamped position that was stored.
    int SetPos(int pos);
    int GetPos() const { return m_pos; }

    // Keyboard and wheel step (default 1) and page (default a tenth of the range, at least 1).
    void SetStep(int step);
    int GetStep() const { return m_step; }
    void SetPage(int page);
    int GetPage() const;

    // Moves by a number of steps (negative: towards the minimum); returns TRUE when it moved.
    BOOL StepBy(int steps);
    BOOL PageBy(int pages);

    // Maps between a pixel offset along a track of the given length and a position: the track's
    // first pixel is the minimum, its last pixel the maximum, rounding to the nearest position.
    int PosFromOffset(int offset, int trackLength) const;
    int OffsetFromPos(int pos, int trackLength) const;
    // Fraction of the range the position covers, 0.0 to 1.0.
    double GetFraction() const;

private:
    int m_min;
    int m_max;
    int m_pos;
    int m_step;
    int m_page; // 0: automatic
};
