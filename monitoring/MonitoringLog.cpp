/*
 * Writes and reads text log files of monitoring data, one record per line as "type, dd-mm-yyyy
 * hh:mm:ss, payload" with a hex type. A session written through CQuorvaneMonitoringLog is a header
 * record, a hardware record, a sources record naming the columns, one description per source, then
 * data records. Each record opens, appends to and closes the file, and a failure can turn logging
 * off. The reader marks header and hardware lines by file offset, lists them as sessions, and
 * replays one in two passes (size, then fill) into a sources list, whose histories ExportCsv
 * writes out as CSV.
 */
#include "monitoring/MonitoringLog.h"

#include "Hex.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <vector>

#include "NoCase.h"
#include "monitoring/MonitoringPlugin.h"
#include "settings/Settings.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Digits with an optional sign; at most nine so nothing overflows.
bool ReadInt(const char*& p, const char* end, int& value) {
    while (p < end && IsBlank(*p))
        p++;
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+'))
        negative = *p++ == '-';
    int digits = 0;
    long v = 0;
    // A tenth digit fails the read rather than being left for the next field: 1234567890 is
    // rejected, not read as 123456789.
    while (p < end && *p >= '0' && *p <= '9' && digits < 9) {
        v = v * 10 + (*p++ - '0');
        digits++;
    }
    // A sign with no digits, such as a lone "-", is no number.
    if (!digits || (p < end && *p >= '0' && *p <= '9'))
        return false;
    value = (int)(negative ? -v : v);
    return true;
}

bool Expect(const char*& p, const char* end, char c) {
    // No blanks are skipped here; ReadInt skips those in front of each number, so "05 - 11" fails
    // at the blank.
    if (p >= end || *p != c)
        return false;
    p++;
    return true;
}

// Text fields hold no separators: a comma or a line end inside a name would shift every column.
std::string CleanField(std::string s) {
    for (char& c : s)
        if (c == ',' || c == '\r' || c == '\n')
            c = ' ';
    return s;
}

void LocalTime(time_t t, struct tm& out) {
#ifdef _WIN32
    localtime_s(&out, &t);
#else
    localtime_r(&t, &out);
#endif
}

int SeekFile(FILE* f, long long offset, int origin) {
#ifdef _WIN32
    return _fseeki64(f, offset, origin);
#else
    return fseeko(f, (off_t)offset, origin);
#endif
}

long long TellFile(FILE* f) {
#ifdef _WIN32
    return _ftelli64(f);
#else
    return (long long)ftello(f);
#endif
}

// Time values of log lines: one library conversion per hour of log, not per line.
class CTimeCache {
public:
    time_t Get(const struct tm& t) {
        // The key is year, month, day and hour: every line of the same hour reuses m_base and
        // costs no mktime.
        if (!m_bValid || t.tm_year != m_year || t.tm_mon != m_mon || t.tm_mday != m_mday || t.tm_hour != m_hour) {
            struct tm h = t;
            h.tm_min = h.tm_sec = 0;
            // Minutes and seconds are zeroed and daylight saving is left to mktime, so m_base is
            // the start of that hour in local time.
            h.tm_isdst = -1;
            m_base = mktime(&h);
            m_year = t.tm_year, m_mon = t.tm_mon, m_mday = t.tm_mday, m_hour = t.tm_hour;
            m_bValid = true;
        }
        // A failed mktime passes through as -1; otherwise 14:05:30 gives m_base for 14:00 plus 330
        // seconds.
        return m_base == (time_t)-1 ? m_base : m_base + t.tm_min * 60 + t.tm_sec;
    }

private:
    bool m_bValid = false;
    int m_year = 0, m_mon = 0, m_mday = 0, m_hour = 0;
    time_t m_base = 0;
};

} // namespace

// ---- Line format ------------------------------------------------------------------------------------

namespace MonitoringLog {

// Reads up to two hex digits of type, a comma, then day-month-year and hour:minute:second, each
// number through ReadInt; the rest of the line is not checked here but handed out as payload.
bool ParseLine(const char* line, size_t length, QV_LOG_LINE& out) {
    const char* p = line;
    const char* end = line + length;
    while (p < end && IsBlank(*p))
        p++;
    int type = 0, digits = 0;
    // Stops after two hex digits, so in "1ab," the 'b' fails the comma check.
    for (int d; digits < 2 && p < end && (d = HexDigitValue(*p)) >= 0; p++, digits++)
        type = type * 16 + d;
    if (!digits || !Expect(p, end, ','))
        return false;
    int day, month, year, hour, minute, second;
    if (!ReadInt(p, end, day) || !Expect(p, end, '-') || !ReadInt(p, end, month) || !Expect(p, end, '-') ||
        !ReadInt(p, end, year) || !ReadInt(p, end, hour) || !Expect(p, end, ':') || !ReadInt(p, end, minute) ||
        !Expect(p, end, ':') || !ReadInt(p, end, second))
        return false;
    // A time the library would have to invent is damage, not a record.
    if (day < 1 || day > 31 || month < 1 || month > 12 || year < 1900 || year > 9999 || hour < 0 || hour > 23 ||
        minute < 0 || minute > 59 || second < 0 || second > 60)
        return false;
    out.dwType = (DWORD)type;
    out.time = {};
    out.time.tm_mday = day;
    out.time.tm_mon = month - 1;
    out.time.tm_year = year - 1900;
    out.time.tm_hour = hour;
    out.time.tm_min = minute;
    out.time.tm_sec = second;
    out.time.tm_isdst = -1;
    // The payload is everything after the line's second comma.
    const char* first = (const char*)memchr(line, ',', length);
    // The search starts from the line start: the parsed type and timestamp hold just one comma, so
    // the second comma found lies after the seconds.
    const char* second_ = first ? (const char*)memchr(first + 1, ',', (size_t)(end - first - 1)) : nullptr;
    if (second_) {
        out.lpPayload = second_ + 1;
        out.nPayloadLength = (size_t)(end - second_ - 1);
    } else {
        // With no second comma the payload is empty and points at the line end rather than being
        // null.
        out.lpPayload = end;
        out.nPayloadLength = 0;
    }
    return true;
}

time_t ToTime(const struct tm& t) {
    struct tm copy = t;
    copy.tm_isdst = -1;
    // mktime normalizes the struct it is given, so it works on a copy; tm_isdst -1 lets it choose
    // daylight saving.
    return mktime(&copy);
}

std::string FormatTimestamp(const struct tm& t) {
    char buf[64];
    snprintf(buf, sizeof(buf), "%02d-%02d-%04d %02d:%02d:%02d", t.tm_mday, t.tm_mon + 1, t.tm_year + 1900, t.tm_hour,
             t.tm_min, t.tm_sec);
    return buf;
}

std::string FormatLine(DWORD dwType, const struct tm& t, const std::string& payload) {
    char type[16];
    // Only the low byte is written, as two lower-case hex digits, which ParseLine reads back as at
    // most two digits.
    snprintf(type, sizeof(type), "%02x, ", (unsigned)(dwType & 0xFF));
    // The blank after each comma ends up at the start of the payload; Trim or SplitFields removes
    // it on reading.
    return type + FormatTimestamp(t) + ", " + payload;
}

std::string Trim(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && IsBlank(s[a]))
        a++;
    while (b > a && IsBlank(s[b - 1]))
        b--;
    return s.substr(a, b - a);
}

void SplitFields(const char* p, size_t n, std::vector<std::string>& fields) {
    // Every comma ends a field, so n commas give n + 1 trimmed fields, and an empty input gives
    // one empty field.
    fields.clear();
    const char* end = p + n;
    for (;;) {
        const char* comma = (const char*)memchr(p, ',', (size_t)(end - p));
        const char* stop = comma ? comma : end;
        const char* a = p;
        const char* b = stop;
        while (a < b && IsBlank(*a))
            a++;
        while (b > a && IsBlank(b[-1]))
            b--;
        fields.emplace_back(a, b);
        if (!comma)
            break;
        p = comma + 1;
    }
}

std::string PadField(const std::string& s) {
    std::string out = s;
    if (out.size() < 20)
        out.append(20 - out.size(), ' ');
    return out;
}

std::string FormatFloatField(float f) {
    char buf[64];
    // Left-aligned in 20 columns: 1.5 gives "1.500" followed by 15 blanks.
    snprintf(buf, sizeof(buf), "%-20.3f", (double)f);
    return buf;
}

std::string FormatIntField(int n) {
    char buf[32];
    snprintf(buf, sizeof(buf), "%-20d", n);
    return buf;
}

std::string ExpandPath(const std::string& path, const PATH_VARIABLES& vars) {
    char time[64];
    snprintf(time, sizeof(time), "%04d_%02d_%02d_%02d_%02d_%02d_%03d", vars.now.tm_year + 1900, vars.now.tm_mon + 1,
             vars.now.tm_mday, vars.now.tm_hour, vars.now.tm_min, vars.now.tm_sec, vars.nMilliseconds);
    // %AB% never matches inside %ABDir%, as it needs a '%' right after AB.
    const std::pair<const char*, std::string> table[] = {{"%AB%", vars.exePath},
                                                         {"%ABDir%", vars.exeDir},
                                                         {"%SysDir%", vars.sysDir},
                                                         {"%WinDir%", vars.winDir},
                                                         {"%Time%", time}};
    std::string out = path;
    for (const auto& var : table) {
        size_t n = std::strlen(var.first);
        // After a replacement the search resumes behind the inserted text, so a value that
        // contains the variable name is not expanded again.
        for (size_t pos = 0; (pos = out.find(var.first, pos)) != std::string::npos; pos += var.second.size())
            out.replace(pos, n, var.second);
    }
    return out;
}

std::string HeaderPayload() {
    char buf[64];
    snprintf(buf, sizeof(buf), "Hardware monitoring log v%d.%d ", 1, 6);
    return buf;
}

std::string SourcesPayload(const CQuorvaneMonitoringSourcesList& list) {
    std::string out;
    std::vector<std::string> names;
    for (int i = 0; i < list.GetCount(); i++) {
        std::string name = CleanField(list.GetAt(i)->GetDisplayName(TRUE));
        // A display name met before is written as "#<position>:name", which readers strip, so
        // that the record still names each source once.
        int seen = 0;
        // Case-insensitive count of earlier equal names: with CPU, GPU, cpu the third column is
        // written "#2:cpu".
        for (const std::string& earlier : names)
            if (StrCompareNoCase(earlier.c_str(), name.c_str()) == 0)
                seen++;
        names.push_back(name);
        if (seen)
            name = "#" + std::to_string(i) + ":" + name;
        if (i)
            out += ',';
        out += PadField(name);
    }
    return out;
}

// The group a reader should apply: the user's, else the plug-in's, else none; never the default
// label the source derives, which a replay would take for a group somebody set.
std::string LogGroup(CQuorvaneMonitoringSource* s) {
    if (!s->GetGroupOverride().empty())
        return s->GetGroupOverride();
    if (CQuorvaneMonitoringPlugin* plugin = s->GetPlugin())
        return plugin->GetDesc().record.szGroup;
    return "";
}

std::string SourceDescriptionPayload(CQuorvaneMonitoringSource* s, int nIndex) {
    std::string format = s->GetFormat();
    // Columns are index, units, min limit, max limit, graph divisions, formula, group and format;
    // LoadSession reads fields 1, 2, 3, 6 and 7 back.
    std::string out = FormatIntField(nIndex);
    out += ',' + PadField(CleanField(s->GetUnits()));
    out += ',' + FormatFloatField(s->GetMinLimit(FALSE));
    out += ',' + FormatFloatField(s->GetMaxLimit(FALSE));
    out += ',' + FormatIntField(s->GetGraphDivisions());
    out += ',' + PadField(CleanField(s->GetFormula()));
    out += ',' + PadField(CleanField(LogGroup(s)));
    out += ',' + (format == "%.0f" ? std::string() : PadField(CleanField(format)));
    return out;
}

} // namespace MonitoringLog

using namespace MonitoringLog;

// ---- Line reader ------------------------------------------------------------------------------------

namespace {
constexpr size_t kLineReaderBuffer = 256 * 1024;
}

// A short file gets a buffer its size, so reading one costs no large allocation.
CQuorvaneLogLineReader::CQuorvaneLogLineReader(FILE* f) : m_file(f) {
    // Clamped to 4096 bytes..256 KiB: a 100-byte file gets 4096, a 1 MB file 256 KiB, so a small
    // file fits one fill.
    long long size = GetFileSize();
    m_nCapacity = (size_t)std::clamp<long long>(size + 1, 4096, (long long)kLineReaderBuffer);
    m_buffer.reset(new char[m_nCapacity]);
}

bool CQuorvaneLogLineReader::Seek(long long nOffset) {
    // Buffered bytes and the end flag are dropped, so the next Next reads from the new offset and
    // Tell reports it.
    m_nStart = m_nEnd = 0;
    m_bEof = false;
    m_nPosition = nOffset;
    return m_file && SeekFile(m_file, nOffset, SEEK_SET) == 0;
}

long long CQuorvaneLogLineReader::GetFileSize() {
    if (!m_file)
        return 0;
    long long here = TellFile(m_file);
    SeekFile(m_file, 0, SEEK_END);
    long long size = TellFile(m_file);
    SeekFile(m_file, here, SEEK_SET);
    return size;
}

bool CQuorvaneLogLineReader::Fill() {
    m_nStart = m_nEnd = 0;
    // The end flag stays set until Seek: once fread has returned nothing, no further read is
    // tried.
    if (m_bEof || !m_file)
        return false;
    m_nEnd = fread(m_buffer.get(), 1, m_nCapacity, m_file);
    if (m_nEnd == 0)
        m_bEof = true;
    return m_nEnd > 0;
}

// A line that lies whole in the buffer is returned as a pointer into it. Otherwise its pieces are
// copied into m_long, capped at LOG_MAX_LINE_LENGTH, and the rest is read and dropped. Either
// pointer stays valid only until the next Next or Seek.
bool CQuorvaneLogLineReader::Next(const char*& line, size_t& length) {
    m_long.clear();
    m_bTruncated = false;
    bool spanning = false;
    for (;;) {
        // At the end of the file a last line without a newline is still returned; a file ending in
        // a newline gives no extra empty line.
        if (m_nStart == m_nEnd && !Fill()) {
            if (!spanning)
                return false;
            break;
        }
        const char* b = m_buffer.get() + m_nStart;
        size_t avail = m_nEnd - m_nStart;
        const char* nl = (const char*)memchr(b, '\n', avail);
        size_t take = nl ? (size_t)(nl - b) : avail;
        size_t used = take + (nl ? 1 : 0);
        m_nStart += used;
        // Counts the newline too, so Tell after Next is the offset of the following line.
        m_nPosition += (long long)used;
        if (!spanning && nl) {
            line = b;
            length = take;
            if (length && line[length - 1] == '\r')
                length--;
            return true;
        }
        // Once the cap is reached room is 0, so later pieces are skipped while the loop still
        // looks for the newline.
        size_t room = LOG_MAX_LINE_LENGTH - m_long.size();
        if (take > room) {
            m_long.append(b, room);
            m_bTruncated = true;
        } else {
            m_long.append(b, take);
        }
        spanning = true;
        if (nl)
            break;
    }
    line = m_long.data();
    length = m_long.size();
    // A truncated line keeps its last byte: a CR there lies inside the line and is not its end.
    if (length && line[length - 1] == '\r' && !m_bTruncated)
        length--;
    return true;
}

// ---- Files ------------------------------------------------------------------------------------------

bool CQuorvaneLogFileStdio::Exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && !(st.st_mode & S_IFDIR);
}

bool CQuorvaneLogFileStdio::Open(const std::string& path, bool bAppend) {
    Close();
    // "ab" creates a missing file and never truncates an existing one.
    m_file = fopen(path.c_str(), bAppend ? "ab" : "wb");
    return m_file != nullptr;
}

bool CQuorvaneLogFileStdio::GetSize(unsigned long long& size) {
    if (!m_file || SeekFile(m_file, 0, SEEK_END) != 0)
        return false;
    long long n = TellFile(m_file);
    if (n < 0)
        return false;
    size = (unsigned long long)n;
    return true;
}

bool CQuorvaneLogFileStdio::Append(const char* data, size_t n) {
    // The size before writing is the point a failed write is cut back to.
    unsigned long long before = 0;
    if (!GetSize(before))
        return false;
    // The flush is checked as well, so a write that fails only when flushed is caught here.
    if (fwrite(data, 1, n, m_file) == n && fflush(m_file) == 0)
        return true;
    // Take back a partial line so the file ends with the last complete record.
    clearerr(m_file);
#ifdef _WIN32
    (void)_chsize_s(_fileno(m_file), (long long)before);
#else
    (void)!ftruncate(fileno(m_file), (off_t)before);
#endif
    return false;
}

bool CQuorvaneLogFileStdio::Close() {
    if (!m_file)
        return true;
    bool ok = fclose(m_file) == 0;
    m_file = nullptr;
    return ok;
}

// ---- Writer -----------------------------------------------------------------------------------------

void CQuorvaneMonitoringLogHost::GetLocalTime(struct tm& t, int& nMilliseconds) {
    auto now = std::chrono::system_clock::now();
    LocalTime(std::chrono::system_clock::to_time_t(now), t);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    nMilliseconds = (int)(ms % 1000);
}

void CQuorvaneMonitoringLogHost::GetPathVariables(PATH_VARIABLES& /*vars*/) {}

const char* const CQuorvaneMonitoringLog::DEFAULT_PATH = "%ABDir%\\HardwareMonitoring.hml";

CQuorvaneMonitoringLog::CQuorvaneMonitoringLog(CQuorvaneMonitoringLogHost* lpHost, CQuorvaneLogFile* lpFile)
    : m_lpHost(lpHost ? lpHost : &m_nullHost), m_lpFile(lpFile ? lpFile : &m_stdioFile) {}

void CQuorvaneMonitoringLog::SetSettings(const QV_LOG_SETTINGS& settings) {
    m_settings = settings;
    if (m_settings.path.empty())
        m_settings.path = DEFAULT_PATH;
}

BOOL CQuorvaneMonitoringLog::StartLogSession() {
    if (!m_settings.bEnable || !m_lpSources || m_lpSources->GetCount() == 0)
        return FALSE;
    PATH_VARIABLES vars;
    m_lpHost->GetPathVariables(vars);
    m_lpHost->GetLocalTime(vars.now, vars.nMilliseconds);
    // The path is expanded once per session, so %Time% names one file for every record of the
    // session.
    m_resolvedPath = ExpandPath(m_settings.path, vars);

    // When bRecreate is set, the header opens the file with "wb", so each session starts a new
    // file; the records after it always append.
    WriteLogRecord(&vars.now, LOG_RECORD_HEADER, HeaderPayload(), !m_settings.bRecreate);
    WriteLogRecord(nullptr, LOG_RECORD_HARDWARE, m_lpHost->GetHardwareDescription(), TRUE);
    WriteLogRecord(nullptr, LOG_RECORD_SOURCES, SourcesPayload(*m_lpSources), TRUE);
    for (int i = 0; i < m_lpSources->GetCount(); i++)
        WriteLogRecord(nullptr, LOG_RECORD_SOURCE_DESC, SourceDescriptionPayload(m_lpSources->GetAt(i), i), TRUE);
    // Any of the writes above may have turned logging off through Fail.
    if (!m_settings.bEnable)
        return FALSE;
    m_lpHost->ShowLogStatus("Log session started");
    return TRUE;
}

BOOL CQuorvaneMonitoringLog::Fail(const char* lpMessage) {
    // With bDontStopOnFailure a failed record is lost and logging stays on, so the next record
    // tries again.
    if (m_settings.bDontStopOnFailure)
        return FALSE;
    m_lpHost->ShowLogStatus(lpMessage);
    m_settings.bEnable = FALSE;
    return FALSE;
}

BOOL CQuorvaneMonitoringLog::WriteLogRecord(const struct tm* lpTime, DWORD dwType, const std::string& payload,
                                            BOOL bAppend) {
    if (!m_settings.bEnable)
        return TRUE;
    // Checked before each record other than the header, because the file is opened and closed per
    // record and may be removed in between.
    if (dwType != LOG_RECORD_HEADER && !m_lpFile->Exists(m_resolvedPath)) {
        // A vanished file gets a complete header again, never a lone description or data line.
        if (dwType != LOG_RECORD_DATA)
            return TRUE;
        // Restarting the session expands the path again, so with %Time% this data record lands in
        // a new file behind a fresh header.
        StartLogSession();
        if (!m_settings.bEnable)
            return FALSE;
    }
    struct tm now;
    if (!lpTime) {
        int ms = 0;
        m_lpHost->GetLocalTime(now, ms);
        lpTime = &now;
    }
    std::string line = FormatLine(dwType, *lpTime, payload) + "\r\n";

    if (!m_lpFile->Open(m_resolvedPath, bAppend != FALSE))
        return Fail("Log session terminated due to write failure");
    if (m_settings.dwLimitMB) {
        // In 64 bits: a limit of 4096 MB or more must not wrap to a tiny one.
        unsigned long long size = 0, limit = (unsigned long long)m_settings.dwLimitMB * 1048576ull;
        if (!m_lpFile->GetSize(size)) {
            m_lpFile->Close();
            return Fail("Log session terminated due to write failure");
        }
        // Checked before appending: a file at or just under the limit still takes one more record
        // and may end slightly over it.
        if (size > limit) {
            m_lpFile->Close();
            return Fail("Log session terminated due to log size overflow");
        }
    }
    bool written = m_lpFile->Append(line.data(), line.size());
    // The close is checked as well, since buffered data can still fail to reach the disk there.
    bool closed = m_lpFile->Close();
    if (!written || !closed)
        return Fail("Log session terminated due to write failure");
    return TRUE;
}

void CQuorvaneMonitoringLog::BeginLogging() {
    if (m_settings.bEnable)
        return;
    m_settings.bEnable = TRUE;
    StartLogSession();
}

void CQuorvaneMonitoringLog::EndLogging() {
    if (!m_settings.bEnable)
        return;
    m_settings.bEnable = FALSE;
    m_lpHost->ShowLogStatus("Log session terminated due to user request");
}

// ---- Reader -----------------------------------------------------------------------------------------

bool CQuorvaneMonitoringLogReader::ScanSessions(const char* lpPath, std::vector<QV_LOG_MARK>& marks,
                                                QV_LOG_READ_REPORT* lpReport) {
    marks.clear();
    // False only when the file cannot be opened; marks are cleared first in every case.
    FILE* f = fopen(lpPath, "rb");
    if (!f)
        return false;
    ScanSessions(f, marks, lpReport);
    fclose(f);
    return true;
}

void CQuorvaneMonitoringLogReader::ScanSessions(FILE* f, std::vector<QV_LOG_MARK>& marks,
                                                QV_LOG_READ_REPORT* lpReport) {
    marks.clear();
    CQuorvaneLogLineReader reader(f);
    reader.Seek(0);
    const char* line;
    size_t length;
    // Each line's start offset is taken before the line is read, so a mark's nOffset points at its
    // own line.
    long long offset = reader.Tell();
    QV_LOG_LINE parsed;
    while (reader.Next(line, length)) {
        // Truncated and unparsable lines count as bad; empty ones do not.
        bool ok = !reader.Truncated() && ParseLine(line, length, parsed);
        if (!ok && lpReport && length)
            lpReport->nBadLines++;
        // Only header and hardware records are marked; they are the boundaries of sessions.
        if (ok && (parsed.dwType == LOG_RECORD_HEADER || parsed.dwType == LOG_RECORD_HARDWARE)) {
            QV_LOG_MARK mark;
            mark.dwType = parsed.dwType;
            mark.line.assign(line, length);
            mark.payload = Trim(std::string(parsed.lpPayload, parsed.nPayloadLength));
            mark.time = parsed.time;
            mark.nOffset = offset;
            marks.push_back(std::move(mark));
        }
        offset = reader.Tell();
    }
}

// Every hardware mark becomes an item. The first one after a header is titled by its timestamp and
// the header text; later ones up to the next header are "Subsession", with nParent set to that
// first item. Marks H, W, W, H, W give items with parents -1, 0, -1.
std::vector<QV_LOG_SESSION_ITEM> CQuorvaneMonitoringLogReader::ListSessions(const std::vector<QV_LOG_MARK>& marks) {
    std::vector<QV_LOG_SESSION_ITEM> items;
    std::string title;
    int first = -1;
    for (size_t i = 0; i < marks.size(); i++) {
        const QV_LOG_MARK& m = marks[i];
        if (m.dwType == LOG_RECORD_HEADER) {
            title = m.payload;
            first = -1;
            continue;
        }
        QV_LOG_SESSION_ITEM item;
        // Trim drops the blank left when the title is empty, as for a hardware mark before any
        // header.
        item.title = Trim(FormatTimestamp(m.time) + " " + (first < 0 ? title : std::string("Subsession")));
        item.hardware = m.payload;
        item.nParent = first;
        item.nMark = (int)i;
        if (first < 0)
            first = (int)items.size();
        items.push_back(std::move(item));
    }
    return items;
}

int CQuorvaneMonitoringLogReader::LoadSession(const char* lpPath, const QV_LOG_MARK& mark,
                                              CQuorvaneMonitoringSourcesList& list, QV_LOG_READ_REPORT& report,
                                              PROGRESS progress, void* lpContext) {
    FILE* f = fopen(lpPath, "rb");
    // -1 when the file cannot be opened, the same as for a missing mark.
    if (!f)
        return -1;
    int n = LoadSession(f, mark, list, report, progress, lpContext);
    fclose(f);
    return n;
}

namespace {

// A session names at most this many sources; more is a damaged or hostile file.
constexpr size_t MAX_LOG_SOURCES = 1024;

void SplitNameField(const std::string& field, std::string& name, std::string& nameTemplate) {
    // The field form is "name;template": the first semicolon splits it, and with none the template
    // is empty.
    size_t semi = field.find(';');
    name = Trim(field.substr(0, semi));
    nameTemplate = semi == std::string::npos ? std::string() : Trim(field.substr(semi + 1));
}

// "#%d:" in front of a name kept duplicate names apart when the log was written.
std::string StripNumberPrefix(const std::string& name) {
    // "#12:CPU" gives "CPU"; "#1", "#:CPU" and "#12CPU" come back unchanged.
    if (name.size() < 3 || name[0] != '#')
        return name;
    size_t i = 1;
    while (i < name.size() && name[i] >= '0' && name[i] <= '9')
        i++;
    if (i == 1 || i >= name.size() || name[i] != ':')
        return name;
    return name.substr(i + 1);
}

// A trimmed "%f" field; anything else (N/A, garbage, infinities) is no value.
float ParseValue(const char* p, const char* end) {
    while (p < end && IsBlank(*p))
        p++;
    while (end > p && IsBlank(end[-1]))
        end--;
    size_t n = (size_t)(end - p);
    // Empty, or longer than 63 characters, gives no value, so the copy below always fits with its
    // terminator.
    if (!n || n > 63)
        return MONITORING_NO_VALUE;
    char buf[64];
    memcpy(buf, p, n);
    buf[n] = 0;
    char* stop = nullptr;
    float v = strtof(buf, &stop);
    // strtof takes the longest number prefix, so "1.5 V" still reads 1.5; NaN and infinities are
    // refused.
    if (stop == buf || !std::isfinite(v))
        return MONITORING_NO_VALUE;
    return v;
}

} // namespace

// Returns the number of data records in the session, or -1 when the mark's line is not found. Both
// passes run from just after the mark to the next header or hardware record, and lines that are
// truncated or fail to parse are skipped.
int CQuorvaneMonitoringLogReader::LoadSession(FILE* f, const QV_LOG_MARK& mark, CQuorvaneMonitoringSourcesList& list,
                                              QV_LOG_READ_REPORT& report, PROGRESS progress, void* lpContext) {
    report = QV_LOG_READ_REPORT();
    // Every source the session names reads its settings: one check of the files for all of them.
    CSettingsReadScope settingsScope;
    CQuorvaneLogLineReader reader(f);
    const char* line;
    size_t length;
    if (!reader.Seek(mark.nOffset))
        return -1;
    bool found = false;
    // The mark is found by its exact bytes, searching from its offset on; if the file has changed,
    // the line may be missing and -1 follows.
    while (!found && reader.Next(line, length))
        found = !reader.Truncated() && length == mark.line.size() && memcmp(line, mark.line.data(), length) == 0;
    if (!found)
        return -1;
    const long long start = reader.Tell();

    // First pass: the sources and the number of data records, so histories are sized once and the
    // file's text is never held.
    QV_LOG_LINE parsed;
    std::vector<std::string> fields;
    bool sourcesSeen = false;
    int nRecords = 0;
    while (reader.Next(line, length)) {
        if (reader.Truncated() || !ParseLine(line, length, parsed))
            continue;
        // The next session's boundary ends the pass.
        if (parsed.dwType == LOG_RECORD_HEADER || parsed.dwType == LOG_RECORD_HARDWARE)
            break;
        if (parsed.dwType == LOG_RECORD_SOURCES) {
            sourcesSeen = true;
            SplitFields(parsed.lpPayload, parsed.nPayloadLength, fields);
            // Every sources record may add names; each name is added once, and empty names and
            // columns past MAX_LOG_SOURCES are skipped.
            for (size_t k = 0; k < fields.size() && k < MAX_LOG_SOURCES; k++) {
                std::string name, nameTemplate;
                SplitNameField(fields[k], name, nameTemplate);
                name = StripNumberPrefix(name);
                if (name.empty() || list.FindByName(name.c_str()))
                    continue;
                CQuorvaneMonitoringSource* s = list.AddLogSource(name.c_str(), "");
                s->SetNameTemplate(nameTemplate.c_str());
            }
        } else if ((parsed.dwType == LOG_RECORD_DATA || parsed.dwType == LOG_RECORD_DATA_UNUSED) && sourcesSeen) {
            nRecords++;
        }
    }

    // The history size is set from the counted records, and each history is emptied before the
    // replay.
    list.SetHistorySize(nRecords);
    for (CQuorvaneMonitoringSource* s : list.GetSources())
        s->GetHistory().Clear();
    report.nDataRecords = nRecords;

    // Second pass: replay.
    if (!reader.Seek(start))
        return nRecords;
    std::vector<CQuorvaneMonitoringSource*> bySlot;
    CTimeCache times;
    sourcesSeen = false;
    long long counter = 0;
    int lastPercent = -1;
    while (reader.Next(line, length)) {
        if (reader.Truncated() || !ParseLine(line, length, parsed)) {
            if (length)
                report.nBadLines++;
            continue;
        }
        DWORD type = parsed.dwType;
        if (type == LOG_RECORD_HEADER || type == LOG_RECORD_HARDWARE)
            break;
        if (type == LOG_RECORD_SOURCES) {
            // Each sources record maps the columns afresh: bySlot is emptied before it is sized,
            // so no pointer of the previous mapping survives.
            list.ResetSlots();
            bySlot.assign(0, nullptr);
            SplitFields(parsed.lpPayload, parsed.nPayloadLength, fields);
            size_t n = fields.size() < MAX_LOG_SOURCES ? fields.size() : MAX_LOG_SOURCES;
            // Extra columns count once per record, not once per column.
            if (fields.size() > MAX_LOG_SOURCES)
                report.nIgnored++;
            bySlot.assign(n, nullptr);
            for (size_t k = 0; k < n; k++) {
                std::string name, nameTemplate;
                SplitNameField(fields[k], name, nameTemplate);
                CQuorvaneMonitoringSource* s =
                    name.empty() ? nullptr : list.FindByName(StripNumberPrefix(name).c_str());
                // A source that already has a slot keeps it, so a later column whose name maps to
                // the same source stays unmapped and its values are skipped.
                if (s && s->GetExternalSlot() < 0) {
                    s->SetExternalSlot((int)k);
                    bySlot[k] = s;
                }
            }
            sourcesSeen = true;
        } else if (type == LOG_RECORD_SOURCE_DESC) {
            SplitFields(parsed.lpPayload, parsed.nPayloadLength, fields);
            char* stop = nullptr;
            long index = fields.empty() ? -1 : strtol(fields[0].c_str(), &stop, 10);
            // The index must be a number naming a mapped column; anything else counts as ignored.
            if (fields.empty() || stop == fields[0].c_str() || index < 0 || (size_t)index >= bySlot.size() ||
                !bySlot[(size_t)index]) {
                report.nIgnored++;
                continue;
            }
            CQuorvaneMonitoringSource* s = bySlot[(size_t)index];
            // Fields 1, 2, 3, 6 and 7 carry units, limits, group and format; field 4, graph
            // divisions, is not applied.
            if (fields.size() > 1)
                s->SetUnitsOverride(fields[1].c_str());
            if (fields.size() > 2)
                s->SetDefaultMinOverride(fields[2].c_str());
            if (fields.size() > 3)
                s->SetDefaultMaxOverride(fields[3].c_str());
            // The logged values already went through the formula: it is not set as the default,
            // or the replay would apply it a second time.
            if (fields.size() > 6)
                s->SetGroupOverride(fields[6].c_str());
            if (fields.size() > 7)
                s->SetFormatOverride(fields[7].c_str());
            s->Load(FALSE);
        } else if (type == LOG_RECORD_DATA || type == LOG_RECORD_DATA_UNUSED) {
            if (!sourcesSeen) {
                report.nIgnored++;
                continue;
            }
            // Unused data records push nothing but still advance the progress.
            if (type == LOG_RECORD_DATA) {
                // Cleared first, so a source without a column, or past the end of a short record,
                // gets no value this time.
                for (CQuorvaneMonitoringSource* s : list.GetSources())
                    s->SetPushedValue(MONITORING_NO_VALUE);
                const char* p = parsed.lpPayload;
                const char* end = p + parsed.nPayloadLength;
                // Columns are walked in order: a record with fewer values stops early, and values
                // past the mapped columns are dropped.
                for (size_t k = 0; k < bySlot.size(); k++) {
                    const char* comma = (const char*)memchr(p, ',', (size_t)(end - p));
                    const char* stop = comma ? comma : end;
                    if (bySlot[k])
                        bySlot[k]->SetPushedValue(ParseValue(p, stop));
                    if (!comma)
                        break;
                    p = comma + 1;
                }
                // The cache turns the local log time into time_t seconds, passed on as a DWORD.
                DWORD t = (DWORD)times.Get(parsed.time);
                for (CQuorvaneMonitoringSource* s : list.GetSources())
                    s->Update(t, TRUE, FALSE);
                report.nApplied++;
            }
            // The counter is in hundredths: with 250 records the fifth gives 500 / 250 = 2
            // percent. The callback runs only when the percent changes, and a false answer ends
            // the replay early.
            counter += 100;
            int percent = nRecords ? (int)(counter / nRecords) : 100;
            if (percent != lastPercent) {
                lastPercent = percent;
                if (progress && !progress(lpContext, percent))
                    break;
            }
        } else {
            report.nIgnored++;
        }
    }
    return nRecords;
}

// Rows align the histories at their oldest sample: row i holds sample i of each history, read
// through Get(i - count), so a shorter history leaves its last rows empty. nFirst and nLast are
// clamped to 0..the longest count.
bool CQuorvaneMonitoringLogReader::ExportCsv(const CQuorvaneMonitoringSourcesList& list, FILE* out, int nFirst,
                                             int nLast) {
    auto quote = [](const std::string& s) {
        std::string q = "\"";
        for (char c : s)
            q += c == '"' ? std::string("\"\"") : std::string(1, c);
        return q + "\"";
    };
    std::string header = "Time";
    int count = 0;
    for (CQuorvaneMonitoringSource* s : list.GetSources()) {
        std::string units = s->GetUnits();
        header += ',' + quote(units.empty() ? s->GetDisplayName(TRUE) : s->GetDisplayName(TRUE) + " (" + units + ")");
        if (s->GetHistory().GetCount() > count)
            count = s->GetHistory().GetCount();
    }
    bool ok = fprintf(out, "%s\r\n", header.c_str()) > 0;
    if (nFirst < 0)
        nFirst = 0;
    if (nLast < 0 || nLast > count)
        nLast = count;
    std::string row;
    for (int i = nFirst; ok && i < nLast; i++) {
        row.clear();
        const CQuorvaneMonitoringData* any = nullptr;
        char buf[64];
        for (CQuorvaneMonitoringSource* s : list.GetSources()) {
            const CQuorvaneMonitoringDataBuffer& h = s->GetHistory();
            const CQuorvaneMonitoringData* d = i < h.GetCount() ? h.Get(i - h.GetCount()) : nullptr;
            // The row's time comes from the first source with a sample there; with none, the
            // zeroed struct prints 1900-01-00T00:00:00.
            if (d && !any)
                any = d;
            row += ',';
            // A missing sample, or one with no value, leaves the cell empty.
            if (d && d->m_fValue != MONITORING_NO_VALUE) {
                snprintf(buf, sizeof(buf), "%.3f", (double)d->m_fValue);
                row += buf;
            }
        }
        struct tm t = {};
        if (any)
            LocalTime((time_t)any->m_dwTime, t);
        snprintf(buf, sizeof(buf), "%04d-%02d-%02dT%02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                 t.tm_hour, t.tm_min, t.tm_sec);
        ok = fprintf(out, "%s%s\r\n", buf, row.c_str()) > 0;
    }
    return ok && fflush(out) == 0;
}

bool CQuorvaneMonitoringLogReader::ExportSessionCsv(const char* lpLogPath, int nSession, const char* lpCsvPath,
                                                    std::string& error) {
    std::vector<QV_LOG_MARK> marks;
    if (!ScanSessions(lpLogPath, marks)) {
        error = std::string("Cannot read ") + lpLogPath;
        return false;
    }
    std::vector<QV_LOG_SESSION_ITEM> items = ListSessions(marks);
    // Session numbers count from 1 over the ListSessions items, subsessions included.
    if (nSession < 1 || (size_t)nSession > items.size()) {
        error =
            "The log file holds " + std::to_string(items.size()) + " sessions, not session " + std::to_string(nSession);
        return false;
    }
    CQuorvaneMonitoringSourcesList list;
    QV_LOG_READ_REPORT report;
    if (LoadSession(lpLogPath, marks[(size_t)items[(size_t)nSession - 1].nMark], list, report) < 0) {
        error = "The log file changed while it was read";
        return false;
    }
    FILE* out = fopen(lpCsvPath, "wb");
    if (!out) {
        error = std::string("Cannot create ") + lpCsvPath;
        return false;
    }
    bool ok = ExportCsv(list, out);
    // The fclose result counts too, and a failed export removes the partial CSV.
    ok = fclose(out) == 0 && ok;
    if (!ok) {
        remove(lpCsvPath);
        error = std::string("Cannot write ") + lpCsvPath;
    }
    return ok;
}
