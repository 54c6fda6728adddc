#pragma once
// Update check: fetches the update text over HTTP(S) through WinINet (or reads "Update.txt" in
// the installation folder in its place), compares the offers with the installed version and
// tells the user. Runs on the user-interface thread, with the wait cursor; the connection
// time-outs below bound how long a silent server can hold the window.
#include <windows.h>

#include <string>

#include "update/UpdateText.h"

// Connect, send and receive time-outs set on the WinINet session.
constexpr DWORD QV_UPDATE_TIMEOUT_MS = 10000;

// Download results besides a byte count.
enum QV_UPDATE_DOWNLOAD_ERROR {
    QV_UPDATE_ERR_INTERNET_OPEN = -1,
    QV_UPDATE_ERR_CONNECT = -2,
    QV_UPDATE_ERR_OPEN_REQUEST = -3,
    QV_UPDATE_ERR_SEND_REQUEST = -4,
    QV_UPDATE_ERR_QUERY_INFO = -5,
    QV_UPDATE_ERR_PROXY_AUTH = -6,
    QV_UPDATE_ERR_READ = -7,
};

// Fetches at most QV_UPDATE_TEXT_MAX_LENGTH bytes of the addressed resource. Returns the byte
// count (0 for an answer other than 2xx: an error page is no update text) or one of the errors
// above, with the WinINet error of the failing call in lastError.
int QvDownloadUpdateText(const std::string& url, const std::string& proxyUser, const std::string& proxyPassword,
                         std::string& text, DWORD& lastError);

enum QV_UPDATE_CHECK_RESULT {
    QV_UPDATE_CHECK_SKIPPED,       // not due, or no server configured
    QV_UPDATE_CHECK_NO_CONNECTION, // nothing obtained
    QV_UPDATE_CHECK_MALFORMED,     // the first offer does not parse
    QV_UPDATE_CHECK_NO_UPDATE,
    QV_UPDATE_CHECK_UPDATE_FOUND,
};

// Everything the check reads, gathered by CheckForUpdates; tests fill it themselves.
struct QV_UPDATE_CHECK_INPUT {
    BOOL bStartup = FALSE;
    int nPeriod = 0;
    DWORD dwLastCheck = 0;
    DWORD dwNow = 0;
    std::string strURL;
    std::string strInstallDir;
    std::string strProxyUser, strProxyPassword;
    std::string strInstalledVersion;
    int nInstalledBeta = 0;
    BOOL bAllowBetas = FALSE;
    HWND hWnd = nullptr; // owner of the messages
    // Asked after a failed download: the reason is added while Ctrl is held.
    BOOL (*pfnIsReasonRequested)() = nullptr;
    // Opens the accepted offer's page.
    void (*pfnOpenPage)(const char* url) = nullptr;
};

// Runs the check and writes "LastUpdateCheck" = dwNow once an answer was obtained.
QV_UPDATE_CHECK_RESULT QvRunUpdateCheck(const QV_UPDATE_CHECK_INPUT& input);

// The check from the settings, the model database and the clock. With the start-up flag it may
// be skipped by the rate limit and says nothing when no update exists.
QV_UPDATE_CHECK_RESULT CheckForUpdates(BOOL bStartup, HWND hWnd = nullptr);
