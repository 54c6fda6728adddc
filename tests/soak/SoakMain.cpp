// Native soak: the real monitoring cycle over the full sources list of the emulated GPUs, with
// every consumer the program registers that needs no window: the log file with a size limit (begun
// again each time the limit stops it), OSD composition into an in-memory statistics server area
// that appears and vanishes, the hardware monitoring block, the metrics snapshot handed to a
// scraping thread as the endpoint's server thread takes it, alarms crossing on and off, and the LCD
// text. The CPU clock worker measures beside the cycle. Time is injected: a 10 ms poll runs as fast
// as the passes go. Under ThreadSanitizer (the tsan preset) it checks the threads too.
//
//   qv_soak [--passes N | --full] [--history SAMPLES] [--report]
//
// The history defaults to the program's own at a 10 ms poll. A game starts and stops, and the
// statistics server runs and goes, every 4,000 passes (fewer in a run too short for that).
// It fails when the allocator's live bytes or the time per pass grow after warm-up, or when the
// log holds anything but whole records.
#include "KVOXTestArea.h"
#include "libs/pelhar/PelharTestUtil.h"
#include "metrics/MetricsHttp.h"
#include "monitoring/HwSharedMemory.h"
#include "monitoring/MonitoringCycle.h"
#include "monitoring/MonitoringLog.h"
#include "monitoring/MonitoringTestEnv.h"
#include "osd/OSDComposer.h"
#include "osd/OSDPublisher.h"
#include "osd/OSDServerArea.h"
#include "osd/QuorvaneLCD.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QV_SANITIZER_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define QV_SANITIZER_ALLOCATOR 1
#endif
#endif
#ifdef QV_SANITIZER_ALLOCATOR
// The sanitizer runtime's count of live heap bytes (its allocator replaces malloc's statistics).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

namespace {

constexpr DWORD kPollMs = 10;
constexpr long long kFullPasses = 8640000; // 24 hours at a 10 ms poll

// The cycle's own CPU time: other programs on a shared machine do not count.
double ThreadMicroseconds() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e6 + t.tv_nsec / 1e3;
}

size_t AllocatedBytes() {
#ifdef QV_SANITIZER_ALLOCATOR
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

// The hardware monitoring block in process memory, as another process would map it.
struct MemoryBlock : CQuorvaneHwSharedMemoryHost {
    std::vector<char> bytes;
    BOOL Create(DWORD size, void** view) override {
        bytes.assign(size, 0);
        *view = bytes.data();
        return TRUE;
    }
    void Destroy(void*) override {}
    BOOL Lock() override { return TRUE; }
    void Unlock() override {}
};
MemoryBlock* g_block = nullptr;

// Local time follows the injected tick so that log records carry the soak's own clock.
struct LogHost : CQuorvaneMonitoringLogHost {
    DWORD* lpTick;
    std::string lastStatus;
    explicit LogHost(DWORD* tick) : lpTick(tick) {}
    void ShowLogStatus(const char* message) override { lastStatus = message; }
    std::string GetHardwareDescription() override { return "Soak GPUs"; }
    void GetLocalTime(struct tm& t, int& ms) override {
        time_t seconds = 1700000000 + *lpTick / 1000;
        gmtime_r(&seconds, &t);
        ms = (int)(*lpTick % 1000);
    }
};

struct Texts : CQuorvaneOSDTextProvider {
    std::string GetTimeText() override { return "00:00:00"; }
    std::string GetSystemText(const std::string&) override { return ""; }
    BOOL GetPluginVariable(const std::string&, std::string&) override { return FALSE; }
};

// A statistics server that starts and stops: while it runs the OSD is composed into its area;
// when it goes, the program's slot goes with it.
struct Server {
    std::unique_ptr<KVOXTestArea> area;
    std::unique_ptr<CKVOXArea> view;
    std::unique_ptr<CQuorvaneOSDServerArea> target;
    void Appear() {
        area = std::make_unique<KVOXTestArea>(kvox::MakeVersion(2, 20));
        view = std::make_unique<CKVOXArea>(area->bytes.data(), area->bytes.size());
        target = std::make_unique<CQuorvaneOSDServerArea>(*view);
    }
    void Vanish() {
        target.reset();
        view.reset();
        area.reset();
    }
};

// Every record in the file is a whole CR LF line that parses.
bool LogHoldsWholeRecords(const std::string& path, long long& records) {
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return true; // nothing written yet
    std::string text;
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
        text.append(buffer, n);
    fclose(f);
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find("\r\n", at);
        if (end == std::string::npos) {
            fprintf(stderr, "log: a partial record at offset %zu\n", at);
            return false;
        }
        QV_LOG_LINE line;
        if (!MonitoringLog::ParseLine(text.data() + at, end - at, line)) {
            fprintf(stderr, "log: not a record at offset %zu: %.80s\n", at, text.c_str() + at);
            return false;
        }
        records++;
        at = end + 2;
    }
    return true;
}

double Median(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    long long passes = 100000;
    int history = CQuorvaneMonitoringCycle::HistorySize(0, kPollMs);
    bool report = false;
    for (int i = 1; i < argc; i++) {
        if (!strcmp(argv[i], "--full"))
            passes = kFullPasses;
        else if (!strcmp(argv[i], "--passes") && i + 1 < argc)
            passes = std::max(1000LL, atoll(argv[++i]));
        else if (!strcmp(argv[i], "--history") && i + 1 < argc)
            history = std::max(60, atoi(argv[++i]));
        else if (!strcmp(argv[i], "--report"))
            report = true;
        else {
            fprintf(stderr, "usage: %s [--passes N | --full] [--history SAMPLES] [--report]\n", argv[0]);
            return 2;
        }
    }

    CTestMonitoringEnvironment env;
    SetHwSharedMemoryHostFactory([]() -> CQuorvaneHwSharedMemoryHost* { return g_block = new MemoryBlock; });
    DefaultGpus gpus;
    if (!gpus.hal.Init(0, TRUE, TRUE)) {
        fprintf(stderr, "the emulated GPUs did not start\n");
        return 1;
    }
    gpus.hal.StepEmulation(5000);

    CQuorvaneMonitoringCycle cycle;
    cycle.SetHardware(&gpus.hal);
    CQuorvaneMonitoringSourcesList& list = cycle.GetSources();
    list.SetHardware(&gpus.hal, TRUE);
    list.SetSharedMemoryEnabled(TRUE);
    list.Populate(TRUE);
    list.SetHistorySize(history);
    // The period of the load and of the server: 4,000 passes, or a sixteenth of a short run.
    const long long period = std::clamp(passes / 16 / 4 * 4, 400LL, 4000LL);
    if (list.GetCount() == 0) {
        fprintf(stderr, "no sources\n");
        return 1;
    }
    // Every source on the OSD and the LCD; an alarm at half of every usage, which the game below
    // starting and stopping crosses on and off.
    for (CQuorvaneMonitoringSource* s : list.GetSources()) {
        s->SetShowInOSD(TRUE);
        s->SetShowInLCD(TRUE);
    }
    for (CQuorvaneMonitoringSource* s : list.GetSources())
        if (s->GetUnits() == "%")
            s->SetAlarmThresholds("", "50");
    cycle.RecomputeActiveFlags();

    // Log: a 4 MB limit stops it; it is begun again (a new file) whenever that happens.
    LogHost logHost(&env.tick);
    CQuorvaneMonitoringLog log(&logHost);
    QV_LOG_SETTINGS logSettings;
    logSettings.path = (env.folder.Path() / "soak.hml").string();
    logSettings.bEnable = TRUE;
    logSettings.bRecreate = TRUE;
    logSettings.dwLimitMB = 4;
    log.SetSettings(logSettings);
    log.SetSources(&list);
    log.StartLogSession();
    long long logRestarts = 0, logRecords = 0;
    bool logWhole = true;
    cycle.AddConsumer(QV_STAGE_POLLED, "log", &log);

    // OSD into a server that runs for three quarters of the period, then is gone.
    Texts texts;
    CQuorvaneOSDComposer composer(texts);
    CQuorvaneOSDPublisher publisher(composer);
    Server server;
    std::vector<OSD_SOURCE> osdSources;
    std::vector<std::vector<float>> osdHistory(list.GetCount());
    long long osdPublished = 0;
    cycle.AddStep(QV_STAGE_INTERFACE, "OSD", [&](const CQuorvaneMonitoringPass& pass) {
        long long phase = pass.dwPass % period;
        if (phase < period * 3 / 4 && !server.target)
            server.Appear();
        if (phase >= period * 3 / 4 && server.target) {
            publisher.Release(*server.target);
            server.Vanish();
        }
        if (!server.target)
            return;
        osdSources.resize(pass.sources.GetCount());
        for (int i = 0; i < pass.sources.GetCount(); i++) {
            CQuorvaneMonitoringSource* s = pass.sources.GetAt(i);
            OSD_SOURCE& o = osdSources[i];
            o.bShowInOSD = s->GetShowInOSD();
            o.nItemType = i % 7 == 0 ? 2 : 0;
            o.fValue = s->GetLastValue();
            o.valueText = s->GetValueText();
            o.name = s->GetDisplayName(TRUE);
            o.group = s->GetGroup();
            o.units = s->GetUnits();
            o.bHasAlarmThresholds = s->HasAlarmThresholds();
            o.bInAlarm = s->IsInAlarm();
            // A graph item's recent history, oldest first.
            std::vector<float>& h = osdHistory[i];
            h.clear();
            if (o.nItemType == 2) {
                const CQuorvaneMonitoringDataBuffer& b = s->GetHistory();
                for (int k = std::min(b.GetCount(), 64); k >= 1; k--)
                    if (const CQuorvaneMonitoringData* d = b.Get(-k))
                        h.push_back(d->m_fValue);
            }
            o.lpSamples = h.data();
            o.dwSampleCount = (DWORD)h.size();
        }
        publisher.Update(osdSources, *server.target, FALSE);
        osdPublished++;
    });

    // Alarms: count the crossings so the soak shows they happened.
    std::vector<BOOL> inAlarm(list.GetCount(), FALSE);
    long long alarmCrossings = 0;
    cycle.AddStep(QV_STAGE_INTERFACE, "alarms", [&](const CQuorvaneMonitoringPass& pass) {
        for (int i = 0; i < pass.sources.GetCount() && i < (int)inAlarm.size(); i++) {
            BOOL now = pass.sources.GetAt(i)->IsAlarmActive(FALSE);
            alarmCrossings += now != inAlarm[i];
            inAlarm[i] = now;
        }
    });

    // LCD text of every source shown there.
    std::vector<LCD_TEXT_ITEM> lcdItems;
    size_t lcdLength = 0;
    cycle.AddStep(QV_STAGE_INTERFACE, "LCD", [&](const CQuorvaneMonitoringPass& pass) {
        lcdItems.resize(pass.sources.GetCount());
        for (int i = 0; i < pass.sources.GetCount(); i++) {
            CQuorvaneMonitoringSource* s = pass.sources.GetAt(i);
            lcdItems[i] = {s->GetDisplayName(TRUE), s->GetGroup(), s->GetValueText(), s->GetUnits()};
        }
        lcdLength = BuildLCDText(lcdItems).size();
    });

    // The metrics snapshot, published as the endpoint's consumer does, and a thread that answers
    // a scrape from the newest one every millisecond, as the endpoint's server thread does.
    CQuorvaneMetricsExchange exchange;
    cycle.AddStep(QV_STAGE_INTERFACE, "metrics", [&](const CQuorvaneMonitoringPass& pass) {
        auto next = std::make_shared<QV_METRICS_SNAPSHOT>();
        next->dwPasses = pass.dwPass + 1;
        next->fPassMs = pass.fPollTime;
        QvCaptureMetrics(pass.sources, *next);
        exchange.Publish(std::move(next));
    });
    std::atomic<bool> stopScraper{false};
    std::atomic<long long> scrapes{0};
    std::atomic<size_t> metricsSamples{0};
    std::thread scraper([&] {
        const char request[] = "GET /metrics HTTP/1.1\r\nHost: soak\r\n\r\n";
        while (!stopScraper) {
            QV_HTTP_REQUEST parsed;
            QV_HTTP_PARSE state = QvParseHttpRequest(request, sizeof request - 1, parsed);
            std::shared_ptr<const QV_METRICS_SNAPSHOT> snapshot = exchange.Take();
            if (snapshot) {
                std::string answer = QvAnswerHttpRequest(state, parsed, *snapshot);
                if (answer.compare(0, 15, "HTTP/1.1 200 OK") == 0)
                    scrapes++;
                metricsSamples = snapshot->samples.size();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    gpus.hal.SetAsyncClockCalc(TRUE);
    cycle.StartMonitoringThread();

    // Warm-up: the first tenth, and at least until the history ring has filled, then memory and
    // time per pass are measured in windows. A window is a whole number of periods, so every
    // window ends in the same state.
    const long long warmUp = std::min(passes / 2, std::max<long long>(history + period, passes / 10));
    const long long window = std::max(period, (passes - warmUp) / 20 / period * period);
    size_t memoryAtWarmUp = 0, memoryMax = 0;
    std::vector<double> windowMedianUs;
    std::vector<double> passUs;
    passUs.reserve(window);
    auto started = std::chrono::steady_clock::now();

    for (long long p = 0; p < passes; p++) {
        env.tick += kPollMs;
        // A game starts and stops, so the readings and alarms move.
        gpus.hal.Set3DApplicationState((int)((p / (period / 2)) % 2));
        gpus.hal.StepEmulation(kPollMs);
        double t0 = ThreadMicroseconds();
        cycle.Run();
        double t1 = ThreadMicroseconds();

        if (!log.IsEnabled()) {
            logWhole = logWhole && LogHoldsWholeRecords(log.GetResolvedPath(), logRecords);
            log.BeginLogging();
            logRestarts++;
        }
        if (p >= warmUp) {
            passUs.push_back(t1 - t0);
            if ((long long)passUs.size() == window) {
                windowMedianUs.push_back(Median(passUs));
                passUs.clear();
                size_t bytes = AllocatedBytes();
                if (memoryAtWarmUp == 0)
                    memoryAtWarmUp = bytes;
                memoryMax = std::max(memoryMax, bytes);
                if (report) {
                    printf("pass %lld: %zu bytes allocated, median pass %.1f us\n", p + 1, bytes,
                           windowMedianUs.back());
                    fflush(stdout); // a long run is watched through a file
                }
            }
        }
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    cycle.StopMonitoringThread();
    stopScraper = true;
    scraper.join();
    logWhole = logWhole && LogHoldsWholeRecords(log.GetResolvedPath(), logRecords);

    // Flat: live bytes within 256 KB of the first window's (the metrics snapshot and the log line
    // vary a little in length); the median pass (CPU time of the cycle's thread) of the last
    // window within 1.5 times the first window's plus 20 us. Under a sanitizer the time is shown
    // but not judged: its checks and its quarantine swing the cost of a pass on a busy machine.
    double firstUs = windowMedianUs.empty() ? 0 : windowMedianUs.front();
    double lastUs = windowMedianUs.empty() ? 0 : windowMedianUs.back();
    bool memoryFlat = memoryMax <= memoryAtWarmUp + 256 * 1024;
#ifdef QV_SANITIZER_ALLOCATOR
    bool timeFlat = true;
#else
    bool timeFlat = lastUs <= firstUs * 1.5 + 20;
#endif

    printf("soak: %lld passes (%.1f h at %u ms) in %.1f s, %d sources, %d history samples each\n", passes,
           passes * kPollMs / 3600000.0, kPollMs, seconds, list.GetCount(), list.GetHistorySize());
    printf("soak: allocated bytes after warm-up %zu, highest %zu (%+lld)\n", memoryAtWarmUp, memoryMax,
           (long long)memoryMax - (long long)memoryAtWarmUp);
    printf("soak: median pass %.1f us CPU after warm-up, %.1f us at the end\n", firstUs, lastUs);
    printf("soak: log %lld whole records in %lld files (limit %u MB), OSD %lld compositions, %lld alarm "
           "crossings, LCD text %zu characters, %lld scrapes of %zu metrics samples, block %zu bytes\n",
           logRecords, logRestarts + 1, logSettings.dwLimitMB, osdPublished, alarmCrossings, lcdLength,
           (long long)scrapes, (size_t)metricsSamples, g_block ? g_block->bytes.size() : (size_t)0);

    bool ok = true;
    if (!memoryFlat) {
        fprintf(stderr, "soak: memory grew after warm-up\n");
        ok = false;
    }
    if (!timeFlat) {
        fprintf(stderr, "soak: the time per pass grew after warm-up\n");
        ok = false;
    }
    if (!logWhole) {
        fprintf(stderr, "soak: the log holds a partial or damaged record\n");
        ok = false;
    }
    if (osdPublished == 0 || alarmCrossings == 0 || logRecords == 0 || scrapes == 0) {
        fprintf(stderr, "soak: a consumer never ran\n");
        ok = false;
    }
    list.Clear();
    SetHwSharedMemoryHostFactory(nullptr);
    return ok ? 0 : 1;
}
