#pragma once
#include "FanSpeedCurve.h"
#include "PelharApi.h"
#include "VoltageFrequencyCurve.h"

class CHALImplementation;
class CHALVendorLayer;
struct HAL_STATE;

// Forms of GetHardwareString.
#define HAL_HWSTRING_SHORT 0      // "VEN_10DE&DEV_2204&SUBSYS_147D10DE&REV_A1" (model database key)
#define HAL_HWSTRING_IDENTIFIER 1 // short form + "&BUS_1&DEV_0&FN_0" (profile file name)

// Thermal limit argument: degrees in the low 16 bits, prioritize flag in bit 17.
#define HAL_THERMAL_LIMIT_MASK 0x0000FFFF
#define HAL_THERMAL_PRIORITIZE 0x00020000

// Performance limit types of IsPerfLimitSupported/IsPerfLimitActive.
#define HAL_PERF_LIMIT_POWER 0
#define HAL_PERF_LIMIT_TEMPERATURE 1
#define HAL_PERF_LIMIT_VOLTAGE 2
#define HAL_PERF_LIMIT_MAX_OPERATING_VOLTAGE 3
#define HAL_PERF_LIMIT_NO_LOAD 4
#define HAL_PERF_LIMIT_SLI_SYNC 5

// Clock domains of GetCurrentDomainClock (four-character codes).
#define HAL_CLOCK_DOMAIN_XBAR 0x58424152 // 'XBAR'
#define HAL_CLOCK_DOMAIN_SYS 0x00535953  // 'SYS'

// Display units of the voltage offsets (Get...VoltageBoostUnits).
#define HAL_VOLTAGE_BOOST_UNITS_MV 0
#define HAL_VOLTAGE_BOOST_UNITS_PERCENT 1

// Most CPUs CalcCpuClocks measures.
#define HAL_MAX_CPUS 256

// The hardware abstraction object: one per process. GPUs come from vendor layers; in this
// library every GPU is emulated (the layers read the emulator files) while CPU and memory
// readings are real. Every per-GPU call acts on the selected GPU (while Init runs a per-GPU hook,
// that hook's GPU is the selected one; Init ends with GPU 0 selected). Results: non-zero success,
// zero failure; float readings give HAL_NO_VALUE, DWORD usage readings HAL_NO_DWORD_VALUE, when
// there is nothing to read. Calls come from one thread, except the CPU clock measurement
// (CalcCpuClocks/GetCpuClockAsync), which may run on a worker.
class PELHAR_API CHAL {
public:
    CHAL();

    // ---- Hooks, in virtual table order; override to configure the library. Init calls them as:
    // the CPU hook of the CPU's vendor, PCI access mode, bus filter, MMIO settings, vendor layers,
    // emulator files; per
    // GPU: model selection, low-level query and settings, regulator settings, regulator default
    // capture, sensor settings, I2C cache; then the unified layer, the list filter, the device
    // description override and the hardware requirements. --------------------------------------
    virtual ~CHAL();
    // Non-zero asks the library to capture the voltage regulator defaults of this GPU now (the
    // program decides; the library then reports them through OnRegulatorSetting writes).
    virtual BOOL OnCaptureRegulatorDefaults(int nGpu);
    // Zero disables the low-level interface (registers, I2C) for this GPU. Default: enabled.
    virtual BOOL IsLowLevelInterfaceEnabled(int nGpu);
    // Per-GPU low-level options (CHALImplementation::EnableLowLevelI2CAccess, ...). Default: none.
    virtual void OnInitLowLevelSettings(int nGpu, CHALImplementation* lpGpu);
    // Unified layer node masks (CHALImplementationUnified::Set...NodeMask). Default: none.
    virtual void OnInitUnifiedLayer();
    // GPU list filter: zero removes the GPU from the list. Default: keep every GPU.
    virtual BOOL OnFilterGpu(int nGpu, CHALImplementation* lpGpu);
    // Device description override for the given description and its short form; non-zero when
    // lpOverride was filled. Default: no override.
    virtual BOOL GetDeviceStrOverride(int nGpu, LPCSTR lpDesc, LPCSTR lpDescShort, LPSTR lpOverride, DWORD dwSize);
    // PCI configuration access mode (0 automatic). Default 0.
    virtual DWORD GetPCIAccessMode();
    // Voltage regulator settings ("%s_Detection", "Default%sVoltage", ...): reads fill lpValue and
    // return non-zero when the key exists; writes (bWrite) store lpValue. Default: none.
    virtual BOOL OnRegulatorSetting(int nGpu, LPCSTR lpKey, LPSTR lpValue, DWORD dwSize, BOOL bWrite);
    // Sensor settings by key; non-zero when lpValue was filled. Default: none.
    virtual BOOL GetSensorSetting(int nGpu, LPCSTR lpKey, LPSTR lpValue, DWORD dwSize);
    // I2C register image cache of one device (256 bytes). Default: no cache.
    virtual BOOL ReadI2CCache(int nGpu, BYTE nBus, BYTE nDevice, BYTE* lpImage);
    virtual BOOL WriteI2CCache(int nGpu, BYTE nBus, BYTE nDevice, const BYTE* lpImage);
    // Model selection for a GPU before its per-GPU hooks run. Default: nothing.
    virtual void OnSelectModel(int nGpu);
    // PCI bus filter text (a list of bus numbers, "1,3"); non-zero when set. Default: none.
    virtual BOOL GetPCIBusFilter(LPSTR lpFilter, DWORD dwSize);
    // MMIO access settings. Default: user mode 1, page size 0.
    virtual void GetMMIOSettings(BOOL* lpUserMode, DWORD* lpPageSize);
    // Every message the library shows goes here. Default: the foundation's message box seam
    // (Windows) or standard error (elsewhere); returns the button.
    virtual int ShowHALMessage(LPCSTR lpText, UINT uType);
    // Hardware requirement nIndex (0, 1, ...): "<identifier wildcard>,<minimum driver version>";
    // zero ends the list. GPUs matching a requirement but below the driver version are reported
    // through ShowHALMessage when error reporting is on, and kept. Default: none.
    virtual BOOL GetHwRequirement(int nIndex, LPSTR lpRequirement, DWORD dwSize);
    // Emulator file paths. Default: the folder of the running executable + "\NVAPIEmulator.cfg"
    // and + "\ATIADLEmulator.cfg".
    virtual BOOL GetNVAPIEmulatorFile(LPSTR lpPath, DWORD dwSize);
    virtual BOOL GetATIADLEmulatorFile(LPSTR lpPath, DWORD dwSize);
    // Vendor layer creation: call AddVendorLayer for each layer to use. Default: an NVAPI layer
    // with its emulator and an ATIADL layer with its emulator.
    virtual void CreateVendorLayers();
    // CPU initialisation (the base detects and prepares the vendor's CPU readings); overrides read
    // their options around the base call. Non-zero when the CPU is of that vendor.
    virtual BOOL InitIntelCpu();
    virtual BOOL InitAMDCpu();

    // ---- Start ------------------------------------------------------------------------------------
    // Enumerates the GPUs (through the hooks above) and prepares CPU readings. dwFlags is 0.
    // Non-zero when at least one GPU was found. A second call re-initialises.
    BOOL Init(DWORD dwFlags, BOOL bErrorReporting, BOOL bDriver);
    void Uninit();
    BOOL IsInitialized() const;
    // Makes the next Init read the emulator files (on by default).
    void EnableEmulator(BOOL bEnable);
    BOOL IsEmulatorEnabled() const;
    // Writes the current state of every GPU into its layer's emulator file. Zero when there is no
    // GPU or a file cannot be written; nothing is written without GPUs.
    BOOL BuildEmulator();
    // Takes ownership of a layer (deleted by Uninit). Meant for CreateVendorLayers.
    void AddVendorLayer(CHALVendorLayer* lpLayer);
    int GetVendorLayerCount() const;
    CHALVendorLayer* GetVendorLayer(int nIndex) const;
    // Extends (bSet) or restores the driver clock limits of every GPU. Non-zero on success.
    BOOL SetClockLimits(BOOL bSet);
    BOOL AreClockLimitsExtended(int nGpu = -1);
    // Captures the current voltages as the GPU's voltage defaults. Non-zero on success.
    BOOL CaptureGpuVoltageDefaults();

    // ---- Simulated time ----------------------------------------------------------------------------
    // The monitoring timestamp (tick count of the current polling pass). In automatic mode it also
    // advances the emulation by the time since the previous timestamp (at most 60 s per step).
    void SetTimestamp(DWORD dwTimestamp);
    DWORD GetTimestamp() const;
    // Manual mode: only StepEmulation advances the emulation (tests, demos).
    void EnableManualEmulationTime(BOOL bManual);
    // Advances every GPU's physical model by dwMilliseconds.
    void StepEmulation(DWORD dwMilliseconds);
    // Whether a 3D application runs (1), none does (0) or nothing tells (-1), for emulated cards
    // whose load follows it ("LoadFrom3DApplication").
    void Set3DApplicationState(int nState);
    // Emulation time in milliseconds since Init.
    DWORD GetEmulationTime() const;

    // ---- GPU selection ----------------------------------------------------------------------------
    int GetGpuCount() const;
    // Selects a GPU (-1: keep the selected one) and refreshes its driver state (control readings
    // and accessibility). Zero for an index out of range (the selection stays).
    BOOL SelectGpu(int nGpu);
    // Selects without the refresh: for reading many sensors of many GPUs in one pass.
    BOOL SelectGpuFast(int nGpu);
    int GetSelectedGpu() const;
    CHALImplementation* GetGpu(int nGpu = -1) const;
    // A stable non-zero handle of the GPU (0 when out of range).
    DWORD GetGpuHandle(int nGpu = -1) const;
    // Non-zero when GPU nGpu is similar to the selected one (same vendor, device, subsystem and
    // revision); the selected GPU is similar to itself.
    BOOL IsSimilarGpu(int nGpu) const;
    BOOL HasSimilarGpus() const;
    // The hardware string of a GPU (-1 selected) in the given form; "" when out of range. The text
    // stays valid until Uninit.
    LPCSTR GetHardwareString(int nGpu, DWORD dwForm) const;
    BOOL IsNVIDIA(int nGpu = -1) const;
    BOOL IsAMD(int nGpu = -1) const;
    BOOL IsIntel(int nGpu = -1) const;
    int GetNVIDIACount() const;
    // PCI vendor identifier of the GPU (0 when none).
    DWORD GetVendorId(int nGpu = -1) const;

    // ---- Descriptions (selected GPU; "" or 0 without GPU) -----------------------------------------
    LPCSTR GetDeviceStr() const;      // as the driver names it
    LPCSTR GetDeviceStrShort() const; // without vendor and brand words
    // The description with the device description override applied (GetDeviceStrOverride).
    LPCSTR GetDeviceStrEx();
    LPCSTR GetCoreFamilyStr() const;
    LPCSTR GetDriverStr(DWORD dwFlags = 0) const; // dwFlags 1: with the branch name
    LPCSTR GetVBIOSVersionStr() const;
    LPCSTR GetMemoryTypeStr() const;
    LPCSTR GetMemoryVendorStr() const;
    DWORD GetOnboardMemory() const; // MB

    // ---- Capabilities, ranges, settings (selected GPU) ---------------------------------------------
    // Absolute clocks (kHz). The shader clock follows the core clock by GetShaderClockRatio where
    // the GPU has no separate shader domain.
    BOOL IsCoreClockControlSupported() const;
    DWORD GetCoreClock() const;
    DWORD GetDefaultCoreClock() const;
    DWORD GetCoreClockMin() const;
    DWORD GetCoreClockMax() const;
    BOOL IsShaderClockControlSupported() const;
    DWORD GetShaderClock() const;
    DWORD GetDefaultShaderClock() const;
    DWORD GetShaderClockMin() const;
    DWORD GetShaderClockMax() const;
    float GetShaderClockRatio() const;
    BOOL IsMemoryClockControlSupported() const;
    DWORD GetMemoryClock() const;
    DWORD GetDefaultMemoryClock() const;
    DWORD GetMemoryClockMin() const;
    DWORD GetMemoryClockMax() const;
    // Sets the supported absolute clocks (0 leaves a clock unchanged). bDefault non-zero restores
    // every clock to its default. Values are clamped to the range.
    BOOL SetClocks(DWORD dwCoreClock, DWORD dwShaderClock, DWORD dwMemoryClock, BOOL bDefault);
    BOOL SetMultiGpuClocks(DWORD dwCoreClock, DWORD dwShaderClock, DWORD dwMemoryClock, BOOL bDefault);

    // Clock offsets (kHz, signed).
    BOOL IsCoreClockBoostControlSupported() const;
    LONG GetCoreClockBoost() const;
    LONG GetDefaultCoreClockBoost() const;
    LONG GetCoreClockBoostMin() const;
    LONG GetCoreClockBoostMax() const;
    BOOL IsMemoryClockBoostControlSupported() const;
    LONG GetMemoryClockBoost() const;
    LONG GetDefaultMemoryClockBoost() const;
    LONG GetMemoryClockBoostMin() const;
    LONG GetMemoryClockBoostMax() const;
    // Sets both offsets (clamped). A core offset that differs from GetCoreClockBoost replaces a
    // shaped curve by a flat one with that offset; an equal one keeps the curve.
    BOOL SetClockBoost(LONG nCoreClockBoost, LONG nMemoryClockBoost);
    BOOL SetMultiGpuClockBoost(LONG nCoreClockBoost, LONG nMemoryClockBoost);

    // Voltage-frequency curve.
    BOOL IsVoltageFrequencyCurveControlSupported() const;
    BOOL GetVoltageFrequencyCurve(VOLTAGE_FREQUENCY_CURVE_DESC* lpDesc) const;
    BOOL GetDefaultVoltageFrequencyCurve(VOLTAGE_FREQUENCY_CURVE_DESC* lpDesc) const;
    // Takes the point offsets (clamped to the core offset range) and tuples of lpDesc; the stock
    // voltages and frequencies stay the card's. Acts on every similar GPU under multi-GPU control.
    BOOL SetVoltageFrequencyCurve(const VOLTAGE_FREQUENCY_CURVE_DESC* lpDesc);
    // The point the GPU runs at now: voltage in mV, clock in kHz.
    BOOL GetVoltageFrequencyCurvePoint(DWORD* lpVoltage, DWORD* lpClock);

    // Voltages (mV). Absolute forms: a value of 0 means automatic where Is...AutoVoltage...
    // reports support. Offsets (mV or percent, see Get...BoostUnits) are signed.
    BOOL IsGpuVoltageControlSupported() const;
    BOOL IsGpuAutoVoltageControlSupported() const;
    DWORD GetGpuVoltage() const;
    DWORD GetDefaultGpuVoltage() const;
    DWORD GetGpuVoltageMin() const;
    DWORD GetGpuVoltageMax() const;
    BOOL SetGpuVoltage(DWORD dwVoltage);
    BOOL SetMultiGpuVoltage(DWORD dwVoltage);
    BOOL IsGpuVoltageBoostControlSupported() const;
    LONG GetGpuVoltageBoost() const;
    LONG GetDefaultGpuVoltageBoost() const;
    LONG GetGpuVoltageBoostMin() const;
    LONG GetGpuVoltageBoostMax() const;
    DWORD GetGpuVoltageBoostUnits() const;
    BOOL SetGpuVoltageBoost(LONG nBoost);
    BOOL SetMultiGpuVoltageBoost(LONG nBoost);

    BOOL IsMemoryVoltageControlSupported() const;
    BOOL IsMemoryAutoVoltageControlSupported() const;
    DWORD GetMemoryVoltage() const;
    DWORD GetDefaultMemoryVoltage() const;
    DWORD GetMemoryVoltageMin() const;
    DWORD GetMemoryVoltageMax() const;
    BOOL SetMemoryVoltage(DWORD dwVoltage);
    BOOL SetMultiGpuMemoryVoltage(DWORD dwVoltage);
    BOOL IsMemoryVoltageBoostControlSupported() const;
    LONG GetMemoryVoltageBoost() const;
    LONG GetDefaultMemoryVoltageBoost() const;
    LONG GetMemoryVoltageBoostMin() const;
    LONG GetMemoryVoltageBoostMax() const;
    DWORD GetMemoryVoltageBoostUnits() const;
    BOOL SetMemoryVoltageBoost(LONG nBoost);
    BOOL SetMultiGpuMemoryVoltageBoost(LONG nBoost);

    BOOL IsAuxVoltageControlSupported() const;
    BOOL IsAuxAutoVoltageControlSupported() const;
    DWORD GetAuxVoltage() const;
    DWORD GetDefaultAuxVoltage() const;
    DWORD GetAuxVoltageMin() const;
    DWORD GetAuxVoltageMax() const;
    BOOL SetAuxVoltage(DWORD dwVoltage);
    BOOL SetMultiGpuAuxVoltage(DWORD dwVoltage);
    BOOL IsAuxVoltageBoostControlSupported() const;
    LONG GetAuxVoltageBoost() const;
    LONG GetDefaultAuxVoltageBoost() const;
    LONG GetAuxVoltageBoostMin() const;
    LONG GetAuxVoltageBoostMax() const;
    DWORD GetAuxVoltageBoostUnits() const;
    BOOL SetAuxVoltageBoost(LONG nBoost);
    BOOL SetMultiGpuAuxVoltageBoost(LONG nBoost);

    BOOL IsAux2VoltageControlSupported() const;
    BOOL IsAux2AutoVoltageControlSupported() const;
    DWORD GetAux2Voltage() const;
    DWORD GetDefaultAux2Voltage() const;
    DWORD GetAux2VoltageMin() const;
    DWORD GetAux2VoltageMax() const;
    BOOL SetAux2Voltage(DWORD dwVoltage);
    BOOL SetMultiGpuAux2Voltage(DWORD dwVoltage);
    BOOL IsAux2VoltageBoostControlSupported() const;
    LONG GetAux2VoltageBoost() const;
    LONG GetDefaultAux2VoltageBoost() const;
    LONG GetAux2VoltageBoostMin() const;
    LONG GetAux2VoltageBoostMax() const;
    DWORD GetAux2VoltageBoostUnits() const;
    BOOL SetAux2VoltageBoost(LONG nBoost);
    BOOL SetMultiGpuAux2VoltageBoost(LONG nBoost);

    // Voltages go before the clocks when this is non-zero (the clock setter re-applies them).
    BOOL IsVoltageControlAppliedBySetClocks() const;
    // Non-zero when setting clocks changes the voltages (then voltages go after the clocks).
    BOOL IsVoltageControlAffectedBySetClocks() const;

    // Power limit (percent, signed; absolute percent of the board power or an offset, as the
    // card defines it: see the range).
    BOOL IsPowerLimitControlSupported() const;
    LONG GetPowerLimit() const;
    LONG GetDefaultPowerLimit() const;
    LONG GetPowerLimitMin() const;
    LONG GetPowerLimitMax() const;
    BOOL SetPowerLimit(LONG nPowerLimit);
    BOOL SetMultiGpuPowerLimit(LONG nPowerLimit);

    // Thermal limit (degrees Celsius). The setters take HAL_THERMAL_PRIORITIZE in bit 17;
    // GetThermalLimit gives the degrees only, GetThermalPrioritize the flag.
    BOOL IsThermalLimitControlSupported() const;
    BOOL IsThermalPrioritizeSupported() const;
    LONG GetThermalLimit() const;
    LONG GetDefaultThermalLimit() const;
    LONG GetThermalLimitMin() const;
    LONG GetThermalLimitMax() const;
    BOOL GetThermalPrioritize() const;
    BOOL GetDefaultThermalPrioritize() const;
    BOOL SetThermalLimit(DWORD dwThermalLimit);
    BOOL SetMultiGpuThermalLimit(DWORD dwThermalLimit);

    // Fans (percent). Automatic means the card's own curve drives the fan.
    int GetFanCount() const;
    BOOL IsFanSpeedControlSupported(int nFan = 0) const;
    BOOL IsAutoFanSpeedControlSupported(int nFan = 0) const;
    DWORD GetFanSpeedMin(int nFan = 0) const;
    DWORD GetFanSpeedMax(int nFan = 0) const;
    // The speed last set (or the automatic speed when automatic) and the mode.
    BOOL GetFanSpeed(int nFan, DWORD* lpSpeed, BOOL* lpAuto = nullptr) const;
    BOOL IsFanSpeedAuto(int nFan = 0) const;
    BOOL SetFanSpeed(int nFan, BOOL bAuto, DWORD dwSpeed);
    BOOL SetMultiGpuFanSpeed(int nFan, BOOL bAuto, DWORD dwSpeed);

    // Pixel clock (not emulated: unsupported).
    BOOL IsPixelClockControlSupported() const;
    DWORD GetPixelClock() const;
    DWORD GetDefaultPixelClock() const;

    // ---- Multi-GPU control --------------------------------------------------------------------------
    // While enabled, SetMultiGpu... setters act on every GPU similar to the selected one; else on
    // the selected GPU only.
    void EnableMultiGpuControl(BOOL bEnable);
    BOOL IsMultiGpuControlEnabled() const;
    // Bracket of loading one profile into every GPU in turn: inside it the SetMultiGpu... setters
    // act on the selected GPU only, since each GPU gets its own values.
    void PreLoadMultiGpuProfiles();
    void PostLoadMultiGpuProfiles();

    // ---- Raw access (selected GPU, or the GPU given first) ------------------------------------------
    // Registers read 0 where the card has nothing mapped; writes return non-zero when accepted.
    BYTE ReadRegisterUchar(DWORD dwOffset);
    WORD ReadRegisterUshort(DWORD dwOffset);
    DWORD ReadRegisterUlong(DWORD dwOffset);
    BOOL WriteRegisterUchar(DWORD dwOffset, BYTE nValue);
    BOOL WriteRegisterUshort(DWORD dwOffset, WORD nValue);
    BOOL WriteRegisterUlong(DWORD dwOffset, DWORD dwValue);
    BYTE ReadRegisterUchar(int nGpu, DWORD dwOffset);
    WORD ReadRegisterUshort(int nGpu, DWORD dwOffset);
    DWORD ReadRegisterUlong(int nGpu, DWORD dwOffset);
    BOOL WriteRegisterUchar(int nGpu, DWORD dwOffset, BYTE nValue);
    BOOL WriteRegisterUshort(int nGpu, DWORD dwOffset, WORD nValue);
    BOOL WriteRegisterUlong(int nGpu, DWORD dwOffset, DWORD dwValue);
    // I2C: dwSize 1, 2 or 4 bytes, little-endian from the register on. Non-zero on success; fails
    // for a device that does not answer or another size.
    BOOL I2CRead(DWORD dwBus, DWORD dwDevice, DWORD dwRegister, BYTE* lpBuffer, DWORD dwSize);
    BOOL I2CWrite(DWORD dwBus, DWORD dwDevice, DWORD dwRegister, const BYTE* lpBuffer, DWORD dwSize);
    BOOL I2CRead(int nGpu, DWORD dwBus, DWORD dwDevice, DWORD dwRegister, BYTE* lpBuffer, DWORD dwSize);
    BOOL I2CWrite(int nGpu, DWORD dwBus, DWORD dwDevice, DWORD dwRegister, const BYTE* lpBuffer, DWORD dwSize);
    DWORD I2CGetBusNum(int nGpu = -1) const;
    // Named properties of the selected GPU: the built-in read-only ones ("VendorID", "DeviceID",
    // "SubsystemID", "Revision", "Bus", "Device", "Function", "Desc", "Family", "Driver", "BIOS",
    // "MemorySize", "MemoryType") and the card's own (writable; the value is lpParams, a single
    // line). lpParams may be null.
    BOOL GetProperty(LPCSTR lpName, LPCSTR lpParams, LPSTR lpValue, DWORD dwSize);
    BOOL SetProperty(LPCSTR lpName, LPCSTR lpParams);

    // ---- Monitoring (selected GPU) --------------------------------------------------------------------
    // Accessibility: zero while the GPU cannot be read (asleep or lost). SaveAccessibilityState
    // samples every GPU once per polling pass; GetAccessibilityState gives the saved state.
    void SaveAccessibilityState();
    BOOL GetAccessibilityState() const;
    // A GPU stopped answering (the emulation's "LostTime" window); GetLostGpu: the first such GPU's
    // index, -1 when every GPU answers.
    BOOL IsLost() const;
    int GetLostGpu() const;
    // Requests the second temperature sensor implementation (NVIDIA); non-zero when available.
    BOOL GetSensorImplementationTGPU(int nSensor);

    BOOL IsGpuTemperatureReportingSupported(int nSensor = 0) const;
    BOOL IsHwGpuTemperatureReportingSupported(int nSensor = 0) const;
    BOOL IsHwPcbTemperatureReportingSupported(int nSensor = 0) const;
    BOOL IsHwMemTemperatureReportingSupported(int nSensor = 0) const;
    BOOL IsVrmTemperatureReportingSupported(int nSensor = 0) const;
    float GetGpuTemperature(int nSensor = 0) const; // HAL_NO_VALUE when unsupported
    LONG GetHwGpuTemperature(int nSensor = 0) const;
    LONG GetHwPcbTemperature(int nSensor = 0) const;
    LONG GetHwMemTemperature(int nSensor = 0) const;
    LONG GetVrmTemperature(int nSensor = 0) const;

    int GetHwFanCount() const;
    BOOL IsHwFanSpeedReportingSupported(int nFan = 0) const;
    BOOL IsHwFanSpeedRPMReportingSupported(int nFan = 0) const;
    DWORD GetHwFanSpeed(int nFan = 0) const;    // percent
    DWORD GetHwFanSpeedRPM(int nFan = 0) const; // RPM

    BOOL IsHwCoreClockReportingSupported() const;
    BOOL IsHwShaderClockReportingSupported() const;
    BOOL IsHwMemoryClockReportingSupported() const;
    BOOL IsDomainClockReportingSupported(DWORD dwDomain) const;
    DWORD GetHwCoreClock() const;                      // kHz
    DWORD GetHwShaderClock() const;                    // kHz
    DWORD GetHwMemoryClock() const;                    // kHz
    DWORD GetCurrentCoreClock(int nDomain = 0) const;  // kHz; domain 0 core, 1 shader, 2 memory
    DWORD GetCurrentDomainClock(DWORD dwDomain) const; // kHz, 0 when unsupported

    BOOL IsHwGpuUsageReportingSupported() const;
    BOOL IsHwFbUsageReportingSupported() const;
    BOOL IsVidUsageReportingSupported() const;
    BOOL IsBusUsageReportingSupported() const;
    BOOL IsVideomemoryUsageReportingSupported() const;
    DWORD GetHwGpuUsage() const;       // percent
    DWORD GetHwFbUsage() const;        // percent
    DWORD GetVidUsage() const;         // percent
    DWORD GetBusUsage() const;         // percent
    DWORD GetVideomemoryUsage() const; // KB

    BOOL IsGpuVoltageReportingSupported() const;
    BOOL IsMemoryVoltageReportingSupported() const;
    BOOL IsAuxVoltageReportingSupported() const;
    BOOL IsAux2VoltageReportingSupported() const;
    DWORD GetCurrentGpuVoltage() const;    // mV
    DWORD GetCurrentMemoryVoltage() const; // mV
    DWORD GetCurrentAuxVoltage() const;    // mV
    DWORD GetCurrentAux2Voltage() const;   // mV

    BOOL IsRelPowerReportingSupported() const;
    BOOL IsHwPowerReportingSupported() const;
    LONG GetCurrentRelPower() const; // percent of the board power limit
    DWORD GetHwPower() const;        // mW

    BOOL IsPerfLimitSupported(int nLimit) const;
    BOOL IsPerfLimitActive(int nLimit) const;

    // ---- Software automatic fan control ------------------------------------------------------------
    // Hands a fan's curve to the library (copied; null stops software control of that fan and,
    // with bRelease, gives the fan back to automatic). dwFlags: bit 0 force an update on every
    // step, bit 2 leave a zero speed to the card's own curve, hysteresis in bits 24-27 (linear
    // curves) or 28-31 (step mode).
    BOOL SetSwAutoFanSpeedCurve(int nFan, const CFanSpeedCurve* lpCurve, DWORD dwFlags, BOOL bRelease);
    // One control step for every GPU with a curve: temperature -> curve with hysteresis -> speed.
    void OnSwAutoFanSpeedControl(DWORD dwFlags, BOOL bFanSync);
    // Timestamp of the last speed change made by software control (0: none yet).
    DWORD GetLastSwFanSpeedUpdateTime() const;
    BOOL IsFirmwareFanSpeedCurveSupported(int nFan = 0) const;
    BOOL GetFirmwareFanSpeedCurve(int nFan, CFanSpeedCurve* lpCurve, int nFlags);

    // ---- CPU and memory (real readings) ---------------------------------------------------------------
    int GetCpuCount() const;
    LPCSTR GetCpuBrandString() const;
    // Percent busy since the previous reading of that CPU; readings less than 200 ms apart repeat
    // the last value, so several sources can read one CPU in the same pass.
    float GetCpuUsage(int nCpu) const;
    BOOL IsCpuClockReportingSupported(int nCpu) const;
    float GetCpuClock(int nCpu);            // MHz, measured now
    float GetCpuClockAsync(int nCpu) const; // MHz, from the last CalcCpuClocks
    // Measures the clock of every CPU whose lpRequest entry (HAL_MAX_CPUS entries) is non-zero.
    void CalcCpuClocks(const int* lpRequest);
    void SetAsyncClockCalc(BOOL bAsync);
    BOOL GetAsyncClockCalc() const;
    void SetSleepOnClockCalc(BOOL bSleep);
    void SetUseOCMailbox(BOOL bUse);
    void SetTjmaxOverride(DWORD dwTjmax);
    void SetPackageTemperatureMonitoring(BOOL bEnable);
    // The CPU options as set (the emulation reads no CPU sensors, so some only take effect on
    // real hardware; they are kept so that what the program configured can be checked).
    BOOL GetSleepOnClockCalc() const;
    BOOL GetUseOCMailbox() const;
    DWORD GetTjmaxOverride() const;
    BOOL GetPackageTemperatureMonitoring() const;
    BOOL IsCpuTemperatureReportingSupported(int nCpu) const;
    BOOL IsCpuPowerReportingSupported(int nCpu) const;
    float GetCpuTemperature(int nCpu) const; // HAL_NO_VALUE where the machine cannot tell
    float GetCpuPower(int nCpu) const;       // HAL_NO_VALUE where the machine cannot tell
    float GetPhyicalMemoryUsage() const;     // MB of physical memory in use
    float GetPageFileUsage() const;          // MB of commit charge
    float GetTotalPhysicalMemory() const;    // MB

protected:
    BOOL IsErrorReportingEnabled() const;

private:
    CHAL(const CHAL&) = delete;
    CHAL& operator=(const CHAL&) = delete;
    HAL_STATE* m_pState;
};
