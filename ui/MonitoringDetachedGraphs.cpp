/*
 * Keeps the graph views, each an ordered list of source pointers, and moves sources between the
 * views and the embedded panel. Detach adds a source only when FindView finds it in no view. Sync
 * must run after the sources list changes, so that no view keeps a pointer to a removed source.
 * The ordering methods rebuild every view from the sources list and keep only graphs that are
 * already detached.
 */
#include "ui/MonitoringDetachedGraphs.h"

#include "monitoring/MonitoringSource.h"

#include <algorithm>
#include <string>
#include <utility>

// Runs in two passes: it removes missing pointers from every view, then removes the views left
// empty. For example, with B gone, view {A,B} becomes {A} and view {B} disappears.
void CQuorvaneMonitoringDetachedGraphs::Sync(const std::vector<CQuorvaneMonitoringSource*>& sources) {
    for (VIEW& v : m_views)
        v.erase(std::remove_if(v.begin(), v.end(),
                               [&](CQuorvaneMonitoringSource* s) {
                                   return std::find(sources.begin(), sources.end(), s) == sources.end();
                               }),
                v.end());
    m_views.erase(std::remove_if(m_views.begin(), m_views.end(), [](const VIEW& v) { return v.empty(); }),
                  m_views.end());
}

// Scans the views linearly and returns the index of the first one holding s, or -1; IsDetached
// relies on that -1.
int CQuorvaneMonitoringDetachedGraphs::FindView(const CQuorvaneMonitoringSource* s) const {
    for (size_t i = 0; i < m_views.size(); i++)
        if (std::find(m_views[i].begin(), m_views[i].end(), s) != m_views[i].end())
            return (int)i;
    return -1;
}

void CQuorvaneMonitoringDetachedGraphs::Detach(CQuorvaneMonitoringSource* s) {
    if (s && !IsDetached(s))
        m_views.push_back({s});
}

// Each member goes through Detach, so group members that are already detached stay in their
// current views.
void CQuorvaneMonitoringDetachedGraphs::DetachGroup(CQuorvaneMonitoringSource* s,
                                                    const std::vector<CQuorvaneMonitoringSource*>& sources) {
    if (!s)
        return;
    std::string group = s->GetGroup();
    for (CQuorvaneMonitoringSource* o : sources)
        if (o == s || o->GetGroup() == group)
            Detach(o);
}

void CQuorvaneMonitoringDetachedGraphs::Attach(CQuorvaneMonitoringSource* s) {
    int v = FindView(s);
    if (v < 0)
        return;
    // find cannot return end here, because FindView has just found s in view v.
    m_views[v].erase(std::find(m_views[v].begin(), m_views[v].end(), s));
    if (m_views[v].empty())
        m_views.erase(m_views.begin() + v);
}

// An index out of range changes nothing.
void CQuorvaneMonitoringDetachedGraphs::AttachView(int nView) {
    if (nView >= 0 && nView < (int)m_views.size())
        m_views.erase(m_views.begin() + nView);
}

void CQuorvaneMonitoringDetachedGraphs::SplitView(int nView) {
    if (nView < 0 || nView >= (int)m_views.size() || m_views[nView].size() < 2)
        return;
    // The view is moved out before the erase, and each graph is then inserted at nView+i, which
    // shifts the later views. For example, [X,{A,B,C},Y] split at index 1 becomes
    // [X,{A},{B},{C},Y].
    VIEW stacked = std::move(m_views[nView]);
    m_views.erase(m_views.begin() + nView);
    for (size_t i = 0; i < stacked.size(); i++)
        m_views.insert(m_views.begin() + nView + i, VIEW{stacked[i]});
}

CQuorvaneMonitoringDetachedGraphs::VIEW
CQuorvaneMonitoringDetachedGraphs::Detached(const std::vector<CQuorvaneMonitoringSource*>& sources) const {
    VIEW out;
    for (CQuorvaneMonitoringSource* s : sources)
        if (IsDetached(s))
            out.push_back(s);
    return out;
}

// Buckets by the pair (source id, units), in order of first appearance. For example, A(1,°C),
// B(2,MHz) and C(1,°C) give the views {A,C} and {B}.
void CQuorvaneMonitoringDetachedGraphs::OrderByType(const std::vector<CQuorvaneMonitoringSource*>& sources) {
    // Plug-in sources share one identifier, so the units keep different quantities apart.
    std::vector<std::pair<std::pair<int, std::string>, VIEW>> kinds;
    for (CQuorvaneMonitoringSource* s : Detached(sources)) {
        std::pair<int, std::string> key(s->GetSourceId(), s->GetUnits());
        auto it = std::find_if(kinds.begin(), kinds.end(), [&](const auto& k) { return k.first == key; });
        if (it == kinds.end())
            kinds.push_back({key, {s}});
        else
            it->second.push_back(s);
    }
    // Every earlier stacking is discarded, and so is any view entry whose source is no longer in
    // sources.
    m_views.clear();
    for (auto& k : kinds)
        m_views.push_back(std::move(k.second));
}

// Groups are taken in order of first appearance and each graph gets its own view. For example, A
// in g1, B in g2 and C in g1 give [A],[C],[B].
void CQuorvaneMonitoringDetachedGraphs::OrderByGroup(const std::vector<CQuorvaneMonitoringSource*>& sources) {
    VIEW all = Detached(sources);
    std::vector<std::string> groups;
    for (CQuorvaneMonitoringSource* s : all)
        if (std::find(groups.begin(), groups.end(), s->GetGroup()) == groups.end())
            groups.push_back(s->GetGroup());
    m_views.clear();
    for (const std::string& g : groups)
        for (CQuorvaneMonitoringSource* s : all)
            if (s->GetGroup() == g)
                m_views.push_back({s});
}

// Drops all stacking and custom order: one view per detached graph, in sources order.
void CQuorvaneMonitoringDetachedGraphs::ResetOrder(const std::vector<CQuorvaneMonitoringSource*>& sources) {
    VIEW all = Detached(sources);
    m_views.clear();
    for (CQuorvaneMonitoringSource* s : all)
        m_views.push_back({s});
}
