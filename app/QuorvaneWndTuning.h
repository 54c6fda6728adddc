#pragma once
// The tuning logic behind the main window's controls: control ranges from the hardware library
// and the model database, the clock and power-thermal links, and applying a context to the
// hardware in the fixed order with read-back. No window and no Windows call in here: the window
// supplies the hardware, the model database and its own side effects through the three small
// interfaces below, so that tests drive the logic with recording fakes.
#include <WinTypes.h>

#include <array>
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

constexpr int QV_MAX_FANS = 4;
constexpr size_t QV_VF_CURVE_SIZE = 3228;
constexpr DWORD QV_THERMAL_PRIORITIZE_BIT = 1u << 17;

// Display unit of a voltage offset (the library's GetGpuVoltageBoostUnits).
enum QUORVANE_BOOST_UNIT { QV_BOOST_UNIT_MV = 0, QV_BOOST_UNIT_PERCENT = 1 };

// One tunable control. Values in the stored units: clocks kHz (offsets signed), voltages mV
// (0 = automatic where allowed), power limit percent (signed), thermal limit degrees Celsius.
struct QUORVANE_CONTROL_DESC {
    BOOL supported = FALSE;
    BOOL autoAllowed = FALSE;
    LONG def = 0;
    LONG min = 0;
    LONG max = 0;
    LONG value = 0;   // pending: what the control shows and a profile load sets
    LONG applied = 0; // last sent to (and read back from) the hardware
    DWORD unit = QV_BOOST_UNIT_MV;
};

struct QUORVANE_FAN_DESC {
    LONG min = 0;
    LONG max = 100;
    LONG speed = 0;
    LONG appliedSpeed = 0;
    BOOL automatic = TRUE;
    BOOL appliedAutomatic = TRUE;
};

struct QUORVANE_TUNING_CONTEXT {
    QUORVANE_CONTROL_DESC controls[QV_CONTROL_COUNT];

    BOOL thermalPrioritizeSupported = FALSE;
    BOOL thermalPrioritize = FALSE;
    BOOL appliedThermalPrioritize = FALSE;

    BOOL fanSupported = FALSE;
    int fanCount = 0;
    QUORVANE_FAN_DESC fans[QV_MAX_FANS];

    BOOL curveSupported = FALSE;
    BOOL curveIsNotFixedOffset = FALSE;
    std::array<BYTE, QV_VF_CURVE_SIZE> curve{};
    std::array<BYTE, QV_VF_CURVE_SIZE> appliedCurve{};

    float shaderClockRatio = 0.0f;
    BOOL shaderClockControlUnlinked = TRUE; // 0: shader always follows the core clock
    BOOL coreVoltageSync = TRUE;

    std::string externalApp;
    std::string externalAppCmdLine;
    int externalAppPriority = 0;
    BOOL suppressExternalApp = FALSE;

    QUORVANE_CONTROL_DESC& operator[](QUORVANE_CONTROL_ID id) { return controls[id]; }
    const QUORVANE_CONTROL_DESC& operator[](QUORVANE_CONTROL_ID id) const { return controls[id]; }
};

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
    virtual BOOL GetVoltageFrequencyCurve(BYTE* curve) = 0; // QV_VF_CURVE_SIZE bytes
    virtual BOOL SetVoltageFrequencyCurve(const BYTE* curve) = 0;
    virtual BOOL IsFixedFrequencyOffset(const BYTE* curve) = 0;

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
    virtual int GetProfileInt(LPCSTR section, LPCSTR key, LPCSTR defaultText) = 0;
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
LONG QvRoundClockMinKHz(LONG kHz);
LONG QvRoundClockMaxKHz(LONG kHz);

// The power-thermal link, either way: maps x within [xMin, xMax] around its default xDef onto
// y around yDef within [yMin, yMax]. Single-precision fraction, product truncated.
LONG QvLinkValue(LONG x, LONG xDef, LONG xMin, LONG xMax, LONG yDef, LONG yMin, LONG yMax);

// The clock link: shader = core x ratio truncated; core = ceiling of shader / ratio.
LONG QvLinkedShaderClock(LONG coreKHz, float ratio);
LONG QvLinkedCoreClock(LONG shaderKHz, float ratio, LONG unchangedCoreKHz);

enum QUORVANE_STARTUP_ACTION { QV_STARTUP_KEEP, QV_STARTUP_SAVE, QV_STARTUP_CLEAR };
// What a direct apply does to every GPU's "Startup" section.
QUORVANE_STARTUP_ACTION QvStartupSectionAction(BOOL lockProfiles, BOOL rememberSettings);

// ---- the tuner -------------------------------------------------------------------------------

enum QUORVANE_APPLY_FLAGS {
    QV_APPLY_SAVE_SETTINGS = 1, // a direct apply: save the window settings (and "Startup")
};

// Window state the tuning logic reads; the window keeps it in step with its buttons.
struct QUORVANE_TUNING_STATE {
    BOOL link = TRUE;        // "BUTTON_LINK"
    BOOL linkThermal = TRUE; // "BUTTON_LINK_THERMAL"
    BOOL sync = TRUE;        // "BUTTON_SYNC"
    BOOL forceApplySync = FALSE;    // set when synchronisation is switched on
    BOOL forceApplyProfile = FALSE; // set after a profile load
};

class CQuorvaneTuner {
  public:
    CQuorvaneTuner(CQuorvaneTuningHAL& hal, CQuorvaneTuningModel& model) : m_hal(hal), m_model(model) {}

    QUORVANE_TUNING_STATE& State() { return m_state; }

    // Fills ctx for the library's selected GPU. Unrestricted skips narrowing to the library's
    // range (the clock-limit tool).
    void FillContextFromHardware(QUORVANE_TUNING_CONTEXT& ctx, BOOL unrestricted = FALSE);

    static void MarkApplied(QUORVANE_TUNING_CONTEXT& ctx);

    // Sends the pending values in the fixed order and reads every one back. Returns the number
    // of setter calls made.
    int ApplyContext(QUORVANE_TUNING_CONTEXT& ctx, CQuorvaneApplyHost& host, DWORD flags);

    // Whether voltages go before the clocks for this context.
    BOOL VoltagesBeforeClocks(const QUORVANE_TUNING_CONTEXT& ctx);

    // Links.
    static BOOL IsClockLinked(const QUORVANE_TUNING_CONTEXT& ctx, BOOL linkButton);
    static BOOL IsThermalLinked(const QUORVANE_TUNING_CONTEXT& ctx, BOOL linkThermalButton);
    // A control's pending value changed to value (clamped): updates the linked partner.
    void OnControlChanged(QUORVANE_TUNING_CONTEXT& ctx, QUORVANE_CONTROL_ID id, LONG value);
    // Button toggles: store the state and re-derive the follower when becoming linked.
    void SetLink(QUORVANE_TUNING_CONTEXT& ctx, BOOL link);
    void SetLinkThermal(QUORVANE_TUNING_CONTEXT& ctx, BOOL link);
    // Stores the state, sets the force flag when switched on, tells the library.
    void SetSync(BOOL sync);

    // Sets every pending value to its default (the defaults button).
    static void SetDefaults(QUORVANE_TUNING_CONTEXT& ctx);

  private:
    void FillControl(QUORVANE_TUNING_CONTEXT& ctx, QUORVANE_CONTROL_ID id, BOOL unrestricted);
    int ApplyVoltage(QUORVANE_TUNING_CONTEXT& ctx, QUORVANE_CONTROL_ID abs, BOOL force);

    CQuorvaneTuningHAL& m_hal;
    CQuorvaneTuningModel& m_model;
    QUORVANE_TUNING_STATE m_state;
};

LONG QvClamp(LONG value, LONG min, LONG max);
