#include "tuning/Profiles.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "NoCase.h"
#include "settings/Settings.h"

const char* const g_lpStartupSection = "Startup";
const char* const g_lpDefaultsSection = "Defaults";
const char* const g_lpLowPowerSection = "LowPowerProfile";
const char* const g_lpPreSuspendedSection = "PreSuspendedMode";

namespace {

// Description mode: the parts of one section, joined by "/".
class CDescription {
public:
    CDescription(IQuorvaneProfileHost& host, BOOL localize) : m_host(host), m_localize(localize) {}

    template <typename T> void Add(const char* format, T value) {
        std::string fmt = m_localize ? m_host.LocalizeFormat(format) : std::string(format);
        char text[64];
        snprintf(text, sizeof(text), fmt.c_str(), value);
        m_parts.push_back(text);
    }
    void AddText(const char* text) { m_parts.push_back(m_localize ? m_host.LocalizeFormat(text) : std::string(text)); }
    void AddRaw(const std::string& text) { m_parts.push_back(text); }

    std::string Join() const {
        std::string result;
        for (const std::string& part : m_parts) {
            if (!result.empty())
                result += "/";
            result += part;
        }
        return result;
    }

private:
    IQuorvaneProfileHost& m_host;
    BOOL m_localize;
    std::vector<std::string> m_parts;
};

std::string FanKey(const char* base, int fan) {
    if (fan == 0)
        return base;
    char key[32];
    snprintf(key, sizeof(key), "%s%d", base, fan + 1);
    return key;
}

struct VOLTAGE_KEYS {
    QUORVANE_CONTROL_DESC CQuorvaneContext::*absolute;
    QUORVANE_CONTROL_DESC CQuorvaneContext::*offset;
    const char* absoluteKey;
    const char* offsetKey;
};

const VOLTAGE_KEYS kVoltages[] = {
    {&CQuorvaneContext::coreVoltage, &CQuorvaneContext::coreVoltageBoost, "CoreVoltage", "CoreVoltageBoost"},
    {&CQuorvaneContext::memoryVoltage, &CQuorvaneContext::memoryVoltageBoost, "MemoryVoltage", "MemoryVoltageBoost"},
    {&CQuorvaneContext::auxVoltage, &CQuorvaneContext::auxVoltageBoost, "AuxVoltage", "AuxVoltageBoost"},
    {&CQuorvaneContext::aux2Voltage, &CQuorvaneContext::aux2VoltageBoost, "Aux2Voltage", "Aux2VoltageBoost"},
};

std::string FormatInt(const char* format, int value) {
    char text[16];
    snprintf(text, sizeof(text), format, value);
    return text;
}

void WriteUnsigned(const char* section, const char* key, const QUORVANE_CONTROL_DESC& control, BOOL clear) {
    if (clear)
        SetProfileString(section, key, "");
    else
        SetProfileInt(section, key, static_cast<int>(control.ClipUnsigned(control.nApplied)), FALSE);
}

void WriteSigned(const char* section, const char* key, const QUORVANE_CONTROL_DESC& control, BOOL clear) {
    if (clear)
        SetProfileString(section, key, "");
    else
        SetProfileInt(section, key, control.ClipSigned(control.nApplied), TRUE);
}

} // namespace

CQuorvaneProfiles::CQuorvaneProfiles(IQuorvaneProfileHost& host, IQuorvaneProfileHardware& hardware)
    : m_host(host), m_hardware(hardware) {}

BOOL CQuorvaneProfiles::LoadProfile(CQuorvaneContext* context, const char* section, BOOL apply,
                                    std::string* description, BOOL localize) {
    CQuorvaneContext& ctx = context ? *context : m_host.GetWindowContext();
    const bool describe = description != nullptr;
    const bool lowPower = !StrCompareNoCase(section, g_lpLowPowerSection);
    CDescription desc(m_host, localize);
    bool stored = false;

    if (!lowPower && GetProfileInt(section, "Format", "1") <= 1)
        return FALSE;

    // External application.
    int priority = GetProfileInt(section, "ExternalAppPriority", "0");
    std::string app = GetProfileString(section, "ExternalApp", "");
    std::string cmdLine = GetProfileString(section, "ExternalAppCmdLine", "");
    if (describe) {
        if (!app.empty() || !cmdLine.empty()) {
            std::string both = app;
            if (!app.empty() && !cmdLine.empty())
                both += " ";
            both += cmdLine;
            desc.AddRaw("CLI:\"" + both + "\"");
            stored = true;
        }
    } else {
        ctx.nExternalAppPriority = priority;
        ctx.externalApp = app;
        ctx.externalAppCmdLine = cmdLine;
        if (!app.empty() || !cmdLine.empty())
            stored = true;
    }

    // Voltages: absolute form, else offset form.
    for (const VOLTAGE_KEYS& keys : kVoltages) {
        QUORVANE_CONTROL_DESC& absolute = ctx.*keys.absolute;
        QUORVANE_CONTROL_DESC& offset = ctx.*keys.offset;
        if (absolute.bSupported) {
            if (!IsProfileKeyPresent(section, keys.absoluteKey))
                continue;
            int value = GetProfileInt(section, keys.absoluteKey, "0");
            if (!absolute.IsInRangeUnsigned(value) && !(value == 0 && absolute.bZeroAllowed))
                continue;
            if (describe) {
                if (value == 0)
                    desc.AddText("Auto");
                else
                    desc.Add("%.3fV", value / 1000.0);
            } else {
                absolute.nPending = value;
            }
            stored = true;
        } else if (offset.bSupported) {
            if (!IsProfileKeyPresent(section, keys.offsetKey))
                continue;
            int value = GetProfileInt(section, keys.offsetKey, "0");
            if (!offset.IsInRangeSigned(value))
                continue;
            if (describe) {
                if (offset.dwUnit == QV_UNIT_PERCENT)
                    desc.Add("%+d%%", value);
                else
                    desc.Add("%+.3fV", value / 1000.0);
            } else {
                offset.nPending = value;
            }
            stored = true;
        }
    }

    // Power limit; the low-power slot forces its own value.
    if (ctx.powerLimit.bSupported) {
        bool have = false;
        int value = 0;
        if (lowPower) {
            value = ctx.powerLimit.nMin >= 0 ? 75 : -25;
            if (value < ctx.powerLimit.nMin)
                value = ctx.powerLimit.nMin;
            have = true;
        } else if (IsProfileKeyPresent(section, "PowerLimit")) {
            value = GetProfileInt(section, "PowerLimit", "0");
            have = true;
        }
        if (have && ctx.powerLimit.IsInRangeSigned(value)) {
            if (describe)
                desc.Add(ctx.powerLimit.nMin < 1 ? "%+d%%" : "%d%%", value);
            else
                ctx.powerLimit.nPending = value;
            stored = true;
        }
    }

    // Thermal limit.
    if (ctx.thermalLimit.bSupported) {
        int value = GetProfileInt(section, "ThermalLimit", "0");
        if (value != 0 && ctx.thermalLimit.IsInRangeSigned(value)) {
            if (describe)
                desc.Add("%d\xB0"
                         "C",
                         value);
            else
                ctx.thermalLimit.nPending = value;
            stored = true;
        }
    }
    if (!describe && (ctx.powerLimit.bSupported || ctx.thermalLimit.bSupported))
        m_host.OnLimitsLoaded(ctx);

    if (ctx.thermalPrioritize.bSupported && IsProfileKeyPresent(section, "ThermalPrioritize")) {
        if (!describe)
            ctx.thermalPrioritize.nPending = GetProfileInt(section, "ThermalPrioritize", "0") ? 1 : 0;
        stored = true;
    }

    // Core clock, with the curve when the card has one.
    QV_VF_CURVE curve;
    memset(&curve, 0, sizeof(curve));
    bool curveTaken = false;
    if (ctx.coreClock.bSupported) {
        int value = GetProfileInt(section, "CoreClk", "0");
        if (ctx.bCurveSupported)
            curveTaken = DecodeVFCurve(GetProfileString(section, "VFCurve", "").c_str(), curve) != FALSE;
        if (value != 0 && ctx.coreClock.IsInRangeUnsigned(value)) {
            if (describe) {
                desc.Add("%dMHz", value / 1000);
            } else {
                ctx.coreClock.nPending = value;
                if (curveTaken)
                    ctx.curvePending = curve;
            }
            stored = true;
        }
    } else if (ctx.coreClockBoost.bSupported) {
        bool present = IsProfileKeyPresent(section, "CoreClkBoost");
        int value = GetProfileInt(section, "CoreClkBoost", "0");
        bool inRange = present && ctx.coreClockBoost.IsInRangeSigned(value);
        if (ctx.bCurveSupported)
            curveTaken = DecodeVFCurve(GetProfileString(section, "VFCurve", "").c_str(), curve) != FALSE;
        if (curveTaken) {
            BOOL isCurve = !m_hardware.IsFixedFrequencyOffset(curve);
            if (describe) {
                if (isCurve)
                    desc.AddText("Curve");
                else if (inRange)
                    desc.Add("%+dMHz", value / 1000);
            } else {
                ctx.curvePending = curve;
                if (inRange)
                    ctx.coreClockBoost.nPending = value;
                ctx.bCurveOffsetPending = isCurve;
            }
            stored = true;
        } else if (inRange) {
            if (describe) {
                desc.Add("%+dMHz", value / 1000);
            } else {
                ctx.coreClockBoost.nPending = value;
                ctx.bCurveOffsetPending = FALSE;
            }
            stored = true;
        }
    }

    if (ctx.shaderClock.bSupported) {
        int value = GetProfileInt(section, "ShaderClk", "0");
        if (value != 0 && ctx.shaderClock.IsInRangeUnsigned(value)) {
            if (describe)
                desc.Add("%dMHz", value / 1000);
            else
                ctx.shaderClock.nPending = value;
            stored = true;
        }
    }

    if (ctx.memClock.bSupported) {
        int value = GetProfileInt(section, "MemClk", "0");
        if (value != 0 && ctx.memClock.IsInRangeUnsigned(value)) {
            if (describe)
                desc.Add("%dMHz", value / 1000);
            else
                ctx.memClock.nPending = value;
            stored = true;
        }
    } else if (ctx.memClockBoost.bSupported && IsProfileKeyPresent(section, "MemClkBoost")) {
        int value = GetProfileInt(section, "MemClkBoost", "0");
        if (ctx.memClockBoost.IsInRangeSigned(value)) {
            if (describe)
                desc.Add("%+dMHz", value / 1000);
            else
                ctx.memClockBoost.nPending = value;
            stored = true;
        }
    }

    // Fans.
    if (ctx.bFanSupported) {
        int fanCount = ctx.nFanCount < QV_MAX_FANS ? ctx.nFanCount : QV_MAX_FANS;
        int modeKeys = 0;
        int lastLoaded = -1;
        for (int i = 0; i < fanCount; i++) {
            std::string modeKey = FanKey("FanMode", i);
            if (!IsProfileKeyPresent(section, modeKey.c_str()))
                continue;
            modeKeys++;
            QUORVANE_FAN_DESC& fan = ctx.fans[i];
            if (GetProfileInt(section, modeKey.c_str(), "1")) {
                if (describe)
                    desc.AddText("Auto");
                else
                    fan.bAutoPending = TRUE;
                lastLoaded = i;
                stored = true;
                continue;
            }
            std::string speedKey = FanKey("FanSpeed", i);
            if (!IsProfileKeyPresent(section, speedKey.c_str()))
                continue;
            int speed = GetProfileInt(section, speedKey.c_str(), "0");
            if (speed < fan.nMin || speed > fan.nMax)
                continue;
            if (describe) {
                desc.Add("%d%%", speed);
            } else {
                fan.nPending = speed;
                fan.bAutoPending = FALSE;
            }
            lastLoaded = i;
            stored = true;
        }
        if (!describe && fanCount >= 2) {
            if (modeKeys == 1) {
                // A synchronised save wrote one fan's pair; synchronisation gives every fan that
                // setting, so it must not stay only with a fan that is not the current one.
                if (lastLoaded >= 0) {
                    const QUORVANE_FAN_DESC source = ctx.fans[lastLoaded];
                    for (int i = 0; i < fanCount; i++) {
                        QUORVANE_FAN_DESC& fan = ctx.fans[i];
                        fan.bAutoPending = source.bAutoPending;
                        if (!source.bAutoPending && source.nPending >= fan.nMin && source.nPending <= fan.nMax)
                            fan.nPending = source.nPending;
                    }
                }
                m_host.SetFanSync(TRUE);
                m_host.SetCurrentFan(0);
            } else if (modeKeys > 1) {
                m_host.SetFanSync(FALSE);
            }
        }
    }

    if (describe) {
        *description += desc.Join();
        return stored;
    }
    if (stored)
        m_host.OnProfileLoaded(ctx, apply);
    return stored;
}

DWORD CQuorvaneProfiles::GetSlotContents(const char* slotSection) {
    CProfileFileOverride slotFile(slotSection);
    return static_cast<DWORD>(GetProfileInt("Settings", "ProfileContents", "1"));
}

static bool IsSlotSection(const char* section, int& slot) {
    char tail = 0;
    return StrCompareNoCase(section, "Profile", 7) == 0 && sscanf(section + 7, "%d%c", &slot, &tail) == 1;
}

BOOL CQuorvaneProfiles::LoadProfileAllGpus(const char* section, BOOL apply, std::string* description, BOOL localize) {
    DWORD contents = 1;
    int slot = 0;
    if (IsSlotSection(section, slot))
        contents = GetSlotContents(section);

    BOOL result = FALSE;
    // A slot saved without hardware settings must not bring back the hardware keys an older save
    // left in the GPU profile files.
    if (contents & 1) {
        bool bracket = apply && !description;
        if (bracket) {
            m_host.SetApplying(TRUE);
            m_hardware.PreLoadMultiGpuProfiles();
        }
        result = LoadProfile(nullptr, section, apply, description, localize);
        if (bracket) {
            int count = m_hardware.GetGpuCount();
            if (count > 1) {
                int windowGpu = m_host.GetWindowGpu();
                for (int gpu = 0; gpu < count; gpu++) {
                    if (gpu == windowGpu)
                        continue;
                    m_hardware.SelectGpu(gpu);
                    CQuorvaneContext context;
                    m_host.FillContextFromHardware(context);
                    context.MarkApplied();
                    if (LoadProfile(&context, section, apply, nullptr, localize))
                        result = TRUE;
                }
                m_hardware.SelectGpu(windowGpu);
            }
            m_hardware.PostLoadMultiGpuProfiles();
            if (count > 1)
                m_host.OnMultiGpuProfilesLoaded();
            m_host.SetApplying(FALSE);
        }
    }

    if (description && (contents & 2)) {
        if (!description->empty())
            *description += "; ";
        *description += m_host.LoadLocalizedString(QV_STRING_MONITORING_SETTINGS, "Monitoring settings");
        result = TRUE;
    }
    // The monitoring configuration is taken over by the monitoring cycle at its next pass; the
    // result still tells whether hardware settings were loaded.
    if (apply && !description && (contents & 2))
        m_host.OnMonitoringSettingsLoaded(section);
    return result;
}

void CQuorvaneProfiles::SaveProfile(CQuorvaneContext* context, const char* section, BOOL clear) {
    CQuorvaneContext& ctx = context ? *context : m_host.GetWindowContext();

    SetProfileString(section, "Format", "2");
    if (clear) {
        SetProfileString(section, "ExternalAppPriority", "0");
        SetProfileString(section, "ExternalApp", "");
        SetProfileString(section, "ExternalAppCmdLine", "");
    } else {
        SetProfileInt(section, "ExternalAppPriority", ctx.nExternalAppPriority, TRUE);
        SetProfileString(section, "ExternalApp", ctx.externalApp.c_str());
        SetProfileString(section, "ExternalAppCmdLine", ctx.externalAppCmdLine.c_str());
    }

    for (const VOLTAGE_KEYS& keys : kVoltages) {
        const QUORVANE_CONTROL_DESC& absolute = ctx.*keys.absolute;
        const QUORVANE_CONTROL_DESC& offset = ctx.*keys.offset;
        if (absolute.bSupported) {
            if (!clear && absolute.bZeroAllowed && absolute.nApplied == 0)
                SetProfileString(section, keys.absoluteKey, "0");
            else
                WriteUnsigned(section, keys.absoluteKey, absolute, clear);
        } else if (offset.bSupported) {
            WriteSigned(section, keys.offsetKey, offset, clear);
        }
    }

    if (ctx.powerLimit.bSupported)
        WriteSigned(section, "PowerLimit", ctx.powerLimit, clear);
    if (ctx.thermalLimit.bSupported)
        WriteSigned(section, "ThermalLimit", ctx.thermalLimit, clear || m_host.IsThermalLimitLinked());
    if (ctx.thermalPrioritize.bSupported)
        SetProfileString(section, "ThermalPrioritize", clear ? "" : (ctx.thermalPrioritize.nApplied ? "1" : "0"));

    if (ctx.coreClock.bSupported || ctx.coreClockBoost.bSupported) {
        if (ctx.coreClock.bSupported)
            WriteUnsigned(section, "CoreClk", ctx.coreClock, clear);
        else
            WriteSigned(section, "CoreClkBoost", ctx.coreClockBoost, clear);
        if (ctx.bCurveSupported)
            SetProfileString(section, "VFCurve", clear ? "" : EncodeVFCurve(ctx.curveApplied).c_str());
    }

    if (ctx.memClock.bSupported)
        WriteUnsigned(section, "MemClk", ctx.memClock, clear);
    else if (ctx.memClockBoost.bSupported)
        WriteSigned(section, "MemClkBoost", ctx.memClockBoost, clear);

    if (ctx.shaderClock.bSupported)
        WriteUnsigned(section, "ShaderClk", ctx.shaderClock, clear || m_host.IsShaderClockLinked());

    if (ctx.bFanSupported) {
        int fanCount = ctx.nFanCount < QV_MAX_FANS ? ctx.nFanCount : QV_MAX_FANS;
        bool sync = m_host.IsFanSyncEnabled() != FALSE;
        int current = m_host.GetCurrentFan();
        for (int i = 0; i < fanCount; i++) {
            std::string modeKey = FanKey("FanMode", i);
            std::string speedKey = FanKey("FanSpeed", i);
            const QUORVANE_FAN_DESC& fan = ctx.fans[i];
            if (clear || (sync && i != current)) {
                SetProfileString(section, modeKey.c_str(), "");
                SetProfileString(section, speedKey.c_str(), "");
                continue;
            }
            int speed = fan.nApplied < fan.nMin ? fan.nMin : (fan.nApplied > fan.nMax ? fan.nMax : fan.nApplied);
            SetProfileString(section, modeKey.c_str(), fan.bAutoApplied ? "1" : "0");
            SetProfileString(section, speedKey.c_str(), FormatInt("%u", speed).c_str());
        }
    }
}

void CQuorvaneProfiles::SaveProfileAllGpus(const char* section, BOOL clear) {
    int count = m_hardware.GetGpuCount();
    if (count > 1) {
        int windowGpu = m_host.GetWindowGpu();
        for (int gpu = 0; gpu < count; gpu++) {
            if (gpu == windowGpu)
                continue;
            m_hardware.SelectGpu(gpu);
            CQuorvaneContext context;
            m_host.FillContextFromHardware(context);
            context.MarkApplied();
            SaveProfile(&context, section, clear);
        }
        m_hardware.SelectGpu(windowGpu);
    }
    SaveProfile(nullptr, section, clear);
}

void CQuorvaneProfiles::SaveProfileSlot(int slot, BOOL clear) {
    char section[32];
    snprintf(section, sizeof(section), "Profile%d", slot);
    DWORD contents = m_host.GetProfileContents();
    if (contents & 1)
        SaveProfileAllGpus(section, clear);
    if (contents & 2)
        m_host.SaveMonitoringSettings(section);
    {
        CProfileFileOverride slotFile(section);
        SetProfileInt("Settings", "ProfileContents", clear ? 0 : static_cast<int>(contents), FALSE);
    }
    m_host.OnProfileSlotSaved(slot);
}

void CQuorvaneProfiles::CaptureDefaults() {
    int count = m_hardware.GetGpuCount();
    int windowGpu = m_host.GetWindowGpu();
    BOOL requested = m_hardware.IsCaptureDefaultsRequested();
    // Other GPUs first, the window's GPU last, so that it ends up selected.
    std::vector<int> order;
    for (int gpu = 0; gpu < count; gpu++)
        if (gpu != windowGpu)
            order.push_back(gpu);
    if (windowGpu >= 0 && windowGpu < count)
        order.push_back(windowGpu);
    for (int gpu : order) {
        m_hardware.SelectGpu(gpu);
        if (!requested && !GetProfileInt("Settings", "CaptureDefaults", "1"))
            continue;
        CQuorvaneContext context;
        m_host.FillContextFromHardware(context);
        context.MarkApplied();
        SaveProfile(&context, g_lpDefaultsSection, FALSE);
        SetProfileString("Settings", "CaptureDefaults", "0");
    }
    if (count > 0)
        m_hardware.SelectGpu(windowGpu);
}

void CQuorvaneProfiles::OnSuspend() {
    if (GetSettingInt(QvSetting::RestoreAfterSuspendedMode))
        SaveProfileAllGpus(g_lpPreSuspendedSection, FALSE);
}

void CQuorvaneProfiles::OnResume() {
    if (!GetSettingInt(QvSetting::RestoreAfterSuspendedMode))
        return;
    LoadProfileAllGpus(g_lpPreSuspendedSection, TRUE, nullptr, FALSE);
    SaveProfileAllGpus(g_lpPreSuspendedSection, TRUE);
}

std::string EncodeVFCurve(const QV_VF_CURVE& curve) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(QV_VF_CURVE_SIZE * 2);
    for (BYTE b : curve.bytes) {
        text += kDigits[b >> 4];
        text += kDigits[b & 15];
    }
    return text;
}

static int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

BOOL DecodeVFCurve(const char* text, QV_VF_CURVE& curve) {
    memset(&curve, 0, sizeof(curve));
    if (!text)
        return FALSE;
    size_t length = strlen(text);
    for (size_t i = 0; i < static_cast<size_t>(QV_VF_CURVE_SIZE) && 2 * i + 1 < length; i++) {
        int high = HexDigit(text[2 * i]);
        int low = HexDigit(text[2 * i + 1]);
        if (high < 0 || low < 0)
            break;
        curve.bytes[i] = static_cast<BYTE>(high * 16 + low);
    }
    DWORD second;
    memcpy(&second, curve.bytes + 4, sizeof(second));
    return second != 0;
}
