/*
 * Reads and writes the emulator file, a text description of emulated GPUs and the settings applied
 * to them. Parse splits the text into case-insensitive sections, checks the [Emulator] header and
 * builds one CGpuEmulation per [GPUn] section through ParseGpu. ParseGpu reads the description
 * keys, normalizes them, constructs the emulation, then replays the State.* keys through its
 * setters, so stored values are clamped as live changes would be. Format writes the same keys from
 * existing emulations, and Load and Save add file access through PelharPlatform. Any error fails
 * the whole file and leaves the output vector empty.
 */
#include "GpuEmulation.h"
#include "HAL.h"
#include "PelharPlatform.h"

#include "Hex.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Emulator file: INI-like text. [Emulator] holds Format=1 and GpuCount; [GPUn] sections describe
// the cards (keys in Format()). Keys are case-insensitive, ';' and '#' start comments, numbers
// are decimal or hexadecimal with a trailing "h" or a leading "0x".

namespace {
// 4 MiB cap, used both for Load's read and for Parse's input.
const size_t kMaxFileBytes = 4u << 20;
const int kMaxGpus = 16;

// values serves lookups by lower-case key, where a repeated key keeps its last value. ordered
// keeps every line with its original spelling, which the Property.* names need.
struct SECTION {
    std::map<std::string, std::string> values;                // lower-case key -> value
    std::vector<std::pair<std::string, std::string>> ordered; // original keys, for properties
};

std::string Lower(std::string s) {
    for (char& c : s)
        c = (char)tolower((unsigned char)c);
    return s;
}

std::string Trim(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && isspace((unsigned char)s[a]))
        a++;
    while (b > a && isspace((unsigned char)s[b - 1]))
        b--;
    return s.substr(a, b - a);
}

// Every piece is trimmed. "a,,b" gives "a", "" and "b", and empty input gives one empty piece, so
// callers that allow blanks skip empty items.
std::vector<std::string> Split(const std::string& s, char sep) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        size_t pos = s.find(sep, start);
        out.push_back(Trim(s.substr(start, pos == std::string::npos ? std::string::npos : pos - start)));
        if (pos == std::string::npos)
            break;
        start = pos + 1;
    }
    return out;
}

// Accepts decimal, an "h" suffix or a "0x" prefix, with an optional leading '-'. Digits valued at
// or above the base are rejected. The check after each digit stops magnitudes above FFFFFFFFh
// early, so v never overflows.
bool ParseLong(const std::string& text, LONG& out) {
    std::string s = Trim(text);
    if (s.empty())
        return false;
    bool neg = false;
    size_t i = 0;
    if (s[0] == '-') {
        neg = true;
        i = 1;
    }
    int base = 10;
    size_t end = s.size();
    if (end > i + 1 && (s[end - 1] == 'h' || s[end - 1] == 'H')) {
        base = 16;
        end--;
    } else if (end > i + 2 && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i >= end)
        return false;
    long long v = 0;
    for (; i < end; i++) {
        int d = HexDigitValue(s[i]);
        if (d < 0 || d >= base)
            return false;
        v = v * base + d;
        if (v > 0xFFFFFFFFLL)
            return false;
    }
    if (neg)
        v = -v;
    // Rejects negatives below the LONG range, for example "-80000001h".
    if (v < -2147483648LL)
        return false;
    // Unsigned 32-bit values (register contents) travel through LONG bit for bit.
    out = (LONG)(DWORD)(v & 0xFFFFFFFFLL);
    if (v >= 0 && v <= 0x7FFFFFFF)
        out = (LONG)v;
    return true;
}

// strtod must use the whole string. Infinities, NaN, range errors and magnitudes above 1e9 fail,
// so "1e3" passes as 1000 and "1e10" is rejected.
bool ParseFloat(const std::string& text, float& out) {
    std::string s = Trim(text);
    if (s.empty() || s.size() > 64)
        return false;
    char* end = nullptr;
    errno = 0;
    double v = strtod(s.c_str(), &end);
    if (*end || errno || !std::isfinite(v) || std::fabs(v) > 1e9)
        return false;
    out = (float)v;
    return true;
}

// Wraps one section and the caller's error string. Every getter leaves its output untouched when
// the key is absent, so the value the caller starts with is the default. A present but unparsable
// key sets the error and returns false.
class CReader {
public:
    CReader(const SECTION& s, std::string& error) : m_s(s), m_error(error) {}
    bool Has(const char* key) const { return m_s.values.count(Lower(key)) != 0; }
    std::string Str(const char* key, const char* def = "") const {
        auto it = m_s.values.find(Lower(key));
        return it == m_s.values.end() ? def : it->second;
    }
    // A present key must parse: a typo must not silently become a default.
    bool Long(const char* key, LONG& out) {
        if (!Has(key))
            return true;
        if (ParseLong(Str(key), out))
            return true;
        m_error = std::string("bad number in ") + key;
        return false;
    }
    // Goes through LONG, so "-1" and "FFFFFFFFh" both yield FFFFFFFFh.
    bool Dword(const char* key, DWORD& out) {
        LONG v = (LONG)out;
        if (!Long(key, v))
            return false;
        out = (DWORD)v;
        return true;
    }
    // Any non-zero number, such as "2", becomes TRUE.
    bool Bool(const char* key, BOOL& out) {
        LONG v = out;
        if (!Long(key, v))
            return false;
        out = v ? TRUE : FALSE;
        return true;
    }
    bool Float(const char* key, float& out) {
        if (!Has(key))
            return true;
        if (ParseFloat(Str(key), out))
            return true;
        m_error = std::string("bad number in ") + key;
        return false;
    }
    // "min,max,default": presence means the control exists.
    bool Range(const char* key, GPU_EMULATION_RANGE& r) {
        if (!Has(key))
            return true;
        std::vector<std::string> f = Split(Str(key), ',');
        if (f.size() != 3 || !ParseLong(f[0], r.nMin) || !ParseLong(f[1], r.nMax) || !ParseLong(f[2], r.nDefault)) {
            m_error = std::string("bad range in ") + key + " (min,max,default)";
            return false;
        }
        r.bSupported = TRUE;
        return true;
    }
    const SECTION& Section() const { return m_s; }

private:
    const SECTION& m_s;
    std::string& m_error;
};

// The order is the index of the voltage arrays. Each name also serves with the suffixes Auto,
// Boost and BoostUnits, as State.<name>, and as a sensor name in Sensors.
const char* kRails[GPU_VOLTAGE_COUNT] = {"CoreVoltage", "MemoryVoltage", "AuxVoltage", "Aux2Voltage"};

struct SENSOR_NAME {
    const char* name;
    BOOL GPU_EMULATION_DESC::*member;
};
// Pointers to members let ParseGpu and Format share one list of sensor names and flags.
const SENSOR_NAME kSensors[] = {
    {"PcbTemperature", &GPU_EMULATION_DESC::bPcbTemperature},
    {"MemTemperature", &GPU_EMULATION_DESC::bMemTemperature},
    {"VrmTemperature", &GPU_EMULATION_DESC::bVrmTemperature},
    {"GpuUsage", &GPU_EMULATION_DESC::bGpuUsage},
    {"FbUsage", &GPU_EMULATION_DESC::bFbUsage},
    {"VidUsage", &GPU_EMULATION_DESC::bVidUsage},
    {"BusUsage", &GPU_EMULATION_DESC::bBusUsage},
    {"MemoryUsage", &GPU_EMULATION_DESC::bVideomemoryUsage},
    {"CoreClock", &GPU_EMULATION_DESC::bCoreClockSensor},
    {"ShaderClock", &GPU_EMULATION_DESC::bShaderClockSensor},
    {"MemoryClock", &GPU_EMULATION_DESC::bMemoryClockSensor},
    {"RelPower", &GPU_EMULATION_DESC::bRelPower},
    {"Power", &GPU_EMULATION_DESC::bPower},
};

// Returns false with error set at the first bad key. Keys that are absent keep the values a
// freshly constructed GPU_EMULATION_DESC holds.
bool ParseGpu(const SECTION& section, CGpuEmulation& out, std::string& error) {
    CReader r(section, error);
    GPU_EMULATION_DESC d;
    d.identifier = r.Str("Identifier");
    d.desc = r.Str("Desc");
    d.descShort = r.Str("DescShort");
    d.family = r.Str("Family");
    d.driver = r.Str("Driver");
    d.driverBranch = r.Str("DriverBranch");
    d.bios = r.Str("BIOS");
    d.memoryType = r.Str("MemoryType");
    d.memoryVendor = r.Str("MemoryVendor");
    // The || chain stops at the first failing key; CReader has already written its error.
    if (!r.Dword("MemorySize", d.dwMemoryMB) || !r.Range("CoreClock", d.coreClock) ||
        !r.Range("ShaderClock", d.shaderClock) || !r.Range("MemoryClock", d.memoryClock) ||
        !r.Range("CoreClockBoost", d.coreClockBoost) || !r.Range("MemoryClockBoost", d.memoryClockBoost) ||
        !r.Float("ShaderClockRatio", d.fShaderClockRatio) || !r.Range("PowerLimit", d.powerLimit) ||
        !r.Range("ThermalLimit", d.thermalLimit) || !r.Bool("ThermalPrioritize", d.bThermalPrioritize) ||
        !r.Bool("VoltageAppliedBySetClocks", d.bVoltageAppliedBySetClocks) ||
        !r.Bool("VoltageAffectedBySetClocks", d.bVoltageAffectedBySetClocks) ||
        !r.Dword("BaseCoreClock", d.dwBaseCoreClock) || !r.Dword("IdleCoreClock", d.dwIdleCoreClock) ||
        !r.Dword("IdleMemoryClock", d.dwIdleMemoryClock) || !r.Dword("BaseMemoryClock", d.dwBaseMemoryClock) ||
        !r.Dword("IdleVoltage", d.dwIdleVoltage) || !r.Dword("LoadVoltage", d.dwLoadVoltage) ||
        !r.Dword("MaxVoltage", d.dwMaxVoltage) || !r.Dword("ReportedMemoryVoltage", d.dwMemoryVoltage) ||
        !r.Dword("ReportedAuxVoltage", d.dwAuxVoltage) || !r.Dword("ReportedAux2Voltage", d.dwAux2Voltage) ||
        !r.Bool("FirmwareFanCurve", d.bFirmwareFanCurve) || !r.Float("BoardPower", d.fBoardPower) ||
        !r.Float("IdlePower", d.fIdlePower) || !r.Float("Ambient", d.fAmbient) ||
        !r.Float("ThermalTimeConstant", d.fTimeConstant) || !r.Float("MaxTemperature", d.fMaxTemperature) ||
        !r.Dword("LoadPatternStep", d.dwLoadStepMs) || !r.Dword("I2CBuses", d.dwI2CBusCount) ||
        !r.Bool("Accessible", d.bAccessible) || !r.Dword("XbarClockRatio", d.dwXbarClockRatio) ||
        !r.Dword("SysClockRatio", d.dwSysClockRatio))
        return false;
    // For rail 0 the keys are CoreVoltage, CoreVoltageAuto, CoreVoltageBoost and
    // CoreVoltageBoostUnits.
    for (int i = 0; i < GPU_VOLTAGE_COUNT; i++) {
        std::string k = kRails[i];
        if (!r.Range(k.c_str(), d.voltage[i]) || !r.Bool((k + "Auto").c_str(), d.bAutoVoltage[i]) ||
            !r.Range((k + "Boost").c_str(), d.voltageBoost[i]) ||
            !r.Dword((k + "BoostUnits").c_str(), d.dwVoltageBoostUnits[i]))
            return false;
    }
    // Exactly two numbers; by the error text, the first applies at full fan and the second with
    // fans stopped.
    if (r.Has("ThermalResistance")) {
        std::vector<std::string> f = Split(r.Str("ThermalResistance"), ',');
        if (f.size() != 2 || !ParseFloat(f[0], d.fThermalResistanceMin) || !ParseFloat(f[1], d.fThermalResistanceMax)) {
            error = "bad ThermalResistance (at full fan, with fans stopped)";
            return false;
        }
    }
    // Points are numbered from 0, and the first missing number ends the list, so later points
    // after a gap are ignored. At most VF_CURVE_MAX_POINTS + 1 are read.
    for (int i = 0; i < VF_CURVE_MAX_POINTS + 1; i++) {
        std::string key = "CurvePoint" + std::to_string(i);
        if (!r.Has(key.c_str()))
            break;
        std::vector<std::string> f = Split(r.Str(key.c_str()), ',');
        VOLTAGE_FREQUENCY_CURVE_POINT p = {};
        if (f.size() != 2 || !ParseFloat(f[0], p.fVoltage) || !ParseFloat(f[1], p.fFrequency)) {
            error = "bad " + key + " (voltage mV, frequency MHz)";
            return false;
        }
        d.curve.push_back(p);
    }
    LONG fans = 0;
    if (!r.Long("Fans", fans))
        return false;
    // Fans defaults to 0 when absent, giving a card with no fans.
    if (fans < 0 || fans > GPU_EMULATION_MAX_FANS) {
        error = "Fans must be 0..4";
        return false;
    }
    for (LONG i = 0; i < fans; i++) {
        GPU_EMULATION_FAN f;
        std::string key = "Fan" + std::to_string(i);
        // A missing FanN keeps the GPU_EMULATION_FAN defaults. Fields not given keep the defaults
        // already placed in n, so "Fan0=0,100,3000" sets min, max and max RPM only. Negative
        // fields are rejected.
        if (r.Has(key.c_str())) {
            std::vector<std::string> v = Split(r.Str(key.c_str()), ',');
            LONG n[6] = {(LONG)f.dwMin, (LONG)f.dwMax, (LONG)f.dwMaxRPM, f.bControl, f.bAutoSupported, f.bRPMReporting};
            if (v.size() < 3 || v.size() > 6) {
                error = "bad " + key + " (min,max,max RPM[,control,auto,tachometer])";
                return false;
            }
            for (size_t j = 0; j < v.size(); j++)
                if (!ParseLong(v[j], n[j]) || n[j] < 0) {
                    error = "bad " + key;
                    return false;
                }
            f.dwMin = (DWORD)n[0];
            f.dwMax = (DWORD)n[1];
            f.dwMaxRPM = (DWORD)n[2];
            f.bControl = n[3] != 0;
            f.bAutoSupported = n[4] != 0;
            f.bRPMReporting = n[5] != 0;
        }
        d.fans.push_back(f);
    }
    // A present Sensors key clears the GPU temperature count and every flag in kSensors, then each
    // listed name switches its flag on. Example: "GpuTemperature:2,Power,CoreVoltage". Empty items
    // from stray commas are skipped, and Split always yields at least one piece, so nv[0] exists.
    if (r.Has("Sensors")) {
        d.nGpuTemperatureSensors = 0;
        for (const SENSOR_NAME& s : kSensors)
            d.*s.member = FALSE;
        for (const std::string& item : Split(r.Str("Sensors"), ',')) {
            if (item.empty())
                continue;
            std::vector<std::string> nv = Split(item, ':');
            std::string name = Lower(nv[0]);
            bool known = false;
            if (name == "gputemperature") {
                LONG n = 1;
                // A bare "GpuTemperature" means one sensor. An unparsable count becomes -1 so that
                // the range check below rejects it.
                if (nv.size() > 1 && !ParseLong(nv[1], n))
                    n = -1;
                if (n < 0 || n > GPU_EMULATION_MAX_TEMP_SENSORS) {
                    error = "bad GpuTemperature sensor count";
                    return false;
                }
                d.nGpuTemperatureSensors = n;
                known = true;
            }
            for (const SENSOR_NAME& s : kSensors)
                if (name == Lower(s.name)) {
                    d.*s.member = TRUE;
                    known = true;
                }
            for (int i = 0; i < GPU_VOLTAGE_COUNT; i++)
                if (name == Lower(kRails[i])) {
                    d.bVoltageSensor[i] = TRUE;
                    known = true;
                }
            if (!known) {
                error = "unknown sensor " + nv[0];
                return false;
            }
        }
    }
    // Each number is a bit index from 0 to 31, ORed into dwPerfLimits; "0,2" adds 5.
    if (r.Has("PerfLimits")) {
        for (const std::string& item : Split(r.Str("PerfLimits"), ',')) {
            LONG n;
            if (item.empty())
                continue;
            if (!ParseLong(item, n) || n < 0 || n > 31) {
                error = "bad PerfLimits";
                return false;
            }
            d.dwPerfLimits |= 1u << n;
        }
    }
    // A percentage; values outside 0 to 100 fail the file.
    if (r.Has("LoadFrom3DApplication")) {
        LONG percent;
        if (!ParseLong(r.Str("LoadFrom3DApplication"), percent) || percent < 0 || percent > 100) {
            error = "bad LoadFrom3DApplication";
            return false;
        }
        d.nLoadFrom3DApplication = (int)percent;
    }
    // Start and length in milliseconds, neither negative.
    if (r.Has("LostTime")) {
        std::vector<std::string> f = Split(r.Str("LostTime"), ',');
        LONG at = 0, span = 0;
        if (f.size() != 2 || !ParseLong(f[0], at) || !ParseLong(f[1], span) || at < 0 || span < 0) {
            error = "bad LostTime (from ms, for ms)";
            return false;
        }
        d.dwLostAtMs = (DWORD)at;
        d.dwLostForMs = (DWORD)span;
    }
    // Every item must parse, so an empty item fails. The list stops growing once it holds more
    // than 4096 entries, keeping 4097 at most.
    if (r.Has("LoadPattern")) {
        for (const std::string& item : Split(r.Str("LoadPattern"), ',')) {
            LONG n;
            if (!ParseLong(item, n)) {
                error = "bad LoadPattern";
                return false;
            }
            d.loadPattern.push_back((int)n);
            if (d.loadPattern.size() > 4096)
                break;
        }
    }
    // Up to 64 devices numbered from 0, each "bus,device" with both in 0 to 255, for example
    // "I2CDevice0=1,50h". A gap ends the list.
    for (int i = 0; i < 64; i++) {
        std::string key = "I2CDevice" + std::to_string(i);
        if (!r.Has(key.c_str()))
            break;
        std::vector<std::string> f = Split(r.Str(key.c_str()), ',');
        LONG bus, dev;
        if (f.size() != 2 || !ParseLong(f[0], bus) || !ParseLong(f[1], dev) || bus < 0 || bus > 255 || dev < 0 ||
            dev > 255) {
            error = "bad " + key + " (bus,device)";
            return false;
        }
        GPU_EMULATION_I2C_DEVICE dv;
        dv.nBus = (BYTE)bus;
        dv.nDevice = (BYTE)dev;
        // Rows are keyed I2CDevice0.Offset00 to .OffsetF0, each with up to sixteen bytes separated
        // by spaces. Missing rows keep the image's initial contents.
        for (int line = 0; line < 16; line++) {
            char lk[64];
            snprintf(lk, sizeof(lk), "%s.Offset%02X", key.c_str(), line * 16);
            if (!r.Has(lk))
                continue;
            std::vector<std::string> bytes = Split(r.Str(lk), ' ');
            int at = 0;
            for (const std::string& b : bytes) {
                if (b.empty())
                    continue;
                LONG v;
                // Every token is hexadecimal: "7" is read as "7h", "FF" gives 255, and three-digit
                // tokens are rejected.
                if (at >= 16 || b.size() > 2 || !ParseLong(b + "h", v)) {
                    error = std::string("bad ") + lk + " (sixteen hex bytes)";
                    return false;
                }
                dv.image[line * 16 + at++] = (BYTE)v;
            }
        }
        d.i2cDevices.push_back(dv);
    }
    // Up to 4096 registers numbered from 0. Offsets are rounded down to a multiple of 4, so 1003h
    // stores at 1000h, and a later entry for the same dword overwrites an earlier one.
    for (int i = 0; i < 4096; i++) {
        std::string key = "Register" + std::to_string(i);
        if (!r.Has(key.c_str()))
            break;
        std::vector<std::string> f = Split(r.Str(key.c_str()), ',');
        LONG off, val;
        if (f.size() != 2 || !ParseLong(f[0], off) || !ParseLong(f[1], val)) {
            error = "bad " + key + " (offset,value)";
            return false;
        }
        d.registers[(DWORD)off & ~3u] = (DWORD)val;
    }
    // The prefix is matched case-insensitively, but the name keeps its original case from ordered.
    // "property.Vendor=X" stores X under "Vendor". A bare "Property." is skipped.
    for (const auto& kv : section.ordered)
        if (Lower(kv.first).rfind("property.", 0) == 0 && kv.first.size() > 9)
            d.properties[kv.first.substr(9)] = kv.second;

    // Normalize's message becomes the file's error.
    if (!CGpuEmulation::Normalize(d, &error))
        return false;
    out = CGpuEmulation(d);

    // State: what was applied when the file was built. Missing keys keep the defaults; values are
    // clamped by the setters as if applied now.
    GPU_EMULATION_SETTINGS s = out.Settings();
    LONG v;
    float temperature = HAL_NO_VALUE;
    CGpuEmulation& g = out;
    // Returns false both for an absent key and for a bad one. A bad key only records the error, so
    // the replay continues and the check after the fans fails the file.
    auto state = [&](const char* key, LONG& dst) -> bool {
        std::string k = std::string("State.") + key;
        if (!r.Has(k.c_str()))
            return false;
        if (!ParseLong(r.Str(k.c_str()), dst)) {
            error = "bad " + k;
            return false;
        }
        return true;
    };
    bool ok = true;
    if (state("ClockLimitsExtended", v))
        g.SetClockLimitsExtended(v != 0);
    LONG core = 0, shader = 0, mem = 0;
    // Every key is looked at (a bad one must fail the file), hence no short-circuit.
    bool hasCore = state("CoreClock", core);
    bool hasShader = state("ShaderClock", shader);
    bool hasMemory = state("MemoryClock", mem);
    // Clocks left out are passed as 0, and negative values are raised to 0.
    if (hasCore || hasShader || hasMemory)
        g.SetClocks((DWORD)std::max<LONG>(core, 0), (DWORD)std::max<LONG>(shader, 0), (DWORD)std::max<LONG>(mem, 0),
                    FALSE);
    // Each boost starts from the current value, so giving only one key leaves the other unchanged.
    LONG coreBoost = g.GetCoreClockBoost(), memBoost = s.nMemoryClockBoost;
    bool hasCoreBoost = state("CoreClockBoost", coreBoost);
    bool hasMemoryBoost = state("MemoryClockBoost", memBoost);
    if (hasCoreBoost || hasMemoryBoost)
        g.SetClockBoost(coreBoost, memBoost);
    // Applies only when the description has a curve. The offsets must cover every point exactly.
    // Flags, locked point and tuple flags are optional. Tuples are numbered from 0 and read until
    // the first gap. Their count becomes the last index plus one, or keeps the settings' count
    // when none is given. SetCurve refusing the result fails the file.
    if (g.Desc().bCurve && r.Has("State.CurveOffsets")) {
        VOLTAGE_FREQUENCY_CURVE_DESC c = g.Settings().curve;
        std::vector<std::string> f = Split(r.Str("State.CurveOffsets"), ',');
        if (f.size() != c.dwPointCount) {
            error = "State.CurveOffsets needs one offset per curve point";
            return false;
        }
        for (size_t i = 0; i < f.size(); i++)
            if (!ParseFloat(f[i], c.points[i].fFrequencyOffset)) {
                error = "bad State.CurveOffsets";
                return false;
            }
        LONG flags = 0, lock = 0;
        if (state("CurveFlags", flags))
            c.dwFlags = (DWORD)flags;
        if (state("CurveLockedPoint", lock))
            c.dwLockedPoint = (DWORD)lock;
        LONG tupleFlags = 0;
        if (state("CurveTupleFlags", tupleFlags))
            c.dwTupleFlags = (DWORD)tupleFlags;
        // Pass 0 reads PowerTuple keys and pass 1 ThermalTuple keys. Each is
        // "threshold,flags,frequency offset,hysteresis".
        for (int table = 0; table < 2; table++) {
            DWORD& count = table ? c.dwThermalTupleCount : c.dwPowerTupleCount;
            VOLTAGE_FREQUENCY_CURVE_TUPLE* t = table ? c.thermalTuples : c.powerTuples;
            for (int i = 0; i < VF_CURVE_MAX_TUPLES; i++) {
                std::string key = std::string("State.") + (table ? "ThermalTuple" : "PowerTuple") + std::to_string(i);
                if (!r.Has(key.c_str()))
                    break;
                std::vector<std::string> tf = Split(r.Str(key.c_str()), ',');
                LONG fl, hy;
                if (tf.size() != 4 || !ParseFloat(tf[0], t[i].fThreshold) || !ParseLong(tf[1], fl) ||
                    !ParseFloat(tf[2], t[i].fFrequencyOffset) || !ParseLong(tf[3], hy)) {
                    error = "bad " + key;
                    return false;
                }
                t[i].dwFlags = (DWORD)fl;
                t[i].dwHysteresis = (DWORD)hy;
                count = (DWORD)i + 1;
            }
        }
        if (!g.SetCurve(c)) {
            error = "State.CurveOffsets do not fit the curve";
            return false;
        }
    }
    for (int i = 0; i < GPU_VOLTAGE_COUNT; i++) {
        // A negative voltage is passed as 0. Boosts are passed signed.
        if (state(kRails[i], v))
            g.SetVoltage(i, (DWORD)std::max<LONG>(v, 0));
        if (state((std::string(kRails[i]) + "Boost").c_str(), v))
            g.SetVoltageBoost(i, v);
    }
    if (state("PowerLimit", v))
        g.SetPowerLimit(v);
    // Both start from the current settings, so giving only ThermalLimit keeps the prioritize flag,
    // and the reverse.
    LONG prio = g.Settings().bThermalPrioritize;
    LONG thermal = g.Settings().nThermalLimit;
    bool hasThermal = state("ThermalLimit", thermal);
    bool hasPrioritize = state("ThermalPrioritize", prio);
    if (hasThermal || hasPrioritize)
        g.SetThermalLimit(thermal, prio != 0);
    // "State.Fan0=1,60": the manual speed is applied first, then a non-zero first field switches
    // the fan to automatic. Negative speeds fail.
    for (size_t i = 0; i < g.Desc().fans.size(); i++) {
        std::string key = "State.Fan" + std::to_string(i);
        if (!r.Has(key.c_str()))
            continue;
        std::vector<std::string> f = Split(r.Str(key.c_str()), ',');
        LONG isAuto, speed;
        if (f.size() != 2 || !ParseLong(f[0], isAuto) || !ParseLong(f[1], speed) || speed < 0) {
            error = "bad " + key + " (automatic,speed)";
            return false;
        }
        g.SetFanSpeed((int)i, FALSE, (DWORD)speed);
        if (isAuto)
            g.SetFanSpeed((int)i, TRUE, 0);
    }
    // Stays HAL_NO_VALUE when the key is absent.
    if (r.Has("State.Temperature") && !ParseFloat(r.Str("State.Temperature"), temperature)) {
        error = "bad State.Temperature";
        return false;
    }
    // Catches a bad State.* key that the state lambda reported without stopping the replay.
    if (!error.empty())
        return false;
    // Hands the replayed settings and the temperature to the emulation in one call.
    g.RestoreState(g.Settings(), temperature);
    return ok;
}

void Put(std::string& out, const char* key, const std::string& value) {
    out += key;
    out += '=';
    out += value;
    // CRLF line ends; Parse's Trim removes the carriage return again.
    out += "\r\n";
}
std::string Num(LONG v) {
    return std::to_string(v);
}
// Comma-separated list building.
void Append(std::string& list, const std::string& item) {
    if (!list.empty())
        list += ',';
    list += item;
}
// Nine significant digits are enough to give back the same float when read.
std::string Flt(float v) {
    char b[48];
    snprintf(b, sizeof(b), "%.9g", (double)v);
    return b;
}
// Example: 1000h is written as "00001000h", which ParseLong reads back through the "h" suffix.
std::string Hex(DWORD v) {
    char b[16];
    snprintf(b, sizeof(b), "%08Xh", (unsigned)v);
    return b;
}
// Only supported ranges are written, since ParseGpu marks a range supported by its mere presence.
void PutRange(std::string& out, const char* key, const GPU_EMULATION_RANGE& r) {
    if (r.bSupported)
        Put(out, key, Num(r.nMin) + "," + Num(r.nMax) + "," + Num(r.nDefault));
}
} // namespace

// Lines end at '\n', and Trim removes the '\r'. A header must end in ']'. Any other non-comment
// line must be key=value with a non-empty key inside a section. A repeated section name merges
// into the same section. Errors name the 1-based line, or take a form such as "[GPU1] bad number
// in MemorySize".
BOOL CGpuEmulatorFile::Parse(const char* lpText, size_t nLength, std::vector<CGpuEmulation>& gpus,
                             std::string* lpError) {
    gpus.clear();
    std::string error;
    auto fail = [&](const std::string& why) {
        gpus.clear();
        if (lpError)
            *lpError = why;
        return FALSE;
    };
    // A null pointer or more than kMaxFileBytes fails before any scanning.
    if (!lpText || nLength > kMaxFileBytes)
        return fail("not an emulator file");
    std::map<std::string, SECTION> sections;
    SECTION* current = nullptr;
    size_t pos = 0;
    int lineNo = 0;
    while (pos < nLength) {
        size_t eol = pos;
        while (eol < nLength && lpText[eol] != '\n')
            eol++;
        std::string line = Trim(std::string(lpText + pos, eol - pos));
        pos = eol + 1;
        lineNo++;
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        // Rejects NUL bytes, which would cut keys and values when they are later used as C
        // strings.
        if (line.find('\0') != std::string::npos)
            return fail("binary data at line " + std::to_string(lineNo));
        if (line[0] == '[') {
            if (line.back() != ']')
                return fail("bad section at line " + std::to_string(lineNo));
            current = &sections[Lower(Trim(line.substr(1, line.size() - 2)))];
            continue;
        }
        size_t eq = line.find('=');
        if (!current || eq == std::string::npos || eq == 0)
            return fail("line " + std::to_string(lineNo) + " is not key=value inside a section");
        std::string key = Trim(line.substr(0, eq));
        std::string value = Trim(line.substr(eq + 1));
        current->values[Lower(key)] = value;
        current->ordered.emplace_back(key, value);
    }
    auto head = sections.find("emulator");
    if (head == sections.end())
        return fail("no [Emulator] section");
    CReader h(head->second, error);
    // The defaults fail their checks, so a missing Format or GpuCount fails the file.
    LONG format = 0, count = -1;
    if (!h.Long("Format", format) || format != 1)
        return fail("unsupported Format (1 expected)");
    if (!h.Long("GpuCount", count) || count < 0 || count > kMaxGpus)
        return fail("GpuCount must be 0..16");
    // GPU sections must run from GPU0 without gaps; sections beyond GpuCount are ignored.
    for (LONG i = 0; i < count; i++) {
        auto it = sections.find("gpu" + std::to_string(i));
        if (it == sections.end())
            return fail("no [GPU" + std::to_string(i) + "] section");
        CGpuEmulation gpu;
        if (!ParseGpu(it->second, gpu, error))
            return fail("[GPU" + std::to_string(i) + "] " + error);
        gpus.push_back(gpu);
    }
    return TRUE;
}

// Only reads through the pointers. Descriptions are followed by State.* keys, which are written
// only for controls the card supports; ParseGpu replays the same ones.
std::string CGpuEmulatorFile::Format(const std::vector<const CGpuEmulation*>& gpus) {
    std::string o;
    o += "; Quorvane GPU emulation file: the GPUs this layer reports instead of a driver.\r\n";
    o += "; Ranges are min,max,default (kHz, mV, percent, degrees Celsius); a missing range means the\r\n";
    o += "; card has no such control. State.* keys hold what was applied when the file was built.\r\n";
    o += "[Emulator]\r\n";
    Put(o, "Format", "1");
    Put(o, "GpuCount", Num((LONG)gpus.size()));
    for (size_t n = 0; n < gpus.size(); n++) {
        const CGpuEmulation& g = *gpus[n];
        const GPU_EMULATION_DESC& d = g.Desc();
        const GPU_EMULATION_SETTINGS& s = g.Settings();
        o += "\r\n[GPU" + std::to_string(n) + "]\r\n";
        Put(o, "Identifier", d.identifier);
        Put(o, "Desc", d.desc);
        Put(o, "DescShort", d.descShort);
        Put(o, "Family", d.family);
        Put(o, "Driver", d.driver);
        Put(o, "DriverBranch", d.driverBranch);
        Put(o, "BIOS", d.bios);
        Put(o, "MemorySize", Num((LONG)d.dwMemoryMB));
        Put(o, "MemoryType", d.memoryType);
        Put(o, "MemoryVendor", d.memoryVendor);
        PutRange(o, "CoreClock", d.coreClock);
        PutRange(o, "ShaderClock", d.shaderClock);
        PutRange(o, "MemoryClock", d.memoryClock);
        PutRange(o, "CoreClockBoost", d.coreClockBoost);
        PutRange(o, "MemoryClockBoost", d.memoryClockBoost);
        Put(o, "ShaderClockRatio", Flt(d.fShaderClockRatio));
        for (int i = 0; i < GPU_VOLTAGE_COUNT; i++) {
            std::string k = kRails[i];
            PutRange(o, k.c_str(), d.voltage[i]);
            if (d.voltage[i].bSupported)
                Put(o, (k + "Auto").c_str(), Num(d.bAutoVoltage[i]));
            PutRange(o, (k + "Boost").c_str(), d.voltageBoost[i]);
            if (d.voltageBoost[i].bSupported)
                Put(o, (k + "BoostUnits").c_str(), Num((LONG)d.dwVoltageBoostUnits[i]));
        }
        PutRange(o, "PowerLimit", d.powerLimit);
        PutRange(o, "ThermalLimit", d.thermalLimit);
        Put(o, "ThermalPrioritize", Num(d.bThermalPrioritize));
        Put(o, "VoltageAppliedBySetClocks", Num(d.bVoltageAppliedBySetClocks));
        Put(o, "VoltageAffectedBySetClocks", Num(d.bVoltageAffectedBySetClocks));
        Put(o, "BaseCoreClock", Num((LONG)d.dwBaseCoreClock));
        Put(o, "IdleCoreClock", Num((LONG)d.dwIdleCoreClock));
        Put(o, "IdleMemoryClock", Num((LONG)d.dwIdleMemoryClock));
        Put(o, "BaseMemoryClock", Num((LONG)d.dwBaseMemoryClock));
        Put(o, "IdleVoltage", Num((LONG)d.dwIdleVoltage));
        Put(o, "LoadVoltage", Num((LONG)d.dwLoadVoltage));
        Put(o, "MaxVoltage", Num((LONG)d.dwMaxVoltage));
        Put(o, "ReportedMemoryVoltage", Num((LONG)d.dwMemoryVoltage));
        Put(o, "ReportedAuxVoltage", Num((LONG)d.dwAuxVoltage));
        Put(o, "ReportedAux2Voltage", Num((LONG)d.dwAux2Voltage));
        // Numbered from 0 with no gaps, as ParseGpu expects.
        for (size_t i = 0; i < d.curve.size(); i++)
            Put(o, ("CurvePoint" + std::to_string(i)).c_str(),
                Flt(d.curve[i].fVoltage) + "," + Flt(d.curve[i].fFrequency));
        Put(o, "Fans", Num((LONG)d.fans.size()));
        for (size_t i = 0; i < d.fans.size(); i++) {
            const GPU_EMULATION_FAN& f = d.fans[i];
            Put(o, ("Fan" + std::to_string(i)).c_str(),
                Num((LONG)f.dwMin) + "," + Num((LONG)f.dwMax) + "," + Num((LONG)f.dwMaxRPM) + "," + Num(f.bControl) +
                    "," + Num(f.bAutoSupported) + "," + Num(f.bRPMReporting));
        }
        Put(o, "FirmwareFanCurve", Num(d.bFirmwareFanCurve));
        // Always starts with the GPU temperature count, even when it is 0.
        std::string sensors = "GpuTemperature:" + Num(d.nGpuTemperatureSensors);
        for (const SENSOR_NAME& sn : kSensors)
            if (d.*sn.member)
                sensors += std::string(",") + sn.name;
        for (int i = 0; i < GPU_VOLTAGE_COUNT; i++)
            if (d.bVoltageSensor[i])
                sensors += std::string(",") + kRails[i];
        Put(o, "Sensors", sensors);
        std::string limits;
        // Writes the set bit indices, so 5 becomes "0,2".
        for (int i = 0; i < 32; i++)
            if (d.dwPerfLimits & (1u << i))
                Append(limits, Num(i));
        Put(o, "PerfLimits", limits);
        Put(o, "XbarClockRatio", Num((LONG)d.dwXbarClockRatio));
        Put(o, "SysClockRatio", Num((LONG)d.dwSysClockRatio));
        Put(o, "BoardPower", Flt(d.fBoardPower));
        Put(o, "IdlePower", Flt(d.fIdlePower));
        Put(o, "Ambient", Flt(d.fAmbient));
        Put(o, "ThermalResistance", Flt(d.fThermalResistanceMin) + "," + Flt(d.fThermalResistanceMax));
        Put(o, "ThermalTimeConstant", Flt(d.fTimeConstant));
        Put(o, "MaxTemperature", Flt(d.fMaxTemperature));
        std::string pattern;
        for (size_t i = 0; i < d.loadPattern.size(); i++)
            Append(pattern, Num(d.loadPattern[i]));
        Put(o, "LoadPattern", pattern);
        Put(o, "LoadPatternStep", Num((LONG)d.dwLoadStepMs));
        // These optional keys are left out when zero.
        if (d.nLoadFrom3DApplication)
            Put(o, "LoadFrom3DApplication", Num((LONG)d.nLoadFrom3DApplication));
        if (d.dwLostForMs)
            Put(o, "LostTime", Num((LONG)d.dwLostAtMs) + "," + Num((LONG)d.dwLostForMs));
        Put(o, "I2CBuses", Num((LONG)d.dwI2CBusCount));
        for (size_t i = 0; i < d.i2cDevices.size(); i++) {
            const GPU_EMULATION_I2C_DEVICE& dv = d.i2cDevices[i];
            std::string key = "I2CDevice" + std::to_string(i);
            char b[16];
            // Bus in decimal and device in hexadecimal with the "h" suffix, for example "1,50h".
            snprintf(b, sizeof(b), "%u,%02Xh", dv.nBus, dv.nDevice);
            Put(o, key.c_str(), b);
            for (int line = 0; line < 16; line++) {
                snprintf(b, sizeof(b), ".Offset%02X", line * 16);
                // The row keys and hex tokens are in the form ParseGpu reads back.
                Put(o, (key + b).c_str(), HexString(dv.image + line * 16, 16, HEX_LOWER_CASE | HEX_SPACED));
            }
        }
        // Registers are renumbered from 0 in iteration order, whatever their offsets.
        int reg = 0;
        for (const auto& r : d.registers)
            Put(o, ("Register" + std::to_string(reg++)).c_str(), Hex(r.first) + "," + Hex(r.second));
        for (const auto& p : d.properties)
            Put(o, ("Property." + p.first).c_str(), p.second);
        Put(o, "Accessible", Num(d.bAccessible));
        // State.
        Put(o, "State.ClockLimitsExtended", Num(s.bClockLimitsExtended));
        if (d.coreClock.bSupported)
            Put(o, "State.CoreClock", Num((LONG)s.dwCoreClock));
        if (d.shaderClock.bSupported)
            Put(o, "State.ShaderClock", Num((LONG)s.dwShaderClock));
        if (d.memoryClock.bSupported)
            Put(o, "State.MemoryClock", Num((LONG)s.dwMemoryClock));
        // Read through GetCoreClockBoost, as ParseGpu does for its default.
        if (d.coreClockBoost.bSupported)
            Put(o, "State.CoreClockBoost", Num(g.GetCoreClockBoost()));
        if (d.memoryClockBoost.bSupported)
            Put(o, "State.MemoryClockBoost", Num(s.nMemoryClockBoost));
        if (d.bCurve) {
            std::string offs;
            for (DWORD i = 0; i < s.curve.dwPointCount; i++)
                Append(offs, Flt(s.curve.points[i].fFrequencyOffset));
            Put(o, "State.CurveOffsets", offs);
            Put(o, "State.CurveFlags", Num((LONG)s.curve.dwFlags));
            Put(o, "State.CurveLockedPoint", Num((LONG)s.curve.dwLockedPoint));
            Put(o, "State.CurveTupleFlags", Num((LONG)s.curve.dwTupleFlags));
            for (int table = 0; table < 2; table++) {
                DWORD count = table ? s.curve.dwThermalTupleCount : s.curve.dwPowerTupleCount;
                const VOLTAGE_FREQUENCY_CURVE_TUPLE* t = table ? s.curve.thermalTuples : s.curve.powerTuples;
                for (DWORD i = 0; i < count && i < VF_CURVE_MAX_TUPLES; i++)
                    Put(o,
                        (std::string("State.") + (table ? "ThermalTuple" : "PowerTuple") + std::to_string(i)).c_str(),
                        Flt(t[i].fThreshold) + "," + Num((LONG)t[i].dwFlags) + "," + Flt(t[i].fFrequencyOffset) + "," +
                            Num((LONG)t[i].dwHysteresis));
            }
        }
        for (int i = 0; i < GPU_VOLTAGE_COUNT; i++) {
            if (d.voltage[i].bSupported)
                Put(o, (std::string("State.") + kRails[i]).c_str(), Num((LONG)s.dwVoltage[i]));
            if (d.voltageBoost[i].bSupported)
                Put(o, (std::string("State.") + kRails[i] + "Boost").c_str(), Num(s.nVoltageBoost[i]));
        }
        if (d.powerLimit.bSupported)
            Put(o, "State.PowerLimit", Num(s.nPowerLimit));
        if (d.thermalLimit.bSupported) {
            Put(o, "State.ThermalLimit", Num(s.nThermalLimit));
            Put(o, "State.ThermalPrioritize", Num(s.bThermalPrioritize));
        }
        for (size_t i = 0; i < d.fans.size(); i++)
            Put(o, ("State.Fan" + std::to_string(i)).c_str(), Num(s.bFanAuto[i]) + "," + Num((LONG)s.dwFanSpeed[i]));
        // The current reading, which ParseGpu hands to RestoreState.
        Put(o, "State.Temperature", Flt(g.Readings().fTemperature));
    }
    return o;
}

BOOL CGpuEmulatorFile::Load(LPCSTR lpPath, std::vector<CGpuEmulation>& gpus, std::string* lpError) {
    gpus.clear();
    std::string text;
    // The read is capped at kMaxFileBytes, like Parse's own check.
    if (!lpPath || !PelharPlatform::ReadWholeFile(lpPath, text, kMaxFileBytes)) {
        if (lpError)
            *lpError = std::string("cannot read ") + (lpPath ? lpPath : "(null)");
        return FALSE;
    }
    return Parse(text.data(), text.size(), gpus, lpError);
}

BOOL CGpuEmulatorFile::Save(LPCSTR lpPath, const std::vector<const CGpuEmulation*>& gpus) {
    // TRUE only when a path is given and the write succeeds.
    return lpPath && PelharPlatform::WriteFileReplace(lpPath, Format(gpus)) ? TRUE : FALSE;
}
