// The frame-rate kinds through a real named mapping, the way the program reads the server.
#include "monitoring/MonitoringSourceKinds.h"
#include "monitoring/MonitoringTestEnv.h"
#include "monitoring/win/StatisticsServerSharedMemory.h"
#include "osd/KVOXTestArea.h"

#include <gtest/gtest.h>

#include <windows.h>

TEST(ServerSharedMemory, FrameRateKindsReadAMappedServerArea) {
    const char* name = "QvMonitoringTestServerArea";
    CQuorvaneStatisticsServerSharedMemory server(name);
    CTestMonitoringEnvironment env;
    env.server = &server;
    CQuorvaneMonitoringSourceFramerate fps;
    EXPECT_EQ(MONITORING_NO_VALUE, fps.GetData()); // no mapping yet

    KVOXTestArea a(kvox::MakeVersion(2, 13));
    DWORD now = GetTickCount();
    a.SetApp(0, 4242, 144, now);
    HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, (DWORD)a.bytes.size(), name);
    ASSERT_NE(nullptr, mapping);
    void* view = MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0);
    ASSERT_NE(nullptr, view);
    memcpy(view, a.bytes.data(), a.bytes.size());

    EXPECT_FLOAT_EQ(144, fps.GetData());
    CQuorvaneMonitoringSourceFramerate low;
    low.SetStatistic(4);
    EXPECT_FLOAT_EQ(124, low.GetData());
    CQuorvaneMonitoringSourceFrametime ft;
    // The frame time is 1000 / 144 ≈ 6.94 ms. The second read gives 0 because the update flag was
    // consumed by the first read.
    EXPECT_NEAR(1000.0f / 144, ft.GetData(), 0.01f);
    EXPECT_EQ(0, ft.GetData());

    UnmapViewOfFile(view);
    CloseHandle(mapping);
    EXPECT_EQ(MONITORING_NO_VALUE, fps.GetData());
}
