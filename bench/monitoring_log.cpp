// Loading a 100 MB hardware monitoring log (50 sources) into log sources, against a plain
// read-split-strtof loop over the same file. Counters: records, and the resident memory the
// loaded session holds per sample (it should track the samples, not the file's text).
#include "monitoring/MonitoringLog.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

// The data lines carry 50 fields each, and the file grows until it reaches at least 100 MiB.
constexpr int SOURCES = 50;
constexpr long long TARGET_BYTES = 100ll * 1024 * 1024;

// Writes the 00, 01 and 02 header lines, then one 03 line per source, then 80 records until the
// size is reached. The count of 80 lines is kept in records.
struct LogFile {
    std::string path;
    long long records = 0;
    LogFile() {
        // The process id in the name keeps concurrent runs from writing to the same file.
        path = "/tmp/qv_bench_monitoring_log_" + std::to_string(getpid()) + ".hml";
        FILE* f = fopen(path.c_str(), "wb");
        fputs("00, 01-02-2026 10:00:00, Hardware monitoring log v1.6 \r\n01, 01-02-2026 10:00:00, GPU\r\n", f);
        std::string names, line;
        for (int k = 0; k < SOURCES; k++) {
            if (k)
                names += ',';
            names += MonitoringLog::PadField("Source " + std::to_string(k));
        }
        fprintf(f, "02, 01-02-2026 10:00:00, %s\r\n", names.c_str());
        for (int k = 0; k < SOURCES; k++)
            fprintf(f, "03, 01-02-2026 10:00:00, %-20d,%-20s,%-20.3f,%-20.3f,%-20d,%-20s,%-20s,\r\n", k, "MHz", 0.0,
                    2000.0, 10, "", "GPU");
        long long bytes = ftell(f);
        unsigned seed = 1;
        while (bytes < TARGET_BYTES) {
            long long t = records;
            char head[64];
            // The time of record t counts seconds from 10:00:00, with the hour cycling through 10
            // to 23: t = 3725 gives "80, 01-02-2026 11:02:05, ".
            snprintf(head, sizeof(head), "80, 01-02-2026 %02lld:%02lld:%02lld, ", 10 + t / 3600 % 14, t / 60 % 60,
                     t % 60);
            line = head;
            for (int k = 0; k < SOURCES; k++) {
                // A linear congruential generator seeded with 1 gives the same file on every run;
                // (seed >> 16) / 32 keeps values between 0 and just under 2048.
                seed = seed * 1103515245u + 12345u;
                if (k)
                    line += ',';
                line += MonitoringLog::FormatFloatField((float)(seed >> 16) / 32.0f);
            }
            line += "\r\n";
            fwrite(line.data(), 1, line.size(), f);
            bytes += (long long)line.size();
            records++;
        }
        fclose(f);
    }
    // Runs when the function-local static is destroyed at program exit, which deletes the file.
    ~LogFile() { remove(path.c_str()); }
};

// The static is built on first use, so the file is written once, shared by both benchmarks, and
// not written at all when neither runs.
LogFile& File() {
    static LogFile file;
    return file;
}

// The second field of /proc/self/statm is the resident page count, multiplied here by the page
// size; an unreadable or malformed file gives 0.
long long ResidentBytes() {
    long pages = 0, resident = 0;
    FILE* f = fopen("/proc/self/statm", "r");
    if (f) {
        if (fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        fclose(f);
    }
    return resident * sysconf(_SC_PAGESIZE);
}

void BM_LoadLogSession(benchmark::State& state) {
    LogFile& file = File();
    double perSample = 0;
    for (auto _ : state) {
        long long before = ResidentBytes();
        std::vector<QV_LOG_MARK> marks;
        CQuorvaneMonitoringLogReader::ScanSessions(file.path.c_str(), marks);
        auto items = CQuorvaneMonitoringLogReader::ListSessions(marks);
        auto* list = new CQuorvaneMonitoringSourcesList;
        QV_LOG_READ_REPORT report;
        int n =
            CQuorvaneMonitoringLogReader::LoadSession(file.path.c_str(), marks[(size_t)items[0].nMark], *list, report);
        // Resident growth divided by records times sources: growing by 400,000,000 bytes over
        // 2,000,000 records gives 400e6 / (2e6 * 50) = 4 bytes per sample.
        perSample = (double)(ResidentBytes() - before) / ((double)n * SOURCES);
        benchmark::DoNotOptimize(n);
        // The reading is taken before the delete, and freeing the list is left out of the timing.
        state.PauseTiming();
        delete list;
        state.ResumeTiming();
    }
    state.counters["records"] = (double)file.records;
    state.counters["bytes_per_sample"] = perSample;
    // Counts TARGET_BYTES for each pass, although the last record can take the file slightly past
    // it.
    state.SetBytesProcessed((int64_t)state.iterations() * TARGET_BYTES);
}

// The floor: read the file, split lines and fields, strtof every value.
void BM_PlainSplitStrtof(benchmark::State& state) {
    LogFile& file = File();
    // 1 MiB reads; the incomplete line at a chunk's end stays in carry and is joined to the next
    // chunk.
    std::vector<char> buf(1 << 20);
    for (auto _ : state) {
        FILE* f = fopen(file.path.c_str(), "rb");
        double sum = 0;
        std::string carry;
        size_t n;
        while ((n = fread(buf.data(), 1, buf.size(), f)) > 0) {
            carry.append(buf.data(), n);
            size_t start = 0, nl;
            while ((nl = carry.find('\n', start)) != std::string::npos) {
                // Ending the line here makes the strchr calls stop at the line end.
                carry[nl] = 0;
                char* p = &carry[start];
                // Fields after the type and the timestamp.
                char* c1 = strchr(p, ',');
                char* c2 = c1 ? strchr(c1 + 1, ',') : nullptr;
                // Parses each field after the second comma, header lines included; the sum only
                // keeps the parsing from being optimised away.
                for (char* q = c2; q;) {
                    char* end;
                    sum += strtof(q + 1, &end);
                    q = strchr(end, ',');
                }
                start = nl + 1;
            }
            carry.erase(0, start);
        }
        fclose(f);
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * TARGET_BYTES);
}

} // namespace

// Three fixed iterations, since each pass reads the whole 100 MiB file.
BENCHMARK(BM_LoadLogSession)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PlainSplitStrtof)->Unit(benchmark::kMillisecond)->Iterations(3);
