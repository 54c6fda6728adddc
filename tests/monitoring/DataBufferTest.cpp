/*
 * Tests the ring buffer holding one monitoring source's history and the filter that steadies
 * readings. The buffer gets storage from Resize, is filled by Add and is read by Get with an index
 * relative to the write position. It counts overwritten samples, keeps all-time extremes, scans
 * windows of global positions, and can be cleared or aligned with another buffer. Global
 * replacements of new and delete count every allocation in the program, so one test can show that
 * storing samples allocates nothing.
 */
#include "monitoring/MonitoringDataFilter.h"
#include "monitoring/MonitoringTestEnv.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

// Every allocation of this test program passes through here so that a test can see what the
// history costs the allocator.
namespace {
std::atomic<long long> g_allocations{0};
std::atomic<long long> g_allocatedBytes{0};
} // namespace

// A zero-byte request is served as one byte, so a null result from malloc always means failure.
void* operator new(std::size_t n) {
    g_allocations++;
    g_allocatedBytes += (long long)n;
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
// The array form goes through the counted single form.
void* operator new[](std::size_t n) {
    return operator new(n);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {
// Allocated with new, so the allocation is counted.
CQuorvaneMonitoringData* Sample(float v) {
    return new CQuorvaneMonitoringData(0, v, v);
}

void AddValues(CQuorvaneMonitoringDataBuffer& b, std::vector<float> values) {
    for (float v : values)
        ASSERT_EQ(1, b.Add(Sample(v)));
}

// An empty slot reads as -1, a value no test stores.
float ValueAt(const CQuorvaneMonitoringDataBuffer& b, int i) {
    const CQuorvaneMonitoringData* d = b.Get(i);
    return d ? d->m_fValue : -1;
}
} // namespace

TEST(MonitoringDataBuffer, WithoutStorageRefusesSamples) {
    CQuorvaneMonitoringDataBuffer b;
    CQuorvaneMonitoringData* d = Sample(1);
    // Add returns 0 while the buffer has no storage, and the test then frees the sample itself.
    EXPECT_EQ(0, b.Add(d));
    delete d;
    EXPECT_EQ(nullptr, b.Get(-1));
    b.Resize(0);
    // Zero and negative capacities leave the buffer without storage.
    b.Resize(-4);
    EXPECT_EQ(0, b.GetCapacity());
}

TEST(MonitoringDataBuffer, RingWrapsAndIndexesRelativeToTheWritePosition) {
    CQuorvaneMonitoringDataBuffer b;
    b.Resize(3);
    AddValues(b, {1, 2, 3, 4, 5});
    // Five samples in a ring of 3 overwrite 1 and 2, so the overflow is 2 and the write position
    // is 5 mod 3 = 2. Index i reads slot (2 + i) mod 3: -1 reads slot 1, which holds 5; 0 reads
    // slot 2, the oldest sample 3; -4 reads slot 1 again.
    EXPECT_EQ(3, b.GetCount());
    EXPECT_EQ(2, b.GetOverflow());
    EXPECT_EQ(2, b.GetWritePosition());
    EXPECT_EQ(5, ValueAt(b, -1));
    EXPECT_EQ(4, ValueAt(b, -2));
    EXPECT_EQ(3, ValueAt(b, 0));
    EXPECT_EQ(3, ValueAt(b, -3));
    EXPECT_EQ(5, ValueAt(b, -4)); // wraps both ways
    EXPECT_EQ(1, b.GetMin());     // overall extremes survive the samples leaving the ring
    EXPECT_EQ(5, b.GetMax());
}

// The longest default history (7200 samples) for 60 sources must cost a few bytes per sample and
// nothing per pass: the ring is allocated once and samples are written in place.
TEST(MonitoringDataBuffer, SamplesLiveInPlaceAndCostNoAllocation) {
    constexpr int kSources = 60, kCapacity = 7200;
    long long bytesBefore = g_allocatedBytes;
    std::vector<CQuorvaneMonitoringDataBuffer> history(kSources);
    for (CQuorvaneMonitoringDataBuffer& b : history)
        b.Resize(kCapacity);
    long long ringBytes = g_allocatedBytes - bytesBefore;
    // 60 × 7200 × 14 is 6,048,000 bytes.
    EXPECT_LE(ringBytes, (long long)kSources * kCapacity * 14); // 12-byte sample and a slot flag

    long long allocationsBefore = g_allocations;
    // The by-value Add copies into the ring slot, and 8200 passes wrap every ring.
    for (int pass = 0; pass < kCapacity + 1000; pass++)
        for (CQuorvaneMonitoringDataBuffer& b : history)
            ASSERT_EQ(1, b.Add(CQuorvaneMonitoringData((DWORD)pass, (float)pass, (float)pass)));
    EXPECT_EQ(allocationsBefore, (long long)g_allocations);
    // Pass 0 left the ring long ago yet stays the overall minimum.
    EXPECT_EQ(0.0f, history[59].GetMin());
    EXPECT_NE(nullptr, history[59].Get(-1));
}

TEST(MonitoringDataBuffer, NoValueIsStoredButNeverAnExtreme) {
    CQuorvaneMonitoringDataBuffer b;
    b.Resize(4);
    // MONITORING_NO_VALUE is stored and read back but skipped when extremes are tracked.
    AddValues(b, {MONITORING_NO_VALUE, 7, MONITORING_NO_VALUE});
    EXPECT_EQ(MONITORING_NO_VALUE, ValueAt(b, -1));
    EXPECT_EQ(7, b.GetMin());
    EXPECT_EQ(7, b.GetMax());
}

TEST(MonitoringDataBuffer, ResizeKeepsTheNewestInOrder) {
    // Each case gives the starting capacity, the samples added, the new capacity, the expected
    // samples newest first, the write position and the count. The write position ends at the
    // smaller capacity modulo the new one: 3 to 2 gives 0, 3 to 5 gives 3, and 4 to 8 gives 4. The
    // overflow count is unchanged by the resize.
    struct CASE {
        int from;
        std::vector<float> values;
        int to;
        std::vector<float> newestFirst;
        int writePosition, count;
    } cases[] = {
        {3, {3, 4, 5}, 2, {5, 4}, 0, 2},
        {3, {3, 4, 5}, 5, {5, 4, 3}, 3, 3},
        {3, {1, 2, 3, 4, 5}, 2, {5, 4}, 0, 2}, // wrapped ring
        {4, {1, 2}, 8, {2, 1}, 4, 2},          // partly filled, grown: samples keep their order
        {4, {}, 8, {}, 4, 0},
    };
    for (const CASE& c : cases) {
        CQuorvaneMonitoringDataBuffer b;
        b.Resize(c.from);
        AddValues(b, c.values);
        int overflow = b.GetOverflow();
        b.Resize(c.to);
        SCOPED_TRACE(testing::Message() << c.from << "->" << c.to);
        EXPECT_EQ(c.to, b.GetCapacity());
        EXPECT_EQ(c.writePosition, b.GetWritePosition());
        EXPECT_EQ(c.count, b.GetCount());
        EXPECT_EQ(overflow, b.GetOverflow());
        for (size_t i = 0; i < c.newestFirst.size(); i++)
            EXPECT_EQ(c.newestFirst[i], ValueAt(b, -1 - (int)i));
        // When the new ring has room, the slot just beyond the kept samples must be empty.
        if ((int)c.newestFirst.size() < c.to) {
            EXPECT_EQ(nullptr, b.Get(-1 - (int)c.newestFirst.size()));
        }
    }
}

TEST(MonitoringDataBuffer, ClearKeepsPositionsAndEmptiesSlots) {
    CQuorvaneMonitoringDataBuffer b;
    b.Resize(3);
    AddValues(b, {1, 2, 3, 4});
    // A window is scanned first so the test can see Clear reset its result.
    b.ScanWindow(1, 4);
    b.Clear();
    EXPECT_EQ(3, b.GetCount());
    EXPECT_EQ(1, b.GetOverflow());
    EXPECT_EQ(nullptr, b.Get(-1));
    // Clear also forgets the all-time extremes.
    EXPECT_EQ(MONITORING_NO_VALUE, b.GetMin());
    EXPECT_EQ(-1, b.GetWindowMaxPosition());

    CQuorvaneMonitoringDataBuffer fresh;
    fresh.Resize(3);
    // SyncPositions copies the write position, count and overflow, so a fresh buffer lines up with
    // an existing one.
    fresh.SyncPositions(b);
    EXPECT_EQ(b.GetWritePosition(), fresh.GetWritePosition());
    EXPECT_EQ(3, fresh.GetCount());
    EXPECT_EQ(1, fresh.GetOverflow());
}

TEST(MonitoringDataBuffer, WindowScanFindsExtremesAndTheirPositions) {
    CQuorvaneMonitoringDataBuffer b;
    b.Resize(5);
    // Global positions 0..6; the ring holds 2..6 = {30, 10, 50, 10, 50}.
    AddValues(b, {99, 0, 30, 10, 50, 10, 50});
    // Seven samples in a ring of 5 overwrite positions 0 and 1. The window runs from the first
    // position up to, but not including, the second, as the single-position scan of 5 to 6 and the
    // empty scan of 4 to 4 show.
    b.ScanWindow(2, 7);
    EXPECT_EQ(10, b.GetWindowMin());
    EXPECT_EQ(3, b.GetWindowMinPosition()); // ties keep the earlier position
    EXPECT_EQ(50, b.GetWindowMax());
    EXPECT_EQ(4, b.GetWindowMaxPosition());

    b.ScanWindow(5, 6);
    EXPECT_EQ(10, b.GetWindowMin());
    EXPECT_EQ(5, b.GetWindowMinPosition());

    b.ScanWindow(4, 4);
    EXPECT_EQ(MONITORING_NO_VALUE, b.GetWindowMax());

    // Positions that left the ring must not wrap onto newer samples.
    b.ScanWindow(0, 2);
    EXPECT_EQ(MONITORING_NO_VALUE, b.GetWindowMax());
    EXPECT_EQ(-1, b.GetWindowMaxPosition());
}

TEST(MonitoringDataFilter, ThresholdModeHoldsASpikeUntilConfirmed) {
    // With a threshold of 10 percent and mode 0, a reading far from the shown value appears only
    // once it repeats; here the fourth 90 in a row replaces 50.
    CQuorvaneMonitoringDataFilter f(10, 0);
    std::vector<std::pair<float, float>> steps = {{50, 50}, {50, 50}, {50, 50}, {50, 50},
                                                  {90, 50}, {90, 50}, {90, 50}, {90, 90}};
    for (size_t i = 0; i < steps.size(); i++) {
        f.Add(steps[i].first);
        EXPECT_EQ(steps[i].second, f.Get()) << "input " << i;
    }
    // A single spike between steady readings never shows.
    f.Add(10);
    EXPECT_EQ(90, f.Get());
    f.Add(90);
    EXPECT_EQ(90, f.Get());
}

TEST(MonitoringDataFilter, SmallValuesUseTheThresholdAsTolerance) {
    // 10% of 3 truncates to 0: the tolerance becomes 10 itself, so 3 follows 1 at once.
    CQuorvaneMonitoringDataFilter f(10, 0);
    f.Add(1);
    EXPECT_EQ(1, f.Get());
    f.Add(3);
    EXPECT_EQ(3, f.Get());
}

TEST(MonitoringDataFilter, AverageAndPassThroughModes) {
    // Mode 1 averages, so (10 + 20) / 2 = 15, and a missing value leaves the mean as it was.
    CQuorvaneMonitoringDataFilter mean(10, 1);
    mean.Add(10);
    mean.Add(20);
    EXPECT_EQ(15, mean.Get());
    mean.Add(MONITORING_NO_VALUE);
    EXPECT_EQ(15, mean.Get());

    // Mode 7 shows the latest reading unchanged.
    CQuorvaneMonitoringDataFilter pass(10, 7);
    pass.Add(10);
    pass.Add(20);
    EXPECT_EQ(20, pass.Get());

    // With no input there is nothing to average.
    CQuorvaneMonitoringDataFilter empty(10, 1);
    EXPECT_EQ(MONITORING_NO_VALUE, empty.Get());
}

TEST(MonitoringDataFilter, ReadsAndClipsItsSettings) {
    CTestMonitoringEnvironment env;
    // The filter reads the main settings file.
    env.folder.Write("Quorvane.cfg", "[Settings]\r\nDataFilteringThreshold=0\r\nDataFilteringMode=1\r\n");
    // A threshold of 0 is raised to 1 and 250 is lowered to 100; an empty file gives threshold 10
    // and mode 0.
    CQuorvaneMonitoringDataFilter low;
    EXPECT_EQ(1u, low.GetThreshold());
    EXPECT_EQ(1u, low.GetMode());
    env.folder.Write("Quorvane.cfg", "[Settings]\r\nDataFilteringThreshold=250\r\nDataFilteringMode=1\r\n");
    CQuorvaneMonitoringDataFilter high;
    EXPECT_EQ(100u, high.GetThreshold());
    env.folder.Write("Quorvane.cfg", "");
    CQuorvaneMonitoringDataFilter defaults;
    EXPECT_EQ(10u, defaults.GetThreshold());
    EXPECT_EQ(0u, defaults.GetMode());
}
