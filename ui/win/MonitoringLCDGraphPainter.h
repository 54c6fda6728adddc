#pragma once
// Graph mode of the colour LCD: the history graphs of the sources with "ShowInLCD", one under the
// other across the screen's width, drawn by the monitoring panel's renderer with its LCD metrics
// (pixels instead of skin units). Main window thread.
#include "osd/win/QuorvaneLCDOutput.h"
#include "ui/win/MonitoringGraphRenderer.h"

class CQuorvaneMonitoringSourcesList;

// "MinMonitoringGraphHeightLCD" of -1 (or any height below one pixel).
constexpr int LCD_DEFAULT_GRAPH_HEIGHT = 80;

class CQuorvaneMonitoringLCDGraphPainter : public IQuorvaneLCDGraphPainter {
public:
    // Graph height and label font size in pixels, as the settings give them.
    void SetMetrics(int graphHeight, int fontSize);
    int GetGraphHeight() const { return m_nGraphHeight; }
    // The sources are read when a frame is painted, so a button scroll shows the latest history.
    void SetSources(CQuorvaneMonitoringSourcesList* list, BOOL bFahrenheit, BOOL bTwelveHour);
    void PaintLCDGraphs(LCD_FRAME& frame, int left, int top) override;

private:
    CQuorvaneMonitoringGraphRenderer m_renderer;
    CQuorvaneMonitoringSourcesList* m_pList = nullptr;
    int m_nGraphHeight = LCD_DEFAULT_GRAPH_HEIGHT;
    int m_nFontSize = 10;
    BOOL m_bFahrenheit = FALSE, m_bTwelveHour = FALSE;
};
