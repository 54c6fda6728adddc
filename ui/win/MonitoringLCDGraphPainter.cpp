/*
 * Paints history graphs into a colour LCD frame. The frame's 32-bit pixels are copied into a DIB
 * section so GDI can draw on them, each source shown on the LCD is drawn by the renderer into its
 * own band of the graph height from top downward, and the pixels are copied back with alpha forced
 * opaque. PaintLCDGraphs does nothing until SetSources has given a list.
 */
#include "ui/win/MonitoringLCDGraphPainter.h"

#include "monitoring/MonitoringSourcesList.h"
#include "win/DIB.h"
#include "win/WinHandles.h"

#include <cstring>

void CQuorvaneMonitoringLCDGraphPainter::SetMetrics(int graphHeight, int fontSize) {
    // A height of zero or less falls back to the default; a font size of zero or less becomes 0,
    // the renderer's sign for the panel's font.
    m_nGraphHeight = graphHeight > 0 ? graphHeight : LCD_DEFAULT_GRAPH_HEIGHT;
    m_nFontSize = fontSize > 0 ? fontSize : 0;
}

void CQuorvaneMonitoringLCDGraphPainter::SetSources(CQuorvaneMonitoringSourcesList* list, BOOL bFahrenheit,
                                                    BOOL bTwelveHour) {
    m_pList = list;
    m_bFahrenheit = bFahrenheit;
    m_bTwelveHour = bTwelveHour;
}

void CQuorvaneMonitoringLCDGraphPainter::PaintLCDGraphs(LCD_FRAME& frame, int left, int top) {
    // Only 4-byte pixels are taken, and the buffer must hold every row: 320 by 240 needs 307200
    // bytes.
    if (!m_pList || frame.nBytesPerPixel != 4 || frame.nWidth <= 0 || frame.nHeight <= 0)
        return;
    const size_t rowLength = static_cast<size_t>(frame.nWidth) * 4;
    if (frame.bits.size() < rowLength * frame.nHeight)
        return;
    // The renderer draws with GDI: into a DIB section of the frame's size, copied out afterwards.
    CDIB dib;
    if (!dib.Create(frame.nWidth, frame.nHeight, 32))
        return;
    // DIB rows are copied one by one because the stride may differ from the frame's row length;
    // the frame's pixels stay as background outside the graph bands.
    for (int y = 0; y < frame.nHeight; y++)
        memcpy(dib.GetImage() + static_cast<size_t>(y) * dib.GetStride(), &frame.bits[y * rowLength], rowLength);
    CAutoMemoryDC dc(nullptr);
    if (!dc.IsValid())
        return;
    {
        CAutoSelectObject bitmap(dc.Get(), dib.GetBitmap());
        MONITORING_GRAPH_DRAW d;
        d.bLCD = TRUE;
        d.nLCDFontSize = m_nFontSize;
        d.bFahrenheit = m_bFahrenheit;
        d.bTwelveHour = m_bTwelveHour;
        int y = top;
        for (CQuorvaneMonitoringSource* s : m_pList->GetSources()) {
            if (!s->IsShownInLCD())
                continue;
            // Only the graphs that reach the screen cost a drawing.
            if (y + m_nGraphHeight > 0 && y < frame.nHeight) {
                RECT rc = {left, y, left + frame.nWidth, y + m_nGraphHeight};
                CQuorvaneMonitoringGraph graph;
                graph.lpSource = s;
                m_renderer.Draw(dc.Get(), rc, graph, d);
            }
            // y advances for graphs not drawn as well, so a negative top scrolls earlier graphs
            // off the screen while later ones keep their places.
            y += m_nGraphHeight;
        }
        // GdiFlush makes batched GDI drawing reach the DIB memory before it is read below.
        GdiFlush();
    }
    for (int y = 0; y < frame.nHeight; y++) {
        BYTE* row = &frame.bits[y * rowLength];
        memcpy(row, dib.GetImage() + static_cast<size_t>(y) * dib.GetStride(), rowLength);
        // GDI leaves the alpha bytes of what it draws at zero; the screen takes the frame opaque.
        for (size_t x = 3; x < rowLength; x += 4)
            row[x] = 0xFF;
    }
}
