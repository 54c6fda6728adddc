/*
 * Feeds the LCD output from the monitoring sources list: each source marked for the LCD that has a
 * value becomes a name, group, value and unit text. The scroll timer belongs to the main window's
 * handle, so Start must come before Update, and Stop kills that timer before the output and the
 * emulator shut down.
 */
#include "QuorvaneWndLCD.h"

#include "MonitoringFormat.h"
#include "MonitoringSourcesList.h"
#include "Settings.h"

BOOL CQuorvaneLogitechLCDEmulator::LoadWindowPos(int& x, int& y) {
    x = GetSettingInt(QvSetting::LCDEmulatorWindowX);
    y = GetSettingInt(QvSetting::LCDEmulatorWindowY);
    // A stored position counts when either coordinate differs from -1, the unset value.
    return x != -1 || y != -1;
}

void CQuorvaneLogitechLCDEmulator::SaveWindowPos(int x, int y) {
    SetSettingInt(QvSetting::LCDEmulatorWindowX, x);
    SetSettingInt(QvSetting::LCDEmulatorWindowY, y);
}

std::vector<LCD_TEXT_ITEM> CollectLCDItems(CQuorvaneMonitoringSourcesList& list, BOOL bFahrenheit) {
    std::vector<LCD_TEXT_ITEM> items;
    for (CQuorvaneMonitoringSource* s : list.GetSources()) {
        if (!s->IsShownInLCD())
            continue;
        // Sources without a current value are left out rather than shown empty.
        float v = s->GetLastValue();
        if (v == MONITORING_NO_VALUE)
            continue;
        // Only temperatures are converted: 50 °C becomes 50 * 9 / 5 + 32 = 122 °F.
        if (bFahrenheit && s->IsTemperature())
            v = v * 9 / 5 + 32;
        LCD_TEXT_ITEM item;
        item.strName = s->GetDisplayName(TRUE);
        item.strGroup = s->GetGroup();
        item.strValue = MonitoringFormat::PrintFloat(s->GetFormat().c_str(), static_cast<double>(v));
        item.strUnits = s->GetUnits();
        items.push_back(item);
    }
    return items;
}

void CQuorvaneWndLCD::Start(HWND hMainWnd, const std::string& installDir, UINT_PTR timerId) {
    m_hMainWnd = hMainWnd;
    m_emulator.Init((installDir + "\\LGLCDEmulator.cfg").c_str());
    m_output.Configure(&m_emulator, installDir, nullptr);
    int period = GetSettingInt(QvSetting::LCDScrollTimerPeriod);
    // A period of zero or less, or no window, leaves the timer off and m_timerId unchanged.
    if (period > 0 && hMainWnd) {
        m_timerId = timerId;
        SetTimer(hMainWnd, timerId, static_cast<UINT>(period), nullptr);
    }
}

void CQuorvaneWndLCD::Stop() {
    if (m_timerId && m_hMainWnd)
        KillTimer(m_hMainWnd, m_timerId);
    m_timerId = 0;
    m_output.Shutdown();
    m_emulator.Uninit();
}

void CQuorvaneWndLCD::Update(CQuorvaneMonitoringSourcesList& list) {
    m_output.Show(BuildLCDText(CollectLCDItems(list, GetSettingInt(QvSetting::Fahrenheit) != 0)));
}
