/*
 * Keeps the ordered list of monitoring sources and publishes it to a shared-memory block.
 * Enumeration writes every name the hardware layer and the loaded plug-ins offer into a
 * comma-separated string of entries signed '+' (shown) or '-' (hidden). That string is merged with
 * the saved selection, and each shown entry becomes a source object, built in or backed by a
 * plug-in, which the list owns and deletes. Removals, clears and renumbering are reported to the
 * graph views object. PollSources reads the sources once per pass and writes header, per-source
 * and per-GPU data into a block whose size is fixed when it is created, so Populate and Repopulate
 * re-create the block after changing the list.
 */
#include "monitoring/MonitoringSourcesList.h"

#include "HAL.h"
#include "NoCase.h"
#include "TextFile.h"
#include "monitoring/MonitoringEnvironment.h"
#include "monitoring/MonitoringSourceKinds.h"
#include "settings/Settings.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

// Shared by every list instance. PollSources increments it once at the end of each pass, and
// interleaving compares it with each source's position.
DWORD g_passCounter = 0;
// Shared by every instance. While it is null, SaveModified saves without asking.
CQuorvaneMonitoringSourcesList::CONFIRM_SAVE g_confirmSave = nullptr;

// Strings of different lengths fail before any character is compared. The cast to unsigned char
// keeps tolower defined for bytes above 127.
bool EqualNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return tolower((unsigned char)x) == tolower((unsigned char)y);
           });
}

// Removes one leading sign: "+GPU usage" gives "GPU usage", a lone "-" gives "", and an unsigned
// name is returned unchanged.
std::string EntryName(const std::string& entry) {
    return !entry.empty() && (entry[0] == '+' || entry[0] == '-') ? entry.substr(1) : entry;
}

// The name a source is found by: the plug-in's source name when one is bound.
std::string NameOf(const CQuorvaneMonitoringSource* s) {
    if (s->GetPlugin())
        return s->GetPlugin()->GetSourceName();
    return s->GetInternalName();
}

// Keeps the text after the last backslash or slash, so "dir\\sub/x.dll" gives "x.dll", and a path
// that ends in a separator gives an empty name.
std::string FileNameOf(const char* path) {
    const char* name = path;
    for (const char* p = path; *p; p++)
        if (*p == '\\' || *p == '/')
            name = p + 1;
    return name;
}

// CreateBuiltIn limits the numbers of these ids by the CPU count rather than the GPU count, and
// gives the unnumbered ones device index -1.
bool IsCpuId(int id) {
    return id == MONITORING_SOURCE_ID_CPU_TEMPERATURE || id == MONITORING_SOURCE_ID_CPU_USAGE ||
           id == MONITORING_SOURCE_ID_CPU_CLOCK || id == MONITORING_SOURCE_ID_CPU_POWER;
}

// Second to fifth temperature sensors: 0xB0..0xE3.
int SensorOfId(int id) {
    // Worked values: 0xC2 gives 0xC - 0xB + 1 = 2, and 0xB1 gives 1. A low nibble above 3, such as
    // 0xB5, or any id outside the range gives 0, which means no sensor index is set.
    return id >= 0xB0 && id <= 0xE3 && (id & 0x0F) <= 3 ? (id >> 4) - 0xB + 1 : 0;
}
int TemperatureFamily(int id) {
    // Folds every id in the range onto its low nibble, so all sensor variants of one temperature
    // kind reach the same case in CreateBuiltIn. The low nibble is not limited to 3 here, so 0xB5
    // gives 5.
    return id >= 0xB0 && id <= 0xE3 ? id & 0x0F : id;
}

// GPU name for GPU g of n: the plain name with one GPU, the numbered template otherwise.
std::string GpuName(int id, int g, int n, const char* suffix = "") {
    // g is zero-based. With n = 3 and g = 1 the name is formatted with number 2. With n = 1 it is
    // formatted with number 0, the unnumbered form. The suffix is appended afterwards, e.g. " 2"
    // for a second sensor.
    return CQuorvaneMonitoringSource::FormatSourceName(id, n > 1 ? g + 1 : 0, FALSE) + suffix;
}

} // namespace

CQuorvaneMonitoringSourcesList::CQuorvaneMonitoringSourcesList() = default;

// Sources go first. DestroySharedMemory calls through m_lpHost, so the host is deleted only after
// it. m_lpHAL is never deleted by the list.
CQuorvaneMonitoringSourcesList::~CQuorvaneMonitoringSourcesList() {
    DeleteAll();
    DestroySharedMemory();
    delete m_lpHost;
}

// This is a static setting, so it applies to every list, not just this one.
void CQuorvaneMonitoringSourcesList::SetConfirmSave(CONFIRM_SAVE confirm) {
    g_confirmSave = confirm;
}
DWORD CQuorvaneMonitoringSourcesList::GetPassCounter() {
    return g_passCounter;
}
void CQuorvaneMonitoringSourcesList::SetPassCounter(DWORD dw) {
    g_passCounter = dw;
}

// ---- Entry strings ----------------------------------------------------------------------------------

std::vector<std::string> CQuorvaneMonitoringSourcesList::SplitEntries(const std::string& set) {
    std::vector<std::string> out;
    size_t start = 0;
    // The <= lets the text after the last comma be read as a final segment. Empty segments and
    // lone signs are dropped, so "a,,-b,+" yields "+a" and "-b".
    while (start <= set.size()) {
        size_t comma = set.find(',', start);
        if (comma == std::string::npos)
            comma = set.size();
        std::string e = set.substr(start, comma - start);
        // A name without a sign (hand-edited settings) counts as shown.
        if (!e.empty() && !EntryName(e).empty())
            out.push_back(e[0] == '+' || e[0] == '-' ? e : "+" + e);
        start = comma + 1;
    }
    return out;
}

// The set is re-split on every call. The sign is ignored, so hidden entries count as contained.
BOOL CQuorvaneMonitoringSourcesList::SetContains(const std::string& set, const char* lpName) {
    for (const std::string& e : SplitEntries(set))
        if (EqualNoCase(EntryName(e), lpName))
            return TRUE;
    return FALSE;
}

// No duplicate check is made here: callers that need one test SetContains first.
void CQuorvaneMonitoringSourcesList::AddEntry(const char* lpName, char sign) {
    if (!m_available.empty())
        m_available += ',';
    m_available += sign;
    m_available += lpName;
}

// ---- Hardware and enumeration -------------------------------------------------------------------------

void CQuorvaneMonitoringSourcesList::SetHardware(CHAL* lpHAL, BOOL bEnumerate) {
    // The list stores the pointer but never deletes it. Passing FALSE leaves m_available as it
    // was.
    m_lpHAL = lpHAL;
    if (bEnumerate)
        EnumerateAvailableSources();
}

void CQuorvaneMonitoringSourcesList::EnumerateAvailableSources() {
    // Rebuilt from scratch: nothing from an earlier enumeration survives except through the
    // selection merge.
    m_available.clear();
    CQuorvaneMonitoringEnvironment* env = GetMonitoringEnvironment();
    BOOL server = env->IsOSDServerInstalled();
    CHAL* hal = m_lpHAL;
    if (hal) {
        hal->SetTimestamp(env->GetTickCount());
        int n = hal->GetGpuCount();
        // The current GPU is remembered so it can be restored once the per-GPU queries are done.
        // With a single GPU, SelectGpu is never called.
        int selected = n > 1 ? hal->GetSelectedGpu() : 0;
        auto select = [&](int g) {
            if (n > 1)
                hal->SelectGpu(g);
        };
        // Each capability over every GPU before the next capability.
        auto each = [&](int id, auto test, const char* suffix = "", char sign = '+') {
            // One capability is tested on GPU 0, 1, 2 and so on in turn, so all GPUs' entries for
            // it are added together and in GPU order.
            for (int g = 0; g < n; g++) {
                select(g);
                if (test())
                    AddEntry(GpuName(id, g, n, suffix).c_str(), sign);
            }
        };
        if (n > 0) {
            static const char* const kSensorSuffix[] = {"", " 2", " 3", " 4", " 5"};
            // The loop runs sensor by sensor and GPU by GPU within each sensor, so every GPU's
            // first sensor is listed before any second sensor.
            for (int s = 0; s < 5; s++)
                for (int g = 0; g < n; g++) {
                    select(g);
                    // Only the second sensor on NVIDIA hardware triggers this call, before the
                    // support query. Its result is discarded.
                    if (s == 1 && hal->IsNVIDIA())
                        hal->GetSensorImplementationTGPU(1);
                    if (hal->IsHwGpuTemperatureReportingSupported(s))
                        AddEntry(GpuName(MONITORING_SOURCE_ID_GPU_TEMPERATURE, g, n, kSensorSuffix[s]).c_str(), '+');
                }
            for (int s = 0; s < 5; s++)
                each(
                    MONITORING_SOURCE_ID_PCB_TEMPERATURE, [&] { return hal->IsHwPcbTemperatureReportingSupported(s); },
                    kSensorSuffix[s]);
            for (int s = 0; s < 5; s++)
                each(
                    MONITORING_SOURCE_ID_MEM_TEMPERATURE, [&] { return hal->IsHwMemTemperatureReportingSupported(s); },
                    kSensorSuffix[s]);
            for (int s = 0; s < 5; s++)
                each(
                    MONITORING_SOURCE_ID_VRM_TEMPERATURE, [&] { return hal->IsVrmTemperatureReportingSupported(s); },
                    kSensorSuffix[s]);
            each(MONITORING_SOURCE_ID_GPU_USAGE, [&] { return hal->IsHwGpuUsageReportingSupported(); });
            each(MONITORING_SOURCE_ID_FB_USAGE, [&] { return hal->IsHwFbUsageReportingSupported(); });
            each(MONITORING_SOURCE_ID_VID_USAGE, [&] { return hal->IsVidUsageReportingSupported(); });
            each(MONITORING_SOURCE_ID_BUS_USAGE, [&] { return hal->IsBusUsageReportingSupported(); });
            each(MONITORING_SOURCE_ID_MEMORY_USAGE, [&] { return hal->IsVideomemoryUsageReportingSupported(); });
            // The per-process memory entry is offered only when the OSD server is installed, and
            // it starts hidden. Its test always succeeds.
            if (server)
                each(
                    MONITORING_SOURCE_ID_MEMORY_USAGE_PROCESS, [] { return TRUE; }, "", '-');
            each(MONITORING_SOURCE_ID_CORE_CLOCK, [&] { return hal->IsHwCoreClockReportingSupported(); });
            // Needs both shader-clock control and reporting support, not just reporting.
            each(MONITORING_SOURCE_ID_SHADER_CLOCK,
                 [&] { return hal->IsShaderClockControlSupported() && hal->IsHwShaderClockReportingSupported(); });
            each(MONITORING_SOURCE_ID_XBAR_CLOCK,
                 [&] { return hal->IsDomainClockReportingSupported(HAL_CLOCK_DOMAIN_XBAR); });
            each(MONITORING_SOURCE_ID_SYS_CLOCK,
                 [&] { return hal->IsDomainClockReportingSupported(HAL_CLOCK_DOMAIN_SYS); });
            each(MONITORING_SOURCE_ID_MEMORY_CLOCK, [&] { return hal->IsHwMemoryClockReportingSupported(); });
            each(MONITORING_SOURCE_ID_GPU_REL_POWER, [&] { return hal->IsRelPowerReportingSupported(); });
            each(MONITORING_SOURCE_ID_GPU_ABS_POWER, [&] { return hal->IsHwPowerReportingSupported(); });
            each(MONITORING_SOURCE_ID_GPU_VOLTAGE, [&] { return hal->IsGpuVoltageReportingSupported(); });
            each(MONITORING_SOURCE_ID_AUX_VOLTAGE, [&] { return hal->IsAuxVoltageReportingSupported(); });
            each(MONITORING_SOURCE_ID_AUX2_VOLTAGE, [&] { return hal->IsAux2VoltageReportingSupported(); });
            each(MONITORING_SOURCE_ID_MEMORY_VOLTAGE, [&] { return hal->IsMemoryVoltageReportingSupported(); });
            static const char* const kFanSuffix[] = {"", " 2", " 3", " 4"};
            // The count check comes first, so through && no per-fan query runs for an index at or
            // past GetHwFanCount.
            for (int f = 0; f < 4; f++)
                each(
                    MONITORING_SOURCE_ID_FAN_SPEED,
                    [&] { return f < hal->GetHwFanCount() && hal->IsHwFanSpeedReportingSupported(f); }, kFanSuffix[f]);
            for (int f = 0; f < 4; f++)
                each(
                    MONITORING_SOURCE_ID_FAN_TACHOMETER,
                    [&] { return f < hal->GetHwFanCount() && hal->IsHwFanSpeedRPMReportingSupported(f); },
                    kFanSuffix[f]);
            // The numbers passed to IsPerfLimitSupported are the same limit types CreateBuiltIn
            // sets with SetLimitType for these ids. The two places must stay in step.
            each(MONITORING_SOURCE_ID_GPU_TEMP_LIMIT, [&] { return hal->IsPerfLimitSupported(1); });
            each(MONITORING_SOURCE_ID_GPU_POWER_LIMIT, [&] { return hal->IsPerfLimitSupported(0); });
            each(MONITORING_SOURCE_ID_GPU_VOLTAGE_LIMIT, [&] { return hal->IsPerfLimitSupported(2); });
            each(MONITORING_SOURCE_ID_GPU_NO_LOAD_LIMIT, [&] { return hal->IsPerfLimitSupported(4); });
            // The SLI sync limit is considered only with more than one NVIDIA GPU.
            if (hal->GetNVIDIACount() > 1)
                each(MONITORING_SOURCE_ID_GPU_SLI_SYNC_LIMIT, [&] { return hal->IsPerfLimitSupported(5); });
            if (n > 1)
                hal->SelectGpu(selected);
        }

        // CPUs: numbered entries when there is more than one CPU, then the plain aggregate.
        int cpus = hal->GetCpuCount();
        // With cpus = 4 and every test passing, entries 1 to 4 and then the plain aggregate are
        // added. With cpus = 1 a single unnumbered entry is added and no aggregate, since added is
        // 1. With two CPUs where only one passes, one numbered entry is added and no aggregate.
        auto cpuEntries = [&](int id, auto test) {
            int added = 0;
            for (int c = 0; c < cpus; c++)
                if (test(c)) {
                    AddEntry(CQuorvaneMonitoringSource::FormatSourceName(id, cpus > 1 ? c + 1 : 0, FALSE).c_str(), '+');
                    added++;
                }
            if (added > 1)
                AddEntry(CQuorvaneMonitoringSource::FormatSourceName(id, 0, FALSE).c_str(), '+');
        };
        cpuEntries(MONITORING_SOURCE_ID_CPU_TEMPERATURE, [&](int c) {
            return hal->IsCpuTemperatureReportingSupported(c) && hal->GetCpuTemperature(c) != MONITORING_NO_VALUE;
        });
        // CPU usage is offered for every CPU without a query.
        cpuEntries(MONITORING_SOURCE_ID_CPU_USAGE, [](int) { return true; });
        cpuEntries(MONITORING_SOURCE_ID_CPU_CLOCK, [&](int c) {
            return hal->IsCpuClockReportingSupported(c) && hal->GetCpuClock(c) != MONITORING_NO_VALUE;
        });
        // Unlike the other CPU kinds, power entries are always numbered from 1, even with a single
        // CPU. The unnumbered entry depends only on the query with index -1.
        for (int c = 0; c < cpus; c++)
            if (hal->IsCpuPowerReportingSupported(c))
                AddEntry(
                    CQuorvaneMonitoringSource::FormatSourceName(MONITORING_SOURCE_ID_CPU_POWER, c + 1, FALSE).c_str(),
                    '+');
        if (hal->IsCpuPowerReportingSupported(-1))
            AddEntry(CQuorvaneMonitoringSource::FormatSourceName(MONITORING_SOURCE_ID_CPU_POWER, 0, FALSE).c_str(),
                     '+');
    }

    // These entries are added whether or not a HAL is set.
    AddEntry("RAM usage", '+');
    if (server)
        AddEntry("RAM usage \\ process", '-');
    AddEntry("Commit charge", '+');
    // Every id from the framerate constant to the 0.1 percent low constant, both included, gets a
    // hidden entry.
    if (server)
        for (int id = MONITORING_SOURCE_ID_FRAMERATE; id <= MONITORING_SOURCE_ID_FRAMERATE_0DOT1_PERCENT_LOW; id++)
            AddEntry(CQuorvaneMonitoringSource::FormatSourceName(id, 0, FALSE).c_str(), '-');

    // This snapshot holds the built-in names only. CreateSource, RebindProviders and
    // ResetSelection use it to tell built-in names from plug-in names.
    m_builtIn = m_available;
    // A plug-in that offers a name already in the built-in list adds no second entry.
    m_plugins.Reload(TRUE);
    AppendPluginEntries();
}

void CQuorvaneMonitoringSourcesList::AppendPluginEntries() {
    for (int i = 0; i < m_plugins.GetCount(); i++) {
        const char* name = m_plugins.Get(i).record.szName;
        // Plug-in records with empty names, and names already listed, are skipped.
        if (*name && !SetContains(m_available, name))
            AddEntry(name, '+');
    }
}

// ---- Selection ------------------------------------------------------------------------------------

void CQuorvaneMonitoringSourcesList::LoadSelection(BOOL bProfile) {
    // Either the profile or the global setting is read, and the result is merged at once so it
    // only names sources that exist now.
    m_selection = bProfile ? GetProfileString("Settings", "Sources", "") : GetSettingString(QvSetting::Sources);
    MergeSelection();
}

void CQuorvaneMonitoringSourcesList::SaveSelection(BOOL bProfile) {
    if (bProfile)
        SetProfileString("Settings", "Sources", m_selection.c_str());
    else
        SetSettingString(QvSetting::Sources, m_selection.c_str());
}

// Keeps the saved order and signs for names still available, and drops unavailable names and later
// duplicates. It then appends newly available names with their enumeration sign. Example:
// selection "-B,+X,+A" with available "+A,+B,-C" becomes "-B,+A,-C".
void CQuorvaneMonitoringSourcesList::MergeSelection() {
    std::vector<std::string> available = SplitEntries(m_available);
    std::vector<std::string> result;
    auto inResult = [&](const std::string& name) {
        for (const std::string& e : result)
            if (EqualNoCase(EntryName(e), name))
                return true;
        return false;
    };
    for (const std::string& e : SplitEntries(m_selection))
        if (SetContains(m_available, EntryName(e).c_str()) && !inResult(EntryName(e)))
            result.push_back(e);
    for (const std::string& e : available)
        if (!inResult(EntryName(e)))
            result.push_back(e);
    m_selection.clear();
    for (const std::string& e : result) {
        if (!m_selection.empty())
            m_selection += ',';
        m_selection += e;
    }
}

// Only m_available is rebuilt here. Names that AddLogSource appended are lost, while m_selection
// is left untouched until the next merge.
void CQuorvaneMonitoringSourcesList::ResetSelection() {
    m_available = m_builtIn;
    m_plugins.Reload(FALSE);
    AppendPluginEntries();
}

// ---- Building the list ------------------------------------------------------------------------------

void CQuorvaneMonitoringSourcesList::Populate(BOOL bAll) {
    // Clear destroys the shared-memory block and notifies the views before the new sources are
    // built. Names that CreateSource cannot serve are skipped without notice.
    LoadSelection(FALSE);
    Clear();
    for (const std::string& e : SplitEntries(m_selection))
        if (bAll || e[0] == '+')
            CreateAndAddSource(EntryName(e).c_str());
    Renumber();
    CreateSharedMemory();
}

// Existing objects, with their history and settings, are kept for names that stay shown and are
// reordered to follow the selection. Missing names are created, and hidden or no-longer-named
// sources are deleted after the views are notified. The return value counts only newly created
// sources.
int CQuorvaneMonitoringSourcesList::Repopulate(BOOL bReload) {
    if (bReload)
        LoadSelection(FALSE);
    // The block is sized by source count, so it is torn down first and re-created at the end for
    // the new list.
    DestroySharedMemory();
    std::vector<CQuorvaneMonitoringSource*> next;
    int created = 0;
    for (const std::string& e : SplitEntries(m_selection)) {
        std::string name = EntryName(e);
        // Each matched source is erased from m_sources, so a repeated name cannot claim it twice.
        // Whatever remains after the loop is exactly the set to delete.
        auto it = std::find_if(m_sources.begin(), m_sources.end(),
                               [&](CQuorvaneMonitoringSource* s) { return EqualNoCase(NameOf(s), name); });
        CQuorvaneMonitoringSource* existing = it != m_sources.end() ? *it : nullptr;
        if (existing)
            m_sources.erase(it);
        if (e[0] == '+') {
            if (existing)
                next.push_back(existing);
            else if (CreateAndAddSource(name.c_str(), &next))
                created++;
        } else if (existing) {
            if (m_lpGraphViews)
                m_lpGraphViews->OnSourceRemoved(existing);
            delete existing;
        }
    }
    // Sources the selection no longer names at all go too.
    for (CQuorvaneMonitoringSource* s : m_sources) {
        if (m_lpGraphViews)
            m_lpGraphViews->OnSourceRemoved(s);
        delete s;
    }
    // The list now holds exactly the shown entries in selection order. Positions are stale until
    // Renumber.
    m_sources = std::move(next);
    Renumber();
    CreateSharedMemory();
    return created;
}

// Compares each source's current provider text with the provider chosen for its name, and rebuilds
// the source through ReplaceSource when they differ or the chosen provider is no longer loaded. A
// built-in source has empty current text, so choosing a provider for it causes a rebuild.
void CQuorvaneMonitoringSourcesList::RebindProviders() {
    BOOL replaced = FALSE;
    // Names first: ReplaceSource swaps objects in place.
    std::vector<std::string> names;
    for (CQuorvaneMonitoringSource* s : m_sources)
        names.push_back(NameOf(s));
    for (const std::string& name : names) {
        // The name is looked up again because an earlier ReplaceSource may have swapped objects.
        // With duplicate names, FindByName always returns the first.
        CQuorvaneMonitoringSource* s = FindByName(name.c_str());
        if (!s)
            continue;
        std::string current = s->GetPlugin() ? s->GetPlugin()->GetRecordText() : "";
        std::string chosen = CQuorvaneMonitoringSource::GetProvider(name.c_str());
        std::string offered = m_plugins.GetProviderText(name.c_str());
        // For plug-in-only names, an empty side falls back to what the plug-in list offers, so a
        // name without an explicit choice is not rebuilt on every call.
        if (!SetContains(m_builtIn, name.c_str())) {
            if (current.empty())
                current = offered;
            if (chosen.empty())
                chosen = offered;
        }
        if (current.empty() && chosen.empty())
            continue;
        // HasProvider makes a source whose provider text still matches but whose plug-in has gone
        // get rebuilt anyway.
        if (EqualNoCase(current, chosen) && m_plugins.HasProvider(chosen.c_str()))
            continue;
        replaced |= ReplaceSource(name.c_str());
    }
    if (replaced)
        Renumber();
}

// On failure the temporary source is deleted and null returned, so callers can go on to the next
// candidate.
CQuorvaneMonitoringSource* CQuorvaneMonitoringSourcesList::BindPlugin(const MONITORING_PLUGIN_DESC& desc) {
    CQuorvaneMonitoringSource* s = new CQuorvaneMonitoringSource;
    s->SetHardware(m_lpHAL);
    if (s->AttachPlugin(desc))
        return s;
    delete s;
    return nullptr;
}

// Tries three ways in a fixed order: the chosen provider, then the built-in implementation, then
// the first plug-in with that name. The first that yields a source wins.
CQuorvaneMonitoringSource* CQuorvaneMonitoringSourcesList::CreateSource(const char* lpName) {
    if (!lpName || !*lpName)
        return nullptr;
    // 1. The provider the user chose for this name.
    std::string provider = CQuorvaneMonitoringSource::GetProvider(lpName);
    CStringLite file, index;
    // The chosen provider must match on record name, on the source index parsed from the index
    // part, and on the plug-in file name without its directory, all compared case-insensitively.
    // An index that does not start with an integer skips this step.
    if (!provider.empty() && CTextFile::GetParams(provider.c_str(), file, index, ":", 1)) {
        int nIndex = 0;
        if (std::sscanf((const char*)index, "%d", &nIndex) == 1)
            for (int i = 0; i < m_plugins.GetCount(); i++) {
                const MONITORING_PLUGIN_DESC& d = m_plugins.Get(i);
                if (EqualNoCase(d.record.szName, lpName) && d.nSourceIndex == nIndex &&
                    EqualNoCase(FileNameOf(d.szPath), (const char*)file))
                    if (CQuorvaneMonitoringSource* s = BindPlugin(d))
                        return s;
            }
    }
    // 2. Built in, for names the hardware offers.
    if (SetContains(m_builtIn, lpName))
        if (CQuorvaneMonitoringSource* s = CreateBuiltIn(lpName))
            return s;
    // 3. The first plug-in offering the name.
    for (int i = 0; i < m_plugins.GetCount(); i++)
        if (EqualNoCase(m_plugins.Get(i).record.szName, lpName))
            if (CQuorvaneMonitoringSource* s = BindPlugin(m_plugins.Get(i)))
                return s;
    return nullptr;
}

// ParseSourceName gives the id and a number, where 0 means unnumbered. With two GPUs, a name
// numbered 3 fails the check below. Without a HAL the limit is 0, so every numbered name fails
// while unnumbered ones are still created.
CQuorvaneMonitoringSource* CQuorvaneMonitoringSourcesList::CreateBuiltIn(const char* lpName) {
    int id = -1, number = 0;
    if (!CQuorvaneMonitoringSource::ParseSourceName(lpName, &id, &number))
        return nullptr;
    bool cpu = IsCpuId(id);
    int limit = !m_lpHAL ? 0 : cpu ? m_lpHAL->GetCpuCount() : m_lpHAL->GetGpuCount();
    if (number != 0 && (number < 1 || number > limit))
        return nullptr;

    CQuorvaneMonitoringSource* s = nullptr;
    // Temperature variants reach this first switch through their folded family. Everything else
    // falls to the switch on the raw id.
    int family = TemperatureFamily(id);
    switch (family) {
    case MONITORING_SOURCE_ID_GPU_TEMPERATURE:
        s = new CQuorvaneMonitoringSourceGPUTemperature;
        break;
    case MONITORING_SOURCE_ID_PCB_TEMPERATURE:
        s = new CQuorvaneMonitoringSourcePCBTemperature;
        break;
    case MONITORING_SOURCE_ID_MEM_TEMPERATURE:
        s = new CQuorvaneMonitoringSourceMemTemperature;
        break;
    case MONITORING_SOURCE_ID_VRM_TEMPERATURE:
        s = new CQuorvaneMonitoringSourceVrmTemperature;
        break;
    default:
        break;
    }
    if (!s) {
        switch (id) {
        // Even ids from 0x10 to 0x16 are fan speed and odd ids from 0x11 to 0x17 are tachometer.
        // Which fan each one reads is set after the switch.
        case 0x10:
        case 0x12:
        case 0x14:
        case 0x16:
            s = new CQuorvaneMonitoringSourceFanSpeed;
            break;
        case 0x11:
        case 0x13:
        case 0x15:
        case 0x17:
            s = new CQuorvaneMonitoringSourceFanSpeedRPM;
            break;
        case MONITORING_SOURCE_ID_CORE_CLOCK:
            s = new CQuorvaneMonitoringSourceCoreClock;
            break;
        case MONITORING_SOURCE_ID_SHADER_CLOCK:
            s = new CQuorvaneMonitoringSourceShaderClock;
            break;
        case MONITORING_SOURCE_ID_MEMORY_CLOCK:
            s = new CQuorvaneMonitoringSourceMemoryClock;
            break;
        case MONITORING_SOURCE_ID_XBAR_CLOCK:
        case MONITORING_SOURCE_ID_SYS_CLOCK: {
            auto* d = new CQuorvaneMonitoringSourceDomainClock;
            d->SetClockDomain(id == MONITORING_SOURCE_ID_XBAR_CLOCK ? HAL_CLOCK_DOMAIN_XBAR : HAL_CLOCK_DOMAIN_SYS);
            s = d;
            break;
        }
        case MONITORING_SOURCE_ID_GPU_USAGE:
            s = new CQuorvaneMonitoringSourceGPUUsage;
            break;
        case MONITORING_SOURCE_ID_FB_USAGE:
            s = new CQuorvaneMonitoringSourceFbUsage;
            break;
        case MONITORING_SOURCE_ID_VID_USAGE:
            s = new CQuorvaneMonitoringSourceVidUsage;
            break;
        case MONITORING_SOURCE_ID_BUS_USAGE:
            s = new CQuorvaneMonitoringSourceBusUsage;
            break;
        case MONITORING_SOURCE_ID_MEMORY_USAGE:
        // Both ids share one class. They are told apart only by the source id set after the
        // switch.
        case MONITORING_SOURCE_ID_MEMORY_USAGE_PROCESS:
            s = new CQuorvaneMonitoringSourceVideomemoryUsage;
            break;
        case MONITORING_SOURCE_ID_GPU_VOLTAGE:
            s = new CQuorvaneMonitoringSourceGPUVoltage;
            break;
        case MONITORING_SOURCE_ID_AUX_VOLTAGE:
            s = new CQuorvaneMonitoringSourceAuxVoltage;
            break;
        case MONITORING_SOURCE_ID_MEMORY_VOLTAGE:
            s = new CQuorvaneMonitoringSourceMemoryVoltage;
            break;
        case MONITORING_SOURCE_ID_AUX2_VOLTAGE:
            s = new CQuorvaneMonitoringSourceAux2Voltage;
            break;
        case MONITORING_SOURCE_ID_FRAMETIME:
            s = new CQuorvaneMonitoringSourceFrametime;
            break;
        case MONITORING_SOURCE_ID_FRAMERATE:
        case MONITORING_SOURCE_ID_FRAMERATE_MIN:
        case MONITORING_SOURCE_ID_FRAMERATE_AVG:
        case MONITORING_SOURCE_ID_FRAMERATE_MAX:
        case MONITORING_SOURCE_ID_FRAMERATE_1DOT0_PERCENT_LOW:
        case MONITORING_SOURCE_ID_FRAMERATE_0DOT1_PERCENT_LOW: {
            auto* f = new CQuorvaneMonitoringSourceFramerate;
            // FRAMERATE maps to statistic 0 and MIN to 1, and each id after MIN gives one more, so
            // the id right after MIN gives 2.
            f->SetStatistic(id == MONITORING_SOURCE_ID_FRAMERATE ? 0 : id - MONITORING_SOURCE_ID_FRAMERATE_MIN + 1);
            s = f;
            break;
        }
        case MONITORING_SOURCE_ID_GPU_REL_POWER:
            s = new CQuorvaneMonitoringSourceRelPower;
            break;
        case MONITORING_SOURCE_ID_GPU_ABS_POWER:
            s = new CQuorvaneMonitoringSourceAbsPower;
            break;
        case MONITORING_SOURCE_ID_GPU_TEMP_LIMIT:
        case MONITORING_SOURCE_ID_GPU_POWER_LIMIT:
        case MONITORING_SOURCE_ID_GPU_VOLTAGE_LIMIT:
        case MONITORING_SOURCE_ID_GPU_NO_LOAD_LIMIT:
        // Each id is given the same limit type it was probed with during enumeration. The voltage
        // limit also gets extra limit type 3 in slot 0.
        case MONITORING_SOURCE_ID_GPU_SLI_SYNC_LIMIT: {
            auto* l = new CQuorvaneMonitoringSourcePerfLimit;
            switch (id) {
            case MONITORING_SOURCE_ID_GPU_TEMP_LIMIT:
                l->SetLimitType(1);
                break;
            case MONITORING_SOURCE_ID_GPU_POWER_LIMIT:
                l->SetLimitType(0);
                break;
            case MONITORING_SOURCE_ID_GPU_VOLTAGE_LIMIT:
                l->SetLimitType(2);
                l->SetExtraLimitType(0, 3);
                break;
            case MONITORING_SOURCE_ID_GPU_NO_LOAD_LIMIT:
                l->SetLimitType(4);
                break;
            default:
                l->SetLimitType(5);
                break;
            }
            s = l;
            break;
        }
        case MONITORING_SOURCE_ID_CPU_TEMPERATURE:
            s = new CQuorvaneMonitoringSourceCPUTemperature;
            break;
        case MONITORING_SOURCE_ID_CPU_POWER:
            s = new CQuorvaneMonitoringSourceCPUPower;
            break;
        case MONITORING_SOURCE_ID_CPU_USAGE:
            s = new CQuorvaneMonitoringSourceCPUUsage;
            break;
        case MONITORING_SOURCE_ID_CPU_CLOCK:
            s = new CQuorvaneMonitoringSourceCPUClock;
            break;
        case MONITORING_SOURCE_ID_RAM_USAGE:
        case MONITORING_SOURCE_ID_PAGEFILE_USAGE:
        case MONITORING_SOURCE_ID_RAM_USAGE_PROCESS: {
            auto* r = new CQuorvaneMonitoringSourceRAMUsage;
            // The pagefile id selects mode 1. Plain and per-process RAM usage both use mode 0.
            r->SetMode(id == MONITORING_SOURCE_ID_PAGEFILE_USAGE ? 1 : 0);
            s = r;
            break;
        }
        default:
            // Unknown ids return here before anything is allocated.
            return nullptr;
        }
    }
    s->SetInternalName(lpName);
    s->SetHardware(m_lpHAL);
    s->SetSourceId(id);
    // "CPU2 clock" has number 2 and so device index 1. Unnumbered CPU sources get -1, and
    // unnumbered GPU sources get 0.
    s->SetDeviceIndex(number != 0 ? number - 1 : cpu ? -1 : 0);
    // Temperature variants take their sensor from SensorOfId. Fan ids 0x12 to 0x17 give (id -
    // 0x10) / 2, that is 1 to 3. Fan ids 0x10 and 0x11 and all other ids keep the source's
    // default.
    if (int sensor = SensorOfId(id))
        s->SetSensorIndex(sensor);
    else if (id >= 0x12 && id <= 0x17)
        s->SetSensorIndex((id - 0x10) / 2);
    // Only the unnumbered CPU temperature and power sources on multi-CPU systems are marked for
    // the package reading. The casts match the classes created for these two ids above.
    if (number == 0 && m_lpHAL && m_lpHAL->GetCpuCount() > 1) {
        if (id == MONITORING_SOURCE_ID_CPU_TEMPERATURE)
            static_cast<CQuorvaneMonitoringSourceCPUTemperature*>(s)->SetPackage(
                m_lpHAL->IsCpuTemperatureReportingSupported(-1));
        else if (id == MONITORING_SOURCE_ID_CPU_POWER)
            static_cast<CQuorvaneMonitoringSourceCPUPower*>(s)->SetPackage(m_lpHAL->IsCpuPowerReportingSupported(-1));
    }
    return s;
}

CQuorvaneMonitoringSource*
CQuorvaneMonitoringSourcesList::CreateAndAddSource(const char* lpName,
                                                   std::vector<CQuorvaneMonitoringSource*>* lpTarget) {
    CQuorvaneMonitoringSource* s = CreateSource(lpName);
    if (s)
        AddSource(s, lpTarget);
    return s;
}

void CQuorvaneMonitoringSourcesList::AddSource(CQuorvaneMonitoringSource* lpSource,
                                               std::vector<CQuorvaneMonitoringSource*>* lpTarget) {
    // The source loads its non-profile settings, and its history takes the list's size when one
    // has been set. Positions are aligned to the first source in m_sources that already has
    // samples, so new graphs line up with old ones. No Renumber is done here: callers do it.
    lpSource->SetOwnerList(this);
    lpSource->Load(FALSE);
    if (m_nHistorySize > 0) {
        lpSource->GetHistory().Resize(m_nHistorySize);
        for (CQuorvaneMonitoringSource* other : m_sources)
            if (other->GetHistory().GetCount() > 0) {
                lpSource->GetHistory().SyncPositions(other->GetHistory());
                break;
            }
    }
    (lpTarget ? *lpTarget : m_sources).push_back(lpSource);
}

CQuorvaneMonitoringSource*
CQuorvaneMonitoringSourcesList::AddLogSource(const char* lpName, const char* lpUnits,
                                             std::vector<CQuorvaneMonitoringSource*>* lpTarget) {
    // Log sources bypass CreateSource and get no HAL. Their name is added to m_available so
    // MergeSelection keeps them.
    CQuorvaneMonitoringSource* s = new CQuorvaneMonitoringSourceLog;
    s->SetInternalName(lpName);
    s->SetUnitsOverride(lpUnits ? lpUnits : "");
    AddSource(s, lpTarget);
    if (!SetContains(m_available, lpName))
        AddEntry(lpName, '+');
    return s;
}

// Only the first source with the name is replaced, in the same slot, so its position is kept.
// Callers renumber.
BOOL CQuorvaneMonitoringSourcesList::ReplaceSource(const char* lpName) {
    for (CQuorvaneMonitoringSource*& slot : m_sources)
        if (EqualNoCase(NameOf(slot), lpName)) {
            CQuorvaneMonitoringSource* fresh = CreateSource(lpName);
            // Nothing can serve the name any more: keep the old source rather than lose it.
            if (!fresh)
                return FALSE;
            std::vector<CQuorvaneMonitoringSource*> one;
            // The fresh source is added into a scratch vector, because pushing into m_sources
            // during this loop would invalidate slot.
            AddSource(fresh, &one);
            if (m_lpGraphViews)
                m_lpGraphViews->OnSourceRemoved(slot);
            delete slot;
            slot = fresh;
            return TRUE;
        }
    return FALSE;
}

// A pointer not in the list is left alone and not deleted. Positions are not renumbered here.
void CQuorvaneMonitoringSourcesList::DeleteSource(CQuorvaneMonitoringSource* lpSource) {
    auto it = std::find(m_sources.begin(), m_sources.end(), lpSource);
    if (it == m_sources.end())
        return;
    m_sources.erase(it);
    if (m_lpGraphViews)
        m_lpGraphViews->OnSourceRemoved(lpSource);
    delete lpSource;
}

// No view notification is sent here. Clear adds OnCleared, and the destructor deletes without
// notifying.
void CQuorvaneMonitoringSourcesList::DeleteAll() {
    for (CQuorvaneMonitoringSource* s : m_sources)
        delete s;
    m_sources.clear();
}

void CQuorvaneMonitoringSourcesList::Clear() {
    DeleteAll();
    if (m_lpGraphViews)
        m_lpGraphViews->OnCleared();
    DestroySharedMemory();
}

// ---- Lookups --------------------------------------------------------------------------------------

CQuorvaneMonitoringSource* CQuorvaneMonitoringSourcesList::FindByName(const char* lpName) const {
    if (!lpName)
        return nullptr;
    for (CQuorvaneMonitoringSource* s : m_sources)
        if (EqualNoCase(NameOf(s), lpName))
            return s;
    return nullptr;
}

CQuorvaneMonitoringSource* CQuorvaneMonitoringSourcesList::FindBySlot(int nSlot) const {
    for (CQuorvaneMonitoringSource* s : m_sources)
        if (s->GetExternalSlot() == nSlot)
            return s;
    return nullptr;
}

// Unlike FindBySlot, this reaches every source with the slot, not just the first.
void CQuorvaneMonitoringSourcesList::PushValueBySlot(int nSlot, float fValue) {
    for (CQuorvaneMonitoringSource* s : m_sources)
        if (s->GetExternalSlot() == nSlot)
            s->SetPushedValue(fValue);
}

void CQuorvaneMonitoringSourcesList::ResetSlots() {
    for (CQuorvaneMonitoringSource* s : m_sources)
        s->SetExternalSlot(-1);
}

// Afterwards each source's list position equals its index in m_sources.
void CQuorvaneMonitoringSourcesList::Renumber() {
    for (size_t i = 0; i < m_sources.size(); i++)
        m_sources[i]->SetListPosition((int)i);
    if (m_lpGraphViews)
        m_lpGraphViews->OnRenumbered();
}

// ---- History and settings -----------------------------------------------------------------------------

void CQuorvaneMonitoringSourcesList::SetHistorySize(int n) {
    // m_nHistorySize changes only for a positive n, but every history is resized with n as given.
    if (n > 0)
        m_nHistorySize = n;
    for (CQuorvaneMonitoringSource* s : m_sources)
        s->GetHistory().Resize(n);
    const CQuorvaneMonitoringDataBuffer* axis = nullptr;
    // The first source with samples becomes the axis. Empty histories, such as those of just-added
    // sources, take its positions so all graphs stay aligned.
    for (CQuorvaneMonitoringSource* s : m_sources)
        if (s->GetHistory().GetCount() > 0) {
            axis = &s->GetHistory();
            break;
        }
    if (axis)
        for (CQuorvaneMonitoringSource* s : m_sources)
            if (s->GetHistory().GetCount() == 0)
                s->GetHistory().SyncPositions(*axis);
}

void CQuorvaneMonitoringSourcesList::LoadAll(BOOL bProfile) {
    for (CQuorvaneMonitoringSource* s : m_sources)
        s->Load(bProfile);
}

void CQuorvaneMonitoringSourcesList::SaveModified(BOOL bProfile, BOOL bConfirm) {
    // When nothing is modified, the confirmation callback is never called.
    bool any =
        std::any_of(m_sources.begin(), m_sources.end(), [](CQuorvaneMonitoringSource* s) { return s->IsModified(); });
    if (!any)
        return;
    // When the callback declines, nothing is saved, including sources that were modified.
    if (bConfirm && g_confirmSave && !g_confirmSave())
        return;
    for (CQuorvaneMonitoringSource* s : m_sources)
        if (s->IsModified())
            s->Save(bProfile);
}

// For each source in other with a changed formula, the same-named source here re-applies its
// formula and is counted. The flag on other's source is cleared even when no match exists, so it
// is not reported again.
int CQuorvaneMonitoringSourcesList::ReapplyChangedFormulas(CQuorvaneMonitoringSourcesList& other) {
    int count = 0;
    for (CQuorvaneMonitoringSource* o : other.m_sources) {
        if (!o->IsFormulaChanged())
            continue;
        if (CQuorvaneMonitoringSource* mine = FindByName(NameOf(o).c_str())) {
            mine->ReapplyFormula();
            count++;
        }
        o->SetFormulaChanged(FALSE);
    }
    return count;
}

void CQuorvaneMonitoringSourcesList::ReinitPlugins() {
    // The loaded instances stay: unloading would call the plug-in's Uninit and lose its state.
    for (CQuorvaneMonitoringSource* s : m_sources)
        if (CQuorvaneMonitoringPlugin* p = s->GetPlugin())
            p->Reinit();
}

// Only configuration is copied: sources, histories and shared memory stay as they are. The HAL
// pointer is shared, not owned.
void CQuorvaneMonitoringSourcesList::CopyConfiguration(const CQuorvaneMonitoringSourcesList& other) {
    m_lpHAL = other.m_lpHAL;
    m_available = other.m_available;
    m_builtIn = other.m_builtIn;
    m_selection = other.m_selection;
    m_plugins.CopyFrom(other.m_plugins);
}

void CQuorvaneMonitoringSourcesList::GetWindowExtremes(int nFirst, int nLast) {
    // Bounds passed in either order are put in ascending order before every source gets them.
    if (nFirst > nLast)
        std::swap(nFirst, nLast);
    for (CQuorvaneMonitoringSource* s : m_sources)
        s->GetRange(nFirst, nLast);
}

// ---- Shared memory and the polling pass ------------------------------------------------------------

BOOL CQuorvaneMonitoringSourcesList::CreateSharedMemory() {
    // Returns FALSE when the block is disabled, when no host can be created, or when Create fails,
    // which also tears the old state down.
    if (!m_bSharedMemoryEnabled)
        return FALSE;
    if (!m_lpHost)
        m_lpHost = CreateHwSharedMemoryHost();
    if (!m_lpHost)
        return FALSE;
    m_dwBlockSources = (DWORD)m_sources.size();
    // A negative GPU count is clamped to 0.
    m_dwBlockGpus = m_lpHAL ? (DWORD)std::max(0, m_lpHAL->GetGpuCount()) : 0;
    m_dwSharedMemorySize = hwsm::BlockSize(m_dwBlockSources, m_dwBlockGpus);
    void* view = nullptr;
    if (!m_lpHost->Create(m_dwSharedMemorySize, &view)) {
        DestroySharedMemory();
        return FALSE;
    }
    m_view = view;
    m_dwPublishedCount = 0;
    // The published-text cache is reset, so the next pass writes every entry's texts.
    m_published.assign(m_dwBlockSources, PUBLISHED_TEXTS());
    if (m_view)
        std::memset(m_view, 0, m_dwSharedMemorySize);
    m_bBlockOpen = TRUE;
    return TRUE;
}

// Creates the block on first use. Returns null while sharing is disabled or creation failed.
void* CQuorvaneMonitoringSourcesList::GetSharedMemory() {
    if (!m_bBlockOpen)
        CreateSharedMemory();
    return m_view;
}

void CQuorvaneMonitoringSourcesList::DestroySharedMemory() {
    // The view is marked with the dead signature before it is released, so any reader still
    // holding it sees that it is no longer live.
    if (m_view)
        hwsm::PutDWORD(m_view, hwsm::kOffSignature, hwsm::kDeadSignature);
    if (m_lpHost && (m_view || m_bBlockOpen))
        m_lpHost->Destroy(m_view);
    m_view = nullptr;
    m_bBlockOpen = FALSE;
    m_published.clear();
}

// The host lock is held for the whole pass. The pass writes the header, reads every source,
// publishes the entries and, when needed, the GPU data, then records the duration and unlocks.
void CQuorvaneMonitoringSourcesList::PollSources(int nInterleave) {
    CQuorvaneMonitoringEnvironment* env = GetMonitoringEnvironment();
    if (!m_lpHost)
        m_lpHost = CreateHwSharedMemoryHost();
    // If Lock fails, the pass still runs, just unlocked.
    BOOL locked = m_lpHost && m_lpHost->Lock();
    auto start = std::chrono::steady_clock::now();

    if (m_lpHAL)
        m_lpHAL->SetTimestamp(env->GetTickCount());
    DWORD t = (DWORD)std::time(nullptr);

    void* view = m_bSharedMemoryEnabled ? GetSharedMemory() : nullptr;
    BOOL fillGpus = FALSE;
    if (view) {
        hwsm::PutDWORD(view, hwsm::kOffSignature, hwsm::kSignature);
        hwsm::PutDWORD(view, hwsm::kOffVersion, hwsm::kVersion);
        hwsm::PutDWORD(view, hwsm::kOffPollTime, t);
        hwsm::PutDWORD(view, hwsm::kOffHeaderSize, hwsm::kHeaderSize);
        hwsm::PutDWORD(view, hwsm::kOffSourceSize, hwsm::kSourceEntrySize);
        // GPU data is written only into a fresh block, which reads 0 here, or when the published
        // source count changes.
        if (hwsm::GetDWORD(view, hwsm::kOffGpuCount) == 0) {
            hwsm::PutDWORD(view, hwsm::kOffGpuCount, m_dwBlockGpus);
            hwsm::PutDWORD(view, hwsm::kOffGpuSize, hwsm::kGpuEntrySize);
            fillGpus = TRUE;
        }
    }
    if (m_lpHAL)
        m_lpHAL->SaveAccessibilityState();

    // Read once per pass, and only when a temperature is published: each read checks the
    // settings files on disk.
    int fahrenheit = -1;
    auto isFahrenheit = [&fahrenheit]() -> BOOL {
        if (fahrenheit < 0)
            fahrenheit = GetSettingInt(QvSetting::Fahrenheit) ? 1 : 0;
        return fahrenheit;
    };
    uint64_t language = env->GetLanguageGeneration();
    // A negative interleave is treated as 0, which reads every source on every pass.
    DWORD n = (DWORD)std::max(0, nInterleave);
    // Every update first, publication after: then one clock read ends one source's read and
    // starts the next one's. Readers see the block only after the pass (they take the lock).
    std::chrono::steady_clock::time_point readStart;
    bool chained = false;
    for (size_t i = 0; i < m_sources.size(); i++) {
        CQuorvaneMonitoringSource* s = m_sources[i];
        int id = s->GetSourceId();
        // With n = 1, even-numbered passes read the sources at even positions and repeat the
        // others, and odd-numbered passes do the reverse. Framerate and frametime sources are read
        // on every pass.
        BOOL repeat = n != 0 && (g_passCounter % (n + 1)) != (DWORD(i) % (n + 1)) &&
                      id != MONITORING_SOURCE_ID_FRAMERATE && id != MONITORING_SOURCE_ID_FRAMETIME;
        if (repeat) {
            s->Update(t, FALSE, TRUE);
            chained = false;
            continue;
        }
        // Read returns the time point that starts the next source's read. After a repeated source
        // the chain restarts from a fresh clock reading.
        readStart = s->Read(t, chained ? readStart : std::chrono::steady_clock::now());
        chained = true;
    }
    // The block was sized for the sources it was created with; the list re-creates it when it
    // changes, so an entry beyond it is never written.
    size_t entries = view ? std::min<size_t>(m_sources.size(), m_dwBlockSources) : 0;
    for (size_t i = 0; i < entries; i++) {
        CQuorvaneMonitoringSource* s = m_sources[i];
        // Source entries follow the header back to back, so entry i starts at the header size plus
        // i entry sizes.
        char* e = static_cast<char*>(view) + hwsm::kHeaderSize + i * hwsm::kSourceEntrySize;
        DWORD flags = 0;
        if (s->IsShownInTray())
            flags |= hwsm::kFlagTray;
        if (s->IsShownInOSD())
            flags |= hwsm::kFlagOSD;
        if (s->IsShownInLCD())
            flags |= hwsm::kFlagLCD;
        PUBLISHED_TEXTS& published = m_published[i];
        uint64_t descriptor = s->GetDescriptorGeneration();
        // Texts are rewritten only when the slot holds a different object, the descriptor or
        // language generation has changed, or the Fahrenheit choice has flipped. Otherwise the
        // cached temperature flag saves an IsTemperature call.
        bool same = published.lpSource == s && published.qwDescriptorGeneration == descriptor &&
                    published.qwLanguageGeneration == language;
        BOOL temperature = same ? published.bTemperature : s->IsTemperature();
        BOOL toFahrenheit = temperature && isFahrenheit();
        if (!same || published.bFahrenheit != toFahrenheit) {
            std::string units = s->GetUnits(toFahrenheit);
            hwsm::PutText(e, hwsm::kSrcName, NameOf(s).c_str());
            hwsm::PutText(e, hwsm::kSrcUnits, units.c_str());
            hwsm::PutText(e, hwsm::kSrcLocalizedName, s->GetDisplayName(FALSE).c_str());
            hwsm::PutText(e, hwsm::kSrcLocalizedUnits, env->LocalizeText(units.c_str()).c_str());
            hwsm::PutText(e, hwsm::kSrcFormat, s->GetFormat().c_str());
            published = {s, descriptor, language, temperature, toFahrenheit};
        }
        float v = s->GetLastValue();
        // 25 becomes 25 * 9 / 5 + 32 = 77. A missing value is published unchanged.
        if (toFahrenheit && v != MONITORING_NO_VALUE)
            v = v * 9 / 5 + 32;
        hwsm::PutFloat(e, hwsm::kSrcValue, v);
        hwsm::PutFloat(e, hwsm::kSrcMin, s->GetMinLimit(FALSE));
        hwsm::PutFloat(e, hwsm::kSrcMax, s->GetMaxLimit(FALSE));
        hwsm::PutDWORD(e, hwsm::kSrcFlags, flags);
        hwsm::PutDWORD(e, hwsm::kSrcGpu, (DWORD)s->GetDeviceIndex());
        hwsm::PutDWORD(e, hwsm::kSrcId, (DWORD)s->GetSourceId());
    }
    if (view) {
        // Capped at the block's capacity, matching the entries written above.
        DWORD count = std::min<DWORD>((DWORD)m_sources.size(), m_dwBlockSources);
        hwsm::PutDWORD(view, hwsm::kOffSourceCount, count);
        // Readers find the GPU entries behind the published sources: move them when a source
        // was deleted from the list without the block being re-created.
        if (count != m_dwPublishedCount)
            fillGpus = TRUE;
        m_dwPublishedCount = count;
        if (fillGpus && m_lpHAL) {
            int gpus = (int)m_dwBlockGpus;
            int selected = m_lpHAL->GetSelectedGpu();
            // GPU entries start right after the last published source, so with count 3 they start
            // at the header size plus 3 source entry sizes.
            char* base = static_cast<char*>(view) + hwsm::kHeaderSize + count * hwsm::kSourceEntrySize;
            for (int g = 0; g < gpus; g++) {
                // Each GPU is selected in turn for its string queries, and the earlier selection
                // is restored afterwards.
                if (gpus > 1)
                    m_lpHAL->SelectGpu(g);
                char* e = base + g * hwsm::kGpuEntrySize;
                hwsm::PutText(e, hwsm::kGpuFamily, m_lpHAL->GetCoreFamilyStr());
                hwsm::PutText(e, hwsm::kGpuDevice, m_lpHAL->GetDeviceStrEx());
                hwsm::PutText(e, hwsm::kGpuDriver, m_lpHAL->GetDriverStr(0));
                hwsm::PutText(e, hwsm::kGpuIdentifier, m_lpHAL->GetHardwareString(g, 1));
                hwsm::PutText(e, hwsm::kGpuBios, m_lpHAL->GetVBIOSVersionStr());
                hwsm::PutDWORD(e, hwsm::kGpuMemory, m_lpHAL->GetOnboardMemory());
            }
            if (gpus > 1)
                m_lpHAL->SelectGpu(selected);
        }
    }

    // Timing starts after the lock is taken, so time spent waiting for the lock is not counted.
    m_fPassDuration = std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (locked)
        m_lpHost->Unlock();
    // The counter advances once per pass, after the unlock, so interleaving moves on to the next
    // group of sources.
    g_passCounter++;
}
