#pragma once
#include "Vistrel.h"
#include "app/CommandLine.h"
#include "app/HardwareLayer.h"
#include "app/QuorvaneWnd.h"
#include "win/WinHandles.h"

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

class CQuorvaneWnd;

// Look of the skinned main window read at start-up (scaling, layered mode).
struct QUORVANE_WND_OPTIONS_DESC {
    int nScaleFactor = 100;
    int nScalingMode = 1;
    BOOL bAsyncScaling = TRUE;
    DWORD dwLayeredWindowMode = 0;
    int nLayeredWindowAlpha = 255;
};

// Registered at static initialisation, before the application object starts.
extern UINT g_uCorvCmdNotificationMsg;
extern UINT g_uKVOXInstalledMsg;
extern UINT g_uTaskbarCreatedMsg;

// Private messages and commands between instances.
#define QV_CMD_REFRESH 1452
#define QV_CMD_PROFILE 40000       // + slot
#define QV_CMD_PROPERTY_PAGE 40100 // + page
#define QV_CMD_HIDE 1000
#define QV_CMD_EXIT 1001
#define QV_MSG_TRAY 0x8001
#define QV_MSG_RELOAD_LANGUAGE 0x8065

// The application object: start-up, forwarding to a running instance, the command-line tools
// and shutdown. The steps that need the skin engine, the model database, the statistics server
// or the Task Scheduler are virtual so that the order stays in one place and tests can observe it.
class CQuorvaneApp {
public:
    enum START_KIND { START_NONE, START_NORMAL, START_FORWARDED, START_TOOL };

    explicit CQuorvaneApp(CQuorvaneHAL& hal);
    virtual ~CQuorvaneApp();
    CQuorvaneApp(const CQuorvaneApp&) = delete;
    CQuorvaneApp& operator=(const CQuorvaneApp&) = delete;

    // Installation folder and executable path; by default those of the running module.
    void SetInstallPath(const std::string& dir, const std::string& exePath);
    const std::string& GetInstallDir() const { return m_strInstallDir; }
    const std::string& GetExePath() const { return m_strExePath; }

    // TRUE only for a normal start whose main window came up.
    BOOL InitInstance(const char* lpCommandLine);
    int Run();
    int ExitInstance();

    int ShowMessage(const char* lpText, UINT uType);
    // Localized text by number, formatted with lpParam when given.
    int ShowMessageID(UINT nID, UINT uType, const char* lpParam = nullptr);
    std::string FormatString(UINT nID, const char* lpParam = nullptr) const;
    // Button pressed, or 2 (IDCANCEL) when nothing was shown.
    int ShowMessageFile(const char* lpName);
    BOOL SetAutostart(BOOL bEnable);
    virtual BOOL RebootSystem();
    void ReloadLanguage();

    CQuorvaneHAL& GetHAL() { return m_hal; }
    CQuorvaneWnd* GetMainWnd() { return m_pMainWnd.get(); }
    HWND GetMainHwnd() const;
    const CQuorvaneCommandLineInfo& GetCommandLineInfo() const { return m_cmdInfo; }
    START_KIND GetStartKind() const { return m_startKind; }
    // The tool action that ended the start ("backup", "cs", "batch", ...), empty otherwise.
    const std::string& GetToolAction() const { return m_strToolAction; }
    // The start-up steps in the order they ran.
    const std::vector<std::string>& GetTrace() const { return m_trace; }
    BOOL HasInstanceMarker() const { return m_instanceMarker.IsValid(); }
    const std::string& GetSkinName() const { return m_strSkin; }
    const QUORVANE_WND_OPTIONS_DESC& GetWndOptions() const { return m_wndOptions; }
    CSkin& GetSkin() { return m_skin; }

    // Backup sets: installation folder + "\Backup\" + name.
    BOOL Backup(const char* lpName);
    BOOL Restore(const char* lpName);
    // Processes the command line's access requests (tool mode).
    void RunAccessRequests(HWND hRunning);
    // Scans the I2C buses into "\i2cdump.txt".
    BOOL DumpI2C();

protected:
    // Seams to other modules and to the system.
    virtual HWND FindRunningInstance();
    virtual BOOL OpenModelDatabase();
    virtual std::string GetModelDatabasePassword();
    virtual BOOL ScrambleModelDatabase(BOOL bEncrypt);
    virtual BOOL LoadSkin(const std::string& path);
    virtual BOOL IsSkinFormatSupported();
    virtual BOOL CompileSkin(const std::string& path, int nMode, std::string& error);
    virtual BOOL DecompileSkin(const std::string& path, BOOL bDc);
    // The typed password against the loaded skin's salted hash; a skin without one is open.
    virtual BOOL CheckSkinPassword(const std::string& password);
    virtual BOOL CreateMainWindow();
    // Renders the main window as "Skins\<skin name>.bmp" beside the skin (/mp).
    virtual BOOL RenderSkinPreview();
    virtual void StartUpdateCheck();
    virtual BOOL RegisterLogFileAssociation();
    virtual BOOL UnregisterLogFileAssociation();
    virtual BOOL OpenLogViewer(const std::string& path);
    // "/hmlcsv <file.hml> <session> <out.csv>": one log session as CSV, without a window.
    virtual BOOL ExportLogCsv(const std::vector<std::string>& args);
    // Starts the installed statistics server with the arguments; FALSE when it is not installed.
    virtual BOOL StartStatisticsServer(const std::string& args);
    // Removes the driver access library's driver service.
    virtual void UnloadDriver();
    virtual BOOL InitTaskScheduler();
    virtual BOOL SetScheduledTask(BOOL bCreate, const std::string& exePath);
    virtual BOOL IsVistaOrLater();
    virtual void SetClipboardText(const std::string& text);

    void Trace(const char* step) { m_trace.push_back(step); }

private:
    BOOL DispatchTools(HWND hRunning);
    BOOL DispatchHardwareTools();
    void Forward(HWND hRunning);
    BOOL SelectAndLoadSkin();
    BOOL CreateMainWindowWithFallback();
    BOOL EndTool(const char* name);
    void SelectCurrentGpu();
    BOOL CopyFileSet(const std::string& from, const std::string& to);
    BOOL WriteResourceFile(const std::string& name);
    BOOL CompareLocalization(const std::string& name);
    BOOL LanguageTool(HWND hRunning);
    std::string Path(const char* relative) const { return m_strInstallDir + relative; }

    CQuorvaneHAL& m_hal;
    std::unique_ptr<CQuorvaneWnd> m_pMainWnd;
    CQuorvaneCommandLineInfo m_cmdInfo;
    std::vector<std::string> m_args; // the command line's arguments as given
    int m_nToolExitCode = 0;
    CAutoHandle m_instanceMarker;
    CSkin m_skin;
    QUORVANE_WND_OPTIONS_DESC m_wndOptions;
    std::string m_strInstallDir;
    std::string m_strExePath;
    std::string m_strSkin;
    std::string m_strDefaultSkin;
    START_KIND m_startKind = START_NONE;
    std::string m_strToolAction;
    std::vector<std::string> m_trace;
    BOOL m_bHAL = TRUE;
    BOOL m_bHALErrorReporting = TRUE;
    BOOL m_bDriver = TRUE;
    BOOL m_bTaskScheduler = FALSE;
};

// The process-wide application object (null outside a running program).
extern CQuorvaneApp* g_pApp;
