#pragma once
// "CorvSharedMemory": every GPU's tuning state, published by Quorvane for other programs, which
// write the values they want back into it, store a command in the header and broadcast
// "CorvCmdNotification". A page-file mapping of BlockSize(entry count) bytes: the header, then one
// entry per GPU. All fields are little-endian 32-bit integers; access is serialised by the named
// mutex MUTEX_NAME. Plain C++ with fixed-width types, no Windows header needed to read it.
#include <cstddef>
#include <cstdint>

namespace QvControlMemory {

const char* const NAME = "CorvSharedMemory";
const char* const MUTEX_NAME = "Global\\Access_CorvSharedMemory";
const char* const NOTIFICATION_MESSAGE = "CorvCmdNotification";

constexpr uint32_t SIGNATURE = 0x436F7276; // 'Corv'
constexpr uint32_t SIGNATURE_CLOSED = 0xDEAD;
constexpr uint32_t VERSION = 0x00020003;

// Header fields.
struct CORV_HEADER {
    uint32_t dwSignature; // SIGNATURE while published, SIGNATURE_CLOSED once the publisher is gone
    uint32_t dwVersion;
    uint32_t dwHeaderSize;
    uint32_t dwEntryCount;
    uint32_t dwEntrySize;
    uint32_t dwMasterGpu;   // the GPU the program shows; a writer sets it to select another
    uint32_t dwMasterFlags; // MASTER_*
    uint32_t dwTime;        // last publication, seconds since 1970
    uint32_t dwCommand;     // CMD_*, written by another program, cleared when handled
};

constexpr uint32_t HEADER_SIZE = 36;
constexpr uint32_t OFS_SIGNATURE = 0, OFS_VERSION = 4, OFS_HEADER_SIZE = 8, OFS_ENTRY_COUNT = 12, OFS_ENTRY_SIZE = 16,
                   OFS_MASTER_GPU = 20, OFS_MASTER_FLAGS = 24, OFS_TIME = 28, OFS_COMMAND = 32;

constexpr uint32_t CMD_PUBLISH = 0x00AB0000;
constexpr uint32_t CMD_LOAD_APPLY = 0x00AB0001;
constexpr uint32_t CMD_LOAD = 0x00AB0002;
constexpr uint32_t CMD_REREAD = 0x00AB0003;

constexpr uint32_t MASTER_LINK = 0x1;         // shader clock linked to the core clock
constexpr uint32_t MASTER_SYNC = 0x2;         // similar GPUs synchronised
constexpr uint32_t MASTER_LINK_THERMAL = 0x4; // thermal limit linked to the power limit

// One control: current, minimum, maximum, default.
struct CORV_VALUE_GROUP {
    uint32_t dwCurrent;
    uint32_t dwMin;
    uint32_t dwMax;
    uint32_t dwDefault;
};

// The current fan.
struct CORV_FAN_GROUP {
    uint32_t dwSpeed; // percent
    uint32_t dwFlags; // bit 0: automatic
    uint32_t dwMin;
    uint32_t dwMax;
    uint32_t dwDefaultSpeed; // always 0
    uint32_t dwDefaultFlags; // always 1
};

struct CORV_FLAG_GROUP {
    uint32_t dwCurrent; // 0 or 1
    uint32_t dwDefault;
};

// Curve values are the curve record's floats × 1000.
struct CORV_CURVE_POINT {
    uint32_t dwVoltage;
    uint32_t dwFrequency;
    int32_t nFrequencyOffset;
};

// A curve threshold record, its four values in this order.
struct CORV_CURVE_TUPLE {
    uint32_t dwHysteresis;
    uint32_t dwFlags;
    int32_t nFrequencyOffset; // × 1000
    int32_t nThreshold;       // × 1000
};

constexpr uint32_t CURVE_MAX_POINTS = 256;
constexpr uint32_t CURVE_MAX_TUPLES = 4;
constexpr uint32_t IDENTIFIER_SIZE = 260;

// One GPU; a value group counts only while its flag bit is set in dwFlags.
struct CORV_ENTRY {
    uint32_t dwFlags;           // F_* of the valid groups, F_SIMILAR
    CORV_VALUE_GROUP coreClock; // kHz
    CORV_VALUE_GROUP shaderClock;
    CORV_VALUE_GROUP memClock;
    CORV_FAN_GROUP fan;
    CORV_VALUE_GROUP coreVoltage; // mV
    CORV_VALUE_GROUP memoryVoltage;
    CORV_VALUE_GROUP auxVoltage;
    CORV_VALUE_GROUP coreVoltageBoost; // signed
    CORV_VALUE_GROUP memoryVoltageBoost;
    CORV_VALUE_GROUP auxVoltageBoost;
    CORV_VALUE_GROUP powerLimit;     // percent, signed
    CORV_VALUE_GROUP coreClockBoost; // kHz, signed
    CORV_VALUE_GROUP memClockBoost;
    CORV_VALUE_GROUP thermalLimit; // degrees Celsius
    CORV_FLAG_GROUP thermalPrioritize;
    CORV_VALUE_GROUP aux2Voltage;
    CORV_VALUE_GROUP aux2VoltageBoost;
    uint32_t dwCurveFlags;       // the curve record's first field
    uint32_t dwCurveLockedPoint; // and its third
    uint32_t dwCurvePointCount;  // at most CURVE_MAX_POINTS are used
    CORV_CURVE_POINT curvePoints[CURVE_MAX_POINTS];
    uint32_t dwCurveTupleFlags;
    uint32_t dwCurvePowerTupleCount; // at most CURVE_MAX_TUPLES
    CORV_CURVE_TUPLE curvePowerTuples[CURVE_MAX_TUPLES];
    uint32_t dwCurveThermalTupleCount;
    CORV_CURVE_TUPLE curveThermalTuples[CURVE_MAX_TUPLES];
    char szIdentifier[IDENTIFIER_SIZE]; // the GPU identifier, zero-terminated
};

constexpr uint32_t ENTRY_SIZE = 3760;

// Entry field offsets and the flag bit of each group.
constexpr uint32_t E_FLAGS = 0;
constexpr uint32_t E_CORE_CLOCK = 4, F_CORE_CLOCK = 0x1;
constexpr uint32_t E_SHADER_CLOCK = 20, F_SHADER_CLOCK = 0x2;
constexpr uint32_t E_MEM_CLOCK = 36, F_MEM_CLOCK = 0x4;
constexpr uint32_t E_FAN = 52, F_FAN = 0x8;
constexpr uint32_t E_CORE_VOLTAGE = 76, F_CORE_VOLTAGE = 0x10;
constexpr uint32_t E_MEMORY_VOLTAGE = 92, F_MEMORY_VOLTAGE = 0x20;
constexpr uint32_t E_AUX_VOLTAGE = 108, F_AUX_VOLTAGE = 0x40;
constexpr uint32_t E_CORE_VOLTAGE_BOOST = 124, F_CORE_VOLTAGE_BOOST = 0x80;
constexpr uint32_t E_MEMORY_VOLTAGE_BOOST = 140, F_MEMORY_VOLTAGE_BOOST = 0x100;
constexpr uint32_t E_AUX_VOLTAGE_BOOST = 156, F_AUX_VOLTAGE_BOOST = 0x200;
constexpr uint32_t E_POWER_LIMIT = 172, F_POWER_LIMIT = 0x400;
constexpr uint32_t E_CORE_CLOCK_BOOST = 188, F_CORE_CLOCK_BOOST = 0x800;
constexpr uint32_t E_MEM_CLOCK_BOOST = 204, F_MEM_CLOCK_BOOST = 0x1000;
constexpr uint32_t E_THERMAL_LIMIT = 220, F_THERMAL_LIMIT = 0x2000;
constexpr uint32_t E_THERMAL_PRIORITIZE = 236, F_THERMAL_PRIORITIZE = 0x4000;
constexpr uint32_t E_AUX2_VOLTAGE = 244, F_AUX2_VOLTAGE = 0x8000;
constexpr uint32_t E_AUX2_VOLTAGE_BOOST = 260, F_AUX2_VOLTAGE_BOOST = 0x10000;
constexpr uint32_t E_CURVE = 276, F_CURVE = 0x20000;
constexpr uint32_t E_CURVE_POINT_COUNT = 284, E_CURVE_POINTS = 288, E_CURVE_TUPLE_FLAGS = 3360;
constexpr uint32_t E_CURVE_POWER_COUNT = 3364, E_CURVE_POWER = 3368;
constexpr uint32_t E_CURVE_THERMAL_COUNT = 3432, E_CURVE_THERMAL = 3436;
constexpr uint32_t E_IDENTIFIER = 3500;
constexpr uint32_t F_SIMILAR = 0x80000000; // similar to the master GPU

constexpr size_t BlockSize(uint32_t entryCount) {
    return HEADER_SIZE + static_cast<size_t>(entryCount) * ENTRY_SIZE;
}

static_assert(sizeof(CORV_VALUE_GROUP) == 16 && sizeof(CORV_FAN_GROUP) == 24 && sizeof(CORV_FLAG_GROUP) == 8,
              "group sizes");
static_assert(sizeof(CORV_CURVE_POINT) == 12 && sizeof(CORV_CURVE_TUPLE) == 16, "curve record sizes");
static_assert(sizeof(CORV_HEADER) == HEADER_SIZE, "header size");
static_assert(offsetof(CORV_HEADER, dwSignature) == OFS_SIGNATURE, "header: dwSignature");
static_assert(offsetof(CORV_HEADER, dwVersion) == OFS_VERSION, "header: dwVersion");
static_assert(offsetof(CORV_HEADER, dwHeaderSize) == OFS_HEADER_SIZE, "header: dwHeaderSize");
static_assert(offsetof(CORV_HEADER, dwEntryCount) == OFS_ENTRY_COUNT, "header: dwEntryCount");
static_assert(offsetof(CORV_HEADER, dwEntrySize) == OFS_ENTRY_SIZE, "header: dwEntrySize");
static_assert(offsetof(CORV_HEADER, dwMasterGpu) == OFS_MASTER_GPU, "header: dwMasterGpu");
static_assert(offsetof(CORV_HEADER, dwMasterFlags) == OFS_MASTER_FLAGS, "header: dwMasterFlags");
static_assert(offsetof(CORV_HEADER, dwTime) == OFS_TIME, "header: dwTime");
static_assert(offsetof(CORV_HEADER, dwCommand) == OFS_COMMAND, "header: dwCommand");
static_assert(sizeof(CORV_ENTRY) == ENTRY_SIZE, "entry size");
static_assert(offsetof(CORV_ENTRY, dwFlags) == E_FLAGS, "entry: dwFlags");
static_assert(offsetof(CORV_ENTRY, coreClock) == E_CORE_CLOCK, "entry: coreClock");
static_assert(offsetof(CORV_ENTRY, shaderClock) == E_SHADER_CLOCK, "entry: shaderClock");
static_assert(offsetof(CORV_ENTRY, memClock) == E_MEM_CLOCK, "entry: memClock");
static_assert(offsetof(CORV_ENTRY, fan) == E_FAN, "entry: fan");
static_assert(offsetof(CORV_ENTRY, coreVoltage) == E_CORE_VOLTAGE, "entry: coreVoltage");
static_assert(offsetof(CORV_ENTRY, memoryVoltage) == E_MEMORY_VOLTAGE, "entry: memoryVoltage");
static_assert(offsetof(CORV_ENTRY, auxVoltage) == E_AUX_VOLTAGE, "entry: auxVoltage");
static_assert(offsetof(CORV_ENTRY, coreVoltageBoost) == E_CORE_VOLTAGE_BOOST, "entry: coreVoltageBoost");
static_assert(offsetof(CORV_ENTRY, memoryVoltageBoost) == E_MEMORY_VOLTAGE_BOOST, "entry: memoryVoltageBoost");
static_assert(offsetof(CORV_ENTRY, auxVoltageBoost) == E_AUX_VOLTAGE_BOOST, "entry: auxVoltageBoost");
static_assert(offsetof(CORV_ENTRY, powerLimit) == E_POWER_LIMIT, "entry: powerLimit");
static_assert(offsetof(CORV_ENTRY, coreClockBoost) == E_CORE_CLOCK_BOOST, "entry: coreClockBoost");
static_assert(offsetof(CORV_ENTRY, memClockBoost) == E_MEM_CLOCK_BOOST, "entry: memClockBoost");
static_assert(offsetof(CORV_ENTRY, thermalLimit) == E_THERMAL_LIMIT, "entry: thermalLimit");
static_assert(offsetof(CORV_ENTRY, thermalPrioritize) == E_THERMAL_PRIORITIZE, "entry: thermalPrioritize");
static_assert(offsetof(CORV_ENTRY, aux2Voltage) == E_AUX2_VOLTAGE, "entry: aux2Voltage");
static_assert(offsetof(CORV_ENTRY, aux2VoltageBoost) == E_AUX2_VOLTAGE_BOOST, "entry: aux2VoltageBoost");
static_assert(offsetof(CORV_ENTRY, dwCurveFlags) == E_CURVE, "entry: dwCurveFlags");
static_assert(offsetof(CORV_ENTRY, dwCurveLockedPoint) == E_CURVE + 4, "entry: dwCurveLockedPoint");
static_assert(offsetof(CORV_ENTRY, dwCurvePointCount) == E_CURVE_POINT_COUNT, "entry: dwCurvePointCount");
static_assert(offsetof(CORV_ENTRY, curvePoints) == E_CURVE_POINTS, "entry: curvePoints");
static_assert(offsetof(CORV_ENTRY, dwCurveTupleFlags) == E_CURVE_TUPLE_FLAGS, "entry: dwCurveTupleFlags");
static_assert(offsetof(CORV_ENTRY, dwCurvePowerTupleCount) == E_CURVE_POWER_COUNT, "entry: dwCurvePowerTupleCount");
static_assert(offsetof(CORV_ENTRY, curvePowerTuples) == E_CURVE_POWER, "entry: curvePowerTuples");
static_assert(offsetof(CORV_ENTRY, dwCurveThermalTupleCount) == E_CURVE_THERMAL_COUNT,
              "entry: dwCurveThermalTupleCount");
static_assert(offsetof(CORV_ENTRY, curveThermalTuples) == E_CURVE_THERMAL, "entry: curveThermalTuples");
static_assert(offsetof(CORV_ENTRY, szIdentifier) == E_IDENTIFIER, "entry: szIdentifier");

} // namespace QvControlMemory
