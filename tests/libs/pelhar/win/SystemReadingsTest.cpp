// Real CPU and memory readings, and the default emulator file location next to the program.
#include "../PelharTestUtil.h"

#include <gtest/gtest.h>

#include <windows.h>

TEST(SystemReadings, CpuUsageClockAndMemoryAreReal) {
    CHAL hal;
    hal.EnableEmulator(FALSE);
    hal.Init(0, FALSE, FALSE);
    SYSTEM_INFO si;
    GetSystemInfo(&si);
    ASSERT_EQ((int)si.dwNumberOfProcessors, hal.GetCpuCount());

    for (int i = 0; i < hal.GetCpuCount(); i++)
        hal.GetCpuUsage(i); // sets the reference point
    Sleep(250);
    for (int i = 0; i < hal.GetCpuCount(); i++)
        hal.GetCpuUsage(i); // a fresh reference after the quiet pause
    // Keep this CPU busy for a moment so that at least one reading is above zero.
    DWORD until = GetTickCount() + 300;
    volatile unsigned spin = 0;
    while (GetTickCount() < until)
        spin = spin + 1;
    float busiest = 0;
    for (int i = 0; i < hal.GetCpuCount(); i++) {
        float u = hal.GetCpuUsage(i);
        ASSERT_NE(HAL_NO_VALUE, u);
        EXPECT_GE(u, 0.0f);
        EXPECT_LE(u, 100.0f);
        busiest = std::max(busiest, u);
        EXPECT_EQ(u, hal.GetCpuUsage(i)) << "a second source in the same pass reads the same value";
    }
    EXPECT_GT(busiest, 0.0f);
    EXPECT_EQ(HAL_NO_VALUE, hal.GetCpuUsage(hal.GetCpuCount()));

    float mhz = hal.GetCpuClock(0);
    EXPECT_GT(mhz, 100.0f);
    EXPECT_LT(mhz, 10000.0f);
    EXPECT_EQ(mhz, hal.GetCpuClockAsync(0));
    int request[HAL_MAX_CPUS] = {};
    request[hal.GetCpuCount() - 1] = 1;
    hal.CalcCpuClocks(request);
    EXPECT_NE(HAL_NO_VALUE, hal.GetCpuClockAsync(hal.GetCpuCount() - 1));

    // No driver reads the thermal and power MSRs: the machine cannot tell.
    EXPECT_FALSE(hal.IsCpuTemperatureReportingSupported(0));
    EXPECT_EQ(HAL_NO_VALUE, hal.GetCpuTemperature(0));
    EXPECT_EQ(HAL_NO_VALUE, hal.GetCpuPower(-1));

    MEMORYSTATUSEX ms = {};
    ms.dwLength = sizeof(ms);
    ASSERT_TRUE(GlobalMemoryStatusEx(&ms));
    float used = hal.GetPhyicalMemoryUsage();
    float total = hal.GetTotalPhysicalMemory();
    EXPECT_GT(used, 0.0f);
    EXPECT_LE(used, total);
    EXPECT_NEAR(total, (float)(ms.ullTotalPhys / (1024.0 * 1024.0)), 1.0f);
    EXPECT_GT(hal.GetPageFileUsage(), 0.0f);
}

TEST(SystemReadings, DefaultEmulatorFilesLiveNextToTheProgram) {
    char exe[MAX_PATH];
    GetModuleFileNameA(nullptr, exe, MAX_PATH);
    std::string dir(exe);
    dir.resize(dir.rfind('\\'));
    std::string nv = dir + "\\NVAPIEmulator.cfg", ati = dir + "\\ATIADLEmulator.cfg";
    WriteText(nv, ShippedFile("NVAPIEmulator.cfg"));
    WriteText(ati, ShippedFile("ATIADLEmulator.cfg"));
    {
        CHAL hal;
        EXPECT_TRUE(hal.IsEmulatorEnabled());
        EXPECT_TRUE(hal.Init(0, FALSE, FALSE));
        EXPECT_EQ(3, hal.GetGpuCount());
        hal.EnableEmulator(FALSE);
        EXPECT_FALSE(hal.Init(0, FALSE, FALSE)) << "without the emulator there is no driver to ask";
    }
    DeleteFileA(nv.c_str());
    DeleteFileA(ati.c_str());
}
