/*
 * Reads an INI-style text whose lines come either straight from an open file or from a line cache
 * of heap copies. NextLine hides which source is in use, so Home must be called before each full
 * pass. Headers in square brackets start sections, and anything after a ';' is a comment.
 * ReadSection answers from the section cache once PrecacheSections has built it, from a one-pass
 * map while that cache is being built, and otherwise by rescanning every line. Static helpers
 * split separated fields and parse numbers and numeric ranges from values.
 */
#include "TextFile.h"

#include "NoCase.h"
#include "TokenString.h"

#include <cstring>
#include <string>
#include <unordered_map>
#ifdef _WIN32
#include <share.h>
#endif

namespace {

// fgets reads at most 127 characters per call here, so longer lines are assembled from several
// chunks.
const int kChunkSize = 128;

bool IsWhitespace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The line before its first ';', trimmed, as a range of the line.
void StripRange(const char* line, const char*& begin, const char*& end) {
    // The first ';' anywhere starts the comment, even inside a value: "key = a;b" keeps "key = a".
    const char* comment = strchr(line, ';');
    begin = line;
    end = comment ? comment : line + strlen(line);
    while (begin < end && IsWhitespace(*begin))
        ++begin;
    while (end > begin && IsWhitespace(end[-1]))
        --end;
}

// A header is a line whose first character other than spaces and tabs is '['; its name runs to
// the next ']' or the end. An empty name makes it an ordinary line.
bool HeaderName(const char* begin, const char* end, const char*& name, size_t& length) {
    while (begin < end && (*begin == ' ' || *begin == '\t'))
        ++begin;
    if (begin == end || *begin != '[')
        return false;
    name = ++begin;
    while (begin < end && *begin != ']')
        ++begin;
    length = static_cast<size_t>(begin - name);
    return length > 0;
}

// Where the field after `count` separators starts, or null when text has fewer separators. The
// next field begins one character after the separator's first character.
const char* SkipFields(const char* text, int count, const char* separator) {
    // With a multi-character separator, the rest of it stays at the start of the next field:
    // splitting "a=>b" on "=>" gives ">b" as field 1. An empty separator finds no field past the
    // first.
    for (int i = 0; i < count; ++i) {
        const char* found = *separator ? strstr(text, separator) : nullptr;
        if (!found)
            return nullptr;
        text = found + 1;
    }
    return text;
}

std::string LowerCase(const char* text, size_t length) {
    std::string lower(text, length);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return lower;
}

const char* FieldEnd(const char* field, const char* separator) {
    const char* found = *separator ? strstr(field, separator) : nullptr;
    return found ? found : field + strlen(field);
}

void SetField(CStringLite& out, const char* begin, const char* end, int trim) {
    if (trim) {
        while (begin < end && IsWhitespace(*begin))
            ++begin;
        while (end > begin && IsWhitespace(end[-1]))
            --end;
    }
    out = CStringLite(begin, static_cast<int>(end - begin));
}

} // namespace

CTextFile::CTextFile() : m_pFile(nullptr), m_bLineCache(0), m_bSectionCache(0), m_pLineCursor(nullptr) {}

CTextFile::~CTextFile() {
    Close();
    DestroyCache();
    DestroySectionsCache();
}

// The earlier file and the line cache are dropped first, but the section cache is kept. On Windows
// the file is opened in text mode, and others are denied writes while it stays open.
BOOL CTextFile::Open(const char* path) {
    Close();
    DestroyCache();
    if (!path)
        return FALSE;
#ifdef _WIN32
    m_pFile = _fsopen(path, "rt", _SH_DENYWR);
#else
    m_pFile = fopen(path, "r");
#endif
    return m_pFile != nullptr;
}

void CTextFile::Close() {
    if (m_pFile) {
        fclose(m_pFile);
        m_pFile = nullptr;
    }
}

// Rewinds whichever source NextLine will read: the cached list when a line cache exists, otherwise
// the file.
void CTextFile::Home() {
    if (m_bLineCache)
        m_pLineCursor = m_lines.GetHead();
    else if (m_pFile)
        rewind(m_pFile);
}

// Joins chunks until a line feed or a short chunk: a 300-character line arrives as 127, 127 and 46
// characters plus the line feed, which is dropped. Returns FALSE only when the first fgets already
// fails, so an empty line in the middle still counts as a line.
BOOL CTextFile::ReadFileLine(CStringLite& line) {
    std::string collected;
    bool any = false;
    char chunk[kChunkSize];
    for (;;) {
        if (!fgets(chunk, kChunkSize, m_pFile))
            break;
        any = true;
        size_t length = strlen(chunk);
        if (length > 0 && chunk[length - 1] == '\n') {
            collected.append(chunk, length - 1);
#ifndef _WIN32
            // Text mode on Windows turns CR LF into LF; do the same here.
            if (!collected.empty() && collected.back() == '\r')
                collected.pop_back();
#endif
            break;
        }
        collected.append(chunk, length);
        if (length < static_cast<size_t>(kChunkSize - 1))
            break; // the file's last line, without a line feed
    }
    line = collected.c_str();
    return any;
}

BOOL CTextFile::ReadString(CStringLite& line) {
    line = "";
    if (m_bLineCache) {
        if (!m_pLineCursor)
            return FALSE;
        line = static_cast<const char*>(m_lines.GetNext(m_pLineCursor));
        return TRUE;
    }
    if (!m_pFile)
        return FALSE;
    return ReadFileLine(line);
}

// In cache mode the returned pointer points into the cache and scratch is untouched. When reading
// from a file it points into scratch and lasts only until the next call.
const char* CTextFile::NextLine(CStringLite& scratch) {
    if (m_bLineCache)
        return m_pLineCursor ? static_cast<const char*>(m_lines.GetNext(m_pLineCursor)) : nullptr;
    return ReadString(scratch) ? static_cast<const char*>(scratch) : nullptr;
}

// DestroyCache turns cache mode off first, so Home and ReadString read the file itself. Cache mode
// is turned on and the cursor set to the head only after the last line is read. The file stays
// open.
void CTextFile::Precache() {
    DestroyCache();
    Home();
    CStringLite line;
    while (ReadString(line))
        m_lines.AddTail(CStringLite::AllocateCopy(line));
    m_bLineCache = 1;
    Home();
}

void CTextFile::Precache(const char* text) {
    DestroyCache();
    Home();
    CTokenString tokens;
    for (const char* line = tokens.strtok(text, "\r\n"); line; line = tokens.strtok(nullptr, "\r\n"))
        m_lines.AddTail(CStringLite::AllocateCopy(line));
    m_bLineCache = 1;
    Home();
}

// Frees the copied lines before RemoveAll, because the list frees only its nodes.
void CTextFile::DestroyCache() {
    for (PTR_LIST_NODE* pos = m_lines.GetHead(); pos;)
        CStringLite::FreeCopy(static_cast<char*>(m_lines.GetNext(pos)));
    m_lines.RemoveAll();
    m_pLineCursor = nullptr;
    m_bLineCache = 0;
}

void CTextFile::PrecacheSections() {
    DestroySectionsCache();
    CMultiString names = EnumSections();
    // Every section's text from one pass over the lines, so that the base lookup below costs a
    // map search instead of a rescan of the whole file per section. Lookups still go through the
    // virtual table: a derived class may answer differently.
    std::unordered_map<std::string, std::string> texts;
    ScanSections(texts);
    m_pScannedSections = &texts;
    // A name that occurs twice in the file gets two entries, both holding the text of its last
    // occurrence when the base lookup answers.
    for (const char* name = names.GetFirst(); name; name = names.GetNext()) {
        CStringLite text;
        ReadSection(name, text);
        SECTION_DESC* desc = new SECTION_DESC;
        desc->lpName = CStringLite::AllocateCopy(name);
        desc->lpText = CStringLite::AllocateCopy(text);
        m_sections.AddTail(desc);
    }
    // Cleared before texts goes out of scope, and before the cache flag is set, so later lookups
    // use the list.
    m_pScannedSections = nullptr;
    m_bSectionCache = 1;
}

// The same texts ReadSection builds, for all sections at once, keyed by the lower-cased name.
void CTextFile::ScanSections(std::unordered_map<std::string, std::string>& texts) {
    // Lines before the first header belong to no section and are dropped.
    std::string* current = nullptr;
    CStringLite scratch;
    Home();
    while (const char* line = NextLine(scratch)) {
        const char* begin;
        const char* end;
        StripRange(line, begin, end);
        const char* name;
        size_t length;
        if (HeaderName(begin, end, name, length)) {
            current = &texts[LowerCase(name, length)];
            current->clear(); // a later occurrence replaces an earlier one
        } else if (current) {
            current->append(begin, end);
            *current += '\n';
        }
    }
}

// Frees both copies and the descriptor for each entry, since the list owns none of them.
void CTextFile::DestroySectionsCache() {
    for (PTR_LIST_NODE* pos = m_sections.GetHead(); pos;) {
        SECTION_DESC* desc = static_cast<SECTION_DESC*>(m_sections.GetNext(pos));
        CStringLite::FreeCopy(desc->lpName);
        CStringLite::FreeCopy(desc->lpText);
        delete desc;
    }
    m_sections.RemoveAll();
    m_bSectionCache = 0;
}

CMultiString CTextFile::EnumSections() {
    CMultiString names;
    CStringLite scratch;
    Home();
    while (const char* line = NextLine(scratch)) {
        const char* name;
        size_t length;
        if (HeaderName(line, line + strlen(line), name, length))
            names.Append(CStringLite(name, static_cast<int>(length)));
    }
    return names;
}

BOOL CTextFile::StripComments(CStringLite& line) {
    const char* begin;
    const char* end;
    StripRange(line, begin, end);
    line = CStringLite(begin, static_cast<int>(end - begin));
    return TRUE;
}

// The cached path returns TRUE even when no section matches, and then leaves text untouched. A
// null section matches nothing.
BOOL CTextFile::ReadSection(const char* section, CStringLite& text) {
    if (m_bSectionCache) {
        for (PTR_LIST_NODE* pos = m_sections.GetHead(); pos && section;) {
            SECTION_DESC* desc = static_cast<SECTION_DESC*>(m_sections.GetNext(pos));
            if (!StrCompareNoCase(desc->lpName, section)) {
                text = desc->lpText;
                break;
            }
        }
        return TRUE;
    }

    // Set only while PrecacheSections runs, and looked up with the same lower-casing ScanSections
    // used for its keys.
    if (m_pScannedSections) {
        auto found =
            section ? m_pScannedSections->find(LowerCase(section, strlen(section))) : m_pScannedSections->end();
        text = found == m_pScannedSections->end() ? "" : found->second.c_str();
        return TRUE;
    }

    // Built in one buffer: appending line by line to the string would reallocate every time.
    std::string collected;
    size_t sectionLength = section ? strlen(section) : 0;
    bool inside = false;
    CStringLite scratch;
    Home();
    while (const char* line = NextLine(scratch)) {
        const char* begin;
        const char* end;
        StripRange(line, begin, end);
        const char* name;
        size_t length;
        if (HeaderName(begin, end, name, length)) {
            // Names match case-insensitively and only at full length, so "[Ab]" matches "ab" but
            // "[abc]" does not. A repeated section clears what was collected, so its last
            // occurrence wins.
            inside = section && length == sectionLength && !StrCompareNoCase(name, section, length);
            if (inside)
                collected.clear();
        } else if (inside) {
            // Each line is kept as its comment-stripped, trimmed range plus a line feed: " k = 1 ;
            // note" becomes "k = 1", and a comment-only line becomes an empty line.
            collected.append(begin, end);
            collected += '\n';
        }
    }
    text = collected.c_str();
    return TRUE;
}

// Reads the whole section, then returns the first line whose text before '=' equals key, compared
// case-insensitively; lines without '=' are skipped. The value is only the second field, trimmed:
// "mode = a=b" yields "a". A null key returns FALSE and leaves value unchanged.
BOOL CTextFile::ReadSectionParam(const char* section, const char* key, CStringLite& value) {
    CStringLite text;
    ReadSection(section, text);
    if (!key)
        return FALSE;
    CTokenString lines;
    CStringLite name, found;
    for (const char* line = lines.strtok(text, "\r\n"); line; line = lines.strtok(nullptr, "\r\n")) {
        if (!GetParams(line, name, found, "=", 1))
            continue;
        if (!StrCompareNoCase(name, key)) {
            value = found;
            return TRUE;
        }
    }
    return FALSE;
}

// A null def yields an empty string, because assigning null to a CStringLite empties it.
CStringLite CTextFile::ReadSectionParam(const char* section, const char* key, const char* def) {
    CStringLite value;
    if (!ReadSectionParam(section, key, value))
        value = def;
    return value;
}

// The field index is zero-based: GetParam(1, "a, b ,c", out, ",", 1) sets out to "b". Returns
// FALSE when text has fewer fields, leaving out unchanged.
BOOL CTextFile::GetParam(int index, const char* text, CStringLite& out, const char* separator, int trim) {
    if (!text || !separator || index < 0)
        return FALSE;
    const char* field = SkipFields(text, index, separator);
    if (!field)
        return FALSE;
    SetField(out, field, FieldEnd(field, separator), trim);
    return TRUE;
}

// Copies fields first through last together with their separators; a last of -1 means through the
// end of text. On "a,b,c" with ",", (1, -1) gives "b,c" and (0, 1) gives "a,b". Trimming applies
// only to the ends of the whole span.
BOOL CTextFile::GetParams(int first, int last, const char* text, CStringLite& out, const char* separator, int trim) {
    if (!text || !separator || first < 0 || (last != -1 && last < first))
        return FALSE;
    const char* begin = SkipFields(text, first, separator);
    if (!begin)
        return FALSE;
    const char* end;
    if (last == -1) {
        end = begin + strlen(begin);
    } else {
        const char* lastField = SkipFields(begin, last - first, separator);
        if (!lastField)
            return FALSE;
        end = FieldEnd(lastField, separator);
    }
    SetField(out, begin, end, trim);
    return TRUE;
}

// Fills the outputs only when every field exists, so a short line leaves all of them unchanged.
BOOL CTextFile::GetParams(const char* text, CStringLite& out0, CStringLite& out1, const char* separator, int trim) {
    CStringLite field0, field1;
    if (!GetParam(0, text, field0, separator, trim) || !GetParam(1, text, field1, separator, trim))
        return FALSE;
    out0 = field0;
    out1 = field1;
    return TRUE;
}

BOOL CTextFile::GetParams(const char* text, CStringLite& out0, CStringLite& out1, CStringLite& out2,
                          const char* separator, int trim) {
    CStringLite field0, field1, field2;
    if (!GetParam(0, text, field0, separator, trim) || !GetParam(1, text, field1, separator, trim) ||
        !GetParam(2, text, field2, separator, trim))
        return FALSE;
    out0 = field0;
    out1 = field1;
    out2 = field2;
    return TRUE;
}

// Accepts an optional leading '-', then digits, an optional 'h' or 'H' suffix for hex and an
// optional '%', with no spaces: "1Ah" is 26, and "50%" with a percentBase of 200 is 100.
BOOL CTextFile::GetValue(const char* text, DWORD& value, DWORD percentBase) {
    if (!text)
        return FALSE;
    bool negative = *text == '-';
    if (negative)
        ++text;
    size_t length = strlen(text);
    auto upper = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; };
    if (!length)
        return FALSE;
    bool percent = text[length - 1] == '%';
    // A lone "%", "h" or "-" leaves no digits and fails.
    if (percent && !--length)
        return FALSE;
    bool hex = upper(text[length - 1]) == 'H';
    if (hex && !--length)
        return FALSE;

    const DWORD radix = hex ? 16 : 10;
    DWORD weight = 1;
    value = 0;
    // Runs from the last digit back, multiplying the weight by the radix at each step. All sums
    // wrap as unsigned DWORD arithmetic, and a bad digit returns FALSE after value already holds a
    // partial sum.
    for (size_t i = length; i-- > 0; weight *= radix) {
        char c = upper(text[i]);
        DWORD digit;
        if (c >= '0' && c <= '9')
            digit = static_cast<DWORD>(c - '0');
        else if (hex && c >= 'A' && c <= 'F')
            digit = static_cast<DWORD>(c - 'A' + 10);
        else
            return FALSE;
        value += digit * weight;
    }
    if (percent)
        value = value * percentBase / 100;
    if (negative)
        value = 0u - value;
    return TRUE;
}

// Always returns TRUE. "10-20" gives 10 and 20, "5" gives 5 and 5, and "5-" leaves the top open as
// 0xFFFFFFFF. "-7" reads as 0 to 7, so a minus sign cannot mark a negative bound here. An
// unreadable start becomes 0.
BOOL CTextFile::GetRange(const char* text, DWORD& from, DWORD& to) {
    CStringLite field;
    // A percentage has no base here; 100 reads it as the plain number.
    if (!GetParam(0, text, field, "-", 1) || !GetValue(field, from, 100))
        from = 0;
    if (GetParam(1, text, field, "-", 1)) {
        if (!GetValue(field, to, 100))
            to = 0xFFFFFFFF;
    } else {
        to = from;
    }
    return TRUE;
}

// Ranges are comma-separated and each is trimmed: IsInRange(15, "1-3, 10-20") is TRUE. A range
// whose start exceeds its end matches nothing, and a null ranges gives FALSE.
BOOL CTextFile::IsInRange(DWORD value, const char* ranges) {
    if (!ranges)
        return FALSE;
    // One walk over the fields instead of GetParam per index, which would rescan from the start.
    for (const char* field = ranges; field; field = SkipFields(field, 1, ",")) {
        CStringLite range;
        SetField(range, field, FieldEnd(field, ","), 1);
        DWORD from, to;
        GetRange(range, from, to);
        if (from <= to && from <= value && value <= to)
            return TRUE;
    }
    return FALSE;
}
