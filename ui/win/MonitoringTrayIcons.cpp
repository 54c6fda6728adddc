/*
 * Keeps one notification-area icon per source marked for the tray, showing its latest value as
 * text or as a bar. OnPass reads the tray font and the Fahrenheit setting, then UpdateTrayIcons
 * marks every record unused, adds or refreshes a record for each tray source with a value, and
 * deletes the records left unused. Shell calls go through m_pfnNotify, with Notify retrying adds
 * and changes. Records are found by source internal name, ignoring case, or by icon id.
 */
#include "ui/win/MonitoringTrayIcons.h"

#include "settings/Settings.h"

#include "monitoring/MonitoringSource.h"
#include "ui/MonitoringGraphMetrics.h"
#include "ui/win/MonitoringGraphRenderer.h"
#include "win/WinHandles.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {
constexpr DWORD NID_SIZE = 488; // the ANSI record with the 128-byte tooltip and balloon fields
constexpr int ICON = 16;
} // namespace

// Up to five attempts, pausing 1000 through m_pfnPause after each failure, including the last;
// FALSE when all fail.
BOOL CQuorvaneMonitoringTrayIcons::Notify(DWORD msg, NOTIFYICONDATAA* nid) {
    for (int i = 0; i < 5; i++) {
        if (m_pfnNotify(msg, nid))
            return TRUE;
        m_pfnPause(1000);
    }
    return FALSE;
}

const QUORVANE_TRAY_ICON* CQuorvaneMonitoringTrayIcons::Find(const char* lpSourceName) const {
    for (const auto& r : m_records)
        if (!lstrcmpiA(r->szSourceName, lpSourceName))
            return r.get();
    return nullptr;
}

const QUORVANE_TRAY_ICON* CQuorvaneMonitoringTrayIcons::FindById(UINT uID) const {
    for (const auto& r : m_records)
        if (r->nid.uID == uID)
            return r.get();
    return nullptr;
}

// Deletion is not retried; the record stays in m_records, and callers erase it.
void CQuorvaneMonitoringTrayIcons::Delete(QUORVANE_TRAY_ICON& r) {
    m_pfnNotify(NIM_DELETE, &r.nid);
    if (r.nid.hIcon)
        DestroyIcon(r.nid.hIcon);
    r.nid.hIcon = nullptr;
}

void CQuorvaneMonitoringTrayIcons::RemoveTrayIcons() {
    for (auto& r : m_records)
        Delete(*r);
    m_records.clear();
}

// Builds a 16-pixel icon from a colour bitmap and a mask. dwColorRgb is 0xRRGGBB, reordered into
// COLORREF's byte order; type 1 draws a bar, any other type draws the text.
HICON CQuorvaneMonitoringTrayIcons::CreateValueIcon(float value, const std::string& text, int nType, DWORD dwColorRgb,
                                                    float minLimit, float maxLimit, const std::string& fontName) {
    CAutoWindowDC screen(nullptr);
    CAutoMemoryDC dc(screen.Get());
    CAutoGdiObject color(CreateCompatibleBitmap(screen.Get(), ICON, ICON));
    CAutoGdiObject mask(CreateBitmap(ICON, ICON, 1, 1, nullptr));
    if (!dc.IsValid() || !color.IsValid() || !mask.IsValid())
        return nullptr;
    COLORREF c = RGB((dwColorRgb >> 16) & 0xFF, (dwColorRgb >> 8) & 0xFF, dwColorRgb & 0xFF);
    RECT all = {0, 0, ICON, ICON};
    {
        // Colour picture on black; the mask leaves the drawn pixels opaque.
        CAutoSelectObject sel(dc.Get(), color.Get());
        SetBkColor(dc.Get(), RGB(0, 0, 0));
        ExtTextOutA(dc.Get(), 0, 0, ETO_OPAQUE, &all, nullptr, 0, nullptr);
        if (nType == 1) {
            // A black bar would fall entirely into the transparent part of the mask, so colour 0
            // becomes green.
            if (dwColorRgb == 0)
                c = RGB(0, 0xFF, 0);
            // Unlit lines use a quarter of the colour's brightness.
            COLORREF dim = RGB(GetRValue(c) / 4, GetGValue(c) / 4, GetBValue(c) / 4);
            float f = GetTrayBarFraction(value, minLimit, maxLimit);
            // The lit count rounds the fraction to whole lines: 0.5 lights 8 lines, counted from
            // the bottom.
            int lit = (int)(f * ICON + 0.5f);
            for (int y = 0; y < ICON; y++) {
                if (y % 3 == 2 && y < 15)
                    continue; // five segments of three lines, one gap line between them
                RECT line = {3, ICON - 1 - y, 13, ICON - y};
                SetBkColor(dc.Get(), y < lit ? c : dim);
                ExtTextOutA(dc.Get(), 0, 0, ETO_OPAQUE, &line, nullptr, 0, nullptr);
            }
        } else {
            // More than two characters get a 9-pixel font, otherwise 11; without antialiasing no
            // blended edge pixels lie between text and the black background, and Tahoma is used
            // when no font is set.
            CAutoGdiObject font(CreateFontA(text.size() > 2 ? -9 : -11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0,
                                            0, NONANTIALIASED_QUALITY, 0,
                                            fontName.empty() ? "Tahoma" : fontName.c_str()));
            CAutoSelectObject f(dc.Get(), font.Get());
            SetTextColor(dc.Get(), c);
            SetBkMode(dc.Get(), TRANSPARENT);
            DrawTextA(dc.Get(), text.c_str(), (int)text.size(), &all, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        }
    }
    {
        CAutoSelectObject sel(dc.Get(), mask.Get());
        SetBkColor(dc.Get(), RGB(255, 255, 255));
        ExtTextOutA(dc.Get(), 0, 0, ETO_OPAQUE, &all, nullptr, 0, nullptr);
        // Opaque where the colour picture is not black.
        CAutoMemoryDC src(screen.Get());
        CAutoSelectObject s2(src.Get(), color.Get());
        SetBkColor(src.Get(), RGB(0, 0, 0));
        // Blitting colour to monochrome turns pixels matching the source's background colour,
        // black, into white mask bits (transparent) and all others into black (opaque), replacing
        // the white fill.
        BitBlt(dc.Get(), 0, 0, ICON, ICON, src.Get(), 0, 0, SRCCOPY);
    }
    ICONINFO ii = {TRUE, 0, 0, (HBITMAP)mask.Get(), (HBITMAP)color.Get()};
    // CreateIconIndirect copies both bitmaps, so the auto objects may free theirs on return.
    return CreateIconIndirect(&ii);
}

void CQuorvaneMonitoringTrayIcons::UpdateTrayIcons(const std::vector<CQuorvaneMonitoringSource*>& sources,
                                                   BOOL bFahrenheit) {
    for (auto& r : m_records)
        r->bUsed = FALSE;
    for (CQuorvaneMonitoringSource* s : sources) {
        if (!s->IsShownInTray())
            continue;
        float v = s->GetLastValue();
        // Sources without a value get no record this pass, so an existing icon of theirs is
        // removed at the end.
        if (v == MONITORING_NO_VALUE)
            continue;
        if (bFahrenheit && s->IsTemperature())
            v = CelsiusToFahrenheit(v);
        // Find returns a const pointer into records owned here, so the cast lets the record be
        // updated.
        QUORVANE_TRAY_ICON* r = const_cast<QUORVANE_TRAY_ICON*>(Find(s->GetInternalName().c_str()));
        if (!r) {
            auto rec = std::make_unique<QUORVANE_TRAY_ICON>();
            // The record is zeroed before the shell fields are set; the add carries no icon yet,
            // and since old is then null the NIM_MODIFY below sets the first picture.
            memset(rec.get(), 0, sizeof(QUORVANE_TRAY_ICON));
            lstrcpynA(rec->szSourceName, s->GetInternalName().c_str(), sizeof(rec->szSourceName));
            std::vector<int> used;
            for (auto& o : m_records)
                used.push_back((int)o->nid.uID);
            rec->nid.cbSize = NID_SIZE;
            rec->nid.hWnd = m_hOwner;
            // The id is taken from AllocateTrayIconId with the ids in use, and the callback
            // message is base plus id, so each icon sends its own message.
            rec->nid.uID = (UINT)AllocateTrayIconId(used);
            rec->nid.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
            rec->nid.uCallbackMessage = QV_TRAY_ICON_MESSAGE_BASE + rec->nid.uID;
            lstrcpynA(rec->nid.szTip, rec->szSourceName, sizeof(rec->nid.szTip));
            Notify(NIM_ADD, &rec->nid);
            r = rec.get();
            m_records.push_back(std::move(rec));
        }
        r->bUsed = TRUE;
        std::string fmt = s->GetFormat();
        char value[64];
        // The source's format, or "%.0f" when it has none: 23.6 shows as 24.
        snprintf(value, sizeof(value), fmt.empty() ? "%.0f" : fmt.c_str(), (double)v);
        std::string units = CQuorvaneMonitoringGraphRenderer::DisplayUnits(s, bFahrenheit);
        // The units get a leading space only when there are any.
        std::string tip = FormatTrayTooltip(s->GetDisplayName(TRUE), value, units.empty() ? "" : " " + units);
        lstrcpynA(r->nid.szTip, tip.c_str(), sizeof(r->nid.szTip));
        HICON old = r->nid.hIcon;
        HICON icon = CreateValueIcon(v, value, s->GetTrayIconType(), s->GetTrayTextColor(), s->GetMinLimit(FALSE),
                                     s->GetMaxLimit(FALSE), m_fontName);
        r->nid.hIcon = icon;
        if (icon != old)
            Notify(NIM_MODIFY, &r->nid);
        // The old icon is destroyed only after the shell has been given the new one.
        if (old && old != icon)
            DestroyIcon(old);
    }
    // Sweeps the records no tray source claimed this pass.
    for (auto it = m_records.begin(); it != m_records.end();)
        if (!(*it)->bUsed) {
            Delete(**it);
            it = m_records.erase(it);
        } else
            ++it;
}

void CQuorvaneMonitoringTrayIcons::OnPass(const CQuorvaneMonitoringPass& pass) {
    // Nothing is updated while the tray is inactive.
    if (!pass.bTrayActive)
        return;
    // Read each pass, as Fahrenheit is: the settings window may change it while icons show.
    m_fontName = GetSettingString(QvSetting::TrayIconFont);
    UpdateTrayIcons(pass.sources.GetSources(), GetSettingInt(QvSetting::Fahrenheit) != 0);
}
