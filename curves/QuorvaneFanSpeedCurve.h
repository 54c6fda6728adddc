#pragma once
// The program's side of the software fan curve, free of Windows calls: the settings that hold the
// curves and their hexadecimal encoding, the default and predefined curves, validation of an
// edited curve, the control flags, and the control calls made on the main window's timer.
#include <FanSpeedCurve.h>
#include <HAL.h>

#include <string>
#include <vector>

#define QV_MAX_FAN_CURVES 4

// SwAutoFanControlFlags
#define QV_FAN_CONTROL_FORCE_UPDATE 0x00000001
#define QV_FAN_CONTROL_OVERRIDE_ZERO 0x00000004
#define QV_FAN_CONTROL_FIRMWARE 0x00000008

#define QV_FAN_CONTROL_PERIOD_MIN 100
#define QV_FAN_CONTROL_PERIOD_MAX 60000

// Results of Validate.
#define QV_FAN_CURVE_VALID 0
#define QV_FAN_CURVE_DECREASING 1
#define QV_FAN_CURVE_TOO_MANY_NODES 2

class CQuorvaneFanSpeedCurve : public CFanSpeedCurve {
public:
    // Every byte of the 256-byte record as two upper-case hex digits.
    static std::string Encode(const CFanSpeedCurve& curve);
    // Decodes into a zeroed record and imports it; the curve is untouched unless the record is a
    // valid curve.
    static BOOL Decode(const char* lpText, CFanSpeedCurve& curve);
    // (30, 40), (50, 50), (80, 80), (90, 100), linear.
    static void GetBuiltInDefault(CFanSpeedCurve& curve);
    // The model database's default (its encoded value, may be null) or the built-in one.
    static void GetDefault(const char* lpModelValue, CFanSpeedCurve& curve);
    static int Validate(const CFanSpeedCurve& curve);
};

// Access to the model database, so the logic stays portable (settings are read through
// settings/).
class IQuorvaneFanCurveStore {
public:
    virtual ~IQuorvaneFanCurveStore() = default;
    // Model database value for the selected card: false when missing.
    virtual bool ReadModel(const char* lpKey, std::string& value) = 0;
};

struct QUORVANE_PREDEFINED_FAN_CURVE {
    std::string name;
    std::string encoded;
};

struct QUORVANE_FAN_CONTROL_SETTINGS {
    BOOL bEnabled = FALSE;
    DWORD dwFlags = 0;
    int nPeriod = 5000;
    CQuorvaneFanSpeedCurve curves[QV_MAX_FAN_CURVES];
};

// Settings keys of the curve of a fan (0-based): "SwAutoFanControlCurve", then "...Curve2".
std::string QvFanCurveKey(int nFan);
void QvLoadFanControlSettings(IQuorvaneFanCurveStore& store, QUORVANE_FAN_CONTROL_SETTINGS& settings);
void QvSaveFanControlSettings(const QUORVANE_FAN_CONTROL_SETTINGS& settings, int nFanCount);
void QvGetDefaultFanCurve(IQuorvaneFanCurveStore& store, CFanSpeedCurve& curve);
std::vector<QUORVANE_PREDEFINED_FAN_CURVE> QvLoadPredefinedFanCurves(IQuorvaneFanCurveStore& store);

// Hysteresis nibble of the curve mode: bits 28-31 for step mode, 24-27 otherwise.
int QvGetFanHysteresis(DWORD dwFlags, BOOL bStepMode);
DWORD QvSetFanHysteresis(DWORD dwFlags, BOOL bStepMode, int nHysteresis);
DWORD QvSetFlag(DWORD dwFlags, DWORD dwFlag, BOOL bSet);
int QvClipFanControlPeriod(int nPeriod);
// The period spin: steps of 10 below 100, 100 below 1000, 1000 above (judged on the value one
// unit towards the move), clamped.
int QvStepFanControlPeriod(int nPeriod, BOOL bUp);

// The control calls. The timer belongs to the window: Apply says whether it should run.
class CQuorvaneFanControl {
public:
    explicit CQuorvaneFanControl(CHAL& hal) : m_hal(hal) {}

    // Hands every fan of the selected card its curve (or none when control is off) and, when on,
    // makes one control step at once. Returns whether the timer should run.
    BOOL Apply(const QUORVANE_FAN_CONTROL_SETTINGS& settings, BOOL bFanSync, int nFanCount);
    // One timer tick; a pending forced update is spent on the first tick outside a profile load.
    void OnTimer(BOOL bLoadingProfile);
    // Fan settings were applied by hand while control runs: make the next step resend the speed.
    void RequestForcedUpdate() { m_bForceRequested = m_bEnabled; }
    BOOL IsForcedUpdateRequested() const { return m_bForceRequested; }
    BOOL IsEnabled() const { return m_bEnabled; }
    // At exit: every fan back to the card.
    void Release(int nFanCount);

private:
    CHAL& m_hal;
    BOOL m_bEnabled = FALSE;
    BOOL m_bFanSync = FALSE;
    DWORD m_dwFlags = 0;
    BOOL m_bForceRequested = FALSE;
};
