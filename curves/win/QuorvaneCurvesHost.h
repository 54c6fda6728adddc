#pragma once
// What the curve windows need from the main window, so that they stay out of its code (settings
// they read through settings/).
#include "curves/QuorvaneFanSpeedCurve.h"

#include <VoltageFrequencyCurve.h>
#include <windows.h>

#include <string>

class IQuorvaneCurvesHost : public IQuorvaneFanCurveStore {
public:
    virtual HWND GetMainHwnd() = 0;
    virtual BOOL IsFanSync() = 0;
    virtual BOOL IsLoadingProfile() = 0;
    // Fans of the selected card (0 without fan control).
    virtual int GetFanCount() = 0;
    virtual std::string GetInstallDir() = 0;
    // The translated copy of an installation file when the language pack has one.
    virtual std::string GetResourceFilePath(const std::string& path) = 0;
    virtual UINT GetTimerResolution() = 0;
    // The main window's skin scale in percent.
    virtual int GetSkinScale() = 0;
    // Message box owned by hOwner (the main window when null) under the given caption (the product
    // name when null).
    virtual int ShowCurvesMessage(HWND hOwner, const char* lpText, UINT uType, const char* lpCaption) = 0;
    // The curve of the main window's context, and taking an edited one into it.
    virtual BOOL GetContextCurve(VOLTAGE_FREQUENCY_CURVE_DESC& desc) = 0;
    virtual void SetContextCurve(const VOLTAGE_FREQUENCY_CURVE_DESC& desc) = 0;
    // Applies the context as the Apply button does.
    virtual void ApplyContext() = 0;
    // Re-reads the selected GPU from the hardware (the context's curve included).
    virtual void RereadHardware() = 0;
    // Power limit and thermal limit ranges of the context (percent, degrees).
    virtual void GetLimitRanges(int& nPowerMin, int& nPowerMax, int& nThermalMin, int& nThermalMax) = 0;
    // The power and thermal limits the context holds now.
    virtual void GetCurrentLimits(int& nPowerLimit, int& nThermalLimit) = 0;
    // Whether the editor's voltage is read when the library gives no curve point.
    virtual BOOL IsEditorVoltageRead() = 0;
};
