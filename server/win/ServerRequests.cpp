/*
 * Sends overlay, limiter, capture, push-to-talk and benchmark requests to a running statistics
 * server by calling exports of its hook library. The library's path comes from the server's
 * registry entry, and CHooks loads it for one request and frees it afterwards. Each request looks
 * for the server's window, prepares folders and names from m_settings and calls the export when
 * present. BeginRecord stores the expanded benchmark path that EndRecord later hands over.
 */
#include "server/win/ServerRequests.h"

#include "osd/KVOXLayout.h"
#include "osd/win/KVOXSharedMemory.h"
#include "win/WinHandles.h"

#include <windows.h>

#include <shlobj.h>

namespace {

// Posted to the server's window after the library's SetFlags export has run.
constexpr UINT WM_KVOX_APPLY_FLAGS = 0x8064;

// The hook library for one request; released when it goes out of scope.
class CHooks {
public:
    // An empty path, when the server is not installed, leaves the module unloaded, so every Get
    // returns null.
    CHooks() {
        std::string path = CQuorvaneServerRequests::GetHooksPath();
        if (!path.empty())
            m_module.Reset(LoadLibraryA(path.c_str()));
    }
    template <class F> F Get(const char* name) const {
        return m_module.IsValid() ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(m_module.Get(), name)))
                                  : nullptr;
    }

private:
    CAutoModule m_module;
};

// These must match the exports exactly, since GetProcAddress resolves only a name and checks no
// signature.
typedef void(__cdecl* SETFLAGS)(DWORD, DWORD);
typedef void(__cdecl* PTTEVENT)(DWORD, DWORD);
typedef void(__cdecl* BEGINRECORD)();
typedef void(__cdecl* ENDRECORD)(const char*, DWORD);
typedef void(__cdecl* SCREENCAPTURE)(const char*, DWORD, DWORD, DWORD);
typedef void(__cdecl* VIDEOCAPTUREEX)(const void*);
typedef void(__cdecl* VIDEOCAPTURE)(const char*, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD);

// Creates the folder and its missing parents; failures are left to the server to report.
void CreateFolder(const std::string& folder) {
    // The search starts at index 3 to step over a root such as "D:\"; each prefix before a
    // backslash is created, then the whole path: "D:\A\B" creates "D:\A", then "D:\A\B".
    for (size_t at = folder.find('\\', 3);; at = folder.find('\\', at + 1)) {
        CreateDirectoryA(folder.substr(0, at).c_str(), nullptr);
        if (at == std::string::npos)
            break;
    }
}

std::string CommonFolder(int csidl, const char* sub) {
    char path[MAX_PATH] = "";
    // On failure the folder is empty, and the capture then gets a template that starts with a
    // backslash.
    if (FAILED(SHGetFolderPathA(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path)))
        return std::string();
    return std::string(path) + sub;
}

void ReplaceNoCase(std::string& text, const std::string& what, const std::string& with) {
    for (size_t i = 0; i + what.size() <= text.size();) {
        if (_strnicmp(text.c_str() + i, what.c_str(), what.size()) == 0) {
            text.replace(i, what.size(), with);
            // Scanning resumes after the inserted text, so a replacement that contains the pattern
            // is not expanded again.
            i += with.size();
        } else {
            i++;
        }
    }
}

} // namespace

std::string CQuorvaneServerRequests::GetServerPath() {
    CAutoRegKey key;
    if (key.Open(HKEY_LOCAL_MACHINE, "Software\\Sorvic\\KVOX", KEY_READ) != ERROR_SUCCESS)
        return std::string();
    char path[MAX_PATH + 1] = "";
    // The buffer holds one byte more than size allows, leaving room for the terminator written
    // below.
    DWORD size = MAX_PATH, type = 0;
    LONG r = RegQueryValueExA(key.Get(), "InstallPath", nullptr, &type, reinterpret_cast<BYTE*>(path), &size);
    if (r != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
        return std::string();
    // A registry string need not end in a zero, so one is placed just past the bytes actually
    // stored, never beyond the buffer.
    path[size < MAX_PATH ? size : MAX_PATH] = 0;
    std::string exe = path;
    // Only a full path names a folder; a bare name would make the loader search.
    if (exe.find_last_of('\\') == std::string::npos)
        return std::string();
    return exe;
}

std::string CQuorvaneServerRequests::GetHooksPath() {
    std::string exe = GetServerPath();
    return exe.empty() ? exe : exe.substr(0, exe.find_last_of('\\')) + "\\KVOXHooks.dll";
}

BOOL CQuorvaneServerRequests::StartServer(const std::string& args) {
    std::string exe = GetServerPath();
    if (exe.empty())
        return FALSE;
    std::string folder = exe.substr(0, exe.find_last_of('\\'));
    // The path is quoted so that a folder with blanks cannot split it into another program.
    std::string cmdLine = "\"" + exe + "\" " + args;
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    // CreateProcessA needs a writable command line, hence the pointer into cmdLine rather than
    // c_str(); the server starts in its own folder.
    if (!CreateProcessA(exe.c_str(), &cmdLine[0], nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &si, &pi))
        return FALSE;
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return TRUE;
}

BOOL CQuorvaneServerRequests::IsServerRunning() {
    return FindWindowA(nullptr, "KVOX") != nullptr;
}

std::string CQuorvaneServerRequests::ScreenFolder() const {
    return m_settings.screenFolder.empty() ? CommonFolder(CSIDL_COMMON_PICTURES, "\\Screenshots")
                                           : m_settings.screenFolder;
}

std::string CQuorvaneServerRequests::VideoFolder() const {
    return m_settings.videoFolder.empty() ? CommonFolder(CSIDL_COMMON_VIDEO, "\\Captured") : m_settings.videoFolder;
}

BOOL CQuorvaneServerRequests::SetFlags(DWORD andMask, DWORD xorMask) {
    if (!IsServerRunning())
        return FALSE;
    {
        // The library is loaded in its own block so that it is released before the window message
        // is posted.
        CHooks hooks;
        if (SETFLAGS f = hooks.Get<SETFLAGS>("SetFlags"))
            f(andMask, xorMask);
    }
    HWND server = FindWindowA(nullptr, "KVOX");
    if (!server)
        server = FindWindowA(nullptr, "Sorvic Statistics Server");
    if (server)
        PostMessageA(server, WM_KVOX_APPLY_FLAGS, 0, 0);
    return TRUE;
}

BOOL CQuorvaneServerRequests::ScreenCapture() {
    if (!IsServerRunning())
        return FALSE;
    std::string folder = ScreenFolder();
    CreateFolder(folder);
    CHooks hooks;
    SCREENCAPTURE f = hooks.Get<SCREENCAPTURE>("ScreenCapture");
    // A missing export still reports TRUE, since the return value only tells whether the server
    // runs.
    if (!f)
        return TRUE;
    f(capture::FileTemplate(folder, m_settings.screenFormat).c_str(), (DWORD)m_settings.screenQuality,
      (DWORD)m_settings.videoThreads, (DWORD)m_settings.captureOSD);
    if (m_notify)
        m_notify(98, "Screenshot captured");
    return TRUE;
}

BOOL CQuorvaneServerRequests::VideoCapture(DWORD requestFlags) {
    if (!IsServerRunning())
        return FALSE;
    std::string folder = VideoFolder();
    CreateFolder(folder);
    CHooks hooks;
    std::string file = capture::FileTemplate(folder, m_settings.videoContainer);
    // VideoCaptureEx with the 308-byte record is preferred; the older ten-argument export gets the
    // same values but no pre-recording limits.
    if (VIDEOCAPTUREEX ex = hooks.Get<VIDEOCAPTUREEX>("VideoCaptureEx")) {
        VIDEO_CAPTURE_PARAMS params;
        capture::BuildVideoCaptureParams(m_settings, file, requestFlags, params);
        ex(params.bytes);
    } else if (VIDEOCAPTURE f = hooks.Get<VIDEOCAPTURE>("VideoCapture")) {
        const CAPTURE_SETTINGS& s = m_settings;
        f(file.c_str(), (DWORD)s.videoFramerate, (DWORD)s.videoFramesize, capture::FourCC(s.videoFormat),
          (DWORD)s.videoQuality, (DWORD)s.videoThreads, (DWORD)s.captureOSD, s.audioFlags,
          requestFlags | s.videoFlagsEx, s.audioFlags2);
    }
    return TRUE;
}

BOOL CQuorvaneServerRequests::PTTEvent(BOOL bPressed, DWORD stream) {
    if (!IsServerRunning())
        return FALSE;
    CHooks hooks;
    if (PTTEVENT f = hooks.Get<PTTEVENT>("PTTEvent"))
        f(bPressed ? 1 : 0, stream);
    return TRUE;
}

BOOL CQuorvaneServerRequests::BeginRecord() {
    if (!IsServerRunning())
        return FALSE;
    std::string path = m_settings.benchmarkPath;
    if (m_expand)
        path = m_expand(path);
    else
        ReplaceNoCase(path, "%ABDir%", m_programDir);
    // Kept even when the BeginRecord export is missing, so EndRecord uses whatever path was last
    // prepared.
    m_benchmarkFile = path;
    CHooks hooks;
    if (BEGINRECORD f = hooks.Get<BEGINRECORD>("BeginRecord")) {
        f();
        if (m_notify)
            m_notify(199, "Begin FPS recording ");
    }
    return TRUE;
}

BOOL CQuorvaneServerRequests::EndRecord() {
    if (!IsServerRunning())
        return FALSE;
    // Only the benchmark file's parent folder is created, and only at the end; an empty path
    // creates nothing.
    size_t cut = m_benchmarkFile.find_last_of('\\');
    if (cut != std::string::npos)
        CreateFolder(m_benchmarkFile.substr(0, cut));
    CHooks hooks;
    if (ENDRECORD f = hooks.Get<ENDRECORD>("EndRecord")) {
        f(m_benchmarkFile.c_str(), (DWORD)m_settings.appendBenchmark);
        if (m_notify)
            m_notify(200, "End FPS recording");
    }
    return TRUE;
}

BOOL CQuorvaneServerRequests::SyncAutoPrerecord(BOOL bForce) {
    CKVOXSharedMemory area;
    if (area.GetServerVersion() <= kvox::MakeVersion(2, 8))
        return FALSE;
    BOOL serverPrerecording = FALSE;
    if (!area.IsServerReady(&serverPrerecording))
        return FALSE;
    BOOL wanted = m_settings.autoPrerecord != 0;
    // On while the server is off sends start, off while it is on sends stop, and on while on sends
    // start again only with bForce; bForce does nothing while the setting is off.
    if ((wanted != 0) == (serverPrerecording != 0) && !(wanted && bForce))
        return FALSE;
    VideoCapture(wanted ? VIDEO_REQUEST_AUTO_PRERECORD_START : VIDEO_REQUEST_AUTO_PRERECORD_STOP);
    return TRUE;
}

BOOL CQuorvaneServerRequests::RunHotkeyAction(int action, BOOL bPressed) {
    // Push-to-talk reports both edges; every other action fires on the press.
    if (action == SERVER_ACTION_PTT || action == SERVER_ACTION_PTT2)
        return PTTEvent(bPressed, action == SERVER_ACTION_PTT2 ? 1 : 0);
    // Releases of every other action are ignored and return FALSE.
    if (!bPressed)
        return FALSE;
    switch (action) {
    case SERVER_ACTION_OSD_TOGGLE:
        return ToggleOSD();
    case SERVER_ACTION_OSD_ON:
        return ShowOSD();
    case SERVER_ACTION_OSD_OFF:
        return HideOSD();
    case SERVER_ACTION_LIMITER_TOGGLE:
        return ToggleLimiter();
    case SERVER_ACTION_LIMITER_ON:
        return EnableLimiter();
    case SERVER_ACTION_LIMITER_OFF:
        return DisableLimiter();
    case SERVER_ACTION_SCREEN_CAPTURE:
        return ScreenCapture();
    case SERVER_ACTION_VIDEO_CAPTURE:
        return VideoCapture(VIDEO_REQUEST_TOGGLE);
    case SERVER_ACTION_VIDEO_PRERECORD:
        return VideoCapture(VIDEO_REQUEST_PRERECORD);
    case SERVER_ACTION_BEGIN_RECORD:
        return BeginRecord();
    case SERVER_ACTION_END_RECORD:
        return EndRecord();
    // Codes with no request, such as 19 or 33, return FALSE without looking for the server.
    default:
        return FALSE;
    }
}
