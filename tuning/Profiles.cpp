/*
 * Loads profile sections into a tuning context, describes them as text, and saves contexts into
 * sections through the settings layer, with the field table driving each walk. Loading reads the
 * external application keys first, then walks the fields. Controls are range-checked and stored as
 * pending values, the curve travels with the core clock, and the fans travel with their mode keys;
 * the host is told when the limits are in and again when the whole profile is. Calls for other
 * GPUs select each one in turn, fill a scratch context from the hardware and mark it applied, then
 * select the window's GPU again. Slot sections carry a contents mask: bit 1 holds hardware
 * settings and bit 2 holds monitoring settings.
 */
#include "tuning/Profiles.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "Hex.h"
#include "NoCase.h"
#include "settings/Settings.h"
#include "tuning/ProfileFields.h"

// LoadProfile compares section names against the low-power name without regard to case, and that
// section alone may lack "Format". CaptureDefaults writes the defaults section; OnSuspend and
// OnResume use the pre-suspend one.
const char* const g_lpStartupSection = "Startup";
const char* const g_lpDefaultsSection = "Defaults";
const char* const g_lpLowPowerSection = "LowPowerProfile";
const char* const g_lpPreSuspendedSection = "PreSuspendedMode";

namespace {

// Description mode: the parts of one section, joined by "/".
class CDescription {
public:
    // When localize is set, each format and text goes through the host's LocalizeFormat before
    // use.
    CDescription(IQuorvaneProfileHost& host, BOOL localize) : m_host(host), m_localize(localize) {}

    // A localized format must still take exactly one argument of type T.
    template <typename T> void Add(const char* format, T value) {
        std::string fmt = m_localize ? m_host.LocalizeFormat(format) : std::string(format);
        char text[64];
        // Each part is limited to 63 characters; snprintf cuts off anything longer.
        snprintf(text, sizeof(text), fmt.c_str(), value);
        m_parts.push_back(text);
    }
    void AddText(const char* text) { m_parts.push_back(m_localize ? m_host.LocalizeFormat(text) : std::string(text)); }
    // Used for text taken from the section itself, such as the external application, which is
    // never localized.
    void AddRaw(const std::string& text) { m_parts.push_back(text); }

    // Puts "/" only between parts: "+100MHz", "Auto" and "75%" give "+100MHz/Auto/75%". No parts
    // give an empty string.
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

// The low-power profile's power limit: absolute, or relative when the limit's minimum is below 0.
const int kLowPowerLimit = 75;
const int kLowPowerLimitRelative = -25;

// The value of field in section; false when the section holds none for it.
bool ReadValue(const char* section, const QV_PROFILE_FIELD& field, int& value) {
    // For these fields a missing key and an explicit 0 both read as 0 and mean nothing to load.
    // Example: CoreClk=0 is skipped.
    if (field.dwFlags & QV_PROFILE_FIELD_ZERO_IS_ABSENT) {
        value = GetProfileInt(section, field.lpKey, "0");
        return value != 0;
    }
    // Every other field needs its key to be present, so a stored 0, such as a zero offset, is a
    // real value. A switch is reduced to 0 or 1, so "5" loads as 1.
    if (!IsProfileKeyPresent(section, field.lpKey))
        return false;
    value = GetProfileInt(section, field.lpKey, "0");
    if (field.unit == QV_PROFILE_UNIT_SWITCH)
        value = value ? 1 : 0;
    return true;
}

// Values out of the control's range are ignored on loading.
bool IsAcceptable(const QV_PROFILE_FIELD& field, const QUORVANE_CONTROL_DESC& control, int value) {
    // A switch is already 0 or 1 at this point. A voltage of 0 passes only where the control
    // allows automatic, even though it lies below nMin. Otherwise the test follows the field's
    // signedness, so a negative value read for an unsigned field compares as a very large number
    // and falls out of range.
    if (field.unit == QV_PROFILE_UNIT_SWITCH)
        return true;
    if ((field.dwFlags & QV_PROFILE_FIELD_ZERO_IS_AUTO) && value == 0 && control.bZeroAllowed)
        return true;
    return field.bSigned ? control.IsInRangeSigned(value) : control.IsInRangeUnsigned(value);
}

// Clocks are cut to whole MHz: 1350500 kHz shows as "1350MHz" and an offset of 100000 as
// "+100MHz". An offset in mV shows as "+0.025V", or as "+5%" when the control counts in percent.
// An absolute 1100 shows as "1.100V". A relative power limit of -25 shows as "-25%"; an absolute
// 75 as "75%".
void Describe(CDescription& desc, const QV_PROFILE_FIELD& field, const QUORVANE_CONTROL_DESC& control, int value) {
    switch (field.unit) {
    case QV_PROFILE_UNIT_KHZ:
        desc.Add(field.bSigned ? "%+dMHz" : "%dMHz", value / 1000);
        break;
    case QV_PROFILE_UNIT_MV:
        if (field.bSigned && control.dwUnit == QV_UNIT_PERCENT)
            desc.Add("%+d%%", value);
        else if (field.bSigned)
            desc.Add("%+.3fV", value / 1000.0);
        else if (value == 0 && (field.dwFlags & QV_PROFILE_FIELD_ZERO_IS_AUTO))
            desc.AddText("Auto");
        else
            desc.Add("%.3fV", value / 1000.0);
        break;
    case QV_PROFILE_UNIT_PERCENT:
        desc.Add(control.nMin < 1 ? "%+d%%" : "%d%%", value);
        break;
    case QV_PROFILE_UNIT_CELSIUS:
        desc.Add("%d\260C", value); // \260: the degree sign
        break;
    case QV_PROFILE_UNIT_SWITCH:
    case QV_PROFILE_UNIT_NONE:
        break; // loaded, but not part of the description
    }
}

// Writes the applied value of a control field clipped to its range, or an empty value.
void SaveControl(const char* section, const QV_PROFILE_FIELD& field, const QUORVANE_CONTROL_DESC& control, BOOL empty) {
    // An empty value is written when clearing or when the field follows another. Automatic is
    // tested before clipping so that 0 is not raised to nMin; with nMin 800, an applied 0 is saved
    // as "0" and not as "800". Values are taken from nApplied, so pending edits are not saved.
    if (empty)
        SetProfileString(section, field.lpKey, "");
    else if (field.unit == QV_PROFILE_UNIT_SWITCH)
        SetProfileString(section, field.lpKey, control.nApplied ? "1" : "0");
    else if ((field.dwFlags & QV_PROFILE_FIELD_ZERO_IS_AUTO) && control.bZeroAllowed && control.nApplied == 0)
        SetProfileString(section, field.lpKey, "0");
    else if (field.bSigned)
        SetProfileInt(section, field.lpKey, control.ClipSigned(control.nApplied), TRUE);
    else
        SetProfileInt(section, field.lpKey, static_cast<int>(control.ClipUnsigned(control.nApplied)), FALSE);
}

// 16 characters hold any 32-bit value printed with "%d" or "%u".
std::string FormatInt(const char* format, int value) {
    char text[16];
    snprintf(text, sizeof(text), format, value);
    return text;
}

// Whether the user links field to the value it follows.
bool IsLinked(IQuorvaneProfileHost& host, const QV_PROFILE_FIELD& field) {
    switch (field.link) {
    case QV_PROFILE_LINK_CORE_CLOCK:
        return host.IsShaderClockLinked() != FALSE;
    case QV_PROFILE_LINK_POWER_LIMIT:
        return host.IsThermalLimitLinked() != FALSE;
    case QV_PROFILE_LINK_NONE:
        break;
    }
    return false;
}

// The curve is saved with the core clock, in whichever form the card has it.
bool HasCurveClock(const CQuorvaneContext& ctx) {
    for (const QV_PROFILE_FIELD& field : QvProfileFields())
        if ((field.dwFlags & QV_PROFILE_FIELD_WITH_CURVE) && QvIsProfileFieldUsed(ctx, field))
            return true;
    return false;
}

// Each fan's mode and speed, together. With fan synchronisation only the current fan's pair holds
// values: loading it gives every fan that setting.
void SaveFans(IQuorvaneProfileHost& host, const CQuorvaneContext& ctx, const char* section, BOOL clear) {
    const QV_PROFILE_FIELD& modeField = QvProfileField(QV_PROFILE_FIELD_FAN_MODE);
    const QV_PROFILE_FIELD& speedField = QvProfileField(QV_PROFILE_FIELD_FAN_SPEED);
    int fanCount = ctx.nFanCount < QV_MAX_FANS ? ctx.nFanCount : QV_MAX_FANS;
    bool sync = host.IsFanSyncEnabled() != FALSE;
    int current = host.GetCurrentFan();
    for (int i = 0; i < fanCount; i++) {
        std::string modeKey = QvProfileFanKey(modeField, i);
        std::string speedKey = QvProfileFanKey(speedField, i);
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

// One section loaded into one context, or described.
struct LOAD_PASS {
    const char* section;
    CQuorvaneContext& ctx;
    bool lowPower;
    bool describe;
    CDescription& desc;
    IQuorvaneProfileHost& host;
    IQuorvaneProfileHardware& hardware;
};

// Loads (or describes) a control field; true when something was stored (or described).
bool LoadControl(LOAD_PASS& pass, const QV_PROFILE_FIELD& field) {
    CQuorvaneContext& ctx = pass.ctx;
    // Skipping an unused offset keeps it from overwriting the absolute form loaded from the same
    // section.
    if (!QvIsProfileFieldUsed(ctx, field))
        return false;
    QUORVANE_CONTROL_DESC& control = ctx.*field.pControl;
    int value = 0;
    bool have;
    if (pass.lowPower && (field.dwFlags & QV_PROFILE_FIELD_LOW_POWER_FORCED)) {
        // Example: a power limit with nMin -50 gets -25, and one with nMin 80 gets 80 in place of
        // 75. The forced value still passes through IsAcceptable, so a card whose maximum is below
        // it ignores it.
        value = control.nMin >= 0 ? kLowPowerLimit : kLowPowerLimitRelative;
        if (value < control.nMin)
            value = control.nMin;
        have = true;
    } else {
        have = ReadValue(pass.section, field, value);
    }
    bool accepted = have && IsAcceptable(field, control, value);

    if (field.dwFlags & QV_PROFILE_FIELD_WITH_CURVE) {
        QV_VF_CURVE curve;
        memset(&curve, 0, sizeof(curve));
        // The curve key is read only when the card supports curves. A record whose second field is
        // zero counts as no curve.
        bool curveTaken =
            ctx.bCurveSupported &&
            DecodeVFCurve(GetProfileString(pass.section, QvProfileField(QV_PROFILE_FIELD_CURVE).lpKey, "").c_str(),
                          curve);
        // An absolute clock stores the curve only when the clock itself is accepted, and it leaves
        // bCurveOffsetPending as it was.
        if (!field.pAbsolute) {
            // An absolute clock brings the curve along when it loads.
            if (!accepted)
                return false;
            if (pass.describe) {
                Describe(pass.desc, field, control, value);
            } else {
                control.nPending = value;
                if (curveTaken)
                    ctx.curvePending = curve;
            }
            return true;
        }
        // An offset loads the curve with or without itself; a curve that is not one fixed offset
        // is what the section applies, and what its description shows.
        if (curveTaken) {
            BOOL isCurve = !pass.hardware.IsFixedFrequencyOffset(curve);
            if (pass.describe) {
                if (isCurve)
                    pass.desc.AddText("Curve");
                else if (accepted)
                    Describe(pass.desc, field, control, value);
            } else {
                ctx.curvePending = curve;
                if (accepted)
                    control.nPending = value;
                ctx.bCurveOffsetPending = isCurve;
            }
            return true;
        }
        // With no curve, a plain offset clears the curve flag so that the fixed offset is what
        // gets applied.
        if (!accepted)
            return false;
        if (pass.describe) {
            Describe(pass.desc, field, control, value);
        } else {
            control.nPending = value;
            ctx.bCurveOffsetPending = FALSE;
        }
        return true;
    }

    if (!accepted)
        return false;
    if (pass.describe)
        Describe(pass.desc, field, control, value);
    else
        control.nPending = value;
    return true;
}

// Loads (or describes) every fan's mode and, for a manual fan, its speed, and takes the fan
// synchronisation the keys were saved with. True when something was stored (or described).
bool LoadFans(LOAD_PASS& pass) {
    CQuorvaneContext& ctx = pass.ctx;
    const QV_PROFILE_FIELD& modeField = QvProfileField(QV_PROFILE_FIELD_FAN_MODE);
    const QV_PROFILE_FIELD& speedField = QvProfileField(QV_PROFILE_FIELD_FAN_SPEED);
    int fanCount = ctx.nFanCount < QV_MAX_FANS ? ctx.nFanCount : QV_MAX_FANS;
    bool stored = false;
    int modeKeys = 0;
    int lastLoaded = -1;
    for (int i = 0; i < fanCount; i++) {
        std::string modeKey = QvProfileFanKey(modeField, i);
        if (!IsProfileKeyPresent(pass.section, modeKey.c_str()))
            continue;
        modeKeys++;
        QUORVANE_FAN_DESC& fan = ctx.fans[i];
        if (GetProfileInt(pass.section, modeKey.c_str(), "1")) {
            if (pass.describe)
                pass.desc.AddText("Auto");
            else
                fan.bAutoPending = TRUE;
            lastLoaded = i;
            stored = true;
            continue;
        }
        std::string speedKey = QvProfileFanKey(speedField, i);
        if (!IsProfileKeyPresent(pass.section, speedKey.c_str()))
            continue;
        int speed = GetProfileInt(pass.section, speedKey.c_str(), "0");
        if (speed < fan.nMin || speed > fan.nMax)
            continue;
        if (pass.describe) {
            pass.desc.Add("%d%%", speed);
        } else {
            fan.nPending = speed;
            fan.bAutoPending = FALSE;
        }
        lastLoaded = i;
        stored = true;
    }
    // Runs only when loading with two or more fans. Example: only FanMode2=0 and FanSpeed2=60 are
    // present: fan 1 becomes manual at 60%, that setting is copied to fans 0 and 2 where 60 is in
    // their range, synchronisation is turned on and fan 0 becomes current. No mode keys leave
    // synchronisation as it was.
    if (!pass.describe && fanCount >= 2) {
        if (modeKeys == 1) {
            // A synchronised save wrote one fan's pair; synchronisation gives every fan that
            // setting, so it must not stay only with a fan that is not the current one.
            if (lastLoaded >= 0) {
                // A copy, because the loop below also writes to fans[lastLoaded].
                const QUORVANE_FAN_DESC source = ctx.fans[lastLoaded];
                for (int i = 0; i < fanCount; i++) {
                    QUORVANE_FAN_DESC& fan = ctx.fans[i];
                    fan.bAutoPending = source.bAutoPending;
                    if (!source.bAutoPending && source.nPending >= fan.nMin && source.nPending <= fan.nMax)
                        fan.nPending = source.nPending;
                }
            }
            pass.host.SetFanSync(TRUE);
            pass.host.SetCurrentFan(0);
        } else if (modeKeys > 1) {
            pass.host.SetFanSync(FALSE);
        }
    }
    return stored;
}

} // namespace

// Holds references only; the host and the hardware must outlive this object.
CQuorvaneProfiles::CQuorvaneProfiles(IQuorvaneProfileHost& host, IQuorvaneProfileHardware& hardware)
    : m_host(host), m_hardware(hardware) {}

// A null context means the window's context. With a description, the result is appended to it and
// nothing is stored.
BOOL CQuorvaneProfiles::LoadProfile(CQuorvaneContext* context, const char* section, BOOL apply,
                                    std::string* description, BOOL localize) {
    CQuorvaneContext& ctx = context ? *context : m_host.GetWindowContext();
    const bool describe = description != nullptr;
    const bool lowPower = !StrCompareNoCase(section, g_lpLowPowerSection);
    CDescription desc(m_host, localize);
    bool stored = false;

    // A missing "Format" reads as 1 and is rejected; SaveProfile writes 2.
    if (!lowPower && GetProfileInt(section, "Format", "1") <= 1)
        return FALSE;

    // External application.
    int priority = GetProfileInt(section, "ExternalAppPriority", "0");
    std::string app = GetProfileString(section, "ExternalApp", "");
    std::string cmdLine = GetProfileString(section, "ExternalAppCmdLine", "");
    // Example: ExternalApp "tool.exe" and ExternalAppCmdLine "-x" give CLI:"tool.exe -x". The
    // space is added only when both are set.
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
        // Loading always overwrites the external application, empty values included, but only
        // non-empty values count as stored.
        ctx.nExternalAppPriority = priority;
        ctx.externalApp = app;
        ctx.externalAppCmdLine = cmdLine;
        if (!app.empty() || !cmdLine.empty())
            stored = true;
    }

    LOAD_PASS pass = {section, ctx, lowPower, describe, desc, m_host, m_hardware};
    for (const QV_PROFILE_FIELD& field : QvProfileFields()) {
        switch (field.kind) {
        case QV_PROFILE_FIELD_CONTROL:
            if (LoadControl(pass, field))
                stored = true;
            break;
        case QV_PROFILE_FIELD_FAN_MODE:
            if (ctx.bFanSupported && LoadFans(pass))
                stored = true;
            break;
        // The curve and the fan speeds load inside the core clock and fan mode rows.
        case QV_PROFILE_FIELD_CURVE:     // with the core clock
        case QV_PROFILE_FIELD_FAN_SPEED: // with the fan's mode
            break;
        }
        // Both limits are in: the host derives a thermal limit linked to the power limit again.
        if (field.link == QV_PROFILE_LINK_POWER_LIMIT && !describe &&
            (ctx.powerLimit.bSupported || ctx.thermalLimit.bSupported))
            m_host.OnLimitsLoaded(ctx);
    }

    if (describe) {
        *description += desc.Join();
        return stored;
    }
    // The host is told only when something was stored, and apply is passed on to it.
    if (stored)
        m_host.OnProfileLoaded(ctx, apply);
    return stored;
}

DWORD CQuorvaneProfiles::GetSlotContents(const char* slotSection) {
    // The slot's "ProfileContents" is read with slotFile in scope. A missing value reads as 1,
    // which means hardware settings only.
    CProfileFileOverride slotFile(slotSection);
    return static_cast<DWORD>(GetProfileInt("Settings", "ProfileContents", "1"));
}

// The prefix "Profile" is compared without regard to case, then an integer must end the name.
// "Profile3" matches with slot 3; in "Profile3a" the %c also matches, so the count is 2 and the
// name is rejected; "ProfileX" is rejected too.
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
        // The SetApplying and Pre/Post hardware calls wrap every GPU, and only when really
        // applying rather than describing. The window's GPU loads first, into the window context.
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
                    // The scratch context is marked applied so that its pending values start out
                    // as the hardware's current values before the section changes them.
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

    // Appended after "; " when hardware settings were described first. This alone makes the result
    // TRUE.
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

    // Format 2 is what LoadProfile requires of sections other than the low-power one.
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

    for (const QV_PROFILE_FIELD& field : QvProfileFields()) {
        switch (field.kind) {
        case QV_PROFILE_FIELD_CONTROL:
            // Only used controls are written, so an offset key is left alone while the card
            // supports its absolute form.
            if (QvIsProfileFieldUsed(ctx, field))
                SaveControl(section, field, ctx.*field.pControl, clear || IsLinked(m_host, field));
            break;
        case QV_PROFILE_FIELD_CURVE:
            if (ctx.bCurveSupported && HasCurveClock(ctx))
                SetProfileString(section, field.lpKey, clear ? "" : EncodeVFCurve(ctx.curveApplied).c_str());
            break;
        case QV_PROFILE_FIELD_FAN_MODE:
            if (ctx.bFanSupported)
                SaveFans(m_host, ctx, section, clear);
            break;
        case QV_PROFILE_FIELD_FAN_SPEED: // with the fan's mode
            break;
        }
    }
}

// A slot whose contents mask lacks bit 1 loads nothing. Another GPU gets a scratch context filled
// from the hardware, and the window's GPU is selected again afterwards. An index out of range
// gives FALSE without any selection.
BOOL CQuorvaneProfiles::LoadProfileGpu(int gpu, const char* section, BOOL apply) {
    int slot = 0;
    // As for all GPUs: a slot saved without hardware settings loads no hardware keys.
    if (IsSlotSection(section, slot) && !(GetSlotContents(section) & 1))
        return FALSE;
    int windowGpu = m_host.GetWindowGpu();
    if (gpu == windowGpu)
        return LoadProfile(nullptr, section, apply, nullptr, FALSE);
    if (gpu < 0 || gpu >= m_hardware.GetGpuCount())
        return FALSE;
    m_hardware.SelectGpu(gpu);
    CQuorvaneContext context;
    m_host.FillContextFromHardware(context);
    context.MarkApplied();
    BOOL result = LoadProfile(&context, section, apply, nullptr, FALSE);
    m_hardware.SelectGpu(windowGpu);
    return result;
}

// Unlike loading, saving does not check the slot's contents mask.
void CQuorvaneProfiles::SaveProfileGpu(int gpu, const char* section, BOOL clear) {
    int windowGpu = m_host.GetWindowGpu();
    if (gpu == windowGpu) {
        SaveProfile(nullptr, section, clear);
        return;
    }
    if (gpu < 0 || gpu >= m_hardware.GetGpuCount())
        return;
    m_hardware.SelectGpu(gpu);
    CQuorvaneContext context;
    m_host.FillContextFromHardware(context);
    context.MarkApplied();
    SaveProfile(&context, section, clear);
    m_hardware.SelectGpu(windowGpu);
}

// The other GPUs are saved first, then the window's GPU, which is selected again before its save.
// With a single GPU no selection happens.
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

// Writes into the section "Profile<slot>". When clearing, "ProfileContents" is written as 0, so
// later loads of the slot take neither hardware nor monitoring settings.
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
    // The window's GPU goes last in the order, so the loop ends with it selected.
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
        // Each GPU is selected before the check, so the check and the save run with that GPU
        // selected. Without the /cd request, a capture happens only while "CaptureDefaults" reads
        // non-zero (default 1), and each capture writes it back to 0.
        if (!requested && !GetProfileInt("Settings", "CaptureDefaults", "1"))
            continue;
        CQuorvaneContext context;
        m_host.FillContextFromHardware(context);
        context.MarkApplied();
        SaveProfile(&context, g_lpDefaultsSection, FALSE);
        SetProfileString("Settings", "CaptureDefaults", "0");
    }
    // With no GPUs, nothing is ever selected.
    if (count > 0)
        m_hardware.SelectGpu(windowGpu);
}

void CQuorvaneProfiles::OnSuspend() {
    if (GetSettingInt(QvSetting::RestoreAfterSuspendedMode))
        SaveProfileAllGpus(g_lpPreSuspendedSection, FALSE);
}

// Restores the pre-suspend section, then saves it cleared, so its keys stay empty until the next
// suspend saves again.
void CQuorvaneProfiles::OnResume() {
    if (!GetSettingInt(QvSetting::RestoreAfterSuspendedMode))
        return;
    LoadProfileAllGpus(g_lpPreSuspendedSection, TRUE, nullptr, FALSE);
    SaveProfileAllGpus(g_lpPreSuspendedSection, TRUE);
}

std::string EncodeVFCurve(const QV_VF_CURVE& curve) {
    // All 3228 bytes in memory order, which gives 6456 hex characters.
    return HexString(curve.bytes, sizeof(curve.bytes));
}

BOOL DecodeVFCurve(const char* text, QV_VF_CURVE& curve) {
    // The record is zeroed first, so null text or a short record leaves zeros behind.
    memset(&curve, 0, sizeof(curve));
    if (!text)
        return FALSE;
    // A short or damaged record keeps what precedes the damage; the rest stays zero.
    HexDecodePrefix(text, curve.bytes, QV_VF_CURVE_SIZE);
    DWORD second;
    // memcpy reads bytes 4 to 7 without depending on alignment. Empty text leaves them zero, which
    // gives FALSE.
    memcpy(&second, curve.bytes + 4, sizeof(second));
    return second != 0;
}
