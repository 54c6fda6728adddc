#pragma once
// The separate graph views: one window beside the main window that shows every graph detached
// from the monitoring panel, one view per row, a view stacking its graphs in one plot. It draws
// with the panel's renderer and settings; closing it attaches every graph again.
#include "ui/win/MonitoringGraphRenderer.h"

#include <vector>
#include <windows.h>

class CQuorvaneMonitoringWnd;

#define QV_GRAPH_VIEWS_CLASS "QuorvaneMonitoringGraphViews"

class CQuorvaneMonitoringGraphViewsList {
public:
    explicit CQuorvaneMonitoringGraphViewsList(CQuorvaneMonitoringWnd& panel) : m_panel(panel) {}
    ~CQuorvaneMonitoringGraphViewsList();
    CQuorvaneMonitoringGraphViewsList(const CQuorvaneMonitoringGraphViewsList&) = delete;
    CQuorvaneMonitoringGraphViewsList& operator=(const CQuorvaneMonitoringGraphViewsList&) = delete;

    BOOL Create();
    HWND GetHwnd() const { return m_hWnd; }
    // The views changed: the window is sized to hold them (within the screen) and repainted.
    void Layout();
    void Refresh();
    void Render(HDC hDC, int cx, int cy);
    int ViewAt(int y) const;
    // Runs a menu command on view nView (-1: none); for tests.
    void RunCommand(UINT uCmd, int nView);
    // Puts the picture of one view on the clipboard.
    BOOL CopyView(int nView);

private:
    LRESULT WindowProc(UINT uMsg, WPARAM wParam, LPARAM lParam);
    RECT GetViewRect(int nView) const;
    void DrawView(HDC hDC, const RECT& r, int nView, const MONITORING_GRAPH_DRAW& base);
    void OnContextMenu(int x, int y);

    CQuorvaneMonitoringWnd& m_panel;
    HWND m_hWnd = nullptr;
    int m_nScrollY = 0;
    CQuorvaneMonitoringMarkerRing m_sampleMarkers;
    CQuorvaneMonitoringMarkerRing m_positionMarkers;
    int m_nSelFirst = 0;
    int m_nSelLast = 0;
};
