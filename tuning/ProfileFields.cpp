/*
 * Holds the single table of profile fields and the lookups over it. Each row joins a context
 * member, reached through a member pointer, to its key, signedness, unit, link, flags and its
 * place in the control shared memory. The table's order is the order in which loading, description
 * and saving walk it. The fan rows stand for every fan: QvProfileFanKey numbers the keys of the
 * fans after the first. A compile-time check makes sure the curve and both fan kinds have rows,
 * which QvProfileField depends on.
 */
#include "tuning/ProfileFields.h"

#include <cstddef>
#include <cstdio>

#include "NoCase.h"
#include "sdk/CorvSharedMemory.h"

namespace {

using C = CQuorvaneContext;
using namespace QvControlMemory;

// Short aliases that keep the table rows readable; they are the same bits as the header's flags.
const DWORD ZERO_IS_ABSENT = QV_PROFILE_FIELD_ZERO_IS_ABSENT;
const DWORD ZERO_IS_AUTO = QV_PROFILE_FIELD_ZERO_IS_AUTO;
const DWORD WITH_CURVE = QV_PROFILE_FIELD_WITH_CURVE;

// The load order is the order of the parts of a section's description; a saved section lists its
// keys in the same order, each fan's mode and speed together.
constexpr QV_PROFILE_FIELD kFields[] = {
    {"CoreVoltage", QV_PROFILE_FIELD_CONTROL, &C::coreVoltage, nullptr, FALSE, QV_PROFILE_UNIT_MV, QV_PROFILE_LINK_NONE,
     ZERO_IS_AUTO, E_CORE_VOLTAGE, F_CORE_VOLTAGE},
    {"CoreVoltageBoost", QV_PROFILE_FIELD_CONTROL, &C::coreVoltageBoost, &C::coreVoltage, TRUE, QV_PROFILE_UNIT_MV,
     QV_PROFILE_LINK_NONE, 0, E_CORE_VOLTAGE_BOOST, F_CORE_VOLTAGE_BOOST},
    {"MemoryVoltage", QV_PROFILE_FIELD_CONTROL, &C::memoryVoltage, nullptr, FALSE, QV_PROFILE_UNIT_MV,
     QV_PROFILE_LINK_NONE, ZERO_IS_AUTO, E_MEMORY_VOLTAGE, F_MEMORY_VOLTAGE},
    {"MemoryVoltageBoost", QV_PROFILE_FIELD_CONTROL, &C::memoryVoltageBoost, &C::memoryVoltage, TRUE,
     QV_PROFILE_UNIT_MV, QV_PROFILE_LINK_NONE, 0, E_MEMORY_VOLTAGE_BOOST, F_MEMORY_VOLTAGE_BOOST},
    {"AuxVoltage", QV_PROFILE_FIELD_CONTROL, &C::auxVoltage, nullptr, FALSE, QV_PROFILE_UNIT_MV, QV_PROFILE_LINK_NONE,
     ZERO_IS_AUTO, E_AUX_VOLTAGE, F_AUX_VOLTAGE},
    {"AuxVoltageBoost", QV_PROFILE_FIELD_CONTROL, &C::auxVoltageBoost, &C::auxVoltage, TRUE, QV_PROFILE_UNIT_MV,
     QV_PROFILE_LINK_NONE, 0, E_AUX_VOLTAGE_BOOST, F_AUX_VOLTAGE_BOOST},
    {"Aux2Voltage", QV_PROFILE_FIELD_CONTROL, &C::aux2Voltage, nullptr, FALSE, QV_PROFILE_UNIT_MV, QV_PROFILE_LINK_NONE,
     ZERO_IS_AUTO, E_AUX2_VOLTAGE, F_AUX2_VOLTAGE},
    {"Aux2VoltageBoost", QV_PROFILE_FIELD_CONTROL, &C::aux2VoltageBoost, &C::aux2Voltage, TRUE, QV_PROFILE_UNIT_MV,
     QV_PROFILE_LINK_NONE, 0, E_AUX2_VOLTAGE_BOOST, F_AUX2_VOLTAGE_BOOST},
    {"PowerLimit", QV_PROFILE_FIELD_CONTROL, &C::powerLimit, nullptr, TRUE, QV_PROFILE_UNIT_PERCENT,
     QV_PROFILE_LINK_NONE, QV_PROFILE_FIELD_LOW_POWER_FORCED, E_POWER_LIMIT, F_POWER_LIMIT},
    {"ThermalLimit", QV_PROFILE_FIELD_CONTROL, &C::thermalLimit, nullptr, TRUE, QV_PROFILE_UNIT_CELSIUS,
     QV_PROFILE_LINK_POWER_LIMIT, ZERO_IS_ABSENT, E_THERMAL_LIMIT, F_THERMAL_LIMIT},
    {"ThermalPrioritize", QV_PROFILE_FIELD_CONTROL, &C::thermalPrioritize, nullptr, FALSE, QV_PROFILE_UNIT_SWITCH,
     QV_PROFILE_LINK_NONE, 0, E_THERMAL_PRIORITIZE, F_THERMAL_PRIORITIZE},
    {"CoreClk", QV_PROFILE_FIELD_CONTROL, &C::coreClock, nullptr, FALSE, QV_PROFILE_UNIT_KHZ, QV_PROFILE_LINK_NONE,
     ZERO_IS_ABSENT | WITH_CURVE, E_CORE_CLOCK, F_CORE_CLOCK},
    {"CoreClkBoost", QV_PROFILE_FIELD_CONTROL, &C::coreClockBoost, &C::coreClock, TRUE, QV_PROFILE_UNIT_KHZ,
     QV_PROFILE_LINK_NONE, WITH_CURVE, E_CORE_CLOCK_BOOST, F_CORE_CLOCK_BOOST},
    {"VFCurve", QV_PROFILE_FIELD_CURVE, nullptr, nullptr, FALSE, QV_PROFILE_UNIT_NONE, QV_PROFILE_LINK_NONE, 0, E_CURVE,
     F_CURVE},
    {"ShaderClk", QV_PROFILE_FIELD_CONTROL, &C::shaderClock, nullptr, FALSE, QV_PROFILE_UNIT_KHZ,
     QV_PROFILE_LINK_CORE_CLOCK, ZERO_IS_ABSENT, E_SHADER_CLOCK, F_SHADER_CLOCK},
    {"MemClk", QV_PROFILE_FIELD_CONTROL, &C::memClock, nullptr, FALSE, QV_PROFILE_UNIT_KHZ, QV_PROFILE_LINK_NONE,
     ZERO_IS_ABSENT, E_MEM_CLOCK, F_MEM_CLOCK},
    {"MemClkBoost", QV_PROFILE_FIELD_CONTROL, &C::memClockBoost, &C::memClock, TRUE, QV_PROFILE_UNIT_KHZ,
     QV_PROFILE_LINK_NONE, 0, E_MEM_CLOCK_BOOST, F_MEM_CLOCK_BOOST},
    {"FanMode", QV_PROFILE_FIELD_FAN_MODE, nullptr, nullptr, FALSE, QV_PROFILE_UNIT_SWITCH, QV_PROFILE_LINK_NONE, 0,
     E_FAN + offsetof(CORV_FAN_GROUP, dwFlags), F_FAN},
    {"FanSpeed", QV_PROFILE_FIELD_FAN_SPEED, nullptr, nullptr, FALSE, QV_PROFILE_UNIT_PERCENT, QV_PROFILE_LINK_NONE, 0,
     E_FAN + offsetof(CORV_FAN_GROUP, dwSpeed), F_FAN},
};

// A constexpr loop, so that the static_assert below can run it over the table at compile time.
constexpr bool HasKind(QV_PROFILE_FIELD_KIND kind) {
    for (const QV_PROFILE_FIELD& field : kFields)
        if (field.kind == kind)
            return true;
    return false;
}
// This check makes QvProfileField's fallback to kFields[0] unreachable for these three kinds, and
// the control kind is the first row. Removing the curve row or a fan row therefore breaks the
// build instead of quietly handing back CoreVoltage.
static_assert(HasKind(QV_PROFILE_FIELD_CURVE) && HasKind(QV_PROFILE_FIELD_FAN_MODE) &&
                  HasKind(QV_PROFILE_FIELD_FAN_SPEED),
              "the curve and the fans have their fields");

} // namespace

// The span views a static array, so callers may keep it for the life of the program.
std::span<const QV_PROFILE_FIELD> QvProfileFields() {
    return kFields;
}

// A linear search that returns the first match. For QV_PROFILE_FIELD_CONTROL that is
// "CoreVoltage", so callers use this only for the three single-row kinds.
const QV_PROFILE_FIELD& QvProfileField(QV_PROFILE_FIELD_KIND kind) {
    for (const QV_PROFILE_FIELD& field : kFields)
        if (field.kind == kind)
            return field;
    return kFields[0]; // not reached: every kind has a field
}

// Null gives null. Otherwise each key is compared without regard to case, so "coreclk" finds
// "CoreClk". "FanMode2" finds nothing, because only the first fan's keys are in the table.
const QV_PROFILE_FIELD* QvFindProfileField(const char* key) {
    if (!key)
        return nullptr;
    for (const QV_PROFILE_FIELD& field : kFields)
        if (!StrCompareNoCase(key, field.lpKey))
            return &field;
    return nullptr;
}

// Fan 0 gets the bare key and later fans are numbered from 2: fan 1 gives "FanMode2" and fan 3
// gives "FanSpeed4". snprintf truncates anything past 31 characters.
std::string QvProfileFanKey(const QV_PROFILE_FIELD& field, int fan) {
    if (fan == 0)
        return field.lpKey;
    char key[32];
    snprintf(key, sizeof(key), "%s%d", field.lpKey, fan + 1);
    return key;
}

// Only control rows can be used, and only when the card supports them. An offset row counts only
// while its absolute form is unsupported. Example: when coreClock is supported, CoreClk is loaded
// and saved and CoreClkBoost is skipped even if coreClockBoost is supported as well.
bool QvIsProfileFieldUsed(const CQuorvaneContext& ctx, const QV_PROFILE_FIELD& field) {
    if (field.kind != QV_PROFILE_FIELD_CONTROL || !(ctx.*field.pControl).bSupported)
        return false;
    return !field.pAbsolute || !(ctx.*field.pAbsolute).bSupported;
}
