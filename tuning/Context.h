#pragma once
// The in-memory image of one GPU's tunable state: filled from the hardware and the model
// database by the main window, changed by profile loading, written by profile saving and
// applied by the main window.
#include "WinTypes.h"

#include <cstring>
#include <string>

#include "tuning/CurveRecord.h"

// One tunable control. Absolute values are unsigned (kHz, mV, degrees), offsets and the power
// limit signed; both are kept in int and compared in their own signedness.
struct QUORVANE_CONTROL_DESC {
    BOOL bSupported;
    BOOL bZeroAllowed; // voltages: 0 means automatic
    int nDefault;
    int nMin;
    int nMax;
    int nPending; // what the control shows and what a profile load sets
    int nApplied; // what was last sent to the hardware
    DWORD dwUnit; // offsets: QV_UNIT_ABSOLUTE (mV/kHz) or QV_UNIT_PERCENT

    // Range tests in the control's own signedness.
    bool IsInRangeUnsigned(int value) const {
        return static_cast<DWORD>(value) >= static_cast<DWORD>(nMin) &&
               static_cast<DWORD>(value) <= static_cast<DWORD>(nMax);
    }
    bool IsInRangeSigned(int value) const { return value >= nMin && value <= nMax; }
    DWORD ClipUnsigned(int value) const {
        DWORD v = static_cast<DWORD>(value);
        if (v < static_cast<DWORD>(nMin))
            return static_cast<DWORD>(nMin);
        if (v > static_cast<DWORD>(nMax))
            return static_cast<DWORD>(nMax);
        return v;
    }
    int ClipSigned(int value) const { return value < nMin ? nMin : (value > nMax ? nMax : value); }
};

enum { QV_UNIT_ABSOLUTE = 0, QV_UNIT_PERCENT = 1 };

struct QUORVANE_FAN_DESC {
    int nMin;
    int nMax;
    int nPending; // percent
    int nApplied;
    BOOL bAutoPending; // automatic (driver-controlled) fan
    BOOL bAutoApplied;
};

const int QV_MAX_FANS = 4;

class CQuorvaneContext {
public:
    CQuorvaneContext() { Clear(); }

    // Everything unsupported and zero.
    void Clear() {
        QUORVANE_CONTROL_DESC* controls[] = {
            &coreClock,        &coreClockBoost, &shaderClock,        &memClock,          &memClockBoost,   &coreVoltage,
            &coreVoltageBoost, &memoryVoltage,  &memoryVoltageBoost, &auxVoltage,        &auxVoltageBoost, &aux2Voltage,
            &aux2VoltageBoost, &powerLimit,     &thermalLimit,       &thermalPrioritize, &pixelClock};
        for (QUORVANE_CONTROL_DESC* control : controls)
            memset(control, 0, sizeof(*control));
        bFanSupported = FALSE;
        nFanCount = 0;
        memset(fans, 0, sizeof(fans));
        bCurveSupported = FALSE;
        memset(&curvePending, 0, sizeof(curvePending));
        memset(&curveApplied, 0, sizeof(curveApplied));
        bCurveOffsetPending = FALSE;
        bCurveOffsetApplied = FALSE;
        fShaderClockRatio = 0.0f;
        bShaderClockControlUnlinked = TRUE;
        externalApp.clear();
        externalAppCmdLine.clear();
        nExternalAppPriority = 0;
        bSuppressExternalApp = FALSE;
    }

    // Copies every pending value and the pending curve into the applied ones.
    void MarkApplied() {
        QUORVANE_CONTROL_DESC* controls[] = {
            &coreClock,        &coreClockBoost, &shaderClock,        &memClock,          &memClockBoost,   &coreVoltage,
            &coreVoltageBoost, &memoryVoltage,  &memoryVoltageBoost, &auxVoltage,        &auxVoltageBoost, &aux2Voltage,
            &aux2VoltageBoost, &powerLimit,     &thermalLimit,       &thermalPrioritize, &pixelClock};
        for (QUORVANE_CONTROL_DESC* control : controls)
            control->nApplied = control->nPending;
        for (QUORVANE_FAN_DESC& fan : fans) {
            fan.nApplied = fan.nPending;
            fan.bAutoApplied = fan.bAutoPending;
        }
        curveApplied = curvePending;
        bCurveOffsetApplied = bCurveOffsetPending;
    }

    QUORVANE_CONTROL_DESC coreClock;      // kHz
    QUORVANE_CONTROL_DESC coreClockBoost; // kHz, signed
    QUORVANE_CONTROL_DESC shaderClock;    // kHz
    QUORVANE_CONTROL_DESC memClock;       // kHz
    QUORVANE_CONTROL_DESC memClockBoost;  // kHz, signed
    QUORVANE_CONTROL_DESC coreVoltage;    // mV
    QUORVANE_CONTROL_DESC coreVoltageBoost;
    QUORVANE_CONTROL_DESC memoryVoltage;
    QUORVANE_CONTROL_DESC memoryVoltageBoost;
    QUORVANE_CONTROL_DESC auxVoltage;
    QUORVANE_CONTROL_DESC auxVoltageBoost;
    QUORVANE_CONTROL_DESC aux2Voltage;
    QUORVANE_CONTROL_DESC aux2VoltageBoost;
    QUORVANE_CONTROL_DESC powerLimit;        // percent, signed; relative when nMin < 1
    QUORVANE_CONTROL_DESC thermalLimit;      // degrees Celsius
    QUORVANE_CONTROL_DESC thermalPrioritize; // 0 or 1
    QUORVANE_CONTROL_DESC pixelClock;

    BOOL bFanSupported;
    int nFanCount; // at most QV_MAX_FANS
    QUORVANE_FAN_DESC fans[QV_MAX_FANS];

    BOOL bCurveSupported;
    QV_VF_CURVE curvePending;
    QV_VF_CURVE curveApplied;
    // The core clock offset is a curve rather than one fixed offset.
    BOOL bCurveOffsetPending;
    BOOL bCurveOffsetApplied;

    float fShaderClockRatio;
    BOOL bShaderClockControlUnlinked;

    std::string externalApp;
    std::string externalAppCmdLine;
    int nExternalAppPriority;
    BOOL bSuppressExternalApp;
};
