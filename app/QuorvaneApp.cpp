/*
 * Runs the application's start-up, which decides from the command line whether this run is a
 * one-shot tool, a hand-off to an instance already running, or a normal start with a skinned main
 * window and a message loop. InitInstance reads settings under one read scope and sets up DPI,
 * common controls and localization before parsing the command line. It then tries DispatchTools
 * before the single-instance marker, checks the model database, loads a skin and initializes the
 * hardware layer. Next it tries DispatchHardwareTools, and finally creates the main window,
 * falling back to the default skin. Tool runs finish through EndTool, which records the action and
 * makes InitInstance return FALSE; Run pumps messages, and ExitInstance tears down the window, the
 * marker and the task scheduler.
 */
#include "app/QuorvaneApp.h"

#include "app/QuorvaneWnd.h"
#include "update/win/UpdateCheck.h"

#include "Doskor.h"
#include "LocalizationManager.h"
#include "app/TaskSchedulerHelper.h"
#include "modeldb/ModelDatabase.h"
#include "monitoring/MonitoringLog.h"
#include "server/win/ServerRequests.h"
#include "settings/Settings.h"
#include "ui/LogViewerWnd.h"
#include "win/MessageBoxSeam.h"
#include "win/OSVersion.h"

#include <commctrl.h>

#include <algorithm>

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Registered messages get the same number in every process that registers the same name, so other
// programs can post them; the shell broadcasts TaskbarCreated when the taskbar is recreated.
UINT g_uCorvCmdNotificationMsg = RegisterWindowMessageA("CorvCmdNotification");
UINT g_uKVOXInstalledMsg = RegisterWindowMessageA("KVOXInstalled");
UINT g_uTaskbarCreatedMsg = RegisterWindowMessageA("TaskbarCreated");

// GDI+ drawing allowed ("GdiPlus"); read by the user-interface modules.
BOOL g_bGdiPlus = TRUE;

// Set at the start of InitInstance; the destructor and ExitInstance clear it only while it still
// points at that instance.
CQuorvaneApp* g_pApp = nullptr;

namespace {

// Used as the autostart value name, the scheduled task name, the message box caption and the name
// of the single-instance file mapping.
const char* const PRODUCT_NAME = "Quorvane";
const char* const RUN_KEY = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const char* const INSTALL_KEY = "Software\\Olvex\\Quorvane";
// RegisterLogFileAssociation points this extension key at the class key below, and
// UnregisterLogFileAssociation removes both.
const char* const LOG_EXTENSION_KEY = ".hml";
const char* const LOG_CLASS_KEY = "Sorvic.HardwareMonitoringLog";

// Case-insensitive equality for switches and skin names, e.g. "/HMLCSV" equals "/hmlcsv"; strings
// of different length fail before any compare.
bool EqualNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && _stricmp(a.c_str(), b.c_str()) == 0;
}

// Compares only the last strlen(suffix) characters; a string shorter than the suffix never
// matches, so "hml" does not end with ".hml".
bool EndsWithNoCase(const std::string& s, const char* suffix) {
    size_t n = std::strlen(suffix);
    return s.size() >= n && _stricmp(s.c_str() + s.size() - n, suffix) == 0;
}

// The search resumes after the inserted text, so text produced by a replacement is not searched
// again; e.g. "%A%%A%" with "%A%" replaced by "x" gives "xx".
void ReplaceAll(std::string& s, const std::string& from, const std::string& to) {
    for (size_t pos = 0; (pos = s.find(from, pos)) != std::string::npos; pos += to.size())
        s.replace(pos, from.size(), to);
}

// Returns false for a missing file, a file over 16 MiB or a failed read. content is cut to the
// bytes actually read, and an empty file skips ReadFile and yields "" with true.
bool ReadWholeFile(const std::string& path, std::string& content) {
    CAutoHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsValid())
        return false;
    LARGE_INTEGER size;
    // The 16 MiB cap also keeps the size within the DWORD length passed to ReadFile below.
    if (!GetFileSizeEx(file.Get(), &size) || size.QuadPart > 16 * 1024 * 1024)
        return false;
    content.resize(size_t(size.QuadPart));
    DWORD read = 0;
    if (!content.empty() && !ReadFile(file.Get(), content.data(), DWORD(content.size()), &read, nullptr))
        return false;
    content.resize(read);
    return true;
}

// CREATE_ALWAYS creates or truncates the file; success needs every byte written, so a short write
// returns false.
bool WriteWholeFile(const std::string& path, const std::string& content) {
    CAutoHandle file(
        CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsValid())
        return false;
    DWORD written = 0;
    return WriteFile(file.Get(), content.data(), DWORD(content.size()), &written, nullptr) && written == content.size();
}

// Creates each ancestor in turn, starting the search at index 3 to step over a drive root such as
// "C:\"; for "C:\A\B" it creates "C:\A" and then "C:\A\B". Only the last step decides the result,
// and an existing folder counts as success.
bool CreateFolders(const std::string& path) {
    for (size_t pos = path.find('\\', 3); pos != std::string::npos; pos = path.find('\\', pos + 1))
        CreateDirectoryA(path.substr(0, pos).c_str(), nullptr);
    return CreateDirectoryA(path.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

// Relative paths of the files a backup set holds, found below base.
std::vector<std::string> ListBackupFiles(const std::string& base) {
    // Only the top level of each folder is listed and subfolders are skipped. Each path keeps its
    // folder prefix, e.g. "Profiles\Main.cfg", and a missing folder adds nothing.
    static const struct {
        const char* folder;
        const char* mask;
    } sets[] = {{"Plugins\\Monitoring\\", "*.user"}, {"Profiles\\", "*.cfg"}};
    std::vector<std::string> files;
    for (const auto& s : sets) {
        WIN32_FIND_DATAA fd;
        CAutoFindHandle find(FindFirstFileA((base + "\\" + s.folder + s.mask).c_str(), &fd));
        if (!find.IsValid())
            continue;
        do {
            if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                files.push_back(std::string(s.folder) + fd.cFileName);
        } while (FindNextFileA(find.Get(), &fd));
    }
    return files;
}

// Handed to the localization manager in InitInstance; lpContext carries the owner window.
// TTS_ALWAYSTIP shows tips while the owner is inactive, and TTS_NOPREFIX keeps ampersands in the
// text as typed.
void* AllocateTooltip(void* lpContext) {
    // The program's tooltips: the standard control, owned by the window that asks for it.
    return CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                           CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, static_cast<HWND>(lpContext),
                           nullptr, GetModuleHandleA(nullptr), nullptr);
}

} // namespace

// Derives the install directory from the executable's own path: "C:\Apps\Q\Quorvane.exe" gives
// "C:\Apps\Q". When GetModuleFileNameA fills all MAX_PATH characters (a truncated name), the path
// is taken as empty rather than cut short.
CQuorvaneApp::CQuorvaneApp(CQuorvaneHAL& hal) : m_hal(hal) {
    char path[MAX_PATH] = {};
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string exe(path, n < MAX_PATH ? n : 0);
    size_t cut = exe.find_last_of('\\');
    SetInstallPath(cut == std::string::npos ? std::string() : exe.substr(0, cut), exe);
}

// Destroys the window only if ExitInstance has not already released it.
CQuorvaneApp::~CQuorvaneApp() {
    if (m_pMainWnd)
        m_pMainWnd->Destroy();
    if (g_pApp == this)
        g_pApp = nullptr;
}

// Points the hardware layer, the settings root and the skin folder at the same directory, and
// keeps it for the overlay lookups in ScrambleModelDatabase and for the backup sets.
void CQuorvaneApp::SetInstallPath(const std::string& dir, const std::string& exePath) {
    m_strInstallDir = dir;
    m_strExePath = exePath;
    m_hal.SetInstallDir(dir);
    SetSettingsRoot(dir.c_str());
    m_skin.SetPath((dir + "\\Skins").c_str());
}

// ---------------------------------------------------------------------------------------------
// Messages

int CQuorvaneApp::ShowMessage(const char* lpText, UINT uType) {
    // Message boxes are owned by the main window once it exists and have no owner before that,
    // e.g. during command-line tools.
    return ShowMessageBox(GetMainHwnd(), lpText, PRODUCT_NAME, uType);
}

HWND CQuorvaneApp::GetMainHwnd() const {
    return m_pMainWnd ? m_pMainWnd->GetHwnd() : nullptr;
}

// Substitutes by hand instead of passing pack text to printf. For example, "Skin %s failed: 100%%"
// with "A.usf" gives "Skin A.usf failed: 100%". A second "%s", other conversions and a trailing
// lone '%' are copied as written. With lpParam null the format is returned untouched, "%%"
// included.
std::string CQuorvaneApp::FormatString(UINT nID, const char* lpParam) const {
    std::string format = g_localizationManager.LoadStringA(nID);
    if (!lpParam)
        return format;
    // Only the first "%s" takes the parameter; a pack text cannot inject other conversions.
    std::string text;
    bool used = false;
    for (size_t i = 0; i < format.size(); i++) {
        if (format[i] == '%' && i + 1 < format.size()) {
            if (format[i + 1] == 's' && !used) {
                text += lpParam;
                used = true;
                i++;
                continue;
            }
            if (format[i + 1] == '%') {
                text += '%';
                i++;
                continue;
            }
        }
        text += format[i];
    }
    return text;
}

int CQuorvaneApp::ShowMessageID(UINT nID, UINT uType, const char* lpParam) {
    return ShowMessage(FormatString(nID, lpParam).c_str(), uType);
}

// Returns IDCANCEL without showing anything when the name fails IsSafeFileName, the file cannot be
// read, or nothing is left after the carriage returns are removed.
int CQuorvaneApp::ShowMessageFile(const char* lpName) {
    std::string name = lpName ? lpName : "";
    if (!CQuorvaneCommandLineInfo::IsSafeFileName(name))
        return IDCANCEL;
    // The file is looked up under Messages in the localization manager's resource path, so a
    // language can supply its own version.
    std::string path = g_localizationManager.GetResourceFilePath(Path(("\\Messages\\" + name).c_str()).c_str());
    std::string text;
    if (!ReadWholeFile(path, text))
        return IDCANCEL;
    ReplaceAll(text, "%PRODUCTNAME%", "Olvex Quorvane");
    ReplaceAll(text, "%SERVERPRODUCTNAME%", "Sorvic Statistics Server");
    // Dropping '\r' leaves plain '\n' line breaks in the message box text.
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    if (text.empty())
        return IDCANCEL;
    return ShowMessage(text.c_str(), MB_ICONWARNING);
}

// Also runs early in InitInstance, before the command line is parsed, so the messages of
// command-line tools already use the chosen language.
void CQuorvaneApp::ReloadLanguage() {
    g_localizationManager.Init(GetSettingString(QvSetting::Language).c_str(), Path("\\Localization").c_str(),
                               unsigned(GetSettingInt(QvSetting::LocalizationDebugFlags)));
}

// ---------------------------------------------------------------------------------------------
// System integration

BOOL CQuorvaneApp::IsVistaOrLater() {
    return COSVersion().IsWindowsVistaOrLater();
}

BOOL CQuorvaneApp::InitTaskScheduler() {
    return g_taskSchedulerHelper.Init();
}

// The task runs the executable with "/s", the same switch the Run key entry carries, so both
// routes start quietly.
BOOL CQuorvaneApp::SetScheduledTask(BOOL bCreate, const std::string& exePath) {
    return bCreate ? g_taskSchedulerHelper.AddTask(PRODUCT_NAME, "", exePath.c_str(), "/s")
                   : g_taskSchedulerHelper.DeleteTask(PRODUCT_NAME);
}

// The route follows m_bTaskScheduler. With the scheduler, any Run value is deleted first so the
// program is not started twice, then the task is created or deleted. Otherwise enabling writes the
// quoted path plus "/s" to the per-machine Run key, and disabling deletes it.
BOOL CQuorvaneApp::SetAutostart(BOOL bEnable) {
    if (m_bTaskScheduler) {
        CAutoRegKey run;
        if (run.Open(HKEY_LOCAL_MACHINE, RUN_KEY, KEY_SET_VALUE) == ERROR_SUCCESS)
            RegDeleteValueA(run.Get(), PRODUCT_NAME);
        return SetScheduledTask(bEnable, m_strExePath);
    }
    if (bEnable) {
        CAutoRegKey run;
        if (run.Create(HKEY_LOCAL_MACHINE, RUN_KEY) != ERROR_SUCCESS)
            return FALSE;
        std::string value = "\"" + m_strExePath + "\" /s";
        // The length includes the terminating zero that REG_SZ data needs.
        return RegSetValueExA(run.Get(), PRODUCT_NAME, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                              DWORD(value.size() + 1)) == ERROR_SUCCESS;
    }
    CAutoRegKey run;
    // A Run key that cannot be opened means there is nothing to remove, so disabling still reports
    // success, as does a value that is already gone.
    if (run.Open(HKEY_LOCAL_MACHINE, RUN_KEY, KEY_SET_VALUE) != ERROR_SUCCESS)
        return TRUE;
    LONG result = RegDeleteValueA(run.Get(), PRODUCT_NAME);
    return result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND;
}

// On the NT family the shutdown privilege must be enabled in the process token before
// ExitWindowsEx may reboot. Failures of the privilege steps are ignored and ExitWindowsEx's result
// is returned. On other systems EWX_FORCE ends programs without asking them.
BOOL CQuorvaneApp::RebootSystem() {
    bool nt = COSVersion().IsWindowsNT();
    if (nt) {
        HANDLE token = nullptr;
        if (OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) {
            CAutoHandle owned(token);
            TOKEN_PRIVILEGES tp = {};
            tp.PrivilegeCount = 1;
            tp.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
            if (LookupPrivilegeValueA(nullptr, "SeShutdownPrivilege", &tp.Privileges[0].Luid))
                AdjustTokenPrivileges(token, FALSE, &tp, 0, nullptr, nullptr);
        }
        return ExitWindowsEx(EWX_REBOOT, 0xFFFFFFFF);
    }
    return ExitWindowsEx(EWX_REBOOT | EWX_FORCE, 0xFFFFFFFF);
}

// Runs on every normal start and on the install switch, so the association follows wherever the
// executable now lives. It sets the default values: the extension points at the class, the class
// gets a description, the icon is the executable's first icon (",0"), and the open command passes
// the file as "%1". Any key that cannot be created returns FALSE before anything is written.
BOOL CQuorvaneApp::RegisterLogFileAssociation() {
    CAutoRegKey ext, cls, icon, command;
    if (ext.Create(HKEY_CLASSES_ROOT, LOG_EXTENSION_KEY) != ERROR_SUCCESS ||
        cls.Create(HKEY_CLASSES_ROOT, LOG_CLASS_KEY) != ERROR_SUCCESS ||
        icon.Create(HKEY_CLASSES_ROOT, (std::string(LOG_CLASS_KEY) + "\\DefaultIcon").c_str()) != ERROR_SUCCESS ||
        command.Create(HKEY_CLASSES_ROOT, (std::string(LOG_CLASS_KEY) + "\\Shell\\open\\command").c_str()) !=
            ERROR_SUCCESS)
        return FALSE;
    // Writes the unnamed default value, with the length including the terminating zero.
    auto set = [](HKEY key, const std::string& value) {
        return RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                              DWORD(value.size() + 1)) == ERROR_SUCCESS;
    };
    return set(ext.Get(), LOG_CLASS_KEY) && set(cls.Get(), "Sorvic hardware monitoring log file") &&
           set(icon.Get(), m_strExePath + ",0") && set(command.Get(), m_strExePath + " \"%1\"");
}

BOOL CQuorvaneApp::OpenLogViewer(const std::string& path) {
    return CQuorvaneLogViewerWnd::Run(path.c_str(), ::GetSettingInt(QvSetting::ScaleFactor)) != 0;
}

// Expects args[0] as the switch, then the log file, the session number and the output file. error
// starts as the usage text, so a wrong argument count reports usage; the export may replace it
// with its own reason.
BOOL CQuorvaneApp::ExportLogCsv(const std::vector<std::string>& args) {
    // A tool for scripts: the result is the exit code (0 done, 1 failed) and the reason goes to
    // the debugger output; no window is shown.
    std::string error = "usage: /hmlcsv <file.hml> <session number from 1> <out.csv>";
    char* end = nullptr;
    // With the wrong argument count strtol is skipped and end stays null, which fails the check
    // below. Otherwise the number must be entirely decimal, so "2x" leaves end on 'x' and is
    // rejected.
    long session = args.size() == 4 ? strtol(args[2].c_str(), &end, 10) : 0;
    bool ok = args.size() == 4 && end && !*end &&
              CQuorvaneMonitoringLogReader::ExportSessionCsv(args[1].c_str(), (int)session, args[3].c_str(), error);
    if (!ok)
        OutputDebugStringA(error.c_str());
    // ExitInstance returns this value, so it becomes the process result seen by the calling
    // script.
    m_nToolExitCode = ok ? 0 : 1;
    return ok;
}

BOOL CQuorvaneApp::UnregisterLogFileAssociation() {
    // Innermost keys first: RegDeleteKey removes only keys without subkeys.
    std::string cls = LOG_CLASS_KEY;
    // Each deletion's result is ignored and the call always reports TRUE, since keys that are
    // absent leave nothing to remove.
    for (const std::string& key : {cls + "\\Shell\\open\\command", cls + "\\Shell\\open", cls + "\\Shell",
                                   cls + "\\DefaultIcon", cls, std::string(LOG_EXTENSION_KEY)})
        RegDeleteKeyA(HKEY_CLASSES_ROOT, key.c_str());
    return TRUE;
}

// EmptyClipboard runs before the allocation, so a failed allocation leaves the clipboard empty
// rather than holding old text. CF_TEXT needs moveable global memory holding the terminating zero,
// and the block is freed here on every path where the clipboard did not take it.
void CQuorvaneApp::SetClipboardText(const std::string& text) {
    CAutoClipboard clipboard(nullptr);
    if (!clipboard.IsOpen())
        return;
    EmptyClipboard();
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    if (!memory)
        return;
    if (void* p = GlobalLock(memory)) {
        std::memcpy(p, text.c_str(), text.size() + 1);
        GlobalUnlock(memory);
        if (SetClipboardData(CF_TEXT, memory))
            return; // the clipboard owns it now
    }
    GlobalFree(memory);
}

// Called in InitInstance before this process creates its own window, so any window found with this
// title belongs to another instance.
HWND CQuorvaneApp::FindRunningInstance() {
    return FindWindowA(nullptr, CQuorvaneWnd::TITLE);
}

// Opens the installed database at most once; later calls see IsOpen and reuse it.
BOOL CQuorvaneApp::OpenModelDatabase() {
    return g_datFile.IsOpen() || g_datFile.OpenInstalled();
}

// The password starts empty and stays empty when the database cannot be opened.
std::string CQuorvaneApp::GetModelDatabasePassword() {
    std::string password;
    if (OpenModelDatabase())
        g_datFile.GetSectionValue("Global", "Password", password);
    return password;
}

// Encrypting with overlays 0 and 2 present but 1 missing: overlay 0 is scrambled, 1 is skipped by
// the continue, and at 2 the overlay > 1 test stops the loop, so 2 is untouched. Decrypting with 0
// and 1 present: both are unscrambled and the loop stops at the missing 2.
BOOL CQuorvaneApp::ScrambleModelDatabase(BOOL bEncrypt) {
    // "ed": the database and overlays 0 and 1; "dd": the database and overlays up to the first
    // missing one.
    BOOL ok = bEncrypt ? CQuorvaneDATFile::ScrambleFile(Path("\\Quorvane.dat").c_str())
                       : CQuorvaneDATFile::UnscrambleFile(Path("\\Quorvane.dat").c_str());
    for (int overlay = 0;; overlay++) {
        std::string path = CQuorvaneDATFile::GetOverlayPath(m_strInstallDir.c_str(), overlay);
        if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
            if (bEncrypt && overlay < 2)
                continue;
            break;
        }
        if (bEncrypt && overlay > 1)
            break;
        // The call comes before "&& ok", so a failure on one file still lets every later file be
        // processed; the result is FALSE if any file failed.
        ok = (bEncrypt ? CQuorvaneDATFile::ScrambleFile(path.c_str())
                       : CQuorvaneDATFile::UnscrambleFile(path.c_str())) &&
             ok;
    }
    return ok;
}

BOOL CQuorvaneApp::LoadSkin(const std::string& path) {
    return m_skin.Load(path.c_str());
}

BOOL CQuorvaneApp::IsSkinFormatSupported() {
    return m_skin.IsSupportedFormat();
}

// error is cleared on success and filled from the skin's additional error text on failure.
BOOL CQuorvaneApp::CompileSkin(const std::string& path, int nMode, std::string& error) {
    // Mode bit 0 ("oc") overwrites, bit 1 ("c") compiles strictly.
    BOOL ok = m_skin.Compile(path.c_str(), DWORD(nMode));
    error = ok ? "" : m_skin.GetAdditionalError();
    return ok;
}

// Reuses a skin that is already loaded and loads path only when none is; DispatchTools has loaded
// the candidate just before, so path matters only in the second case.
BOOL CQuorvaneApp::DecompileSkin(const std::string& path, BOOL bDc) {
    if (!m_skin.IsLoaded() && !m_skin.Load(path.c_str()))
        return FALSE;
    return m_skin.Decompile(bDc ? SKIN_DECOMPILE_OVERWRITE : 0);
}

BOOL CQuorvaneApp::CheckSkinPassword(const std::string& password) {
    return m_skin.CheckPassword(password.c_str());
}

// Returns FALSE while no window object exists; CreateMainWindowWithFallback makes the object
// first.
BOOL CQuorvaneApp::CreateMainWindow() {
    if (!m_pMainWnd)
        return FALSE;
    return m_pMainWnd->Create();
}

// ---------------------------------------------------------------------------------------------
// Start-up

BOOL CQuorvaneApp::InitInstance(const char* lpCommandLine) {
    // Start-up reads a few thousand settings, many from a user file the previous run wrote a
    // moment ago: read each file of the pair once for the whole start (own writes still count).
    CSettingsReadScope settingsScope;
    // Set before anything else so that code called during start-up can reach the application
    // object.
    g_pApp = this;
    m_trace.clear();
    // Stays START_NONE when start-up fails; the tool, forward and normal paths each set their own
    // kind before returning.
    m_startKind = START_NONE;
    m_strToolAction.clear();

    // DPI awareness is applied before any window or control exists, since it affects only windows
    // created after it.
    int dpiAware = GetSettingInt(QvSetting::DpiAware);
    if (dpiAware)
        CLocalizationManager::SetDpiAware(dpiAware);
    Trace("dpi");

    g_bGdiPlus = GetSettingInt(QvSetting::GdiPlus) != 0;
    CSkin::EnableGdiPlus(g_bGdiPlus);
    // ICC_WIN95_CLASSES registers the common control classes, including the tooltip class
    // AllocateTooltip creates.
    INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_WIN95_CLASSES};
    InitCommonControlsEx(&icc);
    g_localizationManager.SetAllocateLocalizedTooltip(AllocateTooltip);
    Trace("controls");

    ReloadLanguage();
    Trace("localization");

    m_bHAL = GetSettingInt(QvSetting::HAL) != 0;
    m_bHALErrorReporting = GetSettingInt(QvSetting::HALErrorReporting) != 0;
    m_bDriver = GetSettingInt(QvSetting::Driver) != 0;

    // Reset to defaults before parsing, so switches from an earlier call do not carry over.
    m_cmdInfo = CQuorvaneCommandLineInfo();
    m_cmdInfo.ParseCommandLine(lpCommandLine);
    m_args = CQuorvaneCommandLineInfo::SplitCommandLine(lpCommandLine);
    Trace("commandline");

    // These flags reach the hardware layer before its Init call further down.
    if (m_cmdInfo.m_bCaptureDefaults)
        m_hal.m_bCaptureDefaultsRequested = TRUE;
    if (m_cmdInfo.m_bQuietStart)
        m_hal.m_bStartedAtSystemStartup = TRUE;

    // Looked up before the tools run, because the language tool, the access requests and Forward
    // post to this window.
    HWND hRunning = FindRunningInstance();
    Trace("find");

    // These tools run before the single-instance check, so they also work while another instance
    // is running; when one runs, start-up ends here.
    if (DispatchTools(hRunning))
        return FALSE;

    RegisterLogFileAssociation();
    Trace("logassoc");

    // The first Reset closes any marker left from an earlier call, so this process's own handle is
    // not what makes the mapping already exist. The mapping stays open as the instance marker
    // until ExitInstance.
    m_instanceMarker.Reset();
    m_instanceMarker.Reset(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READONLY, 0, 32, PRODUCT_NAME));
    bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
    Trace("marker");
    // A second instance passes its switches to the running one and does not start.
    if (existed) {
        Forward(hRunning);
        m_startKind = START_FORWARDED;
        return FALSE;
    }

    if (!OpenModelDatabase()) {
        ShowMessageID(7, MB_ICONWARNING);
        return FALSE;
    }
    Trace("modeldb");

    // Scaling of the skinned main window, handed to it before it is created.
    m_wndOptions.nScaleFactor = GetSettingInt(QvSetting::ScaleFactor);
    m_wndOptions.nScalingMode = GetSettingInt(QvSetting::ScalingMode);
    m_wndOptions.bAsyncScaling = GetSettingInt(QvSetting::AsyncScaling) != 0;
    Trace("scale");

    if (!SelectAndLoadSkin())
        return FALSE;
    Trace("skin");

    // The emulator stays enabled except when the build-emulator switch is given.
    m_hal.EnableEmulator(!m_cmdInfo.m_bBuildEmulator);
    if (m_bHAL)
        m_hal.Init(0, m_bHALErrorReporting, m_bDriver);
    Trace("hal");

    // The scheduler is used only on Vista or later and when the setting asks for it;
    // m_bTaskScheduler records whether it initialized and selects SetAutostart's route.
    if (IsVistaOrLater() && GetSettingInt(QvSetting::StartupViaTaskScheduler))
        m_bTaskScheduler = InitTaskScheduler();
    Trace("taskscheduler");

    // Yes registers autostart and reboots, ending this start. No on a manual start runs Init again
    // with m_bStartedAtSystemStartup briefly TRUE, then clears it. Cancel, or No when already
    // started at system startup, continues unchanged.
    if (m_hal.m_bRebootRecommended) {
        Trace("reboot?");
        int answer = ShowMessageID(128, MB_YESNOCANCEL | MB_ICONWARNING);
        if (answer == IDYES) {
            SetAutostart(TRUE);
            RebootSystem();
            return FALSE;
        }
        if (answer == IDNO && !m_hal.m_bStartedAtSystemStartup) {
            m_hal.m_bStartedAtSystemStartup = TRUE;
            if (m_bHAL)
                m_hal.Init(0, m_bHALErrorReporting, m_bDriver);
            m_hal.m_bStartedAtSystemStartup = FALSE;
        }
    }

    // These tools run only after the hardware layer is initialized, since they work on GPUs.
    if (DispatchHardwareTools()) {
        m_startKind = START_TOOL;
        return FALSE;
    }

    // Without quit, the message is shown and the normal start goes on.
    if (m_cmdInfo.m_bMessage) {
        Trace("message");
        ShowMessageFile(m_cmdInfo.m_strArg1.c_str());
        if (m_cmdInfo.m_bQuit)
            return EndTool("message");
    }

    if (!CreateMainWindowWithFallback())
        return FALSE;
    Trace("mainwnd");
    m_startKind = START_NORMAL;

    // The preview needs the created window, so it renders and then start-up ends.
    if (m_cmdInfo.m_bMakePreview) {
        RenderSkinPreview();
        Trace("preview");
        return FALSE;
    }
    // With quit, start-up ends right after the window is created with the profile and the hidden
    // start flags from CreateMainWindowWithFallback.
    if (m_cmdInfo.m_nProfile >= 0 && m_cmdInfo.m_bQuit) {
        Trace("quit");
        return FALSE;
    }

    StartUpdateCheck();
    Trace("update");

    // The executable path is written under the install key on every normal start; failures here
    // are ignored.
    CAutoRegKey key;
    if (key.Create(HKEY_LOCAL_MACHINE, INSTALL_KEY) == ERROR_SUCCESS)
        RegSetValueExA(key.Get(), "InstallPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(m_strExePath.c_str()),
                       DWORD(m_strExePath.size() + 1));
    Trace("installpath");

    // TRUE only when a live main window exists, which is the case in which the caller goes on to
    // Run.
    return GetMainHwnd() && IsWindow(GetMainHwnd());
}

// The start-up check, rate-limited by the settings; silent when there is nothing new.
void CQuorvaneApp::StartUpdateCheck() {
    CheckForUpdates(TRUE, GetMainHwnd());
}

// Always returns FALSE, so a tool inside InitInstance can write "return EndTool(...)", and
// DispatchTools writes "return !EndTool(...)" to report that a tool ran.
BOOL CQuorvaneApp::EndTool(const char* name) {
    m_startKind = START_TOOL;
    m_strToolAction = name;
    Trace(name);
    return FALSE;
}

// The switches are checked in a fixed order and only the first match runs, so giving backup and
// restore together runs only the backup. The result is TRUE once a tool has run.
BOOL CQuorvaneApp::DispatchTools(HWND hRunning) {
    const CQuorvaneCommandLineInfo& c = m_cmdInfo;
    const std::string backupName = c.m_strArg1.empty() ? "Nameless" : c.m_strArg1;
    if (c.m_bBackup) {
        Backup(backupName.c_str());
        return !EndTool("backup");
    }
    if (c.m_bRestore) {
        Restore(backupName.c_str());
        return !EndTool("restore");
    }
    // The scheduler is initialized here as well, because this runs before InitInstance's own
    // initialization of it.
    if (c.m_bInstall) {
        if (IsVistaOrLater() && GetSettingInt(QvSetting::StartupViaTaskScheduler))
            m_bTaskScheduler = InitTaskScheduler();
        // The setting follows the registration, as the settings window keeps them together.
        if (SetAutostart(TRUE))
            SetSettingInt(QvSetting::StartWithWindows, 1);
        RegisterLogFileAssociation();
        return !EndTool("i");
    }
    // Matched on the raw first argument, since "/hmlcsv" takes its three positional values from
    // m_args rather than from the parsed fields.
    if (!m_args.empty() && EqualNoCase(m_args[0], "/hmlcsv")) {
        ExportLogCsv(m_args);
        return !EndTool("hmlcsv");
    }
    // A log file given as the first argument, as the registered open command passes it, opens the
    // viewer.
    if (EndsWithNoCase(c.m_strArg1, ".hml")) {
        // The viewer window scales like the main window ("ScaleFactor").
        OpenLogViewer(c.m_strArg1);
        return !EndTool("hml");
    }
    if (c.m_bLanguage) {
        LanguageTool(hRunning);
        return !EndTool("lang");
    }
    if (c.m_bUninstall) {
        UnregisterLogFileAssociation();
        if (IsVistaOrLater() && GetSettingInt(QvSetting::StartupViaTaskScheduler))
            m_bTaskScheduler = InitTaskScheduler();
        SetAutostart(FALSE);
        if (COSVersion().IsWindowsNT())
            UnloadDriver();
        return !EndTool("u");
    }
    if (c.m_bEncryptDatabase) {
        ScrambleModelDatabase(TRUE);
        return !EndTool("ed");
    }
    if (c.m_bDecryptDatabase) {
        std::string password = GetModelDatabasePassword();
        // Decryption runs when the database has no password or the argument matches it; otherwise
        // nothing changes, but the run still ends as a tool.
        if (password.empty() || c.m_strArg1 == password)
            ScrambleModelDatabase(FALSE);
        return !EndTool("dd");
    }
    if (c.m_bCompileSkin && !c.m_strArg1.empty()) {
        // Both "oc" and "c" give 3; "oc" alone gives 3-0-2=1; "c" alone gives 3-1-0=2; neither
        // gives 0.
        int mode = 3 - (c.m_bCompileOC ? 0 : 1) - (c.m_bCompileC ? 0 : 2);
        std::string error;
        bool safe = CQuorvaneCommandLineInfo::IsSafeFileName(c.m_strArg1);
        // The name is checked before it is put into a path, so names that fail IsSafeFileName
        // never reach the compiler.
        if (safe && CompileSkin(Path(("\\Skins\\" + c.m_strArg1).c_str()), mode, error)) {
            ShowMessageID(95, MB_ICONINFORMATION, c.m_strArg1.c_str());
        } else {
            // The failure text is message 1 with the name, followed by message 176 with the
            // compiler's reason when there is one.
            std::string text = FormatString(1, c.m_strArg1.c_str());
            if (!error.empty())
                text += "\n\n" + FormatString(176, error.c_str());
            ShowMessage(text.c_str(), MB_ICONWARNING);
        }
        return !EndTool("cs");
    }
    if (c.m_bDecompileSkin) {
        std::string path;
        if (CQuorvaneCommandLineInfo::IsSafeFileName(c.m_strArg1)) {
            for (const char* ext : {".usf", ".uxf"}) {
                std::string candidate = Path(("\\Skins\\" + c.m_strArg1 + ext).c_str());
                if (LoadSkin(candidate)) {
                    path = candidate;
                    break;
                }
            }
        }
        if (path.empty()) {
            ShowMessageID(4, MB_ICONWARNING, c.m_strArg1.c_str());
        } else {
            // The skin stores only a salted hash: the typed text is hashed with its salt, so the
            // stored string itself opens nothing.
            bool allowed = CheckSkinPassword(c.m_strArg2) != FALSE;
            // As a second route, the database password is accepted, and an empty database password
            // never matches.
            if (!allowed) {
                std::string dbPassword = OpenModelDatabase() ? GetModelDatabasePassword() : std::string();
                allowed = !dbPassword.empty() && c.m_strArg2 == dbPassword;
            }
            if (allowed && DecompileSkin(path, c.m_bDecompileDC))
                ShowMessageID(2, MB_ICONINFORMATION, c.m_strArg1.c_str());
            else
                ShowMessageID(3, MB_ICONWARNING, c.m_strArg1.c_str());
        }
        return !EndTool("ds");
    }
    // Access requests come last, so any earlier tool switch on the same command line runs instead.
    if (c.HasAccessRequests()) {
        RunAccessRequests(hRunning);
        return !EndTool("batch");
    }
    return FALSE;
}

BOOL CQuorvaneApp::DispatchHardwareTools() {
    const CQuorvaneCommandLineInfo& c = m_cmdInfo;
    if (c.m_bBuildEmulator) {
        if (m_hal.BuildEmulator())
            ShowMessageID(10, MB_ICONINFORMATION);
        return !EndTool("be");
    }
    if (c.m_bCompareLocalization) {
        CompareLocalization(c.m_strArg1);
        return !EndTool("cl");
    }
    if (c.m_bI2CDump) {
        DumpI2C();
        return !EndTool("i2cd");
    }
    if (c.m_bMakeResource) {
        // The message shows the path both when the name fails IsSafeFileName and when the write
        // fails.
        std::string name = c.m_strArg1.empty() ? "Resource.dll" : c.m_strArg1;
        std::string path = Path(("\\" + name).c_str());
        if (CQuorvaneCommandLineInfo::IsSafeFileName(name) && WriteResourceFile(path))
            ShowMessageID(79, MB_ICONINFORMATION, path.c_str());
        else
            ShowMessageID(80, MB_ICONWARNING, path.c_str());
        return !EndTool("mr");
    }
    // 1 extends the limits and any other non-negative value restores them. Each GPU is tried even
    // after a failure, because the calls come before "&& ok". ok starts false without GPUs, so no
    // message is shown, and the earlier selection is restored.
    if (c.m_nClockLimits >= 0) {
        BOOL extend = c.m_nClockLimits == 1;
        bool ok = m_hal.GetGpuCount() > 0;
        int selected = m_hal.GetSelectedGpu();
        for (int i = 0; i < m_hal.GetGpuCount(); i++)
            ok = m_hal.SelectGpu(i) && m_hal.SetClockLimits(extend) && ok;
        m_hal.SelectGpu(selected);
        if (ok)
            ShowMessageID(extend ? 126 : 127, MB_ICONINFORMATION);
        return !EndTool(extend ? "xcl" : "rcl");
    }
    return FALSE;
}

// Refresh takes precedence over a property page. A profile is posted independently, and the
// message file is shown by this process itself. When nothing counts as forwarded (a lone refresh
// included), the running window is either hidden or brought forward.
void CQuorvaneApp::Forward(HWND hRunning) {
    // Without the running instance's window the requests are lost; a null window would post them
    // to this thread instead.
    auto post = [hRunning](UINT msg, WPARAM wParam, LPARAM lParam) {
        if (hRunning)
            PostMessageA(hRunning, msg, wParam, lParam);
    };
    const CQuorvaneCommandLineInfo& c = m_cmdInfo;
    bool forwarded = false;
    if (c.m_bRefresh) {
        post(WM_COMMAND, QV_CMD_REFRESH, 0);
    } else if (c.m_nPropertyPage >= 0) {
        SetForegroundWindow(hRunning);
        post(WM_COMMAND, QV_CMD_PROPERTY_PAGE + c.m_nPropertyPage, 0);
        forwarded = true;
    }
    if (c.m_nProfile >= 0) {
        post(WM_COMMAND, QV_CMD_PROFILE + c.m_nProfile, 0);
        forwarded = true;
    }
    if (c.m_bMessage)
        ShowMessageFile(c.m_strArg1.c_str());
    if (!forwarded) {
        if (c.m_bMinimized) {
            post(WM_COMMAND, QV_CMD_HIDE, 0);
        } else {
            // QV_MSG_TRAY is posted with WM_LBUTTONUP as lParam, the form a click on a
            // notification icon takes.
            post(QV_MSG_TRAY, 0, WM_LBUTTONUP);
            SetForegroundWindow(hRunning);
        }
    }
    Trace("forward");
}

// The name comes from the Skin setting, or from the preview argument plus ".usf", or from the
// default when empty. If the chosen skin fails and is not the default, message 8 is shown and the
// default is loaded and saved as the Skin setting, so the next start does not warn again.
// m_strSkin is set only on success.
BOOL CQuorvaneApp::SelectAndLoadSkin() {
    m_strDefaultSkin = GetSettingString(QvSetting::DefaultSkin);
    std::string name = GetSettingString(QvSetting::Skin);
    if (m_cmdInfo.m_bMakePreview && !m_cmdInfo.m_strArg1.empty())
        name = m_cmdInfo.m_strArg1 + ".usf";
    // No skin chosen yet (a fresh installation): the default, without a warning.
    if (name.empty())
        name = m_strDefaultSkin;
    bool loaded = CQuorvaneCommandLineInfo::IsSafeFileName(name) && LoadSkin(Path(("\\Skins\\" + name).c_str()));
    if (!loaded) {
        if (EqualNoCase(name, m_strDefaultSkin)) {
            ShowMessageID(4, MB_ICONWARNING, name.c_str());
            return FALSE;
        }
        ShowMessageID(8, MB_ICONWARNING, name.c_str());
        name = m_strDefaultSkin;
        if (!CQuorvaneCommandLineInfo::IsSafeFileName(name) || !LoadSkin(Path(("\\Skins\\" + name).c_str()))) {
            ShowMessageID(4, MB_ICONWARNING, name.c_str());
            return FALSE;
        }
        SetSettingString(QvSetting::Skin, name.c_str());
    }
    if (!IsSkinFormatSupported()) {
        ShowMessageID(9, MB_ICONWARNING, name.c_str());
        return FALSE;
    }
    m_strSkin = name;
    return TRUE;
}

BOOL CQuorvaneApp::CreateMainWindowWithFallback() {
    QUORVANE_WND_START_DESC start;
    // Quit with a profile also counts as a quiet start.
    start.bQuietStart = m_cmdInfo.m_bQuietStart || (m_cmdInfo.m_bQuit && m_cmdInfo.m_nProfile >= 0);
    start.bMinimized = m_cmdInfo.m_bMinimized;
    start.nProfile = m_cmdInfo.m_nProfile;
    start.nPropertyPage = m_cmdInfo.m_nPropertyPage;
    // The start-with-Windows entry (/s) opens the window unless "StartMinimized" keeps it in the
    // notification area; /q with a profile quits once the profile is applied, so never shows it.
    start.bHidden = (m_cmdInfo.m_bQuietStart && GetSettingInt(QvSetting::StartMinimized)) ||
                    (m_cmdInfo.m_bQuit && m_cmdInfo.m_nProfile >= 0);

    // The layered-window options are read just before the window object is made.
    m_wndOptions.dwLayeredWindowMode = DWORD(GetSettingInt(QvSetting::LayeredWindowMode));
    m_wndOptions.nLayeredWindowAlpha = GetSettingInt(QvSetting::LayeredWindowAlpha);

    m_pMainWnd = std::make_unique<CQuorvaneWnd>(this);
    m_pMainWnd->SetStartFlags(start);
    if (CreateMainWindow())
        return TRUE;
    // The retry uses a fresh window object and the default skin; unlike SelectAndLoadSkin it does
    // not save the default to the Skin setting. When the default skin is the one that failed, it
    // goes straight to message 14.
    if (!EqualNoCase(m_strSkin, m_strDefaultSkin)) {
        ShowMessageID(13, MB_ICONWARNING, m_strSkin.c_str());
        m_pMainWnd->Destroy();
        m_pMainWnd = std::make_unique<CQuorvaneWnd>(this);
        m_pMainWnd->SetStartFlags(start);
        if (!LoadSkin(Path(("\\Skins\\" + m_strDefaultSkin).c_str()))) {
            ShowMessageID(4, MB_ICONWARNING, m_strDefaultSkin.c_str());
            m_pMainWnd.reset();
            return FALSE;
        }
        if (!IsSkinFormatSupported()) {
            ShowMessageID(9, MB_ICONWARNING, m_strDefaultSkin.c_str());
            m_pMainWnd.reset();
            return FALSE;
        }
        m_strSkin = m_strDefaultSkin;
        if (CreateMainWindow())
            return TRUE;
    }
    ShowMessageID(14, MB_ICONWARNING);
    if (m_pMainWnd)
        m_pMainWnd->Destroy();
    // After a failure no window object remains, so GetMainHwnd returns null.
    m_pMainWnd.reset();
    return FALSE;
}

// GetMessageA returns 0 for WM_QUIT and -1 on error, and the loop stops on both; the result is
// WM_QUIT's wParam, or 0 after an error.
int CQuorvaneApp::Run() {
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return msg.message == WM_QUIT ? int(msg.wParam) : 0;
}

// The window goes first, then the instance marker, so a new instance can start only once this one
// has no window left; the result is the tool exit code set by ExportLogCsv.
int CQuorvaneApp::ExitInstance() {
    if (m_pMainWnd) {
        m_pMainWnd->Destroy();
        m_pMainWnd.reset();
    }
    m_instanceMarker.Reset();
    if (m_bTaskScheduler) {
        g_taskSchedulerHelper.Uninit();
        m_bTaskScheduler = FALSE;
    }
    if (g_pApp == this)
        g_pApp = nullptr;
    return m_nToolExitCode;
}

// ---------------------------------------------------------------------------------------------
// Tools

BOOL CQuorvaneApp::CopyFileSet(const std::string& from, const std::string& to) {
    // An empty or missing source set returns FALSE before the target is touched. The target's own
    // set files are deleted first, so files absent from the source do not survive. Copies
    // overwrite, folders are created as needed, and one failed copy makes the result FALSE while
    // the rest are still copied.
    std::vector<std::string> files = ListBackupFiles(from);
    if (files.empty())
        return FALSE;
    for (const std::string& rel : ListBackupFiles(to))
        DeleteFileA((to + "\\" + rel).c_str());
    BOOL ok = TRUE;
    for (const std::string& rel : files) {
        std::string target = to + "\\" + rel;
        CreateFolders(target.substr(0, target.find_last_of('\\')));
        if (!CopyFileA((from + "\\" + rel).c_str(), target.c_str(), FALSE))
            ok = FALSE;
    }
    return ok;
}

// The set is copied from the install directory into Backup\<name>; a name that fails
// IsSafeFileName copies nothing.
BOOL CQuorvaneApp::Backup(const char* lpName) {
    if (!CQuorvaneCommandLineInfo::IsSafeFileName(lpName ? lpName : ""))
        return FALSE;
    return CopyFileSet(m_strInstallDir, Path("\\Backup\\") + lpName);
}

BOOL CQuorvaneApp::Restore(const char* lpName) {
    // A missing or empty set restores nothing and keeps the current files.
    if (!CQuorvaneCommandLineInfo::IsSafeFileName(lpName ? lpName : ""))
        return FALSE;
    return CopyFileSet(Path("\\Backup\\") + lpName, m_strInstallDir);
}

// A negative or out-of-range setting falls back to GPU 0; e.g. a setting of 3 with two GPUs
// selects GPU 0.
void CQuorvaneApp::SelectCurrentGpu() {
    int gpu = GetSettingInt(QvSetting::CurrentGpu);
    if (gpu < 0 || gpu >= m_hal.GetGpuCount())
        gpu = 0;
    m_hal.SelectGpu(gpu);
}

// Requests run in order, and a select-GPU request changes the target of the ones after it. Quiet
// reads only collect their lines; the next non-quiet request shows everything collected under a
// GPU header and copies it to the clipboard. Lines collected after the last non-quiet request are
// not shown.
void CQuorvaneApp::RunAccessRequests(HWND hRunning) {
    if (!OpenModelDatabase())
        return;
    if (m_bHAL)
        m_hal.Init(0, m_bHALErrorReporting, m_bDriver);
    SelectCurrentGpu();

    std::string collected;
    char line[MAX_PATH * 2 + 64];
    for (const ACCESS_REQUEST_DESC& r : m_cmdInfo.m_requests) {
        DWORD flags = r.dwFlags;
        if (flags & ACCESS_REQUEST_FLAG_SELECT_GPU) {
            m_hal.SelectGpu(int(r.dwAddress));
            continue;
        }
        bool i2c = flags & ACCESS_REQUEST_FLAG_I2C;
        // The address packs bus, device and register into bits 16-23, 8-15 and 0-7: 0x00025A10
        // gives bus 2, device 0x5A and register 0x10.
        DWORD bus = r.dwAddress >> 16 & 0xFF, device = r.dwAddress >> 8 & 0xFF, reg = r.dwAddress & 0xFF;
        DWORD width = DWORD(CQuorvaneCommandLineInfo::GetI2CWidth(flags));
        if (flags & ACCESS_REQUEST_FLAG_WRITE) {
            if (flags & ACCESS_REQUEST_FLAG_PROPERTY) {
                m_hal.SetProperty(r.szName, r.szParameters);
                continue;
            }
            DWORD value = r.dwValue, current = 0;
            // AND takes precedence over OR, and OR over XOR, when several are set. If the I2C read
            // of the current value fails, the given value is written unchanged.
            bool combine = flags & (ACCESS_REQUEST_FLAG_AND | ACCESS_REQUEST_FLAG_OR | ACCESS_REQUEST_FLAG_XOR);
            bool haveCurrent = false;
            if (combine && i2c) {
                haveCurrent = m_hal.I2CRead(bus, device, reg, reinterpret_cast<BYTE*>(&current), width);
            } else if (combine) {
                current = m_hal.ReadRegisterUlong(r.dwAddress);
                haveCurrent = true;
            }
            if (haveCurrent) {
                if (flags & ACCESS_REQUEST_FLAG_AND)
                    value &= current;
                else if (flags & ACCESS_REQUEST_FLAG_OR)
                    value |= current;
                else if (flags & ACCESS_REQUEST_FLAG_XOR)
                    value ^= current;
            }
            if (i2c)
                m_hal.I2CWrite(bus, device, reg, reinterpret_cast<const BYTE*>(&value), width);
            else
                m_hal.WriteRegisterUlong(r.dwAddress, value);
            continue;
        }

        if (flags & ACCESS_REQUEST_FLAG_PROPERTY) {
            std::string name = r.szName;
            // The parameters are appended only for display, as "name,parameters".
            if (r.szParameters[0])
                name += std::string(",") + r.szParameters;
            char value[MAX_PATH] = {};
            if (!m_hal.GetProperty(r.szName, r.szParameters, value, sizeof(value)))
                snprintf(value, sizeof(value), "invalid");
            // Terminates the text even if GetProperty filled the whole buffer.
            value[sizeof(value) - 1] = 0;
            snprintf(line, sizeof(line), "PROP\t%-16s\t: %s\n", name.c_str(), value);
        } else if (i2c) {
            // value starts at 0, so a read narrower than four bytes leaves the upper bytes zero;
            // widths other than 2 and 4 print one byte.
            DWORD value = 0;
            unsigned b = unsigned(bus), d = unsigned(device), g = unsigned(reg);
            if (!m_hal.I2CRead(bus, device, reg, reinterpret_cast<BYTE*>(&value), width))
                snprintf(line, sizeof(line), "I2C\t%02x %02x %02x\t\t: invalid\n", b, d, g);
            else if (width == 2)
                snprintf(line, sizeof(line), "I2C\t%02x %02x %02x\t\t: %04x\n", b, d, g, unsigned(value & 0xFFFF));
            else if (width == 4)
                snprintf(line, sizeof(line), "I2C\t%02x %02x %02x\t\t: %08x\n", b, d, g, unsigned(value));
            else
                snprintf(line, sizeof(line), "I2C\t%02x %02x %02x\t\t: %02x\n", b, d, g, unsigned(value & 0xFF));
        } else {
            DWORD value = m_hal.ReadRegisterUlong(r.dwAddress);
            snprintf(line, sizeof(line), "Reg\t%08x\t: %08x\n", unsigned(r.dwAddress), unsigned(value));
        }
        collected += line;
        if (!(flags & ACCESS_REQUEST_FLAG_QUIET)) {
            int gpu = m_hal.GetSelectedGpu();
            std::string text = "GPU" + std::to_string(gpu) + " : " +
                               m_hal.GetHardwareString(gpu, HAL_HWSTRING_IDENTIFIER) + "\n\n" + collected;
            SetClipboardText(text);
            ShowMessageBox(nullptr, text.c_str(), "Information", MB_ICONINFORMATION);
            collected.clear();
        }
    }
    // The refresh is posted after all requests, so the running instance shows the values they
    // wrote.
    if (hRunning && m_cmdInfo.m_bRefresh)
        PostMessageA(hRunning, WM_COMMAND, QV_CMD_REFRESH, 0);
}

// Scans every GPU, then every bus or only the chosen one, then devices 0x00-0x4F or one chosen
// device up to 0x7F. A device counts as present when a one-byte read of the chosen register works.
// Its 256 registers are then read, each retried up to 256 times, and printed 16 per row with "--"
// for failures. The earlier GPU selection is restored before the file is written.
BOOL CQuorvaneApp::DumpI2C() {
    const CQuorvaneCommandLineInfo& c = m_cmdInfo;
    std::string text;
    char line[MAX_PATH + 64];
    int selected = m_hal.GetSelectedGpu();
    for (int gpu = 0; gpu < m_hal.GetGpuCount(); gpu++) {
        m_hal.SelectGpu(gpu);
        snprintf(line, sizeof(line), "Scanning GPU %s...\n", m_hal.GetHardwareString(gpu, HAL_HWSTRING_IDENTIFIER));
        text += line;
        int buses = int(m_hal.I2CGetBusNum());
        int busFirst = 0, busLast = buses - 1;
        // A bus number outside 0..buses-1 leaves the whole range in place.
        if (c.m_nI2CDumpBus >= 0 && c.m_nI2CDumpBus < buses)
            busFirst = busLast = c.m_nI2CDumpBus;
        for (int bus = busFirst; bus <= busLast; bus++) {
            snprintf(line, sizeof(line), "Scanning I2C bus %d...\n", bus);
            text += line;
            int devFirst = 0x00, devLast = 0x4F;
            if (c.m_nI2CDumpDevice >= 0 && c.m_nI2CDumpDevice <= 0x7F)
                devFirst = devLast = c.m_nI2CDumpDevice;
            for (int device = devFirst; device <= devLast; device++) {
                snprintf(line, sizeof(line), "Probing device %02x...\n", device);
                text += line;
                BYTE probe = 0;
                if (!m_hal.I2CRead(DWORD(bus), DWORD(device), DWORD(c.m_nI2CDumpRegister & 0xFF), &probe, 1)) {
                    text += "Invalid device\n";
                    continue;
                }
                for (int reg = 0; reg < 256; reg++) {
                    BYTE value = 0;
                    bool ok = false;
                    for (int attempt = 0; attempt < 256 && !ok; attempt++)
                        ok = m_hal.I2CRead(DWORD(bus), DWORD(device), DWORD(reg), &value, 1);
                    if (ok) {
                        snprintf(line, sizeof(line), "%02X ", value);
                        text += line;
                    } else {
                        text += "-- ";
                    }
                    if (reg % 16 == 15)
                        text += "\n";
                }
            }
        }
    }
    m_hal.SelectGpu(selected);
    BOOL ok = WriteWholeFile(Path("\\i2cdump.txt"), text);
    ShowMessageID(ok ? 11 : 12, ok ? MB_ICONINFORMATION : MB_ICONERROR);
    return ok;
}

// Escapes newline, tab and backslash so each text stays on one "id=text" line; e.g. a text "A",
// newline, "B" is written as A\nB with a literal backslash. Lines end in CRLF.
BOOL CQuorvaneApp::WriteResourceFile(const std::string& path) {
    // The compiled-in texts as a language pack: the starting point of a translation.
    std::string text = "; Quorvane language pack: copy to Localization\\<Language>\\Language.lng\r\n[Strings]\r\n";
    unsigned int count = 0;
    const LOCALIZED_STRING_DESC* table = GetEnglishStrings(&count);
    for (unsigned int i = 0; i < count; i++) {
        text += std::to_string(table[i].id) + "=";
        for (const char* p = table[i].text; *p; p++)
            text += *p == '\n'   ? std::string("\\n")
                    : *p == '\t' ? std::string("\\t")
                    : *p == '\\' ? std::string("\\\\")
                                 : std::string(1, *p);
        text += "\r\n";
    }
    return WriteWholeFile(path, text);
}

BOOL CQuorvaneApp::CompareLocalization(const std::string& name) {
    std::string report;
    int problems = g_localizationManager.Compare(name.c_str(), report);
    // A negative count means the pack could not be compared at all, and message 176 reports it.
    if (problems < 0) {
        ShowMessageID(176, MB_ICONWARNING, name.c_str());
        return FALSE;
    }
    std::string text = name + ": " + std::to_string(problems) + " difference(s)\n" + report;
    ShowMessage(text.c_str(), MB_ICONINFORMATION);
    return TRUE;
}

BOOL CQuorvaneApp::StartStatisticsServer(const std::string& args) {
    return CQuorvaneServerRequests::StartServer(args);
}

void CQuorvaneApp::UnloadDriver() {
    GetDoskorDriver().Unload();
}

// An unavailable language changes nothing. Otherwise the setting is stored, the running instance
// is asked to reload, and the statistics server is started with "/lang <name>".
BOOL CQuorvaneApp::LanguageTool(HWND hRunning) {
    const std::string& name = m_cmdInfo.m_strArg1;
    if (!g_localizationManager.IsLanguageAvailable(name.c_str()))
        return FALSE;
    SetSettingString(QvSetting::Language, name.c_str());
    if (hRunning)
        PostMessageA(hRunning, QV_MSG_RELOAD_LANGUAGE, 0, 0);
    StartStatisticsServer("/lang " + name);
    return TRUE;
}

BOOL CQuorvaneApp::RenderSkinPreview() {
    if (!m_pMainWnd || m_strSkin.empty())
        return FALSE;
    std::string name = m_strSkin;
    // Only the last extension is cut, so "Blue.usf" gives Skins\Blue.bmp.
    size_t dot = name.find_last_of('.');
    if (dot != std::string::npos)
        name.erase(dot);
    return m_pMainWnd->RenderPreview(Path(("\\Skins\\" + name + ".bmp").c_str()).c_str());
}
