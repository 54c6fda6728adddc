// CPU and memory kinds against the machine's real readings (the portable build has none).
#include "libs/pelhar/PelharTestUtil.h"
#include "monitoring/MonitoringSourceKinds.h"

#include <gtest/gtest.h>

namespace {
class MachineKinds : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(g.hal.Init(0, TRUE, TRUE)); }
    DefaultGpus g;
    CHAL& hal = g.hal;
};
} // namespace

TEST_F(MachineKinds, CpuAndMemoryKindsReadTheMachine) {
    CQuorvaneMonitoringSourceCPUUsage total;
    total.SetHardware(&hal);
    total.SetDeviceIndex(-1);
    float usage = total.GetData();
    ASSERT_NE(MONITORING_NO_VALUE, usage);
    EXPECT_GE(usage, 0);
    EXPECT_LE(usage, 100);
    CQuorvaneMonitoringSourceCPUUsage first;
    first.SetHardware(&hal);
    float one = first.GetData();
    ASSERT_NE(MONITORING_NO_VALUE, one);
    EXPECT_GE(one, 0);
    EXPECT_LE(one, 100);

    CQuorvaneMonitoringSourceRAMUsage ram;
    ram.SetHardware(&hal);
    ram.SetSourceId(0x91);
    float used = ram.GetData();
    ASSERT_NE(MONITORING_NO_VALUE, used);
    EXPECT_GT(used, 0);
    EXPECT_LE(used, hal.GetTotalPhysicalMemory());
    CQuorvaneMonitoringSourceRAMUsage commit;
    commit.SetHardware(&hal);
    commit.SetSourceId(0x92);
    commit.SetMode(1);
    ASSERT_NE(MONITORING_NO_VALUE, commit.GetData());
    EXPECT_GT(commit.GetData(), 0);
    ram.SetMode(2);
    EXPECT_EQ(MONITORING_NO_VALUE, ram.GetData());

    // Clocks come from the last measurement; temperature and power may be unknown on a machine,
    // but the aggregate must then be unknown too, never a made-up number.
    int request[HAL_MAX_CPUS] = {1};
    hal.CalcCpuClocks(request);
    CQuorvaneMonitoringSourceCPUClock clock;
    clock.SetHardware(&hal);
    clock.SetDeviceIndex(-1);
    float maxClock = clock.GetData();
    ASSERT_NE(MONITORING_NO_VALUE, hal.GetCpuClockAsync(0));
    EXPECT_GE(maxClock, hal.GetCpuClockAsync(0));
    EXPECT_GT(maxClock, 0);
    CQuorvaneMonitoringSourceCPUTemperature temp;
    temp.SetHardware(&hal);
    temp.SetDeviceIndex(-1);
    float t = temp.GetData();
    bool anyTemp = false;
    for (int i = 0; i < hal.GetCpuCount(); i++)
        anyTemp |= hal.GetCpuTemperature(i) != MONITORING_NO_VALUE;
    EXPECT_EQ(anyTemp, t != MONITORING_NO_VALUE);
}
