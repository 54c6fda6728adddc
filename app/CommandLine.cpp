/*
 * Turns the program's command line into switches, two plain arguments and an ordered list of
 * hardware access requests. SplitCommandLine breaks a string into tokens. ParseArguments then
 * sends tokens that start with "/" or "-" to ParseSwitch and the rest to ParseParam. ParseSwitch
 * either sets a flag or a number or builds a request through AddRequest. Numbers go through
 * helpers that accept the whole field or nothing, so a malformed number leaves its target
 * unchanged. Two pieces of state link switches: m_dwWidth from "fm" enters later I2C requests, and
 * m_nLastRead joins consecutive reads.
 */
#include "app/CommandLine.h"

#include <cctype>
#include <cstring>

namespace {

bool EqualNoCase(const std::string& a, const char* b) {
    size_t n = std::strlen(b);
    // The length check comes first, so "sg" never equals "s" even though they share a first
    // letter.
    if (a.size() != n)
        return false;
    for (size_t i = 0; i < n; i++)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Non-null rest of sw after a case-insensitive prefix.
const char* AfterPrefix(const std::string& sw, const char* prefix) {
    size_t n = std::strlen(prefix);
    if (sw.size() < n)
        return nullptr;
    for (size_t i = 0; i < n; i++)
        if (std::tolower(static_cast<unsigned char>(sw[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
            return nullptr;
    return sw.c_str() + n;
}

// The whole text is 1 to 8 hexadecimal digits.
bool ParseHex(const std::string& text, DWORD& value) {
    // Eight hex digits is the most a DWORD holds, so the shifts below lose no digits. An empty
    // field fails, so a switch such as "/wr,5" adds nothing.
    if (text.empty() || text.size() > 8)
        return false;
    DWORD v = 0;
    for (char c : text) {
        int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                : (c >= 'a' && c <= 'f')                    ? c - 'a' + 10
                : (c >= 'A' && c <= 'F')                    ? c - 'A' + 10
                                                            : -1;
        if (d < 0)
            return false;
        // Each digit shifts in four bits: "1F" gives 0x1, then 0x1F.
        v = v << 4 | DWORD(d);
    }
    value = v;
    return true;
}

// The whole text is 1 to 9 decimal digits (no sign: no switch takes a negative number).
bool ParseDecimal(const std::string& text, int& value) {
    // Nine digits keep the value below 1,000,000,000, which fits in an int without overflow.
    if (text.empty() || text.size() > 9)
        return false;
    int v = 0;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
        v = v * 10 + (c - '0');
    }
    value = v;
    return true;
}

std::vector<std::string> SplitFields(const char* text) {
    // Starts with one empty field, so "" gives one empty field and "a,,b" gives "a", "" and "b".
    // The count check and ParseHex then reject the empty fields.
    std::vector<std::string> fields(1);
    for (const char* p = text; *p; p++) {
        if (*p == ',')
            fields.emplace_back();
        else
            fields.back() += *p;
    }
    return fields;
}

// Exactly count hexadecimal fields, each within its limit.
bool ParseHexFields(const char* text, size_t count, DWORD* values, const DWORD* limits) {
    std::vector<std::string> fields = SplitFields(text);
    // A field count other than the expected one rejects the whole switch: "/wr100" has no value
    // and adds nothing.
    if (fields.size() != count)
        return false;
    for (size_t i = 0; i < count; i++)
        if (!ParseHex(fields[i], values[i]) || values[i] > limits[i])
            return false;
    return true;
}

void CopyText(char* dest, const std::string& text) {
    // At most MAX_PATH - 1 characters are copied, which leaves room for the terminator; longer
    // texts are cut.
    size_t n = text.size() < MAX_PATH - 1 ? text.size() : MAX_PATH - 1;
    std::memcpy(dest, text.data(), n);
    dest[n] = 0;
}

// As an operation it marks an unknown first letter; as a limit it lets any DWORD through.
const DWORD ANY = 0xFFFFFFFF;
const DWORD BYTE_MAX_VALUE = 0xFF;

} // namespace

// Numbers default to -1 for "not given", except the I2C dump register and the width, which default
// to 0 (the width then sets no width bits).
CQuorvaneCommandLineInfo::CQuorvaneCommandLineInfo()
    : m_bQuietStart(FALSE), m_bMinimized(FALSE), m_bQuit(FALSE), m_bRefresh(FALSE), m_bMessage(FALSE), m_bBackup(FALSE),
      m_bRestore(FALSE), m_bInstall(FALSE), m_bUninstall(FALSE), m_bLanguage(FALSE), m_bCaptureDefaults(FALSE),
      m_bBuildEmulator(FALSE), m_bCompareLocalization(FALSE), m_bMakeResource(FALSE), m_bMakePreview(FALSE),
      m_bCompileSkin(FALSE), m_bDecompileSkin(FALSE), m_bCompileC(FALSE), m_bCompileOC(FALSE), m_bDecompileDC(FALSE),
      m_bEncryptDatabase(FALSE), m_bDecryptDatabase(FALSE), m_bI2CDump(FALSE), m_nClockLimits(-1), m_nI2CDumpBus(-1),
      m_nI2CDumpDevice(-1), m_nI2CDumpRegister(0), m_dwWidth(0), m_nProfile(-1), m_nPropertyPage(-1), m_nLastRead(-1) {}

void CQuorvaneCommandLineInfo::ParseParam(const char* pszParam, BOOL bFlag, BOOL /*bLast*/) {
    if (!pszParam)
        return;
    if (bFlag) {
        ParseSwitch(pszParam);
        return;
    }
    // A plain token: first argument up to the first ",", second up to the second ",".
    std::string token = pszParam;
    // "a,b,c" gives "a" and "b" and drops the third field. Each plain token replaces both
    // arguments, so only the last token counts, and a token without "," clears the second
    // argument.
    size_t first = token.find(',');
    m_strArg1 = token.substr(0, first);
    m_strArg2.clear();
    if (first != std::string::npos) {
        size_t second = token.find(',', first + 1);
        m_strArg2 = token.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
    }
}

void CQuorvaneCommandLineInfo::ParseArguments(const std::vector<std::string>& args) {
    for (size_t i = 0; i < args.size(); i++) {
        const std::string& a = args[i];
        BOOL last = i + 1 == args.size();
        // A bare "/" or "-" becomes an empty switch, which matches nothing.
        if (!a.empty() && (a[0] == '/' || a[0] == '-'))
            ParseParam(a.c_str() + 1, TRUE, last);
        else
            ParseParam(a.c_str(), FALSE, last);
    }
}

void CQuorvaneCommandLineInfo::ParseCommandLine(const char* lpCommandLine) {
    ParseArguments(SplitCommandLine(lpCommandLine));
}

std::vector<std::string> CQuorvaneCommandLineInfo::SplitCommandLine(const char* lpCommandLine) {
    // The C runtime's rules: blanks separate, quotes group, 2n backslashes before a quote give n
    // backslashes and a group toggle, 2n+1 give n and a literal quote; other backslashes are literal.
    std::vector<std::string> args;
    if (!lpCommandLine)
        return args;
    const char* p = lpCommandLine;
    for (;;) {
        while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')
            p++;
        if (!*p)
            break;
        std::string arg;
        bool quoted = false;
        // Example: for a\\\"b, three backslashes before a quote give one backslash and a literal
        // quote, so the result is a\"b. With two backslashes, the result is one backslash, and the
        // quote toggles grouping.
        while (*p && (quoted || (*p != ' ' && *p != '\t' && *p != '\r' && *p != '\n'))) {
            if (*p == '\\') {
                size_t n = 0;
                while (*p == '\\') {
                    n++;
                    p++;
                }
                if (*p == '"') {
                    arg.append(n / 2, '\\');
                    if (n % 2) {
                        arg += '"';
                        p++;
                    }
                } else {
                    arg.append(n, '\\');
                }
            } else if (*p == '"') {
                if (quoted && p[1] == '"') { // "" inside quotes is a literal quote
                    arg += '"';
                    p += 2;
                } else {
                    quoted = !quoted;
                    p++;
                }
            } else {
                arg += *p++;
            }
        }
        // A token of just "" still adds an empty argument, because the quotes toggle grouping
        // twice.
        args.push_back(arg);
    }
    return args;
}

void CQuorvaneCommandLineInfo::AddRequest(DWORD dwAddress, DWORD dwValue, DWORD dwFlags, const char* lpName,
                                          const char* lpParameters) {
    ACCESS_REQUEST_DESC request = {};
    request.dwAddress = dwAddress;
    request.dwValue = dwValue;
    request.dwFlags = dwFlags;
    if (lpName)
        CopyText(request.szName, lpName);
    if (lpParameters)
        CopyText(request.szParameters, lpParameters);
    // Writes and GPU selections end a run of reads; both register and property reads count as
    // reads.
    bool read = !(dwFlags & (ACCESS_REQUEST_FLAG_WRITE | ACCESS_REQUEST_FLAG_SELECT_GPU));
    // Only the last read of a run of reads shows the collected results.
    if (read && m_nLastRead >= 0)
        m_requests[m_nLastRead].dwFlags |= ACCESS_REQUEST_FLAG_QUIET;
    m_requests.push_back(request);
    // Example: for /rr100 /rr104 /wr108,1 /rr10C, the first read becomes quiet when the second
    // arrives. The write then sets m_nLastRead to -1, and the last read starts a new run, so
    // requests 1 and 3 show results.
    m_nLastRead = read ? int(m_requests.size()) - 1 : -1;
}

void CQuorvaneCommandLineInfo::ParseSwitch(const std::string& sw) {
    struct SIMPLE_SWITCH {
        const char* name;
        BOOL CQuorvaneCommandLineInfo::*flag;
    };
    static const SIMPLE_SWITCH simple[] = {
        {"s", &CQuorvaneCommandLineInfo::m_bQuietStart},
        {"m", &CQuorvaneCommandLineInfo::m_bMinimized},
        {"q", &CQuorvaneCommandLineInfo::m_bQuit},
        {"refresh", &CQuorvaneCommandLineInfo::m_bRefresh},
        {"message", &CQuorvaneCommandLineInfo::m_bMessage},
        {"backup", &CQuorvaneCommandLineInfo::m_bBackup},
        {"restore", &CQuorvaneCommandLineInfo::m_bRestore},
        {"i", &CQuorvaneCommandLineInfo::m_bInstall},
        {"u", &CQuorvaneCommandLineInfo::m_bUninstall},
        {"lang", &CQuorvaneCommandLineInfo::m_bLanguage},
        {"cd", &CQuorvaneCommandLineInfo::m_bCaptureDefaults},
        {"be", &CQuorvaneCommandLineInfo::m_bBuildEmulator},
        {"cl", &CQuorvaneCommandLineInfo::m_bCompareLocalization},
        {"mr", &CQuorvaneCommandLineInfo::m_bMakeResource},
        {"mp", &CQuorvaneCommandLineInfo::m_bMakePreview},
        {"cs", &CQuorvaneCommandLineInfo::m_bCompileSkin},
        {"ds", &CQuorvaneCommandLineInfo::m_bDecompileSkin},
        {"c", &CQuorvaneCommandLineInfo::m_bCompileC},
        {"oc", &CQuorvaneCommandLineInfo::m_bCompileOC},
        {"dc", &CQuorvaneCommandLineInfo::m_bDecompileDC},
        {"ed", &CQuorvaneCommandLineInfo::m_bEncryptDatabase},
        {"dd", &CQuorvaneCommandLineInfo::m_bDecryptDatabase},
    };
    // Exact names are tried before any prefix, so "s", "i" and "c" set flags even though longer
    // switches begin with the same letters.
    for (const SIMPLE_SWITCH& s : simple) {
        if (EqualNoCase(sw, s.name)) {
            this->*s.flag = TRUE;
            return;
        }
    }
    if (EqualNoCase(sw, "xcl")) {
        m_nClockLimits = 1;
        return;
    }
    if (EqualNoCase(sw, "rcl")) {
        m_nClockLimits = 0;
        return;
    }
    if (EqualNoCase(sw, "lowpowerprofile")) {
        m_nProfile = 11;
        return;
    }

    const char* rest;
    int n = 0;
    DWORD v[4] = {};
    // A prefix with nothing after it, such as "/profile", changes nothing, because ParseDecimal
    // rejects empty text. Each prefixed switch returns even when its number fails, so it never
    // falls through to the request parsing below.
    if ((rest = AfterPrefix(sw, "propertypage"))) {
        if (ParseDecimal(rest, n) && n < 100)
            m_nPropertyPage = n;
        return;
    }
    if ((rest = AfterPrefix(sw, "profile"))) {
        // Slots 0 to 9 (0 is the tenth) and 11, the low-power profile.
        if (ParseDecimal(rest, n) && (n <= 9 || n == 11))
            m_nProfile = n;
        return;
    }
    if ((rest = AfterPrefix(sw, "i2cd"))) {
        m_bI2CDump = TRUE;
        std::vector<std::string> fields = SplitFields(rest);
        int* targets[3] = {&m_nI2CDumpBus, &m_nI2CDumpDevice, &m_nI2CDumpRegister};
        // Fields that are missing or fail to parse keep their defaults, and so do values above
        // 0xFFFF. "/i2cd1" dumps bus 1, with the default device range and register 0. Fields after
        // the third are ignored.
        for (size_t i = 0; i < fields.size() && i < 3; i++)
            if (ParseHex(fields[i], v[0]) && v[0] <= 0xFFFF)
                *targets[i] = int(v[0]);
        return;
    }
    if ((rest = AfterPrefix(sw, "fm"))) {
        // The width is shifted to bit 16 of later I2C flags: 1, 2 and 4 become
        // ACCESS_REQUEST_FLAG_WIDTH1, WIDTH2 and WIDTH4, and 0 clears the width.
        if (ParseHex(rest, v[0]) && (v[0] == 0 || v[0] == 1 || v[0] == 2 || v[0] == 4))
            m_dwWidth = v[0];
        return;
    }
    if ((rest = AfterPrefix(sw, "sg"))) {
        if (ParseDecimal(rest, n))
            AddRequest(DWORD(n), 0, ACCESS_REQUEST_FLAG_SELECT_GPU, nullptr, nullptr);
        return;
    }
    if (sw.size() < 2)
        return;

    // The first letter picks the operation (r read, w write, a AND, o OR, x XOR) and the second
    // the target (r register, i I2C, p property). The fields follow directly, as in "/wr1F0,FF".
    char kind = char(std::tolower(static_cast<unsigned char>(sw[0])));
    char target = char(std::tolower(static_cast<unsigned char>(sw[1])));
    rest = sw.c_str() + 2;
    DWORD op = kind == 'w'   ? ACCESS_REQUEST_FLAG_WRITE
               : kind == 'a' ? ACCESS_REQUEST_FLAG_WRITE | ACCESS_REQUEST_FLAG_AND
               : kind == 'o' ? ACCESS_REQUEST_FLAG_WRITE | ACCESS_REQUEST_FLAG_OR
               : kind == 'x' ? ACCESS_REQUEST_FLAG_WRITE | ACCESS_REQUEST_FLAG_XOR
               : kind == 'r' ? 0
                             : ANY;
    if (op == ANY)
        return;
    // A read takes only the address fields; a write also takes the value as its last field.
    bool write = op != 0;
    if (target == 'r') {
        static const DWORD limits[2] = {ANY, ANY};
        if (ParseHexFields(rest, write ? 2 : 1, v, limits))
            AddRequest(v[0], write ? v[1] : 0, op, nullptr, nullptr);
    } else if (target == 'i') {
        static const DWORD limits[4] = {BYTE_MAX_VALUE, BYTE_MAX_VALUE, BYTE_MAX_VALUE, ANY};
        // Example: "/wi1,50,0A,3" gives address 0x0001500A and value 3, with any "fm" width in
        // bits 16 and up. Bus, device and register are each limited to 0xFF.
        if (ParseHexFields(rest, write ? 4 : 3, v, limits))
            AddRequest(v[0] << 16 | v[1] << 8 | v[2], write ? v[3] : 0, op | ACCESS_REQUEST_FLAG_I2C | m_dwWidth << 16,
                       nullptr, nullptr);
    } else if (target == 'p' && (kind == 'r' || kind == 'w')) {
        // The name keeps its case; everything after the first "," is the parameter text.
        std::string text = rest;
        size_t comma = text.find(',');
        std::string name = text.substr(0, comma);
        // An empty name, as in "/rp" or "/rp,x", adds nothing.
        if (!name.empty())
            AddRequest(0, 0, op | ACCESS_REQUEST_FLAG_PROPERTY, name.c_str(),
                       comma == std::string::npos ? "" : text.c_str() + comma + 1);
    }
}

BOOL CQuorvaneCommandLineInfo::HasAccessRequests() const {
    // Requests that only select a GPU do not count.
    for (const ACCESS_REQUEST_DESC& r : m_requests)
        if (!(r.dwFlags & ACCESS_REQUEST_FLAG_SELECT_GPU))
            return TRUE;
    return FALSE;
}

int CQuorvaneCommandLineInfo::GetI2CWidth(DWORD dwFlags) {
    // The width bits are tested from the smallest up; with none set, the width is 1.
    return (dwFlags & ACCESS_REQUEST_FLAG_WIDTH1)   ? 1
           : (dwFlags & ACCESS_REQUEST_FLAG_WIDTH2) ? 2
           : (dwFlags & ACCESS_REQUEST_FLAG_WIDTH4) ? 4
                                                    : 1;
}

bool CQuorvaneCommandLineInfo::IsSafeFileName(const std::string& name) {
    // A size of MAX_PATH or more is rejected because it leaves no room for a terminator. Control
    // characters below 0x20 are rejected too.
    if (name.empty() || name == "." || name == ".." || name.size() >= MAX_PATH)
        return false;
    for (char c : name)
        if (c == '\\' || c == '/' || c == ':' || static_cast<unsigned char>(c) < 0x20)
            return false;
    return true;
}
