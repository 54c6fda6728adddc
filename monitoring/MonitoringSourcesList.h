#pragma once
// Every monitoring source of the program, in display order: which sources the hardware offers,
// the user's ordered selection ("Sources"), creating each source with its kind or plug-in,
// settings, lookups for formulas, and the polling pass that also publishes "ZelmSharedMemory".
#include "monitoring/HwSharedMemory.h"
#include "monitoring/MonitoringPluginsList.h"
#include "monitoring/MonitoringSource.h"

#include <string>
#include <vector>

class CHAL;

// The monitoring window's graphs, told when sources come and go.
class CQuorvaneMonitoringGraphViews {
public:
    virtual ~CQuorvaneMonitoringGraphViews() = default;
    virtual void OnSourceRemoved(CQuorvaneMonitoringSource* lpSource) = 0;
    virtual void OnCleared() = 0;
    virtual void OnRenumbered() = 0;
};

class CQuorvaneMonitoringSourcesList : public CQuorvaneMonitoringSourceLookup {
public:
    CQuorvaneMonitoringSourcesList();
    CQuorvaneMonitoringSourcesList(const CQuorvaneMonitoringSourcesList&) = delete;
    CQuorvaneMonitoringSourcesList& operator=(const CQuorvaneMonitoringSourcesList&) = delete;
    ~CQuorvaneMonitoringSourcesList() override;

    // ---- Sources ----------------------------------------------------------------------------------
    int GetCount() const { return (int)m_sources.size(); }
    CQuorvaneMonitoringSource* GetAt(int i) const { return m_sources[i]; }
    const std::vector<CQuorvaneMonitoringSource*>& GetSources() const { return m_sources; }

    // ---- Hardware and enumeration -----------------------------------------------------------------
    void SetHardware(CHAL* lpHAL, BOOL bEnumerate);
    CHAL* GetHardware() const { return m_lpHAL; }
    void EnumerateAvailableSources();

    // ---- Selection ----------------------------------------------------------------------------------
    void LoadSelection(BOOL bProfile);
    void SaveSelection(BOOL bProfile);
    void MergeSelection();
    void ResetSelection();
    const std::string& GetAvailableSet() const { return m_available; }
    const std::string& GetBuiltInSet() const { return m_builtIn; }
    const std::string& GetSelection() const { return m_selection; }
    void SetSelection(const char* lpSelection) { m_selection = lpSelection; }
    void SetAvailableSet(const char* lpSet) { m_available = lpSet; }

    // ---- Building the list --------------------------------------------------------------------------
    void Populate(BOOL bAll);
    // Number of sources newly created.
    int Repopulate(BOOL bReload);
    void RebindProviders();
    CQuorvaneMonitoringSource* CreateSource(const char* lpName);
    CQuorvaneMonitoringSource* CreateAndAddSource(const char* lpName,
                                                  std::vector<CQuorvaneMonitoringSource*>* lpTarget = nullptr);
    void AddSource(CQuorvaneMonitoringSource* lpSource, std::vector<CQuorvaneMonitoringSource*>* lpTarget = nullptr);
    CQuorvaneMonitoringSource* AddLogSource(const char* lpName, const char* lpUnits,
                                            std::vector<CQuorvaneMonitoringSource*>* lpTarget = nullptr);
    BOOL ReplaceSource(const char* lpName);
    void DeleteSource(CQuorvaneMonitoringSource* lpSource);
    void Clear();

    // ---- Lookups ------------------------------------------------------------------------------------
    CQuorvaneMonitoringSource* FindByName(const char* lpName) const;
    CQuorvaneMonitoringSource* FindBySlot(int nSlot) const;
    void PushValueBySlot(int nSlot, float fValue);
    void ResetSlots();
    void Renumber();

    // ---- History and settings -------------------------------------------------------------------------
    // Sizes every history; sources added later get the same size.
    void SetHistorySize(int n);
    int GetHistorySize() const { return m_nHistorySize; }
    void LoadAll(BOOL bProfile);
    // bConfirm asks the user first (through the question seam) when one is installed.
    void SaveModified(BOOL bProfile, BOOL bConfirm);
    int ReapplyChangedFormulas(CQuorvaneMonitoringSourcesList& other);
    void ReinitPlugins();
    void CopyConfiguration(const CQuorvaneMonitoringSourcesList& other);
    void GetWindowExtremes(int nFirst, int nLast);
    // Asked before SaveModified writes confirmed changes; null (default): always yes.
    typedef BOOL (*CONFIRM_SAVE)();
    static void SetConfirmSave(CONFIRM_SAVE confirm);

    // ---- Polling pass and shared memory --------------------------------------------------------------
    void PollSources(int nInterleave);
    float GetPassDuration() const { return m_fPassDuration; }
    static DWORD GetPassCounter();
    static void SetPassCounter(DWORD dw);
    void SetSharedMemoryEnabled(BOOL b) { m_bSharedMemoryEnabled = b; }
    BOOL IsSharedMemoryEnabled() const { return m_bSharedMemoryEnabled; }
    BOOL CreateSharedMemory();
    void* GetSharedMemory();
    void DestroySharedMemory();
    // Bytes of the mapped block (0 without one).
    DWORD GetSharedMemorySize() const { return m_view ? m_dwSharedMemorySize : 0; }

    // ---- Misc -----------------------------------------------------------------------------------------
    void SetAllSourcesKnown(BOOL b) { m_bAllSourcesKnown = b; }
    void SetGraphViews(CQuorvaneMonitoringGraphViews* lpViews) { m_lpGraphViews = lpViews; }
    CQuorvaneMonitoringPluginsList& GetPlugins() { return m_plugins; }

    // CQuorvaneMonitoringSourceLookup
    CQuorvaneMonitoringSource* FindSource(const char* lpName) override { return FindByName(lpName); }
    const char* GetSourceSet() override { return m_available.c_str(); }
    BOOL AreAllSourcesKnown() override { return m_bAllSourcesKnown; }

    // Entry helpers of the sign-and-name strings.
    static std::vector<std::string> SplitEntries(const std::string& set);
    static BOOL SetContains(const std::string& set, const char* lpName);

private:
    void AddEntry(const char* lpName, char sign);
    void AppendPluginEntries();
    CQuorvaneMonitoringSource* CreateBuiltIn(const char* lpName);
    CQuorvaneMonitoringSource* BindPlugin(const MONITORING_PLUGIN_DESC& desc);
    void DeleteAll();

    // What a block entry's texts were last written from: they are written again only when the
    // source in that position, its descriptor, the language or its Fahrenheit display changed.
    struct PUBLISHED_TEXTS {
        const CQuorvaneMonitoringSource* lpSource = nullptr;
        uint64_t qwDescriptorGeneration = 0;
        uint64_t qwLanguageGeneration = 0;
        BOOL bTemperature = FALSE;
        BOOL bFahrenheit = FALSE;
    };

    std::vector<CQuorvaneMonitoringSource*> m_sources;
    std::vector<PUBLISHED_TEXTS> m_published; // one per block entry
    std::string m_available;
    std::string m_builtIn;
    std::string m_selection;
    CHAL* m_lpHAL = nullptr;
    float m_fPassDuration = 0;
    void* m_view = nullptr;
    CQuorvaneHwSharedMemoryHost* m_lpHost = nullptr;
    DWORD m_dwSharedMemorySize = 0;
    DWORD m_dwBlockSources = 0; // entries the block was sized for
    DWORD m_dwBlockGpus = 0;
    DWORD m_dwPublishedCount = 0;
    BOOL m_bBlockOpen = FALSE;
    int m_nHistorySize = 0;
    BOOL m_bSharedMemoryEnabled = FALSE;
    BOOL m_bAllSourcesKnown = FALSE;
    CQuorvaneMonitoringGraphViews* m_lpGraphViews = nullptr;
    CQuorvaneMonitoringPluginsList m_plugins;
};
