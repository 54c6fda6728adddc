// The "Monitoring" page: the poll cycle and the log file (bound fields), and the monitoring sources.
// Sources are edited in a working copy of the live list, so that nothing reaches the live list or
// the settings file before OK or Apply; then the working copy's changed sources are saved and the
// live list follows the saved settings (the host's ApplyMonitoringSources).
#include "ui/settings/SettingsPage.h"

#include "LocalizationManager.h"
#include "monitoring/MonitoringCycle.h"
#include "monitoring/MonitoringSourcesList.h"
#include "monitoring/win/MonitoringPluginLoader.h"
#include "ui/settings/MonitoringPluginsDlg.h"

#include <commctrl.h>
#include <commdlg.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// Control ids come in blocks (1001, 1020, 1040, 1060, 1080), and each name counts up by one from
// its block's base. A field's error label is found as QV_SETTINGS_ERROR_ID_BASE plus the field's
// id, so these values also fix the ids of the error labels.
enum {
    // cycle and log
    IDC_POLL_PERIOD = 1001,
    IDC_HISTORY,
    IDC_INTERLEAVE,
    IDC_LOG_ENABLE,
    IDC_LOG_PATH,
    IDC_LOG_BROWSE,
    IDC_LOG_RECREATE,
    IDC_LOG_LIMIT,
    IDC_LOG_KEEP,
    // the sources list
    IDC_SOURCES = 1020,
    IDC_UP,
    IDC_DOWN,
    IDC_RESET,
    IDC_PLUGINS,
    IDC_TABS,
    // tab "Source"
    IDC_NAME = 1040,
    IDC_UNITS,
    IDC_UNITS_NOTE,
    IDC_FORMULA,
    IDC_MIN_LIMIT,
    IDC_MAX_LIMIT,
    IDC_GROUP_OVERRIDE,
    IDC_GROUP,
    IDC_PROVIDER,
    IDC_PROVIDER_SETUP,
    IDC_FILTER,
    // tab "Show in"
    IDC_OSD = 1060,
    IDC_OSD_TYPE,
    IDC_LCD,
    IDC_TRAY,
    IDC_TRAY_TYPE,
    IDC_TRAY_COLOR,
    IDC_TRAY_SWATCH,
    IDC_GRAPH_COLOR,
    IDC_GRAPH_SWATCH,
    // tab "Alarm"
    IDC_ALARM_MIN = 1080,
    IDC_ALARM_MAX,
    IDC_ALARM_TIMEOUT,
    IDC_ALARM_SOUND,
    IDC_ALARM_RUN,
    IDC_ALARM_APP,
    IDC_ALARM_BROWSE,
    IDC_ALARM_CMDLINE,
    IDC_ALARM_NOTE,
    IDC_ALARM_PROMPT,
    IDC_ALARM_DEFAULTS,
};

// Tab indexes follow the order in which CreateSources inserts the tab names. TAB_COUNT sizes that
// names array, and TAB_CONTROL::tab holds one of these values.
enum { TAB_SOURCE, TAB_SHOW, TAB_ALARM, TAB_COUNT };

// Bits of a source's alarm flags that this page edits. StoreFields replaces only these two bits
// and keeps any other bits of the flags as they were.
const DWORD kAlarmSound = 0x1;
const DWORD kAlarmRun = 0x2;
// Upper bound checked by CheckFields for the alarm timeout field. Its error message repeats this
// number, so the two have to be changed together.
const int kMaxAlarmTimeout = 60000;
// 4095 MB is 4095 × 1048576 = 4293918720 bytes, which still fits below 2^32 = 4294967296. A limit
// of 4096 MB would come to exactly 2^32 and wrap to 0 in 32 bits.
const int kMaxLogLimitMB = 4095; // the size test multiplies in 32 bits

// The controls of each tab (labels included), shown only while their tab is.
struct TAB_CONTROL {
    // One of the TAB_ values. ShowTab shows or hides the control by this value, and
    // EnableSourceFields enables every control in the list whatever its tab.
    int tab;
    HWND hWnd;
};

// "" or a number as "%f" reads it: a limit or an alarm threshold.
bool IsNumberOrEmpty(const std::string& text) {
    // Text that is empty or only spaces and tabs counts as empty and is accepted, so the limit or
    // threshold can be left unset.
    size_t b = text.find_first_not_of(" \t");
    if (b == std::string::npos)
        return true;
    // Surrounding blanks are trimmed so that strtod must use up the whole rest. For example, "
    // 1.5 " becomes "1.5" and passes; "1.5x" stops at 'x' and fails; "abc" consumes nothing and
    // fails.
    std::string s = text.substr(b, text.find_last_not_of(" \t") - b + 1);
    char* end = nullptr;
    std::strtod(s.c_str(), &end);
    // Passes only when strtod read at least one character and stopped at the terminating zero of
    // the trimmed text.
    return end && end != s.c_str() && *end == 0;
}

// Turns the code from a source's GetFormulaResult into the text CheckFields puts after "Invalid
// formula: ". Any code not listed here gets the general wording at the end.
std::string FormulaFault(LONG code) {
    switch (code) {
    case FORMULATRANSLATOR_E_UNRESOLVED_VARIABLE:
        return "a name is neither x nor a source";
    case FORMULATRANSLATOR_E_UNEXPECTED_CLOSE_BRACKET:
        return "a ')' has no '('";
    case FORMULATRANSLATOR_E_UNCLOSED_BRACKET:
        return "a '(' is not closed";
    case FORMULATRANSLATOR_E_MISSING_OPERAND:
        return "an operator lacks a value";
    case FORMULATRANSLATOR_E_EXTRA_OPERAND:
        return "values without an operator between them";
    case FORMULATRANSLATOR_E_UNTERMINATED_NAME:
        return "a quoted name is not closed";
    case FORMULATRANSLATOR_E_UNDEFINED_FUNCTION:
        return "unknown function";
    case FORMULATRANSLATOR_E_TOO_MANY_ARGUMENTS:
        return "too many arguments";
    case LEXICALANALYZER_E_INVALID_CHAR:
        return "a character that formulas do not use";
    case -1:
        return "malformed number";
    }
    return "it cannot be read";
}

// Colours are kept as the settings write them, red in the high byte ("FF0000h" is red).
COLORREF ToColorRef(DWORD rgb) {
    // Example: the stored value 0xFF8000 gives red 0xFF, green 0x80 and blue 0x00. RGB puts red in
    // the low byte, so the COLORREF is 0x0080FF. Any byte above the low 24 bits is dropped.
    return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}
DWORD FromColorRef(COLORREF c) {
    // The inverse of ToColorRef. A round trip through both keeps the low 24 bits of a stored
    // colour.
    return ((DWORD)GetRValue(c) << 16) | ((DWORD)GetGValue(c) << 8) | GetBValue(c);
}

// The page builds every control in OnCreate. OnCommand and OnNotify then route clicks and list
// changes; Validate runs on OK or Apply and Apply after it. Source edits stay in m_work and
// m_pending until Apply.
class CMonitoringPage : public CSettingsPage {
public:
    explicit CMonitoringPage(IQuorvaneSettingsHost& host) : CSettingsPage(host) {}
    // The swatch brushes are created on demand in OnMessage and belong to the page, so they are
    // released here.
    ~CMonitoringPage() override { DeleteBrushes(); }

    const char* GetTitle() const override { return "Monitoring"; }
    void OnCreate(HWND hPage) override;
    BOOL Validate() override;
    DWORD Apply() override;
    void OnCommand(WORD id, WORD code, HWND hCtl) override;
    LRESULT OnNotify(NMHDR* hdr) override;
    INT_PTR OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void Select(int param) override;

private:
    // One row of the sources list. name is the entry without its '+' or '-' mark, and shown
    // mirrors the row's check box.
    struct ENTRY {
        std::string name;
        bool shown;
    };
    // What the page keeps for a source beyond the source object: keys the source does not save.
    struct PENDING {
        std::string name;
        std::string units, provider;
        bool unitsSet = false, providerSet = false;
    };

    void CreateCycleAndLog();
    void CreateSources();
    // Registers a control with its tab, so that ShowTab shows it only with that tab and
    // EnableSourceFields reaches it. The handle is passed through for chaining.
    HWND Tabbed(int tab, HWND hWnd) {
        m_tabControls.push_back({tab, hWnd});
        return hWnd;
    }
    // A 12-high label with its text centred vertically, so it lines up with the 12-high edits of
    // the same row.
    HWND TabLabel(int tab, const char* text, int x, int y, int w);
    // Also records which tab holds the field, so CheckFields and ShowTab can find the tab of a
    // field's error.
    HWND TabEdit(int tab, int id, int x, int y, int w);
    HWND TabCheck(int tab, int id, const char* text, int x, int y, int w);
    // The height passed for the combo box is the height of its drop-down list.
    HWND TabCombo(int tab, int id, const std::vector<std::string>& items, int x, int y, int w);
    HWND TabButton(int tab, int id, const char* text, int x, int y, int w);
    void ShowTab(int tab);

    // ---- the list and the working copy ----
    void LoadEntries();
    void FillList(int select);
    std::string RowText(const ENTRY& e);
    CQuorvaneMonitoringSource* SourceAt(int entry) const;
    void SelectEntry(int entry);
    void Move(int delta);
    void UpdateButtons();
    std::string SelectionText() const;
    PENDING& Pending(const std::string& name);
    const PENDING* FindPending(const std::string& name) const;

    // ---- the selected source's fields ----
    void LoadFields(int entry);
    // Field checks of the shown source; messages next to the fields. False: the first bad field's
    // tab is shown.
    bool CheckFields();
    // Copies the fields into the working source (marking it modified when a value differs).
    void StoreFields();
    // Checks and stores the shown source: false keeps it shown.
    bool CommitFields();
    void FillProviders();
    std::string ChosenProvider() const;
    const MONITORING_PLUGIN_DESC* ChosenPlugin() const;
    void EnableSourceFields(BOOL enable);
    void UpdateSetupButton();
    void PickColor(DWORD& rgb, int swatchId);
    void PickAlarmApp();
    // The bound plug-in's alarm defaults, offered on the alarm tab when it has a prompt and a threshold.
    bool HasAlarmDefaults() const;
    void ShowAlarmDefaults();
    void UseAlarmDefaults();
    // The group override check box and edit reach these sources too (see OnGroupOverride).
    void OnGroupOverride();
    void ApplyGroupToTargets();
    void PickLogPath();
    void OnPlugins();
    void OnReset();
    void DeleteBrushes();

    // Every control placed through Tabbed, labels included, in creation order.
    std::vector<TAB_CONTROL> m_tabControls;
    std::vector<std::pair<int, int>> m_fieldTabs; // field id -> tab, for showing a bad field
    int m_tab = TAB_SOURCE;

    // The working copy of the live sources list. It stays null when the host has no live list, and
    // every source feature then does nothing.
    std::unique_ptr<CQuorvaneMonitoringSourcesList> m_work;
    std::vector<ENTRY> m_entries;
    // The selection string at creation or at the last Apply. Apply writes the selection only when
    // SelectionText differs from it.
    std::string m_initialSelection;
    // Units and provider edits per source name, kept until Apply writes them to the settings.
    std::vector<PENDING> m_pending;
    int m_current = -1;      // entry whose fields are shown
    // While set, OnCommand and the list part of OnNotify ignore everything. Without it, filling
    // controls would look like user edits.
    BOOL m_bFilling = FALSE; // list or fields are being loaded: no change notifications
    // Set when the plug-ins dialog reports a change. Apply then calls the host even when no source
    // changed.
    BOOL m_bPluginsChanged = FALSE;
    // Colours of the shown source as the settings write them. StoreFields copies them into the
    // source.
    DWORD m_trayColor = 0, m_graphColor = 0;
    // Swatch brushes for these colours. They are deleted whenever a colour changes, and the next
    // paint of the swatch creates a new one.
    HBRUSH m_hTrayBrush = nullptr, m_hGraphBrush = nullptr;
    // Provider choices of the shown source: "" for the built-in implementation, else file:index.
    std::vector<std::string> m_providers;
    // Sources besides the shown one that the group override applies to, chosen at the check box click.
    std::vector<std::string> m_groupTargets;
};

// ---- construction ------------------------------------------------------------------------------

void CMonitoringPage::OnCreate(HWND) {
    // The cycle and log fields go at the top of the page. CreateSources then moves the form's row
    // down to 96 for the sources part.
    CreateCycleAndLog();
    CreateSources();
}

void CMonitoringPage::CreateCycleAndLog() {
    CSettingsForm& f = m_form;
    // The cycle's minimum poll period becomes the lower bound of the poll period field.
    DWORD minPeriod = CQuorvaneMonitoringCycle::GetMinPollPeriod();

    // The left column starts at x 7 and the log column at x 183, matching the x values of the
    // error labels placed below.
    f.SetColumn(7, 168, 62);
    f.Heading("Polling");
    f.AddEdit(IDC_POLL_PERIOD, "Poll period", 40, ES_NUMBER, "ms");
    // Accepts minPeriod to 60000. A change here adds QV_SETTINGS_CHANGED_CYCLE to what
    // m_form.Apply returns.
    f.BindInt(IDC_POLL_PERIOD, QvSetting::HwPollPeriod, QV_SETTINGS_CHANGED_CYCLE, (int)minPeriod, 60000);
    f.AddEdit(IDC_HISTORY, "History length", 40, ES_NUMBER, "samples");
    // 0 is allowed here, and the note placed below tells what 0 means.
    f.BindInt(IDC_HISTORY, QvSetting::MonitoringDataBufferSize, QV_SETTINGS_CHANGED_CYCLE, 0, 86400);
    f.AddEdit(IDC_INTERLEAVE, "Interleave", 40, ES_NUMBER, "cycles");
    f.BindInt(IDC_INTERLEAVE, QvSetting::HwPollInterleave, QV_SETTINGS_CHANGED_CYCLE, 0, 100);
    // The note sits at y 64, under the three rows of this column.
    f.Place("STATIC", -1, "History length 0: one hour at the poll period.", SS_LEFT | SS_NOPREFIX, 7, 64, 168, 9);
    // Errors go under the rows (the place beside a field belongs to the log column).
    f.PlaceError(IDC_POLL_PERIOD, 7, 73, 168);
    f.PlaceError(IDC_HISTORY, 7, 82, 168);
    f.PlaceError(IDC_INTERLEAVE, 7, 82, 168);

    f.SetColumn(183, 170, 48);
    f.Heading("Log file");
    f.AddCheck(IDC_LOG_ENABLE, "&Log history to file");
    f.BindCheck(IDC_LOG_ENABLE, QvSetting::EnableLog, QV_SETTINGS_CHANGED_LOG);
    // The row is read before the path edit is added, so the browse button lands on the same line.
    // The edit starts at 183 + 48 = 231 and ends at 323, and the button follows at 325.
    int y = f.GetRow();
    f.AddEdit(IDC_LOG_PATH, "Path", 92);
    f.BindText(IDC_LOG_PATH, QvSetting::LogPath, QV_SETTINGS_CHANGED_LOG);
    f.Place("BUTTON", IDC_LOG_BROWSE, "...", BS_PUSHBUTTON | WS_TABSTOP, 183 + 48 + 94, y, 28, 12);
    // The same for the size limit: its 30-wide edit ends at 261 and the "MB" label starts at 264.
    y = f.GetRow();
    f.AddEdit(IDC_LOG_LIMIT, "Size limit", 30, ES_NUMBER);
    // Capped at kMaxLogLimitMB so that the limit in bytes fits in 32 bits.
    f.BindInt(IDC_LOG_LIMIT, QvSetting::LogLimit, QV_SETTINGS_CHANGED_LOG, 0, kMaxLogLimitMB);
    f.Place("STATIC", -1, "MB (0: no limit)", SS_LEFT | SS_CENTERIMAGE | SS_NOPREFIX, 183 + 48 + 33, y, 80, 12);
    f.AddCheck(IDC_LOG_RECREATE, "&Recreate the file for each session");
    f.BindCheck(IDC_LOG_RECREATE, QvSetting::RecreateLog, QV_SETTINGS_CHANGED_LOG);
    f.AddCheck(IDC_LOG_KEEP, "&Keep logging after write failures");
    f.BindCheck(IDC_LOG_KEEP, QvSetting::DontStopLoggingOnWriteFailure, QV_SETTINGS_CHANGED_LOG);
    f.PlaceError(IDC_LOG_PATH, 183, 86, 170);
    f.PlaceError(IDC_LOG_LIMIT, 183, 86, 170);
}

HWND CMonitoringPage::TabLabel(int tab, const char* text, int x, int y, int w) {
    // Labels get id -1, because nothing addresses them except through m_tabControls.
    return Tabbed(tab, m_form.Place("STATIC", -1, text, SS_LEFT | SS_CENTERIMAGE, x, y, w, 12));
}

HWND CMonitoringPage::TabEdit(int tab, int id, int x, int y, int w) {
    // The field-to-tab pair is recorded before the control is placed.
    m_fieldTabs.push_back({id, tab});
    return Tabbed(tab, m_form.Place("EDIT", id, "", ES_AUTOHSCROLL | WS_TABSTOP, x, y, w, 12, WS_EX_CLIENTEDGE));
}

HWND CMonitoringPage::TabCheck(int tab, int id, const char* text, int x, int y, int w) {
    return Tabbed(tab, m_form.Place("BUTTON", id, text, BS_AUTOCHECKBOX | WS_TABSTOP, x, y, w, 10));
}

HWND CMonitoringPage::TabCombo(int tab, int id, const std::vector<std::string>& items, int x, int y, int w) {
    // The drop-down list is 80 high; the items are added in the order given, so an item's index is
    // its choice number.
    HWND h = Tabbed(tab, m_form.Place(WC_COMBOBOXA, id, "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, x, y, w, 80));
    for (const std::string& item : items)
        SendMessageA(h, CB_ADDSTRING, 0, (LPARAM)item.c_str());
    return h;
}

HWND CMonitoringPage::TabButton(int tab, int id, const char* text, int x, int y, int w) {
    return Tabbed(tab, m_form.Place("BUTTON", id, text, BS_PUSHBUTTON | WS_TABSTOP, x, y, w, 13));
}

void CMonitoringPage::CreateSources() {
    CSettingsForm& f = m_form;
    f.SetColumn(7, 346);
    // Moves below the cycle and log area, whose error labels reach down to y 86.
    f.MoveTo(96);
    f.Heading("Sources");

    // No header is shown. The check boxes are the sources' shown or hidden switches, and full-row
    // selection lets a click anywhere on a row select it.
    HWND list = f.Place(WC_LISTVIEWA, IDC_SOURCES, "", LVS_REPORT | LVS_SHOWSELALWAYS | LVS_NOCOLUMNHEADER | WS_TABSTOP,
                        7, 114, 128, 112, WS_EX_CLIENTEDGE);
    ListView_SetExtendedListViewStyle(list, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
    RECT rc;
    GetClientRect(list, &rc);
    LVCOLUMNA col = {};
    col.mask = LVCF_WIDTH;
    // The single column fills the client width less a vertical scroll bar, so no horizontal scroll
    // bar appears once the list scrolls.
    col.cx = rc.right - GetSystemMetrics(SM_CXVSCROLL);
    SendMessageA(list, LVM_INSERTCOLUMNA, 0, (LPARAM)&col);
    f.Place("BUTTON", IDC_UP, "&Up", BS_PUSHBUTTON | WS_TABSTOP, 7, 229, 24, 14);
    f.Place("BUTTON", IDC_DOWN, "&Down", BS_PUSHBUTTON | WS_TABSTOP, 33, 229, 28, 14);
    f.Place("BUTTON", IDC_RESET, "Rese&t", BS_PUSHBUTTON | WS_TABSTOP, 63, 229, 28, 14);
    f.Place("BUTTON", IDC_PLUGINS, "Plu&g-ins...", BS_PUSHBUTTON | WS_TABSTOP, 93, 229, 42, 14);

    // WS_CLIPSIBLINGS keeps the tab control from painting over the controls laid on top of it.
    HWND tabs = f.Place(WC_TABCONTROLA, IDC_TABS, "", WS_TABSTOP | WS_CLIPSIBLINGS, 141, 114, 212, 129);
    const char* names[TAB_COUNT] = {"Source", "Show in", "Alarm"};
    for (int i = 0; i < TAB_COUNT; i++) {
        TCITEMA item = {};
        item.mask = TCIF_TEXT;
        item.pszText = (char*)names[i];
        SendMessageA(tabs, TCM_INSERTITEMA, i, (LPARAM)&item);
    }

    // x is the left edge inside the tab control, lw the label width, fx the field start and fw the
    // full field width. 147 + 52 + 146 = 345 ends inside the control's right edge at 141 + 212 =
    // 353.
    const int x = 147, lw = 52, fx = x + lw, fw = 146;
    // Source
    int y = 130;
    TabLabel(TAB_SOURCE, "&Name", x, y, lw);
    TabEdit(TAB_SOURCE, IDC_NAME, fx, y, fw);
    y += 14;
    TabLabel(TAB_SOURCE, "U&nits", x, y, lw);
    TabEdit(TAB_SOURCE, IDC_UNITS, fx, y, 34);
    // Filled by LoadFields with the source's own units and its value format.
    Tabbed(TAB_SOURCE,
           f.Place("STATIC", IDC_UNITS_NOTE, "", SS_LEFT | SS_CENTERIMAGE | SS_NOPREFIX, fx + 37, y, 109, 12));
    y += 14;
    TabLabel(TAB_SOURCE, "&Formula", x, y, lw);
    TabEdit(TAB_SOURCE, IDC_FORMULA, fx, y, fw);
    // The formula row and the limit row advance by 23 instead of 14 to leave room for the error
    // line under them.
    f.PlaceError(IDC_FORMULA, x, y + 13, 200);
    y += 23;
    TabLabel(TAB_SOURCE, "Graph &limits", x, y, lw);
    TabEdit(TAB_SOURCE, IDC_MIN_LIMIT, fx, y, 40);
    TabLabel(TAB_SOURCE, "to", fx + 44, y, 10);
    TabEdit(TAB_SOURCE, IDC_MAX_LIMIT, fx + 57, y, 40);
    f.PlaceError(IDC_MIN_LIMIT, x, y + 13, 200);
    // The min and max limits share one error place under their row.
    f.PlaceError(IDC_MAX_LIMIT, x, y + 13, 200);
    y += 23;
    // The check box doubles as the label of the group edit. y + 1 centres its 10-high box on the
    // 12-high edit.
    TabCheck(TAB_SOURCE, IDC_GROUP_OVERRIDE, "G&roup", x, y + 1, lw);
    TabEdit(TAB_SOURCE, IDC_GROUP, fx, y, 50);
    TabCheck(TAB_SOURCE, IDC_FILTER, "Filter out &spikes", fx + 58, y + 1, 88);
    y += 15;
    TabLabel(TAB_SOURCE, "Pro&vider", x, y, lw);
    // Starts empty; FillProviders fills it for each source shown.
    TabCombo(TAB_SOURCE, IDC_PROVIDER, {}, fx, y, 100);
    TabButton(TAB_SOURCE, IDC_PROVIDER_SETUP, "Set&up...", fx + 103, y, 43);

    // Show in
    y = 130;
    TabCheck(TAB_SHOW, IDC_OSD, "&On-Screen Display, as", x, y + 1, 96);
    // The item order matches the source's OSD item type; LoadFields clamps that type to 0..2.
    TabCombo(TAB_SHOW, IDC_OSD_TYPE, {"text", "graph", "text, graph"}, x + 100, y, 70);
    y += 16;
    TabCheck(TAB_SHOW, IDC_LCD, "&Keyboard LCD", x, y, 150);
    y += 14;
    TabCheck(TAB_SHOW, IDC_TRAY, "&Tray icon, as", x, y + 1, 96);
    // Index 1 ("bar") is shown only for tray icon type 1; any other type shows index 0.
    TabCombo(TAB_SHOW, IDC_TRAY_TYPE, {"text", "bar"}, x + 100, y, 70);
    y += 18;
    TabButton(TAB_SHOW, IDC_TRAY_COLOR, "Tray te&xt colour...", x, y, 80);
    // The swatch has no text. OnMessage paints it with a brush of m_trayColor.
    Tabbed(TAB_SHOW, f.Place("STATIC", IDC_TRAY_SWATCH, "", SS_SUNKEN | SS_NOTIFY, x + 84, y, 24, 13));
    y += 17;
    TabButton(TAB_SHOW, IDC_GRAPH_COLOR, "Gr&aph colour...", x, y, 80);
    Tabbed(TAB_SHOW, f.Place("STATIC", IDC_GRAPH_SWATCH, "", SS_SUNKEN | SS_NOTIFY, x + 84, y, 24, 13));
    y += 18;
    Tabbed(TAB_SHOW,
           f.Place("STATIC", -1, "The On-Screen Display shows sources while the statistics server is installed.",
                   SS_LEFT | SS_NOPREFIX, x, y, 200, 18));

    // Alarm
    y = 130;
    TabLabel(TAB_ALARM, "Alarm &below", x, y, lw);
    TabEdit(TAB_ALARM, IDC_ALARM_MIN, fx, y, 40);
    TabLabel(TAB_ALARM, "a&bove", fx + 46, y, 24);
    TabEdit(TAB_ALARM, IDC_ALARM_MAX, fx + 72, y, 40);
    f.PlaceError(IDC_ALARM_MIN, x, y + 13, 200);
    f.PlaceError(IDC_ALARM_MAX, x, y + 13, 200);
    y += 23;
    TabLabel(TAB_ALARM, "After", x, y, lw);
    TabEdit(TAB_ALARM, IDC_ALARM_TIMEOUT, fx, y, 40);
    TabLabel(TAB_ALARM, "ms in alarm:", fx + 43, y, 60);
    f.PlaceError(IDC_ALARM_TIMEOUT, x, y + 13, 200);
    y += 23;
    TabCheck(TAB_ALARM, IDC_ALARM_SOUND, "&Play the alarm sound", x, y, 190);
    y += 12;
    TabCheck(TAB_ALARM, IDC_ALARM_RUN, "&Run a program", x, y, 190);
    y += 13;
    TabLabel(TAB_ALARM, "Pro&gram", x, y, lw);
    TabEdit(TAB_ALARM, IDC_ALARM_APP, fx, y, fw - 30);
    TabButton(TAB_ALARM, IDC_ALARM_BROWSE, "...", fx + fw - 27, y, 27);
    y += 15;
    TabLabel(TAB_ALARM, "Argu&ments", x, y, lw);
    TabEdit(TAB_ALARM, IDC_ALARM_CMDLINE, fx, y, fw);
    y += 14;
    // The note and the prompt share one place. ShowAlarmDefaults shows one of the two.
    Tabbed(TAB_ALARM, f.Place("STATIC", IDC_ALARM_NOTE,
                              "Below and above may form a band: with below > above, values in between alarm.",
                              SS_LEFT | SS_NOPREFIX, x, y, 200, 18));
    // In the note's place when the source's plug-in suggests an alarm: its question and a button.
    Tabbed(TAB_ALARM, f.Place("STATIC", IDC_ALARM_PROMPT, "", SS_LEFT | SS_NOPREFIX, x, y, 152, 18));
    // Shown only together with the prompt; it copies the plug-in's suggestion into the alarm
    // fields.
    TabButton(TAB_ALARM, IDC_ALARM_DEFAULTS, "Us&e", fx + fw - 40, y, 40);

    // The tab control stays beneath its pages' controls, and last in the tab order.
    SetWindowPos(tabs, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    // After all controls exist, this shows only the Source tab's controls and selects the first
    // tab.
    ShowTab(TAB_SOURCE);

    // Without a live list, the list and its buttons are disabled, and LoadFields(-1) clears and
    // disables the tab fields.
    if (CQuorvaneMonitoringSourcesList* live = m_host.GetMonitoringSources()) {
        m_work = std::make_unique<CQuorvaneMonitoringSourcesList>();
        // The working copy starts from the live list's configuration, so edits never touch live
        // sources before Apply.
        m_work->CopyConfiguration(*live);
        // Every entry gets a source, shown or not, so that hidden ones can be configured too.
        m_work->Populate(TRUE);
        LoadEntries();
        // Built from the entries rather than the list's own string, so Apply compares two strings
        // made the same way.
        m_initialSelection = SelectionText();
        // Selects the first row, which loads its fields.
        FillList(0);
    } else {
        for (int id : {IDC_SOURCES, IDC_UP, IDC_DOWN, IDC_RESET, IDC_PLUGINS})
            EnableWindow(f.Item(id), FALSE);
        LoadFields(-1);
    }
}

// Called on tab clicks, by CheckFields to show a bad field, and once at creation.
void CMonitoringPage::ShowTab(int tab) {
    m_tab = tab;
    TabCtrl_SetCurSel(m_form.Item(IDC_TABS), tab);
    for (const TAB_CONTROL& c : m_tabControls)
        ShowWindow(c.hWnd, c.tab == tab ? SW_SHOW : SW_HIDE);
    // Runs after the loop, because the loop shows all alarm controls, note and prompt alike.
    // ShowAlarmDefaults then hides the one not wanted.
    ShowAlarmDefaults();
    // Errors of fields on other tabs hide with them.
    for (const auto& ft : m_fieldTabs) {
        // Only labels that hold a message are touched, so empty error labels stay hidden.
        HWND label = GetDlgItem(GetHwnd(), QV_SETTINGS_ERROR_ID_BASE + ft.first);
        if (label && GetWindowTextLengthA(label) > 0)
            ShowWindow(label, ft.second == tab ? SW_SHOW : SW_HIDE);
    }
}

// ---- the list ------------------------------------------------------------------------------------

void CMonitoringPage::LoadEntries() {
    m_entries.clear();
    // Each entry's first character is its mark ('+' shown, '-' hidden) and the rest is the name.
    for (const std::string& e : CQuorvaneMonitoringSourcesList::SplitEntries(m_work->GetSelection()))
        m_entries.push_back({e.substr(1), e[0] == '+'});
}

// Example: entries CPU (shown) and GPU (hidden) give "+CPU,-GPU", the same form LoadEntries reads
// back.
std::string CMonitoringPage::SelectionText() const {
    std::string s;
    for (const ENTRY& e : m_entries) {
        if (!s.empty())
            s += ',';
        s += e.shown ? '+' : '-';
        s += e.name;
    }
    return s;
}

// Null for any index out of range, -1 included, and for an entry that has no source in the working
// list. Callers treat null as nothing to edit.
CQuorvaneMonitoringSource* CMonitoringPage::SourceAt(int entry) const {
    if (!m_work || entry < 0 || entry >= (int)m_entries.size())
        return nullptr;
    return m_work->FindByName(m_entries[entry].name.c_str());
}

std::string CMonitoringPage::RowText(const ENTRY& e) {
    // Looked up by name, so an entry without a source still gets a row.
    CQuorvaneMonitoringSource* s = m_work ? m_work->FindByName(e.name.c_str()) : nullptr;
    // A source that cannot be created now (its GPU or plug-in is gone) keeps its place.
    return s ? s->GetDisplayName(TRUE) : e.name + " (not available)";
}

// Rebuilds every row and selects the row at index select. Used at creation, after a reset and
// after the plug-ins dialog.
void CMonitoringPage::FillList(int select) {
    HWND list = m_form.Item(IDC_SOURCES);
    // Inserting a row leaves it unchecked. Without this guard, OnNotify would mark a shown entry
    // hidden and report a page change before SetCheckState restores it.
    m_bFilling = TRUE;
    // Redraw stays off while the rows are rebuilt and is turned back on afterwards.
    SendMessageA(list, WM_SETREDRAW, FALSE, 0);
    ListView_DeleteAllItems(list);
    for (size_t i = 0; i < m_entries.size(); i++) {
        std::string text = RowText(m_entries[i]);
        LVITEMA item = {};
        item.mask = LVIF_TEXT;
        item.iItem = (int)i;
        item.pszText = (char*)text.c_str();
        SendMessageA(list, LVM_INSERTITEMA, 0, (LPARAM)&item);
        ListView_SetCheckState(list, (int)i, m_entries[i].shown);
    }
    SendMessageA(list, WM_SETREDRAW, TRUE, 0);
    m_bFilling = FALSE;
    // The list's rows are new, so m_current is reset. The change notification from SelectEntry
    // then loads the fields even for the same index, and the ITEMCHANGING check in OnNotify
    // (m_current >= 0) does not try to store the old fields.
    m_current = -1;
    // The index is clamped: select 5 with 3 entries gives row 2, and -1 gives row 0. An empty list
    // gives -1, which clears the fields.
    SelectEntry(m_entries.empty() ? -1 : std::min(std::max(select, 0), (int)m_entries.size() - 1));
}

// For -1 no row is changed, but the fields are still cleared through LoadFields.
void CMonitoringPage::SelectEntry(int entry) {
    HWND list = m_form.Item(IDC_SOURCES);
    if (entry >= 0) {
        ListView_SetItemState(list, entry, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        ListView_EnsureVisible(list, entry, FALSE);
    }
    // The change notification loads the fields; without one (same row, or no row) load them here.
    if (m_current != entry)
        LoadFields(entry);
    UpdateButtons();
}

// Example: with 3 entries and row 2 shown, Up is enabled and Down is disabled, because 2 + 1 < 3
// is false.
void CMonitoringPage::UpdateButtons() {
    int entry = m_current;
    EnableWindow(m_form.Item(IDC_UP), entry > 0);
    EnableWindow(m_form.Item(IDC_DOWN), entry >= 0 && entry + 1 < (int)m_entries.size());
}

// Swaps the shown entry with its neighbour delta rows away. Sources are found by name, so only the
// entries and the two rows' texts and check boxes change.
void CMonitoringPage::Move(int delta) {
    int entry = m_current;
    int to = entry + delta;
    // A field that fails its check keeps the move from happening, and its message stays on screen.
    if (entry < 0 || to < 0 || to >= (int)m_entries.size() || !CommitFields())
        return;
    std::swap(m_entries[entry], m_entries[to]);
    HWND list = m_form.Item(IDC_SOURCES);
    // The guard keeps the selection changes below from storing or reloading fields; the shown
    // source has not changed, only its position.
    m_bFilling = TRUE;
    for (int i : {entry, to}) {
        std::string text = RowText(m_entries[i]);
        ListView_SetItemText(list, i, 0, (char*)text.c_str());
        ListView_SetCheckState(list, i, m_entries[i].shown);
    }
    ListView_SetItemState(list, entry, 0, LVIS_SELECTED | LVIS_FOCUSED);
    ListView_SetItemState(list, to, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    ListView_EnsureVisible(list, to, FALSE);
    m_bFilling = FALSE;
    // Set directly, because the guarded notifications did not update it.
    m_current = to;
    UpdateButtons();
    // A new order is a page change, written by Apply through the selection string.
    PropSheet_Changed(GetParent(GetHwnd()), GetHwnd());
}

// Finds the entry for a name, compared without regard to case, or appends a new one. The reference
// returned lasts only until the next append to m_pending.
CMonitoringPage::PENDING& CMonitoringPage::Pending(const std::string& name) {
    for (PENDING& p : m_pending)
        if (!lstrcmpiA(p.name.c_str(), name.c_str()))
            return p;
    m_pending.push_back(PENDING());
    m_pending.back().name = name;
    return m_pending.back();
}

// Like Pending, but never adds and returns null when there is no entry for the name.
const CMonitoringPage::PENDING* CMonitoringPage::FindPending(const std::string& name) const {
    for (const PENDING& p : m_pending)
        if (!lstrcmpiA(p.name.c_str(), name.c_str()))
            return &p;
    return nullptr;
}

// ---- the selected source -------------------------------------------------------------------------

void CMonitoringPage::EnableSourceFields(BOOL enable) {
    // Covers every tab control, labels included, whichever tab is showing.
    for (const TAB_CONTROL& c : m_tabControls)
        EnableWindow(c.hWnd, enable);
}

// Shows the source of row entry in the tab fields, or clears and disables them for no source.
void CMonitoringPage::LoadFields(int entry) {
    CSettingsForm& f = m_form;
    m_current = entry;
    // The group override targets belong to the previous source's check box click.
    m_groupTargets.clear();
    CQuorvaneMonitoringSource* s = SourceAt(entry);
    // Held until the end, so the EN_CHANGE messages from SetText are not taken as typing. That
    // matters for the group edit.
    m_bFilling = TRUE;
    for (const auto& ft : m_fieldTabs)
        f.ClearError(ft.first);
    EnableSourceFields(s != nullptr);
    if (!s) {
        for (int id : {IDC_NAME, IDC_UNITS, IDC_FORMULA, IDC_MIN_LIMIT, IDC_MAX_LIMIT, IDC_GROUP, IDC_ALARM_MIN,
                       IDC_ALARM_MAX, IDC_ALARM_TIMEOUT, IDC_ALARM_APP, IDC_ALARM_CMDLINE, IDC_UNITS_NOTE})
            f.SetText(id, "");
        for (int id : {IDC_GROUP_OVERRIDE, IDC_FILTER, IDC_OSD, IDC_LCD, IDC_TRAY, IDC_ALARM_SOUND, IDC_ALARM_RUN})
            f.SetChecked(id, FALSE);
        SendMessageA(f.Item(IDC_PROVIDER), CB_RESETCONTENT, 0, 0);
        ShowAlarmDefaults();
        m_bFilling = FALSE;
        return;
    }
    // Pending edits come first, so a source shown again before Apply shows what was typed.
    const std::string& name = m_entries[entry].name;
    const PENDING* p = FindPending(name);
    f.SetText(IDC_NAME, s->GetUserName());
    // The stored value is the source section's "Units" key.
    std::string units = p && p->unitsSet ? p->units : GetSettingString(s->GetSectionName().c_str(), "Units", "", TRUE);
    f.SetText(IDC_UNITS, units);
    // What the source shows without an override, and the format its values are printed with.
    std::string note = "default ";
    {
        // To read the source's own units while an override is typed, the override is cleared, read
        // and then put back. Example: with "mV" typed and own units "V", the note says "default V,
        // format ...".
        std::string own = s->GetUnits();
        if (!units.empty()) {
            s->SetUnitsOverride("");
            own = s->GetUnits();
            s->SetUnitsOverride(units.c_str());
        }
        // The format is read once the override is back in place.
        note += (own.empty() ? std::string("none") : own) + ", format " + s->GetFormat();
    }
    f.SetText(IDC_UNITS_NOTE, note);
    f.SetText(IDC_FORMULA, s->GetFormula());
    f.SetText(IDC_MIN_LIMIT, s->GetMinLimitText());
    f.SetText(IDC_MAX_LIMIT, s->GetMaxLimitText());
    // A non-empty override string means the override is on. The edit shows the source's current
    // group either way.
    BOOL groupOverride = !s->GetGroupOverride().empty();
    f.SetChecked(IDC_GROUP_OVERRIDE, groupOverride);
    f.SetText(IDC_GROUP, s->GetGroup());
    EnableWindow(f.Item(IDC_GROUP), groupOverride);
    FillProviders();
    f.SetChecked(IDC_FILTER, s->IsDataFilteringEnabled());

    f.SetChecked(IDC_OSD, s->GetShowInOSD());
    // Clamped to the three items of the OSD type combo.
    f.SetChoice(IDC_OSD_TYPE, std::min(std::max(s->GetOSDItemType(), 0), 2));
    f.SetChecked(IDC_LCD, s->IsShownInLCD());
    f.SetChecked(IDC_TRAY, s->IsShownInTray());
    f.SetChoice(IDC_TRAY_TYPE, s->GetTrayIconType() == 1 ? 1 : 0);
    // The colours are held in the page until StoreFields. The brushes are dropped and the swatches
    // repainted, so the repaint creates brushes of these colours.
    m_trayColor = s->GetTrayTextColor();
    m_graphColor = s->GetGraphColor();
    DeleteBrushes();
    InvalidateRect(f.Item(IDC_TRAY_SWATCH), nullptr, TRUE);
    InvalidateRect(f.Item(IDC_GRAPH_SWATCH), nullptr, TRUE);

    f.SetText(IDC_ALARM_MIN, s->GetAlarmThresholdMinText());
    f.SetText(IDC_ALARM_MAX, s->GetAlarmThresholdMaxText());
    // The timeout is shown as decimal text; CheckFields accepts only 0 to 60000 back.
    f.SetText(IDC_ALARM_TIMEOUT, std::to_string(s->GetAlarmTimeout()));
    f.SetChecked(IDC_ALARM_SOUND, (s->GetAlarmFlags() & kAlarmSound) != 0);
    f.SetChecked(IDC_ALARM_RUN, (s->GetAlarmFlags() & kAlarmRun) != 0);
    f.SetText(IDC_ALARM_APP, s->GetAlarmApp());
    f.SetText(IDC_ALARM_CMDLINE, s->GetAlarmAppCmdLine());
    ShowAlarmDefaults();
    m_bFilling = FALSE;
}

// A suggestion needs a plug-in, a prompt (entry 0) and at least one threshold (entry 1 for below,
// entry 2 for above).
bool CMonitoringPage::HasAlarmDefaults() const {
    CQuorvaneMonitoringSource* s = SourceAt(m_current);
    return s && s->GetPlugin() && !s->GetPluginAlarmDefault(0).empty() &&
           (!s->GetPluginAlarmDefault(1).empty() || !s->GetPluginAlarmDefault(2).empty());
}

void CMonitoringPage::ShowAlarmDefaults() {
    // Example: on the Alarm tab with a suggestion, the prompt and the Use button show and the note
    // hides. On any other tab all three hide.
    bool offered = HasAlarmDefaults(), shown = m_tab == TAB_ALARM;
    if (offered)
        m_form.SetText(IDC_ALARM_PROMPT,
                       g_localizationManager.LoadStringA(SourceAt(m_current)->GetPluginAlarmDefault(0)));
    ShowWindow(m_form.Item(IDC_ALARM_NOTE), shown && !offered ? SW_SHOW : SW_HIDE);
    ShowWindow(m_form.Item(IDC_ALARM_PROMPT), shown && offered ? SW_SHOW : SW_HIDE);
    ShowWindow(m_form.Item(IDC_ALARM_DEFAULTS), shown && offered ? SW_SHOW : SW_HIDE);
}

// The suggestion fills the alarm fields; OK or Apply stores them like typed values.
void CMonitoringPage::UseAlarmDefaults() {
    // Only the fields change here. The source takes the values when StoreFields runs on OK, on
    // Apply or when another row is shown.
    CQuorvaneMonitoringSource* s = SourceAt(m_current);
    if (!s || !HasAlarmDefaults())
        return;
    CSettingsForm& f = m_form;
    // Entry 3 holds the flags as decimal text. Text that is not a number gives 0 and clears both
    // check boxes; "3" checks both.
    DWORD flags = (DWORD)std::strtoul(s->GetPluginAlarmDefault(3).c_str(), nullptr, 10);
    f.SetText(IDC_ALARM_MIN, s->GetPluginAlarmDefault(1));
    f.SetText(IDC_ALARM_MAX, s->GetPluginAlarmDefault(2));
    f.SetChecked(IDC_ALARM_SOUND, (flags & kAlarmSound) != 0);
    f.SetChecked(IDC_ALARM_RUN, (flags & kAlarmRun) != 0);
    // Entries 4 and 5 give the program and its arguments. The timeout field is left as it is.
    f.SetText(IDC_ALARM_APP, s->GetPluginAlarmDefault(4));
    f.SetText(IDC_ALARM_CMDLINE, s->GetPluginAlarmDefault(5));
    PropSheet_Changed(GetParent(GetHwnd()), GetHwnd());
}

// With Shift held the override reaches every source of the list, with Ctrl only the shown one,
// else every selected one. The keys are read as the click happens.
void CMonitoringPage::OnGroupOverride() {
    // The group edit can be typed in only while the override is on.
    BOOL on = m_form.IsChecked(IDC_GROUP_OVERRIDE);
    EnableWindow(m_form.Item(IDC_GROUP), on);
    // Cleared: the edit shows the group the source has without an override.
    CQuorvaneMonitoringSource* s = SourceAt(m_current);
    if (!on && s) {
        // The override is cleared only for the read and then put back. The source itself changes
        // when StoreFields or ApplyGroupToTargets runs.
        std::string keep = s->GetGroupOverride();
        s->SetGroupOverride("");
        // The guard keeps the edit's change from reaching OnCommand as typing.
        m_bFilling = TRUE;
        m_form.SetText(IDC_GROUP, s->GetGroup());
        m_bFilling = FALSE;
        s->SetGroupOverride(keep.c_str());
    }
    m_groupTargets.clear();
    // The high bit of GetAsyncKeyState means the key is down right now.
    bool all = (GetAsyncKeyState(VK_SHIFT) & 0x8000) != 0;
    bool shownOnly = !all && (GetAsyncKeyState(VK_CONTROL) & 0x8000) != 0;
    HWND list = m_form.Item(IDC_SOURCES);
    // With Ctrl alone the loop does not run, so only the shown source is affected. Example: rows
    // 0, 2 and 3 selected, row 2 shown and no key held give the targets 0 and 3.
    for (int i = 0; i < (int)m_entries.size() && !shownOnly; i++)
        if (i != m_current && (all || ListView_GetItemState(list, i, LVIS_SELECTED)))
            m_groupTargets.push_back(m_entries[i].name);
    // The targets take the new state at once; unchecking gives them an empty override.
    ApplyGroupToTargets();
}

// The shown source takes the fields when they are stored; the others take them now.
void CMonitoringPage::ApplyGroupToTargets() {
    // With the override unchecked the group is the empty string, which removes the override.
    std::string group = m_form.IsChecked(IDC_GROUP_OVERRIDE) ? m_form.GetText(IDC_GROUP) : std::string();
    bool changed = false;
    for (const std::string& name : m_groupTargets) {
        CQuorvaneMonitoringSource* s = m_work ? m_work->FindByName(name.c_str()) : nullptr;
        // Sources that are missing or already hold this group are skipped, so an unchanged state
        // does not report a page change.
        if (!s || s->GetGroupOverride() == group)
            continue;
        s->SetGroupOverride(group.c_str());
        // Marked modified, so Apply reports the sources as changed and SaveModified covers them.
        s->SetModified(TRUE);
        changed = true;
    }
    if (changed)
        PropSheet_Changed(GetParent(GetHwnd()), GetHwnd());
}

// Needs a valid m_current; its only caller, LoadFields, has a source at that row. The built-in
// choice comes first when the name is in the built-in set, then one choice per plug-in record of
// that name.
void CMonitoringPage::FillProviders() {
    CSettingsForm& f = m_form;
    HWND combo = f.Item(IDC_PROVIDER);
    SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    m_providers.clear();
    const std::string& name = m_entries[m_current].name;
    if (CQuorvaneMonitoringSourcesList::SetContains(m_work->GetBuiltInSet(), name.c_str())) {
        // An empty localized string falls back to the English label.
        std::string label = g_localizationManager.LoadStringA(207);
        SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM)(label.empty() ? "Built-in" : label.c_str()));
        m_providers.push_back("");
    }
    CQuorvaneMonitoringPluginsList& plugins = m_work->GetPlugins();
    for (int i = 0; i < plugins.GetCount(); i++)
        if (!lstrcmpiA(plugins.Get(i).record.szName, name.c_str())) {
            std::string text = CQuorvaneMonitoringPluginsList::GetRecordText(plugins.Get(i));
            SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM)text.c_str());
            m_providers.push_back(text);
        }
    const PENDING* p = FindPending(name);
    std::string chosen = p && p->providerSet ? p->provider : CQuorvaneMonitoringSource::GetProvider(name.c_str());
    // The choice whose text matches the chosen provider without regard to case is selected. No
    // match leaves the first choice.
    int sel = 0;
    for (size_t i = 0; i < m_providers.size(); i++)
        if (!lstrcmpiA(m_providers[i].c_str(), chosen.c_str()))
            sel = (int)i;
    // No choices leaves the combo empty. Example: a built-in source and two plug-ins give three
    // choices and an enabled combo; a single choice disables it.
    f.SetChoice(IDC_PROVIDER, m_providers.empty() ? -1 : sel);
    EnableWindow(combo, m_providers.size() > 1);
    UpdateSetupButton();
}

std::string CMonitoringPage::ChosenProvider() const {
    // An index out of range gives "", the same value as the built-in choice.
    int sel = m_form.GetChoice(IDC_PROVIDER);
    return sel >= 0 && sel < (int)m_providers.size() ? m_providers[sel] : std::string();
}

void CMonitoringPage::UpdateSetupButton() {
    BOOL setup = FALSE;
    // Setup is offered only when the chosen plug-in declares MONITORING_PLUGIN_FLAG_SETUP; the
    // built-in choice has no plug-in.
    if (const MONITORING_PLUGIN_DESC* desc = ChosenPlugin())
        setup = (desc->dwFlags & MONITORING_PLUGIN_FLAG_SETUP) != 0;
    EnableWindow(m_form.Item(IDC_PROVIDER_SETUP), setup);
}

// Finds the plug-in record whose text matches the chosen provider; null for the built-in choice
// and when no record matches.
const MONITORING_PLUGIN_DESC* CMonitoringPage::ChosenPlugin() const {
    std::string chosen = ChosenProvider();
    if (!m_work || chosen.empty())
        return nullptr;
    CQuorvaneMonitoringPluginsList& plugins = m_work->GetPlugins();
    for (int i = 0; i < plugins.GetCount(); i++)
        if (!lstrcmpiA(CQuorvaneMonitoringPluginsList::GetRecordText(plugins.Get(i)).c_str(), chosen.c_str()))
            return &plugins.Get(i);
    return nullptr;
}

// Checks the shown source's fields only. It returns true when no source is shown.
bool CMonitoringPage::CheckFields() {
    CSettingsForm& f = m_form;
    CQuorvaneMonitoringSource* s = SourceAt(m_current);
    if (!s)
        return true;
    std::vector<std::pair<int, std::string>> errors;
    std::string formula = f.GetText(IDC_FORMULA);
    // The formula is checked only when its text changed. It is set on the source just long enough
    // for the check, and the old formula is put back, so the source stays as it was until
    // StoreFields. An empty formula passes.
    if (formula != s->GetFormula()) {
        // The translator decides, with the working list answering the names of other sources.
        std::string old = s->GetFormula();
        s->SetFormula(formula.c_str());
        if (!formula.empty() && !s->IsFormulaValid())
            errors.push_back({IDC_FORMULA, "Invalid formula: " + FormulaFault(s->GetFormulaResult()) + "."});
        s->SetFormula(old.c_str());
    }
    // The limits and the alarm thresholds accept a number or nothing.
    for (int id : {IDC_MIN_LIMIT, IDC_MAX_LIMIT, IDC_ALARM_MIN, IDC_ALARM_MAX})
        if (!IsNumberOrEmpty(f.GetText(id)))
            errors.push_back({id, "Enter a number, or leave it empty."});
    std::string timeout = f.GetText(IDC_ALARM_TIMEOUT);
    char* end = nullptr;
    // Examples: "" and "12a" fail on the text, "-5" fails t < 0, and "60001" fails the upper
    // bound.
    long t = std::strtol(timeout.c_str(), &end, 10);
    if (timeout.empty() || !end || *end || t < 0 || t > kMaxAlarmTimeout)
        errors.push_back({IDC_ALARM_TIMEOUT, "Enter a whole number from 0 to 60000."});

    // Earlier messages are cleared first, so fields that have been corrected lose them.
    for (const auto& ft : m_fieldTabs)
        f.ClearError(ft.first);
    if (errors.empty())
        return true;
    // The tab of the first bad field in check order is shown. Example: a good formula and a bad
    // alarm maximum bring up the Alarm tab.
    int tab = m_tab;
    for (const auto& ft : m_fieldTabs)
        if (ft.first == errors[0].first)
            tab = ft.second;
    ShowTab(tab);
    for (const auto& e : errors) {
        f.SetError(e.first, e.second);
        // Errors of fields on other tabs are set but kept hidden; ShowTab shows them when their
        // tab is chosen, because their labels then hold text.
        for (const auto& ft : m_fieldTabs)
            if (ft.first == e.first && ft.second != tab)
                ShowWindow(GetDlgItem(GetHwnd(), QV_SETTINGS_ERROR_ID_BASE + e.first), SW_HIDE);
    }
    // Focus moves to the first bad field, and its whole text is selected.
    HWND bad = f.Item(errors[0].first);
    SetFocus(bad);
    SendMessageA(bad, EM_SETSEL, 0, -1);
    return false;
}

// Runs only after CheckFields has accepted the fields, through CommitFields. Each value is written
// only where it differs from the source, and any write marks the source modified.
void CMonitoringPage::StoreFields() {
    CSettingsForm& f = m_form;
    CQuorvaneMonitoringSource* s = SourceAt(m_current);
    if (!s)
        return;
    BOOL modified = FALSE;
    // Sets the text value through set only when the field differs from now, and notes that
    // something changed.
    auto text = [&](int id, const std::string& now, auto set) {
        std::string v = f.GetText(id);
        if (v != now) {
            set(v);
            modified = TRUE;
        }
    };
    text(IDC_NAME, s->GetUserName(), [&](const std::string& v) { s->SetUserName(v.c_str()); });
    text(IDC_MIN_LIMIT, s->GetMinLimitText(), [&](const std::string& v) { s->SetMinLimitText(v.c_str()); });
    text(IDC_MAX_LIMIT, s->GetMaxLimitText(), [&](const std::string& v) { s->SetMaxLimitText(v.c_str()); });
    // A changed formula is also flagged as changed on the source.
    text(IDC_FORMULA, s->GetFormula(), [&](const std::string& v) {
        s->SetFormula(v.c_str());
        s->SetFormulaChanged(TRUE);
    });
    std::string group = f.IsChecked(IDC_GROUP_OVERRIDE) ? f.GetText(IDC_GROUP) : std::string();
    if (group != s->GetGroupOverride()) {
        s->SetGroupOverride(group.c_str());
        modified = TRUE;
    }
    // Compares truth values, not raw BOOLs, so 2 and 1 both count as checked.
    auto flag = [&](BOOL now, BOOL want, auto set) {
        if ((now != 0) != (want != 0)) {
            set(want);
            modified = TRUE;
        }
    };
    flag(s->IsDataFilteringEnabled(), f.IsChecked(IDC_FILTER), [&](BOOL b) { s->EnableDataFiltering(b); });
    flag(s->GetShowInOSD(), f.IsChecked(IDC_OSD), [&](BOOL b) { s->SetShowInOSD(b); });
    flag(s->IsShownInLCD(), f.IsChecked(IDC_LCD), [&](BOOL b) { s->SetShowInLCD(b); });
    flag(s->IsShownInTray(), f.IsChecked(IDC_TRAY), [&](BOOL b) { s->SetShowInTray(b); });
    // A combo with nothing chosen gives -1, which is stored as 0.
    int osdType = std::max(0, f.GetChoice(IDC_OSD_TYPE));
    if (osdType != s->GetOSDItemType()) {
        s->SetOSDItemType(osdType);
        modified = TRUE;
    }
    int trayType = std::max(0, f.GetChoice(IDC_TRAY_TYPE));
    if (trayType != s->GetTrayIconType()) {
        s->SetTrayIconType(trayType);
        modified = TRUE;
    }
    if (m_trayColor != s->GetTrayTextColor()) {
        s->SetTrayTextColor(m_trayColor);
        modified = TRUE;
    }
    if (m_graphColor != s->GetGraphColor()) {
        s->SetGraphColor(m_graphColor);
        modified = TRUE;
    }
    std::string alarmMin = f.GetText(IDC_ALARM_MIN), alarmMax = f.GetText(IDC_ALARM_MAX);
    if (alarmMin != s->GetAlarmThresholdMinText() || alarmMax != s->GetAlarmThresholdMaxText()) {
        s->SetAlarmThresholds(alarmMin.c_str(), alarmMax.c_str());
        modified = TRUE;
    }
    // CheckFields has already limited this text to a whole number from 0 to 60000.
    DWORD timeout = (DWORD)std::strtoul(f.GetText(IDC_ALARM_TIMEOUT).c_str(), nullptr, 10);
    if (timeout != s->GetAlarmTimeout()) {
        s->SetAlarmTimeout(timeout);
        modified = TRUE;
    }
    // Example: flags 0x5 with the sound box unchecked and the run box checked give 0x4 | 0x2 =
    // 0x6.
    DWORD flags = s->GetAlarmFlags() & ~(kAlarmSound | kAlarmRun);
    if (f.IsChecked(IDC_ALARM_SOUND))
        flags |= kAlarmSound;
    if (f.IsChecked(IDC_ALARM_RUN))
        flags |= kAlarmRun;
    if (flags != s->GetAlarmFlags()) {
        s->SetAlarmFlags(flags);
        modified = TRUE;
    }
    std::string app = f.GetText(IDC_ALARM_APP), cmdLine = f.GetText(IDC_ALARM_CMDLINE);
    if (app != s->GetAlarmApp() || cmdLine != s->GetAlarmAppCmdLine()) {
        s->SetAlarmApp(app.c_str(), cmdLine.c_str());
        modified = TRUE;
    }
    // Marked modified, so Apply reports the sources as changed and SaveModified covers this
    // source.
    if (modified)
        s->SetModified(TRUE);

    // Units and the provider are keys of the source's section that Save does not write.
    const std::string& name = m_entries[m_current].name;
    // Units are compared with the pending edit, else with the section's stored key. Example:
    // stored "" and field "" record nothing.
    std::string units = f.GetText(IDC_UNITS);
    const PENDING* p = FindPending(name);
    std::string storedUnits =
        p && p->unitsSet ? p->units : GetSettingString(s->GetSectionName().c_str(), "Units", "", TRUE);
    if (units != storedUnits) {
        PENDING& pending = Pending(name);
        pending.units = units;
        pending.unitsSet = true;
        // The override takes effect on the working source at once, so its row text and format
        // follow the typed units.
        s->SetUnitsOverride(units.c_str());
    }
    // With no choices there is nothing to compare. The provider comparison ignores case.
    if (!m_providers.empty()) {
        std::string provider = ChosenProvider();
        std::string storedProvider =
            p && p->providerSet ? p->provider : CQuorvaneMonitoringSource::GetProvider(name.c_str());
        if (lstrcmpiA(provider.c_str(), storedProvider.c_str())) {
            PENDING& pending = Pending(name);
            pending.provider = provider;
            pending.providerSet = true;
        }
    }
    // The row shows the user's name.
    std::string row = RowText(m_entries[m_current]);
    ListView_SetItemText(f.Item(IDC_SOURCES), m_current, 0, (char*)row.c_str());
}

// Stores the fields only when every one passes CheckFields. Moving, resetting, the plug-ins
// dialog, Select and row changes all call it first.
bool CMonitoringPage::CommitFields() {
    if (!CheckFields())
        return false;
    StoreFields();
    return true;
}

// ---- page checks and writing -------------------------------------------------------------------

BOOL CMonitoringPage::Validate() {
    // The bound fields are always checked first, so their messages appear even when the source
    // fields also fail.
    BOOL ok = m_form.Validate();
    // The bound fields' errors first: they are the ones at the top of the page.
    if (!CommitFields())
        return FALSE;
    return ok;
}

// Writes in order: the selection, the pending units and providers, then the modified sources. The
// modified flags are read before SaveModified runs. The host rebuilds the live list from the
// working copy only when a source setting or the plug-ins changed.
DWORD CMonitoringPage::Apply() {
    DWORD changed = m_form.Apply();
    if (!m_work)
        return changed;
    DWORD sources = 0;
    std::string selection = SelectionText();
    // The selection is written only when the order or a shown switch differs from the one at
    // creation or at the last Apply.
    if (selection != m_initialSelection) {
        m_work->SetSelection(selection.c_str());
        m_work->SaveSelection(FALSE);
        m_initialSelection = selection;
        sources = QV_SETTINGS_CHANGED_SOURCES;
    }
    for (PENDING& p : m_pending) {
        // The section name is "Source " plus the entry name.
        std::string section = "Source " + p.name;
        // A units write counts as a change only when SetSettingString returns nonzero.
        if (p.unitsSet && SetSettingString(section.c_str(), "Units", p.units.c_str()))
            sources = QV_SETTINGS_CHANGED_SOURCES;
        if (p.providerSet) {
            // A provider choice is always written and always counts as a change.
            CQuorvaneMonitoringSource::SetProvider(p.name.c_str(), p.provider.c_str());
            sources = QV_SETTINGS_CHANGED_SOURCES;
        }
    }
    // Cleared so the next Apply does not write the same keys again.
    m_pending.clear();
    for (CQuorvaneMonitoringSource* s : m_work->GetSources())
        if (s->IsModified())
            sources = QV_SETTINGS_CHANGED_SOURCES;
    m_work->SaveModified(FALSE, FALSE);
    if (sources || m_bPluginsChanged)
        m_host.ApplyMonitoringSources(*m_work, m_bPluginsChanged);
    m_bPluginsChanged = FALSE;
    // Combines the bound fields' change flags with the sources flag.
    return changed | sources;
}

// ---- commands --------------------------------------------------------------------------------------

void CMonitoringPage::OnCommand(WORD id, WORD code, HWND) {
    // Nothing is handled while the list or the fields are being filled.
    if (m_bFilling)
        return;
    switch (id) {
    case IDC_UP:
        if (code == BN_CLICKED)
            Move(-1);
        break;
    case IDC_DOWN:
        if (code == BN_CLICKED)
            Move(1);
        break;
    case IDC_RESET:
        if (code == BN_CLICKED)
            OnReset();
        break;
    case IDC_PLUGINS:
        if (code == BN_CLICKED)
            OnPlugins();
        break;
    case IDC_LOG_BROWSE:
        if (code == BN_CLICKED)
            PickLogPath();
        break;
    case IDC_ALARM_BROWSE:
        if (code == BN_CLICKED)
            PickAlarmApp();
        break;
    case IDC_GROUP_OVERRIDE:
        if (code == BN_CLICKED)
            OnGroupOverride();
        break;
    case IDC_GROUP:
        // While the override is on, typing in the group edit reaches the other targets at once.
        if (code == EN_CHANGE && m_form.IsChecked(IDC_GROUP_OVERRIDE))
            ApplyGroupToTargets();
        break;
    case IDC_ALARM_DEFAULTS:
        if (code == BN_CLICKED)
            UseAlarmDefaults();
        break;
    case IDC_PROVIDER:
        // Only the Setup button follows the combo now; StoreFields reads the choice later.
        if (code == CBN_SELCHANGE)
            UpdateSetupButton();
        break;
    case IDC_PROVIDER_SETUP:
        // The setup dialog runs on a separate instance of the plug-in, made from the chosen
        // record.
        if (code == BN_CLICKED)
            if (const MONITORING_PLUGIN_DESC* desc = ChosenPlugin()) {
                // An instance of its own for the setup dialog, unloaded when it closes.
                CQuorvaneMonitoringPluginWin plugin;
                // The setup may have changed what the plug-in describes (units, ranges): the
                // bound sources re-read their records.
                if (plugin.Init(*desc) && plugin.Setup(GetHwnd()) && m_work)
                    m_work->ReinitPlugins();
            }
        break;
    case IDC_TRAY_COLOR:
        if (code == BN_CLICKED)
            PickColor(m_trayColor, IDC_TRAY_SWATCH);
        break;
    case IDC_GRAPH_COLOR:
        if (code == BN_CLICKED)
            PickColor(m_graphColor, IDC_GRAPH_SWATCH);
        break;
    }
}

LRESULT CMonitoringPage::OnNotify(NMHDR* hdr) {
    // Handled before the guard below, so tab changes work while filling too.
    if (hdr->idFrom == IDC_TABS && hdr->code == TCN_SELCHANGE) {
        ShowTab(TabCtrl_GetCurSel(hdr->hwndFrom));
        return 0;
    }
    // Only the sources list matters from here, and only when it is not being filled.
    if (hdr->idFrom != IDC_SOURCES || m_bFilling)
        return 0;
    NMLISTVIEW* nm = (NMLISTVIEW*)hdr;
    // Returning TRUE from LVN_ITEMCHANGING cancels the change. A field that fails its check
    // therefore keeps the row selection as it is.
    if (hdr->code == LVN_ITEMCHANGING && (nm->uChanged & LVIF_STATE) && m_current >= 0) {
        // Leaving the shown source, or showing another one (several rows may be selected), stores
        // its fields first; a bad field keeps the selection as it is, and its message says why.
        bool leaving = nm->iItem == m_current && (nm->uOldState & LVIS_SELECTED) && !(nm->uNewState & LVIS_SELECTED);
        // Another row becoming selected or focused counts as showing it, even while the current
        // row stays selected.
        bool showing =
            nm->iItem != m_current && (((nm->uNewState & ~nm->uOldState) & (LVIS_SELECTED | LVIS_FOCUSED)) != 0);
        if (leaving || showing)
            return CommitFields() ? 0 : TRUE;
    }
    if (hdr->code == LVN_ITEMCHANGED && (nm->uChanged & LVIF_STATE) && nm->iItem >= 0 &&
        nm->iItem < (int)m_entries.size()) {
        // A change of the state image is a toggled check box, which sets the entry's shown switch.
        if ((nm->uNewState ^ nm->uOldState) & LVIS_STATEIMAGEMASK) {
            bool shown = ListView_GetCheckState(hdr->hwndFrom, nm->iItem) != 0;
            if (shown != m_entries[nm->iItem].shown) {
                m_entries[nm->iItem].shown = shown;
                PropSheet_Changed(GetParent(GetHwnd()), GetHwnd());
            }
        }
        // The fields show the focused row once it is selected (the row a click or key went to).
        int focused = ListView_GetNextItem(hdr->hwndFrom, -1, LVNI_FOCUSED);
        if (focused >= 0 && focused != m_current && ListView_GetItemState(hdr->hwndFrom, focused, LVIS_SELECTED)) {
            LoadFields(focused);
            UpdateButtons();
        }
    }
    return 0;
}

INT_PTR CMonitoringPage::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    // The brush returned for WM_CTLCOLORSTATIC paints the swatch's background.
    if (msg == WM_CTLCOLORSTATIC) {
        int id = GetDlgCtrlID((HWND)lParam);
        if (id == IDC_TRAY_SWATCH || id == IDC_GRAPH_SWATCH) {
            HBRUSH& brush = id == IDC_TRAY_SWATCH ? m_hTrayBrush : m_hGraphBrush;
            // The brush is created on first paint and kept until DeleteBrushes drops it.
            if (!brush)
                brush = CreateSolidBrush(ToColorRef(id == IDC_TRAY_SWATCH ? m_trayColor : m_graphColor));
            (void)wParam;
            return (INT_PTR)brush;
        }
    }
    // Other messages return FALSE and get default handling.
    return FALSE;
}

// Frees whichever brushes exist and clears the handles, so the next paint creates new ones.
void CMonitoringPage::DeleteBrushes() {
    for (HBRUSH* b : {&m_hTrayBrush, &m_hGraphBrush})
        if (*b) {
            DeleteObject(*b);
            *b = nullptr;
        }
}

void CMonitoringPage::PickColor(DWORD& rgb, int swatchId) {
    // The custom colours are static, so the dialog's custom row is shared by every call while the
    // program runs.
    static COLORREF custom[16];
    CHOOSECOLORA cc = {};
    cc.lStructSize = sizeof cc;
    cc.hwndOwner = GetHwnd();
    cc.rgbResult = ToColorRef(rgb);
    cc.lpCustColors = custom;
    // CC_RGBINIT starts the dialog on the current colour.
    cc.Flags = CC_RGBINIT | CC_FULLOPEN;
    // Cancel leaves the colour unchanged.
    if (!ChooseColorA(&cc))
        return;
    // Only the page's colour changes here; the source takes it in StoreFields.
    rgb = FromColorRef(cc.rgbResult);
    DeleteBrushes();
    InvalidateRect(m_form.Item(swatchId), nullptr, TRUE);
    PropSheet_Changed(GetParent(GetHwnd()), GetHwnd());
}

void CMonitoringPage::PickAlarmApp() {
    char path[MAX_PATH] = "*.exe";
    std::string dir = m_host.GetInstallDir();
    OPENFILENAMEA ofn = {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = GetHwnd();
    ofn.lpstrFilter = "Executable files (*.exe)\0*.exe\0All files (*.*)\0*.*\0";
    ofn.lpstrFile = path;
    ofn.nMaxFile = sizeof path;
    // The dialog opens in the install folder when it is known; OFN_NOCHANGEDIR keeps the process's
    // current folder.
    ofn.lpstrInitialDir = dir.empty() ? nullptr : dir.c_str();
    ofn.lpstrDefExt = "exe";
    ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    if (GetOpenFileNameA(&ofn))
        m_form.SetText(IDC_ALARM_APP, path);
}

void CMonitoringPage::PickLogPath() {
    char path[MAX_PATH] = "HardwareMonitoring.hml";
    std::string dir = m_host.GetInstallDir();
    OPENFILENAMEA ofn = {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = GetHwnd();
    ofn.lpstrFilter = "Hardware monitoring logs (*.hml)\0*.hml\0All files (*.*)\0*.*\0";
    ofn.lpstrFile = path;
    ofn.nMaxFile = sizeof path;
    ofn.lpstrInitialDir = dir.empty() ? nullptr : dir.c_str();
    ofn.lpstrDefExt = "hml";
    ofn.Flags = OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    // The chosen path goes only into the bound edit; m_form.Apply writes it.
    if (GetSaveFileNameA(&ofn)) {
        std::string chosen = path;
        // A file in the program folder stays relative to it, so that the folder can move.
        if (!dir.empty() && chosen.size() > dir.size() && !_strnicmp(chosen.c_str(), dir.c_str(), dir.size()) &&
            chosen[dir.size()] == '\\')
            chosen = "%ABDir%" + chosen.substr(dir.size());
        m_form.SetText(IDC_LOG_PATH, chosen);
    }
}

// The shown fields are committed first, and the dialog is opened only then. A false return from
// the dialog leaves everything as it was.
void CMonitoringPage::OnPlugins() {
    if (!m_work || !CommitFields())
        return;
    if (!ShowMonitoringPluginsDlg(GetHwnd(), m_host.GetInstallDir()))
        return;
    m_bPluginsChanged = TRUE;
    // The shown source's name is kept so the same row can be selected again after the rebuild.
    std::string name = m_current >= 0 ? m_entries[m_current].name : std::string();
    // The offered sources anew; the user's unsaved order and switches stay.
    m_work->EnumerateAvailableSources();
    // The current entries are handed over so that merging adds newly offered sources without
    // losing the unsaved order and switches.
    m_work->SetSelection(SelectionText().c_str());
    m_work->MergeSelection();
    LoadEntries();
    // Every entry needs a source: Repopulate keeps the existing objects (and their unsaved edits).
    std::string all;
    // For Repopulate, every entry is marked shown; then the real selection is restored. Example:
    // "-GPU,+CPU" becomes "+GPU,+CPU" during Repopulate.
    for (const ENTRY& e : m_entries)
        all += (all.empty() ? "+" : ",+") + e.name;
    std::string selection = m_work->GetSelection();
    m_work->SetSelection(all.c_str());
    m_work->Repopulate(FALSE);
    m_work->SetSelection(selection.c_str());
    // Row 0 is used when the old name is gone.
    int select = 0;
    for (size_t i = 0; i < m_entries.size(); i++)
        if (!lstrcmpiA(m_entries[i].name.c_str(), name.c_str()))
            select = (int)i;
    FillList(select);
    // The page reports a change, and Apply hands the plug-ins change to the host through
    // m_bPluginsChanged.
    PropSheet_Changed(GetParent(GetHwnd()), GetHwnd());
}

// Commits the shown fields first, like moving.
void CMonitoringPage::OnReset() {
    if (!m_work || !CommitFields())
        return;
    // The offered sources in their default order and states; written on OK like any other change.
    m_work->SetSelection("");
    // Merging with an empty selection gives the offered sources in their default order and states.
    m_work->MergeSelection();
    LoadEntries();
    FillList(0);
    PropSheet_Changed(GetParent(GetHwnd()), GetHwnd());
}

// param is an index into the live list. The matching entry is found by the plug-in's source name,
// or else by the source's internal name, without regard to case. Nothing happens when no entry
// matches.
void CMonitoringPage::Select(int param) {
    CQuorvaneMonitoringSourcesList* live = m_host.GetMonitoringSources();
    if (!m_work || !live || param < 0 || param >= live->GetCount())
        return;
    CQuorvaneMonitoringSource* s = live->GetAt(param);
    std::string name = s->GetPlugin() ? s->GetPlugin()->GetSourceName() : s->GetInternalName();
    for (size_t i = 0; i < m_entries.size(); i++)
        if (!lstrcmpiA(m_entries[i].name.c_str(), name.c_str())) {
            // Another row is shown only when the current fields pass their checks.
            if ((int)i != m_current && !CommitFields())
                return;
            HWND list = m_form.Item(IDC_SOURCES);
            // Index -1 clears the state of every row, so only the chosen row ends up selected.
            ListView_SetItemState(list, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
            SelectEntry((int)i);
            SetFocus(list);
            return;
        }
}

} // namespace

// Makes the page for the settings host; the class itself stays inside this file.
std::unique_ptr<CSettingsPage> CreateMonitoringPage(IQuorvaneSettingsHost& host) {
    return std::make_unique<CMonitoringPage>(host);
}
