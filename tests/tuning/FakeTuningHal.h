/*
 * Fakes for the hardware layer, the model database with the profile store, and the apply host, all
 * driven through public fields that tests set beforehand and inspect afterwards. FakeTuningHal
 * keeps every control in one array indexed by control id: getters read it, and setters write
 * nPending there and append a line to log, so a later getter sees what was set. FakeTuningModel
 * turns texts from two maps into numbers, falling back to the default text. FakeApplyHost records
 * timer, start, refresh, save and republish calls in a log of its own, separate from the HAL's.
 */
#pragma once
// A recording hardware library and a model database for the tuning tests. Setters store the
// value (so getters read it back) and append a line to the call log.
#include "tuning/Tuner.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

// One control's state; a default-constructed control is unsupported, and bZeroAllowed is what
// IsAutoVoltageSupported reports for it.
struct FakeControl {
    bool bSupported = false;
    bool bZeroAllowed = false;
    LONG nPending = 0, nDefault = 0, nMin = 0, nMax = 0;
};

class FakeTuningHal : public CQuorvaneTuningHAL {
public:
    // Indexed by QUORVANE_CONTROL_ID and shared by every GPU index, since SelectGpu does not
    // switch to other values.
    FakeControl c[QV_CONTROL_COUNT];
    int gpuCount = 1;
    int selected = 0;
    bool similar = true;
    bool multiGpuEnabled = false;
    float ratio = 2.0f;
    bool prioritizeSupported = false;
    bool prioritize = false;
    bool fanSupported = false;
    int fanCount = 0;
    LONG fanSpeed[4] = {};
    // Fans start automatic, so GetFanSpeed returns 0 until a manual speed is set or fanSpeed is
    // filled in.
    bool fanAuto[4] = {true, true, true, true};
    LONG fanMin = 0, fanMax = 100;
    bool curveSupported = false;
    QV_VF_CURVE curve = {};
    bool affectedBySetClocks = false;
    bool appliedBySetClocks = false;
    // Read-back distortion: the hardware accepts at most this core clock (0: no limit).
    LONG coreClockCeiling = 0;
    std::vector<std::string> log;

    // Always leaves bZeroAllowed false; set c[id].bZeroAllowed afterwards to report auto voltage
    // support.
    void Supported(QUORVANE_CONTROL_ID id, LONG value, LONG def, LONG min, LONG max) {
        c[id] = {true, false, value, def, min, max};
    }
    // Joins the entries with single spaces, e.g. {"Power(90)", "Curve"} gives "Power(90) Curve";
    // an empty log gives "".
    std::string Log() const {
        std::string s;
        for (const std::string& l : log)
            s += (s.empty() ? "" : " ") + l;
        return s;
    }

    int GetGpuCount() override { return gpuCount; }
    // Always succeeds and only records the index that GetSelectedGpu returns.
    BOOL SelectGpu(int index) override {
        selected = index;
        return TRUE;
    }
    int GetSelectedGpu() override { return selected; }
    // One flag answers both questions, whichever index is asked.
    BOOL IsSimilarGpu(int) override { return similar; }
    BOOL HasSimilarGpus() override { return similar; }
    void EnableMultiGpuControl(BOOL enable) override { multiGpuEnabled = enable; }

    BOOL IsControlSupported(QUORVANE_CONTROL_ID id) override { return c[id].bSupported; }
    BOOL IsAutoVoltageSupported(QUORVANE_CONTROL_ID id) override { return c[id].bZeroAllowed; }
    LONG GetControlValue(QUORVANE_CONTROL_ID id) override { return c[id].nPending; }
    LONG GetControlDefault(QUORVANE_CONTROL_ID id) override { return c[id].nDefault; }
    LONG GetControlMin(QUORVANE_CONTROL_ID id) override { return c[id].nMin; }
    LONG GetControlMax(QUORVANE_CONTROL_ID id) override { return c[id].nMax; }
    DWORD GetGpuVoltageBoostUnits() override { return QV_UNIT_ABSOLUTE; }
    float GetShaderClockRatio() override { return ratio; }

    BOOL IsThermalPrioritizeSupported() override { return prioritizeSupported; }
    BOOL GetThermalPrioritize() override { return prioritize; }

    BOOL IsFanSpeedControlSupported() override { return fanSupported; }
    int GetFanCount() override { return fanCount; }
    LONG GetFanSpeed(int fan) override { return fanSpeed[fan]; }
    LONG GetFanSpeedMin(int) override { return fanMin; }
    LONG GetFanSpeedMax(int) override { return fanMax; }
    BOOL IsFanSpeedAuto(int fan) override { return fanAuto[fan]; }

    BOOL IsVoltageFrequencyCurveControlSupported() override { return curveSupported; }
    // Copies the stored curve even when unsupported, but then returns FALSE.
    BOOL GetVoltageFrequencyCurve(QV_VF_CURVE& out) override {
        out = curve;
        return curveSupported;
    }
    BOOL SetVoltageFrequencyCurve(const QV_VF_CURVE& in) override {
        curve = in;
        log.push_back("Curve");
        return TRUE;
    }
    bool fixedOffset = true; // what IsFixedFrequencyOffset says of any curve
    BOOL IsFixedFrequencyOffset(const QV_VF_CURVE&) override { return fixedOffset; }

    BOOL IsVoltageControlAffectedBySetClocks() override { return affectedBySetClocks; }
    BOOL IsVoltageControlAppliedBySetClocks() override { return appliedBySetClocks; }

    // Shared by the single-value setters: name is only the log label, e.g. Set("Power",
    // QV_CONTROL_POWER_LIMIT, 90) logs "Power(90)".
    BOOL Set(const char* name, QUORVANE_CONTROL_ID id, LONG v) {
        c[id].nPending = v;
        log.push_back(std::string(name) + "(" + std::to_string(v) + ")");
        return TRUE;
    }
    BOOL SetMultiGpuPowerLimit(LONG v) override { return Set("Power", QV_CONTROL_POWER_LIMIT, v); }
    // The low 16 bits become the thermal limit and the prioritize bit sets prioritize; the log
    // shows the whole packed word in decimal, not the limit alone.
    BOOL SetMultiGpuThermalLimit(DWORD v) override {
        log.push_back("Thermal(" + std::to_string(v) + ")");
        c[QV_CONTROL_THERMAL_LIMIT].nPending = (LONG)(v & 0xFFFF);
        prioritize = (v & QV_THERMAL_PRIORITIZE_BIT) != 0;
        return TRUE;
    }
    // Both core voltage setters write the same control and differ only in their log label.
    BOOL SetMultiGpuVoltage(DWORD v) override { return Set("MultiGpuVoltage", QV_CONTROL_CORE_VOLTAGE, (LONG)v); }
    BOOL SetGpuVoltage(DWORD v) override { return Set("GpuVoltage", QV_CONTROL_CORE_VOLTAGE, (LONG)v); }
    BOOL SetMultiGpuVoltageBoost(LONG v) override { return Set("VoltageBoost", QV_CONTROL_CORE_VOLTAGE_BOOST, v); }
    BOOL SetMultiGpuMemoryVoltage(DWORD v) override { return Set("MemVoltage", QV_CONTROL_MEMORY_VOLTAGE, (LONG)v); }
    BOOL SetMultiGpuMemoryVoltageBoost(LONG v) override {
        return Set("MemVoltageBoost", QV_CONTROL_MEMORY_VOLTAGE_BOOST, v);
    }
    BOOL SetMultiGpuAuxVoltage(DWORD v) override { return Set("AuxVoltage", QV_CONTROL_AUX_VOLTAGE, (LONG)v); }
    BOOL SetMultiGpuAuxVoltageBoost(LONG v) override { return Set("AuxVoltageBoost", QV_CONTROL_AUX_VOLTAGE_BOOST, v); }
    BOOL SetMultiGpuAux2Voltage(DWORD v) override { return Set("Aux2Voltage", QV_CONTROL_AUX2_VOLTAGE, (LONG)v); }
    BOOL SetMultiGpuAux2VoltageBoost(LONG v) override {
        return Set("Aux2VoltageBoost", QV_CONTROL_AUX2_VOLTAGE_BOOST, v);
    }
    // A zero clock leaves that control as it was. When coreClockCeiling is nonzero the stored core
    // clock is clipped, e.g. ceiling 1800 and core 1900 store 1800, while the log still shows
    // 1900; allDefault appears only in the log, as 0 or 1.
    BOOL SetMultiGpuClocks(DWORD core, DWORD shader, DWORD memory, BOOL allDefault) override {
        LONG accepted = coreClockCeiling && (LONG)core > coreClockCeiling ? coreClockCeiling : (LONG)core;
        if (core)
            c[QV_CONTROL_CORE_CLOCK].nPending = accepted;
        if (shader)
            c[QV_CONTROL_SHADER_CLOCK].nPending = (LONG)shader;
        if (memory)
            c[QV_CONTROL_MEMORY_CLOCK].nPending = (LONG)memory;
        log.push_back("Clocks(" + std::to_string(core) + "," + std::to_string(shader) + "," + std::to_string(memory) +
                      "," + std::to_string(allDefault) + ")");
        return TRUE;
    }
    // Unlike SetMultiGpuClocks, both values are stored even when zero.
    BOOL SetMultiGpuClockBoost(LONG core, LONG memory) override {
        c[QV_CONTROL_CORE_CLOCK_BOOST].nPending = core;
        c[QV_CONTROL_MEMORY_CLOCK_BOOST].nPending = memory;
        log.push_back("ClockBoost(" + std::to_string(core) + "," + std::to_string(memory) + ")");
        return TRUE;
    }
    // An automatic call keeps the last manual speed stored, but the log always shows the speed
    // argument.
    BOOL SetMultiGpuFanSpeed(int fan, BOOL automatic, DWORD speed) override {
        fanAuto[fan] = automatic;
        if (!automatic)
            fanSpeed[fan] = (LONG)speed;
        log.push_back("Fan(" + std::to_string(fan) + "," + std::to_string(automatic) + "," + std::to_string(speed) +
                      ")");
        return TRUE;
    }
};

// Model database and profile file: texts by key, numbers parsed like the settings files do
// (decimal or "h" hexadecimal, "-" sign, "%" of a base in unsigned 32-bit arithmetic).
class FakeTuningModel : public CQuorvaneTuningModel {
public:
    std::map<std::string, std::string> model;
    std::map<std::string, std::string> profile; // "Section/Key"

    // Strips the sign first, then '%', then 'h', so "-10%" and "20h%" parse; a trailing character
    // outside these, as in "12x", fails the *end check. Examples: "50%" with base 200 gives 100;
    // "-5" wraps to 0xFFFFFFFB; "h" alone leaves nothing and fails.
    static bool Parse(const std::string& text, DWORD base, DWORD& out) {
        std::string t = text;
        bool neg = !t.empty() && t[0] == '-';
        if (neg)
            t.erase(0, 1);
        bool percent = !t.empty() && t.back() == '%';
        if (percent)
            t.pop_back();
        bool hex = !t.empty() && (t.back() == 'h' || t.back() == 'H');
        if (hex)
            t.pop_back();
        if (t.empty())
            return false;
        char* end = nullptr;
        DWORD v = (DWORD)strtoul(t.c_str(), &end, hex ? 16 : 10);
        if (*end)
            return false;
        if (percent)
            v = v * base / 100;
        out = neg ? (DWORD)(0u - v) : v;
        return true;
    }
    // Falls back to parsing def when text fails, and to 0 when both fail; the cast turns large
    // unsigned results into negative ints, e.g. 0xFFFFFFFF into -1.
    static int Value(const std::string& text, const char* def, DWORD base) {
        DWORD v = 0;
        if (!Parse(text, base, v) && !Parse(def, base, v))
            return 0;
        return (int)v;
    }
    int GetModelInt(LPCSTR key, LPCSTR def, DWORD base) override {
        auto it = model.find(key);
        return Value(it == model.end() ? def : it->second, def, base);
    }
    // Looked up as "Section/Key"; base 0 makes any percent value 0.
    int GetProfileValueInt(LPCSTR section, LPCSTR key, LPCSTR def) override {
        auto it = profile.find(std::string(section) + "/" + key);
        return Value(it == profile.end() ? def : it->second, def, 0);
    }
};

class FakeApplyHost : public CQuorvaneApplyHost {
public:
    // Starts true, so the first StopMonitoringTimer reports a running timer.
    bool timerRunning = true;
    std::vector<std::string> log;
    // Returns the state before stopping, so a second stop without a start returns FALSE.
    BOOL StopMonitoringTimer() override {
        log.push_back("StopTimer");
        bool was = timerRunning;
        timerRunning = false;
        return was;
    }
    void StartMonitoringTimer() override {
        log.push_back("StartTimer");
        timerRunning = true;
    }
    // Replaces every "%AB%" with a fixed executable path and leaves other text as it is; the
    // replacement holds no "%AB%", so the loop ends.
    std::string ExpandPathMacros(const std::string& text) override {
        std::string s = text;
        for (size_t p; (p = s.find("%AB%")) != std::string::npos;)
            s.replace(p, 4, "C:\\Q\\Quorvane.exe");
        return s;
    }
    // Only logs path, arguments and priority joined by '|'; nothing is launched.
    void StartExternalApplication(const std::string& path, const std::string& args, int priority) override {
        log.push_back("Start(" + path + "|" + args + "|" + std::to_string(priority) + ")");
    }
    void RefreshControls() override { log.push_back("Refresh"); }
    void SaveWindowSettings() override { log.push_back("SaveSettings"); }
    void RepublishSharedMemory() override { log.push_back("Republish"); }
};
