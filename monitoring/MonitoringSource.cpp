/*
 * Describes one monitored value: it turns a source name or ID into a display name, group, units,
 * number format and default range, and passes each new reading through spike emulation, filtering,
 * a formula and alarm thresholds before storing it in a history. A source either stands alone,
 * keyed by its internal name and ID against a fixed table, or wraps an attached plug-in, whose
 * name, units, format, limits and readings then take precedence. The parsed ID, format,
 * placeholder and value text are cached. Each setter that changes their inputs clears them and
 * calls Touch, which hands out a new descriptor generation so callers can tell when to re-read.
 * SetFormula compiles against the owning list's source names, and later evaluations read those
 * sources' last values.
 */
#include "monitoring/MonitoringSource.h"

#include "TextFile.h"
#include "monitoring/MonitoringEnvironment.h"
#include "monitoring/MonitoringFormat.h"
#include "settings/Settings.h"

#include "NoCase.h"
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
// One row of the source table: numeric ID, plain name, and a printf-style template with one %d for
// the device number. Rows with no device, such as framerate, have no %d, and a literal percent
// sign is written %% in the template.
struct SOURCE_ROW {
    int nId;
    const char* lpName;
    const char* lpTemplate;
};

// Row order is the lookup order (and the order of GetSourceIdByIndex).
const SOURCE_ROW g_rows[] = {
    {0x00, "GPU temperature", "GPU%d temperature"},
    {0x01, "PCB temperature", "PCB%d temperature"},
    {0x02, "Memory temperature", "GPU%d memory temperature"},
    {0x03, "VRM temperature", "GPU%d VRM temperature"},
    {0x10, "Fan speed", "GPU%d fan speed"},
    {0x11, "Fan tachometer", "GPU%d fan tachometer"},
    {0x12, "Fan speed 2", "GPU%d fan speed 2"},
    {0x14, "Fan speed 3", "GPU%d fan speed 3"},
    {0x16, "Fan speed 4", "GPU%d fan speed 4"},
    {0x13, "Fan tachometer 2", "GPU%d fan tachometer 2"},
    {0x15, "Fan tachometer 3", "GPU%d fan tachometer 3"},
    {0x17, "Fan tachometer 4", "GPU%d fan tachometer 4"},
    {0x20, "Core clock", "GPU%d core clock"},
    {0x21, "Shader clock", "GPU%d shader clock"},
    {0x23, "Crossbar clock", "GPU%d crossbar clock"},
    {0x24, "System clock", "GPU%d system clock"},
    {0x22, "Memory clock", "GPU%d memory clock"},
    {0x30, "GPU usage", "GPU%d usage"},
    {0x31, "Memory usage", "GPU%d memory usage"},
    {0x35, "Memory usage \\ process", "GPU%d memory usage \\ process"},
    {0x32, "FB usage", "GPU%d FB usage"},
    {0x33, "VID usage", "GPU%d VID usage"},
    {0x34, "BUS usage", "GPU%d BUS usage"},
    {0x40, "GPU voltage", "GPU%d voltage"},
    {0x41, "Aux voltage", "GPU%d aux voltage"},
    {0x42, "Memory voltage", "GPU%d memory voltage"},
    {0x50, "Framerate", "Framerate"},
    {0x51, "Frametime", "Frametime"},
    {0x52, "Framerate Min", "Framerate Min"},
    {0x53, "Framerate Avg", "Framerate Avg"},
    {0x54, "Framerate Max", "Framerate Max"},
    {0x55, "Framerate 1% Low", "Framerate 1%% Low"},
    {0x56, "Framerate 0.1% Low", "Framerate 0.1%% Low"},
    {0x60, "Power percent", "GPU%d power percent"},
    {0x61, "Power", "GPU%d power"},
    {0x70, "Temp limit", "GPU%d temp limit"},
    {0x71, "Power limit", "GPU%d power limit"},
    {0x72, "Voltage limit", "GPU%d voltage limit"},
    {0x74, "No load limit", "GPU%d no load limit"},
    {0x90, "CPU usage", "CPU%d usage"},
    {0x91, "RAM usage", "RAM usage"},
    {0x92, "Commit charge", "Commit charge"},
    {0x93, "RAM usage \\ process", "RAM usage \\ process"},
    {0x80, "CPU temperature", "CPU%d temperature"},
    {0x75, "SLI sync limit", "GPU%d SLI sync limit"},
    {0xA0, "CPU clock", "CPU%d clock"},
    {0x43, "Aux2 voltage", "GPU%d aux2 voltage"},
    {0xB0, "GPU temperature 2", "GPU%d temperature 2"},
    {0xB1, "PCB temperature 2", "PCB%d temperature 2"},
    {0xB2, "Memory temperature 2", "GPU%d memory temperature 2"},
    {0xB3, "VRM temperature 2", "GPU%d VRM temperature 2"},
    {0xC0, "GPU temperature 3", "GPU%d temperature 3"},
    {0xC1, "PCB temperature 3", "PCB%d temperature 3"},
    {0xC2, "Memory temperature 3", "GPU%d memory temperature 3"},
    {0xC3, "VRM temperature 3", "GPU%d VRM temperature 3"},
    {0xD0, "GPU temperature 4", "GPU%d temperature 4"},
    {0xD1, "PCB temperature 4", "PCB%d temperature 4"},
    {0xD2, "Memory temperature 4", "GPU%d memory temperature 4"},
    {0xD3, "VRM temperature 4", "GPU%d VRM temperature 4"},
    {0xE0, "GPU temperature 5", "GPU%d temperature 5"},
    {0xE1, "PCB temperature 5", "PCB%d temperature 5"},
    {0xE2, "Memory temperature 5", "GPU%d memory temperature 5"},
    {0xE3, "VRM temperature 5", "GPU%d VRM temperature 5"},
    {0xF0, "<GPU plugin>", "<GPU plugin>"},
    {0xF1, "<CPU plugin>", "<CPU plugin>"},
    {0xF2, "<motherboard plugin>", "<motherboard plugin>"},
    {0xF3, "<RAM plugin>", "<RAM plugin>"},
    {0xF4, "<HDD plugin>", "<HDD plugin>"},
    {0xF5, "<NET plugin>", "<NET plugin>"},
    {0xF6, "<PSU plugin>", "<PSU plugin>"},
    {0xF7, "<UPS plugin>", "<UPS plugin>"},
    {0xFF, "<miscellaneous plugin>", "<miscellaneous plugin>"},
    {0x100, "CPU power", "CPU%d power"},
};
constexpr int kRowCount = sizeof(g_rows) / sizeof(g_rows[0]);
// The count comes from the array, so this trips whenever rows are added or removed without
// updating the expected 73.
static_assert(kRowCount == 73, "source ID table");

// Linear search that returns the first row with the ID, or nullptr for an ID not in the table;
// FormatSourceName turns that into an empty name.
const SOURCE_ROW* FindRowById(int id) {
    for (const SOURCE_ROW& row : g_rows)
        if (row.nId == id)
            return &row;
    return nullptr;
}

// Expands a row's template with one number, e.g. "GPU%d core clock" with 1 gives "GPU1 core
// clock". When PrintInts rejects the template the result is an empty string, so a comparison
// against a real name fails.
std::string PrintTemplate(const char* tmpl, int number) {
    std::string out;
    if (!MonitoringFormat::PrintInts(tmpl, number, 0, out))
        return "";
    return out;
}

// Temperature IDs are 0x00-0x03, 0x80 and, in families 0xB0, 0xC0, 0xD0 and 0xE0, only low nibbles
// 0-3: 0xB2 passes, 0xB4 does not.
bool IsTemperatureId(int id) {
    if (id >= 0 && id <= 3)
        return true;
    if (id == 0x80)
        return true;
    int family = id & 0xF0;
    return (family == 0xB0 || family == 0xC0 || family == 0xD0 || family == 0xE0) && (id & 0x0F) <= 3 && id <= 0xE3;
}

bool IsFramerateId(int id) {
    return id >= 0x50 && id <= 0x56;
}

bool IsLimitId(int id) {
    return id == 0x70 || id == 0x71 || id == 0x72 || id == 0x74 || id == 0x75;
}

bool IsRamId(int id) {
    return id >= 0x91 && id <= 0x93;
}

// 0x80 is both a CPU and a temperature ID; GroupPrefixById excludes it from its temperature case
// so it reaches this check.
bool IsCpuId(int id) {
    return id == 0x80 || id == 0x90 || id == 0xA0 || id == 0x100;
}

const char* GroupPrefixById(int id) {
    // Temperatures are grouped by their low nibble, which the table uses for GPU, PCB, memory and
    // VRM in every family, e.g. 0xC3 gives "VRM".
    if (IsTemperatureId(id) && id != 0x80) {
        switch (id & 0x0F) {
        case 0:
            return "GPU";
        case 1:
            return "PCB";
        case 2:
            return "MEM";
        default:
            return "VRM";
        }
    }
    if (IsFramerateId(id))
        return "<APP>";
    if (IsLimitId(id))
        return "LIM";
    if (IsRamId(id))
        return "RAM";
    if (IsCpuId(id))
        return "CPU";
    // The remaining memory-related IDs go to MEM and the other GPU IDs to GPU; anything else,
    // including the plug-in rows 0xF0-0xFF, gets no prefix.
    switch (id) {
    case 0x22:
    case 0x31:
    case 0x35:
    case 0x42:
        return "MEM";
    case 0x10:
    case 0x11:
    case 0x12:
    case 0x13:
    case 0x14:
    case 0x15:
    case 0x16:
    case 0x17:
    case 0x20:
    case 0x21:
    case 0x23:
    case 0x24:
    case 0x30:
    case 0x32:
    case 0x33:
    case 0x34:
    case 0x40:
    case 0x41:
    case 0x43:
    case 0x60:
    case 0x61:
        return "GPU";
    default:
        return "";
    }
}

// Unit string per table ID. IDs with no case, such as the limit flags and plug-in rows, get an
// empty string; GetUnits uses this only when there is neither an override nor a plug-in.
const char* UnitsById(int id) {
    if (IsTemperatureId(id))
        return "\xB0"
               "C";
    switch (id) {
    case 0x10:
    case 0x12:
    case 0x14:
    case 0x16:
    case 0x30:
    case 0x32:
    case 0x33:
    case 0x34:
    case 0x60:
    case 0x90:
        return "%";
    case 0x11:
    case 0x13:
    case 0x15:
    case 0x17:
        return "RPM";
    case 0x20:
    case 0x21:
    case 0x22:
    case 0x23:
    case 0x24:
    case 0xA0:
        return "MHz";
    case 0x31:
    case 0x35:
    case 0x91:
    case 0x92:
    case 0x93:
        return "MB";
    case 0x40:
    case 0x41:
    case 0x42:
    case 0x43:
        return "V";
    case 0x50:
    case 0x52:
    case 0x53:
    case 0x54:
    case 0x55:
    case 0x56:
        return "FPS";
    case 0x51:
        return "ms";
    case 0x61:
    case 0x100:
        return "W";
    default:
        return "";
    }
}

// Default upper limit used by GetMaxLimit when no user limit is set; unlisted IDs, including the
// percent-based ones, fall back to 100.
float DefaultMaxById(int id) {
    if (IsTemperatureId(id))
        return 100;
    switch (id) {
    case 0x11:
    case 0x13:
    case 0x15:
    case 0x17:
        return 10000;
    case 0x20:
        return 2500;
    case 0x21:
    case 0x23:
    case 0x24:
        return 3000;
    case 0x22:
        return 7500;
    case 0x31:
    case 0x35:
        return 8192;
    case 0x40:
    case 0x41:
    case 0x42:
    case 0x43:
        return 2;
    case 0x50:
    case 0x52:
    case 0x53:
    case 0x54:
    case 0x55:
    case 0x56:
        return 200;
    case 0x51:
        return 50;
    case 0x60:
        return 150;
    case 0x61:
        return 300;
    case 0x70:
    case 0x71:
    case 0x72:
    case 0x74:
    case 0x75:
        return 1;
    case 0x91:
    case 0x92:
    case 0x93:
        return 16384;
    case 0xA0:
        return 5000;
    case 0x100:
        return 200;
    default:
        return 100;
    }
}

// sscanf reads only the leading number, so "75abc" yields 75 while "abc" and an empty string fail.
bool ParseFloat(const std::string& text, float& value) {
    return !text.empty() && sscanf(text.c_str(), "%f", &value) == 1;
}

// Writes six upper-case hex digits with an h suffix, e.g. 0x00FF00 gives "00FF00h", the same form
// as the color defaults Load passes.
std::string PrintHexColor(DWORD color) {
    char text[16];
    snprintf(text, sizeof(text), "%06Xh", (unsigned)color);
    return text;
}

// Number and up to two integers parsed out of text with a checked template.
int ScanInts(const char* text, const char* tmpl, int& a, int& b) {
    // The template becomes a sscanf format below, so it is first checked with IsIntFormat for at
    // most two integers; an empty or rejected template scans nothing.
    if (!tmpl || !*tmpl || !MonitoringFormat::IsIntFormat(tmpl, 2))
        return 0;
    a = b = 0;
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#endif
    // The non-literal format warning is suppressed here because the template was checked above.
    int n = sscanf(text, tmpl, &a, &b);
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
    // sscanf returns a negative EOF when the input ends first; that case and no match both report
    // 0, so callers test for >= 1.
    return n > 0 ? n : 0;
}

// Optional replacement for rand() in spike emulation, set through SetRandomGenerator and shared by
// all sources.
CQuorvaneMonitoringSource::RANDOM_GENERATOR g_random = nullptr;

// Descriptor generations of every source come from here; plain, like the rest of the monitoring
// state, which only the user-interface thread touches.
uint64_t g_descriptorGenerations = 0;
} // namespace

// ---- Construction ---------------------------------------------------------------------------------

CQuorvaneMonitoringSource::CQuorvaneMonitoringSource() {
    // Registers this source as the formula translator's variable provider, so names in a formula
    // resolve through GetVariableValue; Touch gives the new source its first generation.
    m_translator.SetVariableProvider(this);
    Touch();
}

CQuorvaneMonitoringSource::~CQuorvaneMonitoringSource() {
    // Deletes any attached plug-in; with none attached this deletes nullptr, which does nothing.
    DetachPlugin();
}

void CQuorvaneMonitoringSource::SetRandomGenerator(RANDOM_GENERATOR generator) {
    g_random = generator;
}

void CQuorvaneMonitoringSource::Touch() {
    // Pre-increments the shared counter, so each call yields a value larger than any handed out
    // before to any source; a caller holding an older generation detects the change by inequality.
    m_qwDescriptorGeneration = ++g_descriptorGenerations;
}

uint64_t CQuorvaneMonitoringSource::GetDescriptorGeneration() {
    // Reinit may have re-read the record: a renamed or re-formatted plug-in source.
    if (m_lpPlugin && m_lpPlugin->GetRecordGeneration() != m_dwPluginRecordGeneration) {
        // Stored before Touch so the next call sees no change and does not bump the generation
        // again for the same record.
        m_dwPluginRecordGeneration = m_lpPlugin->GetRecordGeneration();
        m_formatCache.clear();
        Touch();
    }
    return m_qwDescriptorGeneration;
}

void CQuorvaneMonitoringSource::ParseTexts() {
    // Each text becomes a flag and a number. An empty or non-numeric text leaves bSet false with
    // value 0, which the limit and alarm code read as unset.
    auto parse = [](const std::string& text, PARSED_NUMBER& number) {
        number.fValue = 0;
        number.bSet = ParseFloat(text, number.fValue);
    };
    parse(m_minLimit, m_minLimitValue);
    parse(m_maxLimit, m_maxLimitValue);
    parse(m_alarmMin, m_alarmMinValue);
    parse(m_alarmMax, m_alarmMaxValue);
}

void CQuorvaneMonitoringSource::SetInternalName(const char* s) {
    m_internalName = s ? s : "";
    // The internal name feeds the parsed-ID cache, the placeholder and the format, so all three
    // are invalidated.
    m_bIdCacheValid = FALSE;
    m_placeholder.clear();
    m_formatCache.clear();
    Touch();
}

void CQuorvaneMonitoringSource::SetSourceId(int n) {
    m_nSourceId = n;
    // A name outside the table takes its units and format from the ID.
    m_formatCache.clear();
    Touch();
}

void CQuorvaneMonitoringSource::SetUnitsOverride(const char* s) {
    m_unitsOverride = s ? s : "";
    // The power formats depend on the units.
    m_formatCache.clear();
    Touch();
}

void CQuorvaneMonitoringSource::SetFormatOverride(const char* s) {
    m_formatOverride = s ? s : "";
    m_formatCache.clear();
    Touch();
}

void CQuorvaneMonitoringSource::EnableDataFiltering(BOOL b) {
    // The filter is cleared only on an off-to-on switch, so samples from before filtering was
    // disabled do not blend into new output; enabling it while already on keeps its state.
    if (b && !m_bEnableDataFiltering)
        m_filter.Reset();
    m_bEnableDataFiltering = b;
}

// ---- Naming ----------------------------------------------------------------------------------------

int CQuorvaneMonitoringSource::GetSourceTableSize() {
    return kRowCount;
}

int CQuorvaneMonitoringSource::GetSourceIdByIndex(int nIndex) {
    // An out-of-range index gives -1, which matches no row.
    if (nIndex < 0 || nIndex >= kRowCount)
        return -1;
    return g_rows[nIndex].nId;
}

// There are two ways to match, and the first row that matches wins. The exact plain name matches
// ("Framerate" gives 0x50, number 0), or, for a name starting GPU, PCB or CPU with a nonzero
// number, the row template printed with that number ("GPU1 core clock" gives 0x20, number 1). A
// name numbered 0 can match only by its plain name.
BOOL CQuorvaneMonitoringSource::ParseSourceName(const char* lpName, int* lpSourceId, int* lpNumber) {
    if (!lpName)
        return FALSE;
    int number = 0;
    // The prefixes are tried in turn; a name with none of them, or with no digits after the
    // prefix, leaves number 0.
    if (sscanf(lpName, "GPU%d", &number) != 1 && sscanf(lpName, "PCB%d", &number) != 1 &&
        sscanf(lpName, "CPU%d", &number) != 1)
        number = 0;
    for (const SOURCE_ROW& row : g_rows) {
        if (!strcmp(row.lpName, lpName) || (number && PrintTemplate(row.lpTemplate, number) == lpName)) {
            if (lpSourceId)
                *lpSourceId = row.nId;
            if (lpNumber)
                *lpNumber = number;
            return TRUE;
        }
    }
    return FALSE;
}

std::string CQuorvaneMonitoringSource::FormatSourceName(int nSourceId, int nNumber, BOOL bLocalize) {
    const SOURCE_ROW* row = FindRowById(nSourceId);
    if (!row)
        return "";
    // Both 0 and -1 mean no device number and give the plain name: (0x20, 2) gives "GPU2 core
    // clock" and (0x20, 0) gives "Core clock".
    bool numbered = nNumber != 0 && nNumber != -1;
    const char* text = numbered ? row->lpTemplate : row->lpName;
    // The plain name or template is localized before the number is filled in, so a language pack
    // translates the template itself.
    std::string localized = bLocalize ? GetMonitoringEnvironment()->LocalizeText(text) : text;
    if (!numbered)
        return localized;
    std::string out;
    // A language pack's template that does not take one number falls back to the built-in one.
    if (!MonitoringFormat::PrintInts(localized.c_str(), nNumber, 0, out))
        MonitoringFormat::PrintInts(row->lpTemplate, nNumber, 0, out);
    return out;
}

BOOL CQuorvaneMonitoringSource::GetParsedId(int* lpSourceId, int* lpNumber) {
    const char* name = m_lpPlugin ? m_lpPlugin->GetSourceName() : m_internalName.c_str();
    // A plug-in's name is parsed afresh on each call because its record can change. Only the
    // internal name's result is cached, and SetInternalName, AttachPlugin and DetachPlugin clear
    // that cache.
    if (m_lpPlugin)
        return ParseSourceName(name, lpSourceId, lpNumber);
    // A name outside the table is remembered as such too: it is asked about several times a pass.
    if (!m_bIdCacheValid) {
        m_bIdParsed = ParseSourceName(name, &m_nCachedId, &m_nCachedNumber);
        m_bIdCacheValid = TRUE;
    }
    if (!m_bIdParsed)
        return FALSE;
    *lpSourceId = m_nCachedId;
    *lpNumber = m_nCachedNumber;
    return TRUE;
}

// Returns the ID parsed from the name when the name matches the table, else the explicitly set
// m_nSourceId. Units, format and the default maximum are all keyed by this value.
int CQuorvaneMonitoringSource::GetTableId() {
    int id = 0, number = 0;
    if (GetParsedId(&id, &number))
        return id;
    return m_nSourceId;
}

int CQuorvaneMonitoringSource::GetSourceId() const {
    return m_lpPlugin ? m_lpPlugin->GetSourceId() : m_nSourceId;
}

int CQuorvaneMonitoringSource::GetDeviceIndex() const {
    return m_lpPlugin ? m_lpPlugin->GetGpuIndex() : m_nDeviceIndex;
}

std::string CQuorvaneMonitoringSource::GetDisplayName(BOOL bUseUserName) {
    // The fallback chain is the user name, then the localized table name, then the name template,
    // then the source name itself.
    if (bUseUserName && !m_userName.empty())
        return m_userName;
    int id = 0, number = 0;
    if (GetParsedId(&id, &number))
        return FormatSourceName(id, number, TRUE);
    CQuorvaneMonitoringEnvironment* env = GetMonitoringEnvironment();
    const char* name = m_lpPlugin ? m_lpPlugin->GetSourceName() : m_internalName.c_str();
    const char* tmpl = m_lpPlugin ? m_lpPlugin->GetNameTemplate() : m_nameTemplate.c_str();
    if (*tmpl) {
        int a = 0, b = 0;
        // The integers scanned from the name with the template are printed again through the
        // localized template. If the translation does not print, the unlocalized template is used;
        // a name the template cannot scan is localized whole.
        if (ScanInts(name, tmpl, a, b) >= 1) {
            std::string out;
            if (MonitoringFormat::PrintInts(env->LocalizeText(tmpl).c_str(), a, b, out) ||
                MonitoringFormat::PrintInts(tmpl, a, b, out))
                return out;
        }
        return env->LocalizeText(name);
    }
    // Without a template, only a plug-in's name is localized; an internal name is shown as it is.
    if (m_lpPlugin)
        return env->LocalizeText(name);
    return m_internalName;
}

std::string CQuorvaneMonitoringSource::GetGroup() {
    if (!m_group.empty())
        return m_group;
    if (m_lpPlugin) {
        const char* tmpl = m_lpPlugin->GetGroupTemplate();
        int n = 0, unused = 0;
        // The source name is scanned with the group template, whose first %d is then replaced by
        // the group number format before printing. For example, template "CPU%d", name "CPU2" and
        // format "%d" give "CPU2". When the template is empty, does not scan or does not print,
        // the source name becomes the group.
        if (*tmpl && ScanInts(m_lpPlugin->GetSourceName(), tmpl, n, unused) >= 1) {
            std::string group = tmpl;
            size_t at = group.find("%d");
            if (at != std::string::npos)
                group.replace(at, 2, m_groupNumberFormat);
            std::string out;
            if (MonitoringFormat::PrintInts(group.c_str(), n, 0, out))
                return out;
        }
        return m_lpPlugin->GetSourceName();
    }
    int id = 0, number = 0;
    if (!GetParsedId(&id, &number))
        return "";
    std::string prefix = GroupPrefixById(id);
    // Framerate and RAM groups carry no number, and neither does an unnumbered name. Otherwise ID
    // 0x20 numbered 1 gives "GPU1" with a %d group number format, or the plain digits if that
    // format fails to print.
    if (IsFramerateId(id) || IsRamId(id) || !number)
        return prefix;
    std::string suffix;
    if (!MonitoringFormat::PrintInts(m_groupNumberFormat.c_str(), number, 0, suffix))
        suffix = std::to_string(number);
    return prefix + suffix;
}

std::string CQuorvaneMonitoringSource::GetTextValue() {
    if (!m_lpPlugin || !*m_lpPlugin->GetTextTable())
        return "";
    // The last value indexes the plug-in's comma-separated text table after truncation toward
    // zero, so 2.7 selects field 2; the upper bound keeps the cast to int in range.
    float v = GetLastValue();
    // !(v >= 0) also refuses NaN, which a plug-in may return and no index can be made of.
    if (v == MONITORING_NO_VALUE || !(v >= 0) || v >= 2147483647.0f)
        return "";
    CStringLite field;
    if (!CTextFile::GetParam((int)v, m_lpPlugin->GetTextTable(), field, ",", 1))
        return "";
    return (const char*)field;
}

BOOL CQuorvaneMonitoringSource::IsTemperature() const {
    if (m_lpPlugin)
        return !StrCompareNoCase(m_lpPlugin->GetUnits(), "\xB0"
                                                         "C");
    return IsTemperatureId(m_nSourceId);
}

std::string CQuorvaneMonitoringSource::GetUnits() {
    // Fahrenheit is requested only for temperatures, and only when the global setting is on.
    return GetUnits(IsTemperature() && GetSettingInt(QvSetting::Fahrenheit));
}

std::string CQuorvaneMonitoringSource::GetUnits(BOOL bFahrenheit) {
    // Fahrenheit wins over everything; after it come the units override, the plug-in's units and
    // the table units, in that order.
    if (bFahrenheit && IsTemperature())
        return "\xB0"
               "F";
    if (!m_unitsOverride.empty())
        return m_unitsOverride;
    if (m_lpPlugin)
        return m_lpPlugin->GetUnits();
    return UnitsById(GetTableId());
}

std::string CQuorvaneMonitoringSource::GetFormat() {
    // The cache lasts until a setter, Load, AttachPlugin, DetachPlugin or a plug-in record change
    // clears it. It is never left empty after a build, because validation always ends with a
    // non-empty format.
    if (!m_formatCache.empty())
        return m_formatCache;
    std::string format;
    if (!m_formatOverride.empty()) {
        format = m_formatOverride;
    } else if (m_lpPlugin) {
        // A plug-in with an empty format gets the no-decimals default.
        format = *m_lpPlugin->GetFormat() ? m_lpPlugin->GetFormat() : "%.0f";
    } else {
        int id = GetTableId();
        // Voltages (0x40-0x43) get three decimals, and frametime and CPU power get one. Power
        // percent and power get one decimal only when the units, override first, are W: 0x60 with
        // a units override of "W" gives "%.1f".
        if (id == 0x40 || id == 0x41 || id == 0x42 || id == 0x43) {
            format = "%.3f";
        } else if (id == 0x51 || id == 0x100) {
            format = "%.1f";
        } else if (id == 0x60 || id == 0x61) {
            std::string units = !m_unitsOverride.empty() ? m_unitsOverride : UnitsById(id);
            format = !StrCompareNoCase(units.c_str(), "W") ? "%.1f" : "%.0f";
        } else {
            format = "%.0f";
        }
    }
    // Any format that IsFloatFormat rejects, whether it comes from an override or a plug-in, is
    // replaced by the no-decimals default.
    if (!MonitoringFormat::IsFloatFormat(format.c_str()))
        format = "%.0f";
    m_formatCache = format;
    return format;
}

const std::string& CQuorvaneMonitoringSource::GetPlaceholder() {
    // Built once from the internal name, e.g. "CPU1 usage" gives "%CPU1 usage%"; SetInternalName
    // clears it so a rename rebuilds it.
    if (m_placeholder.empty())
        m_placeholder = "%" + m_internalName + "%";
    return m_placeholder;
}

// ---- Limits ----------------------------------------------------------------------------------------

float CQuorvaneMonitoringSource::GetMaxLimit(BOOL bDefaultOnly) {
    // bDefaultOnly skips the user's MaxLimit, so the default limit text comes from the plug-in or
    // the table alone.
    if (!bDefaultOnly && m_maxLimitValue.bSet)
        return m_maxLimitValue.fValue;
    if (m_lpPlugin)
        return m_lpPlugin->GetMax();
    return DefaultMaxById(GetTableId());
}

float CQuorvaneMonitoringSource::GetMinLimit(BOOL bDefaultOnly) {
    if (!bDefaultOnly && m_minLimitValue.bSet)
        return m_minLimitValue.fValue;
    if (m_lpPlugin)
        return m_lpPlugin->GetMin();
    // Standalone sources default to a minimum of 0.
    return 0;
}

std::string CQuorvaneMonitoringSource::GetDefaultMinLimitText() {
    if (!m_defaultMinOverride.empty())
        return m_defaultMinOverride;
    // Formatted with the source's own number format, e.g. 100 with "%.0f" gives "100"; Load uses
    // these texts as the defaults for MinLimit and MaxLimit.
    return MonitoringFormat::PrintFloat(GetFormat().c_str(), GetMinLimit(TRUE));
}

std::string CQuorvaneMonitoringSource::GetDefaultMaxLimitText() {
    if (!m_defaultMaxOverride.empty())
        return m_defaultMaxOverride;
    return MonitoringFormat::PrintFloat(GetFormat().c_str(), GetMaxLimit(TRUE));
}

float CQuorvaneMonitoringSource::GetLowerGraphValue() {
    float lo = GetMinLimit(FALSE), hi = GetMaxLimit(FALSE);
    // Maps a percentage of the span onto the limits: limits 0-100 with 25 percent give 25, and
    // limits 20-80 give 35. Percentages outside 0-100 land outside the limits.
    return lo + m_nLowerGraphPercent * (hi - lo) / 100;
}

float CQuorvaneMonitoringSource::GetUpperGraphValue() {
    float lo = GetMinLimit(FALSE), hi = GetMaxLimit(FALSE);
    return lo + m_nUpperGraphPercent * (hi - lo) / 100;
}

int CQuorvaneMonitoringSource::GetGraphDivisions() const {
    int n = 0;
    // A divisions text that does not start with an integer falls back to 10.
    if (sscanf(m_graphDivisions.c_str(), "%d", &n) == 1)
        return n;
    return 10;
}

// ---- Values ----------------------------------------------------------------------------------------

float CQuorvaneMonitoringSource::GetData() {
    // A standalone source has no reading of its own; its values arrive as pushed values in
    // Process.
    if (!m_lpPlugin)
        return MONITORING_NO_VALUE;
    // A plug-in's NaN or infinity is no reading: passed on, it would reach the log as "nan" and
    // the OSD and the graphs as values that no range holds.
    float v = m_lpPlugin->GetSourceData();
    return std::isfinite(v) ? v : MONITORING_NO_VALUE;
}

float CQuorvaneMonitoringSource::GetLastValue() const {
    // Get(-1) is the newest held sample; an empty history gives MONITORING_NO_VALUE.
    const CQuorvaneMonitoringData* data = m_history.Get(-1);
    return data ? data->m_fValue : MONITORING_NO_VALUE;
}

float CQuorvaneMonitoringSource::GetLastRawValue() const {
    const CQuorvaneMonitoringData* data = m_history.Get(-1);
    return data ? data->m_fRawValue : MONITORING_NO_VALUE;
}

void CQuorvaneMonitoringSource::Update(DWORD dwTime, BOOL bPushed, BOOL bRepeatLast) {
    // Only a reading of the hardware is timed; a replayed or repeated value costs no clock read.
    if (!bPushed && !bRepeatLast) {
        // Read times the whole of Process, filter and formula included, into m_fPollTime.
        Read(dwTime, std::chrono::steady_clock::now());
        return;
    }
    Process(dwTime, bPushed, bRepeatLast);
}

std::chrono::steady_clock::time_point CQuorvaneMonitoringSource::Read(DWORD dwTime,
                                                                      std::chrono::steady_clock::time_point start) {
    Process(dwTime, FALSE, FALSE);
    std::chrono::steady_clock::time_point end = std::chrono::steady_clock::now();
    m_fPollTime = std::chrono::duration<float, std::milli>(end - start).count();
    return end;
}

void CQuorvaneMonitoringSource::Process(DWORD dwTime, BOOL bPushed, BOOL bRepeatLast) {
    CQuorvaneMonitoringData data;

    // The input is a pushed value, the last stored processed value when bRepeatLast is set, or a
    // fresh plug-in reading. It is kept as the raw value before any adjustment, and ReapplyFormula
    // recomputes from it.
    float reading = bPushed ? m_fPushedValue : bRepeatLast ? GetLastValue() : GetData();
    data.m_fRawValue = reading;
    float v = reading;

    // The high 16 bits are a mask on the random number and the low 16 bits the spike value. With
    // 0x000F0064, whenever the random number's low four bits are all zero the reading becomes 100;
    // a zero mask spikes every sample.
    if (m_dwSpikeEmulation) {
        int r = g_random ? g_random() : rand();
        if (((m_dwSpikeEmulation >> 16) & (DWORD)r) == 0)
            v = (float)(m_dwSpikeEmulation & 0xFFFF);
    }

    // The filter sees spiked values too, so a spike is smoothed when filtering is on.
    if (m_bEnableDataFiltering) {
        m_filter.Add(v);
        v = m_filter.Get();
    }

    // The formula reads its argument as x through GetVariableValue. If Calc fails, for instance
    // because x is MONITORING_NO_VALUE, the value from before the formula is kept.
    if (!m_formula.empty() && m_bFormulaValid) {
        m_fFormulaArgument = v;
        if (m_translator.Calc() >= 0)
            v = m_translator.GetFltValue();
    }

    BOOL bInAlarm = FALSE;
    // Thresholds are inclusive. With min above max they mark a band: min 80 and max 20 raise an
    // alarm for 20 to 80, while min 20 and max 80 raise one at or below 20 and at or above 80. A
    // missing value clears the alarm.
    if (v != MONITORING_NO_VALUE) {
        float lo = m_alarmMinValue.fValue, hi = m_alarmMaxValue.fValue;
        bool hasMin = m_alarmMinValue.bSet, hasMax = m_alarmMaxValue.bSet;
        if (hasMin && hasMax && lo > hi)
            bInAlarm = hi <= v && v <= lo;
        else
            bInAlarm = (hasMax && v >= hi) || (hasMin && v <= lo);
    }
    // On each change of state the start tick is set (0 when leaving the alarm) and the app-started
    // flag is cleared. IsAlarmActive therefore times each alarm from its own start, and
    // RunAlarmApp can run again for the next alarm.
    if (bInAlarm != m_bInAlarm) {
        m_dwAlarmStartTick = bInAlarm ? GetMonitoringEnvironment()->GetTickCount() : 0;
        m_bInAlarm = bInAlarm;
        m_bAlarmAppStarted = FALSE;
    }

    data.m_dwTime = dwTime;
    data.m_fValue = v;
    m_history.Add(data);

    m_fValueTextValue = v;
    // The value text is rebuilt lazily by GetValueText, so a pass that never shows it does no
    // formatting.
    m_bValueTextStale = TRUE;
}

const std::string& CQuorvaneMonitoringSource::GetValueText() {
    if (m_bValueTextStale) {
        // Uses the format current at rebuild time; a format change alone does not set the stale
        // flag, so the text updates after the next sample.
        m_valueText = MonitoringFormat::PrintFloat(GetFormat().c_str(), (double)m_fValueTextValue);
        m_bValueTextStale = FALSE;
    }
    return m_valueText;
}

void CQuorvaneMonitoringSource::GetRange(int nFirst, int nLast) {
    m_history.ScanWindow(nFirst, nLast);
}

// ---- Formula ---------------------------------------------------------------------------------------

void CQuorvaneMonitoringSource::SetFormula(const char* lpFormula) {
    m_formula = lpFormula ? lpFormula : "";
    // Validity is cleared first, so the trial Calc below runs with GetVariableValue in compile
    // mode, accepting names from the owner's source set with value 0. The formula becomes valid
    // only if both Translate and that Calc return non-negative; otherwise m_lFormulaResult keeps
    // the failing code.
    m_bFormulaValid = FALSE;
    m_lFormulaResult = 0;
    // An empty formula leaves result 0 and not valid, which Process treats as no formula.
    if (m_formula.empty())
        return;
    m_lFormulaResult = m_translator.Translate(m_formula.c_str());
    if (m_lFormulaResult >= 0)
        m_lFormulaResult = m_translator.Calc();
    if (m_lFormulaResult >= 0)
        m_bFormulaValid = TRUE;
}

void CQuorvaneMonitoringSource::ReapplyFormula() {
    // Extremes are reset here and rebuilt from the recomputed samples, so they follow the new
    // formula.
    m_history.ResetExtremes();
    bool bFormula = !m_formula.empty() && m_bFormulaValid;
    // Held samples, newest first: after the ring grew they need not sit in the first slots.
    for (int k = 1; k <= m_history.GetCount(); k++) {
        CQuorvaneMonitoringData* data = m_history.Get(-k);
        if (!data)
            continue;
        // Each stored value is rebuilt from its raw reading alone, so spike emulation and
        // filtering from Process are not part of the result; without a valid formula this restores
        // the raw values.
        data->m_fValue = data->m_fRawValue;
        if (bFormula) {
            m_fFormulaArgument = data->m_fRawValue;
            if (m_translator.Calc() >= 0)
                data->m_fValue = m_translator.GetFltValue();
        }
        m_history.UpdateExtremes(data);
    }
}

int CQuorvaneMonitoringSource::GetVariableValue(const char* name, FORMULATRANSLATOR_VALUE_DESC* value) {
    if (!name || !value)
        return 0;
    // x is the current argument. Once the formula is valid, a missing argument fails the lookup
    // and therefore the Calc; while compiling, any value is accepted.
    if (!StrCompareNoCase(name, "x")) {
        if (m_fFormulaArgument == MONITORING_NO_VALUE && m_bFormulaValid)
            return 0;
        value->dwType = FORMULATRANSLATOR_VALUE_TYPE_FLT;
        value->fValue = m_fFormulaArgument;
        return 1;
    }
    if (!m_lpOwnerList)
        return 0;
    // Compile mode: a name is accepted if the owner reports all sources known or the name appears
    // in the comma-separated source set, where a leading + or - is ignored, e.g. "-CPU usage"
    // accepts "CPU usage".
    if (!m_bFormulaValid) {
        bool known = m_lpOwnerList->AreAllSourcesKnown();
        const char* set = m_lpOwnerList->GetSourceSet();
        CStringLite field;
        for (int i = 0; !known && set && CTextFile::GetParam(i, set, field, ",", 1); i++) {
            const char* entry = field;
            if (*entry == '-' || *entry == '+')
                entry++;
            known = !strcmp(entry, name);
        }
        if (!known)
            return 0;
        // Accepted while compiling; the value comes at run time.
        value->dwType = FORMULATRANSLATOR_VALUE_TYPE_FLT;
        value->fValue = 0;
        return 1;
    }
    // At run time the value is the named source's newest processed value, which may be
    // MONITORING_NO_VALUE; an unknown name fails the Calc.
    CQuorvaneMonitoringSource* other = m_lpOwnerList->FindSource(name);
    if (!other)
        return 0;
    value->dwType = FORMULATRANSLATOR_VALUE_TYPE_FLT;
    value->fValue = other->GetLastValue();
    return 1;
}

// ---- Settings --------------------------------------------------------------------------------------

std::string CQuorvaneMonitoringSource::GetSectionName() const {
    // Log sources use their own History sections keyed by internal name; other sources are keyed
    // by the plug-in's source name when one is attached.
    if (IsLogSource())
        return "History " + m_internalName;
    return "Source " + (m_lpPlugin ? std::string(m_lpPlugin->GetSourceName()) : m_internalName);
}

std::string CQuorvaneMonitoringSource::GetProvider(const char* lpSourceName) {
    // Keyed by source name under the Source prefix, whether or not the source is a log source.
    std::string section = std::string("Source ") + (lpSourceName ? lpSourceName : "");
    return GetSettingString(section.c_str(), "Provider", "");
}

void CQuorvaneMonitoringSource::SetProvider(const char* lpSourceName, const char* lpProvider) {
    std::string section = std::string("Source ") + (lpSourceName ? lpSourceName : "");
    SetSettingString(section.c_str(), "Provider", lpProvider ? lpProvider : "");
}

namespace {
// Keys go to the settings file pair or, for a profile, to the selected GPU's profile file.
struct SETTINGS_ACCESS {
    // Selects profile or settings storage for every accessor; the section is fixed when the struct
    // is built.
    BOOL bProfile;
    std::string section;

    std::string Str(const char* key, const std::string& def) const {
        return bProfile ? GetProfileString(section.c_str(), key, def.c_str())
                        : GetSettingString(section.c_str(), key, def.c_str());
    }
    int Int(const char* key, const char* def) const {
        return bProfile ? GetProfileInt(section.c_str(), key, def) : GetSettingInt(section.c_str(), key, def);
    }
    void PutStr(const char* key, const std::string& value) const {
        if (bProfile)
            SetProfileString(section.c_str(), key, value.c_str());
        else
            SetSettingString(section.c_str(), key, value.c_str());
    }
    // bSigned is passed unchanged to the storage layer.
    void PutInt(const char* key, int value, BOOL bSigned = FALSE) const {
        if (bProfile)
            SetProfileInt(section.c_str(), key, value, bSigned);
        else
            SetSettingInt(section.c_str(), key, value, bSigned);
    }
};
} // namespace

void CQuorvaneMonitoringSource::Load(BOOL bProfile) {
    // The section is taken before any field loads; it depends on the plug-in and internal name,
    // which Load does not change.
    SETTINGS_ACCESS s{bProfile, GetSectionName()};
    BOOL bLog = IsLogSource();

    // Defaults come from the default limit texts, so they use the plug-in or table limits in the
    // current format.
    m_minLimit = s.Str("MinLimit", GetDefaultMinLimitText());
    m_maxLimit = s.Str("MaxLimit", GetDefaultMaxLimitText());
    // Divisions are not read from storage; each Load resets them to 10.
    m_graphDivisions = "10";
    float lo = 0, hi = 0;
    // Reversed limits are swapped, so 100 and 0 become 0 and 100. Equal limits would give a zero
    // span and are reset to 0 and 100. Non-numeric texts are kept as they are.
    if (ParseFloat(m_minLimit, lo) && ParseFloat(m_maxLimit, hi)) {
        if (lo > hi) {
            std::swap(m_minLimit, m_maxLimit);
        } else if (lo == hi) {
            m_minLimit = "0";
            m_maxLimit = "100";
        }
    }

    // Log sources load only the limits, name, graph color and formula; their other fields keep
    // their previous values.
    if (!bLog) {
        m_group = s.Str("Group", "");
        m_unitsOverride = s.Str("Units", "");
    }
    m_userName = s.Str("Name", "");
    if (!bLog) {
        m_bShowInOSD = s.Int("ShowInOSD", "0");
        m_bShowInLCD = s.Int("ShowInLCD", "0");
        m_bShowInTray = s.Int("ShowInTray", "0");
        EnableDataFiltering(s.Int("EnableDataFiltering", "0"));
        // Color defaults are given in the same hex text form that Save writes through
        // PrintHexColor.
        m_dwTrayTextColor = (DWORD)s.Int("TrayTextColor", "FF0000h");
        m_nTrayIconType = s.Int("TrayIconType", "0");
        m_nOSDItemType = s.Int("OSDItemType", "0");
        m_alarmMin = s.Str("AlarmThresholdMin", "");
        m_alarmMax = s.Str("AlarmThresholdMax", "");
        m_dwAlarmFlags = (DWORD)s.Int("AlarmFlags", "0");
        m_dwAlarmTimeout = (DWORD)s.Int("AlarmTimeout", "5000");
        m_alarmApp = s.Str("AlarmApp", "");
        m_alarmAppCmdLine = s.Str("AlarmAppCmdLine", "");
    }
    m_dwGraphColor = (DWORD)s.Int("GraphColor", "00FF00h");
    if (!bLog)
        m_dwSpikeEmulation = (DWORD)s.Int("SpikeEmulation", "0");
    // The numeric limits and alarm thresholds are refreshed from the texts just read, and the
    // format cache is cleared because the units may have changed.
    ParseTexts();
    m_formatCache.clear();
    Touch();
    // The formula is loaded last, falls back to m_defaultFormula when the key is absent, and is
    // compiled at once by SetFormula.
    SetFormula(s.Str("Formula", m_defaultFormula).c_str());
}

void CQuorvaneMonitoringSource::Save(BOOL bProfile) {
    SETTINGS_ACCESS s{bProfile, GetSectionName()};
    BOOL bLog = IsLogSource();
    // Log sources write only the limits, name and graph color; unlike Load, the formula is not
    // written for them.
    if (!bLog) {
        s.PutInt("ShowInOSD", m_bShowInOSD);
        s.PutInt("ShowInLCD", m_bShowInLCD);
        s.PutInt("ShowInTray", m_bShowInTray);
        s.PutStr("AlarmThresholdMin", m_alarmMin);
        s.PutStr("AlarmThresholdMax", m_alarmMax);
        s.PutInt("AlarmFlags", (int)m_dwAlarmFlags);
        s.PutInt("AlarmTimeout", (int)m_dwAlarmTimeout);
        s.PutStr("AlarmApp", m_alarmApp);
        s.PutStr("AlarmAppCmdLine", m_alarmAppCmdLine);
        s.PutInt("EnableDataFiltering", m_bEnableDataFiltering);
    }
    s.PutStr("MaxLimit", m_maxLimit);
    s.PutStr("MinLimit", m_minLimit);
    if (!bLog)
        s.PutStr("Group", m_group);
    s.PutStr("Name", m_userName);
    if (!bLog) {
        s.PutStr("TrayTextColor", PrintHexColor(m_dwTrayTextColor));
        // The tray icon and OSD item types are written as decimal text.
        s.PutStr("TrayIconType", std::to_string(m_nTrayIconType));
        s.PutStr("OSDItemType", std::to_string(m_nOSDItemType));
    }
    s.PutStr("GraphColor", PrintHexColor(m_dwGraphColor));
    if (!bLog) {
        // The settings reader strips one pair of surrounding quotes.
        bool quoted = m_formula.size() >= 2 && m_formula.front() == '"' && m_formula.back() == '"';
        // Wraps the formula in quotes unless it is already wrapped, so a+b is stored as "a+b" and
        // read back as a+b.
        s.PutStr("Formula", quoted ? m_formula : "\"" + m_formula + "\"");
    }
    // Marks the in-memory state as matching storage.
    m_bModified = FALSE;
}

// ---- Alarm -----------------------------------------------------------------------------------------

BOOL CQuorvaneMonitoringSource::HasAlarmThresholds() const {
    // Only thresholds that parsed as numbers count; a non-numeric threshold text does not.
    return m_alarmMinValue.bSet || m_alarmMaxValue.bSet;
}

BOOL CQuorvaneMonitoringSource::IsAlarmActive(BOOL bRespectTimeout) const {
    // With the timeout respected, an alarm reports inactive until it has lasted m_dwAlarmTimeout
    // ticks: started at tick 1000 with timeout 5000, it is inactive at 4000 and active from 6000.
    if (bRespectTimeout && m_bInAlarm) {
        // Unsigned difference: stays right when the tick count wraps.
        if (GetMonitoringEnvironment()->GetTickCount() - m_dwAlarmStartTick < m_dwAlarmTimeout)
            return FALSE;
    }
    return m_bInAlarm;
}

void CQuorvaneMonitoringSource::BuildAlarmAppCommandLine(const char* lpApp, const char* lpCmdLine, std::string& cmdLine,
                                                         std::string& workDir, BOOL& bExecutable) {
    std::string app = lpApp ? lpApp : "";
    size_t slash = app.find_last_of("\\/");
    workDir = slash == std::string::npos ? (app.size() >= 2 && app[1] == ':' ? app.substr(0, 2) : "")
                                         : app.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? app : app.substr(slash + 1);
    size_t dot = name.find_last_of('.');
    bExecutable = dot != std::string::npos && !StrCompareNoCase(name.c_str() + dot, ".exe");
    cmdLine.clear();
    // A command line is built only when arguments are given, with the quoted program path in
    // front; without arguments it stays empty.
    if (lpCmdLine && *lpCmdLine)
        cmdLine = "\"" + app + "\" " + lpCmdLine;
}

void CQuorvaneMonitoringSource::RunAlarmApp() {
    std::string cmdLine, workDir;
    BOOL bExecutable = FALSE;
    BuildAlarmAppCommandLine(m_alarmApp.c_str(), m_alarmAppCmdLine.c_str(), cmdLine, workDir, bExecutable);
    // A document's handler gets the arguments alone; a program's command line starts with its own path.
    const char* args = bExecutable ? cmdLine.c_str() : m_alarmAppCmdLine.c_str();
    // An empty argument string is passed as nullptr.
    GetMonitoringEnvironment()->StartAlarmApp(m_alarmApp.c_str(), *args ? args : nullptr, workDir.c_str(), bExecutable);
    // Process clears this flag on the next change of alarm state.
    m_bAlarmAppStarted = TRUE;
}

BOOL CQuorvaneMonitoringSource::IsShownInOSD() const {
    // Returns m_bShowInOSD only when it is set and an OSD server is installed; otherwise FALSE.
    return m_bShowInOSD && GetMonitoringEnvironment()->IsOSDServerInstalled() ? m_bShowInOSD : FALSE;
}

// ---- Plug-in ---------------------------------------------------------------------------------------

BOOL CQuorvaneMonitoringSource::AttachPlugin(const MONITORING_PLUGIN_DESC& desc) {
    // Any earlier plug-in is deleted first. The new one is stored before Init, so a failing Init
    // is cleaned up by DetachPlugin.
    DetachPlugin();
    CQuorvaneMonitoringPlugin* plugin = CreateMonitoringPlugin();
    if (!plugin)
        return FALSE;
    m_lpPlugin = plugin;
    if (!plugin->Init(desc)) {
        DetachPlugin();
        return FALSE;
    }
    // Name, format and generation depend on the plug-in, so the caches are cleared. The record
    // generation is recorded now so GetDescriptorGeneration does not count this record as a
    // change.
    m_bIdCacheValid = FALSE;
    m_formatCache.clear();
    m_dwPluginRecordGeneration = plugin->GetRecordGeneration();
    Touch();
    return TRUE;
}

void CQuorvaneMonitoringSource::DetachPlugin() {
    // Clears the same caches as attaching, so a detached source falls back to its own name, ID and
    // format.
    delete m_lpPlugin;
    m_lpPlugin = nullptr;
    m_bIdCacheValid = FALSE;
    m_formatCache.clear();
    Touch();
}

std::string CQuorvaneMonitoringSource::GetPluginRecordText() const {
    // Without a plug-in this gives empty text, as GetPluginAlarmDefault does below.
    return m_lpPlugin ? m_lpPlugin->GetRecordText() : "";
}

std::string CQuorvaneMonitoringSource::GetPluginAlarmDefault(int nField) const {
    return m_lpPlugin ? m_lpPlugin->GetAlarmDefault(nField) : "";
}
