// clang-format off
#include <windows.h>
#include <wininet.h>
// clang-format on

#include "update/win/UpdateCheck.h"

#include <shellapi.h>

#include <ctime>
#include <vector>

#include "LocalizationManager.h"
#include "modeldb/ModelDatabase.h"
#include "settings/Settings.h"
#include "update/win/ProxyCredentials.h"
#include "win/MessageBoxSeam.h"
#include "win/WinHandles.h"

namespace {

const char* const g_lpProductName = "Quorvane";

std::string LoadText(UINT nID) {
    return g_localizationManager.LoadStringA(nID);
}

// The lists are copied into vectors to hand pointer-and-count pairs to QvFormatMessage; an empty
// list passes a count of 0.
std::string Format(UINT nID, std::initializer_list<const char*> strings, std::initializer_list<int> numbers) {
    std::vector<const char*> s(strings);
    std::vector<int> n(numbers);
    return QvFormatMessage(LoadText(nID), s.data(), s.size(), n.data(), n.size());
}

BOOL IsCtrlHeld() {
    // The high bit of GetAsyncKeyState is set while the key is down at the moment of the call.
    return (GetAsyncKeyState(VK_CONTROL) & 0x8000) != 0;
}

void OpenPage(const char* url) {
    ShellExecuteA(nullptr, "open", url, nullptr, nullptr, SW_SHOWNORMAL);
}

std::string ReasonText(int result) {
    static const struct {
        int result;
        UINT nID;
    } reasons[] = {{QV_UPDATE_ERR_INTERNET_OPEN, 86}, {QV_UPDATE_ERR_CONNECT, 104},
                   {QV_UPDATE_ERR_OPEN_REQUEST, 105}, {QV_UPDATE_ERR_SEND_REQUEST, 106},
                   {QV_UPDATE_ERR_QUERY_INFO, 107},   {QV_UPDATE_ERR_PROXY_AUTH, 108},
                   {QV_UPDATE_ERR_READ, 109}};
    // Each known download error has its own message; any other result falls back to string 110
    // with the result as its number.
    for (const auto& r : reasons)
        if (r.result == result)
            return LoadText(r.nID);
    return Format(110, {}, {result});
}

// At most QV_UPDATE_TEXT_MAX_LENGTH bytes are read in one ReadFile call. A failed read still
// returns TRUE with empty text, so the file counts as a zero-byte answer.
BOOL ReadStandInFile(const std::string& path, std::string& text) {
    CAutoHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsValid())
        return FALSE;
    text.assign(QV_UPDATE_TEXT_MAX_LENGTH, '\0');
    DWORD read = 0;
    if (!ReadFile(file.Get(), text.data(), static_cast<DWORD>(text.size()), &read, nullptr))
        read = 0;
    text.resize(read);
    return TRUE;
}

HINTERNET OpenRequest(HINTERNET connection, const QV_UPDATE_URL& url) {
    LPCSTR accept[] = {"*/*", nullptr};
    // RELOAD and NO_CACHE_WRITE send each check to the server instead of a cached copy and leave
    // no copy behind; KEEP_CONNECTION asks for keep-alive, which connection-based proxy
    // authentication needs.
    DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_KEEP_CONNECTION;
    if (url.bSecure)
        flags |= INTERNET_FLAG_SECURE;
    // A null verb sends GET and a null version uses WinINet's default HTTP version.
    return HttpOpenRequestA(connection, nullptr, url.strObject.c_str(), nullptr, nullptr, accept, flags, 0);
}

} // namespace

int QvDownloadUpdateText(const std::string& url, const std::string& proxyUser, const std::string& proxyPassword,
                         std::string& text, DWORD& lastError) {
    text.clear();
    lastError = 0;
    // PRECONFIG takes the proxy settings configured for the system.
    CAutoInternetHandle session(InternetOpenA(g_lpProductName, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
    if (!session.IsValid()) {
        lastError = GetLastError();
        return QV_UPDATE_ERR_INTERNET_OPEN;
    }
    // Inherited by the connection and request handles: a server that accepts and then stays
    // silent costs at most these, not the system's minutes.
    for (DWORD option :
         {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_SEND_TIMEOUT, INTERNET_OPTION_RECEIVE_TIMEOUT}) {
        DWORD timeoutMs = QV_UPDATE_TIMEOUT_MS;
        InternetSetOptionA(session.Get(), option, &timeoutMs, sizeof(timeoutMs));
    }
    QV_UPDATE_URL parsed;
    // A URL that does not parse is reported as a connect failure, with ERROR_INTERNET_INVALID_URL
    // as lastError.
    if (!QvParseUpdateURL(url, parsed)) {
        lastError = ERROR_INTERNET_INVALID_URL;
        return QV_UPDATE_ERR_CONNECT;
    }
    CAutoInternetHandle connection(InternetConnectA(session.Get(), parsed.strHost.c_str(), parsed.wPort, nullptr,
                                                    nullptr, INTERNET_SERVICE_HTTP, 0, 0));
    if (!connection.IsValid()) {
        lastError = GetLastError();
        return QV_UPDATE_ERR_CONNECT;
    }
    // The option size counts the terminating NUL.
    if (!proxyUser.empty())
        InternetSetOptionA(connection.Get(), INTERNET_OPTION_PROXY_USERNAME, const_cast<char*>(proxyUser.c_str()),
                           static_cast<DWORD>(proxyUser.size() + 1));
    if (!proxyPassword.empty())
        InternetSetOptionA(connection.Get(), INTERNET_OPTION_PROXY_PASSWORD, const_cast<char*>(proxyPassword.c_str()),
                           static_cast<DWORD>(proxyPassword.size() + 1));

    CAutoInternetHandle request;
    DWORD status = 0;
    // Each pass opens a fresh request. The loop repeats only while the proxy answers 407 and the
    // credentials dialog returns ERROR_INTERNET_FORCE_RETRY.
    for (;;) {
        request.Reset(OpenRequest(connection.Get(), parsed));
        if (!request.IsValid()) {
            lastError = GetLastError();
            return QV_UPDATE_ERR_OPEN_REQUEST;
        }
        if (!HttpSendRequestA(request.Get(), nullptr, 0, nullptr, 0)) {
            lastError = GetLastError();
            return QV_UPDATE_ERR_SEND_REQUEST;
        }
        DWORD size = sizeof(status);
        if (!HttpQueryInfoA(request.Get(), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr)) {
            lastError = GetLastError();
            return QV_UPDATE_ERR_QUERY_INFO;
        }
        if (status != HTTP_STATUS_PROXY_AUTH_REQ)
            break;
        // The dialog asks for proxy credentials and stores them on the request handle; any answer
        // other than a retry, such as a cancelled dialog, ends the download and is kept as
        // lastError.
        DWORD answer = InternetErrorDlg(GetDesktopWindow(), request.Get(), ERROR_INTERNET_INCORRECT_PASSWORD,
                                        FLAGS_ERROR_UI_FILTER_FOR_ERRORS | FLAGS_ERROR_UI_FLAGS_CHANGE_OPTIONS |
                                            FLAGS_ERROR_UI_FLAGS_GENERATE_DATA,
                                        nullptr);
        if (answer != ERROR_INTERNET_FORCE_RETRY) {
            lastError = answer;
            return QV_UPDATE_ERR_PROXY_AUTH;
        }
    }
    // A non-2xx answer returns 0 with empty text. Parsed later, that text has no first section, so
    // the check reports it as malformed.
    if (status < 200 || status > 299)
        return 0;
    // The server may deliver the body in pieces; the cap holds over all of them.
    text.assign(QV_UPDATE_TEXT_MAX_LENGTH, '\0');
    size_t total = 0;
    // The loop stops at the cap or at a zero-byte read, which marks the end of the body. A
    // 70000-byte body stops at 65535 bytes with no error.
    while (total < text.size()) {
        DWORD read = 0;
        if (!InternetReadFile(request.Get(), text.data() + total, static_cast<DWORD>(text.size() - total), &read)) {
            lastError = GetLastError();
            text.clear();
            return QV_UPDATE_ERR_READ;
        }
        if (!read)
            break;
        total += read;
    }
    text.resize(total);
    return static_cast<int>(total);
}

QV_UPDATE_CHECK_RESULT QvRunUpdateCheck(const QV_UPDATE_CHECK_INPUT& input) {
    // The rate limit is applied here as well as in CheckForUpdates, so an input filled directly is
    // skipped the same way.
    if (input.bStartup && !QvIsStartupCheckDue(input.nPeriod, input.dwLastCheck, input.dwNow))
        return QV_UPDATE_CHECK_SKIPPED;
    if (input.strURL.empty())
        return QV_UPDATE_CHECK_SKIPPED;

    std::string text;
    int result = 0;
    DWORD lastError = 0;
    {
        HCURSOR previous = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
        std::string standIn = input.strInstallDir + "\\Update.txt";
        if (GetFileAttributesA(standIn.c_str()) != INVALID_FILE_ATTRIBUTES && ReadStandInFile(standIn, text))
            result = static_cast<int>(text.size());
        else
            result = QvDownloadUpdateText(input.strURL, input.strProxyUser, input.strProxyPassword, text, lastError);
        SetCursor(previous);
    }

    QV_UPDATE_CHECK_RESULT outcome;
    // Only negative results count as no connection. Zero bytes, from a non-2xx answer or an empty
    // file, go on to parsing.
    if (result < 0) {
        std::string message = LoadText(73);
        // Without a hook, the reason is added while Ctrl is held.
        BOOL (*reason)() = input.pfnIsReasonRequested ? input.pfnIsReasonRequested : IsCtrlHeld;
        if (reason()) {
            std::string why = ReasonText(result);
            // String 111 receives the reason text and lastError as its number.
            message += "\n\n" + Format(111, {why.c_str()}, {static_cast<int>(lastError)});
        }
        ShowMessageBox(input.hWnd, message.c_str(), g_lpProductName, MB_ICONERROR | MB_TASKMODAL);
        return QV_UPDATE_CHECK_NO_CONNECTION;
    }

    QV_UPDATE_TEXT update;
    QvParseUpdateText(text.data(), text.size(), update);
    DWORD installed = 0;
    // An installed version that does not parse offers every valid version as newer.
    QvParseProductVersion(input.strInstalledVersion, installed);
    int found = QvFindUpdate(update, installed, input.nInstalledBeta, input.bAllowBetas);
    if (found == QV_UPDATE_MALFORMED) {
        ShowMessageBox(input.hWnd, LoadText(72).c_str(), g_lpProductName, MB_ICONERROR | MB_TASKMODAL);
        outcome = QV_UPDATE_CHECK_MALFORMED;
    } else if (found >= 0) {
        const QV_UPDATE_OFFER& offer = update.offers[found];
        std::string version = offer.strVersion;
        // A nonzero beta appends string 96 with the beta number to the offered version.
        if (offer.nBeta)
            version += " " + Format(96, {}, {offer.nBeta});
        std::string question = Format(71, {g_lpProductName, version.c_str()}, {});
        // The page opens only after Yes and only when QvIsWebPageURL accepts the address; an offer
        // with any other address still counts as found.
        if (ShowMessageBox(input.hWnd, question.c_str(), g_lpProductName, MB_YESNO | MB_ICONQUESTION) == IDYES &&
            QvIsWebPageURL(offer.strURL))
            (input.pfnOpenPage ? input.pfnOpenPage : OpenPage)(offer.strURL.c_str());
        outcome = QV_UPDATE_CHECK_UPDATE_FOUND;
    } else {
        // At start-up an up-to-date result is silent.
        if (!input.bStartup)
            ShowMessageBox(input.hWnd, LoadText(70).c_str(), g_lpProductName, MB_ICONINFORMATION | MB_TASKMODAL);
        outcome = QV_UPDATE_CHECK_NO_UPDATE;
    }
    // Reached after a malformed, no-update or update-found result; skips and connection failures
    // return earlier, leaving the last check unchanged so the next start tries again.
    SetSettingInt(QvSetting::LastUpdateCheck, static_cast<int>(input.dwNow));
    return outcome;
}

QV_UPDATE_CHECK_RESULT CheckForUpdates(BOOL bStartup, HWND hWnd) {
    QV_UPDATE_CHECK_INPUT input;
    input.bStartup = bStartup;
    input.hWnd = hWnd;
    input.nPeriod = GetSettingInt(QvSetting::UpdateCheckingPeriod);
    input.dwLastCheck = static_cast<DWORD>(GetSettingInt(QvSetting::LastUpdateCheck));
    // Seconds since the epoch, narrowed to DWORD to match the stored last check.
    input.dwNow = static_cast<DWORD>(time(nullptr));
    // Checked before the model database is read and the proxy password is decrypted, so a start-up
    // that is not due does neither.
    if (bStartup && !QvIsStartupCheckDue(input.nPeriod, input.dwLastCheck, input.dwNow))
        return QV_UPDATE_CHECK_SKIPPED;
    g_datFile.GetSectionValue("Global", "UpdateURL", input.strURL);
    g_datFile.GetSectionValue("Global", "ProductVersion", input.strInstalledVersion);
    std::string beta;
    g_datFile.GetSectionValue("Global", "ProductBetaVersion", beta);
    QvParseBetaVersion(beta, input.nInstalledBeta);
    input.bAllowBetas = GetSettingInt(QvSetting::UpdateCheckingAllowBetas) != 0;
    input.strProxyUser = GetSettingString(QvSetting::ProxyUsername);
    input.strProxyPassword = GetProxyPassword();
    input.strInstallDir = GetSettingsRoot();
    return QvRunUpdateCheck(input);
}
