#include "settings/Settings.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "NoCase.h"
#include "TextFile.h"
#include "settings/IniSnapshot.h"
#include "settings/SettingsFiles.h"

const char* const g_lpSharedMemoryProfileSection = "CorvSharedMemory";
const char* const g_lpFallbackGpuIdentifier = "VEN_0000&DEV_0000&SUBSYS_00000000&REV_00&BUS_0&DEV_0&FN_0";

namespace {

// Passed as the private-profile default to tell a missing key from an empty one: no value read
// from a file can contain a line feed.
const char* const kMissingMarker = "\n";

std::string g_settingsRoot;
std::string g_profileFileOverride;
QV_GPU_IDENTIFIER_SOURCE g_gpuIdentifierSource = nullptr;
void* g_gpuIdentifierContext = nullptr;
QV_PROFILE_SECTION_READER g_sharedMemoryReader = nullptr;
void* g_sharedMemoryContext = nullptr;

#define QV_SETTING_ENTRY(id, section, key, type, def) {section, key, QV_SETTING_##type, def, def},
#define QV_SETTING_ENTRY_S(id, section, key, type, def, shipped) {section, key, QV_SETTING_##type, def, shipped},
#define QV_SETTING_Str QV_SETTING_STR
#define QV_SETTING_Int QV_SETTING_INT
#define QV_SETTING_SInt QV_SETTING_SINT
#define QV_SETTING_Hex QV_SETTING_HEX
const QV_SETTING_DESC g_settingsTable[] = {QV_SETTINGS_TABLE(QV_SETTING_ENTRY, QV_SETTING_ENTRY_S)};
#undef QV_SETTING_ENTRY
#undef QV_SETTING_ENTRY_S
static_assert(sizeof(g_settingsTable) / sizeof(g_settingsTable[0]) == static_cast<size_t>(QvSetting::Count));

using settings_files::FILE_STAMP;
using settings_files::StampOf;

std::string ReadPrivateProfile(const char* section, const char* key, const char* def, const std::string& path) {
    return settings_files::ReadValue(section, key, def, path);
}

// The settings pair is read whole, once, and kept until either file changes (size or write time,
// so a change by another process is seen at the next read as before) or this process writes:
// opening and closing a file costs several round trips to the system, start-up reads a few
// thousand keys (every source's section among them) and the monitoring cycle reads some every pass.
std::mutex g_cacheLock;
std::map<std::string, CIniSnapshot> g_cache; // by path
std::string g_cachePaths;
FILE_STAMP g_userStamp, g_mainStamp;
// Advanced whenever the remembered reads are dropped; a typed read remembered under an older
// generation is read again.
uint32_t g_generation = 1;
struct TYPED_READ {
    uint32_t generation = 0;
    int value = 0;
};
TYPED_READ g_typedReads[static_cast<int>(QvSetting::Count)];
// Inside a read scope the files' stamps are checked by the first read only: a pass reads dozens
// of settings, and each check costs two file-system queries.
int g_readScopes = 0;
bool g_scopeVerified = false;
// A scope keeps what it read even from a file written moments ago, and forgets it when it ends.
bool g_scopeUnsettled = false;

// File times advance in steps of a few milliseconds, so two writes of the same size in quick
// succession can leave the same stamp: a file written within the last two seconds is read
// through, and remembered only once it has settled.
BOOL IsSettled(const FILE_STAMP& stamp) {
    if (!stamp.bExists)
        return TRUE;
    uint64_t now = settings_files::Now();
    return now > stamp.qwWriteTime && now - stamp.qwWriteTime > 2 * 10000000ull;
}

// Whether the remembered reads hold; drops them when either file changed. Caller holds the lock.
bool CacheUsable() {
    if (g_readScopes > 0 && g_scopeVerified)
        return true;
    const std::string user = GetUserSettingsPath(), main = GetMainSettingsPath();
    FILE_STAMP userStamp = StampOf(user), mainStamp = StampOf(main);
    bool settled = IsSettled(userStamp) && IsSettled(mainStamp);
    if (!settled && g_readScopes == 0)
        return false;
    if (!(userStamp == g_userStamp) || !(mainStamp == g_mainStamp) ||
        g_cachePaths.size() != user.size() + 1 + main.size() || g_cachePaths.compare(0, user.size(), user) != 0 ||
        g_cachePaths.compare(user.size() + 1, main.size(), main) != 0) {
        g_cache.clear();
        ++g_generation;
        g_userStamp = userStamp;
        g_mainStamp = mainStamp;
        g_cachePaths = user + '|' + main;
    }
    g_scopeVerified = g_readScopes > 0;
    if (!settled)
        g_scopeUnsettled = true;
    return true;
}

void DropCache() {
    g_cache.clear();
    g_cachePaths.clear();
    ++g_generation;
    g_scopeVerified = false;
    g_scopeUnsettled = false;
}

std::string ReadSettingsFile(const char* section, const char* key, const char* def, const std::string& path) {
    // A null section or key asks for a list; those are not per-cycle reads.
    if (!section || !key)
        return ReadPrivateProfile(section, key, def, path);
    std::string value;
    std::lock_guard<std::mutex> lock(g_cacheLock);
    if (!CacheUsable()) {
        CIniSnapshot once;
        once.Parse(settings_files::ReadText(path));
        return once.Find(section, key, value) ? value : std::string(def);
    }
    auto it = g_cache.find(path);
    if (it == g_cache.end()) {
        it = g_cache.emplace(path, CIniSnapshot()).first;
        it->second.Parse(settings_files::ReadText(path));
    }
    return it->second.Find(section, key, value) ? value : std::string(def);
}

void EnsureProfilesFolder() {
    settings_files::CreateFolder(GetSettingsRoot() + "\\Profiles");
}

int ParseInt(const std::string& text, const char* def, DWORD percentBase) {
    DWORD value = 0;
    if (CTextFile::GetValue(text.c_str(), value, percentBase))
        return static_cast<int>(value);
    value = 0;
    if (def && CTextFile::GetValue(def, value, percentBase))
        return static_cast<int>(value);
    return 0;
}

std::string FormatInt(int value, BOOL bSigned) {
    char text[16];
    if (bSigned)
        snprintf(text, sizeof(text), "%d", value);
    else
        snprintf(text, sizeof(text), "%u", static_cast<unsigned>(value));
    return text;
}

} // namespace

void InvalidateSettingsCache() {
    std::lock_guard<std::mutex> lock(g_cacheLock);
    DropCache();
}

CSettingsReadScope::CSettingsReadScope() {
    std::lock_guard<std::mutex> lock(g_cacheLock);
    ++g_readScopes;
}

CSettingsReadScope::~CSettingsReadScope() {
    std::lock_guard<std::mutex> lock(g_cacheLock);
    if (--g_readScopes == 0) {
        if (g_scopeUnsettled)
            DropCache();
        g_scopeVerified = false;
    }
}

void SetSettingsRoot(const char* installDir) {
    InvalidateSettingsCache();
    g_settingsRoot = installDir ? installDir : "";
    while (!g_settingsRoot.empty() && (g_settingsRoot.back() == '\\' || g_settingsRoot.back() == '/'))
        g_settingsRoot.pop_back();
}

std::string GetSettingsRoot() {
    if (g_settingsRoot.empty())
        g_settingsRoot = settings_files::ExecutableFolder();
    return g_settingsRoot;
}

std::string GetMainSettingsPath() {
    return GetSettingsRoot() + "\\Quorvane.cfg";
}
std::string GetUserSettingsPath() {
    return GetSettingsRoot() + "\\Profiles\\Quorvane.cfg";
}

std::string GetSettingString(const char* section, const char* key, const char* def, BOOL bUserFile,
                             BOOL bEmptyIsValue) {
    if (!def)
        def = "";
    if (bEmptyIsValue) {
        if (bUserFile) {
            std::string value = ReadSettingsFile(section, key, kMissingMarker, GetUserSettingsPath());
            if (value != kMissingMarker)
                return value;
        }
        std::string value = ReadSettingsFile(section, key, kMissingMarker, GetMainSettingsPath());
        return value != kMissingMarker ? value : std::string(def);
    }
    if (bUserFile) {
        std::string value = ReadSettingsFile(section, key, "", GetUserSettingsPath());
        if (!value.empty())
            return value;
    }
    std::string value = ReadSettingsFile(section, key, "", GetMainSettingsPath());
    return value.empty() ? std::string(def) : value;
}

int GetSettingInt(const char* section, const char* key, const char* def, DWORD percentBase) {
    return ParseInt(GetSettingString(section, key, def, TRUE, FALSE), def, percentBase);
}

BOOL SetSettingString(const char* section, const char* key, const char* value) {
    const std::string path = GetUserSettingsPath();
    // A save of what the user file already holds changes nothing: skip the copy and replace (the
    // window, monitoring and profile state saved at exit is mostly unchanged, and each write costs
    // a file copy).
    if (section && key && ReadSettingsFile(section, key, kMissingMarker, path) == (value ? value : ""))
        return TRUE;
    EnsureProfilesFolder();
    BOOL written = settings_files::WriteValue(section, key, value ? value : "", path);
    // A failed save leaves the file as it was, so what was read from it still holds; dropped, it
    // would be read again from a file another program may hold locked, and come back as defaults.
    if (written)
        InvalidateSettingsCache();
    return written;
}

BOOL SetSettingInt(const char* section, const char* key, int value, BOOL bSigned) {
    return SetSettingString(section, key, FormatInt(value, bSigned).c_str());
}

BOOL DeleteSetting(const char* section, const char* key) {
    const std::string path = GetUserSettingsPath();
    // Removing from a file that is not there would create it.
    if (!StampOf(path).bExists)
        return TRUE;
    BOOL removed = settings_files::WriteValue(section, key, nullptr, path);
    if (removed)
        InvalidateSettingsCache();
    return removed;
}

const QV_SETTING_DESC& GetSettingDesc(QvSetting id) {
    return g_settingsTable[static_cast<int>(id)];
}
int GetSettingDescCount() {
    return static_cast<int>(QvSetting::Count);
}
const QV_SETTING_DESC& GetSettingDescByIndex(int index) {
    return g_settingsTable[index];
}

std::string GetSettingString(QvSetting id) {
    const QV_SETTING_DESC& desc = GetSettingDesc(id);
    return GetSettingString(desc.lpSection, desc.lpKey, desc.lpDefault, TRUE, FALSE);
}

int GetSettingInt(QvSetting id) {
    const QV_SETTING_DESC& desc = GetSettingDesc(id);
    TYPED_READ& typed = g_typedReads[static_cast<int>(id)];
    uint32_t generation = 0;
    {
        std::lock_guard<std::mutex> lock(g_cacheLock);
        if (CacheUsable()) {
            if (typed.generation == g_generation)
                return typed.value;
            generation = g_generation;
        }
    }
    int value = GetSettingInt(desc.lpSection, desc.lpKey, desc.lpDefault);
    if (generation) {
        // Remembered under the generation it was read in: a change meanwhile makes it stale.
        std::lock_guard<std::mutex> lock(g_cacheLock);
        typed.generation = generation;
        typed.value = value;
    }
    return value;
}

int GetMainSettingInt(QvSetting id) {
    const QV_SETTING_DESC& desc = GetSettingDesc(id);
    return ParseInt(GetSettingString(desc.lpSection, desc.lpKey, desc.lpDefault, FALSE, FALSE), desc.lpDefault, 0);
}

BOOL SetSettingString(QvSetting id, const char* value) {
    const QV_SETTING_DESC& desc = GetSettingDesc(id);
    return SetSettingString(desc.lpSection, desc.lpKey, value);
}

BOOL SetSettingInt(QvSetting id, int value) {
    const QV_SETTING_DESC& desc = GetSettingDesc(id);
    if (desc.type == QV_SETTING_HEX) {
        char text[16];
        snprintf(text, sizeof(text), "%08Xh", static_cast<unsigned>(value));
        return SetSettingString(desc.lpSection, desc.lpKey, text);
    }
    return SetSettingInt(desc.lpSection, desc.lpKey, value, desc.type == QV_SETTING_SINT);
}

BOOL DeleteSetting(QvSetting id) {
    const QV_SETTING_DESC& desc = GetSettingDesc(id);
    return DeleteSetting(desc.lpSection, desc.lpKey);
}

void SetSharedMemoryProfileReader(QV_PROFILE_SECTION_READER reader, void* context) {
    g_sharedMemoryReader = reader;
    g_sharedMemoryContext = context;
}

void SetGpuIdentifierSource(QV_GPU_IDENTIFIER_SOURCE source, void* context) {
    g_gpuIdentifierSource = source;
    g_gpuIdentifierContext = context;
}

std::string GetGpuIdentifier() {
    std::string id;
    if (g_gpuIdentifierSource)
        id = g_gpuIdentifierSource(g_gpuIdentifierContext);
    return id.empty() ? std::string(g_lpFallbackGpuIdentifier) : id;
}

std::string GetProfileFileOverride() {
    return g_profileFileOverride;
}
void SetProfileFileOverride(const char* name) {
    g_profileFileOverride = name ? name : "";
}

CProfileFileOverride::CProfileFileOverride(const char* name) : m_previous(g_profileFileOverride) {
    SetProfileFileOverride(name);
}

CProfileFileOverride::~CProfileFileOverride() {
    g_profileFileOverride = m_previous;
}

std::string GetProfilePath() {
    const std::string& name = g_profileFileOverride.empty() ? GetGpuIdentifier() : g_profileFileOverride;
    return GetSettingsRoot() + "\\Profiles\\" + name + ".cfg";
}

std::string GetProfileString(const char* section, const char* key, const char* def) {
    if (!def)
        def = "";
    if (section && !StrCompareNoCase(section, g_lpSharedMemoryProfileSection)) {
        std::string value;
        if (g_sharedMemoryReader && g_sharedMemoryReader(g_sharedMemoryContext, key, value))
            return value;
        return def;
    }
    std::string value = ReadPrivateProfile(section, key, "", GetProfilePath());
    return value.empty() ? std::string(def) : value;
}

int GetProfileInt(const char* section, const char* key, const char* def, DWORD percentBase) {
    return ParseInt(GetProfileString(section, key, def), def, percentBase);
}

BOOL IsProfileKeyPresent(const char* section, const char* key) {
    return !GetProfileString(section, key, "").empty();
}

BOOL SetProfileString(const char* section, const char* key, const char* value) {
    EnsureProfilesFolder();
    return settings_files::WriteValue(section, key, value ? value : "", GetProfilePath());
}

BOOL SetProfileInt(const char* section, const char* key, int value, BOOL bSigned) {
    return SetProfileString(section, key, FormatInt(value, bSigned).c_str());
}
