#pragma once
// What the voltage-frequency editor shows live: the current point (the library's curve point,
// read twice, else the voltage and core clock sources of the selected GPU or the library's own
// readings), and the power or temperature the curve is limited by.
#include "monitoring/MonitoringSourcesList.h"

#include <HAL.h>

#include <string>

struct QV_VF_HW_STATE {
    DWORD dwVoltage = 0; // mV
    DWORD dwClockMHz = 0;
    float fPower = HAL_NO_VALUE;       // percent, read only for a power-limited curve
    float fTemperature = HAL_NO_VALUE; // degrees, read only for a thermal-limited curve
    // The debug line when the two curve point reads disagreed, else empty.
    std::string outlier;
};

// bReadVoltage: the main window reads the voltage for the editor (else it stays 0 without a
// curve point); bPower and bThermal: the curve is power- or thermal-limited.
QV_VF_HW_STATE QvReadVoltageFrequencyState(CHAL& hal, const CQuorvaneMonitoringSourcesList& sources, int nGpu,
                                           BOOL bReadVoltage, BOOL bPower, BOOL bThermal);
