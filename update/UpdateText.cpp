/*
 * Parses an INI-style update text into per-section offers and decides whether an offer is newer
 * than the installed build; it also times startup checks, fills message templates and splits
 * update addresses. QvParseUpdateText collects raw strings from the "Update" and "Update1"
 * sections and validates them into offers. QvFindUpdate then walks the offers in order and returns
 * the first one that QvIsUpdate accepts. Versions are compared as packed DWORDs, so the packing in
 * QvParseProductVersion has to match the installed value's packing.
 */
#include "update/UpdateText.h"

#include <cctype>
#include <cstring>

namespace {

std::string Trim(const char* begin, const char* end) {
    // Leading spaces and tabs are dropped; the trailing pass also drops '\r', so CRLF lines
    // compare like LF lines.
    while (begin < end && (*begin == ' ' || *begin == '\t'))
        begin++;
    while (end > begin && (end[-1] == ' ' || end[-1] == '\t' || end[-1] == '\r'))
        end--;
    return std::string(begin, end);
}

bool EqualNoCase(const std::string& a, const char* b) {
    size_t n = strlen(b);
    if (a.size() != n)
        return false;
    for (size_t i = 0; i < n; i++)
        if (tolower(static_cast<unsigned char>(a[i])) != tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Decimal digits only, capped well below overflow.
bool ParseNumber(const std::string& text, size_t& pos, long limit, long& value) {
    // The limit is checked after each digit, so "1024" with limit 255 fails at 1024. The function
    // returns false when there are no digits at all, and pos is left at the first non-digit.
    size_t start = pos;
    value = 0;
    while (pos < text.size() && isdigit(static_cast<unsigned char>(text[pos]))) {
        value = value * 10 + (text[pos] - '0');
        if (value > limit)
            return false;
        pos++;
    }
    return pos > start;
}

} // namespace

BOOL QvParseProductVersion(const std::string& text, DWORD& packed) {
    long major = 0, minor = 0, build = 0;
    size_t pos = 0;
    // The text must be exactly three dotted numbers with nothing after them, so "4.6" and "4.6.3b"
    // both fail.
    if (!ParseNumber(text, pos, 32767, major) || pos >= text.size() || text[pos++] != '.' ||
        !ParseNumber(text, pos, 255, minor) || pos >= text.size() || text[pos++] != '.' ||
        !ParseNumber(text, pos, 255, build) || pos != text.size())
        return FALSE;
    // "4.6.3" packs to 4*65536 + 6*256 + 3 = 263683. The 32767 cap on the major part keeps the
    // result below 2^31.
    packed = static_cast<DWORD>(major * 65536 + minor * 256 + build);
    return TRUE;
}

BOOL QvParseBetaVersion(const std::string& text, int& beta) {
    beta = 0;
    // No beta text means a release build, beta 0.
    if (text.empty())
        return TRUE;
    size_t pos = 0;
    long value = 0;
    if (!ParseNumber(text, pos, 0x7FFFFFFF, value) || pos != text.size())
        return FALSE;
    beta = static_cast<int>(value);
    return TRUE;
}

void QvParseUpdateText(const char* data, size_t length, QV_UPDATE_TEXT& text) {
    // The result is reset first, so a null input or an empty text yields default offers.
    text = QV_UPDATE_TEXT();
    if (!data)
        return;
    if (length > QV_UPDATE_TEXT_MAX_LENGTH)
        length = QV_UPDATE_TEXT_MAX_LENGTH;
    struct RAW {
        bool version = false, beta = false, url = false;
        std::string strVersion, strBeta, strURL;
    } raw[QV_UPDATE_SECTION_COUNT];
    int section = -1;
    const char* end = data + length;
    for (const char* line = data; line < end;) {
        const char* eol = static_cast<const char*>(memchr(line, '\n', static_cast<size_t>(end - line)));
        if (!eol)
            eol = end;
        // A NUL ends the text for an INI reader too.
        const char* nul = static_cast<const char*>(memchr(line, 0, static_cast<size_t>(eol - line)));
        std::string s = Trim(line, nul ? nul : eol);
        // Moving end to the NUL makes the loop stop after this line, because line passes end.
        if (nul)
            end = nul;
        line = eol + 1;
        if (s.empty() || s[0] == ';')
            continue;
        if (s[0] == '[') {
            size_t close = s.find(']');
            std::string name = close == std::string::npos ? std::string() : Trim(s.data() + 1, s.data() + close);
            // Any other section name sets -1, so its keys are skipped until a recognised header
            // appears.
            section = EqualNoCase(name, "Update") ? 0 : EqualNoCase(name, "Update1") ? 1 : -1;
            continue;
        }
        size_t eq = s.find('=');
        if (section < 0 || eq == std::string::npos)
            continue;
        std::string key = Trim(s.data(), s.data() + eq);
        std::string value = Trim(s.data() + eq + 1, s.data() + s.size());
        RAW& r = raw[section];
        // Only the first occurrence of each key in a section counts; later duplicates are ignored.
        if (EqualNoCase(key, "ProductVersion") && !r.version) {
            r.version = true;
            r.strVersion = value;
        } else if (EqualNoCase(key, "ProductBetaVersion") && !r.beta) {
            r.beta = true;
            r.strBeta = value;
        } else if (EqualNoCase(key, "ProductURL") && !r.url) {
            r.url = true;
            r.strURL = value;
        }
    }
    for (int i = 0; i < QV_UPDATE_SECTION_COUNT; i++) {
        QV_UPDATE_OFFER& offer = text.offers[i];
        offer.strVersion = raw[i].strVersion;
        offer.strURL = raw[i].strURL;
        // A missing or malformed ProductVersion leaves the offer invalid even when its beta and
        // URL are present.
        offer.bValid = QvParseProductVersion(raw[i].strVersion, offer.dwVersion) &&
                       QvParseBetaVersion(raw[i].strBeta, offer.nBeta);
    }
}

BOOL QvIsUpdate(DWORD offeredVersion, int offeredBeta, DWORD installedVersion, int installedBeta, BOOL bAllowBetas) {
    // A newer version counts only if it is a release or betas are allowed. For the same version,
    // an installed beta 2 is superseded by release 0 always, and by beta 3 only with bAllowBetas.
    if (offeredVersion > installedVersion)
        return bAllowBetas || offeredBeta == 0;
    if (offeredVersion == installedVersion && installedBeta != 0) {
        if (offeredBeta == 0)
            return TRUE; // the release after the beta
        return bAllowBetas && offeredBeta > installedBeta;
    }
    return FALSE;
}

int QvFindUpdate(const QV_UPDATE_TEXT& text, DWORD installedVersion, int installedBeta, BOOL bAllowBetas) {
    for (int i = 0; i < QV_UPDATE_SECTION_COUNT; i++) {
        const QV_UPDATE_OFFER& offer = text.offers[i];
        // An invalid first offer marks the whole text malformed, while an invalid later offer just
        // ends the search.
        if (!offer.bValid)
            return i == 0 ? QV_UPDATE_MALFORMED : QV_UPDATE_NONE;
        if (QvIsUpdate(offer.dwVersion, offer.nBeta, installedVersion, installedBeta, bAllowBetas))
            return i;
    }
    return QV_UPDATE_NONE;
}

BOOL QvIsStartupCheckDue(int period, DWORD lastCheck, DWORD now) {
    // Periods 2 to 4 map to one day, one week and 30 days in seconds. Period 1 means every
    // startup.
    static const DWORD intervals[] = {0, 0, 86400, 604800, 2592000};
    if (period < 1 || period > 4)
        return FALSE;
    // A lastCheck of 0 counts as never checked.
    if (lastCheck == 0 || period == 1)
        return TRUE;
    // A last check recorded in the future (the clock moved back) postpones the check instead of
    // underflowing the subtraction.
    if (lastCheck > now)
        return FALSE;
    return now - lastCheck >= intervals[period];
}

std::string QvFormatMessage(const std::string& format, const char* const* strings, size_t stringCount,
                            const int* numbers, size_t numberCount) {
    std::string text;
    size_t s = 0, n = 0;
    for (size_t i = 0; i < format.size(); i++) {
        // %s and %d consume their arguments in order. Once an argument list runs out, further
        // placeholders are copied literally, as is a trailing '%'. A null string inserts nothing.
        if (format[i] == '%' && i + 1 < format.size()) {
            char c = format[i + 1];
            if (c == '%') {
                text += '%';
                i++;
                continue;
            }
            if (c == 's' && s < stringCount) {
                text += strings[s++] ? strings[s - 1] : "";
                i++;
                continue;
            }
            if (c == 'd' && n < numberCount) {
                text += std::to_string(numbers[n++]);
                i++;
                continue;
            }
        }
        text += format[i];
    }
    return text;
}

BOOL QvParseUpdateURL(const std::string& url, QV_UPDATE_URL& parsed) {
    parsed = QV_UPDATE_URL();
    size_t pos;
    // Only an all-lowercase or all-uppercase scheme is accepted, and each scheme sets its default
    // port.
    if (url.compare(0, 7, "http://") == 0 || url.compare(0, 7, "HTTP://") == 0) {
        pos = 7;
        parsed.wPort = 80;
    } else if (url.compare(0, 8, "https://") == 0 || url.compare(0, 8, "HTTPS://") == 0) {
        pos = 8;
        parsed.bSecure = TRUE;
        parsed.wPort = 443;
    } else {
        return FALSE;
    }
    size_t slash = url.find_first_of("/?", pos);
    std::string authority = url.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
    // Credentials in the address are not supported; the proxy ones come from the settings.
    if (authority.find('@') != std::string::npos)
        return FALSE;
    size_t colon = authority.rfind(':');
    // When the host contains ']', the last colon is not split off as a port. A port of 0, above
    // 65535, or with non-digits is rejected.
    if (colon != std::string::npos && authority.find(']') == std::string::npos) {
        std::string port = authority.substr(colon + 1);
        size_t p = 0;
        long value = 0;
        if (!ParseNumber(port, p, 65535, value) || p != port.size() || value == 0)
            return FALSE;
        parsed.wPort = static_cast<WORD>(value);
        authority.resize(colon);
    }
    if (authority.empty())
        return FALSE;
    // Spaces and control characters anywhere in the host reject the address.
    for (char c : authority)
        if (static_cast<unsigned char>(c) <= ' ')
            return FALSE;
    parsed.strHost = authority;
    parsed.strObject = slash == std::string::npos ? "/" : url.substr(slash);
    if (parsed.strObject[0] == '?')
        parsed.strObject.insert(0, "/");
    return TRUE;
}

// Any address that QvParseUpdateURL accepts counts as a web page; the parsed parts are discarded.
BOOL QvIsWebPageURL(const std::string& url) {
    QV_UPDATE_URL parsed;
    return QvParseUpdateURL(url, parsed);
}
