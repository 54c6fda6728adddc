#pragma once
// The log viewer: a window of its own that lists the sessions of a hardware monitoring log,
// loads the selected one on a worker thread (with progress, the window stays responsive) and
// draws each of its sources as a line graph strip. A range dragged across the graphs, or the whole
// session, exports as CSV.
#include <string>

class CQuorvaneLogViewerWnd {
public:
    // Runs modally on the file and returns when the window is closed; nScalePercent scales the
    // layout and fonts like the main window ("ScaleFactor"). Zero when the file cannot be read.
    static int Run(const char* lpPath, int nScalePercent);
};
