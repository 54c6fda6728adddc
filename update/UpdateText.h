#pragma once
// The portable half of the update check: the update text the server (or "Update.txt") answers,
// the version comparison and the start-up rate limit. The text is outside input: it is read
// from exactly the bytes given, capped, and a section that does not parse counts as missing.
#include <WinTypes.h>

#include <cstddef>
#include <string>

// Longest update text read from the server or the stand-in file.
constexpr size_t QV_UPDATE_TEXT_MAX_LENGTH = 65535;
// Sections "Update" and "Update1".
constexpr int QV_UPDATE_SECTION_COUNT = 2;

// Versions compare as major * 65536 + minor * 256 + build; minor and build above 255 would
// overlap the next field, so such a version does not parse.
BOOL QvParseProductVersion(const std::string& text, DWORD& packed);
// "%d", non-negative; empty text is 0 (a release).
BOOL QvParseBetaVersion(const std::string& text, int& beta);

struct QV_UPDATE_OFFER {
    BOOL bValid = FALSE;    // "ProductVersion" present and well formed, beta well formed
    std::string strVersion; // the "ProductVersion" text as offered
    DWORD dwVersion = 0;
    int nBeta = 0;
    std::string strURL;
};

struct QV_UPDATE_TEXT {
    QV_UPDATE_OFFER offers[QV_UPDATE_SECTION_COUNT];
};

// INI text: "[Section]" headers and "key=value" lines, names case-insensitive, blanks around
// names and values trimmed, ';' comment lines, the first occurrence of a key wins.
void QvParseUpdateText(const char* data, size_t length, QV_UPDATE_TEXT& text);

enum QV_UPDATE_VERDICT {
    QV_UPDATE_MALFORMED = -1, // the first section is missing or does not parse
    QV_UPDATE_NONE = -2,
    // 0 or 1: the section offering the update
};

// Walks the sections in order; a section that does not parse ends the walk.
int QvFindUpdate(const QV_UPDATE_TEXT& text, DWORD installedVersion, int installedBeta, BOOL bAllowBetas);
// One offer against the installed build.
BOOL QvIsUpdate(DWORD offeredVersion, int offeredBeta, DWORD installedVersion, int installedBeta, BOOL bAllowBetas);

// Start-up rate limit: period 0 never, 1 every start, 2 daily, 3 weekly, 4 monthly, others never.
// A last check of 0 means never checked; a last check in the future skips the check.
BOOL QvIsStartupCheckDue(int period, DWORD lastCheck, DWORD now);

// Substitutes "%s" and "%d" in order from the given arguments ("%%" is a percent sign); other
// conversions are copied as text, so a language pack cannot make the format read past them.
std::string QvFormatMessage(const std::string& format, const char* const* strings, size_t stringCount,
                            const int* numbers, size_t numberCount);

// "http://host[:port]/path" or "https://..."; the port defaults to the scheme's own.
struct QV_UPDATE_URL {
    BOOL bSecure = FALSE;
    std::string strHost;
    WORD wPort = 0;
    std::string strObject; // path and query, at least "/"
};
BOOL QvParseUpdateURL(const std::string& url, QV_UPDATE_URL& parsed);
// Only web pages are opened for the user: the page address comes from outside.
BOOL QvIsWebPageURL(const std::string& url);
