#pragma once
#include "PelharApi.h"
#include "VoltageFrequencyCurve.h"

#include <map>
#include <string>
#include <vector>

// One emulated GPU: its description (what the emulator file says the card is), the settings
// applied to it, and a deterministic physical model that turns settings, load and time into
// sensor readings. Portable; CHAL wraps one per GPU.

enum GPU_EMULATION_VOLTAGE {
    GPU_VOLTAGE_CORE = 0,
    GPU_VOLTAGE_MEMORY,
    GPU_VOLTAGE_AUX,
    GPU_VOLTAGE_AUX2,
    GPU_VOLTAGE_COUNT
};

#define GPU_EMULATION_MAX_FANS 4
#define GPU_EMULATION_MAX_TEMP_SENSORS 5
#define GPU_EMULATION_MAX_I2C_BUSES 16

struct GPU_EMULATION_RANGE {
    BOOL bSupported = FALSE;
    LONG nMin = 0;
    LONG nMax = 0;
    LONG nDefault = 0;
    LONG Clamp(LONG n) const { return n < nMin ? nMin : (n > nMax ? nMax : n); }
};

struct GPU_EMULATION_FAN {
    BOOL bControl = TRUE;       // speed can be set
    BOOL bAutoSupported = TRUE; // automatic mode exists
    BOOL bRPMReporting = TRUE;  // tachometer present
    DWORD dwMin = 30;           // percent
    DWORD dwMax = 100;          // percent
    DWORD dwMaxRPM = 3000;      // RPM at 100 %
};

struct GPU_EMULATION_I2C_DEVICE {
    BYTE nBus = 0;
    BYTE nDevice = 0;
    BYTE image[256] = {};
};

// What the card is: the emulator file's description part.
struct GPU_EMULATION_DESC {
    std::string identifier; // "VEN_10DE&DEV_2204&SUBSYS_147D10DE&REV_A1&BUS_1&DEV_0&FN_0"
    std::string shortId;    // identifier without the location
    DWORD dwVendorId = 0, dwDeviceId = 0, dwSubsystemId = 0, dwRevision = 0;
    DWORD dwBus = 0, dwDevice = 0, dwFunction = 0;
    std::string desc, descShort, family, driver, driverBranch, bios, memoryType, memoryVendor;
    DWORD dwMemoryMB = 0;

    GPU_EMULATION_RANGE coreClock, shaderClock, memoryClock; // kHz, absolute control
    GPU_EMULATION_RANGE coreClockBoost, memoryClockBoost;    // kHz, offset control
    GPU_EMULATION_RANGE voltage[GPU_VOLTAGE_COUNT];          // mV, absolute control
    GPU_EMULATION_RANGE voltageBoost[GPU_VOLTAGE_COUNT];     // offset control
    BOOL bAutoVoltage[GPU_VOLTAGE_COUNT] = {};               // 0 means automatic
    DWORD dwVoltageBoostUnits[GPU_VOLTAGE_COUNT] = {};       // 0 mV, 1 percent
    GPU_EMULATION_RANGE powerLimit;                          // percent
    GPU_EMULATION_RANGE thermalLimit;                        // degrees Celsius
    BOOL bThermalPrioritize = FALSE;
    BOOL bVoltageAppliedBySetClocks = FALSE;
    BOOL bVoltageAffectedBySetClocks = FALSE;
    float fShaderClockRatio = 1.0f;

    DWORD dwBaseCoreClock = 0;   // kHz at full load (absolute cards: the default clock)
    DWORD dwIdleCoreClock = 0;   // kHz
    DWORD dwIdleMemoryClock = 0; // kHz
    DWORD dwBaseMemoryClock = 0; // kHz under load when the memory clock has no absolute control
    DWORD dwIdleVoltage = 0;     // mV
    DWORD dwLoadVoltage = 0;     // mV at full clock when the card has no curve
    DWORD dwMemoryVoltage = 0;   // mV reported when not controlled
    DWORD dwAuxVoltage = 0;
    DWORD dwAux2Voltage = 0;
    DWORD dwMaxVoltage = 0; // mV: the voltage limit of the curve (0: the highest point)

    BOOL bCurve = FALSE;
    std::vector<VOLTAGE_FREQUENCY_CURVE_POINT> curve; // stock points (offsets 0)

    std::vector<GPU_EMULATION_FAN> fans;
    BOOL bFirmwareFanCurve = FALSE;

    int nGpuTemperatureSensors = 1; // 0..5
    BOOL bPcbTemperature = FALSE, bMemTemperature = FALSE, bVrmTemperature = FALSE;
    BOOL bGpuUsage = TRUE, bFbUsage = FALSE, bVidUsage = FALSE, bBusUsage = FALSE;
    BOOL bVideomemoryUsage = TRUE;
    BOOL bCoreClockSensor = TRUE, bShaderClockSensor = FALSE, bMemoryClockSensor = TRUE;
    BOOL bVoltageSensor[GPU_VOLTAGE_COUNT] = {};
    BOOL bRelPower = FALSE, bPower = FALSE;
    DWORD dwPerfLimits = 0;     // bit per HAL_PERF_LIMIT_... type
    DWORD dwXbarClockRatio = 0; // percent of the core clock; 0 no such domain
    DWORD dwSysClockRatio = 0;

    float fBoardPower = 250.0f;          // W at 100 % power limit
    float fIdlePower = 20.0f;            // W at idle clocks
    float fAmbient = 25.0f;              // C
    float fThermalResistanceMin = 0.10f; // C/W with the fans at 100 %
    float fThermalResistanceMax = 0.25f; // C/W with the fans stopped
    float fTimeConstant = 8.0f;          // s, thermal inertia
    float fMaxTemperature = 95.0f;       // C, hard throttle point

    std::vector<int> loadPattern; // percent per step, repeated
    DWORD dwLoadStepMs = 2000;
    // Percent load while a 3D application runs, as the host reports it; idle otherwise. 0: the
    // load follows the pattern.
    int nLoadFrom3DApplication = 0;
    // The card stops answering ("lost") for a while: from dwLostAtMs of emulated time, for
    // dwLostForMs (0: never lost).
    DWORD dwLostAtMs = 0, dwLostForMs = 0;

    DWORD dwI2CBusCount = 0;
    std::vector<GPU_EMULATION_I2C_DEVICE> i2cDevices;
    std::map<DWORD, DWORD> registers; // dword-aligned offset -> value
    std::map<std::string, std::string> properties;
    BOOL bAccessible = TRUE;
};

// What has been applied to the card.
struct GPU_EMULATION_SETTINGS {
    DWORD dwCoreClock = 0, dwShaderClock = 0, dwMemoryClock = 0; // kHz
    LONG nCoreClockBoost = 0, nMemoryClockBoost = 0;             // kHz
    DWORD dwVoltage[GPU_VOLTAGE_COUNT] = {};                     // mV, 0 automatic
    LONG nVoltageBoost[GPU_VOLTAGE_COUNT] = {};
    LONG nPowerLimit = 0;
    LONG nThermalLimit = 0;
    BOOL bThermalPrioritize = FALSE;
    BOOL bFanAuto[GPU_EMULATION_MAX_FANS] = {TRUE, TRUE, TRUE, TRUE};
    DWORD dwFanSpeed[GPU_EMULATION_MAX_FANS] = {};
    VOLTAGE_FREQUENCY_CURVE_DESC curve = {};
    BOOL bClockLimitsExtended = FALSE;
};

// The physical state and the readings derived from it.
struct GPU_EMULATION_READINGS {
    float fLoad = 0;       // 0..1
    DWORD dwCoreClock = 0; // kHz
    DWORD dwShaderClock = 0;
    DWORD dwMemoryClock = 0;
    DWORD dwCoreVoltage = 0;                      // mV
    DWORD dwCurvePoint = 0;                       // index of the point in use
    float fPower = 0;                             // W
    float fTemperature = 0;                       // C
    float fFanSpeed[GPU_EMULATION_MAX_FANS] = {}; // percent, as the fans really turn
    DWORD dwPerfLimits = 0;                       // active limits, bit per type
};

class PELHAR_API CGpuEmulation {
public:
    CGpuEmulation();
    explicit CGpuEmulation(const GPU_EMULATION_DESC& desc);

    // Validates and normalises a description (ranges ordered, defaults inside, the identifier
    // parsed); returns zero with a reason when it cannot describe a card.
    static BOOL Normalize(GPU_EMULATION_DESC& desc, std::string* lpError);

    const GPU_EMULATION_DESC& Desc() const { return m_desc; }
    GPU_EMULATION_DESC& Desc() { return m_desc; }
    const GPU_EMULATION_SETTINGS& Settings() const { return m_settings; }
    const GPU_EMULATION_READINGS& Readings() const { return m_readings; }

    // Settings back to the card's defaults; the physical state to idle at ambient + idle rise.
    void ResetSettings();
    void ResetPhysics();
    // Restores settings and physical state saved in an emulator file (already clamped).
    void RestoreState(const GPU_EMULATION_SETTINGS& settings, float fTemperature);

    // Setters clamp to the card's ranges and return non-zero when the control exists.
    BOOL SetClocks(DWORD dwCore, DWORD dwShader, DWORD dwMemory, BOOL bDefault);
    BOOL SetClockBoost(LONG nCore, LONG nMemory);
    BOOL SetVoltage(int nRail, DWORD dwVoltage);
    BOOL SetVoltageBoost(int nRail, LONG nBoost);
    BOOL SetPowerLimit(LONG nLimit);
    BOOL SetThermalLimit(LONG nLimit, BOOL bPrioritize);
    BOOL SetFanSpeed(int nFan, BOOL bAuto, DWORD dwSpeed);
    BOOL SetCurve(const VOLTAGE_FREQUENCY_CURVE_DESC& curve);
    void GetDefaultCurve(VOLTAGE_FREQUENCY_CURVE_DESC& curve) const;
    LONG GetCoreClockBoost() const;
    void SetClockLimitsExtended(BOOL bExtended);
    // Current voltage range limits honour the extended clock limits (wider ranges).
    GPU_EMULATION_RANGE GetCoreClockRange() const;
    GPU_EMULATION_RANGE GetMemoryClockRange() const;
    GPU_EMULATION_RANGE GetShaderClockRange() const;

    // Advances the model. Deterministic: the same steps give the same readings.
    void Step(DWORD dwMilliseconds);
    double GetTime() const { return m_dTimeMs; }
    // Inside the description's lost window.
    BOOL IsLost() const {
        return m_desc.dwLostForMs && m_dTimeMs >= m_desc.dwLostAtMs &&
               m_dTimeMs < (double)m_desc.dwLostAtMs + m_desc.dwLostForMs;
    }
    float GetLoadAt(double dTimeMs) const;
    // Whether a 3D application runs (1), none does (0) or nothing tells (-1); only a card whose
    // load comes from the 3D application uses it.
    void Set3DApplicationState(int nState) { m_n3DApplication = nState; }

    // Readings of the sensors (units of CHAL).
    float GetTemperature(int nSensor) const;
    float GetPcbTemperature() const;
    float GetMemTemperature() const;
    float GetVrmTemperature() const;
    DWORD GetFanRPM(int nFan) const;
    DWORD GetAutoFanSpeed() const; // percent the card's own curve asks for now
    float GetRelPower() const;     // percent of the current power limit's 100 % board power

    // Register image (dword-aligned store; narrower accesses read and merge bytes).
    DWORD ReadRegister(DWORD dwOffset, int nBytes) const;
    void WriteRegister(DWORD dwOffset, DWORD dwValue, int nBytes);
    // I2C: 1, 2 or 4 bytes, little-endian, registers wrap within the 256-byte image.
    BOOL I2CRead(DWORD dwBus, DWORD dwDevice, DWORD dwRegister, BYTE* lpBuffer, DWORD dwSize) const;
    BOOL I2CWrite(DWORD dwBus, DWORD dwDevice, DWORD dwRegister, const BYTE* lpBuffer, DWORD dwSize);
    GPU_EMULATION_I2C_DEVICE* FindI2CDevice(DWORD dwBus, DWORD dwDevice);
    const GPU_EMULATION_I2C_DEVICE* FindI2CDevice(DWORD dwBus, DWORD dwDevice) const;

    BOOL IsSimilar(const CGpuEmulation& other) const;

private:
    void Update(float fDtSeconds);
    float PowerAt(float fLoad, float fClockMHz, float fVoltage) const;
    float TargetPowerLimitW() const;
    float CurvePointFrequency(DWORD dwPoint, float fRelPower, float fTemperature) const;
    DWORD TopCurvePoint() const;

    GPU_EMULATION_DESC m_desc;
    GPU_EMULATION_SETTINGS m_settings;
    GPU_EMULATION_READINGS m_readings;
    double m_dTimeMs = 0;
    int m_n3DApplication = -1;
    float m_fThermalThrottle = 1.0f; // clock factor the thermal limit holds
};

// The emulator file: readable INI-like text, one [GPUn] section per card (format in
// docs/ARCHITECTURE.md). Parsing is all-or-nothing: a file that is not an emulator file, or any
// card it cannot describe, gives no cards at all.
class PELHAR_API CGpuEmulatorFile {
public:
    static BOOL Parse(const char* lpText, size_t nLength, std::vector<CGpuEmulation>& gpus, std::string* lpError);
    static std::string Format(const std::vector<const CGpuEmulation*>& gpus);
    static BOOL Load(LPCSTR lpPath, std::vector<CGpuEmulation>& gpus, std::string* lpError);
    static BOOL Save(LPCSTR lpPath, const std::vector<const CGpuEmulation*>& gpus);
};
