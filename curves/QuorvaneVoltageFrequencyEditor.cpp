/*
 * Formats the editor caption with the undo and redo counts, widens the editor's axis range to fit
 * a curve, and turns outside text into a single folder name.
 */
#include "curves/QuorvaneVoltageFrequencyEditor.h"

#include <cmath>
#include <cstdio>

std::string QvFormatEditorCaption(const char* lpCaption, int nUndo, int nRedo) {
    char text[320];
    if (nRedo > 0)
        snprintf(text, sizeof text, "%s [%d/%d]", lpCaption, nUndo, nRedo);
    else if (nUndo > 0)
        snprintf(text, sizeof text, "%s [%d]", lpCaption, nUndo);
    else
        snprintf(text, sizeof text, "%s", lpCaption);
    return text;
}

void QvWidenEditorRange(int& nMin, int& nMax, float fCurveMin, float fCurveMax) {
    if (!std::isfinite(fCurveMin) || !std::isfinite(fCurveMax))
        return;
    // Example: a curve spanning 712.5..1087 widens a range of 800..1000 to 700..1100. A non-finite
    // bound leaves the range unchanged.
    int lo = (int)std::floor(fCurveMin / 100.0f) * 100;
    int hi = (int)std::ceil(fCurveMax / 100.0f) * 100;
    if (lo < nMin)
        nMin = lo;
    if (hi > nMax)
        nMax = hi;
}

std::string QvSafePathComponent(const std::string& text) {
    std::string out;
    for (char c : text)
        out += (unsigned char)c < 32 || std::string("\\/:*?\"<>|").find(c) != std::string::npos ? '_' : c;
    // A name made only of dots and spaces, such as "..", gets a leading underscore and becomes
    // "_..". An empty name becomes "_".
    if (out.find_first_not_of(". ") == std::string::npos)
        out = "_" + out;
    return out;
}
