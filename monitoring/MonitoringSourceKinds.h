#pragma once
// The concrete sources: each supplies only the raw reading. GPU kinds read one GPU through the
// hardware library and give the selection back; CPU and memory kinds read the machine; frame-rate
// and per-process kinds read the statistics server's memory.
#include "monitoring/MonitoringSource.h"

#define QV_MONITORING_KIND(name)                                                                                       \
    class name : public CQuorvaneMonitoringSource {                                                                    \
    public:                                                                                                            \
        float GetData() override;                                                                                      \
    };

QV_MONITORING_KIND(CQuorvaneMonitoringSourceGPUTemperature)
QV_MONITORING_KIND(CQuorvaneMonitoringSourcePCBTemperature)
QV_MONITORING_KIND(CQuorvaneMonitoringSourceMemTemperature)
QV_MONITORING_KIND(CQuorvaneMonitoringSourceVrmTemperature)
QV_MONITORING_KIND(CQuorvaneMonitoringSourceFanSpeed)
QV_MONITORING_KIND(CQuorvaneMonitoringSourceFanSpeedRPM)
QV_MONITORING_KIND(CQuorvaneMonitoringSourceCoreClock)
QV_MONITORING_KIND(CQuorvaneMonitoringSourceShaderClock)
QV_MONITORING_KIND(CQuorvaneMonitoringSourceMemoryClock)
QV_MONITORING_KIND(CQuorvaneMonitoringSourceGPUUsage)
QV_MONITORING_KIND(CQuorvaneMonitoringSourceFbUsage)
QV_MONITORING_KIND(CQuorvaneMonitoringSourceVidUsage)
QV_MONITORING_KIND(CQuorvaneMonitoringSourceBusUsage)
QV_MONITORING_KIND(CQuorvaneMonitoringSourceVideomemoryUsage)
QV_MONITORING_KIND(CQuorvaneMonitoringSourceGPUVoltage)
QV_MONITORING_KIND(CQuorvaneMonitoringSourceAuxVoltage)
QV_MONITORING_KIND(CQuorvaneMonitoringSourceMemoryVoltage)
QV_MONITORING_KIND(CQuorvaneMonitoringSourceAux2Voltage)
QV_MONITORING_KIND(CQuorvaneMonitoringSourceRelPower)
QV_MONITORING_KIND(CQuorvaneMonitoringSourceAbsPower)
QV_MONITORING_KIND(CQuorvaneMonitoringSourceCPUUsage)
QV_MONITORING_KIND(CQuorvaneMonitoringSourceCPUClock)
QV_MONITORING_KIND(CQuorvaneMonitoringSourceFrametime)
#undef QV_MONITORING_KIND

class CQuorvaneMonitoringSourceDomainClock : public CQuorvaneMonitoringSource {
public:
    float GetData() override;
    // Four-character code of the domain ('XBAR', 'SYS').
    void SetClockDomain(DWORD dwDomain) { m_dwDomain = dwDomain; }
    DWORD GetClockDomain() const { return m_dwDomain; }

private:
    DWORD m_dwDomain = 0;
};

class CQuorvaneMonitoringSourcePerfLimit : public CQuorvaneMonitoringSource {
public:
    float GetData() override;
    // The primary limit's name while it reads 1.
    std::string GetTextValue() override;
    void SetLimitType(int n) { m_nLimitType = n; }
    int GetLimitType() const { return m_nLimitType; }
    // Further limits that also count (0 = unused); an index of 8 or more is ignored.
    void SetExtraLimitType(int nIndex, int nType);

private:
    int m_nLimitType = 0;
    int m_nExtraLimitTypes[8] = {};
};

class CQuorvaneMonitoringSourceCPUTemperature : public CQuorvaneMonitoringSource {
public:
    float GetData() override;
    // With the device index -1: read the package value instead of the maximum over CPUs.
    void SetPackage(BOOL b) { m_bPackage = b; }

private:
    BOOL m_bPackage = FALSE;
};

class CQuorvaneMonitoringSourceCPUPower : public CQuorvaneMonitoringSource {
public:
    float GetData() override;
    void SetPackage(BOOL b) { m_bPackage = b; }

private:
    BOOL m_bPackage = FALSE;
};

class CQuorvaneMonitoringSourceRAMUsage : public CQuorvaneMonitoringSource {
public:
    float GetData() override;
    // 0: physical memory (0x91) or the foreground process's memory (0x93); 1: commit charge.
    void SetMode(int n) { m_nMode = n; }

private:
    int m_nMode = 0;
};

class CQuorvaneMonitoringSourceFramerate : public CQuorvaneMonitoringSource {
public:
    float GetData() override;
    // 0 current, 1 minimum, 2 average, 3 maximum, 4 1% low, 5 0.1% low.
    void SetStatistic(int n) { m_nStatistic = n; }

private:
    int m_nStatistic = 0;
};

// Filled from a loaded hardware monitoring log by pushed samples; never reads anything itself.
class CQuorvaneMonitoringSourceLog : public CQuorvaneMonitoringSource {
public:
    float GetData() override { return MONITORING_NO_VALUE; }
    int IsLogSource() const override { return 1; }
};
