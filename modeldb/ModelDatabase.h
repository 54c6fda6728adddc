#pragma once
// The model database: per-model knowledge about graphics cards (allowed controls, ranges,
// defaults, hardware settings) and program-wide values in "Global", from "\Quorvane.dat" plus an
// optional OEM overlay, both INI text stored plain or scrambled. Sections named by a pattern of
// the short hardware string ("?" matches one character) are selected per GPU; the most similar
// section of the highest priority wins, a "Subsection" supplies values its section does not set.
// One process-wide instance; used on the user-interface thread.
#include "WinTypes.h"

#include <map>
#include <string>
#include <vector>

#include "TextFile.h"

// Section that matches every GPU, used when no section matches the selected one.
extern const char* const g_lpAnyModelSection;

struct DAT_MODEL_DESC {
    std::string name;
    std::string subsection;
    int nPriority;
    float fSimilarity;
};

// Cached keys of one section (keys lower-cased; the first line with a key wins).
struct DAT_SECTION_CACHE {
    std::map<std::string, std::string> values;
};

class CQuorvaneDATFile : public CTextFile {
public:
    CQuorvaneDATFile();

    // Reads the database and, when overlayPath names an existing file, the overlay; unscrambles
    // them when needed and runs the integrity test. On failure the object holds nothing.
    BOOL Open(const char* databasePath, const char* overlayPath);
    BOOL IsOpen() const { return m_bOpen; }
    // Opens "\Quorvane.dat" of the settings root with the overlay the "OEM" setting names.
    BOOL OpenInstalled();

    void SelectModel(const char* shortHardwareString);
    const std::string& GetSelectedModel() const { return m_selected; }
    // Matching sections, least similar first.
    const std::vector<DAT_MODEL_DESC>& GetModelList() const { return m_models; }

    BOOL GetSectionValue(const char* section, const char* key, std::string& value);
    std::string GetModelString(const char* key, const char* def);
    // Parsed like settings integers; "%" values are that percentage of percentBase. A value that
    // does not parse gives way to the value it overrides (a less similar section, "Global").
    int GetModelInt(const char* key, const char* def, DWORD percentBase = 0);

    // Tool operations: rewrite a file scrambled / plain in place; a file already in the requested
    // form is left alone. FALSE when the file cannot be read or written.
    static BOOL ScrambleFile(const char* path);
    static BOOL UnscrambleFile(const char* path);

    // "%s\Quorvane.oem" for overlay 0, "%s\Quorvane.oem%d" for overlay N.
    static std::string GetOverlayPath(const char* installDir, int overlay);

private:
    BOOL LoadPart(const char* path, const char* marker, std::string& text);
    DAT_SECTION_CACHE& GetSectionCache(const char* section);
    // The values of a key for the selected model, each overriding the ones before it.
    void GetModelLayers(const char* key, std::vector<std::string>& layers);
    void Reset();

    BOOL m_bOpen;
    std::string m_selected;
    std::vector<DAT_MODEL_DESC> m_models;
    std::vector<std::string> m_sectionNames;
    BOOL m_bSectionsEnumerated;
    std::map<std::string, DAT_SECTION_CACHE> m_cache; // by lower-cased section name
};

// The process-wide database, opened at start-up.
extern CQuorvaneDATFile g_datFile;

// Per-model values of the selected GPU from g_datFile. Before each lookup the database follows
// the source's short hardware string (the hardware layer installs one naming its selected GPU),
// so that every GPU's values come from its own sections whichever code selected it.
std::string GetModelString(const char* key, const char* def);
int GetModelInt(const char* key, const char* def, DWORD percentBase = 0);

typedef std::string (*QV_MODEL_SOURCE)(void* context);
void SetModelSource(QV_MODEL_SOURCE source, void* context);
// The installed source's context (null without one).
void* GetModelSourceContext();
