// A full repaint of 60 graphs, with ten minutes and with one hour of history at a 1 s poll, in
// one run: the renderer reads only the visible columns, so both should cost the same.
#include "monitoring/MonitoringSource.h"
#include "monitoring/win/MonitoringEnvironmentWin.h"
#include "ui/win/MonitoringGraphRenderer.h"

#include "win/WinHandles.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {
// A source whose reading the benchmark sets before each Update, so the history is filled with a
// known wave and no hardware is read.
struct BenchSource : CQuorvaneMonitoringSource {
    float reading = 0;
    float GetData() override { return reading; }
};

// Builds 60 sources with nHistory samples each and returns the mean milliseconds of one full
// repaint of all 60 graphs. The graphs are laid out in two columns of thirty rows on an off-screen
// bitmap.
double RepaintMs(int nHistory, int nRepaints) {
    std::vector<std::unique_ptr<BenchSource>> sources;
    std::vector<CQuorvaneMonitoringGraph> graphs;
    for (int g = 0; g < 60; g++) {
        auto s = std::make_unique<BenchSource>();
        s->SetInternalName("GPU1 usage");
        s->SetMinLimitText("0");
        s->SetMaxLimitText("100");
        s->SetAlarmThresholds("", "80");
        s->GetHistory().Resize(nHistory);
        for (int i = 0; i < nHistory; i++) {
            // A sine wave between 10 and 90, shifted by g so that the graphs differ. It crosses
            // the alarm threshold of 80 on its upper part.
            s->reading = 50 + 40 * (float)std::sin(i * 0.05 + g);
            // Time stamps are 1000 ms apart, so 600 samples span ten minutes and 3600 samples span
            // one hour.
            s->Update((DWORD)i * 1000, FALSE, FALSE);
        }
        // The graph takes the raw pointer. The unique_ptr moved into sources keeps the source at
        // the same address until the function returns.
        graphs.push_back({s.get()});
        sources.push_back(std::move(s));
    }
    // Each cell is 450 by 102. The height 102 * 30 = 3060 fits 60 graphs in two columns.
    const int cols = 2, w = 450, h = 102, cx = w * cols, cy = h * 30;
    CAutoWindowDC screen(nullptr);
    CAutoMemoryDC dc(screen.Get());
    CAutoGdiObject bmp(CreateCompatibleBitmap(screen.Get(), cx, cy));
    CAutoSelectObject sel(dc.Get(), bmp.Get());
    CQuorvaneMonitoringGraphRenderer r;
    MONITORING_GRAPH_DRAW d;
    auto start = std::chrono::steady_clock::now();
    for (int n = 0; n < nRepaints; n++) {
        for (int i = 0; i < (int)graphs.size(); i++) {
            RECT rc = {(i % cols) * w, (i / cols) * h, (i % cols + 1) * w, (i / cols + 1) * h};
            r.Draw(dc.Get(), rc, graphs[i], d);
        }
        // Flushes batched GDI calls so that their cost falls inside this repaint's timing.
        GdiFlush();
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / nRepaints;
}
} // namespace

int main() {
    CQuorvaneMonitoringEnvironmentWin env;
    SetMonitoringEnvironment(&env);
    const int repaints = 20;
    RepaintMs(600, 3); // warm-up: fonts and GDI caches
    double tenMinutes = RepaintMs(600, repaints);
    double oneHour = RepaintMs(3600, repaints);
    printf("60 graphs, full repaint: 10 min history %.2f ms, 1 h history %.2f ms, ratio %.3f\n", tenMinutes, oneHour,
           oneHour / tenMinutes);
    // Fails when the hour of history costs more than 20% above ten minutes. For example, 2.0 ms
    // against 2.5 ms gives exit code 1.
    return oneHour <= tenMinutes * 1.2 ? 0 : 1;
}
