/*
 * Runs the command-line tool modes through the AppTest fixture; in the dispatch test every start
 * that names a tool returns FALSE, reports START_TOOL and creates no main window. Tools work
 * against a fake hardware layer whose registers, I2C bytes, properties and GPU count each test
 * sets, and whose call log records every write; read results come back as one information box per
 * run of reads and also go to the clipboard. Other tests cover backup and restore of profile sets,
 * language selection and comparison, resource copies, skin tools, the model database tools, clock
 * limits and opening a log file.
 */
#include "tests/app/QuorvaneAppFixture.h"

#include <algorithm>

// When a line names several tools only one runs, so each case pairs a tool with the one tested
// next. A switch that needs an argument does not count without it: /cs with no skin name lets /ds
// run, and /sg1 alone is no batch. Register reads and writes make up the batch action, and a bare
// log file name dispatches as hml whatever the case of its extension.
TEST_F(AppTest, ToolModesDispatchInOrderAndEndWithoutAMainWindow) {
    const struct {
        const char* line;
        const char* action;
    } cases[] = {
        {"/backup /restore /i /u", "backup"},
        {"/restore /i", "restore"},
        {"/i /lang", "i"},
        {"Log.HML /lang /u", "hml"},
        {"/lang /u", "lang"},
        {"/u /ed", "u"},
        {"/ed /dd", "ed"},
        {"/dd /cs x", "dd"},
        {"/cs x /ds", "cs"},
        {"/cs /ds", "ds"}, // "cs" needs a skin name
        {"/ds /rr400", "ds"},
        {"/rr400 /be", "batch"},
        {"/sg1 /be", "be"}, // a GPU selection alone is no batch
        {"/be /cl", "be"},
        {"/cl /i2cd", "cl"},
        {"/i2cd0,0 /mr", "i2cd"},
        {"/mr /xcl", "mr"},
        {"/xcl /message", "xcl"},
        {"/rcl", "rcl"},
    };
    for (const auto& c : cases) {
        FakeHAL hal;
        TestApp app(hal);
        app.SetInstallPath(dir_, dir_ + "\\Quorvane.exe");
        EXPECT_FALSE(app.InitInstance(c.line)) << c.line;
        EXPECT_EQ(app.GetToolAction(), c.action) << c.line;
        EXPECT_EQ(app.GetStartKind(), CQuorvaneApp::START_TOOL) << c.line;
        EXPECT_EQ(app.mainWindowCreations, 0) << c.line;
        EXPECT_EQ(app.GetMainHwnd(), nullptr) << c.line;
        EXPECT_EQ(FindWindowA(nullptr, "Quorvane "), nullptr) << c.line;
        app.ExitInstance();
    }
    // /i appears among the cases, so autostart is switched off to leave no Run value behind.
    app_.SetAutostart(FALSE);
}

// /backup runs before hardware initialisation and before the instance marker; /be creates the
// marker first, initialises the real hardware layer rather than the emulator, calls BuildEmulator
// and shows the localised string with id 10.
TEST_F(AppTest, ToolsBeforeTheHardwareNeitherTouchItNorTheMarker) {
    EXPECT_FALSE(app_.InitInstance("/backup"));
    EXPECT_EQ(hal_.inits, 0);
    EXPECT_FALSE(app_.HasInstanceMarker());
    EXPECT_FALSE(app_.InitInstance("/be"));
    EXPECT_TRUE(app_.HasInstanceMarker()) << "hardware tools run after the marker";
    EXPECT_FALSE(hal_.emulator) << "/be initialises the real hardware";
    EXPECT_EQ(hal_.calls, std::vector<std::string>{"BuildEmulator"});
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{g_localizationManager.LoadStringA(10)});
}

// Consecutive /rr reads collect into one box: a header naming the GPU, then a line per register.
// The same text is stored in app_.clipboard and placed on the system clipboard as CF_TEXT. A write
// between reads closes the run, so the second command line gives two boxes: one with 400, and one
// with 408 and the unmapped 999, which reads 0.
TEST_F(AppTest, RegisterReadsCollectUntilTheLastReadOfARun) {
    hal_.registers[0] = {{0x400, 0x11}, {0x404, 0x22}, {0x408, 0x33}};
    const char* header = "GPU0 : VEN_10DE&DEV_0000&SUBSYS_00000000&REV_00&BUS_1&DEV_0&FN_0\n\n";
    EXPECT_FALSE(app_.InitInstance("/rr400 /rr404"));
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, std::string(header) + "Reg\t00000400\t: 00000011\nReg\t00000404\t: 00000022\n");
    EXPECT_EQ(boxes_[0].caption, "Information");
    EXPECT_EQ(boxes_[0].type, UINT(MB_ICONINFORMATION));
    EXPECT_EQ(app_.clipboard, boxes_[0].text);

    // The clipboard really holds the text.
    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE data = GetClipboardData(CF_TEXT);
    // GetClipboardData returns null when no text is there, hence the empty fallback and the
    // guarded unlock.
    std::string clip = data ? static_cast<const char*>(GlobalLock(data)) : "";
    if (data)
        GlobalUnlock(data);
    CloseClipboard();
    EXPECT_EQ(clip, boxes_[0].text);

    boxes_.clear();
    EXPECT_FALSE(app_.InitInstance("/rr400 /wr404,1 /rr408 /rr999"));
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{std::string(header) + "Reg\t00000400\t: 00000011\n",
                                                    std::string(header) +
                                                        "Reg\t00000408\t: 00000033\nReg\t00000999\t: 00000000\n"}));
}

// /wr writes its value as given; /ar, /or and /xr read the register, combine with AND, OR or XOR
// and write the result, all numbers in hex. Worked: 404 AND 0F writes 0, 0xF0F0 OR 0x000F writes
// F0FF, and 0xFF00 XOR 0x0FF0 writes F0F0.
TEST_F(AppTest, RegisterWritesCombineWithTheCurrentValue) {
    hal_.registers[0] = {{0x8, 0xF0F0}, {0xC, 0xFF00}};
    EXPECT_FALSE(app_.InitInstance("/wr404,F0 /ar404,0F /or8,000F /xrC,0FF0 /ar10,FF"));
    EXPECT_EQ(hal_.calls, (std::vector<std::string>{"WriteRegister0,404,F0", "WriteRegister0,404,0",
                                                    "WriteRegister0,8,F0FF", "WriteRegister0,C,F0F0",
                                                    // an unmapped register reads 0
                                                    "WriteRegister0,10,0"}));
    EXPECT_TRUE(boxes_.empty()) << "writes show nothing";
}

// /fm sets the byte width of later I2C requests, 1 until changed. Reads join the bytes with the
// lowest register in the low byte, so width 2 at 0x20 reads 1234 and width 4 reads 56781234. Bus,
// device and register are hex in either letter case, and a device with no data reads as invalid.
TEST_F(AppTest, I2CRequestsHonourTheWidth) {
    hal_.i2c = {{0x014A20, 0x34}, {0x014A21, 0x12}, {0x014A22, 0x78}, {0x014A23, 0x56}};
    EXPECT_FALSE(app_.InitInstance("/ri1,4a,20 /fm2 /ri1,4a,20 /fm4 /ri1,4A,20 /fm1 /ri1,4b,0"));
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_NE(boxes_[0].text.find("I2C\t01 4a 20\t\t: 34\nI2C\t01 4a 20\t\t: 1234\nI2C\t01 4a 20\t\t: 56781234\n"
                                  "I2C\t01 4b 00\t\t: invalid\n"),
              std::string::npos)
        << boxes_[0].text;

    hal_.calls.clear();
    // At width 2 the combining writes read the current value first; the logged value has its two
    // bytes swapped, as 0x1234 XOR 0xFFFF = 0xEDCB logs as CBED and 0x5678 OR 1 = 0x5679 logs as
    // 7956.
    EXPECT_FALSE(app_.InitInstance("/fm2 /xi1,4a,20,FFFF /oi1,4a,22,1 /wi0,50,0,AB"));
    EXPECT_EQ(hal_.calls,
              (std::vector<std::string>{"I2CWrite1,4A,20,CBED", "I2CWrite1,4A,22,7956", "I2CWrite0,50,0,AB0"}));
}

// /wp writes a property at once, logged as name|value; /sg1 selects GPU1 for the reads that
// follow, so the box header names GPU1 and register 400 comes from its map. A property read lists
// its name and arguments padded before the value.
TEST_F(AppTest, PropertiesAndGpuSelection) {
    hal_.gpuCount = 2;
    hal_.registers[1] = {{0x400, 0x77}};
    hal_.properties["FanMode|1,2"] = "auto";
    EXPECT_FALSE(app_.InitInstance("/wpTarget,5 /sg1 /rpFanMode,1,2 /rr400"));
    EXPECT_EQ(hal_.calls, std::vector<std::string>{"SetPropertyTarget|5"});
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, "GPU1 : VEN_10DE&DEV_0001&SUBSYS_00000000&REV_00&BUS_1&DEV_0&FN_0\n\n"
                              "PROP\tFanMode,1,2     \t: auto\nReg\t00000400\t: 00000077\n");
}

// app_ is reused, with gpuCount and CurrentGpu set per case. A setting out of range, negative or
// not a number selects GPU0; only 1 with two GPUs is kept.
TEST_F(AppTest, CurrentGpuOutOfRangeSelectsTheFirst) {
    const struct {
        const char* currentGpu;
        int gpus;
        const char* expected;
    } cases[] = {{"5", 1, "GPU0 "}, {"1", 2, "GPU1 "}, {"-1", 2, "GPU0 "}, {"x", 2, "GPU0 "}};
    for (const auto& c : cases) {
        hal_.gpuCount = c.gpus;
        Setting("CurrentGpu", c.currentGpu);
        boxes_.clear();
        EXPECT_FALSE(app_.InitInstance("/rr0"));
        ASSERT_EQ(boxes_.size(), 1u);
        EXPECT_EQ(boxes_[0].text.substr(0, 5), c.expected) << c.currentGpu;
    }
}

// /refresh after a batch sends the refresh command to the running instance; with the model
// database check failing the batch stops before any hardware call.
TEST_F(AppTest, BatchRefreshesTheRunningInstance) {
    StandInWindow first;
    hal_.registers[0] = {{0, 1}};
    EXPECT_FALSE(app_.InitInstance("/wr0,2 /refresh"));
    EXPECT_EQ(first.Pump(), (std::vector<StandInWindow::Received>{{WM_COMMAND, 1452, 0}}));
    app_.modelDatabaseOk = false;
    hal_.calls.clear();
    EXPECT_FALSE(app_.InitInstance("/wr0,3"));
    EXPECT_TRUE(hal_.calls.empty()) << "no model database, no hardware access";
}

// A valid bus and device restrict the scan to that device: three header lines, then 16 lines of 16
// bytes for registers 0x00 to 0xFF, where a register with no data shows as --. The out-of-range
// second run probes two buses of 0x50 devices each, and a device with no data is reported as
// invalid.
TEST_F(AppTest, I2CDumpScansBusesAndDevices) {
    hal_.i2c[0x014A00] = 0xAB;
    for (DWORD r = 1; r < 0x80; r++)
        hal_.i2c[0x014A00 | r] = BYTE(r);
    EXPECT_FALSE(app_.InitInstance("/i2cd1,4a"));
    std::string dump = Read("i2cdump.txt");
    std::string expected =
        "Scanning GPU VEN_10DE&DEV_0000&SUBSYS_00000000&REV_00&BUS_1&DEV_0&FN_0...\n"
        "Scanning I2C bus 1...\nProbing device 4a...\nAB 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F \n";
    EXPECT_EQ(dump.substr(0, expected.size()), expected);
    EXPECT_NE(dump.find("78 79 7A 7B 7C 7D 7E 7F \n-- -- "), std::string::npos);
    EXPECT_EQ(std::count(dump.begin(), dump.end(), '\n'), 3 + 16);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"I2C dump has been saved to the application folder."});

    // Without numbers (or out of range): every bus, devices 0x00 to 0x4F.
    EXPECT_FALSE(app_.InitInstance("/i2cd9,99"));
    dump = Read("i2cdump.txt");
    size_t probes = 0;
    for (size_t p = 0; (p = dump.find("Probing device", p)) != std::string::npos; p++)
        probes++;
    EXPECT_EQ(probes, 2u * 0x50);
    EXPECT_NE(dump.find("Scanning I2C bus 0...\nProbing device 00...\nInvalid device\n"), std::string::npos);
    EXPECT_NE(dump.find("Probing device 4f...\nInvalid device\n"), std::string::npos);
}

// Backup copies the profile .cfg files and the plugin .user files into Backup under the set's
// name; notes.txt in Profiles is neither copied nor removed by the restore, which puts the saved
// files back and removes a profile the set does not hold.
TEST_F(AppTest, BackupThenRestoreRoundTrip) {
    Write("Profiles\\Quorvane.cfg", "[Settings]\nSkin=Blue.usf\n");
    Write("Profiles\\VEN_10DE&DEV_0001.cfg", "[Profile1]\nFormat=2\n");
    Write("Plugins\\Monitoring\\CPU.dll.user", "x=1");
    Write("Profiles\\notes.txt", "not part of a backup");
    EXPECT_FALSE(app_.InitInstance("/backup Before"));
    EXPECT_EQ(Read("Backup\\Before\\Profiles\\VEN_10DE&DEV_0001.cfg"), "[Profile1]\nFormat=2\n");
    EXPECT_EQ(Read("Backup\\Before\\Plugins\\Monitoring\\CPU.dll.user"), "x=1");
    EXPECT_FALSE(Exists("Backup\\Before\\Profiles\\notes.txt"));

    // Change, add and remove; the restore brings back the set and drops what it does not hold.
    Write("Profiles\\VEN_10DE&DEV_0001.cfg", "changed");
    Write("Profiles\\VEN_1002&DEV_0002.cfg", "new");
    DeleteFileA((dir_ + "\\Plugins\\Monitoring\\CPU.dll.user").c_str());
    EXPECT_FALSE(app_.InitInstance("/restore Before"));
    EXPECT_EQ(Read("Profiles\\VEN_10DE&DEV_0001.cfg"), "[Profile1]\nFormat=2\n");
    EXPECT_EQ(Read("Plugins\\Monitoring\\CPU.dll.user"), "x=1");
    EXPECT_FALSE(Exists("Profiles\\VEN_1002&DEV_0002.cfg"));
    EXPECT_TRUE(Exists("Profiles\\notes.txt"));

    // A second backup into the same set replaces its files; no name means "Nameless".
    Write("Backup\\Before\\Profiles\\stale.cfg", "stale");
    EXPECT_FALSE(app_.InitInstance("/backup Before"));
    EXPECT_FALSE(Exists("Backup\\Before\\Profiles\\stale.cfg"));
    EXPECT_FALSE(app_.InitInstance("/backup"));
    EXPECT_TRUE(Exists("Backup\\Nameless\\Profiles\\Quorvane.cfg"));
}

// Restoring a set that does not exist leaves the current files as they are, and Backup and Restore
// called with names holding .. return FALSE.
TEST_F(AppTest, RestoreOfAMissingSetKeepsTheCurrentFiles) {
    Write("Profiles\\Quorvane.cfg", "mine");
    EXPECT_FALSE(app_.InitInstance("/restore Typo"));
    EXPECT_EQ(Read("Profiles\\Quorvane.cfg"), "mine");
    EXPECT_FALSE(app_.Backup("..\\..\\Elsewhere"));
    EXPECT_FALSE(app_.Restore("..\\Backup\\Typo"));
}

// /lang writes the language to the user profile, sends the language-reload message to the running
// instance and starts the statistics server with the same switch; a language with no pack makes no
// server call.
TEST_F(AppTest, LanguageToolStoresAndNotifies) {
    Write("Localization\\Deutsch\\Language.lng", "[Strings]\n4=x\n");
    StandInWindow first;
    EXPECT_FALSE(app_.InitInstance("/lang Deutsch"));
    char value[32];
    GetPrivateProfileStringA("Settings", "Language", "", value, sizeof(value),
                             (dir_ + "\\Profiles\\Quorvane.cfg").c_str());
    EXPECT_STREQ(value, "Deutsch");
    EXPECT_EQ(first.Pump(), (std::vector<StandInWindow::Received>{{0x8065, 0, 0}}));
    EXPECT_EQ(app_.calls, std::vector<std::string>{"StartStatisticsServer /lang Deutsch"});

    app_.calls.clear();
    EXPECT_FALSE(app_.InitInstance("/lang Klingon"));
    EXPECT_TRUE(app_.calls.empty());
    EXPECT_EQ(first.Pump().size(), 1u);
}

// The shipped German pack: complete (every text, with the same printf conversions) and, once
// chosen with /lang, the language of the next start's messages.
TEST_F(AppTest, ShippedGermanPackIsCompleteAndSelectable) {
    // CopyFileA creates no folders, so both levels are made before the shipped pack is copied from
    // the source tree; /cl then reports 0 differences, and after /lang the next start's skin
    // failure message is German.
    CreateDirectoryA((dir_ + "\\Localization").c_str(), nullptr);
    CreateDirectoryA((dir_ + "\\Localization\\German").c_str(), nullptr);
    ASSERT_TRUE(CopyFileA(QV_TEST_SOURCE_DIR "/data/Localization/German/Language.lng",
                          (dir_ + "\\Localization\\German\\Language.lng").c_str(), FALSE));
    EXPECT_FALSE(app_.InitInstance("/cl German"));
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"German: 0 difference(s)\n"});

    EXPECT_FALSE(app_.InitInstance("/lang German"));
    boxes_.clear();
    EXPECT_FALSE(app_.InitInstance("/ds missing"));
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Skin missing konnte nicht geladen werden!"});
}

// /mr saves the program's texts as Resource.dll in the install folder; copied in as a pack's
// Language.lng it compares with 0 differences and loads string 10 as the built-in text. A target
// with .. fails with a box starting with the failure text.
TEST_F(AppTest, ResourceCopyIsALanguagePackAndCompareReadsIt) {
    EXPECT_FALSE(app_.InitInstance("/mr"));
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Resource file copy has been successfully saved to " + dir_ +
                                                   "\\Resource.dll!"});
    // Installed as a pack it reads back as the English texts, with nothing missing.
    CreateDirectoryA((dir_ + "\\Localization").c_str(), nullptr);
    CreateDirectoryA((dir_ + "\\Localization\\Copy").c_str(), nullptr);
    ASSERT_TRUE(
        CopyFileA((dir_ + "\\Resource.dll").c_str(), (dir_ + "\\Localization\\Copy\\Language.lng").c_str(), FALSE));
    boxes_.clear();
    EXPECT_FALSE(app_.InitInstance("/cl Copy"));
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Copy: 0 difference(s)\n"});
    CLocalizationManager m;
    ASSERT_TRUE(m.Init("Copy", (dir_ + "\\Localization").c_str(), 0));
    EXPECT_EQ(m.LoadStringA(10), g_localizationManager.LoadStringA(10));

    boxes_.clear();
    EXPECT_FALSE(app_.InitInstance("/mr ..\\..\\evil.dll"));
    EXPECT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text.rfind("Failed to save resource file copy", 0), 0u);
}

TEST_F(AppTest, SkinCompileAndDecompile) {
    EXPECT_FALSE(app_.InitInstance("/cs Blue.uxf /c"));
    EXPECT_EQ(app_.calls, std::vector<std::string>{"CompileSkin Blue.uxf 2"});
    EXPECT_EQ(BoxTexts(),
              std::vector<std::string>{"Failed to compile Blue.uxf skin!\n\nReason: failed to load font.ttf"});

    const struct {
        const char* line;
        const char* dbPassword;
        const char* message;
    } cases[] = {
        {"/ds default", "", "default skin has been successfully decompiled!"},
        {"/ds missing", "", "Failed to load missing skin!"},
        {"/ds default /dc", "", "default skin has been successfully decompiled!"},
    };
    for (const auto& c : cases) {
        boxes_.clear();
        app_.calls.clear();
        app_.modelPassword = c.dbPassword;
        EXPECT_FALSE(app_.InitInstance(c.line));
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{c.message}) << c.line;
    }
    EXPECT_EQ(app_.calls, std::vector<std::string>{"DecompileSkin default.usf 1"});
}

// A locked skin opens with the typed password only: the salted hash stored in the compiled file
// is no key, and the model database's password opens any skin.
TEST_F(AppTest, LockedSkinDecompilesWithItsPasswordOnly) {
    // The skin is compiled and its source deleted, so every later /ds run opens the compiled file;
    // the Password entry in its header holds a value starting with sha256: in place of the typed
    // text. The text after the comma in /ds is the password tried.
    Write("Skins\\locked.uxf", "[Global]\nName=Locked\nPassword=secret\n\n[WND_MAIN]\nType=Window\nSize=200,100\n");
    CSkin compiler;
    ASSERT_TRUE(compiler.Compile((dir_ + "\\Skins\\locked.uxf").c_str(), SKIN_COMPILE_OVERWRITE));
    ASSERT_TRUE(DeleteFileA((dir_ + "\\Skins\\locked.uxf").c_str())); // only the compiled file is left
    CSkin compiled;
    ASSERT_TRUE(compiled.Load((dir_ + "\\Skins\\locked.usf").c_str()));
    const std::string stored = compiled.ReadHeaderSectionParam("Global", "Password", "");
    ASSERT_EQ(stored.rfind("sha256:", 0), 0u) << stored;

    app_.realSkins = true;
    const struct {
        std::string password, dbPassword;
        bool opens;
    } cases[] = {
        {"secret", "", true}, {"Secret", "", false}, {"", "", false}, {stored, "", false}, {"master", "master", true},
    };
    for (const auto& c : cases) {
        boxes_.clear();
        app_.modelPassword = c.dbPassword;
        EXPECT_FALSE(app_.InitInstance(("/ds locked," + c.password).c_str()));
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{c.opens ? "locked skin has been successfully decompiled!"
                                                               : "Failed to decompile locked skin!"})
            << c.password << " / " << c.dbPassword;
    }
}

TEST_F(AppTest, ModelDatabaseToolsCheckThePassword) {
    // /dd runs only with the matching password, logged once as Unscramble, and /ed needs none.
    app_.modelPassword = "secret";
    EXPECT_FALSE(app_.InitInstance("/dd wrong"));
    EXPECT_FALSE(app_.InitInstance("/dd secret"));
    EXPECT_FALSE(app_.InitInstance("/ed"));
    EXPECT_EQ(app_.calls, (std::vector<std::string>{"Unscramble", "Scramble"}));
}

TEST_F(AppTest, ClockLimitsForEveryGpu) {
    hal_.gpuCount = 2;
    // /xcl sets clock limits on each GPU in order and shows the localised string with id 126; /rcl
    // with a failing call shows no box.
    EXPECT_FALSE(app_.InitInstance("/xcl"));
    EXPECT_EQ(hal_.calls, (std::vector<std::string>{"SetClockLimits0,1", "SetClockLimits1,1"}));
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{g_localizationManager.LoadStringA(126)});
    boxes_.clear();
    hal_.clockLimitsOk = false;
    EXPECT_FALSE(app_.InitInstance("/rcl"));
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(AppTest, LogFileArgumentOpensTheViewer) {
    // A quoted argument that is not a switch opens the log viewer with the quotes removed and the
    // space kept.
    EXPECT_FALSE(app_.InitInstance("\"C:\\logs\\Run 1.hml\""));
    EXPECT_EQ(app_.calls, std::vector<std::string>{"OpenLogViewer C:\\logs\\Run 1.hml"});
}
