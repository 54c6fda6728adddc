#pragma once
#include "MultiString.h"
#include "PtrListLite.h"
#include "StringLite.h"
#include "TamblinApi.h"
#include "WinTypes.h"

#include <cstdio>
#include <string>
#include <unordered_map>

// Sectioned text ("INI-like"): lines, [section] headers, key=value parameters and ';' comments,
// read from a file or from text the caller already holds. Lookups rescan the lines each time;
// PrecacheSections trades one scan of the lines for many cheap lookups.
//
// ReadSection and both ReadSectionParam are virtual and are always called through the virtual
// table, also from inside the class, so a derived class may replace the section lookup.
class TAMBLIN_API CTextFile {
public:
    CTextFile();
    CTextFile(const CTextFile&) = delete;
    CTextFile& operator=(const CTextFile&) = delete;

    // The section's lines, comments stripped and trimmed, each followed by a line feed. A later
    // occurrence of a section replaces an earlier one. Always TRUE; a missing section gives "".
    virtual BOOL ReadSection(const char* section, CStringLite& text);
    // The value of the first matching key, or a copy of def.
    virtual CStringLite ReadSectionParam(const char* section, const char* key, const char* def);
    // TRUE and value set when the key exists; value is left alone otherwise.
    virtual BOOL ReadSectionParam(const char* section, const char* key, CStringLite& value);
    virtual ~CTextFile();

    // Read-only, text mode; others may read but not write the file while it is open.
    BOOL Open(const char* path);
    void Close();
    void Home();
    BOOL ReadString(CStringLite& line);

    void Precache();
    void Precache(const char* text);
    void DestroyCache();
    void PrecacheSections();
    void DestroySectionsCache();

    CMultiString EnumSections();
    static BOOL StripComments(CStringLite& line);

    // Value parsers used on parameter values throughout the system. Fields are numbered from 0;
    // trim != 0 removes spaces, tabs, CR and LF around the field.
    static BOOL GetParam(int index, const char* text, CStringLite& out, const char* separator, int trim);
    // Fields first..last with their separators; last == -1 runs to the end of text.
    static BOOL GetParams(int first, int last, const char* text, CStringLite& out, const char* separator, int trim);
    static BOOL GetParams(const char* text, CStringLite& out0, CStringLite& out1, const char* separator, int trim);
    static BOOL GetParams(const char* text, CStringLite& out0, CStringLite& out1, CStringLite& out2,
                          const char* separator, int trim);
    // Decimal, or hexadecimal with a trailing 'h', optional leading '-', optional trailing '%'
    // (that percentage of percentBase). 32-bit unsigned arithmetic that wraps.
    static BOOL GetValue(const char* text, DWORD& value, DWORD percentBase);
    // 'from-to', 'from' (to = from), 'from-' (to = 0xFFFFFFFF), '-to' (from = 0).
    static BOOL GetRange(const char* text, DWORD& from, DWORD& to);
    // TRUE when value lies in one of the comma-separated ranges.
    static BOOL IsInRange(DWORD value, const char* ranges);

private:
    struct SECTION_DESC {
        char* lpName;
        char* lpText;
    };

    BOOL ReadFileLine(CStringLite& line);
    // The next line without copying it when it comes from the line cache; null at the end.
    const char* NextLine(CStringLite& scratch);
    void ScanSections(std::unordered_map<std::string, std::string>& texts);

    FILE* m_pFile;
    int m_bLineCache;
    int m_bSectionCache;
    CPtrListLite m_lines;
    CPtrListLite m_sections;
    PTR_LIST_NODE* m_pLineCursor;
    // Set only while PrecacheSections runs: the section texts of its single scan.
    const std::unordered_map<std::string, std::string>* m_pScannedSections = nullptr;
};
