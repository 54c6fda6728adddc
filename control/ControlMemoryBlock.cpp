/*
 * Serialises one GPU's tuning state into a fixed-layout entry of the shared block, and turns
 * values that other programs wrote back into profile text. WriteEntry walks the profile-field
 * table, writing each supported control's group at its memory offset and setting its flag, then
 * writes the fan and the voltage–frequency curve. ReadRequestedKey validates the header, locates
 * the GPU's entry, checks the field's flag and link state, and formats the raw value. Floats are
 * stored as rounded thousandths, and every count read or written is clamped to the record's
 * tables.
 */
#include "control/ControlMemoryBlock.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "NoCase.h"
#include "tuning/CurveRecord.h"
#include "tuning/ProfileFields.h"

namespace QvControlMemory {
namespace {

// Curve values are floats; the block holds them × 1000 as integers.
DWORD Milli(float value) {
    // Rounds to the nearest thousandth, then stores the signed result's bits. For example, -1.5
    // becomes -1500, held as 0xFFFFFA24.
    return static_cast<DWORD>(static_cast<LONG>(std::lround(value * 1000.0)));
}
float FromMilli(DWORD value) {
    // Reinterprets the bits as signed before dividing, so 0xFFFFFA24 reads back as -1.5f.
    return static_cast<LONG>(value) / 1000.0f;
}

// A supported control's group: current, minimum, maximum and default; a switch's current and
// default as 0 or 1.
void PutControl(BYTE* entry, DWORD& flags, const QV_PROFILE_FIELD& field, const QUORVANE_CONTROL_DESC& control) {
    // An unsupported control leaves its bytes zero and its flag clear, so ReadRequestedKey refuses
    // that key.
    if (!control.bSupported)
        return;
    DWORD offset = field.dwMemoryOffset;
    // A switch takes two DWORDs (current, default); any other control takes four, at offsets +0,
    // +4, +8 and +12.
    if (field.unit == QV_PROFILE_UNIT_SWITCH) {
        Put(entry, offset, control.nApplied ? 1 : 0);
        Put(entry, offset + 4, control.nDefault ? 1 : 0);
    } else {
        Put(entry, offset, control.nApplied);
        Put(entry, offset + 4, control.nMin);
        Put(entry, offset + 8, control.nMax);
        Put(entry, offset + 12, control.nDefault);
    }
    flags |= field.dwMemoryFlag;
}

void PutTuples(BYTE* entry, DWORD countOffset, DWORD tableOffset, DWORD count,
               const VOLTAGE_FREQUENCY_CURVE_TUPLE* tuples) {
    // The count is clamped before it is written, so the stored count never exceeds the table that
    // follows.
    if (count > VF_CURVE_MAX_TUPLES)
        count = VF_CURVE_MAX_TUPLES;
    Put(entry, countOffset, count);
    for (DWORD i = 0; i < count; i++) {
        // Each tuple takes 16 bytes: hysteresis, flags, frequency offset and threshold.
        DWORD at = tableOffset + i * 16;
        Put(entry, at, tuples[i].dwHysteresis);
        Put(entry, at + 4, tuples[i].dwFlags);
        Put(entry, at + 8, Milli(tuples[i].fFrequencyOffset));
        Put(entry, at + 12, Milli(tuples[i].fThreshold));
    }
}

void GetTuples(const BYTE* entry, DWORD countOffset, DWORD tableOffset, DWORD& count,
               VOLTAGE_FREQUENCY_CURVE_TUPLE* tuples) {
    // This count was written by another program. Clamping it keeps the loop inside the tuples
    // array.
    count = Get(entry, countOffset);
    if (count > VF_CURVE_MAX_TUPLES)
        count = VF_CURVE_MAX_TUPLES;
    for (DWORD i = 0; i < count; i++) {
        DWORD at = tableOffset + i * 16;
        tuples[i].dwHysteresis = Get(entry, at);
        tuples[i].dwFlags = Get(entry, at + 4);
        tuples[i].fFrequencyOffset = FromMilli(Get(entry, at + 8));
        tuples[i].fThreshold = FromMilli(Get(entry, at + 12));
    }
}

// The curve record the block's curve fields describe, counts clamped to the record's tables.
QV_VF_CURVE ReadCurve(const BYTE* entry) {
    QV_VF_CURVE curve;
    // Zeroed so that points and tuples past the counts read as zero.
    memset(&curve, 0, sizeof(curve));
    VOLTAGE_FREQUENCY_CURVE_DESC& desc = curve.desc;
    desc.dwFlags = Get(entry, E_CURVE);
    desc.dwLockedPoint = Get(entry, E_CURVE + 4);
    desc.dwPointCount = Get(entry, E_CURVE_POINT_COUNT);
    if (desc.dwPointCount > VF_CURVE_MAX_POINTS)
        desc.dwPointCount = VF_CURVE_MAX_POINTS;
    for (DWORD i = 0; i < desc.dwPointCount; i++) {
        // Voltage and frequency are read as unsigned thousandths, so a raw 850000 gives 850.0.
        // Only the offset goes through FromMilli and keeps its sign.
        desc.points[i].fVoltage = Get(entry, E_CURVE_POINTS + i * 12) / 1000.0f;
        desc.points[i].fFrequency = Get(entry, E_CURVE_POINTS + i * 12 + 4) / 1000.0f;
        desc.points[i].fFrequencyOffset = FromMilli(Get(entry, E_CURVE_POINTS + i * 12 + 8));
    }
    desc.dwTupleFlags = Get(entry, E_CURVE_TUPLE_FLAGS);
    GetTuples(entry, E_CURVE_POWER_COUNT, E_CURVE_POWER, desc.dwPowerTupleCount, desc.powerTuples);
    GetTuples(entry, E_CURVE_THERMAL_COUNT, E_CURVE_THERMAL, desc.dwThermalTupleCount, desc.thermalTuples);
    return curve;
}

} // namespace

bool HeaderMatches(const BYTE* block, size_t blockSize) {
    // The size is checked before any header field is read.
    if (!block || blockSize < HEADER_SIZE || Get(block, OFS_SIGNATURE) != SIGNATURE)
        return false;
    if (Get(block, OFS_HEADER_SIZE) != HEADER_SIZE || Get(block, OFS_ENTRY_SIZE) != ENTRY_SIZE)
        return false;
    DWORD count = Get(block, OFS_ENTRY_COUNT);
    // Dividing rather than multiplying avoids overflow. Every entry the header claims must lie
    // wholly inside the block.
    return count <= (blockSize - HEADER_SIZE) / ENTRY_SIZE;
}

void WriteEntry(BYTE* entry, const GPU_STATE& gpu, BOOL withIdentifier) {
    const CQuorvaneContext& ctx = *gpu.context;
    // The identifier survives republication; everything before it is rewritten.
    memset(entry, 0, E_IDENTIFIER);
    DWORD flags = gpu.similar ? F_SIMILAR : 0;
    for (const QV_PROFILE_FIELD& field : QvProfileFields())
        if (field.kind == QV_PROFILE_FIELD_CONTROL)
            PutControl(entry, flags, field, ctx.*field.pControl);
    if (ctx.bFanSupported) {
        // A fan index out of range falls back to fan 0.
        int fan = gpu.currentFan >= 0 && gpu.currentFan < QV_MAX_FANS ? gpu.currentFan : 0;
        Put(entry, E_FAN, ctx.fans[fan].nApplied);
        Put(entry, E_FAN + 4, ctx.fans[fan].bAutoApplied ? 1 : 0);
        Put(entry, E_FAN + 8, ctx.fans[fan].nMin);
        Put(entry, E_FAN + 12, ctx.fans[fan].nMax);
        Put(entry, E_FAN + 16, 0);
        Put(entry, E_FAN + 20, 1);
        flags |= F_FAN;
    }
    if (ctx.bCurveSupported) {
        const VOLTAGE_FREQUENCY_CURVE_DESC& curve = ctx.curveApplied.desc;
        Put(entry, E_CURVE, curve.dwFlags);
        Put(entry, E_CURVE + 4, curve.dwLockedPoint);
        // Clamped to the point table, the same bound ReadCurve applies when reading.
        DWORD points = curve.dwPointCount > VF_CURVE_MAX_POINTS ? VF_CURVE_MAX_POINTS : curve.dwPointCount;
        Put(entry, E_CURVE_POINT_COUNT, points);
        for (DWORD i = 0; i < points; i++) {
            Put(entry, E_CURVE_POINTS + i * 12, Milli(curve.points[i].fVoltage));
            Put(entry, E_CURVE_POINTS + i * 12 + 4, Milli(curve.points[i].fFrequency));
            Put(entry, E_CURVE_POINTS + i * 12 + 8, Milli(curve.points[i].fFrequencyOffset));
        }
        Put(entry, E_CURVE_TUPLE_FLAGS, curve.dwTupleFlags);
        PutTuples(entry, E_CURVE_POWER_COUNT, E_CURVE_POWER, curve.dwPowerTupleCount, curve.powerTuples);
        PutTuples(entry, E_CURVE_THERMAL_COUNT, E_CURVE_THERMAL, curve.dwThermalTupleCount, curve.thermalTuples);
        flags |= F_CURVE;
    }
    Put(entry, E_FLAGS, flags);
    if (withIdentifier) {
        // strncpy copies at most IDENTIFIER_SIZE - 1 bytes into zeroed space, so the identifier
        // always ends in a zero.
        memset(entry + E_IDENTIFIER, 0, IDENTIFIER_SIZE);
        if (gpu.identifier)
            strncpy(reinterpret_cast<char*>(entry + E_IDENTIFIER), gpu.identifier, IDENTIFIER_SIZE - 1);
    }
}

BOOL ReadRequestedKey(const BYTE* block, size_t blockSize, int gpu, const char* key, std::string& value) {
    // HeaderMatches has already proved the entry count fits the block. Checking gpu against that
    // count therefore keeps the entry pointer inside it.
    if (!key || !HeaderMatches(block, blockSize) || gpu < 0 || static_cast<DWORD>(gpu) >= Get(block, OFS_ENTRY_COUNT))
        return FALSE;
    const BYTE* entry = block + HEADER_SIZE + static_cast<size_t>(gpu) * ENTRY_SIZE;
    DWORD flags = Get(entry, E_FLAGS);
    DWORD master = Get(block, OFS_MASTER_FLAGS);
    char text[16];
    // "Format" is answered with "2" whatever the entry's flags hold.
    if (!StrCompareNoCase(key, "Format")) {
        value = "2";
        return TRUE;
    }
    const QV_PROFILE_FIELD* field = QvFindProfileField(key);
    // An unknown key or a clear flag returns FALSE, so the caller's default is used.
    if (!field || !(flags & field->dwMemoryFlag))
        return FALSE;
    // A linked shader clock or thermal limit follows its master value instead.
    if (field->link == QV_PROFILE_LINK_CORE_CLOCK && (master & MASTER_LINK))
        return FALSE;
    if (field->link == QV_PROFILE_LINK_POWER_LIMIT && (master & MASTER_LINK_THERMAL))
        return FALSE;
    DWORD raw = Get(entry, field->dwMemoryOffset);
    switch (field->kind) {
    case QV_PROFILE_FIELD_FAN_MODE:
        // Only bit 0 is read, so any odd value means "1".
        value = (raw & 1) ? "1" : "0";
        return TRUE;
    case QV_PROFILE_FIELD_CURVE:
        value = EncodeVFCurve(ReadCurve(entry));
        return TRUE;
    case QV_PROFILE_FIELD_CONTROL:
    case QV_PROFILE_FIELD_FAN_SPEED:
        break;
    }
    // Any nonzero switch value becomes 1.
    if (field->unit == QV_PROFILE_UNIT_SWITCH)
        raw = raw ? 1 : 0;
    // Signed fields print their sign, so 0xFFFFFFCE prints -50. Sixteen bytes hold the longest
    // result, "-2147483648", with its terminator.
    if (field->bSigned)
        snprintf(text, sizeof(text), "%d", static_cast<int>(static_cast<LONG>(raw)));
    else
        snprintf(text, sizeof(text), "%u", static_cast<unsigned>(raw));
    value = text;
    return TRUE;
}

} // namespace QvControlMemory
