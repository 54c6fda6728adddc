#pragma once
// Requests handed to the statistics server's hook library (#include "win/ServerRequests.h", link
// QuorvaneServer). The library, "KVOXHooks.dll" in the server's installation folder, is loaded
// for each request and released after it, so a server that is updated or removed between two
// requests is never called through a stale module. Every request first checks that the server
// runs (a top-level window titled "KVOX") and returns that fact; a missing library or export
// makes the request a silent no-op. Main window thread only.
#include "server/CaptureSettings.h"

#include <functional>
#include <string>

class CQuorvaneServerRequests {
public:
    // Notifications for the monitoring window: string id and its English text.
    typedef std::function<void(UINT id, const char* text)> NOTIFY;

    // programDir: expands "%ABDir%" in the benchmark path.
    CQuorvaneServerRequests(const CAPTURE_SETTINGS& settings, const std::string& programDir, NOTIFY notify = nullptr)
        : m_settings(settings), m_programDir(programDir), m_notify(std::move(notify)) {}

    // Expands the path variables of the benchmark file when recording begins; without one only
    // "%ABDir%" is replaced by programDir.
    void SetPathExpander(std::function<std::string(const std::string&)> expand) { m_expand = std::move(expand); }
    void SetSettings(const CAPTURE_SETTINGS& s) { m_settings = s; }
    const CAPTURE_SETTINGS& GetSettings() const { return m_settings; }

    // The server's executable: HKLM "Software\Sorvic\KVOX" "InstallPath" when it is a full path;
    // "" when the server is not installed.
    static std::string GetServerPath();
    // Where the hook library lives: the server's folder + "\KVOXHooks.dll"; "" when not installed.
    static std::string GetHooksPath();
    // Starts the installed server with the arguments, from its own folder. FALSE when it is not
    // installed or does not start.
    static BOOL StartServer(const std::string& args);
    static BOOL IsServerRunning();

    // One function per request; each returns whether the server runs.
    BOOL SetFlags(DWORD andMask, DWORD xorMask);
    BOOL ToggleOSD() { return SetFlags(0xFFFFFFFF, 1); }
    BOOL ShowOSD() { return SetFlags(0xFFFFFFFE, 1); }
    BOOL HideOSD() { return SetFlags(0xFFFFFFFE, 0); }
    BOOL ToggleLimiter() { return SetFlags(0xFFFFFFFF, 4); }
    BOOL EnableLimiter() { return SetFlags(0xFFFFFFFB, 0); }
    BOOL DisableLimiter() { return SetFlags(0xFFFFFFFB, 4); }
    BOOL ScreenCapture();
    BOOL VideoCapture(DWORD requestFlags);
    BOOL PTTEvent(BOOL bPressed, DWORD stream);
    BOOL BeginRecord();
    BOOL EndRecord();
    // Brings the server's automatic pre-recording in line with "AutoPrerecord"; bForce re-sends
    // the start request while it is on. TRUE when a request was sent.
    BOOL SyncAutoPrerecord(BOOL bForce);

    // A hotkey action (16..65) pressed or released; FALSE for actions that are not requests.
    BOOL RunHotkeyAction(int action, BOOL bPressed);

    const std::string& GetBenchmarkFile() const { return m_benchmarkFile; }

private:
    std::string ScreenFolder() const;
    std::string VideoFolder() const;

    CAPTURE_SETTINGS m_settings;
    std::string m_programDir;
    NOTIFY m_notify;
    std::function<std::string(const std::string&)> m_expand;
    std::string m_benchmarkFile;
};
