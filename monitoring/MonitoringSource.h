#pragma once
// One measured quantity: identity, settings, correction formula, spike filter, history and alarm
// state. Kinds supply the raw reading (GetData); Update does everything else with it.
#include "FormulaTranslator.h"
#include "monitoring/MonitoringDataBuffer.h"
#include "monitoring/MonitoringDataFilter.h"
#include "monitoring/MonitoringPlugin.h"

#include <chrono>
#include <cstdint>
#include <string>

class CHAL;
class CQuorvaneMonitoringSource;

// Source IDs of the fixed table (the shared memory publishes them).
enum : int {
    MONITORING_SOURCE_ID_GPU_TEMPERATURE = 0x00,
    MONITORING_SOURCE_ID_PCB_TEMPERATURE = 0x01,
    MONITORING_SOURCE_ID_MEM_TEMPERATURE = 0x02,
    MONITORING_SOURCE_ID_VRM_TEMPERATURE = 0x03,
    MONITORING_SOURCE_ID_FAN_SPEED = 0x10,
    MONITORING_SOURCE_ID_FAN_TACHOMETER = 0x11,
    MONITORING_SOURCE_ID_CORE_CLOCK = 0x20,
    MONITORING_SOURCE_ID_SHADER_CLOCK = 0x21,
    MONITORING_SOURCE_ID_MEMORY_CLOCK = 0x22,
    MONITORING_SOURCE_ID_XBAR_CLOCK = 0x23,
    MONITORING_SOURCE_ID_SYS_CLOCK = 0x24,
    MONITORING_SOURCE_ID_GPU_USAGE = 0x30,
    MONITORING_SOURCE_ID_MEMORY_USAGE = 0x31,
    MONITORING_SOURCE_ID_FB_USAGE = 0x32,
    MONITORING_SOURCE_ID_VID_USAGE = 0x33,
    MONITORING_SOURCE_ID_BUS_USAGE = 0x34,
    MONITORING_SOURCE_ID_MEMORY_USAGE_PROCESS = 0x35,
    MONITORING_SOURCE_ID_GPU_VOLTAGE = 0x40,
    MONITORING_SOURCE_ID_AUX_VOLTAGE = 0x41,
    MONITORING_SOURCE_ID_MEMORY_VOLTAGE = 0x42,
    MONITORING_SOURCE_ID_AUX2_VOLTAGE = 0x43,
    MONITORING_SOURCE_ID_FRAMERATE = 0x50,
    MONITORING_SOURCE_ID_FRAMETIME = 0x51,
    MONITORING_SOURCE_ID_FRAMERATE_MIN = 0x52,
    MONITORING_SOURCE_ID_FRAMERATE_AVG = 0x53,
    MONITORING_SOURCE_ID_FRAMERATE_MAX = 0x54,
    MONITORING_SOURCE_ID_FRAMERATE_1DOT0_PERCENT_LOW = 0x55,
    MONITORING_SOURCE_ID_FRAMERATE_0DOT1_PERCENT_LOW = 0x56,
    MONITORING_SOURCE_ID_GPU_REL_POWER = 0x60,
    MONITORING_SOURCE_ID_GPU_ABS_POWER = 0x61,
    MONITORING_SOURCE_ID_GPU_TEMP_LIMIT = 0x70,
    MONITORING_SOURCE_ID_GPU_POWER_LIMIT = 0x71,
    MONITORING_SOURCE_ID_GPU_VOLTAGE_LIMIT = 0x72,
    MONITORING_SOURCE_ID_GPU_NO_LOAD_LIMIT = 0x74,
    MONITORING_SOURCE_ID_GPU_SLI_SYNC_LIMIT = 0x75,
    MONITORING_SOURCE_ID_CPU_TEMPERATURE = 0x80,
    MONITORING_SOURCE_ID_CPU_USAGE = 0x90,
    MONITORING_SOURCE_ID_RAM_USAGE = 0x91,
    MONITORING_SOURCE_ID_PAGEFILE_USAGE = 0x92,
    MONITORING_SOURCE_ID_RAM_USAGE_PROCESS = 0x93,
    MONITORING_SOURCE_ID_CPU_CLOCK = 0xA0,
    MONITORING_SOURCE_ID_PLUGIN_GPU = 0xF0,
    MONITORING_SOURCE_ID_PLUGIN_MISC = 0xFF,
    MONITORING_SOURCE_ID_CPU_POWER = 0x100,
    MONITORING_SOURCE_ID_UNKNOWN = -1,
};

// What a source needs of the list it belongs to: other sources for formula variables.
class CQuorvaneMonitoringSourceLookup {
public:
    virtual ~CQuorvaneMonitoringSourceLookup() = default;
    // The live source of that internal name, or null.
    virtual CQuorvaneMonitoringSource* FindSource(const char* lpName) = 0;
    // Comma-separated internal names of the configured sources (a leading sign is ignored).
    virtual const char* GetSourceSet() = 0;
    // Non-zero while every name is to be accepted (sources not configured yet).
    virtual BOOL AreAllSourcesKnown() = 0;
};

class CQuorvaneMonitoringSource : public CFormulaTranslatorVariableProvider {
public:
    CQuorvaneMonitoringSource();
    CQuorvaneMonitoringSource(const CQuorvaneMonitoringSource&) = delete;
    CQuorvaneMonitoringSource& operator=(const CQuorvaneMonitoringSource&) = delete;

    int GetVariableValue(const char* name, FORMULATRANSLATOR_VALUE_DESC* value) override;
    ~CQuorvaneMonitoringSource() override;
    // The raw reading; the base serves a bound plug-in, else no value.
    virtual float GetData();
    virtual std::string GetGroup();
    virtual std::string GetTextValue();
    virtual int IsLogSource() const { return 0; }

    // ---- Identity and naming ----------------------------------------------------------------------
    static int GetSourceTableSize();
    // Row index 0..72 -> source ID; -1 above.
    static int GetSourceIdByIndex(int nIndex);
    static BOOL ParseSourceName(const char* lpName, int* lpSourceId, int* lpNumber);
    static std::string FormatSourceName(int nSourceId, int nNumber, BOOL bLocalize);
    // Starts the program or document the alarm names; a command line follows the quoted path.
    static void BuildAlarmAppCommandLine(const char* lpApp, const char* lpCmdLine, std::string& cmdLine,
                                         std::string& workDir, BOOL& bExecutable);

    int GetSourceId() const;
    int GetDeviceIndex() const;
    std::string GetDisplayName(BOOL bUseUserName);
    std::string GetUnits();
    // The units with the Fahrenheit setting given by the caller (a pass reads it once for all).
    std::string GetUnits(BOOL bFahrenheit);
    std::string GetFormat();
    float GetMinLimit(BOOL bDefaultOnly);
    float GetMaxLimit(BOOL bDefaultOnly);
    std::string GetDefaultMinLimitText();
    std::string GetDefaultMaxLimitText();
    float GetLowerGraphValue();
    float GetUpperGraphValue();
    int GetGraphDivisions() const;
    BOOL IsTemperature() const;
    // "%name%", the placeholder the OSD text uses for this source.
    const std::string& GetPlaceholder();
    // Changes whenever the name, units, localized name or format may have changed through this
    // source or its plug-in's record (not through the language or the Fahrenheit setting). Drawn
    // from one process-wide counter, so no two sources ever share a value.
    uint64_t GetDescriptorGeneration();

    // ---- Values -------------------------------------------------------------------------------------
    void Update(DWORD dwTime, BOOL bPushed, BOOL bRepeatLast);
    // Update with a hardware reading, timed from start: the polling pass gives the end of the
    // previous source's read, so that one clock read ends one source's time and starts the next
    // one's. Returns the end.
    std::chrono::steady_clock::time_point Read(DWORD dwTime, std::chrono::steady_clock::time_point start);
    float GetLastValue() const;
    float GetLastRawValue() const;
    // The newest value in the source's format; made when asked for, not by every update (a log
    // replay updates millions of times and shows none of them).
    const std::string& GetValueText();
    void SetPushedValue(float f) { m_fPushedValue = f; }
    float GetPushedValue() const { return m_fPushedValue; }
    // Window extremes over global positions first..last-1 (read them from GetHistory()).
    void GetRange(int nFirst, int nLast);
    float GetPollTime() const { return m_fPollTime; }
    CQuorvaneMonitoringDataBuffer& GetHistory() { return m_history; }
    const CQuorvaneMonitoringDataBuffer& GetHistory() const { return m_history; }
    CQuorvaneMonitoringDataFilter& GetFilter() { return m_filter; }

    // ---- Formula ------------------------------------------------------------------------------------
    void SetFormula(const char* lpFormula);
    const std::string& GetFormula() const { return m_formula; }
    BOOL IsFormulaValid() const { return m_bFormulaValid; }
    // The translator's code of the last SetFormula: 0, or why the formula was refused (the
    // settings page names the fault from it).
    LONG GetFormulaResult() const { return m_lFormulaResult; }
    void ReapplyFormula();
    void SetDefaultFormula(const char* s) { m_defaultFormula = s; }

    // ---- Settings -----------------------------------------------------------------------------------
    void Load(BOOL bProfile);
    void Save(BOOL bProfile);
    std::string GetSectionName() const;
    static std::string GetProvider(const char* lpSourceName);
    static void SetProvider(const char* lpSourceName, const char* lpProvider);

    // ---- Alarm ----------------------------------------------------------------------------------------
    BOOL HasAlarmThresholds() const;
    BOOL IsAlarmActive(BOOL bRespectTimeout) const;
    void RunAlarmApp();
    BOOL IsAlarmAppStarted() const { return m_bAlarmAppStarted; }
    BOOL IsInAlarm() const { return m_bInAlarm; }

    // ---- Visibility -----------------------------------------------------------------------------------
    BOOL IsShownInOSD() const;
    BOOL IsShownInLCD() const { return m_bShowInLCD; }
    BOOL IsShownInTray() const { return m_bShowInTray; }

    // ---- Plug-in binding ------------------------------------------------------------------------------
    BOOL AttachPlugin(const MONITORING_PLUGIN_DESC& desc);
    void DetachPlugin();
    CQuorvaneMonitoringPlugin* GetPlugin() const { return m_lpPlugin; }
    std::string GetPluginRecordText() const;
    std::string GetPluginAlarmDefault(int nField) const;

    // ---- Setters and getters ----------------------------------------------------------------------------
    void SetHardware(CHAL* lpHAL) { m_lpHAL = lpHAL; }
    CHAL* GetHardware() const { return m_lpHAL; }
    void SetDeviceIndex(int n) { m_nDeviceIndex = n; }
    void SetSensorIndex(int n) { m_nSensorIndex = n; }
    int GetSensorIndex() const { return m_nSensorIndex; }
    void SetSourceId(int n);
    void SetInternalName(const char* s);
    const std::string& GetInternalName() const { return m_internalName; }
    void SetUserName(const char* s) { m_userName = s; }
    const std::string& GetUserName() const { return m_userName; }
    void SetUnitsOverride(const char* s);
    void SetGroupNumberFormat(const char* s) { m_groupNumberFormat = s; }
    void SetFormatOverride(const char* s);
    void SetGraphPercents(int nLower, int nUpper) { m_nLowerGraphPercent = nLower, m_nUpperGraphPercent = nUpper; }
    void SetMinLimitText(const char* s) { m_minLimit = s, ParseTexts(); }
    void SetMaxLimitText(const char* s) { m_maxLimit = s, ParseTexts(); }
    const std::string& GetMinLimitText() const { return m_minLimit; }
    const std::string& GetMaxLimitText() const { return m_maxLimit; }
    void SetDefaultMinOverride(const char* s) { m_defaultMinOverride = s; }
    void SetDefaultMaxOverride(const char* s) { m_defaultMaxOverride = s; }
    void SetGroupOverride(const char* s) { m_group = s; }
    const std::string& GetGroupOverride() const { return m_group; }
    void SetAlarmThresholds(const char* lpMin, const char* lpMax) {
        m_alarmMin = lpMin, m_alarmMax = lpMax;
        ParseTexts();
    }
    const std::string& GetAlarmThresholdMinText() const { return m_alarmMin; }
    const std::string& GetAlarmThresholdMaxText() const { return m_alarmMax; }
    void SetAlarmFlags(DWORD dw) { m_dwAlarmFlags = dw; }
    DWORD GetAlarmFlags() const { return m_dwAlarmFlags; }
    void SetAlarmTimeout(DWORD dw) { m_dwAlarmTimeout = dw; }
    DWORD GetAlarmTimeout() const { return m_dwAlarmTimeout; }
    DWORD GetAlarmStartTick() const { return m_dwAlarmStartTick; }
    const std::string& GetAlarmApp() const { return m_alarmApp; }
    const std::string& GetAlarmAppCmdLine() const { return m_alarmAppCmdLine; }
    void SetAlarmApp(const char* lpApp, const char* lpCmdLine) { m_alarmApp = lpApp, m_alarmAppCmdLine = lpCmdLine; }
    void SetShowInOSD(BOOL b) { m_bShowInOSD = b; }
    BOOL GetShowInOSD() const { return m_bShowInOSD; }
    void SetShowInLCD(BOOL b) { m_bShowInLCD = b; }
    void SetShowInTray(BOOL b) { m_bShowInTray = b; }
    // Switching filtering on starts the filter afresh.
    void EnableDataFiltering(BOOL b);
    BOOL IsDataFilteringEnabled() const { return m_bEnableDataFiltering; }
    void SetTrayTextColor(DWORD dw) { m_dwTrayTextColor = dw; }
    DWORD GetTrayTextColor() const { return m_dwTrayTextColor; }
    void SetTrayIconType(int n) { m_nTrayIconType = n; }
    int GetTrayIconType() const { return m_nTrayIconType; }
    void SetGraphColor(DWORD dw) { m_dwGraphColor = dw; }
    DWORD GetGraphColor() const { return m_dwGraphColor; }
    void SetOSDItemType(int n) { m_nOSDItemType = n; }
    int GetOSDItemType() const { return m_nOSDItemType; }
    void SetSpikeEmulation(DWORD dw) { m_dwSpikeEmulation = dw; }
    DWORD GetSpikeEmulation() const { return m_dwSpikeEmulation; }
    void SetListPosition(int n) { m_nListPosition = n; }
    int GetListPosition() const { return m_nListPosition; }
    void SetExternalSlot(int n) { m_nExternalSlot = n; }
    int GetExternalSlot() const { return m_nExternalSlot; }
    void SetFormulaChanged(BOOL b) { m_bFormulaChanged = b; }
    BOOL IsFormulaChanged() const { return m_bFormulaChanged; }
    void SetModified(BOOL b) { m_bModified = b; }
    BOOL IsModified() const { return m_bModified; }
    void SetOwnerList(CQuorvaneMonitoringSourceLookup* lpList) { m_lpOwnerList = lpList; }
    void SetNameTemplate(const char* s) { m_nameTemplate = s, Touch(); }
    // A plain value other parts keep with the source.
    void SetUserData(int n) { m_nUserData = n; }
    int GetUserData() const { return m_nUserData; }

    // The random numbers spike emulation draws; rand() unless a test seeds its own.
    typedef int (*RANDOM_GENERATOR)();
    static void SetRandomGenerator(RANDOM_GENERATOR generator);

protected:
    // A limit or alarm threshold text parsed with "%f" (an empty or unparsable text is unset),
    // when the text is set rather than by every pass.
    struct PARSED_NUMBER {
        BOOL bSet = FALSE;
        float fValue = 0;
    };
    // Parses the limit and threshold texts again; every writer of them calls it.
    void ParseTexts();
    // A new descriptor generation: the published texts are to be written again.
    void Touch();
    // Source ID and number of the internal name (plug-in name when bound), memoized.
    BOOL GetParsedId(int* lpSourceId, int* lpNumber);
    // Properties looked up by the parsed name first, then by the source ID member.
    int GetTableId();
    // Update without the timing.
    void Process(DWORD dwTime, BOOL bPushed, BOOL bRepeatLast);

    CFormulaTranslator m_translator;
    std::string m_formula;
    std::string m_defaultFormula;
    BOOL m_bFormulaValid = FALSE;
    LONG m_lFormulaResult = 0;
    float m_fPollTime = 0;
    CQuorvaneMonitoringDataBuffer m_history;
    CQuorvaneMonitoringDataFilter m_filter;
    CHAL* m_lpHAL = nullptr;
    int m_nDeviceIndex = 0;
    int m_nSensorIndex = 0;
    int m_nSourceId = -1;
    std::string m_internalName;
    std::string m_userName;
    std::string m_unitsOverride;
    std::string m_groupNumberFormat = "%d";
    std::string m_formatOverride;
    int m_nLowerGraphPercent = 0;
    int m_nUpperGraphPercent = 100;
    float m_fPushedValue = MONITORING_NO_VALUE;
    float m_fFormulaArgument = MONITORING_NO_VALUE;
    std::string m_maxLimit;
    std::string m_defaultMaxOverride;
    std::string m_minLimit;
    std::string m_defaultMinOverride;
    std::string m_graphDivisions;
    std::string m_group;
    std::string m_alarmMin;
    std::string m_alarmMax;
    PARSED_NUMBER m_minLimitValue;
    PARSED_NUMBER m_maxLimitValue;
    PARSED_NUMBER m_alarmMinValue;
    PARSED_NUMBER m_alarmMaxValue;
    DWORD m_dwAlarmFlags = 0;
    DWORD m_dwAlarmTimeout = 0;
    std::string m_alarmApp;
    std::string m_alarmAppCmdLine;
    BOOL m_bShowInOSD = FALSE;
    BOOL m_bShowInLCD = FALSE;
    BOOL m_bShowInTray = FALSE;
    BOOL m_bEnableDataFiltering = FALSE;
    BOOL m_bInAlarm = FALSE;
    BOOL m_bAlarmAppStarted = FALSE;
    DWORD m_dwAlarmStartTick = 0;
    DWORD m_dwTrayTextColor = 0;
    int m_nTrayIconType = 0;
    DWORD m_dwGraphColor = 0;
    int m_nOSDItemType = 0;
    DWORD m_dwSpikeEmulation = 0;
    int m_nListPosition = 0;
    int m_nExternalSlot = -1;
    BOOL m_bFormulaChanged = FALSE;
    BOOL m_bModified = FALSE;
    CQuorvaneMonitoringPlugin* m_lpPlugin = nullptr;
    CQuorvaneMonitoringSourceLookup* m_lpOwnerList = nullptr;
    std::string m_nameTemplate;
    std::string m_placeholder;
    std::string m_formatCache;
    std::string m_valueText;
    float m_fValueTextValue = 0;
    BOOL m_bValueTextStale = FALSE;
    BOOL m_bIdCacheValid = FALSE;
    BOOL m_bIdParsed = FALSE;
    int m_nCachedId = 0;
    int m_nCachedNumber = 0;
    int m_nUserData = 0;
    uint64_t m_qwDescriptorGeneration = 0;
    // The bound plug-in's record generation the descriptor caches were made from.
    DWORD m_dwPluginRecordGeneration = 0;
};
