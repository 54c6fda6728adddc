#pragma once
// The monitoring plug-in interface: a plug-in is a DLL in "PlugIns\Monitoring" of the installation
// folder that offers monitoring sources through the C exports below, resolved by name. The host
// describes each source with the record MONITORING_PLUGIN_SOURCE_DESC. Nothing but fixed-width
// types and plain records crosses the boundary; no Windows header is needed to read it.
//
// A plug-in defines MONITORING_PLUGIN_IMPLEMENTATION before including this header: its exports
// are then declared here, and the compiler checks its definitions against them.
#include <cstddef>
#include <cstdint>

#ifdef _WIN32
#define MONITORING_PLUGIN_CALL __cdecl
#define MONITORING_PLUGIN_EXPORT extern "C" __declspec(dllexport)
#else
#define MONITORING_PLUGIN_CALL
#define MONITORING_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))
#endif

// One source as the plug-in describes it. Texts are zero-terminated 8-bit text.
struct MONITORING_PLUGIN_SOURCE_DESC {
    uint32_t dwVersion; // MONITORING_PLUGIN_RECORD_VERSION, set by the host before the call
    char szName[260];   // internal name of the source
    char szUnits[260];  // a degree sign and "C" mark a temperature
    char szFormat[260]; // printf format for the value: "%", an optional sign, width and/or precision, "f"
    char szGroup[260];
    uint32_t dwSourceId; // typically one of the plug-in placeholders from MONITORING_PLUGIN_SOURCE_ID_FIRST
    uint32_t dwGpu;      // device index published with the source
    float fMax;          // default graph limits
    float fMin;
    char szNameTemplate[260];  // printf template with up to two integers, parsed out of the name
    char szGroupTemplate[260]; // template with "%d", parsed out of the group
    char szTextTable[260];     // comma-separated texts selected by the value
    char szAlarmDefaults[260]; // prompt, minimum, maximum, flags, application, command line
};

constexpr uint32_t MONITORING_PLUGIN_RECORD_VERSION = 0x00010000;
// The source index SetupSource gets for the plug-in as a whole.
constexpr uint32_t MONITORING_PLUGIN_INDEX_WHOLE = 0xFFFFFFFF;
// The first of the source IDs the host reserves for plug-ins.
constexpr uint32_t MONITORING_PLUGIN_SOURCE_ID_FIRST = 0xF0;

static_assert(sizeof(MONITORING_PLUGIN_SOURCE_DESC) == 2100, "plug-in source record size");
static_assert(offsetof(MONITORING_PLUGIN_SOURCE_DESC, szName) == 4, "record: szName");
static_assert(offsetof(MONITORING_PLUGIN_SOURCE_DESC, szUnits) == 264, "record: szUnits");
static_assert(offsetof(MONITORING_PLUGIN_SOURCE_DESC, szFormat) == 524, "record: szFormat");
static_assert(offsetof(MONITORING_PLUGIN_SOURCE_DESC, szGroup) == 784, "record: szGroup");
static_assert(offsetof(MONITORING_PLUGIN_SOURCE_DESC, dwSourceId) == 1044, "record: dwSourceId");
static_assert(offsetof(MONITORING_PLUGIN_SOURCE_DESC, dwGpu) == 1048, "record: dwGpu");
static_assert(offsetof(MONITORING_PLUGIN_SOURCE_DESC, fMax) == 1052, "record: fMax");
static_assert(offsetof(MONITORING_PLUGIN_SOURCE_DESC, fMin) == 1056, "record: fMin");
static_assert(offsetof(MONITORING_PLUGIN_SOURCE_DESC, szNameTemplate) == 1060, "record: szNameTemplate");
static_assert(offsetof(MONITORING_PLUGIN_SOURCE_DESC, szGroupTemplate) == 1320, "record: szGroupTemplate");
static_assert(offsetof(MONITORING_PLUGIN_SOURCE_DESC, szTextTable) == 1580, "record: szTextTable");
static_assert(offsetof(MONITORING_PLUGIN_SOURCE_DESC, szAlarmDefaults) == 1840, "record: szAlarmDefaults");

// The exports, as the host resolves them. Non-zero int32_t results mean success.
// "GetSourcesNum" (required): the number of sources.
typedef uint32_t(MONITORING_PLUGIN_CALL* MONITORING_PLUGIN_GET_SOURCES_NUM)();
// "GetSourceDesc" (required): fills the record of source index.
typedef int32_t(MONITORING_PLUGIN_CALL* MONITORING_PLUGIN_GET_SOURCE_DESC)(uint32_t index,
                                                                           MONITORING_PLUGIN_SOURCE_DESC* desc);
// "GetSourceData" (required): the current value of source index.
typedef float(MONITORING_PLUGIN_CALL* MONITORING_PLUGIN_GET_SOURCE_DATA)(uint32_t index);
// "SetupSource" (optional): shows the setup dialog over the parent window (a window handle). With a
// null parent it only answers whether there is one, showing nothing.
typedef int32_t(MONITORING_PLUGIN_CALL* MONITORING_PLUGIN_SETUP_SOURCE)(uint32_t index, void* parent);
// "Uninit" (optional): called before the host unloads the plug-in.
typedef void(MONITORING_PLUGIN_CALL* MONITORING_PLUGIN_UNINIT)();

#ifdef MONITORING_PLUGIN_IMPLEMENTATION
MONITORING_PLUGIN_EXPORT uint32_t MONITORING_PLUGIN_CALL GetSourcesNum();
MONITORING_PLUGIN_EXPORT int32_t MONITORING_PLUGIN_CALL GetSourceDesc(uint32_t index,
                                                                      MONITORING_PLUGIN_SOURCE_DESC* desc);
MONITORING_PLUGIN_EXPORT float MONITORING_PLUGIN_CALL GetSourceData(uint32_t index);
MONITORING_PLUGIN_EXPORT int32_t MONITORING_PLUGIN_CALL SetupSource(uint32_t index, void* parent);
MONITORING_PLUGIN_EXPORT void MONITORING_PLUGIN_CALL Uninit();
#endif
