#pragma once
// Settings access: the settings file pair, the GPU profile files and the profile slot files, all
// INI text read and written through the private-profile functions. Reads of the settings pair are
// remembered until either file changes on disk or this process writes it, so another process's
// change is still seen at the next read; the profile files are read on every access.
//
//   <root>\Quorvane.cfg             main settings file, shipped, never written
//   <root>\Profiles\Quorvane.cfg    user settings file, read first, target of every write
//   <root>\Profiles\<GPU id>.cfg    GPU profile file of the selected GPU
//   <root>\Profiles\<slot>.cfg      profile slot file (through CProfileFileOverride)
//
// All calls run on the user-interface thread.
#include "WinTypes.h"

#include <string>

#include "settings/SettingsTable.h"

// The win.ini functions of <windows.h> carry these names; nothing here uses them.
#ifdef _WIN32
#undef GetProfileString
#undef GetProfileInt
#endif

// The folder every settings path is built from. Defaults to the folder of the running
// executable; tests point it at a temporary installation folder.
void SetSettingsRoot(const char* installDir);
std::string GetSettingsRoot();
// Forgets the remembered reads of the settings pair; for code that writes the files other than
// through the setters below.
void InvalidateSettingsCache();

// While one lives, the settings pair's stamps are checked by the first read only, so that the
// many reads of one monitoring pass or one paint cost one check; this process's own writes still
// take effect at once. Scopes nest.
class CSettingsReadScope {
public:
    CSettingsReadScope();
    ~CSettingsReadScope();
    CSettingsReadScope(const CSettingsReadScope&) = delete;
    CSettingsReadScope& operator=(const CSettingsReadScope&) = delete;
};

// Settings file pair by section and key: only for the families of keys whose section or name is
// made at run time ("Source <name>" sections, "OSDLayout<N>", a plug-in's switch in "Monitoring",
// a fan's curve record). Every fixed key is declared in the settings table and read through it
// (below), so that its default lives in one place.
// With bUserFile the user file is read first, else only the main file. Without bEmptyIsValue an
// empty value counts as absent; with it, only a missing key does.
std::string GetSettingString(const char* section, const char* key, const char* def, BOOL bUserFile = TRUE,
                             BOOL bEmptyIsValue = FALSE);
// The text parsed as decimal or "h"-suffixed hexadecimal; "%" values are that percentage of
// percentBase. Unparsable text falls back to the parsed default, then to 0.
int GetSettingInt(const char* section, const char* key, const char* def, DWORD percentBase = 0);
BOOL SetSettingString(const char* section, const char* key, const char* value);
BOOL SetSettingInt(const char* section, const char* key, int value, BOOL bSigned = FALSE);
// Removes a key (or, with a null key, the whole section) from the user file, so that the main
// file's value shows through again. Without a user file there is nothing to remove: TRUE.
BOOL DeleteSetting(const char* section, const char* key);

// Typed access through the settings table.
enum class QvSetting : int {
#define QV_SETTING_ID(id, section, key, type, def) id,
#define QV_SETTING_ID_S(id, section, key, type, def, shipped) id,
    QV_SETTINGS_TABLE(QV_SETTING_ID, QV_SETTING_ID_S)
#undef QV_SETTING_ID
#undef QV_SETTING_ID_S
        Count
};

enum QV_SETTING_TYPE { QV_SETTING_STR, QV_SETTING_INT, QV_SETTING_SINT, QV_SETTING_HEX };

struct QV_SETTING_DESC {
    const char* lpSection;
    const char* lpKey;
    QV_SETTING_TYPE type;
    const char* lpDefault;
    const char* lpShipped; // the value of the shipped Quorvane.cfg
};

const QV_SETTING_DESC& GetSettingDesc(QvSetting id);
int GetSettingDescCount();
const QV_SETTING_DESC& GetSettingDescByIndex(int index);

std::string GetSettingString(QvSetting id);
int GetSettingInt(QvSetting id);
// The main (shipped) file alone, for settings the user file does not override.
int GetMainSettingInt(QvSetting id);
BOOL SetSettingString(QvSetting id, const char* value);
// Written in the entry's own form: "%u", "%d" or "%08Xh".
BOOL SetSettingInt(QvSetting id, int value);
BOOL DeleteSetting(QvSetting id);

// GPU profile file of the selected GPU (or of the profile file override). An empty value reads
// as absent and gives the default.
std::string GetProfileString(const char* section, const char* key, const char* def);
int GetProfileInt(const char* section, const char* key, const char* def, DWORD percentBase = 0);
BOOL IsProfileKeyPresent(const char* section, const char* key);
// Writing an empty value keeps the key with an empty value.
BOOL SetProfileString(const char* section, const char* key, const char* value);
BOOL SetProfileInt(const char* section, const char* key, int value, BOOL bSigned = FALSE);

// The section "CorvSharedMemory" is not a file section: it is answered by the control shared
// memory, which installs its reader here. Without a reader (the memory is disabled, or holds no
// valid request) every key gives the caller's default.
typedef BOOL (*QV_PROFILE_SECTION_READER)(void* context, const char* key, std::string& value);
void SetSharedMemoryProfileReader(QV_PROFILE_SECTION_READER reader, void* context);
extern const char* const g_lpSharedMemoryProfileSection;

// GPU identifier of the selected GPU, the name of its profile file. The hardware layer installs
// the source; an empty answer (or none) gives the fallback identifier.
typedef std::string (*QV_GPU_IDENTIFIER_SOURCE)(void* context);
void SetGpuIdentifierSource(QV_GPU_IDENTIFIER_SOURCE source, void* context);
std::string GetGpuIdentifier();
extern const char* const g_lpFallbackGpuIdentifier;

// The profile file override replaces the GPU identifier in the profile file path while set.
std::string GetProfileFileOverride();
void SetProfileFileOverride(const char* name);

// Sets the override for one scope and restores the previous one on every path out of it.
class CProfileFileOverride {
public:
    explicit CProfileFileOverride(const char* name);
    CProfileFileOverride(const CProfileFileOverride&) = delete;
    CProfileFileOverride& operator=(const CProfileFileOverride&) = delete;
    ~CProfileFileOverride();

private:
    std::string m_previous;
};

// Paths, for the code that needs the files themselves.
std::string GetMainSettingsPath();
std::string GetUserSettingsPath();
std::string GetProfilePath(); // current GPU profile file (override honoured)
