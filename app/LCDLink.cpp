/*
 * Connects the monitoring cycle to an LCD. Start reads the LCD settings once: it loads a skin font
 * if there is one, configures the output with the emulator, the graph painter and the origin and
 * retry options, and records the timer id and period. After that, each cycle's OnPass calls
 * Update, but only while the LCD is active. Update collects the displayable source values, shows
 * their text, and starts the button timer once a screen is connected. Stop kills that timer and
 * then shuts down the output before the emulator it was configured with.
 */
#include "app/LCDLink.h"

#include "monitoring/MonitoringFormat.h"
#include "monitoring/MonitoringSourcesList.h"
#include "osd/win/KVOXSharedMemory.h"
#include "settings/Settings.h"
#include "win/DIB.h"
#include "win/Skin.h"

BOOL CQuorvaneLogitechLCDEmulator::LoadWindowPos(int& x, int& y) {
    x = GetSettingInt(QvSetting::LCDEmulatorWindowX);
    y = GetSettingInt(QvSetting::LCDEmulatorWindowY);
    // -1 for both coordinates means nothing was saved, so the emulator picks its own place. A
    // single -1 still counts as a saved position.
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
    // Sources are skipped when they are not marked for the LCD, when they have no value, or when
    // they are frame-rate sources while no API is known.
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
        // Only frame-rate items get the API name, and only the first "<APP>" (5 characters) is
        // replaced.
        if (frameRate && app != std::string::npos)
            item.strGroup.replace(app, 5, apiName);
        item.strValue = MonitoringFormat::PrintFloat(s->GetFormat().c_str(), static_cast<double>(v));
        item.strUnits = s->GetUnits();
        items.push_back(item);
    }
    return items;
}

BOOL LoadSkinLCDFont(const CSkin& skin, const std::string& imageName, LCD_FONT& font) {
    CDIB dib;
    if (!skin.LoadImage(imageName.empty() ? "LCDFont" : imageName.c_str(), &dib) || !dib.ConvertToTrueColor())
        return FALSE;
    // One grey byte per pixel; a transparent pixel is paper whatever its colour.
    const int width = dib.GetWidth(), height = dib.GetHeight();
    const BOOL bAlpha = dib.HasAlpha();
    std::vector<BYTE> grey(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; y++) {
        const BYTE* row = dib.GetImage() + static_cast<size_t>(y) * dib.GetStride();
        for (int x = 0; x < width; x++) {
            const BYTE* p = row + x * 4;
            // The weights sum to 256, so white (255,255,255) maps to (255*256)>>8 = 255.
            int luma = (p[0] * 29 + p[1] * 150 + p[2] * 77) >> 8;
            int alpha = bAlpha ? p[3] : 0xFF;
            // Alpha blends toward white paper: alpha 0 gives 255, and ink of luma 0 at alpha 128
            // gives 255-255*128/255 = 127. Images without alpha count as opaque.
            grey[static_cast<size_t>(y) * width + x] = static_cast<BYTE>(255 - (255 - luma) * alpha / 255);
        }
    }
    return LoadLCDFontFromGrid(grey.data(), width, height, font);
}

void CQuorvaneLCDLink::Start(HWND hMainWnd, const std::string& installDir, UINT_PTR timerId, const CSkin* pSkin) {
    m_hMainWnd = hMainWnd;
    m_emulator.Init((installDir + "\\LGLCDEmulator.cfg").c_str());
    // With no skin, or when loading fails, m_bSkinFont stays FALSE and GetSkinFont hands null to
    // the output.
    m_bSkinFont = pSkin && LoadSkinLCDFont(*pSkin, GetSettingString(QvSetting::LCDFont), m_font);
    m_output.Configure(&m_emulator, installDir, GetSkinFont());
    m_graphs.SetMetrics(GetSettingInt(QvSetting::MinMonitoringGraphHeightLCD),
                        GetSettingInt(QvSetting::LCDGraphFontSize));
    LCD_OUTPUT_OPTIONS options;
    options.nOriginX = GetSettingInt(QvSetting::LCDOriginX);
    options.nOriginY = GetSettingInt(QvSetting::LCDOriginY);
    options.bTextInvert = GetSettingInt(QvSetting::LCDTextInvert) != 0;
    options.nConnectRetryCount = GetSettingInt(QvSetting::LCDConnectRetryCount);
    options.pGraphPainter = GetSettingInt(QvSetting::LCDGraph) ? &m_graphs : nullptr;
    m_output.SetOptions(options);
    int period = GetSettingInt(QvSetting::LCDScrollTimerPeriod);
    m_timerId = timerId;
    // A zero or negative period leaves m_timerPeriod 0, and Update then never starts the timer.
    // Start must run before Update, because the id and period are set only here.
    m_timerPeriod = period > 0 ? static_cast<UINT>(period) : 0;
}

void CQuorvaneLCDLink::Stop() {
    // KillTimer runs only if SetTimer succeeded, and the cleared flag lets a later Update start
    // the timer again.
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
    // Time24 of 0 makes the graphs use 12-hour time.
    m_graphs.SetSources(&list, bFahrenheit, GetSettingInt(QvSetting::Time24) == 0);
    // An empty API name from the shared memory drops the frame-rate items for this cycle.
    m_output.Show(BuildLCDText(CollectLCDItems(list, bFahrenheit, CKVOXSharedMemory().GetForegroundApplicationAPI())));
    // The buttons are polled only while a screen shows the text: a timer every few tens of
    // milliseconds with nothing to poll would cost more than the whole monitoring cycle.
    if (m_output.IsConnected() && !m_bTimerRunning && m_timerPeriod && m_hMainWnd)
        m_bTimerRunning = SetTimer(m_hMainWnd, m_timerId, m_timerPeriod, nullptr) != 0;
}
