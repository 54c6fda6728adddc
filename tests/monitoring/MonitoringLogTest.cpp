// The hardware monitoring log: exact record bytes, the writer's append/recreate, size limit,
// failure and re-creation rules, the line parser, the session list, and write-read-replay round
// trips including damaged files.
#include "monitoring/MonitoringLog.h"
#include "monitoring/MonitoringSourceKinds.h"
#include "monitoring/MonitoringTestEnv.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Reads the whole file as bytes, so CRLF endings and padding come back exactly as written; a
// missing file gives an empty string.
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Replaces the file's contents in binary mode, so tests can plant exact CRLF-terminated log text
// or pad a file byte for byte.
void WriteFile(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
}

// A fixed clock that moves one second per reading, and recorded status messages.
struct TestHost : CQuorvaneMonitoringLogHost {
    // The current clock reading. tm_mon counts from 0, so the constructor's 11 with day 3 is the
    // 03-12-2026 date the log titles show. tm_isdst -1 lets mktime decide daylight saving.
    struct tm now = {};
    std::vector<std::string> messages;
    std::string hardware = "Emulated GPU A,Emulated GPU B";
    std::string dir;
    TestHost() {
        now.tm_year = 2026 - 1900;
        now.tm_mon = 11;
        now.tm_mday = 3;
        now.tm_hour = 7;
        now.tm_min = 5;
        now.tm_sec = 9;
        now.tm_isdst = -1;
    }
    void ShowLogStatus(const char* m) override { messages.push_back(m); }
    std::string GetHardwareDescription() override { return hardware; }
    // Returns the current time with a fixed 42 ms, then steps one second; mktime normalises the
    // struct, so 07:05:59 rolls to 07:06:00. Every clock reading shifts later timestamps, which is
    // why the round-trip test sees 07:05:15 on its second data row.
    void GetLocalTime(struct tm& t, int& ms) override {
        t = now;
        ms = 42;
        now.tm_sec++;
        mktime(&now);
    }
    // Only exeDir is filled, so the fixture's %ABDir%/Test.hml resolves into the test's own
    // directory.
    void GetPathVariables(MonitoringLog::PATH_VARIABLES& v) override { v.exeDir = dir; }
};

// A file whose operations can be made to fail.
struct FailingFile : CQuorvaneLogFileStdio {
    // Flags the tests flip between writes. While one is set, the call returns false without
    // touching the real file, because && stops before the base call.
    bool failOpen = false, failAppend = false;
    bool Open(const std::string& p, bool a) override { return !failOpen && CQuorvaneLogFileStdio::Open(p, a); }
    bool Append(const char* d, size_t n) override { return !failAppend && CQuorvaneLogFileStdio::Append(d, n); }
};

class LogTest : public ::testing::Test {
protected:
    // Gives each test a fresh directory named after the random seed and the test name, two sources
    // and a log writing to %ABDir%/Test.hml. The first source's %.1f override is what the replay
    // later reads back from the file.
    void SetUp() override {
        dir =
            fs::temp_directory_path() / ("qvlog_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                         "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        host.dir = dir.string();
        path = dir / "Test.hml";
        CQuorvaneMonitoringSource* a = sources.AddLogSource("Core clock", "MHz");
        a->SetFormatOverride("%.1f");
        sources.AddLogSource("Fan speed", "%");
        sources.SetHistorySize(100);
        log.SetSources(&sources);
        QV_LOG_SETTINGS s;
        s.path = "%ABDir%/Test.hml";
        s.bEnable = TRUE;
        log.SetSettings(s);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Starts from the current settings so the path and enable flag from SetUp survive; only
    // recreate, the limit in MB and the don't-stop flag change.
    void Settings(BOOL recreate, DWORD limit, BOOL dontStop) {
        QV_LOG_SETTINGS s = log.GetSettings();
        s.bRecreate = recreate, s.dwLimitMB = limit, s.bDontStopOnFailure = dontStop;
        log.SetSettings(s);
    }
    // Mirrors one monitoring poll: pushes both values, updates every source from its pushed value,
    // then joins the fields with commas and writes them as one data record. A missing value
    // becomes a padded N/A.
    void Poll(float a, float b) {
        sources.GetAt(0)->SetPushedValue(a);
        sources.GetAt(1)->SetPushedValue(b);
        for (CQuorvaneMonitoringSource* s : sources.GetSources())
            s->Update(0, TRUE, FALSE);
        std::string record;
        for (int i = 0; i < sources.GetCount(); i++) {
            float v = sources.GetAt(i)->GetLastValue();
            record += (i ? "," : "") +
                      (v == MONITORING_NO_VALUE ? MonitoringLog::PadField("N/A") : MonitoringLog::FormatFloatField(v));
        }
        log.WriteLogRecord(nullptr, LOG_RECORD_DATA, record, TRUE);
    }
    // Scans the file's session marks and fails the test if the scan does not succeed.
    std::vector<QV_LOG_MARK> Marks() {
        std::vector<QV_LOG_MARK> marks;
        EXPECT_TRUE(CQuorvaneMonitoringLogReader::ScanSessions(path.string().c_str(), marks));
        return marks;
    }

    CTestMonitoringEnvironment env;
    fs::path dir, path;
    TestHost host;
    FailingFile file;
    CQuorvaneMonitoringSourcesList sources;
    // Declared last so that host and file, whose addresses it takes, are built before it and
    // destroyed after it.
    CQuorvaneMonitoringLog log{&host, &file};
};

// One session with one poll must equal the stored golden file byte for byte. This pins the header,
// hardware, names, descriptions and data field formats at once.
TEST_F(LogTest, SessionBytesMatchTheGoldenFile) {
    Settings(TRUE, 0, FALSE);
    ASSERT_TRUE(log.StartLogSession());
    Poll(1350.5f, MONITORING_NO_VALUE);
    std::string golden = ReadFile(fs::path(QV_MONITORING_TEST_DATA) / "Golden.hml");
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(ReadFile(path), golden);
    EXPECT_EQ(fs::path(log.GetResolvedPath()), dir / "Test.hml");
    EXPECT_EQ(host.messages, std::vector<std::string>{"Log session started"});
}

// With recreate, each StartLogSession truncates the file, so three sessions leave one; without it,
// they accumulate to three.
TEST_F(LogTest, RecreateTruncatesAndAppendAccumulatesSessions) {
    for (BOOL recreate : {TRUE, FALSE}) {
        SCOPED_TRACE(recreate);
        fs::remove(path);
        Settings(recreate, 0, FALSE);
        for (int session = 0; session < 3; session++) {
            log.StartLogSession();
            Poll(1.0f, 2.0f);
        }
        EXPECT_EQ(CQuorvaneMonitoringLogReader::ListSessions(Marks()).size(), recreate ? 1u : 3u);
    }
}

TEST_F(LogTest, SizeLimitStopsOrFailsSilently) {
    for (BOOL dontStop : {FALSE, TRUE}) {
        SCOPED_TRACE(dontStop);
        host.messages.clear();
        Settings(TRUE, 1, dontStop);
        log.SetEnabled(TRUE);
        log.StartLogSession();
        // Exactly the limit still takes a record; one byte more does not.
        size_t size = (size_t)fs::file_size(path);
        // Pads the file to exactly 1048576 bytes, the 1 MB limit, so the next record is written
        // with the file at the limit.
        WriteFile(path, ReadFile(path) + std::string(1048576 - size, '#'));
        EXPECT_TRUE(log.WriteLogRecord(nullptr, LOG_RECORD_DATA, "1", TRUE));
        size = (size_t)fs::file_size(path);
        // The file is now past the limit, so this record is refused and the size stays the same.
        // The log stops and reports only when failures are not ignored.
        EXPECT_FALSE(log.WriteLogRecord(nullptr, LOG_RECORD_DATA, "2", TRUE));
        EXPECT_EQ(fs::file_size(path), size);
        EXPECT_EQ(log.IsEnabled(), dontStop);
        std::vector<std::string> expected = {"Log session started"};
        if (!dontStop)
            expected.push_back("Log session terminated due to log size overflow");
        EXPECT_EQ(host.messages, expected);
    }
    // A limit past 4 GB is not a tiny one.
    Settings(TRUE, 4096, FALSE);
    // 4096 MB is 4294967296 bytes, one more than a 32-bit unsigned value holds; the record must
    // still be written to the fresh file.
    log.SetEnabled(TRUE);
    log.StartLogSession();
    EXPECT_TRUE(log.WriteLogRecord(nullptr, LOG_RECORD_DATA, "1", TRUE));
}

TEST_F(LogTest, WriteFailuresKeepWhatWasWritten) {
    struct Case {
        bool failOpen, failAppend;
        BOOL dontStop;
    } cases[] = {{true, false, FALSE}, {false, true, FALSE}, {true, false, TRUE}, {false, true, TRUE}};
    // Each case fails either the open or the append of the second poll, both with and without the
    // don't-stop flag.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.failOpen << c.failAppend << c.dontStop);
        Settings(TRUE, 0, c.dontStop);
        log.SetEnabled(TRUE);
        file.failOpen = file.failAppend = false;
        log.StartLogSession();
        Poll(1.0f, 2.0f);
        std::string before = ReadFile(path);
        host.messages.clear();
        file.failOpen = c.failOpen;
        file.failAppend = c.failAppend;
        Poll(3.0f, 4.0f);
        // The failed poll adds nothing. Without the flag, the log disables itself and posts one
        // message; with it, the log stays on silently.
        EXPECT_EQ(ReadFile(path), before);
        EXPECT_EQ(log.IsEnabled(), c.dontStop);
        EXPECT_EQ(host.messages.size(), c.dontStop ? 0u : 1u);
        // Later records try again when failures are ignored.
        file.failOpen = file.failAppend = false;
        Poll(5.0f, 6.0f);
        // Only a log that is still enabled writes the next poll, so the file grows exactly when
        // failures were ignored.
        EXPECT_EQ(ReadFile(path).size() > before.size(), c.dontStop != FALSE);
    }
}

#ifdef __linux__
// A real full disk: a 64 KB file system fills while the log writes. The log stops with its
// message, and the file holds whole records only, up to the last one that fitted. Needs the right
// to mount (the test machines run as root); skipped elsewhere.
TEST_F(LogTest, AFullDiskStopsTheLogAfterTheLastWholeRecord) {
    fs::path small = dir / "small";
    fs::create_directories(small);
    // A 64 KB tmpfs gives a real out-of-space error; a failed mount skips the test rather than
    // failing it.
    std::string mount = "mount -t tmpfs -o size=64k tmpfs '" + small.string() + "' 2>/dev/null";
    if (std::system(mount.c_str()) != 0)
        GTEST_SKIP() << "cannot mount a small file system here";
    // Unmounts on every exit path, failed assertions included, because the destructor runs when
    // the scope unwinds.
    struct Unmount {
        std::string cmd;
        ~Unmount() { (void)!std::system(cmd.c_str()); }
    } unmount{"umount '" + small.string() + "'"};
    host.dir = small.string();
    Settings(TRUE, 0, FALSE);
    log.StartLogSession();
    int polls = 0;
    // Polls until the log turns itself off, with a cap so that a log which never stops cannot hang
    // the test.
    for (; log.IsEnabled() && polls < 100000; polls++)
        Poll((float)polls, 1.0f);
    EXPECT_FALSE(log.IsEnabled());
    ASSERT_FALSE(host.messages.empty());
    EXPECT_EQ(host.messages.back(), "Log session terminated due to write failure");
    std::string text = ReadFile(small / "Test.hml");
    ASSERT_GT(text.size(), 60000u);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    size_t records = 0;
    // Walks the CRLF-terminated lines; every one must parse, so no partly written record may
    // remain at the end.
    for (size_t at = 0, end; at < text.size(); at = end + 2) {
        end = text.find("\r\n", at);
        ASSERT_NE(end, std::string::npos);
        QV_LOG_LINE line;
        ASSERT_TRUE(MonitoringLog::ParseLine(text.data() + at, end - at, line)) << text.substr(at, 80);
        records++;
    }
    // Header, hardware, names and two descriptions, then every poll but the last, which did not fit.
    EXPECT_EQ(records, 5 + (size_t)polls - 1);
}
#endif

// Opening with the append flag must keep the existing bytes and write after them.
TEST_F(LogTest, AppendOpenNeverTruncates) {
    WriteFile(path, "00, 01-01-2026 00:00:00, kept\r\n");
    CQuorvaneLogFileStdio f;
    ASSERT_TRUE(f.Open(path.string(), true));
    ASSERT_TRUE(f.Append("x\r\n", 3));
    f.Close();
    EXPECT_EQ(ReadFile(path), "00, 01-01-2026 00:00:00, kept\r\nx\r\n");
}

TEST_F(LogTest, VanishedFileIsRecreatedWithAFullHeader) {
    log.StartLogSession();
    fs::remove(path);
    // Descriptions alone never start a file.
    EXPECT_TRUE(log.WriteLogRecord(nullptr, LOG_RECORD_SOURCE_DESC, "0", TRUE));
    EXPECT_FALSE(fs::exists(path));
    // The next data record rebuilds the file. The type sequence checked below is header, hardware,
    // names, one description per source, then data.
    Poll(7.0f, 8.0f);
    std::vector<DWORD> types;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        QV_LOG_LINE parsed;
        ASSERT_TRUE(MonitoringLog::ParseLine(line.data(), line.size(), parsed)) << line;
        types.push_back(parsed.dwType);
    }
    EXPECT_EQ(types, (std::vector<DWORD>{0x00, 0x01, 0x02, 0x03, 0x03, 0x80}));
}

TEST_F(LogTest, BeginAndEndCommands) {
    // Ending while already off must be silent: no message is posted.
    log.SetEnabled(FALSE);
    log.EndLogging();
    EXPECT_TRUE(host.messages.empty());
    // BeginLogging both enables the log and starts a session, so the file exists right away.
    log.BeginLogging();
    EXPECT_TRUE(log.IsEnabled());
    EXPECT_TRUE(fs::exists(path));
    log.EndLogging();
    EXPECT_FALSE(log.IsEnabled());
    EXPECT_EQ(host.messages,
              (std::vector<std::string>{"Log session started", "Log session terminated due to user request"}));
    // Off: records are accepted and dropped.
    auto size = fs::file_size(path);
    // With logging off, the write still returns TRUE, but the file size is unchanged.
    EXPECT_TRUE(log.WriteLogRecord(nullptr, LOG_RECORD_DATA, "1", TRUE));
    EXPECT_EQ(fs::file_size(path), size);
}

TEST(LogFormat, ParseLine) {
    // A line is a hex type, a comma, a dd-mm-yyyy hh:mm:ss time, then an optional comma and
    // payload; the payload keeps its leading space. Single-digit fields parse. Missing seconds, a
    // non-hex type, a missing comma, month 13, an overflowing number or an empty line are
    // rejected.
    struct Case {
        const char* line;
        bool ok;
        DWORD type;
        const char* payload;
    } cases[] = {
        {"80, 03-12-2026 07:05:09, 1.000 ,N/A", true, 0x80, " 1.000 ,N/A"},
        {"0, 3-12-2026 7:5:9, x", true, 0x00, " x"},
        {"ff, 31-01-1999 23:59:59", true, 0xff, ""},
        {"80, 03-12-2026 07:05, 1", false, 0, nullptr},
        {"zz, 03-12-2026 07:05:09, 1", false, 0, nullptr},
        {"80 03-12-2026 07:05:09, 1", false, 0, nullptr},
        {"80, 03-13-2026 07:05:09, 1", false, 0, nullptr},
        {"80, 03-12-2026 07:05:99999999999, 1", false, 0, nullptr},
        {"", false, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        QV_LOG_LINE parsed;
        // On failure the parsed fields are not checked.
        ASSERT_EQ(MonitoringLog::ParseLine(c.line, strlen(c.line), parsed), c.ok);
        if (!c.ok)
            continue;
        EXPECT_EQ(parsed.dwType, c.type);
        EXPECT_EQ(std::string(parsed.lpPayload, parsed.nPayloadLength), c.payload);
    }
}

TEST(LogFormat, ExpandPath) {
    MonitoringLog::PATH_VARIABLES v;
    v.exePath = "C:\\Q\\Quorvane.exe";
    v.exeDir = "C:\\Q";
    v.sysDir = "C:\\W\\system32";
    v.winDir = "C:\\W";
    // tm_year counts from 1900 and tm_mon from 0, so this is 2026-01-02 03:04:05; with 6 ms,
    // %Time% becomes 2026_01_02_03_04_05_006.
    v.now.tm_year = 126, v.now.tm_mon = 0, v.now.tm_mday = 2, v.now.tm_hour = 3, v.now.tm_min = 4, v.now.tm_sec = 5;
    v.nMilliseconds = 6;
    EXPECT_EQ(MonitoringLog::ExpandPath("%ABDir%\\%Time%.hml", v), "C:\\Q\\2026_01_02_03_04_05_006.hml");
    // Variable names match case-sensitively, so %abdir% stays as written, while %AB% expands to
    // the full executable path.
    EXPECT_EQ(MonitoringLog::ExpandPath("%AB%.hml|%SysDir%|%WinDir%|%abdir%", v),
              "C:\\Q\\Quorvane.exe.hml|C:\\W\\system32|C:\\W|%abdir%");
}

TEST_F(LogTest, TimePathGivesEachSessionItsOwnFile) {
    QV_LOG_SETTINGS s = log.GetSettings();
    s.path = "%ABDir%/Run_%Time%.hml";
    log.SetSettings(s);
    log.StartLogSession();
    std::string first = log.GetResolvedPath();
    log.StartLogSession();
    // Each session reads the clock, which moves one second per reading. %Time% therefore gives the
    // second session its own file, and the first file remains.
    EXPECT_NE(log.GetResolvedPath(), first);
    EXPECT_TRUE(fs::exists(first));
    EXPECT_TRUE(fs::exists(log.GetResolvedPath()));
}

TEST_F(LogTest, RoundTripReplaysValuesAndTimes) {
    Settings(FALSE, 0, FALSE);
    log.StartLogSession();
    std::vector<std::pair<float, float>> values = {
        {100.25f, 10}, {MONITORING_NO_VALUE, 20}, {-3.5f, MONITORING_NO_VALUE}};
    std::vector<time_t> times;
    for (auto& v : values) {
        // Copies the clock before the poll reads it, so times[i] is the timestamp that data record
        // receives.
        struct tm t = host.now;
        times.push_back(mktime(&t));
        Poll(v.first, v.second);
    }
    auto marks = Marks();
    auto items = CQuorvaneMonitoringLogReader::ListSessions(marks);
    ASSERT_EQ(items.size(), 1u);
    // The title shows 07:05:10, a later reading than the constructor's 07:05:09, because each
    // clock read advances it.
    EXPECT_EQ(items[0].title, "03-12-2026 07:05:10 Hardware monitoring log v1.6");
    EXPECT_EQ(items[0].hardware, "Emulated GPU A,Emulated GPU B");

    CQuorvaneMonitoringSourcesList replay;
    QV_LOG_READ_REPORT report;
    // LoadSession returns the number of data records loaded, here the three polls.
    ASSERT_EQ(CQuorvaneMonitoringLogReader::LoadSession(path.string().c_str(), marks[items[0].nMark], replay, report),
              3);
    EXPECT_EQ(report.nBadLines, 0);
    ASSERT_EQ(replay.GetCount(), 2);
    EXPECT_EQ(replay.GetAt(0)->GetInternalName(), "Core clock");
    EXPECT_EQ(replay.GetAt(0)->GetUnits(), "MHz");
    EXPECT_EQ(replay.GetAt(0)->GetFormat(), "%.1f");
    EXPECT_EQ(replay.GetAt(1)->GetUnits(), "%");
    for (int src = 0; src < 2; src++) {
        const CQuorvaneMonitoringDataBuffer& h = replay.GetAt(src)->GetHistory();
        ASSERT_EQ(h.GetCount(), 3);
        for (int i = 0; i < 3; i++) {
            // Negative indices count back from the newest sample, so Get(-3) is the oldest of the
            // three.
            const CQuorvaneMonitoringData* d = h.Get(i - 3);
            // A MONITORING_NO_VALUE written as N/A must come back as the same marker.
            EXPECT_EQ(d->m_fValue, src ? values[i].second : values[i].first) << src << " " << i;
            EXPECT_EQ(d->m_dwTime, (DWORD)times[i]);
        }
    }

    // The same session as CSV.
    fs::path csv = dir / "out.csv";
    FILE* out = fopen(csv.string().c_str(), "wb");
    // The expected text holds only the second and third samples, with times in ISO form and a
    // missing value as an empty cell.
    ASSERT_TRUE(CQuorvaneMonitoringLogReader::ExportCsv(replay, out, 1));
    fclose(out);
    EXPECT_EQ(ReadFile(csv), "Time,\"Core clock (MHz)\",\"Fan speed (%)\"\r\n"
                             "2026-12-03T07:05:15,,20.000\r\n"
                             "2026-12-03T07:05:16,-3.500,\r\n");
}

TEST_F(LogTest, ListsSessionsAndSubsessions) {
    // Two hardware lines under one header: the second, at a later time, lists as a subsession
    // whose nParent is the first session's item.
    WriteFile(path, "00, 01-02-2026 10:00:00, Hardware monitoring log v1.6 \r\n"
                    "01, 01-02-2026 10:00:00, GPU A\r\n"
                    "01, 01-02-2026 10:30:00, GPU B\r\n"
                    "00, 02-02-2026 11:00:00, Hardware monitoring log v1.6 \r\n"
                    "01, 02-02-2026 11:00:01, GPU C\r\n");
    auto items = CQuorvaneMonitoringLogReader::ListSessions(Marks());
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].title, "01-02-2026 10:00:00 Hardware monitoring log v1.6");
    EXPECT_EQ(items[1].title, "01-02-2026 10:30:00 Subsession");
    EXPECT_EQ(items[1].nParent, 0);
    // The second session's title uses its hardware line's 11:00:01, not the header's 11:00:00; a
    // top-level item has nParent -1.
    EXPECT_EQ(items[2].title, "02-02-2026 11:00:01 Hardware monitoring log v1.6");
    EXPECT_EQ(items[2].hardware, "GPU C");
    EXPECT_EQ(items[2].nParent, -1);
}

// Damaged and hostile files load as far as they are sound.
TEST_F(LogTest, DamagedFilesLoadWhatIsSound) {
    const std::string head = "00, 01-02-2026 10:00:00, Hardware monitoring log v1.6 \r\n"
                             "01, 01-02-2026 10:00:00, GPU\r\n";
    // The names line declares two columns; the second comes out with internal name B, which every
    // case checks.
    const std::string names = "02, 01-02-2026 10:00:00, A                   ,#2:B;GPU%d B\r\n";
    // records, applied, bad and ignored are the expected return value and report counts; lastA is
    // the first source's last value, or MONITORING_NO_VALUE when it holds none.
    struct Case {
        const char* name;
        std::string body;
        int records, applied, bad, ignored;
        float lastA;
    } cases[] = {
        {"data before names", "80, 01-02-2026 10:00:01, 9\r\n" + names + "80, 01-02-2026 10:00:02, 1,2\r\n", 1, 1, 0, 1,
         1},
        {"short and long rows", names + "80, 01-02-2026 10:00:01, 1\r\n80, 01-02-2026 10:00:02, 3,4,5,6\r\n", 2, 2, 0,
         0, 3},
        {"garbage numbers", names + "80, 01-02-2026 10:00:01, 1e99999,abc\r\n80, 01-02-2026 10:00:02, nan,1\r\n", 2, 2,
         0, 0, MONITORING_NO_VALUE},
        {"binary junk", names + std::string("\x00\xff\x80\x01junk\r\n", 10) + "80, 01-02-2026 10:00:01, 5,6\r\n", 1, 1,
         1, 0, 5},
        {"huge line", names + std::string(LOG_MAX_LINE_LENGTH + 10, '7') + "\r\n80, 01-02-2026 10:00:01, 5,6", 1, 1, 1,
         0, 5},
        {"no data", names, 0, 0, 0, 0, MONITORING_NO_VALUE},
        {"unused type and bad description",
         names + "81, 01-02-2026 10:00:01, 1,2\r\n03, 01-02-2026 10:00:01, 9,x\r\n80, 01-02-2026 10:00:02, 4,2\r\n", 2,
         1, 0, 1, 4},
        {"next session ends it", names + "80, 01-02-2026 10:00:01, 4,2\r\n" + head + names, 1, 1, 0, 0, 4},
    };
    // Data before the names line is ignored; short and long rows both apply; unparsable numbers
    // and nan load as no value. A junk line or one past LOG_MAX_LINE_LENGTH counts as bad, yet a
    // final record without CRLF still loads. An unused type counts as ignored, and the next header
    // ends the session.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(path, head + c.body);
        auto marks = Marks();
        // Loading starts from marks[1], so the scan must find at least two marks.
        ASSERT_GE(marks.size(), 2u);
        CQuorvaneMonitoringSourcesList replay;
        QV_LOG_READ_REPORT report;
        EXPECT_EQ(CQuorvaneMonitoringLogReader::LoadSession(path.string().c_str(), marks[1], replay, report),
                  c.records);
        EXPECT_EQ(report.nApplied, c.applied);
        EXPECT_EQ(report.nBadLines, c.bad);
        EXPECT_EQ(report.nIgnored, c.ignored);
        ASSERT_EQ(replay.GetCount(), 2);
        EXPECT_EQ(replay.GetAt(1)->GetInternalName(), "B");
        float last = replay.GetAt(0)->GetHistory().GetCount() ? replay.GetAt(0)->GetLastValue() : MONITORING_NO_VALUE;
        EXPECT_EQ(last, c.lastA);
    }
}

TEST_F(LogTest, CommandLineExportPicksTheSession) {
    Settings(FALSE, 0, FALSE);
    log.StartLogSession();
    Poll(1.0f, 2.0f);
    log.StartLogSession();
    Poll(3.0f, 4.0f);
    Poll(5.0f, 6.0f);
    std::string csv = (dir / "s2.csv").string(), error;
    // Session numbers count from 1 here: session 2 holds the rows with 3 and 4, and none with the
    // first session's 1.
    ASSERT_TRUE(CQuorvaneMonitoringLogReader::ExportSessionCsv(path.string().c_str(), 2, csv.c_str(), error)) << error;
    std::string text = ReadFile(csv);
    EXPECT_NE(text.find(",3.000,4.000\r\n"), std::string::npos) << text;
    EXPECT_EQ(text.find(",1.000,"), std::string::npos) << text;
    // With two sessions, 0 and 3 are out of range; the export fails and leaves no output file.
    for (int bad : {0, 3}) {
        fs::remove(csv);
        EXPECT_FALSE(CQuorvaneMonitoringLogReader::ExportSessionCsv(path.string().c_str(), bad, csv.c_str(), error));
        EXPECT_FALSE(fs::exists(csv));
    }
}

TEST_F(LogTest, ChangedFileIsReportedNotGuessed) {
    log.StartLogSession();
    auto marks = Marks();
    // Rewriting the file after the scan makes the saved mark stale; loading it must return -1
    // rather than read whatever now sits there.
    WriteFile(path, "00, 01-02-2026 10:00:00, other\r\n");
    CQuorvaneMonitoringSourcesList replay;
    QV_LOG_READ_REPORT report;
    EXPECT_EQ(CQuorvaneMonitoringLogReader::LoadSession(path.string().c_str(), marks[1], replay, report), -1);
}

} // namespace
