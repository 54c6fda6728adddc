/*
 * Drives the skinned main window: it binds skin controls by name, mirrors the tuning controller's
 * state into sliders, buttons, texts and indicators, and turns clicks, keys, timer ticks and
 * private messages into calls on the controller, the monitoring object and the curves object. The
 * constructor takes the hardware object from the application and makes it the source of GPU
 * identifiers for profile files until the destructor clears it. Create picks the skin and window
 * options; OnCreate then wires control memory, monitoring, hotkeys and curves in a fixed order
 * before the window shows. Refresh repaints every control from the controller's context,
 * RefreshTelemetry and ReadBackFans update values from monitoring sources and the card, and Note
 * records each handled command as the last command and, when an environment variable names a file,
 * appends it there.
 */
#include "app/QuorvaneWnd.h"

#include "Doskor.h"
#include "LocalizationManager.h"
#include "app/QuorvaneApp.h"
#include "modeldb/ModelDatabase.h"
#include "monitoring/MonitoringEnvironment.h"
#include "monitoring/StatisticsServerAccess.h"
#include "osd/win/KVOXSharedMemory.h"
#include "settings/Settings.h"
#include "tuning/HALProfiles.h"
#include "ui/win/ExternalAppDlg.h"
#include "win/WinHandles.h"

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

const char* const CQuorvaneWnd::TITLE = "Quorvane ";
const char* const CQuorvaneWnd::CLASS_NAME = "QuorvaneMainWnd";

namespace {

// How long a notification stays in the window's status text.
constexpr DWORD kNotificationMs = 5000;

const CQuorvaneWnd* g_unused = nullptr;

// Scanning resumes after the inserted text, so a replacement that contains the pattern is not
// expanded again: "%AB%x" with "%AB%" replaced by "C:\%AB%" gives "C:\%AB%x".
std::string Replace(std::string text, const std::string& from, const std::string& to) {
    for (size_t pos = 0; (pos = text.find(from, pos)) != std::string::npos; pos += to.size())
        text.replace(pos, from.size(), to);
    return text;
}

// A skin without that indicator source is left alone; a lit indicator gets 1.0, a dark one 0.0.
void SetIndicator(CSkinnedWnd& wnd, const char* source, bool lit) {
    if (CSkinnedIndicatorSource* src = wnd.GetIndicatorSource(source))
        src->SetValue(lit ? 1.0f : 0.0f);
}

// A button missing from the skin simply ignores the state, so callers may pass a failed lookup
// straight in.
void SetButton(CSkinnedButton* b, const QUORVANE_BUTTON_STATE& state) {
    if (!b)
        return;
    b->Show(state.visible);
    b->Enable(state.enabled);
    b->Press(state.pressed);
}

} // namespace

// Runs in the initializer list, so the identifier source is set before m_halAdapter, m_ctl and
// m_curves are built on the returned object; the destructor sets it back to null.
CHAL& CQuorvaneWnd::ResolveHAL(CQuorvaneApp* pApp) {
    CHAL& hal = pApp->GetHAL();
    // GPU profile files are named after the selected GPU of this object.
    SetHALGpuIdentifierSource(&hal);
    return hal;
}

// Posted when the window shows after refreshes were skipped while it was hidden.
constexpr UINT QV_MSG_REFRESH_TELEMETRY = 0x8066;

// Each slider binding pairs a skin slider and text with an absolute control and, where one exists,
// its offset control (-1 where none); the two pointers stay null until BindControls finds them in
// the skin.
CQuorvaneWnd::CQuorvaneWnd(CQuorvaneApp* pApp)
    : m_pApp(pApp), m_hal(ResolveHAL(pApp)), m_halAdapter(m_hal), m_ctl(m_halAdapter, *this, *this),
      m_profiles(*this, *this), m_curves(m_hal, *this),
      m_sliders{
          {"SLIDER_CORE_CLK", "TEXT_CORE_CLK", QV_CONTROL_CORE_CLOCK, QV_CONTROL_CORE_CLOCK_BOOST, nullptr, nullptr},
          {"SLIDER_SHADER_CLK", "TEXT_SHADER_CLK", QV_CONTROL_SHADER_CLOCK, -1, nullptr, nullptr},
          {"SLIDER_MEM_CLK", "TEXT_MEM_CLK", QV_CONTROL_MEMORY_CLOCK, QV_CONTROL_MEMORY_CLOCK_BOOST, nullptr, nullptr},
          {"SLIDER_CORE_VOLTAGE", "TEXT_CORE_VOLTAGE", QV_CONTROL_CORE_VOLTAGE, QV_CONTROL_CORE_VOLTAGE_BOOST, nullptr,
           nullptr},
          {"SLIDER_MEMORY_VOLTAGE", "TEXT_MEMORY_VOLTAGE", QV_CONTROL_MEMORY_VOLTAGE, QV_CONTROL_MEMORY_VOLTAGE_BOOST,
           nullptr, nullptr},
          {"SLIDER_AUX_VOLTAGE", "TEXT_AUX_VOLTAGE", QV_CONTROL_AUX_VOLTAGE, QV_CONTROL_AUX_VOLTAGE_BOOST, nullptr,
           nullptr},
          {"SLIDER_AUX2_VOLTAGE", "TEXT_AUX2_VOLTAGE", QV_CONTROL_AUX2_VOLTAGE, QV_CONTROL_AUX2_VOLTAGE_BOOST, nullptr,
           nullptr},
          {"SLIDER_POWER_LIMIT", "TEXT_POWER_LIMIT", QV_CONTROL_POWER_LIMIT, -1, nullptr, nullptr},
          {"SLIDER_THERMAL_LIMIT", "TEXT_THERMAL_LIMIT", QV_CONTROL_THERMAL_LIMIT, -1, nullptr, nullptr},
          {"SLIDER_PIXEL_CLOCK", "TEXT_PIXEL_CLOCK", QV_CONTROL_PIXEL_CLOCK, -1, nullptr, nullptr},
      } {
    (void)g_unused;
}

CQuorvaneWnd::~CQuorvaneWnd() {
    m_pHotkeys.reset(); // the keyboard watcher uses the window: it stops first
    // The timer stops before the monitoring object does, so no tick reaches a stopped cycle.
    m_monitoringTimer.Kill();
    m_monitoring.Stop();
    // The window goes before the identifier source is cleared, so anything it tears down still
    // sees this object's hardware.
    CSkinnedWnd::Destroy();
    SetHALGpuIdentifierSource(nullptr);
}

// The skin comes from the argument, else from the application if that skin is loaded and in a
// supported format, else it is loaded into m_ownSkin from the Skins folder.
BOOL CQuorvaneWnd::Create(CSkin* pSkin) {
    const QUORVANE_WND_OPTIONS_DESC& options = m_pApp->GetWndOptions();
    SetScaleFactor(options.nScaleFactor);
    SetLayeredWindowMode(options.dwLayeredWindowMode);
    // The stored alpha is clamped to a byte: 300 gives 255, -5 gives 0.
    SetLayeredWindowAlpha((BYTE)(options.nLayeredWindowAlpha < 0     ? 0
                                 : options.nLayeredWindowAlpha > 255 ? 255
                                                                     : options.nLayeredWindowAlpha));
    if (!pSkin && m_pApp->GetSkin().IsLoaded() && m_pApp->GetSkin().IsSupportedFormat())
        pSkin = &m_pApp->GetSkin();
    if (!pSkin) {
        m_ownSkin.SetPath((m_pApp->GetInstallDir() + "\\Skins").c_str());
        std::string name = m_pApp->GetSkinName();
        // The configured skin name is tried first; default.usf is the fallback, and only when both
        // loads fail does creation fail.
        if ((name.empty() || !m_ownSkin.Load(name.c_str())) && !m_ownSkin.Load("default.usf"))
            return FALSE;
        pSkin = &m_ownSkin;
    }
    // Images decoded and scaled by an earlier run: the first paint then needs no image decoder,
    // whose start-up under GDI+ costs more than the rest of the paint. Entries are keyed by the
    // skin's image fingerprint and size, so a cache of another skin or scale is simply not used.
    LoadDIBCache(GetBitmapCachePath().c_str());
    EnableTooltips(GetSettingInt(QvSetting::ShowTooltips) != 0);
    EnableHints(GetSettingInt(QvSetting::ShowHints) != 0);
    int x = GetSettingInt(QvSetting::WindowX), y = GetSettingInt(QvSetting::WindowY);
    // A negative stored position, such as the -1 of a never-saved window, lets the system place
    // the window.
    return CSkinnedWnd::Create(pSkin, "WND_MAIN", NULL, x < 0 ? CW_USEDEFAULT : x, y < 0 ? CW_USEDEFAULT : y);
}

// ---- creation --------------------------------------------------------------------------------

BOOL CQuorvaneWnd::OnCreate() {
    SetWindowTextA(GetHwnd(), TITLE);
    SetProgramIcon();
    BindControls();
    // The controller learns at creation whether the start is quiet, whether defaults are to be
    // captured (from the hardware object's flag) and which profile slot the command line asked
    // for.
    QUORVANE_WND_START start;
    start.quietStart = m_start.bQuietStart;
    start.captureDefaultsRequested = IsCaptureDefaultsRequested();
    start.profileSlot = m_start.nProfile;
    CreateControlMemory();
    m_ctl.OnCreate(start);
    m_monitoring.Start();
    // The graphs panel exists before the keyboard watcher binds its device to this window:
    // created afterwards, Wine's background keyboard no longer reports to the watcher.
    m_monitoring.CreateMonitoringWnd();
    CreateHotkeysAndAssistant();
    RepublishSharedMemory();
    StartMonitoringTimer();
    m_curves.OnCreate();
    // A hidden start shows nothing; a minimized start shows the window without taking the focus.
    if (!m_start.bHidden)
        ::ShowWindow(GetHwnd(), m_start.bMinimized ? SW_SHOWMINNOACTIVE : SW_SHOW);
    UpdateProgramTrayIcon(); // a quiet start is reached from the notification area
    // Opened once creation is over: the modal settings window must not hold up the start.
    if (m_start.nPropertyPage >= 0)
        PostMessageA(GetHwnd(), WM_COMMAND, QV_WND_CMD_PROPERTY_PAGE + m_start.nPropertyPage, 0);
    // The profile slot is recorded as a command only after the controller has had it in OnCreate.
    if (m_start.nProfile >= 0)
        Note("profile " + std::to_string(m_start.nProfile));
    return TRUE;
}

void CQuorvaneWnd::CreateControlMemory() {
    // The link gets two callbacks: the hardware string of form 1 for a GPU (empty when the library
    // returns null) and a relay of numbered messages to the monitoring object.
    m_pControlMemory = std::make_unique<CQuorvaneControlMemoryLink>(
        m_ctl, m_halAdapter, m_profiles,
        [this](int gpu) {
            LPCSTR id = m_hal.GetHardwareString(gpu, 1);
            return std::string(id ? id : "");
        },
        [this](int id, const char* english) { m_monitoring.ShowMessage((UINT)id, english); });
    // Only bit 2 of the setting turns the link on: a value of 3 enables it, 1 does not.
    m_pControlMemory->Enable((GetSettingInt(QvSetting::EnableSharedMemory) & 2) != 0);
}

void CQuorvaneWnd::CreateHotkeysAndAssistant() {
    // Assistant and hotkey actions report through this callback, so they are recorded like the
    // window's own commands.
    auto note = [this](const std::string& text) { Note(text); };
    m_pAssistant = std::make_unique<CQuorvaneAssistantActions>(m_ctl, static_cast<CQuorvaneTuningServices&>(*this),
                                                               static_cast<IQuorvaneAssistantHost&>(*this), note);
    m_pHotkeys = std::make_unique<CQuorvaneHotkeyActions>(GetHwnd(), m_ctl, m_monitoring, note);
    // The hotkey fields of the settings window take keys that would otherwise fire actions.
    m_pHotkeys->SetSettingsOpenQuery([this] { return m_settings.IsOpen(); });
    // The hotkey handler is told whether the skin has ten slot buttons; if it fails to start the
    // window still comes up, with only a warning.
    if (!m_pHotkeys->Start(m_ctl.HasTenSlots()))
        m_pApp->ShowMessage("Failed to initialize hotkey handler, global hotkeys will not function properly!",
                            MB_OK | MB_ICONWARNING);
}

void CQuorvaneWnd::ShowOSD(BOOL show) {
    // The OSD is shown or hidden through the monitoring object's requests to the statistics
    // server.
    CQuorvaneServerRequests& server = m_monitoring.GetServerRequests();
    if (show)
        server.ShowOSD();
    else
        server.HideOSD();
}

BOOL CQuorvaneWnd::SwitchSkin(const std::string& file) {
    // The new skin is loaded into a separate object; if loading or the format check fails the
    // current skin stays in use untouched.
    auto skin = std::make_unique<CSkin>();
    skin->SetPath((m_pApp->GetInstallDir() + "\\Skins").c_str());
    if (!skin->Load(file.c_str()) || !skin->IsSupportedFormat())
        return FALSE;
    // Swap rebuilds every control from the new skin: nothing changes when it lacks the window.
    if (!Swap(GetWndName(), skin.get()))
        return FALSE;
    m_pSwitchedSkin.swap(skin); // a skin switched to earlier goes now that nothing uses it
    // Swap replaced the controls, so every cached control pointer from the old skin is looked up
    // again before anything uses it.
    BindControls();
    // The rebuilt controls must be told again whether the graphs panel is attached.
    m_monitoring.OnMonitoringAttachChanged(m_monitoring.GetMonitoringWnd().IsAttached());
    Refresh();
    RedrawWindow(GetHwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN);
    return TRUE;
}

// The executable's icon on the taskbar button and in Alt+Tab; shared icons are not destroyed.
void CQuorvaneWnd::SetProgramIcon() {
    HINSTANCE module = GetModuleHandleA(nullptr);
    // Resource 1 is loaded once at the system's big icon size and once at its small size;
    // LR_SHARED lets the system own the icons.
    const struct {
        WPARAM which;
        int cx, cy;
    } sizes[] = {{ICON_BIG, SM_CXICON, SM_CYICON}, {ICON_SMALL, SM_CXSMICON, SM_CYSMICON}};
    for (const auto& s : sizes) {
        HANDLE icon = LoadImageA(module, MAKEINTRESOURCEA(1), IMAGE_ICON, GetSystemMetrics(s.cx),
                                 GetSystemMetrics(s.cy), LR_SHARED);
        if (icon)
            SendMessageA(GetHwnd(), WM_SETICON, s.which, reinterpret_cast<LPARAM>(icon));
    }
}

void CQuorvaneWnd::UpdateProgramTrayIcon() {
    // The program's own tray icon is wanted only while the window is hidden, and in single-icon
    // mode only while no monitoring source shows an icon of its own.
    BOOL want = !IsWindowVisible(GetHwnd()) &&
                !(GetSettingInt(QvSetting::SingleTrayIconMode) && m_monitoring.GetTrayIcons().GetCount() > 0);
    // Nothing is sent to the shell when the icon's state already matches the wish.
    if (want == m_bProgramTrayIcon)
        return;
    if (!want) {
        RemoveProgramTrayIcon();
        return;
    }
    NOTIFYICONDATAA nid = {};
    nid.cbSize = sizeof nid;
    nid.hWnd = GetHwnd();
    nid.uID = 0xFFFF; // apart from the sources' icons, numbered from 0
    nid.uFlags = NIF_ICON | NIF_MESSAGE | NIF_TIP;
    nid.uCallbackMessage = QV_MSG_TRAY;
    nid.hIcon = (HICON)LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(1), IMAGE_ICON,
                                  GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), LR_SHARED);
    lstrcpynA(nid.szTip, ProgramTrayTip().c_str(), sizeof nid.szTip);
    // The flag records whether the add succeeded, so a failed add is tried again on the next call.
    m_bProgramTrayIcon = Shell_NotifyIconA(NIM_ADD, &nid);
}

std::string CQuorvaneWnd::ProgramTrayTip() {
    // The tip is "Quorvane" alone, or "Quorvane" with the active application-profile rule on a
    // second line; lstrcpynA cuts it to the size of szTip.
    std::string rule = m_monitoring.GetAppProfiles().GetActiveRuleText();
    return rule.empty() ? std::string("Quorvane") : "Quorvane\n" + rule;
}

void CQuorvaneWnd::RefreshProgramTrayTip() {
    // Only the tip text is changed, and only while the program's icon is present.
    if (!m_bProgramTrayIcon)
        return;
    NOTIFYICONDATAA nid = {};
    nid.cbSize = sizeof nid;
    nid.hWnd = GetHwnd();
    nid.uID = 0xFFFF;
    nid.uFlags = NIF_TIP;
    lstrcpynA(nid.szTip, ProgramTrayTip().c_str(), sizeof nid.szTip);
    Shell_NotifyIconA(NIM_MODIFY, &nid);
}

void CQuorvaneWnd::RemoveProgramTrayIcon() {
    if (!m_bProgramTrayIcon)
        return;
    // The icon is named for deletion by the same window and identifier it was added with.
    NOTIFYICONDATAA nid = {};
    nid.cbSize = sizeof nid;
    nid.hWnd = GetHwnd();
    nid.uID = 0xFFFF;
    Shell_NotifyIconA(NIM_DELETE, &nid);
    m_bProgramTrayIcon = FALSE;
}

void CQuorvaneWnd::BindControls() {
    // Each binding looks up its slider and text by name; controls the skin lacks stay null and are
    // skipped wherever they are used.
    for (SLIDER_BINDING& b : m_sliders) {
        b.pSlider = GetSlider(b.lpSlider);
        b.pText = GetText(b.lpText);
        if (b.pSlider) {
            b.pSlider->SetStep(1);
            b.pSlider->SetPage(10);
        }
    }
    m_pFanSlider = GetSlider("SLIDER_FAN_SPEED");
    m_pFanText = GetText("TEXT_FAN_SPEED");
    if (m_pFanSlider) {
        m_pFanSlider->SetStep(1);
        m_pFanSlider->SetPage(10);
    }
    // Ten slot buttons need every one of them in the skin.
    bool ten = true;
    for (int i = 0; i < QV_PROFILE_SLOTS; i++) {
        char name[32];
        snprintf(name, sizeof name, "BUTTON_PROFILE%d", QvSlotFromButtonIndex(i) % 10);
        ten = ten && GetButton(name);
    }
    m_ctl.SetTenSlots(ten);
    // These buttons do not toggle themselves: Refresh presses them from the controller's state.
    for (const char* name : {"BUTTON_LINK", "BUTTON_LINK_THERMAL", "BUTTON_PRIORITIZE", "BUTTON_SYNC",
                             "BUTTON_FAN_SYNC", "BUTTON_FAN_AUTO", "BUTTON_LOCK", "BUTTON_SAVE", "BUTTON_GPU_PAGE"})
        if (CSkinnedButton* b = GetButton(name))
            b->SetCheckbox(FALSE); // the window keeps the state and presses the button itself
}

// ---- drawing the state -----------------------------------------------------------------------

int CQuorvaneWnd::ActiveControl(const SLIDER_BINDING& b) {
    // The absolute control wins; the offset control is used only when the absolute one is
    // unsupported, and -1 means neither is. A card without absolute core clock but with its boost
    // offset gets the boost control.
    const CQuorvaneContext& ctx = m_ctl.Context();
    if (QvControl(ctx, b.absolute).bSupported)
        return b.absolute;
    if (b.offset >= 0 && QvControl(ctx, (QUORVANE_CONTROL_ID)b.offset).bSupported)
        return b.offset;
    return -1;
}

int CQuorvaneWnd::Scale(QUORVANE_CONTROL_ID id) const {
    // Clock values are kept 1000 times finer than slider positions: a range of 300000 to 1500000
    // shows as 300 to 1500, integer division dropping any remainder.
    switch (id) {
    case QV_CONTROL_CORE_CLOCK:
    case QV_CONTROL_CORE_CLOCK_BOOST:
    case QV_CONTROL_SHADER_CLOCK:
    case QV_CONTROL_MEMORY_CLOCK:
    case QV_CONTROL_MEMORY_CLOCK_BOOST:
    case QV_CONTROL_PIXEL_CLOCK:
        return 1000; // sliders move in MHz
    default:
        return 1;
    }
}

void CQuorvaneWnd::RefreshSlider(SLIDER_BINDING& b, BOOL bPosition) {
    // A slider is live only with a supported control, a selected GPU and at least one GPU;
    // otherwise it is disabled and its text emptied.
    int id = ActiveControl(b);
    bool present = id >= 0 && m_ctl.GetCurrentGpu() >= 0 && m_halAdapter.GetGpuCount() > 0;
    if (b.pSlider) {
        b.pSlider->Enable(present);
        if (present) {
            const QUORVANE_CONTROL_DESC& c = QvControl(m_ctl.Context(), (QUORVANE_CONTROL_ID)id);
            int scale = Scale((QUORVANE_CONTROL_ID)id);
            b.pSlider->SetRange(c.nMin / scale, c.nMax / scale, FALSE);
            b.pSlider->SetMarker(c.nDefault / scale);
            // bPosition FALSE leaves the slider where the user holds it while its range and marker
            // are still updated.
            if (bPosition)
                b.pSlider->SetPos(c.nPending / scale);
        }
    }
    if (b.pText) {
        // A skin with a unit label beside the text gets the number alone, and the label the unit.
        std::string unitName = std::string("UNIT_") + (b.lpText + 5);
        CSkinnedText* pUnit = GetText(unitName.c_str());
        b.pText->Enable(present);
        if (present) {
            const QUORVANE_CONTROL_DESC& c = QvControl(m_ctl.Context(), (QUORVANE_CONTROL_ID)id);
            // The value carries its unit only when the skin has no separate unit label.
            b.pText->SetText(QvFormatControlValue((QUORVANE_CONTROL_ID)id, c, pUnit == nullptr).c_str());
            if (pUnit)
                pUnit->SetText(QvControlUnit((QUORVANE_CONTROL_ID)id, c));
        } else {
            b.pText->SetText("");
        }
    }
}

void CQuorvaneWnd::RefreshFan() {
    CQuorvaneContext& ctx = m_ctl.Context();
    // Without fan support or fans, f stays null: the slider is disabled, its text emptied and its
    // range left as it was.
    bool present = ctx.bFanSupported && ctx.nFanCount > 0;
    const QUORVANE_FAN_DESC* f = present ? &ctx.fans[m_ctl.GetCurrentFan()] : nullptr;
    if (m_pFanSlider) {
        // While the card drives the current fan automatically the slider is disabled.
        m_pFanSlider->Enable(present && !f->bAutoPending);
        if (f) {
            m_pFanSlider->SetRange(f->nMin, f->nMax, FALSE);
            m_pFanSlider->SetPos(f->nPending);
        }
    }
    if (m_pFanText)
        m_pFanText->SetText(f ? QvFormatFanSpeed(*f, GetText("UNIT_FAN_SPEED") == nullptr).c_str() : "");
    // Fan buttons appear only with more than one fan and only up to the fan count: two fans show
    // BUTTON_FAN1 and BUTTON_FAN2; all are disabled while fans are synchronized.
    for (int i = 0; i < 4; i++) {
        char name[32];
        snprintf(name, sizeof name, "BUTTON_FAN%d", i + 1);
        QUORVANE_BUTTON_STATE s;
        s.visible = present && ctx.nFanCount > 1 && i < ctx.nFanCount;
        s.enabled = s.visible && !m_ctl.GetFanSync();
        s.pressed = i == m_ctl.GetCurrentFan();
        SetButton(GetButton(name), s);
    }
    QUORVANE_BUTTON_STATE sync;
    sync.visible = true;
    sync.enabled = present && ctx.nFanCount > 1;
    sync.pressed = m_ctl.GetFanSync() != 0;
    SetButton(GetButton("BUTTON_FAN_SYNC"), sync);
    QUORVANE_BUTTON_STATE automatic;
    automatic.visible = true;
    automatic.enabled = present;
    automatic.pressed = f && f->bAutoPending;
    SetButton(GetButton("BUTTON_FAN_AUTO"), automatic);
}

void CQuorvaneWnd::RefreshTexts() {
    CHAL& hal = m_hal;
    // Device and driver texts come from the hardware object's current state; with no GPU the
    // device text says so and the driver text is empty.
    int count = hal.GetGpuCount();
    if (CSkinnedText* t = GetText("TEXT_DEVICE"))
        t->SetText(count > 0 ? hal.GetDeviceStrEx() : "No GPU detected");
    if (CSkinnedText* t = GetText("TEXT_DRIVER")) {
        std::string driver = count > 0 ? hal.GetDriverStr(0) : "";
        t->SetText(driver.empty() ? "" : ("Driver " + driver).c_str());
    }
    QUORVANE_GPU_BUTTONS buttons = m_ctl.GpuButtons();
    for (int i = 0; i < QV_MAX_GPU_BUTTONS; i++) {
        char name[32];
        snprintf(name, sizeof name, "BUTTON_GPU%d", i + 1);
        SetButton(GetButton(name), buttons.gpu[i]);
        snprintf(name, sizeof name, "INDICATOR_SRC_SYNC_GPU%d", i + 1);
        SetIndicator(*this, name, buttons.syncLit[i]);
        snprintf(name, sizeof name, "IND_SYNC_GPU%d", i + 1);
        if (CSkinnedIndicator* ind = GetIndicator(name))
            ind->Show(buttons.gpu[i].visible);
        // The name texts are numbered from 0 while the buttons and sync indicators are numbered
        // from 1.
        snprintf(name, sizeof name, "TEXT_GPU%d", i);
        if (CSkinnedText* t = GetText(name)) {
            t->Show(buttons.gpu[i].visible);
            t->Enable(buttons.nameEnabled[i]);
            if (i < count) {
                std::string desc = hal.GetDeviceStrEx();
                DWORD vendor = hal.GetVendorId(i);
                std::string family;
                // Descriptions are per selected GPU: read the others quickly and come back.
                if (i != hal.GetSelectedGpu()) {
                    int selected = hal.GetSelectedGpu();
                    // The fast selection is undone right after the two reads, so the rest of the
                    // program keeps its selected GPU.
                    hal.SelectGpuFast(i);
                    desc = hal.GetDeviceStrEx();
                    family = hal.GetCoreFamilyStr();
                    hal.SelectGpuFast(selected);
                } else {
                    family = hal.GetCoreFamilyStr();
                }
                t->SetText(QvShortenGpuName(desc, vendor, family).c_str());
            }
        }
    }
    SetButton(GetButton("BUTTON_GPU_PAGE"), buttons.page);
}

void CQuorvaneWnd::Refresh() {
    // m_bRefreshing makes a nested call return at once; drawing is held off so the controls
    // repaint together at the end.
    if (!GetHwnd() || m_bRefreshing)
        return;
    m_bRefreshing = TRUE;
    EnableRedraw(FALSE);
    for (SLIDER_BINDING& b : m_sliders)
        RefreshSlider(b, TRUE);
    RefreshFan();
    RefreshTexts();

    const CQuorvaneContext& ctx = m_ctl.Context();
    const QUORVANE_TUNING_STATE& s = m_ctl.Tuner().StateConst();
    bool gpu = m_halAdapter.GetGpuCount() > 0;
    QUORVANE_BUTTON_STATE link;
    link.visible = true;
    // Link is usable only when core and shader clocks are both supported and the context reports
    // the shader clock as unlinked.
    link.enabled = QvControl(ctx, QV_CONTROL_CORE_CLOCK).bSupported &&
                   QvControl(ctx, QV_CONTROL_SHADER_CLOCK).bSupported && ctx.bShaderClockControlUnlinked;
    link.pressed = s.link != 0;
    SetButton(GetButton("BUTTON_LINK"), link);
    SetIndicator(*this, "INDICATOR_SRC_LINK", m_ctl.IsShaderClockLinked() != 0);
    QUORVANE_BUTTON_STATE linkThermal;
    linkThermal.visible = true;
    linkThermal.enabled =
        QvControl(ctx, QV_CONTROL_POWER_LIMIT).bSupported && QvControl(ctx, QV_CONTROL_THERMAL_LIMIT).bSupported;
    linkThermal.pressed = s.linkThermal != 0;
    SetButton(GetButton("BUTTON_LINK_THERMAL"), linkThermal);
    QUORVANE_BUTTON_STATE prioritize;
    prioritize.visible = true;
    prioritize.enabled = ctx.thermalPrioritize.bSupported;
    prioritize.pressed = ctx.thermalPrioritize.nPending != 0;
    SetButton(GetButton("BUTTON_PRIORITIZE"), prioritize);
    QUORVANE_BUTTON_STATE sync;
    sync.visible = true;
    // Synchronizing GPUs needs at least two of them.
    sync.enabled = m_halAdapter.GetGpuCount() > 1;
    sync.pressed = s.sync != 0;
    SetButton(GetButton("BUTTON_SYNC"), sync);

    QUORVANE_BUTTON_STATE slots[QV_PROFILE_SLOTS], save, startup, lock;
    m_ctl.ProfileButtons(slots, save, startup, lock);
    for (int i = 0; i < QV_PROFILE_SLOTS; i++) {
        char name[32];
        snprintf(name, sizeof name, "BUTTON_PROFILE%d", QvSlotFromButtonIndex(i));
        SetButton(GetButton(name), slots[i]);
    }
    SetButton(GetButton("BUTTON_SAVE"), save);
    // The startup button's pressed state comes from the remember-settings setting, whatever the
    // controller's slot buttons say.
    startup.pressed = m_ctl.IsRememberSettings() != 0;
    SetButton(GetButton("BUTTON_STARTUP"), startup);
    SetButton(GetButton("BUTTON_LOCK"), lock);
    SetIndicator(*this, "INDICATOR_SRC_SAVE", m_ctl.Slots().IsSaveMode());
    QUORVANE_BUTTON_STATE plain;
    plain.visible = true;
    // Defaults and Apply need only a detected GPU.
    plain.enabled = gpu;
    SetButton(GetButton("BUTTON_DEFAULTS"), plain);
    SetButton(GetButton("BUTTON_APPLY"), plain);
    EnableRedraw(TRUE);
    m_bRefreshing = FALSE;
}

// ---- input -----------------------------------------------------------------------------------

void CQuorvaneWnd::OnControlNotify(CSkinnedControl* pControl, UINT uCode) {
    std::string name = pControl->GetName();
    // Changes while dragging and at the end take the same path, so values follow the slider live.
    if (uCode == SKIN_NOTIFY_POS_CHANGING || uCode == SKIN_NOTIFY_POS_CHANGED) {
        if (pControl == m_pFanSlider) {
            // The fan text is redrawn at once from the current fan's pending speed; the rest of
            // the window waits for the next refresh.
            m_ctl.OnFanSpeedChanged(m_pFanSlider->GetPos());
            if (m_pFanText)
                m_pFanText->SetText(
                    QvFormatFanSpeed(m_ctl.Context().fans[m_ctl.GetCurrentFan()], GetText("UNIT_FAN_SPEED") == nullptr)
                        .c_str());
            return;
        }
        for (SLIDER_BINDING& b : m_sliders) {
            if (b.pSlider != pControl)
                continue;
            int id = ActiveControl(b);
            // A slider whose controls are all unsupported ignores the move.
            if (id < 0)
                return;
            // The position is scaled back up: a core clock slider at 1250 reports 1250000.
            m_ctl.OnControlChanged((QUORVANE_CONTROL_ID)id, b.pSlider->GetPos() * Scale((QUORVANE_CONTROL_ID)id));
            // The moved slider keeps its position; texts and linked sliders follow while dragging.
            for (SLIDER_BINDING& other : m_sliders)
                RefreshSlider(other, &other != &b);
            return;
        }
        CSkinnedWnd::OnControlNotify(pControl, uCode);
        return;
    }
    if (uCode != SKIN_NOTIFY_CLICK) {
        CSkinnedWnd::OnControlNotify(pControl, uCode);
        return;
    }
    const QUORVANE_TUNING_STATE& s = m_ctl.Tuner().StateConst();
    if (name == "BUTTON_APPLY") {
        m_ctl.Apply();
        RequestFanReadback();
        m_curves.OnFanSettingsApplied(); // the fan curve takes the fans back on its next step
        Note("apply");
    } else if (name == "BUTTON_LINK") {
        m_ctl.SetLink(!s.link);
    } else if (name == "BUTTON_LINK_THERMAL") {
        m_ctl.SetLinkThermal(!s.linkThermal);
    } else if (name == "BUTTON_SYNC") {
        m_ctl.SetSync(!s.sync);
    } else if (name == "BUTTON_PRIORITIZE") {
        m_ctl.SetThermalPrioritize(!m_ctl.Context().thermalPrioritize.nPending);
        Refresh();
    } else if (name == "BUTTON_FAN_SYNC") {
        m_ctl.SetFanSync(!m_ctl.GetFanSync());
    } else if (name == "BUTTON_FAN_AUTO") {
        const CQuorvaneContext& ctx = m_ctl.Context();
        // With no fans the auto button does nothing.
        if (ctx.nFanCount > 0)
            m_ctl.SetFanAuto(!ctx.fans[m_ctl.GetCurrentFan()].bAutoPending);
    } else if (name.rfind("BUTTON_FAN", 0) == 0 && name.size() == 11 && name[10] >= '1' && name[10] <= '4') {
        m_ctl.SelectFan(name[10] - '1');
    } else if (name == "BUTTON_GPU_PAGE") {
        m_ctl.SetGpuPage(m_ctl.GetGpuPage() ? 0 : 1);
    } else if (name.rfind("BUTTON_GPU", 0) == 0 && name.size() == 11 && name[10] >= '1' && name[10] <= '8') {
        // BUTTON_GPU1 to BUTTON_GPU8 select GPUs 0 to 7; BUTTON_GPU_PAGE is longer than 11
        // characters and never reaches this test.
        m_ctl.SelectGpu(name[10] - '1', TRUE);
    } else if (name.rfind("BUTTON_PROFILE", 0) == 0 && name.size() == 15 && isdigit((unsigned char)name[14])) {
        // The single digit after BUTTON_PROFILE goes to the controller as the slot number, 0 to 9.
        m_ctl.OnSlotButton(name[14] - '0');
    } else if (name == "BUTTON_SAVE") {
        m_ctl.OnSaveButton();
    } else if (name == "BUTTON_LOCK") {
        m_ctl.ToggleLock();
    } else if (name == "BUTTON_DEFAULTS") {
        m_ctl.Defaults();
    } else if (name == "BUTTON_STARTUP") {
        // The setting is flipped first and the controller reloads settings, so the startup button
        // shows the new value after the refresh.
        SetSettingInt(QvSetting::RememberSettings, m_ctl.IsRememberSettings() ? 0 : 1);
        m_ctl.LoadSettings();
        Refresh();
    } else if (name == "BUTTON_FAN_CURVE") {
        m_curves.ToggleFanWindow();
        Note("fan curve");
    } else if (name == "BUTTON_SHOW_VOLTAGE_FREQUENCY_EDITOR") {
        m_curves.ToggleVoltageFrequencyEditor();
        Note("vf editor");
    } else if (name == "BUTTON_SETUP") {
        OpenDialog(QV_DIALOG_SETTINGS, 0);
    } else {
        CSkinnedWnd::OnControlNotify(pControl, uCode);
    }
}

bool CQuorvaneWnd::OnKey(UINT vk) {
    // The high bit of GetKeyState is set while the key is down.
    bool ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
    bool alt = (GetKeyState(VK_MENU) & 0x8000) != 0;
    bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    // Plain keys belong to a focused control (a slider's arrows, a digit typed into a text);
    // combinations with Ctrl or Alt and F5 are the window's.
    if (GetFocusControl() && !ctrl && !alt && vk != VK_F5)
        return false;
    return m_ctl.OnKey(vk, ctrl, alt, shift);
}

static_assert(QV_MSG_HOTKEY_REPORT > QV_TRAY_ICON_MESSAGE_BASE + QV_TRAY_ICON_MESSAGE_SPAN ||
                  QV_MSG_HOTKEY_REPORT < QV_TRAY_ICON_MESSAGE_BASE,
              "hotkey reports must not fall into the tray icons' callback range");

LRESULT CQuorvaneWnd::WindowProc(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    // A monitoring source's tray icon: a left click opens the monitoring settings page. Icon 1's
    // callback number is also the language reload's: only mouse notifications are the icons'.
    BOOL mouse = lParam >= WM_MOUSEFIRST && lParam <= WM_MOUSELAST;
    // Icon callbacks are numbered from the base by icon identifier; a non-mouse message in this
    // range falls through to the switch, which lets the language reload through.
    if (uMsg >= QV_TRAY_ICON_MESSAGE_BASE && uMsg <= QV_TRAY_ICON_MESSAGE_BASE + QV_TRAY_ICON_MESSAGE_SPAN && mouse) {
        // With a single icon, a source's icon stands for the hidden window too.
        if (lParam == WM_LBUTTONUP && !IsWindowVisible(GetHwnd()) && GetSettingInt(QvSetting::SingleTrayIconMode))
            return WindowProc(QV_MSG_TRAY, 0, WM_LBUTTONUP);
        if (lParam == WM_LBUTTONUP) { // through WM_COMMAND, like the page commands of the tray menu
            // The page opens with the clicked icon's source selected.
            const QUORVANE_TRAY_ICON* icon = m_monitoring.GetTrayIcons().FindById(uMsg - QV_TRAY_ICON_MESSAGE_BASE);
            // The clicked source is kept for the page command posted below, which consumes it; a
            // missing icon leaves it empty.
            m_trayClickSource = icon ? icon->szSourceName : "";
            PostMessageA(GetHwnd(), WM_COMMAND, QV_CMD_PROPERTY_PAGE + 2, 0);
        }
        return 0;
    }
    switch (uMsg) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        if (OnKey((UINT)wParam))
            return 0;
        break;
    case WM_COMMAND:
        if (LOWORD(wParam) == QV_CMD_EXIT && m_settings.IsOpen()) {
            // The settings window's modal loop would take the quit message: close it as Cancel
            // does and exit once the main loop runs again.
            m_settings.Close();
            PostMessageA(GetHwnd(), WM_COMMAND, QV_CMD_EXIT, 0);
            return 0;
        }
        if (LOWORD(wParam) == QV_CMD_EXIT) {
            Note("exit");
            SaveWindowPlacement();
            m_curves.OnExit(); // while the editor still exists: it saves its placement
            SaveBitmapCache();
            PostQuitMessage(0);
            return 0;
        }
        // Commands 40100 to 40199 open settings pages, the page number being the offset from the
        // base.
        if (LOWORD(wParam) >= QV_CMD_PROPERTY_PAGE && LOWORD(wParam) < QV_CMD_PROPERTY_PAGE + 100) {
            // The settings window is modal: the request is noted before it opens, so that requests
            // arriving while it is open are noted after it, in the order they came.
            Note("page " + std::to_string(LOWORD(wParam) - QV_CMD_PROPERTY_PAGE));
            std::string clicked;
            // Swapping empties the stored source, so it applies to one page command only.
            clicked.swap(m_trayClickSource);
            // Only page 2, reached from a source's icon, opens with that source selected; any
            // other page, or a source no longer in the cycle, goes to the controller.
            CQuorvaneMonitoringSource* source = LOWORD(wParam) == QV_CMD_PROPERTY_PAGE + 2 && !clicked.empty()
                                                    ? m_monitoring.GetCycle().GetSources().FindByName(clicked.c_str())
                                                    : nullptr;
            if (source) {
                Note("monitoring page source " + clicked);
                m_monitoring.OpenMonitoringProperties(source);
            } else {
                m_ctl.OnCommand(LOWORD(wParam));
            }
            return 0;
        }
        // Every other command goes to the controller; TRUE means it was handled and is recorded.
        if (m_ctl.OnCommand(LOWORD(wParam))) {
            UINT id = LOWORD(wParam);
            if (id == QV_CMD_REFRESH)
                Note("refresh");
            else if (id >= QV_CMD_PROFILE)
                Note("profile " + std::to_string(id - QV_CMD_PROFILE));
            return 0;
        }
        break;
    case WM_POWERBROADCAST:
        // The monitoring cycle pauses across a suspend and resumes on either resume notification.
        if (wParam == PBT_APMSUSPEND)
            m_monitoring.GetCycle().SetSuspended(TRUE);
        else if (wParam == PBT_APMRESUMESUSPEND || wParam == PBT_APMRESUMEAUTOMATIC)
            m_monitoring.GetCycle().SetSuspended(FALSE);
        m_ctl.OnPowerBroadcast((UINT)wParam);
        // After the pre-suspend settings are back: the next cycle applies the 2D or 3D slot anew.
        if (wParam == PBT_APMRESUMESUSPEND || wParam == PBT_APMRESUMEAUTOMATIC)
            m_monitoring.ResetAutoProfiles();
        // TRUE grants the power request.
        return TRUE;
    case QV_MSG_HOTKEY_REPORT:
        if (m_pHotkeys)
            m_pHotkeys->OnReport((DWORD)wParam);
        return 0;
    case WM_COPYDATA:
        if (m_pAssistant && m_pAssistant->OnCopyData(reinterpret_cast<const COPYDATASTRUCT*>(lParam)))
            return TRUE;
        break;
    case WM_TIMER:
        OnTimer(wParam);
        return 0;
    case WM_SHOWWINDOW:
        // The refresh is posted rather than run here, so it happens once the window is visible.
        if (wParam && m_bTelemetryStale)
            PostMessageA(GetHwnd(), QV_MSG_REFRESH_TELEMETRY, 0, 0); // once the window is visible
        break;
    case QV_MSG_REFRESH_TELEMETRY:
        // A refresh that is no longer stale, because one already ran, is skipped.
        if (m_bTelemetryStale)
            RefreshTelemetry();
        return 0;
    case QV_MSG_TRAY:
        if (lParam == WM_LBUTTONUP) {
            ::ShowWindow(GetHwnd(), SW_RESTORE);
            SetForegroundWindow(GetHwnd());
            RemoveProgramTrayIcon();
            Note("restore");
        }
        return 0;
    case QV_MSG_RELOAD_LANGUAGE:
        m_pApp->ReloadLanguage();
        Note("language");
        return 0;
    case WM_ENDSESSION:
        // When the session really ends, state is saved and the hardware and driver are released
        // here, since the process may end without returning to the message loop.
        if (wParam) {
            Note("endsession");
            SaveWindowPlacement();
            SaveBitmapCache();
            m_monitoringTimer.Kill();
            m_curves.OnExit();
            Destroy();
            m_pApp->GetHAL().Uninit();
            GetDoskorDriver().Uninit();
        }
        return 0;
    case WM_CLOSE:
        // With send-to-tray on, closing only hides the window, which then gets its tray icon.
        if (GetSettingInt(QvSetting::SendToTrayOnClose)) {
            ShowWindow(FALSE);
            return 0;
        }
        SaveWindowPlacement();
        m_monitoringTimer.Kill();
        m_curves.OnExit(); // before the owned editor goes with this window
        DestroyWindow(GetHwnd());
        return 0;
    // Teardown order repeats the destructor's: the hotkey watcher stops before the timer and
    // monitoring, and the message falls through to the skinned window.
    case WM_DESTROY:
        RemoveProgramTrayIcon();
        m_pHotkeys.reset(); // the watcher's device is bound to this window
        m_monitoringTimer.Kill();
        m_monitoring.Stop();
        m_curves.OnExit();
        PostQuitMessage(0);
        break;
    default:
        if (m_curves.OnMessage(uMsg, wParam, lParam))
            return 0;
        // Each registered message is matched only when nonzero, so a failed registration never
        // matches message 0.
        if (uMsg == g_uKVOXInstalledMsg && uMsg) {
            // Answering Yes posts an exit command instead of quitting here, so the exit takes the
            // normal save path.
            if (m_pApp->ShowMessageID(159, MB_YESNO | MB_ICONQUESTION) == IDYES)
                PostMessageA(GetHwnd(), WM_COMMAND, QV_CMD_EXIT, 0);
            return 0;
        }
        if (uMsg == g_uCorvCmdNotificationMsg && uMsg) {
            Note("notification");
            if (m_pControlMemory)
                m_pControlMemory->OnNotification();
            return 0;
        }
        if (uMsg == g_uTaskbarCreatedMsg && uMsg) {
            // The shell lost every icon: add ours again.
            m_bProgramTrayIcon = FALSE;
            UpdateProgramTrayIcon();
            return 0;
        }
        break;
    }
    return CSkinnedWnd::WindowProc(uMsg, wParam, lParam);
}

void CQuorvaneWnd::OnTimer(UINT_PTR nIDEvent) {
    RunTimer(nIDEvent);
    // A slow pass must not leave a backlog: take every further tick off the queue and run each
    // of our handlers at most once more.
    std::vector<UINT_PTR> removed, others;
    MSG msg;
    while (PeekMessageA(&msg, GetHwnd(), WM_TIMER, WM_TIMER, PM_REMOVE)) {
        // PeekMessage hands out WM_QUIT whatever the filter: an exit asked for during the pass
        // must reach the message loop, not be taken for a timer.
        if (msg.message == WM_QUIT) {
            // The quit is posted again with its exit code, and draining stops.
            PostQuitMessage((int)msg.wParam);
            break;
        }
        // Every drained identifier is kept for the coalescing step; other identifiers are
        // collected once each, so a timer queued three times runs its base handler once.
        removed.push_back(msg.wParam);
        bool ours =
            msg.wParam == QV_TIMER_MONITORING || msg.wParam == QV_TIMER_FAN_CONTROL || msg.wParam == QV_TIMER_LCD;
        if (!ours && std::find(others.begin(), others.end(), msg.wParam) == others.end())
            others.push_back(msg.wParam);
    }
    for (UINT_PTR id : others)
        CSkinnedWnd::OnTimer(id);
    // Which of the program's handlers run again is decided from all drained ticks.
    for (UINT_PTR id : CQuorvaneMonitoringCycle::CoalescedTimers(removed))
        RunTimer(id);
}

void CQuorvaneWnd::RunTimer(UINT_PTR nIDEvent) {
    switch (nIDEvent) {
    case QV_TIMER_MONITORING:
        // The next tick is armed once the pass has ended, so the queue drains between passes.
        m_monitoringTimer.OnTick([this] {
            m_monitoring.OnPollTimer();
            UpdateProgramTrayIcon(); // a source's icon may have come or gone (single-icon mode)
        });
        break;
    case QV_TIMER_FAN_CONTROL:
        m_curves.OnTimer(nIDEvent);
        break;
    case QV_TIMER_LCD:
        m_monitoring.OnLCDTimer();
        break;
    default:
        CSkinnedWnd::OnTimer(nIDEvent);
        break;
    }
}

void CQuorvaneWnd::RefreshTelemetry() {
    // Texts nobody sees are brought up to date when the window shows again.
    m_bTelemetryStale = !IsWindowVisible(GetHwnd());
    if (m_bTelemetryStale)
        return;
    int gpu = m_hal.GetSelectedGpu();
    // A value as the source prints it, with its units; a dash while it has none.
    auto show = [&](const char* text, int id) {
        CSkinnedText* t = GetText(text);
        if (!t)
            return;
        // The frame rate belongs to the foreground application, not to a GPU.
        CQuorvaneMonitoringSource* s = m_monitoring.FindGpuSource(id, id == MONITORING_SOURCE_ID_FRAMERATE ? 0 : gpu);
        std::string value = "\x97";
        // A source with no value yet shows the dash; only a missing frame-rate source falls back
        // to the statistics server.
        if (s && s->GetLastValue() != MONITORING_NO_VALUE) {
            value = s->GetValueText() + " " + s->GetUnits();
        } else if (!s && id == MONITORING_SOURCE_ID_FRAMERATE) {
            // The frame-rate source is hidden by default: ask the statistics server directly.
            if (CQuorvaneStatisticsServerAccess* server = GetMonitoringEnvironment()->GetStatisticsServer()) {
                float fps = server->GetForegroundApplicationValue(0);
                if (fps != MONITORING_NO_VALUE) {
                    char text[32];
                    // The rate is rounded to a whole number: 59.6 shows as "60 FPS".
                    snprintf(text, sizeof text, "%.0f FPS", fps);
                    value = text;
                }
            }
        }
        t->SetText(value.c_str());
    };
    show("TEXT_MON_CORE_CLK", MONITORING_SOURCE_ID_CORE_CLOCK);
    show("TEXT_MON_MEMORY_CLK", MONITORING_SOURCE_ID_MEMORY_CLOCK);
    show("TEXT_MON_T_CORE", MONITORING_SOURCE_ID_GPU_TEMPERATURE);
    show("TEXT_MON_CORE_VOLTAGE", MONITORING_SOURCE_ID_GPU_VOLTAGE);
    show("TEXT_MON_T_MEM", MONITORING_SOURCE_ID_MEM_TEMPERATURE);
    show("TEXT_MON_T_VRM", MONITORING_SOURCE_ID_VRM_TEMPERATURE);
    show("TEXT_MON_FRAMERATE", MONITORING_SOURCE_ID_FRAMERATE);
}

void CQuorvaneWnd::ApplyAutoProfile(int slot) {
    // The notification appears only for slots 0 to 9 that hold a saved profile; the slot command
    // is sent for any non-negative slot.
    if (slot >= 0 && slot <= 9 && IsSlotSaved(slot)) {
        char text[64];
        std::string format = g_localizationManager.LoadStringA(49);
        // A localized text is used only when its format signature is a single integer conversion;
        // anything else falls back to the English text.
        if (CLocalizationManager::GetFormatSignature(format) != "%d ")
            format = "Profile %d applied";
        snprintf(text, sizeof text, format.c_str(), slot);
        Notify(text);
        m_monitoring.ShowMessage(49, "Profile %d applied", slot);
    }
    // The command is recorded only when the controller handled it.
    if (slot >= 0 && m_ctl.OnCommand(QV_WND_CMD_PROFILE + slot))
        Note("auto profile " + std::to_string(slot));
}

void CQuorvaneWnd::OnProfileSlotSaved(int slot) {
    Refresh();
    RepublishSharedMemory();
    // An automatic slot that was just saved is applied anew by the next monitoring cycle.
    if (m_monitoring.IsAutoProfileSlot(slot))
        m_monitoring.ResetAutoProfiles();
}

// ---- services --------------------------------------------------------------------------------

BOOL CQuorvaneWnd::LoadProfileAllGpus(LPCSTR section, BOOL apply) {
    // The application-profile tracker learns of the load before the profiles change.
    m_monitoring.GetAppProfiles().OnProfileLoad();
    return m_profiles.LoadProfileAllGpus(section, apply, nullptr, FALSE);
}

void CQuorvaneWnd::SaveProfileAllGpus(LPCSTR section, BOOL clear) {
    m_profiles.SaveProfileAllGpus(section, clear);
}

void CQuorvaneWnd::SaveProfileSlot(int slot, BOOL clear) {
    m_profiles.SaveProfileSlot(slot, clear);
}

BOOL CQuorvaneWnd::IsSlotSaved(int slot) {
    // A slot counts as saved once its slot file names its contents.
    std::string section = QvProfileSectionName(slot);
    CProfileFileOverride slotFile(section.c_str());
    return IsProfileKeyPresent("Settings", "ProfileContents") &&
           ::GetProfileInt("Settings", "ProfileContents", "0") != 0;
}

void CQuorvaneWnd::CaptureDefaults() {
    m_profiles.CaptureDefaults();
}

BOOL CQuorvaneWnd::CaptureGpuVoltageDefaults() {
    return m_hal.CaptureGpuVoltageDefaults();
}

BOOL CQuorvaneWnd::StopMonitoringTimer() {
    // The previous state is returned so the caller can restart the timer only if it was running.
    BOOL active = m_monitoringTimer.IsActive();
    m_monitoringTimer.Kill();
    return active;
}

void CQuorvaneWnd::StartMonitoringTimer() {
    // The period is read from the monitoring cycle each time, so a changed poll period takes
    // effect on the next call.
    DWORD period = CQuorvaneMonitoringCycle::GetPollPeriod();
    // The same period leaves a running timer alone.
    if (m_monitoringTimer.IsActive() && m_monitoringTimer.GetPeriod() == period)
        return;
    // Create is called for a timer not yet running or running with another period; the tick
    // arrives as WM_TIMER with the monitoring timer's identifier.
    m_monitoringTimer.Create((UINT)period, GetTimerRes(), GetHwnd(), WM_TIMER, QV_TIMER_MONITORING);
}

void CQuorvaneWnd::Notify(const std::string& text) {
    if (CSkinnedText* t = GetText("TEXT_STARTUP_PROFILE"))
        t->SetText(text.c_str());
    // Shown for a while; the monitoring cycle clears it once the deadline has passed.
    m_dwNotificationDeadline = (GetTickCount() + kNotificationMs) | 1;
    Note(text);
}

void CQuorvaneWnd::HideExpiredNotification(DWORD dwTick) {
    // The signed difference survives tick wrap: deadline 0xFFFFFF01 and tick 0x00000010 differ by
    // 0x10F, so the notification has expired.
    if (!m_dwNotificationDeadline || (LONG)(dwTick - m_dwNotificationDeadline) < 0)
        return;
    m_dwNotificationDeadline = 0;
    if (CSkinnedText* t = GetText("TEXT_STARTUP_PROFILE"))
        t->SetText("");
}

void CQuorvaneWnd::RelayTooltips() {
    HWND tip = GetTooltipHwnd();
    // Nothing is relayed while tooltips are off, the window is hidden or another window is under
    // the cursor.
    POINT pt;
    if (!tip || !AreTooltipsEnabled() || !IsWindowVisible(GetHwnd()) || !GetCursorPos(&pt) ||
        WindowFromPoint(pt) != GetHwnd())
        return;
    // A resting cursor sends no mouse messages: the tooltip learns of controls that appeared,
    // vanished or changed under it only through this relay.
    MSG msg = {};
    msg.hwnd = GetHwnd();
    msg.message = WM_MOUSEMOVE;
    msg.time = GetTickCount();
    msg.pt = pt;
    // The message carries screen coordinates in pt and client coordinates in lParam, as a real
    // mouse move would.
    ScreenToClient(GetHwnd(), &pt);
    msg.lParam = MAKELPARAM(pt.x, pt.y);
    SendMessageA(tip, TTM_RELAYEVENT, 0, (LPARAM)&msg);
}

void CQuorvaneWnd::RequestFanReadback() {
    // A negative delay counts as 0; the odd deadline keeps 0 meaning no readback due.
    m_dwFanReadbackDue = (GetTickCount() + (DWORD)std::max(0, GetSettingInt(QvSetting::FanSpeedReadbackDelay))) | 1;
}

void CQuorvaneWnd::ReadBackFans(DWORD dwTick) {
    CQuorvaneContext& ctx = m_ctl.Context();
    if (!ctx.bFanSupported || ctx.nFanCount <= 0 || m_halAdapter.GetGpuCount() <= 0)
        return;
    // A fan the card drives itself changes all the time: read it continuously while it is shown.
    // Otherwise read once, "FanSpeedReadbackDelay" after an apply, to show what the card took.
    BOOL continuous = FALSE;
    // Any fan in automatic mode switches every fan to continuous reading.
    for (int fan = 0; fan < ctx.nFanCount && fan < QV_MAX_FANS; fan++)
        continuous |= ctx.fans[fan].bAutoPending;
    if (continuous) {
        if (!IsWindowVisible(GetHwnd()))
            return;
    } else {
        // Without automatic fans one reading is taken once the deadline set by RequestFanReadback
        // has passed, and the deadline is then cleared.
        if (!m_dwFanReadbackDue || (LONG)(dwTick - m_dwFanReadbackDue) < 0)
            return;
        m_dwFanReadbackDue = 0;
    }
    BOOL changed = FALSE;
    for (int fan = 0; fan < ctx.nFanCount && fan < QV_MAX_FANS; fan++) {
        DWORD speed = 0;
        if (!m_hal.GetFanSpeed(fan, &speed))
            continue;
        QUORVANE_FAN_DESC& f = ctx.fans[fan];
        // A reading replaces the pending speed only when it differs and lies within the fan's
        // range, so an out-of-range value such as 0 on a 30..100 fan is ignored.
        if ((int)speed != f.nPending && (int)speed >= f.nMin && (int)speed <= f.nMax) {
            f.nPending = (int)speed;
            changed = TRUE;
        }
    }
    if (changed)
        RefreshFan();
}

void CQuorvaneWnd::LockLayeredUpdates(BOOL bLock) {
    if (bLock) {
        // Whether a lock was taken is remembered, so the unlock matches it even if layering
        // changes in between.
        m_bLayeredLocked = IsLayered();
        if (m_bLayeredLocked)
            LockUpdateLayeredWindow(TRUE);
    } else if (m_bLayeredLocked) {
        m_bLayeredLocked = FALSE;
        LockUpdateLayeredWindow(FALSE);
    }
}

void CQuorvaneWnd::FlushBitmapCache() {
    // The in-memory images and the file on disk both go, and the whole window repaints from the
    // skin.
    GetDIBCache().Flush();
    DeleteFileA(GetBitmapCachePath().c_str());
    InvalidateRect(GetHwnd(), nullptr, FALSE);
}

void CQuorvaneWnd::ShowWindow(BOOL show) {
    ::ShowWindow(GetHwnd(), show ? SW_SHOW : SW_HIDE);
    // Hiding the window adds the program's tray icon and showing it removes that icon.
    UpdateProgramTrayIcon();
    if (!show)
        Note("hide");
}

void CQuorvaneWnd::OpenDialog(QUORVANE_WND_DIALOG dialog, int param) {
    if (dialog == QV_DIALOG_VF_EDITOR) {
        m_curves.ToggleVoltageFrequencyEditor();
        return;
    }
    if (dialog == QV_DIALOG_SETTINGS) {
        // A negative page means the general page.
        m_settings.Open(param < 0 ? QV_SETTINGS_PAGE_GENERAL : param);
        return;
    }
    if (dialog == QV_DIALOG_INFO) {
        // The information text is also recorded, so the command log holds what was shown.
        std::string text = BuildInformationText();
        Note("info " + text);
        m_pApp->ShowMessage(text.c_str(), MB_OK | MB_ICONINFORMATION);
        return;
    }
    if (dialog == QV_DIALOG_EXTERNAL_APP) {
        // Edits the pending profile's external application; a profile save stores it.
        CQuorvaneContext& ctx = m_ctl.Context();
        QUORVANE_EXTERNAL_APP app;
        app.path = ctx.externalApp;
        app.args = ctx.externalAppCmdLine;
        app.priority = ctx.nExternalAppPriority;
        Note("external application dialog");
        // Only OK writes the edited values back into the pending profile; Cancel leaves the
        // context unchanged.
        if (CExternalAppDlg(app).DoModal(GetHwnd()) == IDOK) {
            ctx.externalApp = app.path;
            ctx.externalAppCmdLine = app.args;
            ctx.nExternalAppPriority = app.priority;
            Note("external application " + app.path + " " + app.args + " " + std::to_string(app.priority));
        }
    }
}

std::string CQuorvaneWnd::BuildInformationText() {
    std::string format = g_localizationManager.LoadStringA(20);
    // A pack's format must still take exactly two texts (no "*" width), or it is not printed with.
    std::string signature = CLocalizationManager::GetFormatSignature(format);
    // A localized format is kept only if its signature has exactly two spaces, two "s " entries
    // and none of the characters "*lhLIzjt"; anything else falls back to the English layout.
    size_t texts = 0;
    for (size_t at = 0; (at = signature.find("s ", at)) != std::string::npos; at += 2)
        texts++;
    if (texts != 2 || std::count(signature.begin(), signature.end(), ' ') != 2 ||
        signature.find_first_of("*lhLIzjt") != std::string::npos)
        format = "%-20s : %s";
    auto line = [&](const char* label, const std::string& text) {
        // Each line is cut at 599 characters.
        char buf[600];
        snprintf(buf, sizeof buf, format.c_str(), label, text.c_str());
        return std::string(buf) + "\n";
    };
    CHAL& hal = m_hal;
    int count = hal.GetGpuCount();
    std::string text = line("Graphics card", count > 0 ? hal.GetDeviceStrEx() : "not detected");
    text += line("Display driver", count > 0 ? hal.GetDriverStr(0) : "");
    DWORD version = CKVOXSharedMemory().GetServerVersion();
    char server[32];
    // The version holds major in the high word and minor in the low word: 0x00070003 prints as
    // "v7.3"; 0 means the server is not loaded.
    snprintf(server, sizeof server, "v%lu.%lu", (unsigned long)(version >> 16), (unsigned long)(version & 0xFFFF));
    text += line("Statistics server", version ? server : "is not loaded");
    // The detector's lines use the same checked format.
    text += m_monitoring.GetDetector().GetInformation(format.c_str());
    return text;
}

std::string CQuorvaneWnd::ExpandPathMacros(const std::string& text) {
    char buf[MAX_PATH];
    // Both directories become empty when their calls fail or their paths would not fit in the
    // buffer.
    std::string s = Replace(text, "%ABDir%", m_pApp->GetInstallDir());
    s = Replace(s, "%AB%", m_pApp->GetExePath());
    UINT n = GetSystemDirectoryA(buf, sizeof buf);
    s = Replace(s, "%SysDir%", n && n < sizeof buf ? buf : "");
    n = GetWindowsDirectoryA(buf, sizeof buf);
    s = Replace(s, "%WinDir%", n && n < sizeof buf ? buf : "");
    time_t now = time(nullptr);
    struct tm local;
    localtime_s(&local, &now);
    // The time uses dashes, with no slash or colon, characters Windows file names cannot hold.
    strftime(buf, sizeof buf, "%d-%m-%Y, %H-%M-%S", &local);
    return Replace(s, "%Time%", buf);
}

void CQuorvaneWnd::StartExternalApplication(const std::string& path, const std::string& args, int priority) {
    SHELLEXECUTEINFOA info = {};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.hwnd = GetHwnd();
    info.lpVerb = "open";
    info.lpFile = path.c_str();
    // An empty argument string is passed as null.
    info.lpParameters = args.empty() ? nullptr : args.c_str();
    info.nShow = SW_SHOWNORMAL;
    if (!ShellExecuteExA(&info))
        return;
    CAutoHandle process(info.hProcess);
    static const DWORD kClasses[] = {NORMAL_PRIORITY_CLASS, BELOW_NORMAL_PRIORITY_CLASS, IDLE_PRIORITY_CLASS,
                                     ABOVE_NORMAL_PRIORITY_CLASS, HIGH_PRIORITY_CLASS};
    // Priority 1 to 4 picks below normal, idle, above normal or high; 0 or any other value leaves
    // the class the process started with.
    if (process.IsValid() && priority > 0 && priority < (int)(sizeof kClasses / sizeof kClasses[0]))
        SetPriorityClass(process.Get(), kClasses[priority]);
}

int CQuorvaneWnd::GetModelInt(LPCSTR key, LPCSTR defaultText, DWORD percentBase) {
    return ::GetModelInt(key, defaultText, percentBase);
}

int CQuorvaneWnd::GetProfileValueInt(LPCSTR section, LPCSTR key, LPCSTR defaultText) {
    return ::GetProfileInt(section, key, defaultText);
}

void CQuorvaneWnd::PreLoadMultiGpuProfiles() {
    m_hal.PreLoadMultiGpuProfiles();
}

void CQuorvaneWnd::PostLoadMultiGpuProfiles() {
    m_hal.PostLoadMultiGpuProfiles();
}

BOOL CQuorvaneWnd::IsCaptureDefaultsRequested() {
    return m_pApp->GetHAL().m_bCaptureDefaultsRequested;
}

void CQuorvaneWnd::SaveWindowPlacement() {
    RECT rc;
    // A minimized window's rectangle is not stored; the controller's settings are saved either
    // way.
    if (GetHwnd() && !IsIconic(GetHwnd()) && GetWindowRect(GetHwnd(), &rc)) {
        SetSettingInt(QvSetting::WindowX, rc.left);
        SetSettingInt(QvSetting::WindowY, rc.top);
    }
    m_ctl.SaveSettings(FALSE);
}

// The main window's decoded and scaled skin images, kept beside the program.
std::string CQuorvaneWnd::GetBitmapCachePath() const {
    return m_pApp->GetInstallDir() + "\\mainwnd.dibcache";
}

BOOL CQuorvaneWnd::SaveBitmapCache() {
    return SaveDIBCache(GetBitmapCachePath().c_str());
}

void CQuorvaneWnd::Note(const std::string& command) {
    m_strLastCommand = command;
    char path[MAX_PATH];
    // The log file is named by an environment variable; an unset variable or a path that does not
    // fit in MAX_PATH leaves only m_strLastCommand updated.
    DWORD n = GetEnvironmentVariableA("QUORVANE_COMMAND_LOG", path, sizeof(path));
    if (n > 0 && n < sizeof(path)) {
        // Each command is appended as one CRLF-terminated line, the file being created if missing
        // and shared so other processes can read it while it is written.
        CAutoHandle file(CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
        if (file.IsValid()) {
            std::string line = command + "\r\n";
            DWORD written = 0;
            WriteFile(file.Get(), line.data(), DWORD(line.size()), &written, nullptr);
        }
    }
}
