#pragma once
// The hardware monitoring panel: a scrollable grid of history graphs, one per source of the
// monitoring sources list, with a status panel, markers, a selection, a context menu and keys.
// It is embedded in the main window's placeholder or shown as a window of its own; single graphs
// can leave it for the separate graph views. The sources list stays owned by the monitoring
// cycle; the panel only reads it on the UI thread.
#include "monitoring/MonitoringCycle.h"
#include "monitoring/MonitoringSourcesList.h"
#include "ui/MonitoringDetachedGraphs.h"
#include "ui/win/MonitoringGraphRenderer.h"
#include "win/WinHandles.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>
#include <windows.h>

class CQuorvaneMonitoringCycle;
class CQuorvaneMonitoringGraphViewsList;
class CDIB;

// What the panel asks of its owner (the main window). Every call comes on the UI thread.
class CQuorvaneMonitoringWndOwner {
public:
    virtual ~CQuorvaneMonitoringWndOwner() = default;
    virtual void OnMonitoringAttachChanged(BOOL bAttach) = 0;
    // Ctrl+M (without Alt and Shift) pressed in the panel: the main window's command.
    virtual void OnMonitoringMainCommand(UINT uKey) = 0;
    // "HideMonitoring" changed: the main window shows or hides its empty panel.
    virtual void OnHideAttachedMonitoringChanged() = 0;
    // Logging from the context menu; the resolved path feeds the status line.
    virtual BOOL IsMonitoringLogActive() = 0;
    virtual void SetMonitoringLogActive(BOOL bActive) = 0;
    virtual std::string GetMonitoringLogPath() = 0;
    // The settings dialog at its monitoring page with this source selected (null: none).
    virtual void OpenMonitoringProperties(CQuorvaneMonitoringSource* lpSource) = 0;
    // The fan control status line, empty while software fan control does not run.
    virtual std::string GetFanControlStatus() = 0;
    // The first GPU whose connection is lost, -1 when every GPU answers.
    virtual int GetLostGpu() = 0;
    // The statistics server is blocked from the program's OSD (the OSD toggle hotkey).
    virtual BOOL IsOSDServerBlocked() = 0;
    // F5: the main window's decoded skin images are dropped and decoded again.
    virtual void FlushBitmapCache() = 0;
};

// Paints a window through one back buffer: render draws the whole client area (width, height).
// The bitmap a window paints through, kept between paints.
struct CQvBackBuffer {
    CAutoGdiObject bitmap;
    int cx = 0, cy = 0;
};
void QvPaintBuffered(HWND hWnd, const std::function<void(HDC, int, int)>& render, CQvBackBuffer* lpBuffer = nullptr);

#define QV_MONWND_CLASS "QuorvaneMonitoringWnd"
// The message area's child window (hidden; its text is the last message shown), so that screen
// readers and other programs can read what the panel announced after the drawn box expired.
#define QV_MONWND_MESSAGE_AREA_ID 0x4D41

class CQuorvaneMonitoringWnd : public CQuorvaneMonitoringGraphViews, public IQuorvaneMonitoringConsumer {
public:
    CQuorvaneMonitoringWnd();
    ~CQuorvaneMonitoringWnd() override;
    CQuorvaneMonitoringWnd(const CQuorvaneMonitoringWnd&) = delete;
    CQuorvaneMonitoringWnd& operator=(const CQuorvaneMonitoringWnd&) = delete;

    // Child of hParent when bAttached, else a top-level window owned by it at the persisted place.
    BOOL Create(HWND hParent, BOOL bAttached, CQuorvaneMonitoringCycle* lpCycle, CQuorvaneMonitoringWndOwner* lpOwner);
    void Destroy();
    HWND GetHwnd() const { return m_hWnd; }
    BOOL IsAttached() const { return m_bAttached; }
    // Moves the panel between the parent and a window of its own, persisting the choice.
    BOOL SetAttached(BOOL bAttached);

    void SetScaleFactor(int nPercent);
    int GetScaleFactor() const { return m_nScale; }
    // Picks up source list changes and repaints.
    void Refresh();
    // The cycle's monitoring window step: the hover freeze and marker follow the cursor, and a
    // visible panel is redrawn.
    void OnPass(const CQuorvaneMonitoringPass& pass) override;
    void Layout();
    // The message area: the text drawn centred for a second and kept as the area's text.
    void ShowStatusMessage(const char* lpText);
    const std::string& GetLastStatusMessage() const { return m_lastMessage; }
    // Clears every source's history (the "Clear history" command and its hotkey).
    void ClearHistory();
    // Every graph of the panel laid out in the configured columns on black, with the overlay
    // picture blended into the bottom-right corner when the file exists.
    BOOL ComposeSnapshot(CDIB& dib, const char* lpOverlayPath);
    BOOL SaveSnapshot(const char* lpPath);

    int GetGraphCount() const { return (int)m_graphs.size(); }
    int GetGraphHeight() const { return m_nGraphHeight; }
    int GetColumns() const { return m_nColumns; }
    int GetScrollPos() const { return m_nScrollY; }
    // Columns the history is scrolled back from the newest sample (0: newest at the right edge).
    int GetScrollX() const { return m_nScrollX; }
    void ScrollHistory(int nColumns);
    int GetSelectionFirst() const { return m_nSelFirst; }
    int GetSelectionLast() const { return m_nSelLast; }
    CQuorvaneMonitoringMarkerRing& GetSampleMarkers() { return m_sampleMarkers; }
    CQuorvaneMonitoringMarkerRing& GetPositionMarkers() { return m_positionMarkers; }
    BOOL IsStatusShown() const { return m_bShowStatus; }
    CQuorvaneMonitoringDetachedGraphs& GetViews() { return m_views; }
    CQuorvaneMonitoringGraphViewsList* GetViewsList() { return m_pViewsList.get(); }
    // The graph views changed (detach, attach, ordering): the panel and the views window follow.
    void OnViewsChanged();
    // CQuorvaneMonitoringGraphViews: sources leaving the list leave the panel and the views first.
    void OnSourceRemoved(CQuorvaneMonitoringSource* lpSource) override;
    void OnCleared() override;
    void OnRenumbered() override {}

    // Draws every graph (and the status panel when shown) into a DC of the given size.
    void Render(HDC hDC, int cx, int cy);

    // Drawing switches shared with the graph views.
    MONITORING_GRAPH_DRAW GetDrawParams() const;
    CQuorvaneMonitoringGraphRenderer& GetRenderer() { return m_renderer; }
    const std::vector<CQuorvaneMonitoringSource*>& GetAllSources() const;
    CQuorvaneMonitoringWndOwner* GetOwner() const { return m_lpOwner; }
    HWND GetParentHwnd() const { return m_hParent; }
    // The window's own menu commands, shared with the graph views' menu.
    static void AppendMarkerCommands(HMENU hMenu, const std::string& name, BOOL bGraph);
    static BOOL RunMarkerCommand(UINT uCmd, CQuorvaneMonitoringSource* lpSource, CQuorvaneMonitoringMarkerRing& samples,
                                 CQuorvaneMonitoringMarkerRing& positions, int& nSelFirst, int& nSelLast);

    // Context menu command identifiers.
    enum {
        ID_PAUSE = 100,
        ID_CLEAR,
        ID_SHOW_STATUS,
        ID_SHOW_PROFILER,
        ID_LOG,
        ID_ON_TOP,
        ID_HIDE_ATTACHED,
        ID_ATTACH,
        ID_DETACH,
        ID_DETACH_ALL,
        ID_MARK_MAX,
        ID_MARK_MIN,
        ID_REMOVE_MARKERS,
        ID_REMOVE_SELECTION,
        ID_PROPERTIES,
        ID_ALARM,
        ID_WINDOW_ATTACH,
        ID_COPY,
        ID_SELECT_BY_TYPE,
        ID_SELECT_BY_GROUP,
        ID_RESET_ORDER,
    };
    // Runs a context menu command as if picked on graph nGraph (-1: none); for tests and keys.
    void RunCommand(UINT uCmd, int nGraph);

private:
    LRESULT WindowProc(UINT uMsg, WPARAM wParam, LPARAM lParam);
    void SyncGraphs();
    int GetStatusHeight() const;
    std::vector<std::pair<std::string, COLORREF>> GetStatusLines();
    int GraphAt(int x, int y, RECT* lpRect) const;
    RECT GetGraphRect(int nIndex) const;
    void DrawStatus(HDC hDC, int cx);
    void DrawOverlays(HDC hDC, int cx, int cy);
    void OnContextMenu(int x, int y);
    void UpdateScrollBar();
    int GetScrollRange() const;
    BOOL GetThumbRect(RECT* lpThumb) const;
    // The history scroll bar along the bottom edge.
    int GetScrollRangeX() const;
    int GetPlotWidth() const;
    BOOL GetThumbRectX(RECT* lpThumb) const;
    int SampleAt(int nGraph, int x) const;
    int Scale(int n) const { return n * m_nScale / 100; }
    std::string GetProgramFolder() const;
    void SavePlacement();
    void ApplyOnTop();

    HWND m_hWnd = nullptr;
    HWND m_hParent = nullptr;
    BOOL m_bAttached = TRUE;
    CQuorvaneMonitoringCycle* m_lpCycle = nullptr;
    CQuorvaneMonitoringWndOwner* m_lpOwner = nullptr;
    CQuorvaneMonitoringGraphRenderer m_renderer;
    std::vector<CQuorvaneMonitoringGraph> m_graphs;
    std::vector<CQuorvaneMonitoringSource*> m_syncedSources;
    CQuorvaneMonitoringDetachedGraphs m_views;
    std::unique_ptr<CQuorvaneMonitoringGraphViewsList> m_pViewsList;
    int m_nScale = 100;
    int m_nColumns = 1;
    int m_nMinGraphHeight = 102;
    int m_nMinGraphWidth = 153;
    int m_nMinGraphWidthWithStat = 306;
    int m_nGraphHeight = 102;
    int m_nScrollY = 0;
    int m_nScrollX = 0;
    int m_nStatusLines = 1;
    BOOL m_bShowStatus = FALSE;
    BOOL m_bShowProfiler = FALSE;
    std::vector<std::string> m_statusMessages;
    std::string m_lastMessage;
    HWND m_hMessageArea = nullptr;
    DWORD m_dwStatusExpiry = 0;
    CQuorvaneMonitoringMarkerRing m_sampleMarkers;
    CQuorvaneMonitoringMarkerRing m_positionMarkers;
    int m_nSelFirst = 0;
    int m_nSelLast = 0;
    int m_nHoverGraph = -1;
    int m_nHoverX = -1;
    BOOL m_bHoverFreeze = FALSE;
    BOOL m_bTracking = FALSE;
    BOOL m_bDragging = FALSE;
    BOOL m_bDraggingX = FALSE;
    BOOL m_bSelecting = FALSE;
    int m_nSelectGraph = -1;
    int m_nDragX = 0;
    int m_nDragScrollX = 0;
    int m_nDragY = 0;
    int m_nDragScroll = 0;
    HFONT m_hStatusFont = nullptr;
    CQvBackBuffer m_backBuffer;
    HFONT m_hOverlayFont = nullptr;
    // The profiler panel: the last poll and interface times, newest last.
    std::vector<std::pair<float, float>> m_profile;
};
