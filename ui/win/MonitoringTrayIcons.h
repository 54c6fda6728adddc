#pragma once
// Values as icons in the notification area: one icon per source with "ShowInTray", its newest
// value drawn as text or as a bar and repeated in the tooltip.
#include "monitoring/MonitoringCycle.h"
#include <windows.h>

#include <memory>
#include <shellapi.h>
#include <string>
#include <vector>

class CQuorvaneMonitoringSource;

// Callback messages of the icons: the base plus the icon identifier.
#define QV_TRAY_ICON_MESSAGE_BASE 0x8064
#define QV_TRAY_ICON_MESSAGE_SPAN 100

struct QUORVANE_TRAY_ICON {
    char szSourceName[256];
    NOTIFYICONDATAA nid;
    int bUsed;
};

class CQuorvaneMonitoringTrayIcons : public IQuorvaneMonitoringConsumer {
public:
    CQuorvaneMonitoringTrayIcons() = default;
    ~CQuorvaneMonitoringTrayIcons() { RemoveTrayIcons(); }
    CQuorvaneMonitoringTrayIcons(const CQuorvaneMonitoringTrayIcons&) = delete;
    CQuorvaneMonitoringTrayIcons& operator=(const CQuorvaneMonitoringTrayIcons&) = delete;

    void SetOwner(HWND hWnd) { m_hOwner = hWnd; }
    // The face of the icons' value text ("" for the default face); the next pass draws with it.
    void SetFontName(const std::string& name) { m_fontName = name; }
    // One refresh pass over the sources, in list order.
    void UpdateTrayIcons(const std::vector<CQuorvaneMonitoringSource*>& sources, BOOL bFahrenheit);
    // The cycle's tray step, only while a source shows in the tray.
    void OnPass(const CQuorvaneMonitoringPass& pass) override;
    void RemoveTrayIcons();
    int GetCount() const { return (int)m_records.size(); }
    const QUORVANE_TRAY_ICON* Find(const char* lpSourceName) const;
    // The record of an icon identifier (its callback message minus the base), or null.
    const QUORVANE_TRAY_ICON* FindById(UINT uID) const;
    const QUORVANE_TRAY_ICON* GetAt(int i) const { return m_records[i].get(); }
    // The notification-area call and the pause between failed tries, replaceable in tests.
    BOOL (*m_pfnNotify)(DWORD, NOTIFYICONDATAA*) = DefaultNotify;
    void (*m_pfnPause)(DWORD) = DefaultPause;

    static HICON CreateValueIcon(float value, const std::string& text, int nType, DWORD dwColorRgb, float minLimit,
                                 float maxLimit, const std::string& fontName = std::string());

private:
    static BOOL DefaultNotify(DWORD msg, NOTIFYICONDATAA* nid) { return Shell_NotifyIconA(msg, nid); }
    static void DefaultPause(DWORD ms) { Sleep(ms); }
    BOOL Notify(DWORD msg, NOTIFYICONDATAA* nid);
    void Delete(QUORVANE_TRAY_ICON& r);

    HWND m_hOwner = nullptr;
    std::string m_fontName;
    std::vector<std::unique_ptr<QUORVANE_TRAY_ICON>> m_records;
};
