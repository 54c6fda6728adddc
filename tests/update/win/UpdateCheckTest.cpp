// The update check against "Update.txt" and against a real HTTP server on the loopback address:
// what the user is told, and when the last check time is written.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "settings/Settings.h"
#include "tests/support/TempInstallDir.h"
#include "update/win/UpdateCheck.h"
#include "win/MessageBoxSeam.h"
#include "win/WinHandles.h"

namespace {

// One message box as the handler saw it: its text and its style flags.
struct Box {
    std::string text;
    UINT type;
};

// Collects what a check shows and opens; every box returns answer, which is IDNO unless a test
// sets it.
struct Recorder {
    std::vector<Box> boxes;
    int answer = IDNO;
    std::vector<std::string> opened;
};
// RecordOpen has no context argument, so it reaches the fixture's recorder through this pointer,
// which SetUp sets and TearDown clears.
Recorder* g_recorder = nullptr;

// Installed as the message box handler; context is the recorder passed to SetMessageBoxHandler,
// and a null text is recorded as empty.
int RecordBox(HWND, LPCSTR text, LPCSTR, UINT type, void* context) {
    auto* r = static_cast<Recorder*>(context);
    r->boxes.push_back({text ? text : "", type});
    return r->answer;
}
BOOL CtrlHeld() {
    return TRUE;
}
BOOL CtrlReleased() {
    return FALSE;
}
void RecordOpen(const char* url) {
    g_recorder->opened.push_back(url);
}

// Polls every 50 ms until the file has a non-empty first line; the unsigned tick subtraction keeps
// the timeout right across a GetTickCount wrap.
bool WaitForFile(const std::string& path, std::string& content, DWORD timeoutMs) {
    DWORD start = GetTickCount();
    while (GetTickCount() - start < timeoutMs) {
        std::ifstream f(path);
        if (f && std::getline(f, content) && !content.empty())
            return true;
        Sleep(50);
    }
    return false;
}

// Python's http.server serving one folder on 127.0.0.1, started through Wine's Unix process
// support; it also reports a port that was bound and released, so nothing listens there. It
// stops when the folder gets a "stop" file, and on its own after five minutes.
class CLoopbackServer {
public:
    CLoopbackServer() {
        char name[64];
        // The process id in the folder name keeps test runs that happen at the same time from
        // sharing a server folder.
        snprintf(name, sizeof(name), "/tmp/qv_update_http_%lu", GetCurrentProcessId());
        m_unix = name;
        // The same folder as Windows sees it through the Z: drive, with its slashes turned into
        // backslashes.
        m_win = "Z:" + m_unix;
        for (char& c : m_win)
            if (c == '/')
                c = '\\';
        // Clears anything an earlier run with the same process id left behind before the folder is
        // made.
        CTempInstallDir::RemoveTree(m_win);
        CreateDirectoryA(m_win.c_str(), nullptr);
        // Port 0 lets the system pick a free port, and the probe socket is closed at once, so its
        // port is known and unused. The ports go to a temporary file that is then renamed into
        // place, so WaitForFile never reads half a line. The 0.1 s timeout makes handle_request
        // return often enough to see the stop file.
        std::ofstream(m_win + "\\serve.py") << R"(import http.server, os, socket, sys, time
root = sys.argv[1]
os.chdir(root)
class Quiet(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args): pass
server = http.server.HTTPServer(("127.0.0.1", 0), Quiet)
server.timeout = 0.1
probe = socket.socket()
probe.bind(("127.0.0.1", 0))
closed = probe.getsockname()[1]
probe.close()
with open("ports.tmp", "w") as f:
    f.write("%d %d\n" % (server.server_address[1], closed))
os.rename("ports.tmp", "ports")
end = time.time() + 300
while time.time() < end and not os.path.exists("stop"):
    server.handle_request()
)";
        // Python runs as a Unix process, so it gets the script and the root as Unix paths.
        std::string cmd = "Z:\\usr\\bin\\python3 " + m_unix + "/serve.py " + m_unix;
        STARTUPINFOA si = {};
        si.cb = sizeof(si);
        PROCESS_INFORMATION pi = {};
        // Neither handle is kept, so the server is never waited on; it ends by the stop file or
        // its five-minute limit. If it never starts, no ports file appears and m_port stays 0.
        if (CreateProcessA(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
            CloseHandle(pi.hThread);
            CloseHandle(pi.hProcess);
        }
        std::string ports;
        // Allows up to 20 seconds for the interpreter to start and write both ports.
        if (WaitForFile(m_win + "\\ports", ports, 20000))
            std::istringstream(ports) >> m_port >> m_closedPort;
    }
    ~CLoopbackServer() {
        // The empty stop file ends the serving loop within about one 0.1 s request timeout.
        std::ofstream(m_win + "\\stop") << "";
        // Wait for the server to notice before its folder goes.
        Sleep(300);
        CTempInstallDir::RemoveTree(m_win);
    }
    // Zero means no ports were read, which is why the server tests assert this first.
    bool IsRunning() const { return m_port != 0; }
    void Serve(const char* name, const std::string& body) const {
        // Binary mode keeps CRLF line ends and embedded NUL bytes exactly as given.
        std::ofstream(m_win + "\\" + name, std::ios::binary) << body;
    }
    std::string URL(const char* name) const { return "http://127.0.0.1:" + std::to_string(m_port) + "/" + name; }
    // Points at the port the script probed and released, so a connection there is refused.
    std::string ClosedURL() const { return "http://127.0.0.1:" + std::to_string(m_closedPort) + "/Update.txt"; }

private:
    std::string m_unix, m_win;
    int m_port = 0, m_closedPort = 0;
};

class UpdateCheck : public ::testing::Test {
protected:
    // Each test gets a fresh install directory, so LastUpdateCheck reads 0 until a check writes
    // it.
    void SetUp() override {
        g_recorder = &m_recorder;
        // Keeps the earlier handler so that TearDown can put it back.
        m_previous = SetMessageBoxHandler(RecordBox, &m_recorder);
        m_input.strInstallDir = m_dir.Path();
        m_input.strInstalledVersion = "1.0.0";
        // A fixed clock; the tests compare the stored last check time against it.
        m_input.dwNow = 0x65000000;
        m_input.pfnIsReasonRequested = CtrlReleased;
        m_input.pfnOpenPage = RecordOpen;
        // The address must not be empty, because an empty address skips the check even when
        // Update.txt is present.
        m_input.strURL = "http://127.0.0.1:9/unused";
    }
    void TearDown() override {
        SetMessageBoxHandler(m_previous, nullptr);
        g_recorder = nullptr;
    }
    DWORD LastCheck() const { return static_cast<DWORD>(GetSettingInt(QvSetting::LastUpdateCheck)); }

    static CLoopbackServer* s_server;
    // One server for the whole suite, so Python is started once rather than per test.
    static void SetUpTestSuite() { s_server = new CLoopbackServer; }
    static void TearDownTestSuite() {
        delete s_server;
        s_server = nullptr;
    }

    CTempInstallDir m_dir;
    Recorder m_recorder;
    MESSAGE_BOX_HANDLER m_previous = nullptr;
    QV_UPDATE_CHECK_INPUT m_input;
};
CLoopbackServer* UpdateCheck::s_server = nullptr;

// Offers a beta of 1.2.0 first and the 1.1.0 release second, so whether betas are allowed decides
// which one is offered.
const char* const kOffer = "[Update]\r\nProductVersion=1.2.0\r\nProductBetaVersion=3\r\n"
                           "ProductURL=https://quorvane.example/download\r\n"
                           "[Update1]\r\nProductVersion=1.1.0\r\nProductURL=https://quorvane.example/stable\r\n";

} // namespace

TEST_F(UpdateCheck, UpdateTxtStandsInForTheServer) {
    // The address names a closed port: only the file can answer.
    m_dir.Write("Update.txt", kOffer);
    // Answering Yes accepts the offer, so the release's page is opened.
    m_recorder.answer = IDYES;
    EXPECT_EQ(QvRunUpdateCheck(m_input), QV_UPDATE_CHECK_UPDATE_FOUND);
    ASSERT_EQ(m_recorder.boxes.size(), 1u);
    // Betas not allowed: the release in the second section is offered.
    EXPECT_EQ(m_recorder.boxes[0].text,
              "New version of Quorvane is available: v1.1.0.\nDo you want to open the download page now?");
    EXPECT_EQ(m_recorder.boxes[0].type, UINT(MB_YESNO | MB_ICONQUESTION));
    ASSERT_EQ(m_recorder.opened.size(), 1u);
    EXPECT_EQ(m_recorder.opened[0], "https://quorvane.example/stable");
    // A check that got an answer stores dwNow as the last check time.
    EXPECT_EQ(LastCheck(), m_input.dwNow);

    m_recorder.boxes.clear();
    // With betas allowed, the first section wins and the message names its beta.
    m_input.bAllowBetas = TRUE;
    EXPECT_EQ(QvRunUpdateCheck(m_input), QV_UPDATE_CHECK_UPDATE_FOUND);
    ASSERT_EQ(m_recorder.boxes.size(), 1u);
    EXPECT_NE(m_recorder.boxes[0].text.find("v1.2.0 Beta 3."), std::string::npos) << m_recorder.boxes[0].text;
}

TEST_F(UpdateCheck, AnOfferedPageThatIsNoWebAddressIsNotOpened) {
    // The offered page is a local file path: the check still reports an update found but opens
    // nothing, even after Yes.
    m_dir.Write("Update.txt", "[Update]\nProductVersion=2.0.0\nProductURL=C:\\Windows\\system32\\calc.exe\n");
    m_recorder.answer = IDYES;
    EXPECT_EQ(QvRunUpdateCheck(m_input), QV_UPDATE_CHECK_UPDATE_FOUND);
    EXPECT_TRUE(m_recorder.opened.empty());
}

TEST_F(UpdateCheck, StartupCheckRespectsTheRateLimitAndStaysSilent) {
    m_dir.Write("Update.txt", "[Update]\nProductVersion=1.0.0\n");
    m_input.bStartup = TRUE;
    m_input.nPeriod = 2;
    // Period 2 waits 86400 seconds; one second short, the check is skipped and no time is written.
    m_input.dwLastCheck = m_input.dwNow - 86399;
    EXPECT_EQ(QvRunUpdateCheck(m_input), QV_UPDATE_CHECK_SKIPPED);
    EXPECT_EQ(LastCheck(), 0u);

    // At exactly 86400 seconds the check runs, and a startup check that finds nothing new shows no
    // box.
    m_input.dwLastCheck = m_input.dwNow - 86400;
    EXPECT_EQ(QvRunUpdateCheck(m_input), QV_UPDATE_CHECK_NO_UPDATE);
    EXPECT_TRUE(m_recorder.boxes.empty());
    EXPECT_EQ(LastCheck(), m_input.dwNow);

    // On demand the same answer is reported.
    m_input.bStartup = FALSE;
    EXPECT_EQ(QvRunUpdateCheck(m_input), QV_UPDATE_CHECK_NO_UPDATE);
    ASSERT_EQ(m_recorder.boxes.size(), 1u);
    EXPECT_EQ(m_recorder.boxes[0].text,
              "There is no new version available at this time. Currently installed version is up to date.");
    EXPECT_EQ(m_recorder.boxes[0].type, UINT(MB_ICONINFORMATION | MB_TASKMODAL));
}

// Update.txt is consulted only when an address is configured.
TEST_F(UpdateCheck, NoServerConfiguredContactsNothing) {
    m_dir.Write("Update.txt", kOffer);
    m_input.strURL.clear();
    EXPECT_EQ(QvRunUpdateCheck(m_input), QV_UPDATE_CHECK_SKIPPED);
    EXPECT_TRUE(m_recorder.boxes.empty());
}

TEST_F(UpdateCheck, LoopbackServerAnswers) {
    ASSERT_TRUE(s_server->IsRunning()) << "python3 http.server did not start";
    s_server->Serve("offer.txt", kOffer);
    s_server->Serve("current.txt", "[Update]\r\nProductVersion=1.0.0\r\n");
    // The length of 30 keeps the embedded NUL and stops before the final newline; the bytes are
    // not a valid offer.
    s_server->Serve("garbage.txt", std::string("\x01\xff[Update\nProductVersion=1.\0.0\n", 30));

    struct CASE {
        const char* name;
        QV_UPDATE_CHECK_RESULT result;
        const char* message; // empty: no message
    } cases[] = {
        {"offer.txt", QV_UPDATE_CHECK_UPDATE_FOUND, "New version of Quorvane is available: v1.1.0."},
        {"current.txt", QV_UPDATE_CHECK_NO_UPDATE, ""},
        {"garbage.txt", QV_UPDATE_CHECK_MALFORMED, "Cannot retrieve update information from the update server!"},
        {"missing.txt", QV_UPDATE_CHECK_MALFORMED, "Cannot retrieve update information from the update server!"},
    };
    // Startup mode with period 1, so every case runs, and only the up-to-date case stays silent.
    m_input.bStartup = TRUE;
    m_input.nPeriod = 1;
    for (const CASE& c : cases) {
        SCOPED_TRACE(c.name);
        m_recorder.boxes.clear();
        m_input.strURL = s_server->URL(c.name);
        EXPECT_EQ(QvRunUpdateCheck(m_input), c.result);
        if (!*c.message) {
            EXPECT_TRUE(m_recorder.boxes.empty());
        } else {
            ASSERT_EQ(m_recorder.boxes.size(), 1u);
            // Only the start of the text is compared, because the found message goes on to ask
            // about the download page.
            EXPECT_EQ(m_recorder.boxes[0].text.compare(0, strlen(c.message), c.message), 0) << m_recorder.boxes[0].text;
        }
    }
    // Checks that reached the server stored the time, unlike the refused connection in the next
    // test.
    EXPECT_EQ(LastCheck(), m_input.dwNow);
}

TEST_F(UpdateCheck, ClosedPortGivesTheReasonOnlyWithCtrlHeld) {
    ASSERT_TRUE(s_server->IsRunning()) << "python3 http.server did not start";
    // Nothing listens on this port, so no connection is made.
    m_input.strURL = s_server->ClosedURL();
    EXPECT_EQ(QvRunUpdateCheck(m_input), QV_UPDATE_CHECK_NO_CONNECTION);
    ASSERT_EQ(m_recorder.boxes.size(), 1u);
    EXPECT_EQ(m_recorder.boxes[0].text, "Cannot establish connection with the update server!");
    EXPECT_EQ(m_recorder.boxes[0].type, UINT(MB_ICONERROR | MB_TASKMODAL));

    // With Ctrl held, the same failure adds a Reason line built by the message formatter.
    m_input.pfnIsReasonRequested = CtrlHeld;
    EXPECT_EQ(QvRunUpdateCheck(m_input), QV_UPDATE_CHECK_NO_CONNECTION);
    ASSERT_EQ(m_recorder.boxes.size(), 2u);
    const std::string& text = m_recorder.boxes[1].text;
    EXPECT_EQ(text.rfind("Cannot establish connection with the update server!\n\nReason : cannot send HTTP request, "
                         "error code ",
                         0),
              0u)
        << text;
    // No conversion is left unexpanded in the text that is shown.
    EXPECT_EQ(text.find("%"), std::string::npos) << text;
    // Nothing obtained: the last check time stays.
    EXPECT_EQ(LastCheck(), 0u);
}

TEST_F(UpdateCheck, DownloadIsCappedAndHonoursTheStatus) {
    ASSERT_TRUE(s_server->IsRunning()) << "python3 http.server did not start";
    std::string big = kOffer;
    // Pads to 100000 bytes with one long line starting with ';', behind the intact offer.
    big.append(100000 - big.size(), ';');
    s_server->Serve("big.txt", big);
    std::string text;
    DWORD error = 0;
    // The download stops at 65535 bytes and returns that count, with the offer at the start
    // unchanged.
    EXPECT_EQ(QvDownloadUpdateText(s_server->URL("big.txt"), "", "", text, error), 65535);
    EXPECT_EQ(text.size(), 65535u);
    EXPECT_EQ(text.compare(0, strlen(kOffer), kOffer), 0);
    // A 404 from the server gives 0 bytes and empty text, not the server's error page.
    EXPECT_EQ(QvDownloadUpdateText(s_server->URL("nothing-here"), "", "", text, error), 0);
    EXPECT_TRUE(text.empty());
    // A scheme other than http or https fails before any request and is reported as a connection
    // error.
    EXPECT_EQ(QvDownloadUpdateText("gopher://x/", "", "", text, error), QV_UPDATE_ERR_CONNECT);
}
