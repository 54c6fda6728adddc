#pragma once
// The hardware monitoring log (".hml"): the line format and its parser, the writer with its
// settings and failure rules, the session scanner, and the loader that replays one log session
// into log sources. Text lines "tt, dd-mm-yyyy hh:mm:ss, payload", CR LF ended; a file holds one
// or more sessions (header, hardware, source names, source descriptions, then data records).
#include "monitoring/MonitoringCycle.h"
#include "monitoring/MonitoringSourcesList.h"

#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

enum : DWORD {
    LOG_RECORD_HEADER = 0x00,
    LOG_RECORD_HARDWARE = 0x01,
    LOG_RECORD_SOURCES = 0x02,
    LOG_RECORD_SOURCE_DESC = 0x03,
    LOG_RECORD_DATA = 0x80,
    LOG_RECORD_DATA_UNUSED = 0x81, // counted as data, never applied
};

// Lines longer than this are damage, not records: the reader skips them without holding them.
constexpr size_t LOG_MAX_LINE_LENGTH = 1 << 20;

struct QV_LOG_LINE {
    DWORD dwType = 0;
    struct tm time = {};
    const char* lpPayload = nullptr; // inside the parsed line, not terminated
    size_t nPayloadLength = 0;
};

namespace MonitoringLog {
// One line without its line end; false when it is not a record.
bool ParseLine(const char* line, size_t length, QV_LOG_LINE& out);
// The line's local time as a time value (-1 when the library cannot convert it).
time_t ToTime(const struct tm& t);
std::string FormatTimestamp(const struct tm& t); // "dd-mm-yyyy hh:mm:ss"
// "tt, dd-mm-yyyy hh:mm:ss, payload", without the line end.
std::string FormatLine(DWORD dwType, const struct tm& t, const std::string& payload);
// Comma-separated fields, each trimmed of blanks.
void SplitFields(const char* p, size_t n, std::vector<std::string>& fields);
std::string Trim(const std::string& s);
// "%-20s", "%-20d", "%-20.3f": left-aligned and padded to 20 characters.
std::string PadField(const std::string& s);
std::string FormatFloatField(float f);
std::string FormatIntField(int n);

struct PATH_VARIABLES {
    std::string exePath, exeDir, sysDir, winDir;
    struct tm now = {};
    int nMilliseconds = 0;
};
// Plain, case-sensitive replacement of %AB%, %ABDir%, %SysDir%, %WinDir% and %Time%, in that order.
std::string ExpandPath(const std::string& path, const PATH_VARIABLES& vars);

// Record payloads of a session header.
std::string HeaderPayload();
std::string SourcesPayload(const CQuorvaneMonitoringSourcesList& list);
std::string SourceDescriptionPayload(CQuorvaneMonitoringSource* s, int nIndex);
} // namespace MonitoringLog

// Buffered line reader with its own position; lines of any length are consumed, but only up to
// LOG_MAX_LINE_LENGTH characters are kept (Truncated() says the rest was dropped).
class CQuorvaneLogLineReader {
public:
    explicit CQuorvaneLogLineReader(FILE* f);
    // Positions for a later Seek: the byte offset at which the next line starts.
    long long Tell() const { return m_nPosition; }
    bool Seek(long long nOffset);
    // Next line without its line end; false at the end of the file.
    bool Next(const char*& line, size_t& length);
    bool Truncated() const { return m_bTruncated; }
    long long GetFileSize();

private:
    bool Fill();

    FILE* m_file;
    // Not zero-filled: only what fread stores is ever read, and a short file touches few pages.
    std::unique_ptr<char[]> m_buffer;
    size_t m_nCapacity = 0;
    size_t m_nStart = 0, m_nEnd = 0;
    std::string m_long; // a line that crosses buffer refills
    long long m_nPosition = 0;
    bool m_bEof = false;
    bool m_bTruncated = false;
};

// ---- Writer ---------------------------------------------------------------------------------------

// The file operations the writer needs, so that the Windows edge can use share modes and tests can
// inject failures. Every record opens, writes and closes.
class CQuorvaneLogFile {
public:
    virtual ~CQuorvaneLogFile() = default;
    virtual bool Exists(const std::string& path) = 0;
    // bAppend: open an existing file, creating it only when it does not exist (any other failure
    // is a failure, never a truncation); otherwise create or truncate. Others may read meanwhile.
    virtual bool Open(const std::string& path, bool bAppend) = 0;
    virtual bool GetSize(unsigned long long& size) = 0;
    // Appends at the end; on failure the file is left as it was before the call.
    virtual bool Append(const char* data, size_t n) = 0;
    virtual bool Close() = 0;
};

// C runtime version (the portable build, tests).
class CQuorvaneLogFileStdio : public CQuorvaneLogFile {
public:
    ~CQuorvaneLogFileStdio() override { Close(); }
    bool Exists(const std::string& path) override;
    bool Open(const std::string& path, bool bAppend) override;
    bool GetSize(unsigned long long& size) override;
    bool Append(const char* data, size_t n) override;
    bool Close() override;

private:
    FILE* m_file = nullptr;
};

// What the writer needs of the program: its folders and clock, the hardware's description and the
// place that shows status messages.
class CQuorvaneMonitoringLogHost {
public:
    virtual ~CQuorvaneMonitoringLogHost() = default;
    virtual void ShowLogStatus(const char* /*lpMessage*/) {}
    // GPU display names in GPU order joined with ",".
    virtual std::string GetHardwareDescription() { return std::string(); }
    virtual void GetLocalTime(struct tm& t, int& nMilliseconds);
    virtual void GetPathVariables(MonitoringLog::PATH_VARIABLES& vars);
};

struct QV_LOG_SETTINGS {
    std::string path;                // "LogPath", with path variables
    BOOL bEnable = FALSE;            // "EnableLog"
    BOOL bRecreate = TRUE;           // "RecreateLog"
    BOOL bDontStopOnFailure = FALSE; // "DontStopLoggingOnWriteFailure"
    DWORD dwLimitMB = 0;             // "LogLimit"
};

class CQuorvaneMonitoringLog : public IQuorvaneMonitoringConsumer {
public:
    static const char* const DEFAULT_PATH;

    // Neither is owned; null file: C runtime files.
    CQuorvaneMonitoringLog(CQuorvaneMonitoringLogHost* lpHost = nullptr, CQuorvaneLogFile* lpFile = nullptr);

    void SetHost(CQuorvaneMonitoringLogHost* lpHost) { m_lpHost = lpHost ? lpHost : &m_nullHost; }
    void SetSources(const CQuorvaneMonitoringSourcesList* lpList) { m_lpSources = lpList; }
    // An empty path is replaced by the default.
    void SetSettings(const QV_LOG_SETTINGS& settings);
    const QV_LOG_SETTINGS& GetSettings() const { return m_settings; }
    BOOL IsEnabled() const { return m_settings.bEnable; }
    // The cycle's log step: the pass's record (type 0x80, local time) while logging is enabled.
    void OnPass(const CQuorvaneMonitoringPass& pass) override {
        if (IsEnabled())
            WriteLogRecord(nullptr, 0x80, CQuorvaneMonitoringCycle::BuildLogRecord(pass.sources), TRUE);
    }
    void SetEnabled(BOOL b) { m_settings.bEnable = b; }
    const std::string& GetResolvedPath() const { return m_resolvedPath; }

    // A new session (header, hardware, sources); only while enabled and with sources.
    BOOL StartLogSession();
    // lpTime null: now. Nonzero on success (also when logging is off).
    BOOL WriteLogRecord(const struct tm* lpTime, DWORD dwType, const std::string& payload, BOOL bAppend);
    // The begin and end commands.
    void BeginLogging();
    void EndLogging();

private:
    BOOL Fail(const char* lpMessage);

    CQuorvaneMonitoringLogHost m_nullHost;
    CQuorvaneMonitoringLogHost* m_lpHost;
    CQuorvaneLogFileStdio m_stdioFile;
    CQuorvaneLogFile* m_lpFile;
    const CQuorvaneMonitoringSourcesList* m_lpSources = nullptr;
    QV_LOG_SETTINGS m_settings;
    std::string m_resolvedPath;
    bool m_bInSessionStart = false;
};

// ---- Reader ---------------------------------------------------------------------------------------

// A 0x00 or 0x01 line remembered by the scanner.
struct QV_LOG_MARK {
    DWORD dwType = 0;
    std::string line;    // the whole line, to find it again
    std::string payload; // trimmed
    struct tm time = {};
    long long nOffset = 0;
};

// One entry of the viewer's session list.
struct QV_LOG_SESSION_ITEM {
    std::string title; // "dd-mm-yyyy hh:mm:ss <header>" or "... Subsession"
    std::string hardware;
    int nParent = -1; // item index of the first 0x01 of the same session, -1 for itself
    int nMark = -1;   // index into the marks
};

struct QV_LOG_READ_REPORT {
    int nDataRecords = 0; // 0x80 and 0x81 records after the source names
    int nApplied = 0;
    int nBadLines = 0; // not records (damaged, binary, overlong)
    int nIgnored = 0;  // records out of place or with unusable fields
};

class CQuorvaneMonitoringLogReader {
public:
    // Called after every applied hundredth of the data; return false to stop loading.
    typedef bool (*PROGRESS)(void* lpContext, int nPercent);

    // Every 0x00 and 0x01 line with its offset. False when the file cannot be read.
    static bool ScanSessions(const char* lpPath, std::vector<QV_LOG_MARK>& marks,
                             QV_LOG_READ_REPORT* lpReport = nullptr);
    static void ScanSessions(FILE* f, std::vector<QV_LOG_MARK>& marks, QV_LOG_READ_REPORT* lpReport = nullptr);
    static std::vector<QV_LOG_SESSION_ITEM> ListSessions(const std::vector<QV_LOG_MARK>& marks);

    // Creates the session's log sources in the list, sizes their histories to its data records and
    // replays them. -1 when the remembered line is no longer where it was (the file changed).
    static int LoadSession(const char* lpPath, const QV_LOG_MARK& mark, CQuorvaneMonitoringSourcesList& list,
                           QV_LOG_READ_REPORT& report, PROGRESS progress = nullptr, void* lpContext = nullptr);
    // The same over a file already open (the fuzz target feeds memory).
    static int LoadSession(FILE* f, const QV_LOG_MARK& mark, CQuorvaneMonitoringSourcesList& list,
                           QV_LOG_READ_REPORT& report, PROGRESS progress = nullptr, void* lpContext = nullptr);

    // The loaded session as CSV: a time column (ISO 8601 local time) and one column per source
    // ("name (units)"), samples nFirst..nLast-1 in age order (nLast -1: to the newest).
    static bool ExportCsv(const CQuorvaneMonitoringSourcesList& list, FILE* out, int nFirst = 0, int nLast = -1);
    // The whole export without a window: session nSession (1 = the first listed) of a log file
    // into a new CSV file. On failure no CSV file is left and error says why.
    static bool ExportSessionCsv(const char* lpLogPath, int nSession, const char* lpCsvPath, std::string& error);
};
