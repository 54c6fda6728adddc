/*
 * Loads the model database text, optionally followed by an overlay, from files that may be stored
 * plain or scrambled, checks them against the built-in integrity table, and answers per-model
 * setting lookups. Open reads each part through LoadPart, joins them and hands the text to
 * Precache. SelectModel matches a hardware string against section names used as wildcard patterns
 * and ranks the matches by similarity. GetModelLayers then gathers a key's values from Global, the
 * matched subsections and the models, and the getters use the last of them. The free functions at
 * the end work on g_datFile and reselect the model whenever the registered model source reports a
 * different one.
 */
#include "modeldb/ModelDatabase.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "CRC32.h"
#include "NoCase.h"
#include "TokenString.h"
#include "modeldb/DatScramble.h"
#include "settings/Settings.h"

namespace {
// An overlay is optional: only a file that is there has to load.
bool FileExists(const char* path) {
    FILE* file = fopen(path, "rb");
    if (!file)
        return false;
    fclose(file);
    return true;
}
} // namespace

// GetModelLayers reads this section in place of model sections when SelectModel matched nothing.
const char* const g_lpAnyModelSection = "VEN_????&DEV_????&SUBSYS_????????&REV_??";

CQuorvaneDATFile g_datFile;

namespace {

// The cast to unsigned char keeps tolower and toupper defined for bytes above 127.
std::string Lower(const char* text) {
    std::string s = text ? text : "";
    for (char& c : s)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string Upper(const char* text) {
    std::string s = text ? text : "";
    for (char& c : s)
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return s;
}

bool ReadWholeFile(const char* path, std::string& data) {
    data.clear();
    FILE* f = fopen(path, "rb");
    if (!f)
        return false;
    char buffer[65536];
    size_t n;
    // A read error, not the end of the file, makes the result false.
    while ((n = fread(buffer, 1, sizeof(buffer), f)) > 0)
        data.append(buffer, n);
    bool ok = !ferror(f);
    fclose(f);
    return ok;
}

bool WriteWholeFile(const char* path, const std::string& data) {
    FILE* f = fopen(path, "wb");
    if (!f)
        return false;
    bool ok = fwrite(data.data(), 1, data.size(), f) == data.size();
    // fclose's result counts too, since buffered data can still fail to write when the file is
    // closed.
    ok = (fclose(f) == 0) && ok;
    return ok;
}

// Plain database text starts with ";DAT" and plain overlay text with ";OEM"; TransformFile treats
// a file without either as scrambled.
bool HasMarker(const std::string& data) {
    return data.size() >= 4 && (!data.compare(0, 4, ";DAT") || !data.compare(0, 4, ";OEM"));
}

DWORD Crc(const void* data, size_t length) {
    CCRC32 crc;
    return crc.Calc(0, static_cast<const BYTE*>(data), static_cast<DWORD>(length));
}

// A file whose name is in the table must have the listed content.
bool PassesIntegrityTest(const char* path, const std::string& plain) {
    // Keeps what follows the last slash or backslash, so "C:\App\Quorvane.dat" is hashed as
    // "quorvane.dat".
    const char* name = path;
    for (const char* p = path; *p; p++)
        if (*p == '\\' || *p == '/')
            name = p + 1;
    std::string lower = Lower(name);
    DWORD nameCrc = Crc(lower.data(), lower.size());
    // Bounded by both the count and the array size; the first matching name decides, and a name
    // not in the table passes.
    for (int i = 0; i < g_datIntegrityCount && i < QV_DAT_INTEGRITY_MAX; i++)
        if (g_datIntegrityTable[i].nameCrc == nameCrc)
            return g_datIntegrityTable[i].contentCrc == Crc(plain.data(), plain.size());
    return true;
}

BOOL TransformFile(const char* path, bool wantPlain) {
    std::string data;
    if (!ReadWholeFile(path, data))
        return FALSE;
    // A file already in the wanted form is not rewritten; since scrambling is its own inverse, one
    // call serves both directions.
    if (HasMarker(data) == wantPlain)
        return TRUE;
    QvScrambleBytes(reinterpret_cast<unsigned char*>(data.data()), data.size());
    return WriteWholeFile(path, data) ? TRUE : FALSE;
}

} // namespace

CQuorvaneDATFile::CQuorvaneDATFile() : m_bOpen(FALSE), m_bSectionsEnumerated(FALSE) {}

// After Reset, m_bOpen is FALSE, so GetSectionValue fails for every key until an Open succeeds.
void CQuorvaneDATFile::Reset() {
    DestroyCache();
    DestroySectionsCache();
    m_bOpen = FALSE;
    m_selected.clear();
    m_models.clear();
    m_sectionNames.clear();
    m_bSectionsEnumerated = FALSE;
    m_cache.clear();
}

// A file not starting with the marker is unscrambled once and must then start with it; an empty or
// unreadable file fails. The integrity check always sees the plain text.
BOOL CQuorvaneDATFile::LoadPart(const char* path, const char* marker, std::string& text) {
    if (!ReadWholeFile(path, text) || text.empty())
        return FALSE;
    if (text.compare(0, 4, marker) != 0)
        QvScrambleBytes(reinterpret_cast<unsigned char*>(text.data()), text.size());
    if (text.size() < 4 || text.compare(0, 4, marker) != 0)
        return FALSE;
    return PassesIntegrityTest(path, text) ? TRUE : FALSE;
}

BOOL CQuorvaneDATFile::Open(const char* databasePath, const char* overlayPath) {
    Reset();
    std::string text;
    // The database itself is required.
    if (!databasePath || !LoadPart(databasePath, ";DAT", text))
        return FALSE;
    // The overlay is optional, but a present overlay that fails to load fails the whole Open,
    // leaving the file closed.
    if (overlayPath && *overlayPath && FileExists(overlayPath)) {
        std::string overlay;
        if (!LoadPart(overlayPath, ";OEM", overlay))
            return FALSE;
        // The newline keeps the overlay's first line from joining the database's last.
        text += "\n";
        text += overlay;
    }
    Precache(text.c_str());
    m_bOpen = TRUE;
    return TRUE;
}

BOOL CQuorvaneDATFile::OpenInstalled() {
    std::string root = GetSettingsRoot();
    std::string overlay = GetOverlayPath(root.c_str(), GetSettingInt(QvSetting::OEM));
    return Open((root + "\\Quorvane.dat").c_str(), overlay.c_str());
}

void CQuorvaneDATFile::SelectModel(const char* shortHardwareString) {
    m_selected = shortHardwareString ? shortHardwareString : "";
    m_models.clear();
    // The section list is built once per Open, since Reset clears the flag.
    if (!m_bSectionsEnumerated) {
        // Names once each: an overlay section of the same name replaces the database's.
        CMultiString names = EnumSections();
        for (const char* name = names.GetFirst(); name; name = names.GetNext()) {
            bool seen = false;
            for (const std::string& known : m_sectionNames)
                if (!StrCompareNoCase(known.c_str(), name))
                    seen = true;
            if (!seen)
                m_sectionNames.push_back(name);
        }
        m_bSectionsEnumerated = TRUE;
    }
    // Both sides are upper-cased so matching ignores case; '?' in a section name is passed as the
    // wildcard character.
    std::string selected = Upper(m_selected.c_str());
    for (const std::string& name : m_sectionNames) {
        std::string pattern = Upper(name.c_str());
        if (pattern.empty() || CStringLite::CompareWithWildcard(pattern.c_str(), selected.c_str(), '?') != 0)
            continue;
        DAT_MODEL_DESC model;
        model.name = name;
        std::string value;
        model.nPriority = GetSectionValue(name.c_str(), "Priority", value) ? atoi(value.c_str()) : 0;
        model.subsection = GetSectionValue(name.c_str(), "Subsection", value) ? value : std::string();
        size_t same = 0;
        for (size_t i = 0; i < pattern.size(); i++)
            if (pattern[i] == selected[i])
                same++;
        model.fSimilarity = static_cast<float>(same) / static_cast<float>(pattern.size());
        auto it = m_models.begin();
        // Inserting after every entry of lower or equal similarity keeps the list ascending, with
        // ties in section order, so the closest match comes last.
        while (it != m_models.end() && it->fSimilarity <= model.fSimilarity)
            ++it;
        m_models.insert(it, model);
    }
}

DAT_SECTION_CACHE& CQuorvaneDATFile::GetSectionCache(const char* section) {
    // Each section is parsed once, on first use, under its lower-case name; keys are lower-cased
    // too, and emplace keeps the first of duplicate keys.
    std::string id = Lower(section);
    auto found = m_cache.find(id);
    if (found != m_cache.end())
        return found->second;
    DAT_SECTION_CACHE& cache = m_cache[id];
    CStringLite text;
    ReadSection(section, text);
    CTokenString tokens;
    for (char* line = tokens.strtok(text, "\r\n"); line; line = tokens.strtok(nullptr, "\r\n")) {
        CStringLite key, value;
        if (!CTextFile::GetParams(line, key, value, "=", 1))
            continue;
        cache.values.emplace(Lower(key), std::string(value));
    }
    return cache;
}

BOOL CQuorvaneDATFile::GetSectionValue(const char* section, const char* key, std::string& value) {
    // Fails while no database is open or when section or key is null.
    if (!m_bOpen || !section || !key)
        return FALSE;
    DAT_SECTION_CACHE& cache = GetSectionCache(section);
    auto it = cache.values.find(Lower(key));
    if (it == cache.values.end())
        return FALSE;
    value = it->second;
    return TRUE;
}

void CQuorvaneDATFile::GetModelLayers(const char* key, std::vector<std::string>& layers) {
    layers.clear();
    std::string value;
    if (GetSectionValue("Global", key, value))
        layers.push_back(value);
    // With no matched model only Global and the any-model section are consulted.
    if (m_models.empty()) {
        if (GetSectionValue(g_lpAnyModelSection, key, value))
            layers.push_back(value);
        return;
    }
    // The list ascends by similarity, not priority: a model is skipped only if its priority is
    // below the highest seen so far, so priorities 0, 2, 1 in list order add layers for the first
    // two. A subsection's value is added before its model's own, which then overrides it.
    int highest = 0;
    for (const DAT_MODEL_DESC& model : m_models) {
        if (model.nPriority < highest)
            continue;
        highest = model.nPriority;
        if (!model.subsection.empty() && GetSectionValue(model.subsection.c_str(), key, value))
            layers.push_back(value);
        if (GetSectionValue(model.name.c_str(), key, value))
            layers.push_back(value);
    }
}

std::string CQuorvaneDATFile::GetModelString(const char* key, const char* def) {
    std::vector<std::string> layers;
    GetModelLayers(key, layers);
    // The last layer is the most specific; with none, def or an empty string is returned.
    return layers.empty() ? std::string(def ? def : "") : layers.back();
}

int CQuorvaneDATFile::GetModelInt(const char* key, const char* def, DWORD percentBase) {
    // A value that does not parse gives way to the one it overrides, then to the default.
    std::vector<std::string> layers;
    GetModelLayers(key, layers);
    DWORD value = 0;
    for (auto it = layers.rbegin(); it != layers.rend(); ++it)
        if (CTextFile::GetValue(it->c_str(), value, percentBase))
            return static_cast<int>(value);
    value = 0;
    if (def && CTextFile::GetValue(def, value, percentBase))
        return static_cast<int>(value);
    // Zero when neither a layer nor the default parses.
    return 0;
}

// A file already scrambled is left as it is.
BOOL CQuorvaneDATFile::ScrambleFile(const char* path) {
    return TransformFile(path, false);
}
// A file already plain is left as it is.
BOOL CQuorvaneDATFile::UnscrambleFile(const char* path) {
    return TransformFile(path, true);
}

std::string CQuorvaneDATFile::GetOverlayPath(const char* installDir, int overlay) {
    char path[MAX_PATH + 32];
    // Overlay 0 or below gives "Quorvane.oem", overlay 2 gives "Quorvane.oem2"; snprintf cuts a
    // longer path to the buffer.
    if (overlay <= 0)
        snprintf(path, sizeof(path), "%s\\Quorvane.oem", installDir);
    else
        snprintf(path, sizeof(path), "%s\\Quorvane.oem%d", installDir, overlay);
    return path;
}

namespace {
QV_MODEL_SOURCE g_modelSource = nullptr;
void* g_modelSourceContext = nullptr;

// Reselects only when the reported model differs, so the section ranking is not redone on every
// lookup; with no source the current selection stays.
void FollowModelSource() {
    if (!g_modelSource)
        return;
    std::string model = g_modelSource(g_modelSourceContext);
    if (model != g_datFile.GetSelectedModel())
        g_datFile.SelectModel(model.c_str());
}
} // namespace

void SetModelSource(QV_MODEL_SOURCE source, void* context) {
    g_modelSource = source;
    // The context is kept only together with a source.
    g_modelSourceContext = source ? context : nullptr;
}

void* GetModelSourceContext() {
    return g_modelSourceContext;
}

std::string GetModelString(const char* key, const char* def) {
    FollowModelSource();
    return g_datFile.GetModelString(key, def);
}

int GetModelInt(const char* key, const char* def, DWORD percentBase) {
    FollowModelSource();
    return g_datFile.GetModelInt(key, def, percentBase);
}
