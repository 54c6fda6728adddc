/*
 * Exposes a CHAL through the CQuorvaneTuningHAL interface that the tuning logic calls. Most
 * methods pass straight through, while the per-control queries turn a QUORVANE_CONTROL_ID into the
 * matching family of CHAL methods. The four value queries share one dispatcher that reads the
 * current, default, minimum and maximum together and then picks one. Voltage-frequency curves
 * cross the boundary as a raw byte record, copied to and from the library's
 * VOLTAGE_FREQUENCY_CURVE_DESC. The adapter holds only a reference, so the CHAL it wraps must live
 * at least as long as the adapter.
 */
#pragma once
// The tuning logic's view of the hardware library: forwards each call to the process-wide CHAL
// (selected GPU).
#include "tuning/Tuner.h"

#include <cstring>

#include "Pelhar.h"

class CQuorvaneTuningHALAdapter : public CQuorvaneTuningHAL {
public:
    explicit CQuorvaneTuningHALAdapter(CHAL& hal) : m_hal(hal) {}

    int GetGpuCount() override { return m_hal.GetGpuCount(); }
    BOOL SelectGpu(int index) override { return m_hal.SelectGpu(index); }
    int GetSelectedGpu() override { return m_hal.GetSelectedGpu(); }
    BOOL IsSimilarGpu(int index) override { return m_hal.IsSimilarGpu(index); }
    BOOL HasSimilarGpus() override { return m_hal.HasSimilarGpus(); }
    void EnableMultiGpuControl(BOOL enable) override { m_hal.EnableMultiGpuControl(enable); }

    // Each listed id maps to exactly one CHAL support query, and the core voltage ids map to the
    // library's Gpu voltage methods. Any id not listed, including a value outside the enum,
    // reports FALSE.
    BOOL IsControlSupported(QUORVANE_CONTROL_ID id) override {
        switch (id) {
        case QV_CONTROL_CORE_CLOCK:
            return m_hal.IsCoreClockControlSupported();
        case QV_CONTROL_CORE_CLOCK_BOOST:
            return m_hal.IsCoreClockBoostControlSupported();
        case QV_CONTROL_SHADER_CLOCK:
            return m_hal.IsShaderClockControlSupported();
        case QV_CONTROL_MEMORY_CLOCK:
            return m_hal.IsMemoryClockControlSupported();
        case QV_CONTROL_MEMORY_CLOCK_BOOST:
            return m_hal.IsMemoryClockBoostControlSupported();
        case QV_CONTROL_CORE_VOLTAGE:
            return m_hal.IsGpuVoltageControlSupported();
        case QV_CONTROL_CORE_VOLTAGE_BOOST:
            return m_hal.IsGpuVoltageBoostControlSupported();
        case QV_CONTROL_MEMORY_VOLTAGE:
            return m_hal.IsMemoryVoltageControlSupported();
        case QV_CONTROL_MEMORY_VOLTAGE_BOOST:
            return m_hal.IsMemoryVoltageBoostControlSupported();
        case QV_CONTROL_AUX_VOLTAGE:
            return m_hal.IsAuxVoltageControlSupported();
        case QV_CONTROL_AUX_VOLTAGE_BOOST:
            return m_hal.IsAuxVoltageBoostControlSupported();
        case QV_CONTROL_AUX2_VOLTAGE:
            return m_hal.IsAux2VoltageControlSupported();
        case QV_CONTROL_AUX2_VOLTAGE_BOOST:
            return m_hal.IsAux2VoltageBoostControlSupported();
        case QV_CONTROL_POWER_LIMIT:
            return m_hal.IsPowerLimitControlSupported();
        case QV_CONTROL_THERMAL_LIMIT:
            return m_hal.IsThermalLimitControlSupported();
        case QV_CONTROL_PIXEL_CLOCK:
            return m_hal.IsPixelClockControlSupported();
        default:
            return FALSE;
        }
    }
    // Only the four base voltage controls can report an automatic setting here. Their boost
    // variants and all clock and limit ids fall to FALSE.
    BOOL IsAutoVoltageSupported(QUORVANE_CONTROL_ID id) override {
        switch (id) {
        case QV_CONTROL_CORE_VOLTAGE:
            return m_hal.IsGpuAutoVoltageControlSupported();
        case QV_CONTROL_MEMORY_VOLTAGE:
            return m_hal.IsMemoryAutoVoltageControlSupported();
        case QV_CONTROL_AUX_VOLTAGE:
            return m_hal.IsAuxAutoVoltageControlSupported();
        case QV_CONTROL_AUX2_VOLTAGE:
            return m_hal.IsAux2AutoVoltageControlSupported();
        default:
            return FALSE;
        }
    }
    // All four queries go through Get, so adding a control takes one case there rather than four.
    LONG GetControlValue(QUORVANE_CONTROL_ID id) override { return Get(id, 0); }
    LONG GetControlDefault(QUORVANE_CONTROL_ID id) override { return Get(id, 1); }
    LONG GetControlMin(QUORVANE_CONTROL_ID id) override { return Get(id, 2); }
    LONG GetControlMax(QUORVANE_CONTROL_ID id) override { return Get(id, 3); }
    DWORD GetGpuVoltageBoostUnits() override { return m_hal.GetGpuVoltageBoostUnits(); }
    float GetShaderClockRatio() override { return m_hal.GetShaderClockRatio(); }

    BOOL IsThermalPrioritizeSupported() override { return m_hal.IsThermalPrioritizeSupported(); }
    BOOL GetThermalPrioritize() override { return m_hal.GetThermalPrioritize(); }

    // Support is judged from fan 0 alone. The count is tested first, so no fan index is queried on
    // a board that reports no fans.
    BOOL IsFanSpeedControlSupported() override {
        return m_hal.GetFanCount() > 0 && m_hal.IsFanSpeedControlSupported(0);
    }
    int GetFanCount() override { return m_hal.GetFanCount(); }
    LONG GetFanSpeed(int fan) override {
        // speed is zeroed first, so 0 is returned wherever the library does not write it. The
        // second output of GetFanSpeed is not wanted here and is passed as null.
        DWORD speed = 0;
        m_hal.GetFanSpeed(fan, &speed, nullptr);
        return (LONG)speed;
    }
    // The library's DWORD values are cast to LONG to fit the interface's signed type.
    LONG GetFanSpeedMin(int fan) override { return (LONG)m_hal.GetFanSpeedMin(fan); }
    LONG GetFanSpeedMax(int fan) override { return (LONG)m_hal.GetFanSpeedMax(fan); }
    BOOL IsFanSpeedAuto(int fan) override { return m_hal.IsFanSpeedAuto(fan); }

    BOOL IsVoltageFrequencyCurveControlSupported() override { return m_hal.IsVoltageFrequencyCurveControlSupported(); }
    BOOL GetVoltageFrequencyCurve(QV_VF_CURVE& curve) override {
        // Both directions copy sizeof desc bytes, so the build stops here if the two records ever
        // differ in size.
        static_assert(sizeof(QV_VF_CURVE) == sizeof(VOLTAGE_FREQUENCY_CURVE_DESC), "curve record size");
        VOLTAGE_FREQUENCY_CURVE_DESC desc;
        // The record is zeroed and then copied out whether or not the read succeeds, so on failure
        // the caller gets zeros along with FALSE.
        memset(&desc, 0, sizeof desc);
        BOOL ok = m_hal.GetVoltageFrequencyCurve(&desc);
        memcpy(curve.bytes, &desc, sizeof desc);
        return ok;
    }
    BOOL SetVoltageFrequencyCurve(const QV_VF_CURVE& curve) override {
        VOLTAGE_FREQUENCY_CURVE_DESC desc;
        // The bytes are copied into a local of the library's type because CHAL takes a pointer to
        // that struct, not to the opaque record.
        memcpy(&desc, curve.bytes, sizeof desc);
        return m_hal.SetVoltageFrequencyCurve(&desc);
    }
    BOOL IsFixedFrequencyOffset(const QV_VF_CURVE& curve) override {
        VOLTAGE_FREQUENCY_CURVE_DESC desc;
        memcpy(&desc, curve.bytes, sizeof desc);
        // This check runs through a static helper on the curve data alone and makes no call on the
        // CHAL.
        return CVoltageFrequencyCurve::IsFixedFrequencyOffset(&desc);
    }

    BOOL IsVoltageControlAffectedBySetClocks() override { return m_hal.IsVoltageControlAffectedBySetClocks(); }
    BOOL IsVoltageControlAppliedBySetClocks() override { return m_hal.IsVoltageControlAppliedBySetClocks(); }

    // The setters pass their arguments unchanged; no range check or unit conversion is done in
    // this class.
    BOOL SetMultiGpuPowerLimit(LONG percent) override { return m_hal.SetMultiGpuPowerLimit(percent); }
    BOOL SetMultiGpuThermalLimit(DWORD limit) override { return m_hal.SetMultiGpuThermalLimit(limit); }
    BOOL SetMultiGpuVoltage(DWORD mV) override { return m_hal.SetMultiGpuVoltage(mV); }
    BOOL SetGpuVoltage(DWORD mV) override { return m_hal.SetGpuVoltage(mV); }
    BOOL SetMultiGpuVoltageBoost(LONG boost) override { return m_hal.SetMultiGpuVoltageBoost(boost); }
    BOOL SetMultiGpuMemoryVoltage(DWORD mV) override { return m_hal.SetMultiGpuMemoryVoltage(mV); }
    BOOL SetMultiGpuMemoryVoltageBoost(LONG boost) override { return m_hal.SetMultiGpuMemoryVoltageBoost(boost); }
    BOOL SetMultiGpuAuxVoltage(DWORD mV) override { return m_hal.SetMultiGpuAuxVoltage(mV); }
    BOOL SetMultiGpuAuxVoltageBoost(LONG boost) override { return m_hal.SetMultiGpuAuxVoltageBoost(boost); }
    BOOL SetMultiGpuAux2Voltage(DWORD mV) override { return m_hal.SetMultiGpuAux2Voltage(mV); }
    BOOL SetMultiGpuAux2VoltageBoost(LONG boost) override { return m_hal.SetMultiGpuAux2VoltageBoost(boost); }
    BOOL SetMultiGpuClocks(DWORD core, DWORD shader, DWORD memory, BOOL allDefault) override {
        return m_hal.SetMultiGpuClocks(core, shader, memory, allDefault);
    }
    BOOL SetMultiGpuClockBoost(LONG core, LONG memory) override { return m_hal.SetMultiGpuClockBoost(core, memory); }
    BOOL SetMultiGpuFanSpeed(int fan, BOOL automatic, DWORD speed) override {
        return m_hal.SetMultiGpuFanSpeed(fan, automatic, speed);
    }

private:
    // what: 0 current, 1 default, 2 minimum, 3 maximum.
    LONG Get(QUORVANE_CONTROL_ID id, int what) {
        // The alias h only shortens the calls. Each case evaluates all four getters before Pick
        // chooses one, so every value query makes four library calls.
        // GetControlMax(QV_CONTROL_CORE_CLOCK), for example, reads the current, default, minimum
        // and maximum core clock and returns the last.
        CHAL& h = m_hal;
        switch (id) {
        case QV_CONTROL_CORE_CLOCK:
            return Pick(what, h.GetCoreClock(), h.GetDefaultCoreClock(), h.GetCoreClockMin(), h.GetCoreClockMax());
        case QV_CONTROL_CORE_CLOCK_BOOST:
            return Pick(what, h.GetCoreClockBoost(), h.GetDefaultCoreClockBoost(), h.GetCoreClockBoostMin(),
                        h.GetCoreClockBoostMax());
        case QV_CONTROL_SHADER_CLOCK:
            return Pick(what, h.GetShaderClock(), h.GetDefaultShaderClock(), h.GetShaderClockMin(),
                        h.GetShaderClockMax());
        case QV_CONTROL_MEMORY_CLOCK:
            return Pick(what, h.GetMemoryClock(), h.GetDefaultMemoryClock(), h.GetMemoryClockMin(),
                        h.GetMemoryClockMax());
        case QV_CONTROL_MEMORY_CLOCK_BOOST:
            return Pick(what, h.GetMemoryClockBoost(), h.GetDefaultMemoryClockBoost(), h.GetMemoryClockBoostMin(),
                        h.GetMemoryClockBoostMax());
        case QV_CONTROL_CORE_VOLTAGE:
            return Pick(what, h.GetGpuVoltage(), h.GetDefaultGpuVoltage(), h.GetGpuVoltageMin(), h.GetGpuVoltageMax());
        case QV_CONTROL_CORE_VOLTAGE_BOOST:
            return Pick(what, h.GetGpuVoltageBoost(), h.GetDefaultGpuVoltageBoost(), h.GetGpuVoltageBoostMin(),
                        h.GetGpuVoltageBoostMax());
        case QV_CONTROL_MEMORY_VOLTAGE:
            return Pick(what, h.GetMemoryVoltage(), h.GetDefaultMemoryVoltage(), h.GetMemoryVoltageMin(),
                        h.GetMemoryVoltageMax());
        case QV_CONTROL_MEMORY_VOLTAGE_BOOST:
            return Pick(what, h.GetMemoryVoltageBoost(), h.GetDefaultMemoryVoltageBoost(), h.GetMemoryVoltageBoostMin(),
                        h.GetMemoryVoltageBoostMax());
        case QV_CONTROL_AUX_VOLTAGE:
            return Pick(what, h.GetAuxVoltage(), h.GetDefaultAuxVoltage(), h.GetAuxVoltageMin(), h.GetAuxVoltageMax());
        case QV_CONTROL_AUX_VOLTAGE_BOOST:
            return Pick(what, h.GetAuxVoltageBoost(), h.GetDefaultAuxVoltageBoost(), h.GetAuxVoltageBoostMin(),
                        h.GetAuxVoltageBoostMax());
        case QV_CONTROL_AUX2_VOLTAGE:
            return Pick(what, h.GetAux2Voltage(), h.GetDefaultAux2Voltage(), h.GetAux2VoltageMin(),
                        h.GetAux2VoltageMax());
        case QV_CONTROL_AUX2_VOLTAGE_BOOST:
            return Pick(what, h.GetAux2VoltageBoost(), h.GetDefaultAux2VoltageBoost(), h.GetAux2VoltageBoostMin(),
                        h.GetAux2VoltageBoostMax());
        case QV_CONTROL_POWER_LIMIT:
            return Pick(what, h.GetPowerLimit(), h.GetDefaultPowerLimit(), h.GetPowerLimitMin(), h.GetPowerLimitMax());
        case QV_CONTROL_THERMAL_LIMIT:
            return Pick(what, h.GetThermalLimit(), h.GetDefaultThermalLimit(), h.GetThermalLimitMin(),
                        h.GetThermalLimitMax());
        case QV_CONTROL_PIXEL_CLOCK:
            // Pixel clock has no range getters on this path, so its minimum and maximum both come
            // back as 0.
            return Pick(what, h.GetPixelClock(), h.GetDefaultPixelClock(), 0, 0);
        // An unknown id yields 0 for every selector.
        default:
            return 0;
        }
    }
    // Any selector other than 0, 1 or 2 falls through to max, so 3 and, say, 7 both return the
    // maximum.
    static LONG Pick(int what, LONG cur, LONG def, LONG min, LONG max) {
        return what == 0 ? cur : what == 1 ? def : what == 2 ? min : max;
    }

    // As a reference, this member makes the adapter non-assignable and binds it to one CHAL for
    // its whole life.
    CHAL& m_hal;
};
