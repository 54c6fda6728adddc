/*
 * Runs the settings window as a modal property sheet whose pages are CSettingsPage objects, and
 * routes each page's dialog messages back to its object. Open builds one PAGE_SLOT per shown page,
 * gives every page the same in-memory empty dialog template and blocks in PropertySheetA. A
 * file-scope pointer lets SheetCallback, which gets no context, store the sheet window in
 * m_hSheet. PageProc finds the slot through DWLP_USER and passes each message to OnPageMessage,
 * which fills pages on WM_INITDIALOG, enables Apply on edits, validates on leaving a page or
 * applying, and ORs each page's Apply result into m_applied. FlushApplied hands the collected
 * change bits to the host: after Apply through a posted message, after OK once the sheet is gone.
 */
#include "ui/settings/SettingsWnd.h"

#include <commctrl.h>
#include <prsht.h>

#include <algorithm>
#include <cmath>
#include <cstring>

const char* const CQuorvaneSettingsWnd::WINDOW_TITLE = "Quorvane settings";

namespace {

// Posted to a page during PSN_APPLY, so it is handled only after every page has received its own
// PSN_APPLY.
const UINT WM_QV_FLUSH_APPLIED = WM_APP + 0x51;

// The thread's open window, for the sheet callback that has no context.
CQuorvaneSettingsWnd* g_pOpening = nullptr;
// Points at m_hSheet of the window being opened, and is set only while PropertySheetA runs, so
// SheetCallback can store the sheet handle there.
HWND* g_pSheetHandle = nullptr;

// Entry p is the setting that decides whether page number p is shown; IsPageShown indexes it by
// page number.
const QvSetting kShowTab[QV_SETTINGS_PAGE_COUNT] = {
    QvSetting::ShowGeneralTab,       QvSetting::ShowFanTab,
    QvSetting::ShowMonitoringTab,    QvSetting::ShowOnScreenDisplayTab,
    QvSetting::ShowBenchmarkTab,     QvSetting::ShowScreenCaptureTab,
    QvSetting::ShowVideoCaptureTab,  QvSetting::ShowProfilesTab,
    QvSetting::ShowUserInterfaceTab, QvSetting::ShowApplicationProfilesTab,
};

// Unknown page numbers give nullptr, and Open skips those pages.
std::unique_ptr<CSettingsPage> CreatePage(int page, IQuorvaneSettingsHost& host) {
    switch (page) {
    case QV_SETTINGS_PAGE_GENERAL:
        return CreateGeneralPage(host);
    case QV_SETTINGS_PAGE_FAN:
        return CreateFanPage(host);
    case QV_SETTINGS_PAGE_MONITORING:
        return CreateMonitoringPage(host);
    case QV_SETTINGS_PAGE_OSD:
        return CreateOSDPage(host);
    case QV_SETTINGS_PAGE_BENCHMARK:
        return CreateBenchmarkPage(host);
    case QV_SETTINGS_PAGE_SCREEN_CAPTURE:
        return CreateScreenCapturePage(host);
    case QV_SETTINGS_PAGE_VIDEO_CAPTURE:
        return CreateVideoCapturePage(host);
    case QV_SETTINGS_PAGE_PROFILES:
        return CreateProfilesPage(host);
    case QV_SETTINGS_PAGE_USER_INTERFACE:
        return CreateUserInterfacePage(host);
    case QV_SETTINGS_PAGE_APPLICATION_PROFILES:
        return CreateApplicationProfilesPage(host);
    }
    return nullptr;
}

// An empty page dialog (controls are created by the page), in the shell dialog font.
std::vector<WORD> PageTemplate() {
    // DLGTEMPLATE is 18 bytes, so this starts as 9 zeroed WORDs; the variable-length parts after
    // it are appended as WORDs, with strings as UTF-16.
    std::vector<WORD> t(sizeof(DLGTEMPLATE) / sizeof(WORD), 0);
    DLGTEMPLATE* dlg = (DLGTEMPLATE*)t.data();
    // DS_SETFONT requires the point size and face name that follow the empty title; the page is a
    // child control of the sheet.
    dlg->style = DS_SETFONT | DS_SHELLFONT | DS_CONTROL | WS_CHILD | WS_CAPTION;
    dlg->cdit = 0;
    dlg->cx = 360;
    dlg->cy = 250;
    t.push_back(0); // no menu
    t.push_back(0); // default class
    t.push_back(0); // no title
    t.push_back(8); // point size
    // Each ASCII character of the face name is widened to one UTF-16 unit, and the name ends with
    // a zero WORD.
    for (const char* f = "MS Shell Dlg 2"; *f; f++)
        t.push_back((WORD)*f);
    t.push_back(0);
    return t;
}

// The accent darkened until it reads on the dialog face (contrast of at least 4.5:1), so that a
// light accent of a dark skin still works as text colour.
COLORREF ReadableOn(COLORREF text, COLORREF face) {
    // Relative luminance: each sRGB channel is linearised, then the channels are weighted 0.2126,
    // 0.7152 and 0.0722.
    auto luminance = [](COLORREF c) {
        auto channel = [](int v) {
            double x = v / 255.0;
            return x <= 0.03928 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(GetRValue(c)) + 0.7152 * channel(GetGValue(c)) + 0.0722 * channel(GetBValue(c));
    };
    double lf = luminance(face);
    // At most 20 steps, each scaling every channel to 85% with integer truncation. For example, a
    // channel of 255 goes 216, 183, 155 and so on, reaching 7 after 20 steps. If darkening never
    // reaches 4.5:1 (a dark face), the darkest colour is returned.
    for (int i = 0; i < 20; i++) {
        double lt = luminance(text);
        // The lighter luminance is divided by the darker, each plus 0.05, so the result does not
        // depend on which colour is lighter.
        double ratio = (std::max(lt, lf) + 0.05) / (std::min(lt, lf) + 0.05);
        if (ratio >= 4.5)
            break;
        text = RGB(GetRValue(text) * 85 / 100, GetGValue(text) * 85 / 100, GetBValue(text) * 85 / 100);
    }
    return text;
}

} // namespace

// Page numbers outside 0..QV_SETTINGS_PAGE_COUNT-1 count as hidden.
BOOL CQuorvaneSettingsWnd::IsPageShown(int page) {
    return page >= 0 && page < QV_SETTINGS_PAGE_COUNT && GetSettingInt(kShowTab[page]) != 0;
}

void CQuorvaneSettingsWnd::Open(int page, int param) {
    // When already open, the sheet switches to the slot with that page number. Select is called at
    // once only when param is set and the page window exists; otherwise param is kept in
    // m_pendingParam. The window is then brought forward and Open returns at once.
    if (m_hSheet) {
        for (size_t i = 0; i < m_slots.size(); i++)
            if (m_slots[i]->page == page) {
                PropSheet_SetCurSel(m_hSheet, nullptr, (int)i);
                // Sheet pages create their windows lazily, so a page not yet visited has no HWND.
                if (param >= 0 && m_slots[i]->impl->GetHwnd())
                    m_slots[i]->impl->Select(param);
                else
                    m_pendingParam = param;
            }
        SetForegroundWindow(m_hSheet);
        return;
    }

    m_slots.clear();
    // start stays 0 when the requested page is hidden or unknown, so the sheet opens at the first
    // shown page.
    int start = 0;
    for (int p = 0; p < QV_SETTINGS_PAGE_COUNT; p++) {
        if (!IsPageShown(p))
            continue;
        std::unique_ptr<CSettingsPage> impl = CreatePage(p, m_host);
        if (!impl)
            continue;
        if (p == page)
            start = (int)m_slots.size();
        // Each slot lives on the heap, so the address passed as psp.lParam stays fixed while
        // m_slots grows.
        m_slots.push_back(std::unique_ptr<PAGE_SLOT>(new PAGE_SLOT{this, p, std::move(impl), FALSE}));
    }
    // With no page shown, no window opens and Open returns.
    if (m_slots.empty())
        return;
    m_pendingParam = param;

    // One template serves every page. It and the page array are locals that stay alive until
    // PropertySheetA returns.
    std::vector<WORD> tmpl = PageTemplate();
    std::vector<PROPSHEETPAGEA> pages(m_slots.size());
    for (size_t i = 0; i < m_slots.size(); i++) {
        PROPSHEETPAGEA& psp = pages[i];
        psp.dwSize = sizeof psp;
        psp.dwFlags = PSP_DLGINDIRECT | PSP_USETITLE;
        psp.pResource = (LPCDLGTEMPLATEA)tmpl.data();
        psp.pszTitle = m_slots[i]->impl->GetTitle();
        psp.pfnDlgProc = PageProc;
        // This slot pointer reaches PageProc through the PROPSHEETPAGE pointer in WM_INITDIALOG's
        // lParam.
        psp.lParam = (LPARAM)m_slots[i].get();
    }
    PROPSHEETHEADERA psh = {};
    psh.dwSize = sizeof psh;
    // PSH_USECALLBACK makes the sheet call SheetCallback; PSH_USEHICON makes it use hIcon.
    psh.dwFlags = PSH_PROPSHEETPAGE | PSH_NOCONTEXTHELP | PSH_USECALLBACK | PSH_USEHICON;
    // The program's icon, as on the main window; shared, so never destroyed.
    psh.hIcon = (HICON)LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(1), IMAGE_ICON,
                                  GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), LR_SHARED);
    psh.hwndParent = m_host.GetMainHwnd();
    psh.hInstance = GetModuleHandleA(nullptr);
    psh.pszCaption = WINDOW_TITLE;
    psh.nPages = (UINT)pages.size();
    psh.nStartPage = (UINT)start;
    psh.ppsp = pages.data();
    psh.pfnCallback = SheetCallback;

    // Computed once per opening, from the host's accent and the current dialog face colour.
    m_headingColor = ReadableOn(m_host.GetAccentColor(), GetSysColor(COLOR_3DFACE));
    m_applied = 0;
    g_pOpening = this;
    g_pSheetHandle = &m_hSheet;
    // Modal: this returns only when the sheet closes. Afterwards the handle and file-scope
    // pointers are reset, the bits gathered by OK are reported, and then the pages are destroyed.
    PropertySheetA(&psh);
    g_pOpening = nullptr;
    g_pSheetHandle = nullptr;
    m_hSheet = nullptr;
    FlushApplied();
    m_slots.clear();
}

// Posting the Cancel press makes this asynchronous; the window is gone only when the sheet
// processes it.
void CQuorvaneSettingsWnd::Close() {
    if (m_hSheet)
        PostMessageA(m_hSheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
}

int CALLBACK CQuorvaneSettingsWnd::SheetCallback(HWND hWnd, UINT msg, LPARAM) {
    // Only the initialized notification is used, and only while Open has set the handle pointer.
    if (msg == PSCB_INITIALIZED && g_pSheetHandle)
        *g_pSheetHandle = hWnd;
    return 0;
}

void CQuorvaneSettingsWnd::FlushApplied() {
    // m_applied is cleared before the host is called, so each bit is reported once. Zero means
    // nothing changed, and the host is not called.
    DWORD changed = m_applied;
    m_applied = 0;
    if (changed)
        m_host.OnSettingsApplied(changed);
}

INT_PTR CALLBACK CQuorvaneSettingsWnd::PageProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    PAGE_SLOT* slot = nullptr;
    // Messages that arrive before WM_INITDIALOG (such as WM_SETFONT) find no slot and get default
    // handling.
    if (msg == WM_INITDIALOG) {
        slot = (PAGE_SLOT*)((PROPSHEETPAGEA*)lParam)->lParam;
        SetWindowLongPtrA(hWnd, DWLP_USER, (LONG_PTR)slot);
    } else {
        slot = (PAGE_SLOT*)GetWindowLongPtrA(hWnd, DWLP_USER);
    }
    if (!slot)
        return FALSE;
    return slot->owner->OnPageMessage(*slot, hWnd, msg, wParam, lParam);
}

INT_PTR CQuorvaneSettingsWnd::OnPageMessage(PAGE_SLOT& slot, HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    CSettingsPage& page = *slot.impl;
    switch (msg) {
    case WM_INITDIALOG:
        // While the page fills its controls, the notifications this causes must not enable Apply.
        slot.loading = TRUE;
        page.Form().Init(hWnd);
        page.OnCreate(hWnd);
        // A waiting param goes only to the page that is current as it is created, and is then
        // cleared so pages created later do not get it.
        if (m_pendingParam >= 0 && m_hSheet && PropSheet_GetCurrentPageHwnd(m_hSheet) == hWnd) {
            page.Select(m_pendingParam);
            m_pendingParam = -1;
        }
        slot.loading = FALSE;
        return TRUE;
    case WM_COMMAND: {
        WORD code = HIWORD(wParam);
        // The page handles the command first. Apply is then enabled only for a control's
        // notification (lParam non-zero, unlike menus and accelerators) of one of three editing
        // kinds, and not while loading.
        page.OnCommand(LOWORD(wParam), code, (HWND)lParam);
        // Any edit enables Apply.
        if (!slot.loading && lParam && (code == EN_CHANGE || code == BN_CLICKED || code == CBN_SELCHANGE) && m_hSheet)
            PropSheet_Changed(m_hSheet, hWnd);
        return TRUE;
    }
    case WM_NOTIFY: {
        NMHDR* hdr = (NMHDR*)lParam;
        if (hdr->code == PSN_KILLACTIVE) {
            // A result of TRUE keeps the user on this page when it fails validation.
            SetWindowLongPtrA(hWnd, DWLP_MSGRESULT, page.Validate() ? FALSE : TRUE);
            return TRUE;
        }
        if (hdr->code == PSN_APPLY) {
            // An invalid page is selected by its handle, and PSNRET_INVALID_NOCHANGEPAGE stops the
            // apply and keeps the sheet open.
            if (!page.Validate()) {
                PropSheet_SetCurSel(m_hSheet, hWnd, -1);
                SetWindowLongPtrA(hWnd, DWLP_MSGRESULT, PSNRET_INVALID_NOCHANGEPAGE);
                return TRUE;
            }
            // Change bits from all pages are ORed together until FlushApplied reports them.
            m_applied |= page.Apply();
            // Apply keeps the window open: the program picks the change up once every page has
            // written (the posted message arrives after the last page's notification). OK closes
            // the window, and Open reports after the sheet is gone.
            if (!((PSHNOTIFY*)lParam)->lParam)
                PostMessageA(hWnd, WM_QV_FLUSH_APPLIED, 0, 0);
            SetWindowLongPtrA(hWnd, DWLP_MSGRESULT, PSNRET_NOERROR);
            return TRUE;
        }
        // Any other notification goes to the page. A non-zero result becomes the message result;
        // zero leaves the notification unhandled.
        LRESULT r = page.OnNotify(hdr);
        if (r) {
            SetWindowLongPtrA(hWnd, DWLP_MSGRESULT, r);
            return TRUE;
        }
        return FALSE;
    }
    case WM_QV_FLUSH_APPLIED:
        FlushApplied();
        return TRUE;
    case WM_CTLCOLORSTATIC:
        // Error labels are drawn red and headings in the accent-based colour. Both are transparent
        // on a hollow brush so the page background shows through. Other statics fall through to
        // the page.
        if (page.Form().IsErrorLabel((HWND)lParam)) {
            HDC dc = (HDC)wParam;
            SetTextColor(dc, RGB(200, 0, 0));
            SetBkMode(dc, TRANSPARENT);
            return (INT_PTR)GetStockObject(HOLLOW_BRUSH);
        }
        if (page.Form().IsHeadingLabel((HWND)lParam)) {
            HDC dc = (HDC)wParam;
            SetTextColor(dc, m_headingColor);
            SetBkMode(dc, TRANSPARENT);
            return (INT_PTR)GetStockObject(HOLLOW_BRUSH);
        }
        break;
    case WM_DESTROY:
        // The page sees WM_DESTROY here and then again through OnMessage below.
        page.OnDestroy();
        break;
    }
    // Every message not returned above ends here, including WM_INITDIALOG's siblings, other static
    // colours and WM_DESTROY.
    return page.OnMessage(msg, wParam, lParam);
}
