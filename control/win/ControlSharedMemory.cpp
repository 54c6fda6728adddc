#include "control/win/ControlSharedMemory.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "settings/Settings.h"

const char* const CQuorvaneControlMemory::s_lpName = "CorvSharedMemory";
const char* const CQuorvaneControlMemory::s_lpMutexName = "Global\\Access_CorvSharedMemory";

namespace QvControlMemory {
namespace {

void Put(BYTE* p, DWORD offset, DWORD value) {
    memcpy(p + offset, &value, 4);
}
DWORD Get(const BYTE* p, DWORD offset) {
    DWORD value;
    memcpy(&value, p + offset, 4);
    return value;
}

// Curve values are floats; the block holds them × 1000 as integers.
DWORD Milli(float value) {
    return static_cast<DWORD>(static_cast<LONG>(std::lround(value * 1000.0)));
}
float FromMilli(DWORD value) {
    return static_cast<LONG>(value) / 1000.0f;
}

void PutGroup(BYTE* entry, DWORD& flags, DWORD offset, DWORD flag, const QUORVANE_CONTROL_DESC& control) {
    if (!control.bSupported)
        return;
    Put(entry, offset, control.nApplied);
    Put(entry, offset + 4, control.nMin);
    Put(entry, offset + 8, control.nMax);
    Put(entry, offset + 12, control.nDefault);
    flags |= flag;
}

void PutTuples(BYTE* entry, DWORD countOffset, DWORD tableOffset, DWORD count,
               const VOLTAGE_FREQUENCY_CURVE_TUPLE* tuples) {
    if (count > VF_CURVE_MAX_TUPLES)
        count = VF_CURVE_MAX_TUPLES;
    Put(entry, countOffset, count);
    for (DWORD i = 0; i < count; i++) {
        DWORD at = tableOffset + i * 16;
        Put(entry, at, tuples[i].dwHysteresis);
        Put(entry, at + 4, tuples[i].dwFlags);
        Put(entry, at + 8, Milli(tuples[i].fFrequencyOffset));
        Put(entry, at + 12, Milli(tuples[i].fThreshold));
    }
}

void GetTuples(const BYTE* entry, DWORD countOffset, DWORD tableOffset, DWORD& count,
               VOLTAGE_FREQUENCY_CURVE_TUPLE* tuples) {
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

struct KEY_FIELD {
    const char* key;
    DWORD offset;
    DWORD flag;
    bool isSigned;
};
const KEY_FIELD kKeys[] = {
    {"CoreClk", E_CORE_CLOCK, F_CORE_CLOCK, false},
    {"ShaderClk", E_SHADER_CLOCK, F_SHADER_CLOCK, false},
    {"MemClk", E_MEM_CLOCK, F_MEM_CLOCK, false},
    {"CoreClkBoost", E_CORE_CLOCK_BOOST, F_CORE_CLOCK_BOOST, true},
    {"MemClkBoost", E_MEM_CLOCK_BOOST, F_MEM_CLOCK_BOOST, true},
    {"FanSpeed", E_FAN, F_FAN, false},
    {"CoreVoltage", E_CORE_VOLTAGE, F_CORE_VOLTAGE, false},
    {"MemoryVoltage", E_MEMORY_VOLTAGE, F_MEMORY_VOLTAGE, false},
    {"AuxVoltage", E_AUX_VOLTAGE, F_AUX_VOLTAGE, false},
    {"Aux2Voltage", E_AUX2_VOLTAGE, F_AUX2_VOLTAGE, false},
    {"CoreVoltageBoost", E_CORE_VOLTAGE_BOOST, F_CORE_VOLTAGE_BOOST, true},
    {"MemoryVoltageBoost", E_MEMORY_VOLTAGE_BOOST, F_MEMORY_VOLTAGE_BOOST, true},
    {"AuxVoltageBoost", E_AUX_VOLTAGE_BOOST, F_AUX_VOLTAGE_BOOST, true},
    {"Aux2VoltageBoost", E_AUX2_VOLTAGE_BOOST, F_AUX2_VOLTAGE_BOOST, true},
    {"PowerLimit", E_POWER_LIMIT, F_POWER_LIMIT, true},
    {"ThermalLimit", E_THERMAL_LIMIT, F_THERMAL_LIMIT, false},
    {"ThermalPrioritize", E_THERMAL_PRIORITIZE, F_THERMAL_PRIORITIZE, false},
};

// The header must be the one we publish and describe no more entries than the block holds: a
// writer that scribbled over it gets nothing read.
bool HeaderMatches(const BYTE* block, size_t blockSize) {
    if (!block || blockSize < HEADER_SIZE || Get(block, OFS_SIGNATURE) != SIGNATURE)
        return false;
    if (Get(block, OFS_HEADER_SIZE) != HEADER_SIZE || Get(block, OFS_ENTRY_SIZE) != ENTRY_SIZE)
        return false;
    DWORD count = Get(block, OFS_ENTRY_COUNT);
    return count <= (blockSize - HEADER_SIZE) / ENTRY_SIZE;
}

} // namespace

void WriteEntry(BYTE* entry, const GPU_STATE& gpu, BOOL withIdentifier) {
    const CQuorvaneContext& ctx = *gpu.context;
    // The identifier survives republication; everything before it is rewritten.
    memset(entry, 0, E_IDENTIFIER);
    DWORD flags = gpu.similar ? F_SIMILAR : 0;
    PutGroup(entry, flags, E_CORE_CLOCK, F_CORE_CLOCK, ctx.coreClock);
    PutGroup(entry, flags, E_SHADER_CLOCK, F_SHADER_CLOCK, ctx.shaderClock);
    PutGroup(entry, flags, E_MEM_CLOCK, F_MEM_CLOCK, ctx.memClock);
    if (ctx.bFanSupported) {
        int fan = gpu.currentFan >= 0 && gpu.currentFan < QV_MAX_FANS ? gpu.currentFan : 0;
        Put(entry, E_FAN, ctx.fans[fan].nApplied);
        Put(entry, E_FAN + 4, ctx.fans[fan].bAutoApplied ? 1 : 0);
        Put(entry, E_FAN + 8, ctx.fans[fan].nMin);
        Put(entry, E_FAN + 12, ctx.fans[fan].nMax);
        Put(entry, E_FAN + 16, 0);
        Put(entry, E_FAN + 20, 1);
        flags |= F_FAN;
    }
    PutGroup(entry, flags, E_CORE_VOLTAGE, F_CORE_VOLTAGE, ctx.coreVoltage);
    PutGroup(entry, flags, E_MEMORY_VOLTAGE, F_MEMORY_VOLTAGE, ctx.memoryVoltage);
    PutGroup(entry, flags, E_AUX_VOLTAGE, F_AUX_VOLTAGE, ctx.auxVoltage);
    PutGroup(entry, flags, E_CORE_VOLTAGE_BOOST, F_CORE_VOLTAGE_BOOST, ctx.coreVoltageBoost);
    PutGroup(entry, flags, E_MEMORY_VOLTAGE_BOOST, F_MEMORY_VOLTAGE_BOOST, ctx.memoryVoltageBoost);
    PutGroup(entry, flags, E_AUX_VOLTAGE_BOOST, F_AUX_VOLTAGE_BOOST, ctx.auxVoltageBoost);
    PutGroup(entry, flags, E_POWER_LIMIT, F_POWER_LIMIT, ctx.powerLimit);
    PutGroup(entry, flags, E_CORE_CLOCK_BOOST, F_CORE_CLOCK_BOOST, ctx.coreClockBoost);
    PutGroup(entry, flags, E_MEM_CLOCK_BOOST, F_MEM_CLOCK_BOOST, ctx.memClockBoost);
    PutGroup(entry, flags, E_THERMAL_LIMIT, F_THERMAL_LIMIT, ctx.thermalLimit);
    if (ctx.thermalPrioritize.bSupported) {
        Put(entry, E_THERMAL_PRIORITIZE, ctx.thermalPrioritize.nApplied ? 1 : 0);
        Put(entry, E_THERMAL_PRIORITIZE + 4, ctx.thermalPrioritize.nDefault ? 1 : 0);
        flags |= F_THERMAL_PRIORITIZE;
    }
    PutGroup(entry, flags, E_AUX2_VOLTAGE, F_AUX2_VOLTAGE, ctx.aux2Voltage);
    PutGroup(entry, flags, E_AUX2_VOLTAGE_BOOST, F_AUX2_VOLTAGE_BOOST, ctx.aux2VoltageBoost);
    if (ctx.bCurveSupported) {
        const VOLTAGE_FREQUENCY_CURVE_DESC& curve = ctx.curveApplied.desc;
        Put(entry, E_CURVE, curve.dwFlags);
        Put(entry, E_CURVE + 4, curve.dwLockedPoint);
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
        memset(entry + E_IDENTIFIER, 0, IDENTIFIER_SIZE);
        if (gpu.identifier)
            strncpy(reinterpret_cast<char*>(entry + E_IDENTIFIER), gpu.identifier, IDENTIFIER_SIZE - 1);
    }
}

BOOL ReadRequestedKey(const BYTE* block, size_t blockSize, int gpu, const char* key, std::string& value) {
    if (!key || !HeaderMatches(block, blockSize) || gpu < 0 || static_cast<DWORD>(gpu) >= Get(block, OFS_ENTRY_COUNT))
        return FALSE;
    const BYTE* entry = block + HEADER_SIZE + static_cast<size_t>(gpu) * ENTRY_SIZE;
    DWORD flags = Get(entry, E_FLAGS);
    DWORD master = Get(block, OFS_MASTER_FLAGS);
    char text[16];
    if (!_stricmp(key, "Format")) {
        value = "2";
        return TRUE;
    }
    if (!_stricmp(key, "FanMode")) {
        if (!(flags & F_FAN))
            return FALSE;
        value = (Get(entry, E_FAN + 4) & 1) ? "1" : "0";
        return TRUE;
    }
    if (!_stricmp(key, "VFCurve")) {
        if (!(flags & F_CURVE))
            return FALSE;
        QV_VF_CURVE curve;
        memset(&curve, 0, sizeof(curve));
        VOLTAGE_FREQUENCY_CURVE_DESC& desc = curve.desc;
        desc.dwFlags = Get(entry, E_CURVE);
        desc.dwLockedPoint = Get(entry, E_CURVE + 4);
        desc.dwPointCount = Get(entry, E_CURVE_POINT_COUNT);
        if (desc.dwPointCount > VF_CURVE_MAX_POINTS)
            desc.dwPointCount = VF_CURVE_MAX_POINTS;
        for (DWORD i = 0; i < desc.dwPointCount; i++) {
            desc.points[i].fVoltage = Get(entry, E_CURVE_POINTS + i * 12) / 1000.0f;
            desc.points[i].fFrequency = Get(entry, E_CURVE_POINTS + i * 12 + 4) / 1000.0f;
            desc.points[i].fFrequencyOffset = FromMilli(Get(entry, E_CURVE_POINTS + i * 12 + 8));
        }
        desc.dwTupleFlags = Get(entry, E_CURVE_TUPLE_FLAGS);
        GetTuples(entry, E_CURVE_POWER_COUNT, E_CURVE_POWER, desc.dwPowerTupleCount, desc.powerTuples);
        GetTuples(entry, E_CURVE_THERMAL_COUNT, E_CURVE_THERMAL, desc.dwThermalTupleCount, desc.thermalTuples);
        value = EncodeVFCurve(curve);
        return TRUE;
    }
    for (const KEY_FIELD& field : kKeys) {
        if (_stricmp(key, field.key))
            continue;
        if (!(flags & field.flag))
            return FALSE;
        // A linked shader clock or thermal limit follows its master value instead.
        if (field.flag == F_SHADER_CLOCK && (master & MASTER_LINK))
            return FALSE;
        if (field.flag == F_THERMAL_LIMIT && (master & MASTER_LINK_THERMAL))
            return FALSE;
        DWORD raw = Get(entry, field.offset);
        if (field.flag == F_THERMAL_PRIORITIZE)
            raw = raw ? 1 : 0;
        if (field.isSigned)
            snprintf(text, sizeof(text), "%d", static_cast<int>(static_cast<LONG>(raw)));
        else
            snprintf(text, sizeof(text), "%u", static_cast<unsigned>(raw));
        value = text;
        return TRUE;
    }
    return FALSE;
}

} // namespace QvControlMemory

using namespace QvControlMemory;

CQuorvaneControlMemory::CLock::CLock() : m_mutex(CreateMutexA(nullptr, FALSE, s_lpMutexName)), m_lock(m_mutex.Get()) {}

BOOL CQuorvaneControlMemory::Open(int gpuCount) {
    if (m_pView)
        return TRUE;
    if (!m_bEnabled || gpuCount < 0 || gpuCount > 1024)
        return FALSE;
    size_t size = BlockSize(gpuCount);
    HANDLE mapping =
        CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, static_cast<DWORD>(size), s_lpName);
    if (!mapping)
        return FALSE;
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(mapping);
        return FALSE;
    }
    m_mapping.Reset(mapping);
    m_pView = static_cast<BYTE*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, size));
    if (!m_pView) {
        m_mapping.Reset();
        return FALSE;
    }
    memset(m_pView, 0, size);
    m_size = size;
    return TRUE;
}

void CQuorvaneControlMemory::Close() {
    RemoveProfileReader();
    if (m_pView) {
        {
            CLock lock;
            Put(m_pView, OFS_SIGNATURE, SIGNATURE_CLOSED);
        }
        UnmapViewOfFile(m_pView);
        m_pView = nullptr;
    }
    m_mapping.Reset();
    m_size = 0;
}

BOOL CQuorvaneControlMemory::IsValid() const {
    return m_pView && Get(m_pView, OFS_SIGNATURE) == SIGNATURE;
}

void CQuorvaneControlMemory::Publish(IQuorvaneControlMemorySource& source) {
    int count = source.GetGpuCount();
    if (!Open(count))
        return;
    // The block was sized for the GPUs present at creation.
    size_t capacity = (m_size - HEADER_SIZE) / ENTRY_SIZE;
    if (count > static_cast<int>(capacity))
        count = static_cast<int>(capacity);
    int master = source.GetMasterGpu();
    CLock lock;
    bool first = Get(m_pView, OFS_ENTRY_COUNT) == 0;
    Put(m_pView, OFS_SIGNATURE, SIGNATURE);
    Put(m_pView, OFS_VERSION, VERSION);
    Put(m_pView, OFS_HEADER_SIZE, HEADER_SIZE);
    Put(m_pView, OFS_ENTRY_COUNT, static_cast<DWORD>(count));
    Put(m_pView, OFS_ENTRY_SIZE, ENTRY_SIZE);
    Put(m_pView, OFS_MASTER_GPU, static_cast<DWORD>(master));
    Put(m_pView, OFS_MASTER_FLAGS, source.GetMasterFlags());
    Put(m_pView, OFS_TIME, static_cast<DWORD>(time(nullptr)));
    int currentFan = source.GetCurrentFan();
    for (int i = 0; i < count; i++) {
        CQuorvaneContext ctx;
        source.FillGpu(i, ctx);
        std::string identifier = first ? source.GetGpuIdentifier(i) : std::string();
        GPU_STATE gpu = {&ctx, source.IsSimilarToMaster(i), currentFan, identifier.c_str()};
        WriteEntry(m_pView + HEADER_SIZE + static_cast<size_t>(i) * ENTRY_SIZE, gpu, first);
    }
    source.SelectGpu(master);
}

DWORD CQuorvaneControlMemory::ReadCommand() {
    CLock lock;
    return IsValid() ? Get(m_pView, OFS_COMMAND) : 0;
}

void CQuorvaneControlMemory::ClearCommand() {
    CLock lock;
    if (IsValid())
        Put(m_pView, OFS_COMMAND, 0);
}

BOOL CQuorvaneControlMemory::ReadMaster(int& masterGpu, DWORD& masterFlags) {
    if (!HeaderMatches(m_pView, m_size))
        return FALSE;
    masterGpu = static_cast<int>(Get(m_pView, OFS_MASTER_GPU));
    masterFlags = Get(m_pView, OFS_MASTER_FLAGS);
    return TRUE;
}

void CQuorvaneControlMemory::InstallProfileReader(std::function<int()> selectedGpu) {
    m_selectedGpu = std::move(selectedGpu);
    SetSharedMemoryProfileReader(&CQuorvaneControlMemory::ProfileReader, this);
}

void CQuorvaneControlMemory::RemoveProfileReader() {
    if (m_selectedGpu) {
        SetSharedMemoryProfileReader(nullptr, nullptr);
        m_selectedGpu = nullptr;
    }
}

BOOL CQuorvaneControlMemory::ProfileReader(void* context, const char* key, std::string& value) {
    auto* self = static_cast<CQuorvaneControlMemory*>(context);
    if (!self->m_selectedGpu)
        return FALSE;
    return ReadRequestedKey(self->m_pView, self->m_size, self->m_selectedGpu(), key, value);
}

void HandleControlCommand(CQuorvaneControlMemory& memory, IQuorvaneControlCommandHost& host) {
    if (!host.IsControlMemoryEnabled())
        return;
    DWORD command = memory.ReadCommand();
    switch (command) {
    case CMD_PUBLISH:
        host.PublishControlMemory();
        break;
    case CMD_LOAD_APPLY:
    case CMD_LOAD: {
        BOOL apply = command == CMD_LOAD_APPLY;
        {
            CQuorvaneControlMemory::CLock lock;
            int master = 0;
            DWORD flags = 0;
            if (!memory.ReadMaster(master, flags))
                break;
            if (master != host.GetWindowGpu() && master >= 0 && master < host.GetGpuCount())
                host.SelectWindowGpu(master);
            for (DWORD flag : {MASTER_LINK, MASTER_SYNC, MASTER_LINK_THERMAL})
                if ((flags & flag) != (host.GetMasterFlags() & flag))
                    host.ToggleMasterFlag(flag);
            host.LoadControlMemoryProfile(apply);
        }
        if (apply)
            host.ShowMessage(103, "External profile applied");
        else
            host.ShowMessage(265, "External profile loaded");
        break;
    }
    case CMD_REREAD:
        host.RereadClocks();
        break;
    default:
        return;
    }
    memory.ClearCommand();
}
