#pragma once
// Portable pieces of the voltage-frequency editor: the caption with the undo state and the axis
// ranges widened to fit a per-P-state curve.
#include <WinTypes.h>

#include <string>

// "Caption [undo]" or "Caption [undo/redo]"; the bare caption while there is nothing to undo or
// redo. The undo count excludes the initial state.
std::string QvFormatEditorCaption(const char* lpCaption, int nUndo, int nRedo);
// Lowers nMin to the curve's minimum rounded down to a multiple of 100 and raises nMax to its
// maximum rounded up, when the curve does not fit.
void QvWidenEditorRange(int& nMin, int& nMax, float fCurveMin, float fCurveMax);
// A folder name made from outside text: separators, reserved characters and dot-only names are
// replaced so that the text cannot leave the folder it is put in.
std::string QvSafePathComponent(const std::string& text);
