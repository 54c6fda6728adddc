#pragma once
// Which graphs left the embedded panel for the separate graph views, and how the views stack
// them. A view draws its graphs in one rectangle, the first graph's range for all; the panel
// shows every graph that is in no view. No drawing here, so that it is tested natively.
#include "WinTypes.h"

#include <vector>

class CQuorvaneMonitoringSource;

class CQuorvaneMonitoringDetachedGraphs {
public:
    typedef std::vector<CQuorvaneMonitoringSource*> VIEW;

    // Drops sources that left the list, and views left empty by that.
    void Sync(const std::vector<CQuorvaneMonitoringSource*>& sources);
    BOOL IsDetached(const CQuorvaneMonitoringSource* s) const { return FindView(s) >= 0; }
    int FindView(const CQuorvaneMonitoringSource* s) const;
    const std::vector<VIEW>& GetViews() const { return m_views; }
    BOOL IsEmpty() const { return m_views.empty(); }

    // The graph into a view of its own; one already detached stays where it is.
    void Detach(CQuorvaneMonitoringSource* s);
    // Every graph of the group of s (in list order), each into a view of its own.
    void DetachGroup(CQuorvaneMonitoringSource* s, const std::vector<CQuorvaneMonitoringSource*>& sources);
    // The graph back into the panel.
    void Attach(CQuorvaneMonitoringSource* s);
    void AttachView(int nView);
    void AttachAll() { m_views.clear(); }
    // A stacked view falls apart into one view per graph, in place.
    void SplitView(int nView);

    // Ordering of the views: by kind (graphs of one kind, which share units, stacked in one view
    // so that the GPUs can be compared), by group (each graph alone, groups together), or the
    // sources list's order with one graph per view.
    void OrderByType(const std::vector<CQuorvaneMonitoringSource*>& sources);
    void OrderByGroup(const std::vector<CQuorvaneMonitoringSource*>& sources);
    void ResetOrder(const std::vector<CQuorvaneMonitoringSource*>& sources);

private:
    // The detached graphs in list order.
    VIEW Detached(const std::vector<CQuorvaneMonitoringSource*>& sources) const;

    std::vector<VIEW> m_views;
};
