#pragma once
// The tuning logic behind the main window's controls: control ranges from the hardware library
// and the model database, the clock and power-thermal links, and applying a context to the
// hardware in the fixed order with read-back. No window and no Windows call in here: the window
// supplies the hardware, the model database and its own side effects through the three small
// interfaces below, so that tests drive the logic with recording fakes.
#include "tuning/Context.h"

#include <string>

enum QUORVANE_CONTROL_ID {
    QV_CONTROL_CORE_CLOCK,
    QV_CONTROL_CORE_CLOCK_BOOST,
    QV_CONTROL_SHADER_CLOCK,
    QV_CONTROL_MEMORY_CLOCK,
    QV_CONTROL_MEMORY_CLOCK_BOOST,
    QV_CONTROL_CORE_VOLTAGE,
    QV_CONTROL_CORE_VOLTAGE_BOOST,
    QV_CONTROL_MEMORY_VOLTAGE,
    QV_CONTROL_MEMORY_VOLTAGE_BOOST,
    QV_CONTROL_AUX_VOLTAGE,
    QV_CONTROL_AUX_VOLTAGE_BOOST,
    QV_CONTROL_AUX2_VOLTAGE,
    QV_CONTROL_AUX2_VOLTAGE_BOOST,
    QV_CONTROL_POWER_LIMIT,
    QV_CONTROL_THERMAL_LIMIT,
    QV_CONTROL_PIXEL_CLOCK,
    QV_CONTROL_COUNT
};

constexpr DWORD QV_THERMAL_PRIORITIZE_BIT = 1u << 17;

// A control of the context by id.
QUORVANE_CONTROL_DESC& QvControl(CQuorvaneContext& ctx, QUORVANE_CONTROL_ID id);
const QUORVANE_CONTROL_DESC& QvControl(const CQuorvaneContext& ctx, QUORVANE_CONTROL_ID id);

// The hardware library calls the tuning logic needs, acting on the library's selected GPU.
class CQuorvaneTuningHAL {
public:
    virtual ~CQuorvaneTuningHAL() = default;

    virtual int GetGpuCount() = 0;
    virtual BOOL SelectGpu(int index) = 0;
    virtual int GetSelectedGpu() = 0;
    virtual BOOL IsSimilarGpu(int index) = 0;
    virtual BOOL HasSimilarGpus() = 0;
    virtual void EnableMultiGpuControl(BOOL enable) = 0;

    virtual BOOL IsControlSupported(QUORVANE_CONTROL_ID id) = 0;
    virtual BOOL IsAutoVoltageSupported(QUORVANE_CONTROL_ID id) = 0;
    virtual LONG GetControlValue(QUORVANE_CONTROL_ID id) = 0;
    virtual LONG GetControlDefault(QUORVANE_CONTROL_ID id) = 0;
    virtual LONG GetControlMin(QUORVANE_CONTROL_ID id) = 0;
    virtual LONG GetControlMax(QUORVANE_CONTROL_ID id) = 0;
    virtual DWORD GetGpuVoltageBoostUnits() = 0;
    virtual float GetShaderClockRatio() = 0;

    virtual BOOL IsThermalPrioritizeSupported() = 0;
    virtual BOOL GetThermalPrioritize() = 0;

    virtual BOOL IsFanSpeedControlSupported() = 0;
    virtual int GetFanCount() = 0;
    virtual LONG GetFanSpeed(int fan) = 0;
    virtual LONG GetFanSpeedMin(int fan) = 0;
    virtual LONG GetFanSpeedMax(int fan) = 0;
    virtual BOOL IsFanSpeedAuto(int fan) = 0;

    virtual BOOL IsVoltageFrequencyCurveControlSupported() = 0;
    virtual BOOL GetVoltageFrequencyCurve(QV_VF_CURVE& curve) = 0;
    virtual BOOL SetVoltageFrequencyCurve(const QV_VF_CURVE& curve) = 0;
    virtual BOOL IsFixedFrequencyOffset(const QV_VF_CURVE& curve) = 0;

    virtual BOOL IsVoltageControlAffectedBySetClocks() = 0;
    virtual BOOL IsVoltageControlAppliedBySetClocks() = 0;

    virtual BOOL SetMultiGpuPowerLimit(LONG percent) = 0;
    virtual BOOL SetMultiGpuThermalLimit(DWORD limitAndFlags) = 0;
    virtual BOOL SetMultiGpuVoltage(DWORD mV) = 0;
    virtual BOOL SetGpuVoltage(DWORD mV) = 0;
    virtual BOOL SetMultiGpuVoltageBoost(LONG boost) = 0;
    virtual BOOL SetMultiGpuMemoryVoltage(DWORD mV) = 0;
    virtual BOOL SetMultiGpuMemoryVoltageBoost(LONG boost) = 0;
    virtual BOOL SetMultiGpuAuxVoltage(DWORD mV) = 0;
    virtual BOOL SetMultiGpuAuxVoltageBoost(LONG boost) = 0;
    virtual BOOL SetMultiGpuAux2Voltage(DWORD mV) = 0;
    virtual BOOL SetMultiGpuAux2VoltageBoost(LONG boost) = 0;
    virtual BOOL SetMultiGpuClocks(DWORD coreKHz, DWORD shaderKHz, DWORD memoryKHz, BOOL allDefault) = 0;
    virtual BOOL SetMultiGpuClockBoost(LONG coreKHz, LONG memoryKHz) = 0;
    virtual BOOL SetMultiGpuFanSpeed(int fan, BOOL automatic, DWORD speed) = 0;
};

// Model database values for the selected GPU and the selected GPU's profile file.
class CQuorvaneTuningModel {
public:
    virtual ~CQuorvaneTuningModel() = default;
    // A text ending in "%" is that percentage of percentBase.
    virtual int GetModelInt(LPCSTR key, LPCSTR defaultText, DWORD percentBase) = 0;
    virtual int GetProfileValueInt(LPCSTR section, LPCSTR key, LPCSTR defaultText) = 0;
};

// What an apply asks of the window around the hardware calls.
class CQuorvaneApplyHost {
public:
    virtual ~CQuorvaneApplyHost() = default;
    virtual BOOL StopMonitoringTimer() = 0; // returns whether it was running
    virtual void StartMonitoringTimer() = 0;
    virtual std::string ExpandPathMacros(const std::string& text) = 0;
    virtual void StartExternalApplication(const std::string& path, const std::string& args, int priority) = 0;
    virtual void RefreshControls() = 0;
    virtual void SaveWindowSettings() = 0; // includes the "Startup" rule, see QvStartupSectionAction
    virtual void RepublishSharedMemory() = 0;
};

// ---- pure arithmetic -------------------------------------------------------------------------

// Model clock range in kHz: whole MHz rounded to 5 MHz, the minimum down and the maximum up.
int QvRoundClockMinKHz(int kHz);
int QvRoundClockMaxKHz(int kHz);

// The power-thermal link, either way: maps x within [xMin, xMax] around its default xDef onto
// y around yDef within [yMin, yMax]. Single-precision fraction, product truncated.
int QvLinkValue(int x, int xDef, int xMin, int xMax, int yDef, int yMin, int yMax);

// The clock link: shader = core x ratio truncated; core = ceiling of shader / ratio.
int QvLinkedShaderClock(int coreKHz, float ratio);
int QvLinkedCoreClock(int shaderKHz, float ratio, int unchangedCoreKHz);

enum QUORVANE_STARTUP_ACTION { QV_STARTUP_KEEP, QV_STARTUP_SAVE, QV_STARTUP_CLEAR };
// What a direct apply does to every GPU's "Startup" section.
QUORVANE_STARTUP_ACTION QvStartupSectionAction(BOOL lockProfiles, BOOL rememberSettings);

// ---- the tuner -------------------------------------------------------------------------------

enum QUORVANE_APPLY_FLAGS {
    QV_APPLY_SAVE_SETTINGS = 1, // a direct apply: save the window settings (and "Startup")
};

// Window state the tuning logic reads; the window keeps it in step with its buttons.
struct QUORVANE_TUNING_STATE {
    BOOL link = TRUE;               // "BUTTON_LINK"
    BOOL linkThermal = TRUE;        // "BUTTON_LINK_THERMAL"
    BOOL sync = TRUE;               // "BUTTON_SYNC"
    BOOL forceApplySync = FALSE;    // set when synchronisation is switched on
    BOOL forceApplyProfile = FALSE; // set after a profile load
};

class CQuorvaneTuner {
public:
    CQuorvaneTuner(CQuorvaneTuningHAL& hal, CQuorvaneTuningModel& model) : m_hal(hal), m_model(model) {}

    QUORVANE_TUNING_STATE& State() { return m_state; }
    const QUORVANE_TUNING_STATE& StateConst() const { return m_state; }

    // Fills ctx for the library's selected GPU. Unrestricted skips narrowing to the library's
    // range (the clock-limit tool).
    void FillContextFromHardware(CQuorvaneContext& ctx, BOOL unrestricted = FALSE);

    static void MarkApplied(CQuorvaneContext& ctx);

    // Sends the pending values in the fixed order and reads every one back. Returns the number
    // of setter calls made.
    int ApplyContext(CQuorvaneContext& ctx, CQuorvaneApplyHost& host, DWORD flags);

    // Whether voltages go before the clocks for this context.
    BOOL VoltagesBeforeClocks(const CQuorvaneContext& ctx);

    // Links.
    // Whether the model lets a synchronised core voltage go to every GPU ("CoreVoltageSync").
    BOOL IsCoreVoltageSync() const { return m_coreVoltageSync; }

    static BOOL IsClockLinked(const CQuorvaneContext& ctx, BOOL linkButton);
    static BOOL IsThermalLinked(const CQuorvaneContext& ctx, BOOL linkThermalButton);
    // A control's pending value changed to value (clamped): updates the linked partner.
    void OnControlChanged(CQuorvaneContext& ctx, QUORVANE_CONTROL_ID id, int value);
    // Button toggles: store the state and re-derive the follower when becoming linked.
    void SetLink(CQuorvaneContext& ctx, BOOL link);
    void SetLinkThermal(CQuorvaneContext& ctx, BOOL link);
    // Stores the state, sets the force flag when switched on, tells the library.
    void SetSync(BOOL sync);

    // Sets every pending value to its default (the defaults button).
    static void SetDefaults(CQuorvaneContext& ctx);

private:
    void FillControl(CQuorvaneContext& ctx, QUORVANE_CONTROL_ID id, BOOL unrestricted);
    int ApplyVoltage(CQuorvaneContext& ctx, QUORVANE_CONTROL_ID abs, BOOL force);
    void FillFans(CQuorvaneContext& ctx, BOOL unrestricted);

    CQuorvaneTuningHAL& m_hal;
    CQuorvaneTuningModel& m_model;
    QUORVANE_TUNING_STATE m_state;
    BOOL m_coreVoltageSync = TRUE;
};

int QvClamp(int value, int min, int max);
