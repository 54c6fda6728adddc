#pragma once
// The hardware monitoring panel: a scrollable grid of history graphs, one per source of the
// monitoring sources list, with a status panel, markers, a selection, a context menu and keys.
// It is embedded in the main window's placeholder or shown as a window of its own. The sources
// list stays owned by the monitoring cycle; the panel only reads it on the UI thread.
#include "MonitoringGraphRenderer.h"

#include <string>
#include <vector>
#include <windows.h>

class CQuorvaneMonitoringSourcesList;
class CQuorvaneMonitoringCycle;

// What the panel asks of its owner (the main window).
class CQuorvaneMonitoringWndOwner {
public:
    virtual ~CQuorvaneMonitoringWndOwner() = default;
    virtual void OnMonitoringAttachChanged(BOOL /*bAttach*/) {}
    virtual void OnMonitoringMainCommand(UINT /*uKey*/) {}
    // "Properties": the settings window's monitoring page at the source with this list position
    // (-1: none under the cursor).
    virtual void OnMonitoringProperties(int /*nSource*/) {}
};

#define QV_MONWND_CLASS "QuorvaneMonitoringWnd"

class CQuorvaneMonitoringWnd {
public:
    CQuorvaneMonitoringWnd();
    ~CQuorvaneMonitoringWnd();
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
    // Called each monitoring cycle: picks up source list changes and repaints.
    void Refresh();
    void Layout();
    void ShowStatusMessage(const char* lpText);
    BOOL SaveSnapshot(const char* lpPath);

    int GetGraphCount() const { return (int)m_graphs.size(); }
    int GetGraphHeight() const { return m_nGraphHeight; }
    int GetColumns() const { return m_nColumns; }
    int GetScrollPos() const { return m_nScrollY; }
    CQuorvaneMonitoringMarkerRing& GetSampleMarkers() { return m_sampleMarkers; }
    CQuorvaneMonitoringMarkerRing& GetPositionMarkers() { return m_positionMarkers; }
    BOOL IsStatusShown() const { return m_bShowStatus; }
    // Draws every graph (and the status panel when shown) into a DC of the given size.
    void Render(HDC hDC, int cx, int cy);

private:
    static LRESULT CALLBACK StaticWndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
    LRESULT WindowProc(UINT uMsg, WPARAM wParam, LPARAM lParam);
    void SyncGraphs();
    int GetStatusHeight() const;
    int GraphAt(int x, int y, RECT* lpRect) const;
    RECT GetGraphRect(int nIndex) const;
    void DrawStatus(HDC hDC, int cx);
    void OnContextMenu(int x, int y);
    void UpdateScrollBar();
    int GetScrollRange() const;
    BOOL GetThumbRect(RECT* lpThumb) const;
    int Scale(int n) const { return n * m_nScale / 100; }
    std::string GetProgramFolder() const;
    void SavePlacement();

    HWND m_hWnd = nullptr;
    HWND m_hParent = nullptr;
    BOOL m_bAttached = TRUE;
    CQuorvaneMonitoringCycle* m_lpCycle = nullptr;
    CQuorvaneMonitoringWndOwner* m_lpOwner = nullptr;
    CQuorvaneMonitoringGraphRenderer m_renderer;
    std::vector<CQuorvaneMonitoringGraph> m_graphs;
    std::vector<CQuorvaneMonitoringSource*> m_syncedSources;
    int m_nScale = 100;
    int m_nColumns = 1;
    int m_nMinGraphHeight = 102;
    int m_nMinGraphWidth = 153;
    int m_nGraphHeight = 102;
    int m_nScrollY = 0;
    int m_nScrollX = 0;
    BOOL m_bShowStatus = TRUE;
    BOOL m_bShowProfiler = FALSE;
    std::vector<std::string> m_statusMessages;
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
    int m_nDragY = 0;
    int m_nDragScroll = 0;
    HFONT m_hStatusFont = nullptr;
};
