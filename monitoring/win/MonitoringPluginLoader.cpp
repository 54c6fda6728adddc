/*
 * Finds monitoring plug-in DLLs in the plug-ins folder, loads each enabled one and reads its
 * source records, and binds one source of a plug-in for polling. Scan produces one descriptor per
 * source, or one per DLL for whole-plug-in listings. It reuses g_tested results while a file's
 * size and write time are unchanged. ScanForSources writes any refusals to PlugIns.log.
 * CQuorvaneMonitoringPluginWin::Load resolves the exports again for its own descriptor, and Unload
 * calls Uninit before freeing the library. Install registers the scanner and the plug-in factory
 * with the plug-ins list.
 */
#include "monitoring/win/MonitoringPluginLoader.h"

#include "monitoring/MonitoringPluginsList.h"
#include "settings/Settings.h"
#include "win/WinHandles.h"

#include <cstring>
#include <io.h>
#include <map>

namespace {

// Set by SetFolder; when empty, GetFolder uses the default folder beside the executable.
std::string g_folder;

// The sources each enabled plug-in offered when it was last tested, by full path (lower case).
struct TESTED_PLUGIN {
    FILETIME written;
    DWORD size;
    std::vector<MONITORING_PLUGIN_DESC> descs;
};
// Keyed by LowerPath, so paths that differ only in letter case share one entry.
std::map<std::string, TESTED_PLUGIN> g_tested;

std::string LowerPath(std::string path) {
    // The unsigned char cast keeps tolower defined for bytes above 127.
    for (char& c : path)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return path;
}

std::string ExeFolder() {
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    // A truncated or failed module path gives an empty string, so the folder is empty too.
    std::string s(path, n < MAX_PATH ? n : 0);
    return s.substr(0, s.find_last_of("\\/"));
}

std::string FileName(const std::string& path) {
    size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Exports are looked up by name and called with the signature the plug-in interface fixes.
template <class T> T Resolve(HMODULE module, const char* name) {
    // Casting through void* turns the FARPROC into the export's function pointer type; a missing
    // export yields null.
    return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// A library whose exports were resolved; FreeLibrary on every way out.
struct LOADED_PLUGIN {
    CAutoModule module;
    MONITORING_PLUGIN_GET_SOURCES_NUM getSourcesNum = nullptr;
    MONITORING_PLUGIN_GET_SOURCE_DESC getSourceDesc = nullptr;
    MONITORING_PLUGIN_GET_SOURCE_DATA getSourceData = nullptr;
    MONITORING_PLUGIN_SETUP_SOURCE setupSource = nullptr;
    // Empty on success, else why the plug-in is refused.
    std::string Load(const char* path) {
        // No error boxes from the loader for a broken or foreign DLL.
        UINT mode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
        // LOAD_WITH_ALTERED_SEARCH_PATH makes the DLL's own folder the first place searched for
        // its dependencies; the previous error mode is restored right after.
        module.Reset(LoadLibraryExA(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
        SetErrorMode(mode);
        if (!module.IsValid())
            return "does not load (error " + std::to_string(GetLastError()) + ")";
        getSourcesNum = Resolve<MONITORING_PLUGIN_GET_SOURCES_NUM>(module.Get(), "GetSourcesNum");
        getSourceDesc = Resolve<MONITORING_PLUGIN_GET_SOURCE_DESC>(module.Get(), "GetSourceDesc");
        getSourceData = Resolve<MONITORING_PLUGIN_GET_SOURCE_DATA>(module.Get(), "GetSourceData");
        setupSource = Resolve<MONITORING_PLUGIN_SETUP_SOURCE>(module.Get(), "SetupSource");
        // SetupSource is optional, so only the other three exports can cause a refusal.
        const char* missing = !getSourcesNum   ? "GetSourcesNum"
                              : !getSourceDesc ? "GetSourceDesc"
                              : !getSourceData ? "GetSourceData"
                                               : nullptr;
        if (missing)
            return std::string("lacks the export ") + missing;
        return "";
    }
    // Calling SetupSource with a null parent only asks whether that index has a settings dialog.
    BOOL HasSetup(DWORD index) { return setupSource && setupSource(index, nullptr); }
};

// Fills record for source index; empty on success, else why the source is refused.
std::string ReadRecord(MONITORING_PLUGIN_GET_SOURCE_DESC getSourceDesc, DWORD index,
                       MONITORING_PLUGIN_SOURCE_DESC& record) {
    memset(&record, 0, sizeof(record));
    // The version is set before the call so the plug-in knows which record layout to fill.
    record.dwVersion = MONITORING_PLUGIN_RECORD_VERSION;
    if (!getSourceDesc(index, &record))
        return "GetSourceDesc failed";
    char* texts[] = {record.szName,         record.szUnits,         record.szFormat,    record.szGroup,
                     record.szNameTemplate, record.szGroupTemplate, record.szTextTable, record.szAlarmDefaults};
    // Each text field is treated as 260 bytes. A field without a terminator refuses the record,
    // but every field is still cut at byte 259 so later reads stay inside it.
    bool terminated = true;
    for (char* t : texts)
        if (!memchr(t, 0, 260))
            terminated = false;
    for (char* t : texts)
        t[259] = 0;
    if (!terminated)
        return "record with an unterminated text";
    if (!record.szName[0])
        return "record without a source name";
    // A leading '*' marks a refusal that still keeps the record. For example, a format with two
    // conversions is cleared and returns "*format ...". Scan then logs the message without the '*'
    // and still adds the source, which uses the default format.
    if (record.szFormat[0] && !IsValidPluginFormat(record.szFormat)) {
        std::string refused = record.szFormat;
        record.szFormat[0] = 0;
        return "*format \"" + refused + "\" is not one number conversion; the default is used";
    }
    return "";
}

void ScanForSources(std::vector<MONITORING_PLUGIN_DESC>& descs, BOOL bTest) {
    std::vector<std::string> refusals;
    CQuorvaneMonitoringPluginLoader::Scan(descs, FALSE, &refusals, bTest);
    if (refusals.empty())
        return;
    // The log is rewritten only when a scan refused something, so an older log stays until the
    // next refusal.
    std::string log = CQuorvaneMonitoringPluginLoader::GetFolder() + "\\PlugIns.log";
    CAutoHandle file(CreateFileA(log.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
    for (const std::string& line : refusals) {
        std::string text = line + "\r\n";
        DWORD written = 0;
        if (file.IsValid())
            WriteFile(file.Get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        // Each refusal also goes to the debugger output, even when the log file could not be
        // created.
        OutputDebugStringA(text.c_str());
    }
}

CQuorvaneMonitoringPlugin* CreatePlugin() {
    return new CQuorvaneMonitoringPluginWin();
}

} // namespace

// ---- bound plug-in ----------------------------------------------------------------------------

BOOL CQuorvaneMonitoringPluginWin::Load() {
    // Unloading first means a reload calls the old library's Uninit before its handle is replaced.
    Unload();
    LOADED_PLUGIN loaded;
    if (!loaded.Load(m_desc.szPath).empty())
        return FALSE;
    // Ownership of the module moves to this plug-in, so the loader's wrapper no longer frees it.
    m_hModule.Reset(loaded.module.Release());
    m_pGetSourcesNum = loaded.getSourcesNum;
    m_pGetSourceDesc = loaded.getSourceDesc;
    m_pGetSourceData = loaded.getSourceData;
    m_pSetupSource = loaded.setupSource;
    // The settings dialog is kept only when the plug-in says this particular source has one.
    if (m_pSetupSource && !m_pSetupSource(static_cast<DWORD>(m_desc.nSourceIndex), nullptr))
        m_pSetupSource = nullptr;
    // A whole-plug-in descriptor (index -1) has no record to refresh; a source whose record now
    // fails is not bound.
    if (m_desc.nSourceIndex != -1 && !Reinit())
        return FALSE;
    // Uninit is optional and is resolved only after the record was accepted.
    m_pUninit = Resolve<MONITORING_PLUGIN_UNINIT>(m_hModule.Get(), "Uninit");
    return TRUE;
}

BOOL CQuorvaneMonitoringPluginWin::Reinit() {
    if (!m_pGetSourceDesc || m_desc.nSourceIndex == -1)
        return TRUE;
    MONITORING_PLUGIN_SOURCE_DESC record;
    std::string why = ReadRecord(m_pGetSourceDesc, static_cast<DWORD>(m_desc.nSourceIndex), record);
    // A '*' refusal still yields a usable record with its format cleared, so it replaces the
    // stored one.
    if (!why.empty() && why[0] != '*')
        return FALSE;
    ReplaceRecord(record);
    return TRUE;
}

float CQuorvaneMonitoringPluginWin::GetSourceData() {
    // With no reader, or with a whole-plug-in descriptor, the result is MONITORING_NO_VALUE and
    // the DLL is not called.
    if (!m_pGetSourceData || m_desc.nSourceIndex < 0)
        return MONITORING_NO_VALUE;
    return m_pGetSourceData(static_cast<DWORD>(m_desc.nSourceIndex));
}

BOOL CQuorvaneMonitoringPluginWin::Setup(HWND parent) {
    return m_pSetupSource ? m_pSetupSource(static_cast<DWORD>(m_desc.nSourceIndex), parent) : FALSE;
}

void CQuorvaneMonitoringPluginWin::Unload() {
    if (!m_hModule.IsValid())
        return;
    if (m_pUninit)
        m_pUninit();
    m_hModule.Reset();
    m_pGetSourcesNum = nullptr;
    m_pGetSourceDesc = nullptr;
    m_pGetSourceData = nullptr;
    m_pSetupSource = nullptr;
    m_pUninit = nullptr;
}

// ---- discovery --------------------------------------------------------------------------------

void CQuorvaneMonitoringPluginLoader::SetFolder(const std::string& folder) {
    g_folder = folder;
}

std::string CQuorvaneMonitoringPluginLoader::GetFolder() {
    return g_folder.empty() ? ExeFolder() + "\\PlugIns\\Monitoring" : g_folder;
}

BOOL CQuorvaneMonitoringPluginLoader::Scan(std::vector<MONITORING_PLUGIN_DESC>& descs, BOOL wholePlugins,
                                           std::vector<std::string>* refusals, BOOL retest) {
    descs.clear();
    // The switches are read like every setting, user file first: the plug-ins dialog writes them
    // there, while a hand-edited main file still counts.
    if (!GetSettingInt(QvSetting::MonitoringEnablePlugins))
        return FALSE;
    // Refusals are collected only when the caller passed a list for them.
    auto refuse = [refusals](const std::string& line) {
        if (refusals)
            refusals->push_back(line);
    };
    std::string folder = GetFolder();
    WIN32_FIND_DATAA found;
    std::vector<WIN32_FIND_DATAA> files;
    {
        // All file names are gathered before any DLL is loaded, and the find handle closes at the
        // end of this block.
        CAutoFindHandle find(FindFirstFileA((folder + "\\*.dll").c_str(), &found));
        // A missing folder or an empty one is not a failure: the scan succeeds with no
        // descriptors.
        if (!find.IsValid())
            return TRUE;
        do {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                files.push_back(found);
        } while (FindNextFileA(find.Get(), &found));
    }

    for (const WIN32_FIND_DATAA& data : files) {
        const std::string file = data.cFileName;
        std::string path = folder + "\\" + file;
        // The path is later copied into szPath with strcpy, so it must leave room for the
        // terminator.
        if (path.size() >= sizeof(MONITORING_PLUGIN_DESC::szPath)) {
            refuse(file + ": path too long");
            continue;
        }
        // A plug-in's switch is a key named after its file, beside "EnablePlugins".
        BOOL enabled = GetSettingInt("Monitoring", file.c_str(), "0") == 1;
        // Disabled plug-ins appear only in whole-plug-in mode, where they are listed with their
        // switch off.
        if (!enabled && !wholePlugins)
            continue;
        TESTED_PLUGIN* tested = nullptr;
        if (!wholePlugins) {
            // Reuse requires a match on both the low size dword and the last write time; retest
            // forces a fresh load.
            tested = &g_tested[LowerPath(path)];
            if (!retest && tested->size == data.nFileSizeLow &&
                CompareFileTime(&tested->written, &data.ftLastWriteTime) == 0) {
                descs.insert(descs.end(), tested->descs.begin(), tested->descs.end());
                continue;
            }
            // Until this test succeeds, a changed or refused plug-in has nothing to reuse.
            *tested = TESTED_PLUGIN{data.ftLastWriteTime, data.nFileSizeLow, {}};
        }
        // The cache entry was reset above, so a plug-in refused here is remembered with no
        // sources. It is not loaded again until its file changes or a retest is asked.
        LOADED_PLUGIN plugin;
        std::string why = plugin.Load(path.c_str());
        if (!why.empty()) {
            refuse(file + ": " + why);
            continue;
        }
        MONITORING_PLUGIN_DESC desc;
        memset(&desc, 0, sizeof(desc));
        strcpy(desc.szPath, path.c_str());
        if (wholePlugins) {
            desc.nSourceIndex = -1;
            // Whole-plug-in entries carry the enabled switch and ask about setup with
            // MONITORING_PLUGIN_INDEX_WHOLE.
            desc.dwFlags = (enabled ? MONITORING_PLUGIN_FLAG_ENABLED : 0) |
                           (plugin.HasSetup(MONITORING_PLUGIN_INDEX_WHOLE) ? MONITORING_PLUGIN_FLAG_SETUP : 0);
            descs.push_back(desc);
            continue;
        }
        DWORD count = plugin.getSourcesNum();
        // A count beyond any real sensor set is a broken plug-in, not a reason to spin.
        if (count > 1024) {
            refuse(file + ": claims " + std::to_string(count) + " sources");
            continue;
        }
        // tested is non-null here because whole-plug-in mode continued above. desc is reused for
        // every index, and ReadRecord clears its record each time.
        for (DWORD i = 0; i < count; i++) {
            why = ReadRecord(plugin.getSourceDesc, i, desc.record);
            if (!why.empty()) {
                // Log lines read "file:index: reason", with the '*' keep marker stripped.
                refuse(file + ":" + std::to_string(i) + ": " + (why[0] == '*' ? why.substr(1) : why));
                if (why[0] != '*')
                    continue;
            }
            desc.nSourceIndex = static_cast<int>(i);
            desc.dwFlags = MONITORING_PLUGIN_FLAG_ENABLED | (plugin.HasSetup(i) ? MONITORING_PLUGIN_FLAG_SETUP : 0);
            descs.push_back(desc);
            tested->descs.push_back(desc);
        }
    }
    return TRUE;
}

void CQuorvaneMonitoringPluginLoader::Enable(const std::string& fileName, BOOL enable) {
    SetSettingInt("Monitoring", fileName.c_str(), enable ? 1 : 0, FALSE);
}

std::string CQuorvaneMonitoringPluginLoader::GetHelpPath(const std::string& installDir, const std::string& dllPath) {
    std::string base = FileName(dllPath);
    size_t dot = base.find_last_of('.');
    if (dot != std::string::npos)
        base.erase(dot);
    // For a DLL path ending in "Cpu.dll" this gives installDir followed by
    // "\Help\Plugins\Monitoring\Cpu", without the extension.
    return installDir + "\\Help\\Plugins\\Monitoring\\" + base;
}

std::string CQuorvaneMonitoringPluginLoader::GetHelpText(const std::string& path) {
    CAutoHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file.IsValid())
        return "";
    std::string text;
    char buf[4096];
    DWORD n = 0;
    // Reading stops once at least 1 MiB is held, so the text can exceed that by less than one
    // 4096-byte buffer.
    while (text.size() < (1u << 20) && ReadFile(file.Get(), buf, sizeof(buf), &n, nullptr) && n)
        text.append(buf, n);
    std::string out;
    // Carriage returns are dropped, so line ends become bare newlines.
    for (char c : text)
        if (c != '\r')
            out += c;
    const std::pair<const char*, const char*> macros[] = {{"%PRODUCTNAME%", "Olvex Quorvane"},
                                                          {"%SERVERPRODUCTNAME%", "Sorvic Statistics Server"}};
    // Every occurrence of each macro is replaced, searching again from the start after each
    // replacement.
    for (const auto& macro : macros)
        for (size_t at; (at = out.find(macro.first)) != std::string::npos;)
            out.replace(at, strlen(macro.first), macro.second);
    return out;
}

void CQuorvaneMonitoringPluginLoader::Install() {
    // Routes the plug-ins list's scans through ScanForSources and its plug-in creation to
    // CQuorvaneMonitoringPluginWin.
    CQuorvaneMonitoringPluginsList::SetScanner(&ScanForSources);
    SetMonitoringPluginFactory(&CreatePlugin);
}
