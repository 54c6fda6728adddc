#pragma once
// The OSD text: the values of the sources shown in the OSD, formatted by the current layout in the
// server's tag language, with graph objects written into the server's object buffer.
//
// Portable: sources arrive as plain records (OSD_SOURCE), the server as an interface, the system
// texts as a provider, so the whole composition runs in tests, the fuzzer and the benchmark.
#include "osd/OSDLayout.h"

#include <string>
#include <vector>

// Grouped OSD lines: (label, data, terminator) triples, joined into lines on output.
class CGroupedString {
public:
    // labelReserve: room a labelled line needs besides its data (the name separator), so that an
    // item is dropped on its own rather than taking its whole line out at formatting.
    explicit CGroupedString(size_t capacity, size_t labelReserve = 0)
        : m_capacity(capacity), m_labelReserve(labelReserve) {}
    void AddItem(const std::string& text, const std::string& label, const std::string& sepNoLabel,
                 const std::string& sepWithLabel);
    void AddRaw(const std::string& text, BOOL bNewLine);
    // prefixes: label -> text put in front of the label.
    std::string FormatLines(BOOL bAlign, const std::string& nameSeparator,
                            const std::vector<std::pair<std::string, std::string>>& prefixes, BOOL& bOverflow) const;

private:
    struct Triple {
        std::string label, data, terminator;
    };
    size_t m_capacity;
    size_t m_labelReserve;
    std::vector<Triple> m_triples;
};

// One monitoring source as the composer sees it.
struct OSD_SOURCE {
    BOOL bShowInOSD = FALSE;
    int nItemType = 0; // 0 text, 1 graph, 2 text and graph
    DWORD dwKind = 0;  // source kind identifier
    float fValue = 3.4028235e38f;
    std::string valueText; // the value printed with the source's format (unit conversion applied)
    std::string name, localizedName;
    std::string group;      // group label without its index part
    std::string groupIndex; // index part ("1" of "GPU1"), may be empty
    std::string units;
    BOOL bHasAlarmThresholds = FALSE;
    BOOL bInAlarm = FALSE; // threshold crossed, time-out not applied
    float fMinLimit = 0, fMaxLimit = 100;
    const float* lpSamples = nullptr; // history, oldest first
    DWORD dwSampleCount = 0;
};

// What the composer needs of the statistics server.
class CQuorvaneOSDServer {
public:
    virtual ~CQuorvaneOSDServer() = default;
    virtual DWORD GetServerVersion() = 0;
    virtual DWORD GetOSDTextCapacity() = 0;
    virtual DWORD PutEmbeddedGraph(DWORD offset, const float* samples, DWORD count, int width, int height, int margin,
                                   float minimum, float maximum, DWORD flags) = 0;
};

// The system texts behind the text variables. Names: "FullCPU", "CPU", "RAM", "FullGPU", "GPU",
// "Driver", "FullGPU1".."FullGPU8", "GPU1".."GPU8"; "" for anything unknown.
class CQuorvaneOSDTextProvider {
public:
    virtual ~CQuorvaneOSDTextProvider() = default;
    virtual std::string GetTimeText() = 0;
    virtual std::string GetSystemText(const std::string& name) = 0;
    // Values published by monitoring plug-ins, "%name%" without the percent signs; FALSE when unknown.
    virtual BOOL GetPluginVariable(const std::string& name, std::string& value) = 0;
};

// Graph parameters from the settings; the layout's keys override them.
struct OSD_GRAPH_SETTINGS {
    int width = 0, widthEmbedded = 0, height = 0, margin = 0, style = 0, label = 0;
};

class CQuorvaneOSDComposer {
public:
    explicit CQuorvaneOSDComposer(CQuorvaneOSDTextProvider& texts) : m_texts(texts) {}

    // null: no layout (plain text).
    void SetLayout(const CQuorvaneOSDLayout* lpLayout) { m_lpLayout = lpLayout; }
    void SetGraphSettings(const OSD_GRAPH_SETTINGS& s) { m_graph = s; }

    // Empty when no source shows in the OSD. bOverflow: text was dropped for lack of room;
    // bTimePlaced: the layout placed "%Time%" itself.
    std::string ComposeOSDText(const std::vector<OSD_SOURCE>& sources, CQuorvaneOSDServer& server, BOOL& bOverflow,
                               BOOL& bTimePlaced);

    // System texts are fetched once and cached; the time is read on every use.
    std::string ExpandTextVariables(const std::string& text, BOOL* lpTimePlaced, BOOL bPluginVariables);

    // Graph object flags of a style code and source kind.
    static DWORD GraphFlags(int style, DWORD kind);

private:
    const std::string& SystemText(const std::string& name);

    CQuorvaneOSDTextProvider& m_texts;
    const CQuorvaneOSDLayout* m_lpLayout = nullptr;
    OSD_GRAPH_SETTINGS m_graph;
    std::vector<std::pair<std::string, std::string>> m_systemTexts;
};
