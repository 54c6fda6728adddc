#pragma once
// The keys of a profile section that hold a GPU's tunable values, listed once: the context value
// each one loads into and saves from, its signedness and unit (how it is written, range tested and
// described), the value it follows while the user links them, and where "CorvSharedMemory"
// publishes it. Profile loading, saving and description (tuning/Profiles) and the control shared
// memory (control/win/ControlSharedMemory) all walk this table. The section's other keys
// ("Format", the external application) are not values of the card and stay with the profiles.
#include "WinTypes.h"

#include <span>
#include <string>

#include "tuning/Context.h"

enum QV_PROFILE_FIELD_KIND {
    QV_PROFILE_FIELD_CONTROL,   // a QUORVANE_CONTROL_DESC of the context
    QV_PROFILE_FIELD_CURVE,     // the voltage-frequency curve as hex text; it loads with the core clock
    QV_PROFILE_FIELD_FAN_MODE,  // one key per fan: 1 automatic, 0 manual
    QV_PROFILE_FIELD_FAN_SPEED, // one key per fan: percent, used when the fan is manual
};

// What a value counts in; decides how a section's description shows it.
enum QV_PROFILE_UNIT {
    QV_PROFILE_UNIT_NONE,
    QV_PROFILE_UNIT_KHZ,     // shown in MHz
    QV_PROFILE_UNIT_MV,      // shown in V; an offset control may count in percent instead (dwUnit)
    QV_PROFILE_UNIT_PERCENT, // the power limit is relative when its minimum is below 1
    QV_PROFILE_UNIT_CELSIUS,
    QV_PROFILE_UNIT_SWITCH, // 0 or 1
};

// The value a field follows while the user links the two: it is then saved empty and not taken
// from the control shared memory, so that it is derived again from the one it follows.
enum QV_PROFILE_LINK {
    QV_PROFILE_LINK_NONE,
    QV_PROFILE_LINK_CORE_CLOCK,  // the shader clock
    QV_PROFILE_LINK_POWER_LIMIT, // the thermal limit
};

// dwFlags of a field.
// 0 is no value: loaded when non-zero, whether or not the key is there; otherwise the key must be.
const DWORD QV_PROFILE_FIELD_ZERO_IS_ABSENT = 0x1;
// 0 means automatic where the control allows it (bZeroAllowed): kept as 0, shown as "Auto".
const DWORD QV_PROFILE_FIELD_ZERO_IS_AUTO = 0x2;
// The low-power profile does not read this value but forces its own.
const DWORD QV_PROFILE_FIELD_LOW_POWER_FORCED = 0x4;
// The curve loads together with this value.
const DWORD QV_PROFILE_FIELD_WITH_CURVE = 0x8;

struct QV_PROFILE_FIELD {
    const char* lpKey; // the fan fields: the first fan's key; QvProfileFanKey gives the others
    QV_PROFILE_FIELD_KIND kind;
    QUORVANE_CONTROL_DESC CQuorvaneContext::*pControl; // control fields only
    // An offset's absolute form. A control has one of the two forms, never both: the offset is
    // used only while the absolute form is not supported.
    QUORVANE_CONTROL_DESC CQuorvaneContext::*pAbsolute;
    BOOL bSigned; // written with "%d" and range tested signed; else "%u" and unsigned
    QV_PROFILE_UNIT unit;
    QV_PROFILE_LINK link;
    DWORD dwFlags;
    DWORD dwMemoryOffset; // where a "CorvSharedMemory" entry holds the value
    DWORD dwMemoryFlag;   // the entry flag bit that makes it valid
};

// Every field, in the order a section is loaded, described and saved.
std::span<const QV_PROFILE_FIELD> QvProfileFields();
// The first field of a kind: the curve and the two fan fields are one each.
const QV_PROFILE_FIELD& QvProfileField(QV_PROFILE_FIELD_KIND kind);
// The field with key (case-insensitive); the fan fields answer to the first fan's keys only, as
// the control shared memory holds one fan. Null for any other key.
const QV_PROFILE_FIELD* QvFindProfileField(const char* key);
// A fan field's key for fan (from 0): "FanMode", "FanMode2", ...
std::string QvProfileFanKey(const QV_PROFILE_FIELD& field, int fan);
// Whether the context uses a control field: supported, and not an offset whose absolute form is.
bool QvIsProfileFieldUsed(const CQuorvaneContext& ctx, const QV_PROFILE_FIELD& field);
