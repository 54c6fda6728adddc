/*
 * Drives the application's start-up through the AppTest fixture, which supplies a temporary
 * install folder, a fake hardware layer, captured message boxes with scripted answers, and helpers
 * that write files and settings. The tests cover the ordered steps of a normal start, handing a
 * command line to an already running instance, message files, skin and main-window fallbacks,
 * hardware-layer initialisation and its reboot question, autostart registration, the main window's
 * private commands and the monitoring cycle. Cases that need fresh counters build their own
 * TestApp around a new FakeHAL and call ExitInstance on it before the next case begins.
 */
#include "settings/Settings.h"
#include "tests/app/QuorvaneAppFixture.h"

namespace {

// Reads a string value, where a null name means the key's default value; a key that cannot be
// opened and a failed query both give the text <missing>, so callers compare one string. The
// buffer is zero-filled before the read.
std::string RegistryString(HKEY root, const char* path, const char* name) {
    char value[MAX_PATH * 2] = {};
    DWORD size = sizeof(value);
    CAutoRegKey key;
    if (key.Open(root, path, KEY_READ) != ERROR_SUCCESS)
        return "<missing>";
    LONG r = RegQueryValueExA(key.Get(), name, nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size);
    return r == ERROR_SUCCESS ? value : "<missing>";
}

// The running instance is marked by a named file mapping; opening it for reading succeeds only
// while some process still holds that mapping.
bool MarkerExists() {
    CAutoHandle h(OpenFileMappingA(FILE_MAP_READ, FALSE, "Quorvane"));
    return h.IsValid();
}

} // namespace

// The trace lists each start-up step in the order it ran, so a moved, dropped or extra step fails
// the whole comparison. The window title keeps its trailing space, and the test checks that
// FindWindowA on that exact title returns this window. The fake hardware layer is initialised once
// with the arguments 0,1,1 taken from the default settings, and as emulator. After the exit
// command Run returns 0, and ExitInstance destroys the window and releases the mapping, so both
// the flag and the named object are gone.
TEST_F(AppTest, NormalStartRunsEveryStepInOrderAndShutsDownCleanly) {
    ASSERT_TRUE(app_.InitInstance(""));
    const std::vector<std::string> expected = {
        "dpi",   "controls", "localization", "commandline",   "find",    "logassoc", "marker",     "modeldb",
        "scale", "skin",     "hal",          "taskscheduler", "mainwnd", "update",   "installpath"};
    EXPECT_EQ(app_.GetTrace(), expected);
    EXPECT_EQ(app_.GetStartKind(), CQuorvaneApp::START_NORMAL);
    EXPECT_TRUE(boxes_.empty());

    HWND wnd = app_.GetMainHwnd();
    ASSERT_TRUE(IsWindow(wnd));
    char title[32];
    GetWindowTextA(wnd, title, sizeof(title));
    EXPECT_STREQ(title, "Quorvane ");
    EXPECT_EQ(FindWindowA(nullptr, "Quorvane "), wnd);
    EXPECT_TRUE(IsWindowVisible(wnd));
    EXPECT_TRUE(app_.HasInstanceMarker());
    EXPECT_TRUE(MarkerExists());
    EXPECT_EQ(hal_.inits, 1);
    EXPECT_EQ(hal_.initArgs, std::vector<std::string>{"0,1,1"});
    EXPECT_TRUE(hal_.emulator);
    // The executable's full path, not its folder.
    EXPECT_EQ(RegistryString(HKEY_LOCAL_MACHINE, "Software\\Olvex\\Quorvane", "InstallPath"), dir_ + "\\Quorvane.exe");
    EXPECT_EQ(RegistryString(HKEY_CLASSES_ROOT, ".hml", nullptr), "Sorvic.HardwareMonitoringLog");

    // The exit command of the tray menu ends the message loop; then the instance is gone.
    PostMessageA(wnd, WM_COMMAND, QV_CMD_EXIT, 0);
    EXPECT_EQ(app_.Run(), 0);
    app_.ExitInstance();
    EXPECT_FALSE(IsWindow(wnd));
    EXPECT_FALSE(app_.HasInstanceMarker());
    EXPECT_FALSE(MarkerExists());
}

// Each case starts a second app while a StandInWindow plays the running instance; that start must
// return FALSE, report START_FORWARDED, and neither create a window, initialise hardware nor load
// the model database or skin. Pump returns what the window received, in order. The cases show the
// rules: an empty line sends only the private message; a profile sends its command, after the
// property-page command when both are given; /refresh goes first and, with a profile, the page
// command is not sent; /s and /m add nothing once a profile is named.
TEST_F(AppTest, ForwardsTheRequestToTheRunningInstance) {
    using R = StandInWindow::Received;
    const struct {
        const char* line;
        std::vector<R> expected;
    } cases[] = {
        {"", {{0x8001, 0, 514}}},
        {"/profile3", {{WM_COMMAND, 40003, 0}}},
        {"/profile3 /propertypage2", {{WM_COMMAND, 40102, 0}, {WM_COMMAND, 40003, 0}}},
        {"-LowPowerProfile", {{WM_COMMAND, 40011, 0}}},
        {"/m", {{WM_COMMAND, 1000, 0}}},
        {"/refresh", {{WM_COMMAND, 1452, 0}, {0x8001, 0, 514}}},
        {"/refresh /propertypage2 /profile1", {{WM_COMMAND, 1452, 0}, {WM_COMMAND, 40001, 0}}},
        {"/s /m /profile0", {{WM_COMMAND, 40000, 0}}},
    };
    for (const auto& c : cases) {
        StandInWindow first;
        FakeHAL hal;
        TestApp second(hal);
        second.SetInstallPath(dir_, dir_ + "\\Quorvane.exe");
        EXPECT_FALSE(second.InitInstance(c.line)) << c.line;
        EXPECT_EQ(second.GetStartKind(), CQuorvaneApp::START_FORWARDED) << c.line;
        EXPECT_EQ(first.Pump(), c.expected) << c.line;
        EXPECT_EQ(second.mainWindowCreations, 0) << c.line;
        EXPECT_EQ(hal.inits, 0) << c.line;
        EXPECT_EQ(second.calls, std::vector<std::string>{}) << "no model database, no skin: " << c.line;
        second.ExitInstance();
    }
}

// The message file's placeholders are replaced with the product and server names and each CR LF
// becomes LF before the text is shown here as an MB_ICONWARNING box; the running instance still
// gets one forwarded message.
TEST_F(AppTest, ForwardingWithMessageShowsItHere) {
    Write("Messages\\Note.txt", "Hello from %PRODUCTNAME%\r\nand %SERVERPRODUCTNAME%");
    StandInWindow first;
    EXPECT_FALSE(app_.InitInstance("/message Note.txt"));
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Hello from Olvex Quorvane\nand Sorvic Statistics Server"});
    EXPECT_EQ(boxes_[0].caption, "Quorvane");
    EXPECT_EQ(boxes_[0].type, UINT(MB_ICONWARNING));
    EXPECT_EQ(first.Pump().size(), 1u);
}

// ShowMessageFile returns IDCANCEL and shows nothing for a file holding only CRs, for a missing
// file, and for a name whose .. part would reach outside the Messages folder. After the Language
// setting is written and ReloadLanguage runs, the copy under that language's own Messages folder
// is shown in place of the base one.
TEST_F(AppTest, MessageFileEdgeCases) {
    Write("Messages\\Empty.txt", "\r\r");
    EXPECT_EQ(app_.ShowMessageFile("Empty.txt"), IDCANCEL);
    EXPECT_EQ(app_.ShowMessageFile("Missing.txt"), IDCANCEL);
    Write("Secret.txt", "outside");
    EXPECT_EQ(app_.ShowMessageFile("..\\Secret.txt"), IDCANCEL);
    EXPECT_TRUE(boxes_.empty());

    // A translated copy wins.
    Write("Messages\\Note.txt", "English");
    Write("Localization\\Deutsch\\Language.lng", "[Strings]\n");
    Write("Localization\\Deutsch\\Messages\\Note.txt", "Deutsch");
    Setting("Language", "Deutsch");
    app_.ReloadLanguage();
    app_.ShowMessageFile("Note.txt");
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Deutsch"});
}

// With /q after /message the start ends once the box is shown: no main window is ever created.
TEST_F(AppTest, MessageWithQuitEndsBeforeTheMainWindow) {
    Write("Messages\\Note.txt", "Read me");
    EXPECT_FALSE(app_.InitInstance("/message Note.txt /q"));
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Read me"});
    EXPECT_EQ(app_.mainWindowCreations, 0);
    EXPECT_FALSE(app_.HasInstanceMarker() && app_.GetMainHwnd());
}

// With /q and a profile the main window is still created, hidden, and the profile is applied
// during creation; then the start returns FALSE and quit is the last traced step.
TEST_F(AppTest, ProfileWithQuitAppliesAtCreationAndEnds) {
    EXPECT_FALSE(app_.InitInstance("/profile3 /q"));
    ASSERT_TRUE(app_.GetMainWnd());
    EXPECT_EQ(app_.GetMainWnd()->GetAppliedProfile(), 3);
    EXPECT_FALSE(IsWindowVisible(app_.GetMainHwnd())) << "a quiet start";
    EXPECT_EQ(app_.GetTrace().back(), "quit");
}

// /mp renders the named skin to a bitmap beside the skin file, checked by its BM signature, and
// ends the start.
TEST_F(AppTest, PreviewRendersTheSkinBesideItAndEnds) {
    EXPECT_FALSE(app_.InitInstance("/mp default"));
    EXPECT_EQ(app_.GetTrace().back(), "preview");
    ASSERT_TRUE(Exists("Skins\\default.bmp"));
    EXPECT_EQ(Read("Skins\\default.bmp").substr(0, 2), "BM");
}

// Each case clears the user profile so the Skin setting holds only what the case writes. A skin
// that fails to load falls back to default.usf and that fallback is saved to the user settings; if
// the default fails too the start returns FALSE and nothing is saved. DEFAULT.usf is taken as the
// default itself, so there is no second try. An unsupported format gets its own message and no
// fallback, and a name that climbs out of Skins with .. falls back like a missing one.
TEST_F(AppTest, SkinSelectionFallsBackWithItsMessages) {
    const struct {
        const char* skin; // "Skin" setting, null: not set
        bool defaultExists;
        bool supported;
        BOOL started;
        std::vector<std::string> messages;
        const char* skinAfter; // "Skin" in the user settings afterwards
    } cases[] = {
        {nullptr, true, true, TRUE, {}, "<missing>"},
        {"Blue.usf", true, true, TRUE, {}, "<missing>"},
        {"Gone.usf", true, true, TRUE, {"Failed to load Gone.usf skin, reverting to default skin!"}, "default.usf"},
        {"Gone.usf",
         false,
         true,
         FALSE,
         {"Failed to load Gone.usf skin, reverting to default skin!", "Failed to load default.usf skin!"},
         "<missing>"},
        {"DEFAULT.usf", false, true, FALSE, {"Failed to load DEFAULT.usf skin!"}, "<missing>"},
        {"Blue.usf", true, false, FALSE, {"Unsupported Blue.usf skin file format!"}, "<missing>"},
        {"..\\..\\evil.usf",
         true,
         true,
         TRUE,
         {"Failed to load ..\\..\\evil.usf skin, reverting to default skin!"},
         "default.usf"},
    };
    for (const auto& c : cases) {
        FakeHAL hal;
        TestApp app(hal);
        app.SetInstallPath(dir_, dir_ + "\\Quorvane.exe");
        DeleteFileA((dir_ + "\\Profiles\\Quorvane.cfg").c_str());
        Setting("Skin", c.skin);
        Write("Skins\\Blue.usf", "blue");
        // The skinned main window needs a real default skin to come up.
        if (!c.defaultExists ||
            !CopyFileA(QV_TEST_DIST_DIR "/Skins/Default.usf", (dir_ + "\\Skins\\default.usf").c_str(), FALSE))
            Write("Skins\\default.usf", c.defaultExists ? "skin" : "");
        app.skinSupported = c.supported;
        boxes_.clear();
        EXPECT_EQ(app.InitInstance("/s"), c.started) << (c.skin ? c.skin : "(none)");
        EXPECT_EQ(BoxTexts(), c.messages) << (c.skin ? c.skin : "(none)");
        char value[64];
        GetPrivateProfileStringA("Settings", "Skin", "<missing>", value, sizeof(value),
                                 (dir_ + "\\Profiles\\Quorvane.cfg").c_str());
        EXPECT_STREQ(value, c.skinAfter) << (c.skin ? c.skin : "(none)");
        app.ExitInstance();
    }
}

// mainWindowFailures sets how many creations fail, and -1 makes every one fail, as the second case
// shows. A failure with another skin shows a box and retries once with default.usf, so creations
// reaches 2; with the default already chosen there is no retry. The app holds a window handle
// exactly when the start returned TRUE.
TEST_F(AppTest, MainWindowCreationFallsBackToTheDefaultSkin) {
    const struct {
        const char* skin;
        int failures;
        BOOL started;
        std::vector<std::string> messages;
        int creations;
    } cases[] = {
        {"Blue.usf", 1, TRUE, {"Failed to initialize main window with Blue.usf skin, reverting to default skin!"}, 2},
        {"Blue.usf",
         -1,
         FALSE,
         {"Failed to initialize main window with Blue.usf skin, reverting to default skin!",
          "Failed to initialize main window!"},
         2},
        {"default.usf", 1, FALSE, {"Failed to initialize main window!"}, 1},
    };
    for (const auto& c : cases) {
        FakeHAL hal;
        TestApp app(hal);
        app.SetInstallPath(dir_, dir_ + "\\Quorvane.exe");
        Write("Skins\\Blue.usf", "blue");
        Setting("Skin", c.skin);
        app.mainWindowFailures = c.failures;
        boxes_.clear();
        EXPECT_EQ(app.InitInstance("/s"), c.started) << c.skin;
        EXPECT_EQ(BoxTexts(), c.messages) << c.skin;
        EXPECT_EQ(app.mainWindowCreations, c.creations) << c.skin;
        EXPECT_EQ(app.GetMainHwnd() != nullptr, c.started != FALSE) << c.skin;
        app.ExitInstance();
    }
}

// A failed model database check shows the localised string with id 7 and stops before the hardware
// layer and the main window.
TEST_F(AppTest, ModelDatabaseFailureEndsTheStart) {
    app_.modelDatabaseOk = false;
    EXPECT_FALSE(app_.InitInstance(""));
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, g_localizationManager.LoadStringA(7));
    EXPECT_EQ(hal_.inits, 0);
    EXPECT_EQ(app_.mainWindowCreations, 0);
}

// HAL set to 0 skips hardware initialisation, yet the start succeeds and the window comes up.
TEST_F(AppTest, HalZeroSkipsInitButTheWindowComesUp) {
    Setting("HAL", "0");
    EXPECT_TRUE(app_.InitInstance(""));
    EXPECT_EQ(hal_.inits, 0);
    EXPECT_TRUE(IsWindow(app_.GetMainHwnd()));
}

// Setting HALErrorReporting and Driver to 0 turns the default init arguments 0,1,1 into 0,0,0; /cd
// and /s set the fake's capture-defaults and system-startup flags, and /s keeps the window hidden.
TEST_F(AppTest, HalInitReceivesItsSettingsAndTheCommandLineFlags) {
    Setting("HALErrorReporting", "0");
    Setting("Driver", "0");
    EXPECT_TRUE(app_.InitInstance("/cd /s"));
    EXPECT_EQ(hal_.initArgs, std::vector<std::string>{"0,0,0"});
    EXPECT_TRUE(hal_.m_bCaptureDefaultsRequested);
    EXPECT_TRUE(hal_.m_bStartedAtSystemStartup);
    EXPECT_FALSE(IsWindowVisible(app_.GetMainHwnd())) << "/s starts hidden";
}

// The fake raises a reboot request during init, answered from answers_ through an MB_YESNOCANCEL
// warning box. initStartedFlags records the started-at-startup argument of each init: Yes reboots
// and ends the start after the single init, No initialises again with TRUE, and Cancel keeps the
// single init and still starts.
TEST_F(AppTest, RebootQuestionAnswers) {
    const struct {
        int answer;
        BOOL started;
        std::vector<BOOL> initStartedFlags;
        bool rebooted;
    } cases[] = {
        {IDYES, FALSE, {FALSE}, true},
        {IDNO, TRUE, {FALSE, TRUE}, false},
        {IDCANCEL, TRUE, {FALSE}, false},
    };
    for (const auto& c : cases) {
        FakeHAL hal;
        hal.raiseRebootOnInit = true;
        TestApp app(hal);
        app.SetInstallPath(dir_, dir_ + "\\Quorvane.exe");
        boxes_.clear();
        answers_ = {c.answer};
        EXPECT_EQ(app.InitInstance(""), c.started) << c.answer;
        ASSERT_FALSE(boxes_.empty());
        EXPECT_EQ(boxes_[0].text, g_localizationManager.LoadStringA(128));
        EXPECT_EQ(boxes_[0].type, UINT(MB_YESNOCANCEL | MB_ICONWARNING));
        EXPECT_EQ(hal.initStartedFlags, c.initStartedFlags) << c.answer;
        EXPECT_FALSE(hal.m_bStartedAtSystemStartup) << c.answer;
        bool rebooted = std::find(app.calls.begin(), app.calls.end(), "RebootSystem") != app.calls.end();
        EXPECT_EQ(rebooted, c.rebooted) << c.answer;
        app.ExitInstance();
        // A rebooting start leaves the quoted executable with /s in the Run value so the program
        // comes back after the restart; it is switched off here so later cases see no Run value.
        if (c.rebooted) {
            EXPECT_EQ(
                RegistryString(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\Run", "Quorvane"),
                "\"" + dir_ + "\\Quorvane.exe\" /s");
            app.SetAutostart(FALSE);
        }
    }
}

// SetAutostart writes the quoted executable path plus /s into the machine Run value, and removing
// it twice succeeds both times. With StartupViaTaskScheduler on, /i removes the Run value and
// creates a task, and /u deletes that task and the .hml association; each tool start returns
// FALSE. With the scheduler off, /i writes StartWithWindows as 1 and registers the .hml open
// command with the executable and a quoted %1.
TEST_F(AppTest, AutostartRunValueOrScheduledTask) {
    const char* run = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
    ASSERT_TRUE(app_.SetAutostart(TRUE));
    EXPECT_EQ(RegistryString(HKEY_LOCAL_MACHINE, run, "Quorvane"), "\"" + dir_ + "\\Quorvane.exe\" /s");
    ASSERT_TRUE(app_.SetAutostart(FALSE));
    EXPECT_EQ(RegistryString(HKEY_LOCAL_MACHINE, run, "Quorvane"), "<missing>");
    EXPECT_TRUE(app_.SetAutostart(FALSE)) << "nothing to delete is no failure";

    // With the Task Scheduler the Run value goes and the task takes its place.
    app_.SetAutostart(TRUE);
    Setting("StartupViaTaskScheduler", "1");
    app_.taskScheduler = true;
    EXPECT_FALSE(app_.InitInstance("/i"));
    EXPECT_EQ(RegistryString(HKEY_LOCAL_MACHINE, run, "Quorvane"), "<missing>");
    EXPECT_FALSE(app_.InitInstance("/u"));
    EXPECT_EQ(app_.calls, (std::vector<std::string>{"CreateTask " + dir_ + "\\Quorvane.exe",
                                                    "DeleteTask " + dir_ + "\\Quorvane.exe"}));
    EXPECT_EQ(RegistryString(HKEY_CLASSES_ROOT, ".hml", nullptr), "<missing>") << "/u removes the association";
    Setting("StartupViaTaskScheduler", "0");
    const std::string user = dir_ + "\\Profiles\\Quorvane.cfg";
    // The Profiles folder may not exist yet, and WritePrivateProfileStringA does not create
    // folders, so it is made before the setting is written as 0.
    CreateDirectoryA((dir_ + "\\Profiles").c_str(), nullptr);
    WritePrivateProfileStringA("Settings", "StartWithWindows", "0", user.c_str());
    EXPECT_FALSE(app_.InitInstance("/i"));
    EXPECT_EQ(1, (int)GetPrivateProfileIntA("Settings", "StartWithWindows", -1, user.c_str()))
        << "the setting follows the registration, as the settings window keeps it";
    EXPECT_EQ(RegistryString(HKEY_CLASSES_ROOT, ".hml", nullptr), "Sorvic.HardwareMonitoringLog") << "/i registers it";
    EXPECT_EQ(RegistryString(HKEY_CLASSES_ROOT, "Sorvic.HardwareMonitoringLog\\Shell\\open\\command", nullptr),
              dir_ + "\\Quorvane.exe \"%1\"");
    // Autostart is switched off so the Run value does not outlive the test.
    app_.SetAutostart(FALSE);
}

TEST_F(AppTest, MainWindowHandlesThePrivateMessages) {
    ASSERT_TRUE(app_.InitInstance("/propertypage1"));
    CQuorvaneWnd* wnd = app_.GetMainWnd();
    HWND h = app_.GetMainHwnd();
    // The start-up page opens once creation is over: its request waits in the queue (taken out
    // here, so that the modal settings window does not open inside the test).
    MSG msg;
    // PM_REMOVE takes the queued page command out, so it is never dispatched. The commands sent
    // next arrive synchronously through SendMessageA: the profile commands set the applied
    // profile, 1000 hides the window, the private message shows it again, and 1452 is recorded as
    // a refresh.
    ASSERT_TRUE(PeekMessageA(&msg, h, WM_COMMAND, WM_COMMAND, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 40101u);
    SendMessageA(h, WM_COMMAND, 40003, 0);
    EXPECT_EQ(wnd->GetAppliedProfile(), 3);
    SendMessageA(h, WM_COMMAND, 40011, 0);
    EXPECT_EQ(wnd->GetAppliedProfile(), 11);
    SendMessageA(h, WM_COMMAND, 1000, 0);
    EXPECT_FALSE(IsWindowVisible(h));
    SendMessageA(h, 0x8001, 0, 514);
    EXPECT_TRUE(IsWindowVisible(h));
    SendMessageA(h, WM_COMMAND, 1452, 0);
    EXPECT_EQ(wnd->GetLastCommand(), "refresh");

    Write("Localization\\Deutsch\\Language.lng", "[Strings]\n14=Hauptfenster fehlt!\n");
    Setting("Language", "Deutsch");
    // 0x8065 makes the window reload the language, so the Language setting and pack written just
    // before decide the text for id 14.
    SendMessageA(h, 0x8065, 0, 0);
    EXPECT_EQ(g_localizationManager.LoadStringA(14), "Hauptfenster fehlt!");
}

// The program's monitoring cycle: its consumers in the order a pass runs them, and a profile's
// monitoring settings taken over at the next pass, even while monitoring is paused.
TEST_F(AppTest, TheCycleRunsItsConsumersInOrderAndTakesAPendingConfigurationAtTheNextPass) {
    // The consumer list is compared as a whole, so a moved consumer fails. Profile3 is taken while
    // monitoring is paused: setting the pending name changes nothing until the next poll, which
    // loads the profile, clears the name and passes its HwPollPeriod of 1500 to the cycle; its
    // ShowOSDTime turns the OSD on.
    Write("Profiles\\Profile3.cfg", "[Settings]\r\nProfileContents=2\r\nHwPollPeriod=1500\r\nShowOSDTime=1\r\n");
    ASSERT_TRUE(app_.InitInstance(""));
    CQuorvaneMonitoringHost& mon = app_.GetMainWnd()->GetMonitoring();
    const std::vector<std::string> order = {"notification",
                                            "pending configuration",
                                            "tooltips",
                                            "log",
                                            "curve editors",
                                            "lost GPU",
                                            "fan read-back",
                                            "OSD",
                                            "alarms",
                                            "LCD",
                                            "tray",
                                            "layered lock",
                                            "monitoring window",
                                            "automatic profiles",
                                            "main window",
                                            "metrics",
                                            "layered unlock"};
    EXPECT_EQ(order, mon.GetCycle().GetConsumerNames());

    SetSettingInt("Settings", "PauseMonitoring", 1);
    mon.SetPendingConfiguration("Profile3");
    EXPECT_NE(1500, GetSettingInt("Settings", "HwPollPeriod", "1000")) << "loaded before the pass";
    mon.OnPollTimer();
    EXPECT_TRUE(mon.GetPendingConfiguration().empty());
    EXPECT_EQ(1500, GetSettingInt("Settings", "HwPollPeriod", "1000"));
    EXPECT_EQ(1500u, mon.GetCycle().GetPollPeriod());
    EXPECT_TRUE(mon.GetCycle().IsOSDActive()) << "\"ShowOSDTime\" from the profile turns the OSD on";
    PostMessageA(app_.GetMainHwnd(), WM_COMMAND, QV_CMD_EXIT, 0);
    EXPECT_EQ(app_.Run(), 0);
    app_.ExitInstance();
}
