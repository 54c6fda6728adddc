#include "app/LCDLink.h"

#include "monitoring/MonitoringFormat.h"
#include "monitoring/MonitoringSourcesList.h"
#include "osd/win/KVOXSharedMemory.h"
#include "settings/Settings.h"

BOOL CQuorvaneLogitechLCDEmulator::LoadWindowPos(int& x, int& y) {
    x = GetSettingInt(QvSetting::LCDEmulatorWindowX);
    y = GetSettingInt(QvSetting::LCDEmulatorWindowY);
    return x != -1 || y != -1;
}

void CQuorvaneLogitechLCDEmulator::SaveWindowPos(int x, int y) {
    SetSettingInt(QvSetting::LCDEmulatorWindowX, x);
    SetSettingInt(QvSetting::LCDEmulatorWindowY, y);
}

std::vector<LCD_TEXT_ITEM> CollectLCDItems(CQuorvaneMonitoringSourcesList& list, BOOL bFahrenheit,
                                           const std::string& apiName) {
    static const char* const kFrameRateSources[] = {"Framerate",         "Frametime",     "Framerate Min",
                                                    "Framerate Avg",     "Framerate Max", "Framerate 1% Low",
                                                    "Framerate 0.1% Low"};
    std::vector<LCD_TEXT_ITEM> items;
    for (CQuorvaneMonitoringSource* s : list.GetSources()) {
        if (!s->IsShownInLCD())
            continue;
        BOOL frameRate = FALSE;
        for (const char* name : kFrameRateSources)
            frameRate |= s->GetInternalName() == name;
        if (frameRate && apiName.empty())
            continue;
        float v = s->GetLastValue();
        if (v == MONITORING_NO_VALUE)
            continue;
        if (bFahrenheit && s->IsTemperature())
            v = v * 9 / 5 + 32;
        LCD_TEXT_ITEM item;
        item.strName = s->GetDisplayName(TRUE);
        item.strGroup = s->GetGroup();
        size_t app = item.strGroup.find("<APP>");
        if (frameRate && app != std::string::npos)
            item.strGroup.replace(app, 5, apiName);
        item.strValue = MonitoringFormat::PrintFloat(s->GetFormat().c_str(), static_cast<double>(v));
        item.strUnits = s->GetUnits();
        items.push_back(item);
    }
    return items;
}

void CQuorvaneLCDLink::Start(HWND hMainWnd, const std::string& installDir, UINT_PTR timerId) {
    m_hMainWnd = hMainWnd;
    m_emulator.Init((installDir + "\\LGLCDEmulator.cfg").c_str());
    m_output.Configure(&m_emulator, installDir, nullptr);
    int period = GetSettingInt(QvSetting::LCDScrollTimerPeriod);
    m_timerId = timerId;
    m_timerPeriod = period > 0 ? static_cast<UINT>(period) : 0;
}

void CQuorvaneLCDLink::Stop() {
    if (m_bTimerRunning && m_hMainWnd)
        KillTimer(m_hMainWnd, m_timerId);
    m_bTimerRunning = FALSE;
    m_timerId = 0;
    m_output.Shutdown();
    m_emulator.Uninit();
}

void CQuorvaneLCDLink::OnPass(const CQuorvaneMonitoringPass& pass) {
    if (pass.bLCDActive)
        Update(pass.sources, GetSettingInt(QvSetting::Fahrenheit) != 0);
}

void CQuorvaneLCDLink::Update(CQuorvaneMonitoringSourcesList& list, BOOL bFahrenheit) {
    m_output.Show(BuildLCDText(CollectLCDItems(list, bFahrenheit, CKVOXSharedMemory().GetForegroundApplicationAPI())));
    // The buttons are polled only while a screen shows the text: a timer every few tens of
    // milliseconds with nothing to poll would cost more than the whole monitoring cycle.
    if (m_output.IsConnected() && !m_bTimerRunning && m_timerPeriod && m_hMainWnd)
        m_bTimerRunning = SetTimer(m_hMainWnd, m_timerId, m_timerPeriod, nullptr) != 0;
}
