/*
 * Implements the raw reading (GetData) of each concrete source kind. GPU kinds go through ReadGpu,
 * which selects the source's GPU when the library has several, runs a per-kind lambda that reads
 * and scales the value, and selects the previous GPU again afterwards, so each read leaves the
 * library's selection as it found it. CPU kinds read one CPU when the device index is 0 or more;
 * otherwise they combine all CPUs: the average for usage, the maximum for clock, and for
 * temperature and power unless the package flag is set. Frame-rate, frame-time and per-process
 * memory kinds ask the statistics server from the monitoring environment and give no value when
 * there is none.
 */
#include "monitoring/MonitoringSourceKinds.h"

#include "HAL.h"
#include "HALImplementation.h"
#include "monitoring/MonitoringEnvironment.h"
#include "monitoring/StatisticsServerAccess.h"

namespace {
// The all-ones DWORD stands for an unknown reading. Usage kinds and whole-GPU video memory turn it
// into 0; the per-process video memory kind turns it into no value.
constexpr DWORD kNoDword = 0xFFFFFFFF;
// The server collects a process's counters once asked; the program asks with this request.
constexpr DWORD kCounterRequest = 1000;
// Counter selectors passed as the third argument of GetApplicationCounter: the first by the RAM
// kind, the second by the video memory kind.
constexpr DWORD kCounterProcessMemory = 1;
constexpr DWORD kCounterVideoMemory = 0x100;

// Exact for every DWORD (through double), then single-precision division.
float Scaled(DWORD value, float divisor) {
    // Worked number: 1905000 with divisor 1000.0f gives 1905.0.
    return (float)(double)value / divisor;
}

// Full pairs with SelectGpu and Fast with SelectGpuFast, both for the switch and for the restore,
// so the two calls always match. Only memory temperature and core clock use Full.
enum class Select { Fast, Full };

// Reads GPU nGpu with the selection rules every GPU kind shares: nothing without a library or
// GPUs; with several GPUs the source's GPU is selected and the previous one selected again on the
// way out. With bAccessibility an inaccessible GPU reads 0 without asking the library further.
template <typename Read> float ReadGpu(CHAL* hal, int nGpu, Select select, bool bAccessibility, Read read) {
    if (!hal || hal->GetGpuCount() == 0)
        return MONITORING_NO_VALUE;
    // With a single GPU nothing is selected, so nGpu is ignored and the one GPU is read whatever
    // the device index.
    bool multi = hal->GetGpuCount() >= 2;
    int previous = 0;
    if (multi) {
        previous = hal->GetSelectedGpu();
        if (select == Select::Full)
            hal->SelectGpu(nGpu);
        else
            hal->SelectGpuFast(nGpu);
    }
    // The accessibility check runs after the selection, so it tests the source's GPU. Kinds
    // passing false (frame buffer, video engine, bus, video memory, power, limits) read even an
    // inaccessible GPU.
    float result = (bAccessibility && !hal->GetAccessibilityState()) ? 0.0f : read(hal);
    if (multi) {
        if (select == Select::Full)
            hal->SelectGpu(previous);
        else
            hal->SelectGpuFast(previous);
    }
    return result;
}

float UsagePercent(DWORD value) {
    // An unknown usage reads 0 rather than no value; others pass unchanged, 57 giving 57.0.
    return value == kNoDword ? 0.0f : Scaled(value, 1.0f);
}

// Maximum over all CPUs of a per-CPU reading, skipping CPUs that cannot tell.
template <typename Read> float MaxOverCpus(CHAL* hal, Read read) {
    // Starts as no value; the first CPU that tells replaces it, later ones only if larger.
    // Readings of no value, 3600 and 4200 give 4200; no CPUs, or none telling, give no value.
    float best = MONITORING_NO_VALUE;
    for (int i = 0; i < hal->GetCpuCount(); i++) {
        float v = read(i);
        if (v != MONITORING_NO_VALUE && (best == MONITORING_NO_VALUE || v > best))
            best = v;
    }
    return best;
}

// Looked up on every call; each caller treats null as no value.
CQuorvaneStatisticsServerAccess* Server() {
    return GetMonitoringEnvironment()->GetStatisticsServer();
}
} // namespace

float CQuorvaneMonitoringSourceGPUTemperature::GetData() {
    // The sensor index is captured by value for the lambda; fan kinds use the same member as the
    // fan number.
    int sensor = m_nSensorIndex;
    return ReadGpu(m_lpHAL, m_nDeviceIndex, Select::Fast, true,
                   [sensor](CHAL* h) { return (float)h->GetHwGpuTemperature(sensor); });
}

float CQuorvaneMonitoringSourcePCBTemperature::GetData() {
    int sensor = m_nSensorIndex;
    return ReadGpu(m_lpHAL, m_nDeviceIndex, Select::Fast, true,
                   [sensor](CHAL* h) { return (float)h->GetHwPcbTemperature(sensor); });
}

float CQuorvaneMonitoringSourceMemTemperature::GetData() {
    int sensor = m_nSensorIndex;
    // Memory temperature uses the full selection; the other temperatures use the fast one.
    return ReadGpu(m_lpHAL, m_nDeviceIndex, Select::Full, true,
                   [sensor](CHAL* h) { return (float)h->GetHwMemTemperature(sensor); });
}

float CQuorvaneMonitoringSourceVrmTemperature::GetData() {
    int sensor = m_nSensorIndex;
    return ReadGpu(m_lpHAL, m_nDeviceIndex, Select::Fast, true,
                   [sensor](CHAL* h) { return (float)h->GetVrmTemperature(sensor); });
}

float CQuorvaneMonitoringSourceFanSpeed::GetData() {
    int fan = m_nSensorIndex;
    return ReadGpu(m_lpHAL, m_nDeviceIndex, Select::Fast, true,
                   [fan](CHAL* h) { return Scaled(h->GetHwFanSpeed(fan), 1.0f); });
}

float CQuorvaneMonitoringSourceFanSpeedRPM::GetData() {
    int fan = m_nSensorIndex;
    return ReadGpu(m_lpHAL, m_nDeviceIndex, Select::Fast, true,
                   [fan](CHAL* h) { return Scaled(h->GetHwFanSpeedRPM(fan), 1.0f); });
}

float CQuorvaneMonitoringSourceCoreClock::GetData() {
    // Core clock also switches with the full selection.
    return ReadGpu(m_lpHAL, m_nDeviceIndex, Select::Full, true,
                   [](CHAL* h) { return Scaled(h->GetHwCoreClock(), 1000.0f); });
}

float CQuorvaneMonitoringSourceShaderClock::GetData() {
    return ReadGpu(m_lpHAL, m_nDeviceIndex, Select::Fast, true,
                   [](CHAL* h) { return Scaled(h->GetHwShaderClock(), 1000.0f); });
}

float CQuorvaneMonitoringSourceMemoryClock::GetData() {
    return ReadGpu(m_lpHAL, m_nDeviceIndex, Select::Fast, true,
                   [](CHAL* h) { return Scaled(h->GetHwMemoryClock(), 1000.0f); });
}

float CQuorvaneMonitoringSourceDomainClock::GetData() {
    DWORD domain = m_dwDomain;
    return ReadGpu(m_lpHAL, m_nDeviceIndex, Select::Fast, true,
                   [domain](CHAL* h) { return Scaled(h->GetCurrentDomainClock(domain), 1000.0f); });
}

float CQuorvaneMonitoringSourceGPUUsage::GetData() {
    return ReadGpu(m_lpHAL, m_nDeviceIndex, Select::Fast, true,
                   [](CHAL* h) { return UsagePercent(h->GetHwGpuUsage()); });
}

float CQuorvaneMonitoringSourceFbUsage::GetData() {
    // No accessibility check: an inaccessible GPU is still asked for its usage.
    return ReadGpu(m_lpHAL, m_nDeviceIndex, Select::Fast, false,
                   [](CHAL* h) { return UsagePercent(h->GetHwFbUsage()); });
}

float CQuorvaneMonitoringSourceVidUsage::GetData() {
    return ReadGpu(m_lpHAL, m_nDeviceIndex, Select::Fast, false,
                   [](CHAL* h) { return UsagePercent(h->GetVidUsage()); });
}

float CQuorvaneMonitoringSourceBusUsage::GetData() {
    return ReadGpu(m_lpHAL, m_nDeviceIndex, Select::Fast, false,
                   [](CHAL* h) { return UsagePercent(h->GetBusUsage()); });
}

float CQuorvaneMonitoringSourceVideomemoryUsage::GetData() {
    int id = m_nSourceId;
    int gpu = m_nDeviceIndex;
    return ReadGpu(m_lpHAL, m_nDeviceIndex, Select::Fast, false, [id, gpu](CHAL* h) {
        // Whole-GPU video memory: an inaccessible GPU or unknown reading gives 0; otherwise the
        // reading is divided by 1024, so 2097152 becomes 2048.0.
        if (id == MONITORING_SOURCE_ID_MEMORY_USAGE) {
            DWORD kb = h->GetAccessibilityState() ? h->GetVideomemoryUsage() : kNoDword;
            return kb == kNoDword ? 0.0f : (float)(double)kb * (1.0f / 1024);
        }
        // Only the two video memory IDs are served; any other ID gives no value.
        if (id != MONITORING_SOURCE_ID_MEMORY_USAGE_PROCESS)
            return MONITORING_NO_VALUE;
        CHALImplementation* impl = h->GetGpu(gpu);
        BYTE location[3] = {};
        CQuorvaneStatisticsServerAccess* server = Server();
        // The process counter needs the GPU's implementation, its location and the server; lacking
        // any of them gives no value.
        if (!impl || !server || !impl->GetLocation(location))
            return MONITORING_NO_VALUE;
        // The three location bytes are packed high to low into one parameter: bytes 1, 0 and 3
        // give 65536 + 0 + 3 = 65539.
        DWORD param = (DWORD)location[0] * 65536 + (DWORD)location[1] * 256 + location[2];
        DWORD value = kNoDword;
        // A failed call or an unknown counter gives no value, unlike the whole-GPU case above.
        if (!server->GetApplicationCounter(0, kCounterRequest, kCounterVideoMemory, param, &value) || value == kNoDword)
            return MONITORING_NO_VALUE;
        return (float)(double)value * (1.0f / 1024);
    });
}

float CQuorvaneMonitoringSourceGPUVoltage::GetData() {
    return ReadGpu(m_lpHAL, m_nDeviceIndex, Select::Fast, true,
                   [](CHAL* h) { return Scaled(h->GetCurrentGpuVoltage(), 1000.0f); });
}

float CQuorvaneMonitoringSourceAuxVoltage::GetData() {
    return ReadGpu(m_lpHAL, m_nDeviceIndex, Select::Fast, true,
                   [](CHAL* h) { return Scaled(h->GetCurrentAuxVoltage(), 1000.0f); });
}

float CQuorvaneMonitoringSourceMemoryVoltage::GetData() {
    return ReadGpu(m_lpHAL, m_nDeviceIndex, Select::Fast, true,
                   [](CHAL* h) { return Scaled(h->GetCurrentMemoryVoltage(), 1000.0f); });
}

float CQuorvaneMonitoringSourceAux2Voltage::GetData() {
    return ReadGpu(m_lpHAL, m_nDeviceIndex, Select::Fast, true,
                   [](CHAL* h) { return Scaled(h->GetCurrentAux2Voltage(), 1000.0f); });
}

float CQuorvaneMonitoringSourceRelPower::GetData() {
    return ReadGpu(m_lpHAL, m_nDeviceIndex, Select::Fast, false,
                   [](CHAL* h) { return (float)h->GetCurrentRelPower(); });
}

float CQuorvaneMonitoringSourceAbsPower::GetData() {
    return ReadGpu(m_lpHAL, m_nDeviceIndex, Select::Fast, false,
                   [](CHAL* h) { return Scaled(h->GetHwPower(), 1000.0f); });
}

void CQuorvaneMonitoringSourcePerfLimit::SetExtraLimitType(int nIndex, int nType) {
    // Indexes outside 0..7 are dropped, which keeps writes inside the eight-entry array.
    if (nIndex >= 0 && nIndex < 8)
        m_nExtraLimitTypes[nIndex] = nType;
}

float CQuorvaneMonitoringSourcePerfLimit::GetData() {
    return ReadGpu(m_lpHAL, m_nDeviceIndex, Select::Fast, false, [this](CHAL* h) {
        // Reads 1 if the primary limit or any extra limit is active. An extra of 0 is skipped as
        // unused, although 0 is a valid primary type.
        float result = h->IsPerfLimitActive(m_nLimitType) ? 1.0f : 0.0f;
        for (int type : m_nExtraLimitTypes)
            if (type && h->IsPerfLimitActive(type))
                result = 1.0f;
        return result;
    });
}

std::string CQuorvaneMonitoringSourcePerfLimit::GetTextValue() {
    // Anything but exactly 1.0f gives empty text. The name follows the primary type even when only
    // an extra limit raised the flag; type 3 and unlisted types have no name.
    if (GetLastValue() != 1.0f)
        return "";
    switch (m_nLimitType) {
    case 0:
        return "POWER";
    case 1:
        return "TEMPERATURE";
    case 2:
        return "VOLTAGE";
    case 4:
        return "NO LOAD";
    case 5:
        return "SLI SYNC";
    default:
        return "";
    }
}

float CQuorvaneMonitoringSourceCPUUsage::GetData() {
    if (!m_lpHAL)
        return MONITORING_NO_VALUE;
    // A CPU index of 0 or more reads that CPU as it is, no value included.
    if (m_nDeviceIndex >= 0)
        return m_lpHAL->GetCpuUsage(m_nDeviceIndex);
    int count = m_lpHAL->GetCpuCount();
    if (count <= 0)
        return MONITORING_NO_VALUE;
    // A CPU that cannot tell still counts in the divisor.
    float sum = 0;
    // Worked number: four CPUs reading 40, 60, no value and 20 give 120 / 4 = 30.
    for (int i = 0; i < count; i++) {
        float v = m_lpHAL->GetCpuUsage(i);
        if (v != MONITORING_NO_VALUE)
            sum += v;
    }
    return sum / count;
}

float CQuorvaneMonitoringSourceCPUClock::GetData() {
    if (!m_lpHAL)
        return MONITORING_NO_VALUE;
    if (m_nDeviceIndex >= 0)
        return m_lpHAL->GetCpuClockAsync(m_nDeviceIndex);
    CHAL* hal = m_lpHAL;
    return MaxOverCpus(hal, [hal](int i) { return hal->GetCpuClockAsync(i); });
}

float CQuorvaneMonitoringSourceCPUTemperature::GetData() {
    if (!m_lpHAL)
        return MONITORING_NO_VALUE;
    // With the package flag the device index is passed on unchanged, so with index -1 the library
    // itself is called with -1.
    if (m_nDeviceIndex >= 0 || m_bPackage)
        return m_lpHAL->GetCpuTemperature(m_nDeviceIndex);
    CHAL* hal = m_lpHAL;
    return MaxOverCpus(hal, [hal](int i) { return hal->GetCpuTemperature(i); });
}

float CQuorvaneMonitoringSourceCPUPower::GetData() {
    if (!m_lpHAL)
        return MONITORING_NO_VALUE;
    if (m_nDeviceIndex >= 0 || m_bPackage)
        return m_lpHAL->GetCpuPower(m_nDeviceIndex);
    CHAL* hal = m_lpHAL;
    return MaxOverCpus(hal, [hal](int i) { return hal->GetCpuPower(i); });
}

float CQuorvaneMonitoringSourceRAMUsage::GetData() {
    if (!m_lpHAL)
        return MONITORING_NO_VALUE;
    // Mode 1 ignores the source ID; any mode other than 0 or 1 gives no value.
    if (m_nMode == 1)
        return m_lpHAL->GetPageFileUsage();
    if (m_nMode != 0)
        return MONITORING_NO_VALUE;
    // In mode 0 the source ID chooses the reading; other IDs give no value.
    if (m_nSourceId == MONITORING_SOURCE_ID_RAM_USAGE)
        return m_lpHAL->GetPhyicalMemoryUsage();
    if (m_nSourceId == MONITORING_SOURCE_ID_RAM_USAGE_PROCESS) {
        CQuorvaneStatisticsServerAccess* server = Server();
        DWORD value = 0;
        // A missing server or failed call gives no value; otherwise the counter is divided by
        // 1024.
        if (!server || !server->GetApplicationCounter(0, kCounterRequest, kCounterProcessMemory, 0, &value))
            return MONITORING_NO_VALUE;
        return (float)(double)value * (1.0f / 1024);
    }
    return MONITORING_NO_VALUE;
}

float CQuorvaneMonitoringSourceFramerate::GetData() {
    CQuorvaneStatisticsServerAccess* server = Server();
    // The statistic number is passed to the server unchanged.
    return server ? server->GetForegroundApplicationValue(m_nStatistic) : MONITORING_NO_VALUE;
}

float CQuorvaneMonitoringSourceFrametime::GetData() {
    CQuorvaneStatisticsServerAccess* server = Server();
    return server ? server->GetForegroundApplicationFrameTime() : MONITORING_NO_VALUE;
}
