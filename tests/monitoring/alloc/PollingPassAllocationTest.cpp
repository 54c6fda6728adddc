// The polling pass in its steady state takes nothing from the heap: every allocation through
// operator new in this binary is counted while a pass runs.
#include "monitoring/MonitoringSourcesList.h"
#include "monitoring/MonitoringTestEnv.h"
#include "settings/Settings.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <vector>

namespace {
bool g_counting = false;
int g_allocations = 0;

void* Allocate(std::size_t size) {
    if (g_counting)
        g_allocations++;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
} // namespace

// Every form that pairs with the plain delete, so that the sanitizers see malloc and free only.
void* operator new(std::size_t size) {
    return Allocate(size);
}
void* operator new[](std::size_t size) {
    return Allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (g_counting)
        g_allocations++;
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return operator new(size, std::nothrow);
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
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}

namespace {

struct HeapHost : CQuorvaneHwSharedMemoryHost {
    static inline std::vector<char> block;
    BOOL Create(DWORD size, void** view) override {
        block.assign(size, 0);
        *view = block.data();
        return TRUE;
    }
    void Destroy(void*) override {}
    BOOL Lock() override { return TRUE; }
    void Unlock() override {}
};

struct RampSource : CQuorvaneMonitoringSource {
    float value = 50;
    float GetData() override { return value += 1; }
};

float ValueOf(int entry) {
    float f;
    std::memcpy(&f, HeapHost::block.data() + hwsm::kHeaderSize + entry * hwsm::kSourceEntrySize + hwsm::kSrcValue, 4);
    return f;
}

TEST(PollingPass, SteadyPassesAllocateNothing) {
    CTestMonitoringEnvironment env;
    SetHwSharedMemoryHostFactory([]() -> CQuorvaneHwSharedMemoryHost* { return new HeapHost; });
    SetSettingString(QvSetting::Fahrenheit, "1");
    {
        CQuorvaneMonitoringSourcesList list;
        list.SetHistorySize(8);
        // Names past the short-string size: a text made again in a pass takes the heap.
        const char* names[] = {"GPU1 memory temperature", "GPU1 fan tachometer", "Memory usage \\ process",
                               "Framerate"};
        for (const char* name : names) {
            auto* s = new RampSource;
            s->SetInternalName(name);
            list.AddSource(s);
        }
        // What a pass does per source: filter, thresholds, limits, Fahrenheit, interleave. (Not a
        // correction formula: the formula translator's operand stack allocates per operand.)
        CQuorvaneMonitoringSource* temp = list.GetAt(0);
        temp->SetSourceId(MONITORING_SOURCE_ID_MEM_TEMPERATURE);
        temp->EnableDataFiltering(TRUE);
        temp->SetAlarmThresholds("10", "90");
        list.GetAt(1)->SetMaxLimitText("3000");
        list.SetSharedMemoryEnabled(TRUE);
        ASSERT_TRUE(list.CreateSharedMemory());
        list.PollSources(0);
        list.PollSources(1);

        // The monitoring cycle runs the pass in a settings read scope whose first read checked
        // the files; files written in the last seconds are read through until they settle.
        std::filesystem::path user = env.folder.Path() / "Profiles" / "Quorvane.cfg";
        std::filesystem::last_write_time(user, std::filesystem::last_write_time(user) - std::chrono::minutes(1));
        CSettingsReadScope scope;
        GetSettingInt(QvSetting::HwPollInterleave);
        list.PollSources(0); // the settings it reads are remembered from here on
        g_allocations = 0;
        g_counting = true;
        for (int pass = 0; pass < 20; pass++)
            list.PollSources(pass % 3);
        g_counting = false;
        EXPECT_EQ(0, g_allocations);
        float celsius = temp->GetLastValue();
        EXPECT_FLOAT_EQ(celsius * 9 / 5 + 32, ValueOf(0)) << "published all the same";
        EXPECT_FLOAT_EQ(list.GetAt(3)->GetLastValue(), ValueOf(3));
        list.Clear();
    }
    SetHwSharedMemoryHostFactory(nullptr);
}

} // namespace
