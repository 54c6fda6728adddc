/*
 * Drives the keyboard's LCD through the emulator when it is initialised, or else through the
 * library loaded from the program folder. Configure resets the output, Show connects lazily and
 * stores the text, and the stored text is drawn unless a button was used within the hold time.
 * OnButtonTimer polls the buttons, moves the origin and redraws. Shutdown closes whichever side
 * was connected.
 */
#include "osd/win/QuorvaneLCDOutput.h"

#include "win/LogitechLCDEmulator.h"

#include <algorithm>

namespace {

// Polled in this order; the first pressed one is the action.
const int g_buttons[] = {LCD_BUTTON_MENU, LCD_BUTTON_CANCEL, LCD_BUTTON_LEFT,   LCD_BUTTON_RIGHT,  LCD_BUTTON_UP,
                         LCD_BUTTON_DOWN, LCD_BUTTON_MONO_0, LCD_BUTTON_MONO_1, LCD_BUTTON_MONO_2, LCD_BUTTON_MONO_3};

template <typename T> void Resolve(HMODULE module, const char* name, T& fn) {
    // The export is cast through void* to the typed pointer; a missing export leaves fn null.
    fn = reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

} // namespace

void CQuorvaneLCDOutput::Configure(CLogitechLCDEmulator* emulator, const std::string& installDir,
                                   const LCD_FONT* font) {
    // The previous connection is closed and the attempt count is reset, so a new configuration
    // gets a fresh round of attempts.
    Shutdown();
    m_pEmulator = emulator;
    m_installDir = installDir;
    m_pFont = font;
    m_nAttempts = 0;
}

BOOL CQuorvaneLCDOutput::LoadLibraryExports() {
    // Only the program folder's copy: a library of that name elsewhere on the search path is not
    // ours to load.
    std::string path = m_installDir + "\\LogitechLcd.dll";
    if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES)
        return FALSE;
    // With a full path, LOAD_WITH_ALTERED_SEARCH_PATH makes the library's own dependencies load
    // from its folder.
    m_library.Reset(LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
    if (!m_library.IsValid())
        return FALSE;
    HMODULE m = m_library.Get();
    Resolve(m, "LogiLcdInit", m_pfnInit);
    Resolve(m, "LogiLcdIsConnected", m_pfnIsConnected);
    Resolve(m, "LogiLcdIsButtonPressed", m_pfnIsButtonPressed);
    Resolve(m, "LogiLcdUpdate", m_pfnUpdate);
    Resolve(m, "LogiLcdShutdown", m_pfnShutdown);
    Resolve(m, "LogiLcdMonoSetBackground", m_pfnMono);
    Resolve(m, "LogiLcdColorSetBackground", m_pfnColor);
    // All seven exports are required. A partial library is unloaded, so IsValid alone tells later
    // calls that the pointers are usable.
    if (!m_pfnInit || !m_pfnIsConnected || !m_pfnIsButtonPressed || !m_pfnUpdate || !m_pfnShutdown || !m_pfnMono ||
        !m_pfnColor) {
        m_library.Reset();
        return FALSE;
    }
    return TRUE;
}

BOOL CQuorvaneLCDOutput::Connect() {
    if (m_bConnected)
        return TRUE;
    // A missing screen is not retried every cycle: one attempt per configuration and as many more
    // as "LCDConnectRetryCount" allows, one per cycle.
    if (m_nAttempts > std::max(0, m_options.nConnectRetryCount))
        return FALSE;
    m_nAttempts++;
    const int both = LOGI_LCD_TYPE_MONO | LOGI_LCD_TYPE_COLOR;
    if (m_pEmulator && m_pEmulator->IsInitialized()) {
        if (!m_pEmulator->LogiLcdInit("Quorvane", both))
            return FALSE;
        m_bColor = m_pEmulator->LogiLcdIsConnected(LOGI_LCD_TYPE_COLOR);
    } else {
        if (!LoadLibraryExports() || !m_pfnInit(L"Quorvane", both)) {
            m_library.Reset();
            return FALSE;
        }
        // The emulator picks colour whenever a colour screen is connected. The library picks
        // colour only when mono is not connected, so with both screens it uses mono.
        m_bColor = m_pfnIsConnected(LOGI_LCD_TYPE_COLOR) && !m_pfnIsConnected(LOGI_LCD_TYPE_MONO);
    }
    m_frame.Init(m_bColor ? LCD_COLOR_WIDTH : LCD_MONO_WIDTH, m_bColor ? LCD_COLOR_HEIGHT : LCD_MONO_HEIGHT,
                 m_bColor ? 4 : 1);
    m_bConnected = TRUE;
    return TRUE;
}

void CQuorvaneLCDOutput::Draw() {
    const LCD_FONT& font = m_pFont ? *m_pFont : GetDefaultLCDFont();
    int left = 0, top = 0;
    GetOrigin(left, top);
    // On a colour screen with a graph painter and some text, the painter draws in place of the
    // text.
    if (m_bColor && m_options.pGraphPainter && !m_text.empty()) {
        std::fill(m_frame.bits.begin(), m_frame.bits.end(), BYTE(0xFF));
        m_options.pGraphPainter->PaintLCDGraphs(m_frame, left, top);
    } else {
        // The text wraps at the screen's right edge as seen from the origin; scrolling leaves the
        // lines as they are.
        int width = m_frame.nWidth - std::max(0, m_options.nOriginX);
        DrawLCDText(m_frame, WrapLCDText(m_text, font, width), font, left, top);
        if (m_options.bTextInvert)
            InvertLCDFrame(m_frame);
    }
    if (m_pEmulator && m_pEmulator->IsInitialized()) {
        if (m_bColor)
            m_pEmulator->LogiLcdColorSetBackground(m_frame.bits.data());
        else
            m_pEmulator->LogiLcdMonoSetBackground(m_frame.bits.data());
        m_pEmulator->LogiLcdUpdate();
    } else if (m_library.IsValid()) {
        (m_bColor ? m_pfnColor : m_pfnMono)(m_frame.bits.data());
        m_pfnUpdate();
    }
    m_bHadText = !m_text.empty();
}

BOOL CQuorvaneLCDOutput::Show(const std::string& text) {
    if (!Connect())
        return FALSE;
    m_text = text;
    // Within the hold time after a button action, the text is stored but not drawn. The unsigned
    // DWORD subtraction stays correct when GetTickCount wraps around.
    if (m_bButtonUsed && GetTickCount() - m_dwLastButton < LCD_BUTTON_HOLD_MS)
        return TRUE;
    Draw();
    return TRUE;
}

BOOL CQuorvaneLCDOutput::IsButtonPressed(int button) {
    if (m_pEmulator && m_pEmulator->IsInitialized())
        return m_pEmulator->LogiLcdIsButtonPressed(button);
    return m_library.IsValid() && m_pfnIsButtonPressed(button);
}

void CQuorvaneLCDOutput::OnButtonTimer() {
    if (!m_bConnected)
        return;
    const LCD_FONT& font = m_pFont ? *m_pFont : GetDefaultLCDFont();
    // Only one button is acted on per tick, the first pressed in g_buttons order, so menu wins
    // over any scrolling.
    for (int button : g_buttons) {
        if (!IsButtonPressed(button))
            continue;
        if (ScrollLCDOrigin(static_cast<DWORD>(button), font, m_nLeft, m_nTop)) {
            m_dwLastButton = GetTickCount();
            m_bButtonUsed = TRUE;
            Draw();
        }
        break;
    }
}

void CQuorvaneLCDOutput::Shutdown() {
    if (m_bConnected) {
        if (m_pEmulator && m_pEmulator->IsInitialized())
            m_pEmulator->LogiLcdShutdown();
        else if (m_library.IsValid())
            m_pfnShutdown();
    }
    // The library is unloaded and the attempt count reset even when no connection was made.
    m_library.Reset();
    m_bConnected = FALSE;
    m_nAttempts = 0;
}
