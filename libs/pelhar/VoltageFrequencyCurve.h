#pragma once
#include "PelharApi.h"

#include <cstddef>

// The voltage-frequency curve record exchanged with CHAL, stored in profiles (hex encoded) and
// published in the control shared memory. Fixed layout, 3228 bytes, little-endian.
//
// A point pairs a voltage (mV) with the card's stock frequency at that voltage (MHz) and the
// user's frequency offset (MHz, signed). The card runs a point at fFrequency + fFrequencyOffset.
// The two tuple tables shift the whole curve by a frequency offset once the relative power
// (power tuples) or the temperature (thermal tuples) reaches a threshold.

#define VF_CURVE_MAX_POINTS 256
#define VF_CURVE_MAX_TUPLES 4

// dwFlags
#define VF_CURVE_FLAG_OFFSET_CONTROL 0x00000001  // points carry frequency offsets
#define VF_CURVE_FLAG_PSTATE_CORE 0x00000002     // per-P-state core curve (editor mode 4)
#define VF_CURVE_FLAG_VOLTAGE_OFFSETS 0x00000004 // points carry voltage offsets (reserved)

// dwTupleFlags
#define VF_CURVE_TUPLES_POWER 0x00000001
#define VF_CURVE_TUPLES_THERMAL 0x00000002

#pragma pack(push, 4)
typedef struct VOLTAGE_FREQUENCY_CURVE_POINT {
  float fVoltage;         // mV
  float fFrequency;       // MHz, stock
  float fFrequencyOffset; // MHz, signed
} VOLTAGE_FREQUENCY_CURVE_POINT;

typedef struct VOLTAGE_FREQUENCY_CURVE_TUPLE {
  float fThreshold;       // percent of the power limit, or degrees Celsius
  DWORD dwFlags;          // bit 0: enabled
  float fFrequencyOffset; // MHz, signed, applied to every point beyond the threshold
  DWORD dwHysteresis;     // percent or degrees below the threshold before the offset is lifted
} VOLTAGE_FREQUENCY_CURVE_TUPLE;

typedef struct VOLTAGE_FREQUENCY_CURVE_DESC {
  DWORD dwFlags;                                             // 0
  DWORD dwPointCount;                                        // 4: non-zero marks a valid record
  DWORD dwLockedPoint;                                       // 8: point index + 1, 0 = none
  DWORD dwReserved;                                          // 12
  VOLTAGE_FREQUENCY_CURVE_POINT points[VF_CURVE_MAX_POINTS]; // 16
  DWORD dwTupleFlags;                                        // 3088
  DWORD dwPowerTupleCount;                                   // 3092
  VOLTAGE_FREQUENCY_CURVE_TUPLE powerTuples[VF_CURVE_MAX_TUPLES];   // 3096
  DWORD dwThermalTupleCount;                                        // 3160
  VOLTAGE_FREQUENCY_CURVE_TUPLE thermalTuples[VF_CURVE_MAX_TUPLES]; // 3164
} VOLTAGE_FREQUENCY_CURVE_DESC;
#pragma pack(pop)

static_assert(sizeof(VOLTAGE_FREQUENCY_CURVE_POINT) == 12, "curve point is 12 bytes");
static_assert(sizeof(VOLTAGE_FREQUENCY_CURVE_TUPLE) == 16, "curve tuple is 16 bytes");
static_assert(sizeof(VOLTAGE_FREQUENCY_CURVE_DESC) == 3228, "curve record is 3228 bytes");
static_assert(offsetof(VOLTAGE_FREQUENCY_CURVE_DESC, dwPointCount) == 4, "stored profiles test this field");
static_assert(offsetof(VOLTAGE_FREQUENCY_CURVE_DESC, points) == 16, "points follow the header");
static_assert(offsetof(VOLTAGE_FREQUENCY_CURVE_DESC, dwTupleFlags) == 3088, "field after points");
static_assert(offsetof(VOLTAGE_FREQUENCY_CURVE_DESC, dwPowerTupleCount) == 3092, "first table");
static_assert(offsetof(VOLTAGE_FREQUENCY_CURVE_DESC, dwThermalTupleCount) == 3160, "second table");

// Queries over a curve record used by the program (profiles, control shared memory, editor feed).
class PELHAR_API CVoltageFrequencyCurve {
public:
  // Non-zero when the record is usable: point count 1..256, voltages ascending and positive,
  // stock frequencies positive, tuple counts at most 4.
  static BOOL IsValid(const VOLTAGE_FREQUENCY_CURVE_DESC* lpDesc);
  // Non-zero when every point carries the same frequency offset and no tuple is enabled, so the
  // curve is just a core clock offset. An invalid or empty record counts as fixed (offset 0).
  static BOOL IsFixedFrequencyOffset(const VOLTAGE_FREQUENCY_CURVE_DESC* lpDesc);
  // The offset of the highest point in kHz (the offset the card runs under full load).
  static LONG GetFrequencyOffset(const VOLTAGE_FREQUENCY_CURVE_DESC* lpDesc);
  // Sets every point's offset to the same value (kHz) and disables the tuples.
  static void SetFixedFrequencyOffset(VOLTAGE_FREQUENCY_CURVE_DESC* lpDesc, LONG nOffsetKHz);
  // Non-zero when the power (thermal) tuple table has an enabled entry.
  static BOOL IsPower(const VOLTAGE_FREQUENCY_CURVE_DESC* lpDesc);
  static BOOL IsThermal(const VOLTAGE_FREQUENCY_CURVE_DESC* lpDesc);
  // Effective frequency of a point (MHz) at the given relative power (%) and temperature (C),
  // tuples included.
  static float GetEffectiveFrequency(const VOLTAGE_FREQUENCY_CURVE_DESC* lpDesc, DWORD dwPoint,
                                     float fRelPower, float fTemperature);
};
