#pragma once
// The simulated statistics server: lays out the shared memory at a chosen version and moves the
// frame-rate statistics of simulated 3D applications in it. Works on a byte span; KVOXSim.cpp owns
// the mapping, the window and the command line.
#include "osd/KVOXLayout.h"

#include <string>
#include <vector>

struct KVOXSimApp {
    std::string path;
    DWORD processId = 0; // 0: one is made up
    DWORD api = 7;       // D3D11
    bool x64 = true;
    bool uwp = false;
    float fps = 60.0f;
    DWORD startMs = 0; // after launch
    DWORD runMs = 0;   // 0: runs forever once started
    DWORD pauseMs = 0; // with runMs: stopped this long, then runs again
    bool counters = false;
};

struct KVOXSimConfig {
    DWORD version = kvox::V2_20;
    DWORD entries = 16;
    DWORD slots = 8;
    bool prerecord = false;
    std::vector<DWORD> gpuIds = {0x10000, 0x20000, 0x30000}; // bus << 16 | device << 8 | function
    std::vector<KVOXSimApp> apps;
};

struct KVOXSimSlot {
    std::string owner;
    std::string text;
    std::vector<BYTE> objects; // the object buffer up to the end of its last whole object
};

class CKVOXSimulation {
public:
    static constexpr DWORD AppArrayOffset = 256;
    static constexpr DWORD CounterTableOffset = 9216;
    static constexpr DWORD CounterRecords = 8;
    static constexpr DWORD AppEntrySize = CounterTableOffset + CounterRecords * kvox::counter::MinRecordSize;

    explicit CKVOXSimulation(const KVOXSimConfig& config);
    size_t AreaSize() const;
    // Writes the header into a zeroed area of AreaSize() bytes; launchTick is time 0 of the schedules.
    void Init(BYTE* area, DWORD launchTick);
    void Step(DWORD tick);
    std::vector<KVOXSimSlot> ReadSlots() const;
    // One line per application for the window: name, state and the statistics last published.
    std::vector<std::string> Describe() const;

private:
    struct State {
        bool running = false;
        DWORD lastTick = 0, periodStart = 0, periodFrames = 0;
        double pendingMs = 0, nextFrameMs = 0;
        std::vector<float> frameTimes; // ring of recent frame times in ms, for the lows
        size_t ringPos = 0;
        DWORD samples = 0;
        float minFps = 0, maxFps = 0, sumFps = 0, curFps = 0, low1 = 0, low01 = 0, lastFrameMs = 0;
        uint32_t rng = 0;
        double phase = 0;
    };

    size_t Entry(size_t k) const { return AppArrayOffset + k * AppEntrySize; }
    DWORD OSDArrayOffset() const;
    void Put(size_t off, DWORD v);
    DWORD Get(size_t off) const;
    bool ShouldRun(const KVOXSimApp& app, DWORD elapsed) const;
    void StartApp(size_t k, DWORD tick);
    void StopApp(size_t k);
    void RunApp(size_t k, DWORD tick);
    void ClosePeriod(size_t k, DWORD tick);
    void PublishCounters(size_t k, DWORD tick);
    float NextFrameMs(size_t k, DWORD tick);

    KVOXSimConfig m_config;
    std::vector<State> m_state;
    BYTE* m_area = nullptr;
    DWORD m_launch = 0;
};
