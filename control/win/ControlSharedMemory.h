#pragma once
// "CorvSharedMemory": every GPU's tuning state published for other programs, and the values they
// request read back through the profile loader as the section "CorvSharedMemory". Other programs
// write into the block, so everything read from it is checked against the header we wrote and
// the block's real size before it is used.
#include <windows.h>

#include <functional>
#include <string>

#include "tuning/Context.h"
#include "win/WinHandles.h"

namespace QvControlMemory {
const DWORD SIGNATURE = 0x436F7276; // 'Corv'
const DWORD SIGNATURE_CLOSED = 0xDEAD;
const DWORD VERSION = 0x00020003;
const DWORD HEADER_SIZE = 36;
const DWORD ENTRY_SIZE = 3760;

// Header field offsets.
const DWORD OFS_SIGNATURE = 0, OFS_VERSION = 4, OFS_HEADER_SIZE = 8, OFS_ENTRY_COUNT = 12, OFS_ENTRY_SIZE = 16,
            OFS_MASTER_GPU = 20, OFS_MASTER_FLAGS = 24, OFS_TIME = 28, OFS_COMMAND = 32;

const DWORD CMD_PUBLISH = 0x00AB0000;
const DWORD CMD_LOAD_APPLY = 0x00AB0001;
const DWORD CMD_LOAD = 0x00AB0002;
const DWORD CMD_REREAD = 0x00AB0003;

const DWORD MASTER_LINK = 0x1;
const DWORD MASTER_SYNC = 0x2;
const DWORD MASTER_LINK_THERMAL = 0x4;

// Entry field offsets and their flag bits.
const DWORD E_FLAGS = 0;
const DWORD E_CORE_CLOCK = 4, F_CORE_CLOCK = 0x1;
const DWORD E_SHADER_CLOCK = 20, F_SHADER_CLOCK = 0x2;
const DWORD E_MEM_CLOCK = 36, F_MEM_CLOCK = 0x4;
const DWORD E_FAN = 52, F_FAN = 0x8;
const DWORD E_CORE_VOLTAGE = 76, F_CORE_VOLTAGE = 0x10;
const DWORD E_MEMORY_VOLTAGE = 92, F_MEMORY_VOLTAGE = 0x20;
const DWORD E_AUX_VOLTAGE = 108, F_AUX_VOLTAGE = 0x40;
const DWORD E_CORE_VOLTAGE_BOOST = 124, F_CORE_VOLTAGE_BOOST = 0x80;
const DWORD E_MEMORY_VOLTAGE_BOOST = 140, F_MEMORY_VOLTAGE_BOOST = 0x100;
const DWORD E_AUX_VOLTAGE_BOOST = 156, F_AUX_VOLTAGE_BOOST = 0x200;
const DWORD E_POWER_LIMIT = 172, F_POWER_LIMIT = 0x400;
const DWORD E_CORE_CLOCK_BOOST = 188, F_CORE_CLOCK_BOOST = 0x800;
const DWORD E_MEM_CLOCK_BOOST = 204, F_MEM_CLOCK_BOOST = 0x1000;
const DWORD E_THERMAL_LIMIT = 220, F_THERMAL_LIMIT = 0x2000;
const DWORD E_THERMAL_PRIORITIZE = 236, F_THERMAL_PRIORITIZE = 0x4000;
const DWORD E_AUX2_VOLTAGE = 244, F_AUX2_VOLTAGE = 0x8000;
const DWORD E_AUX2_VOLTAGE_BOOST = 260, F_AUX2_VOLTAGE_BOOST = 0x10000;
const DWORD E_CURVE = 276, F_CURVE = 0x20000;
const DWORD E_CURVE_POINT_COUNT = 284, E_CURVE_POINTS = 288, E_CURVE_TUPLE_FLAGS = 3360;
const DWORD E_CURVE_POWER_COUNT = 3364, E_CURVE_POWER = 3368;
const DWORD E_CURVE_THERMAL_COUNT = 3432, E_CURVE_THERMAL = 3436;
const DWORD E_IDENTIFIER = 3500, IDENTIFIER_SIZE = 260;
const DWORD F_SIMILAR = 0x80000000;

inline size_t BlockSize(int gpuCount) {
    return HEADER_SIZE + static_cast<size_t>(gpuCount) * ENTRY_SIZE;
}

// One GPU as publication sees it.
struct GPU_STATE {
    const CQuorvaneContext* context;
    BOOL similar; // similar to the master GPU
    int currentFan;
    const char* identifier;
};

// Writes one entry (ENTRY_SIZE bytes); the identifier only when withIdentifier.
void WriteEntry(BYTE* entry, const GPU_STATE& gpu, BOOL withIdentifier);

// The requested value of key for gpu in a block of blockSize bytes, as profile text. False (the
// caller's default) when the block is not a valid published one, the GPU is not in it or the
// key's flag is clear.
BOOL ReadRequestedKey(const BYTE* block, size_t blockSize, int gpu, const char* key, std::string& value);
} // namespace QvControlMemory

// What publication needs of the program.
class IQuorvaneControlMemorySource {
public:
    virtual ~IQuorvaneControlMemorySource() = default;
    virtual int GetGpuCount() = 0;
    virtual int GetMasterGpu() = 0; // the GPU the window shows
    virtual DWORD GetMasterFlags() = 0;
    // Selects gpu in the hardware library and fills context from the hardware.
    virtual void FillGpu(int gpu, CQuorvaneContext& context) = 0;
    virtual BOOL IsSimilarToMaster(int gpu) = 0;
    virtual int GetCurrentFan() = 0;
    virtual std::string GetGpuIdentifier(int gpu) = 0;
    // Selects gpu in the hardware library again after publication.
    virtual void SelectGpu(int gpu) = 0;
};

class CQuorvaneControlMemory {
public:
    CQuorvaneControlMemory() = default;
    ~CQuorvaneControlMemory() { Close(); }
    CQuorvaneControlMemory(const CQuorvaneControlMemory&) = delete;
    CQuorvaneControlMemory& operator=(const CQuorvaneControlMemory&) = delete;

    void Enable(BOOL enable) { m_bEnabled = enable; }
    BOOL IsEnabled() const { return m_bEnabled; }
    BOOL IsOpen() const { return m_pView != nullptr; }

    // Creates the block for gpuCount GPUs on first use. A block that already exists belongs to
    // another instance or program and is left alone: false.
    BOOL Open(int gpuCount);
    // Marks the block 0xDEAD so readers see the publisher gone, then unmaps it.
    void Close();

    void Publish(IQuorvaneControlMemorySource& source);
    // 0 when the block is missing or not valid.
    DWORD ReadCommand();
    void ClearCommand();
    // Header fields for the command handling; false when the block is missing or not valid.
    BOOL ReadMaster(int& masterGpu, DWORD& masterFlags);

    // The profile loader's reader for the section "CorvSharedMemory"; the caller holds the lock.
    // selectedGpu names the GPU the loader is loading.
    void InstallProfileReader(std::function<int()> selectedGpu);
    void RemoveProfileReader();

    // The access mutex, taken for publication, command read and clear and the whole load.
    class CLock {
    public:
        CLock();
        bool IsLocked() const { return m_lock.IsLocked(); }

    private:
        CAutoHandle m_mutex;
        CMutexLock m_lock;
    };

    static const char* const s_lpName;
    static const char* const s_lpMutexName;

private:
    static BOOL ProfileReader(void* context, const char* key, std::string& value);
    BOOL IsValid() const;

    BOOL m_bEnabled = FALSE;
    CAutoHandle m_mapping;
    BYTE* m_pView = nullptr;
    size_t m_size = 0;
    std::function<int()> m_selectedGpu;
};

// What the command handling needs of the main window.
class IQuorvaneControlCommandHost {
public:
    virtual ~IQuorvaneControlCommandHost() = default;
    // "EnableSharedMemory" bit 1.
    virtual BOOL IsControlMemoryEnabled() = 0;
    virtual void PublishControlMemory() = 0;
    virtual int GetWindowGpu() = 0;
    virtual int GetGpuCount() = 0;
    virtual void SelectWindowGpu(int gpu) = 0;
    // The window's master flags; toggling runs the button's own handler, which ignores a button
    // the GPU cannot use.
    virtual DWORD GetMasterFlags() = 0;
    virtual void ToggleMasterFlag(DWORD flag) = 0;
    virtual BOOL LoadControlMemoryProfile(BOOL apply) = 0;
    virtual void RereadClocks() = 0;
    virtual void ShowMessage(int id, const char* english) = 0;
};

// Performs the command another program stored, on "CorvCmdNotification". An unknown command is
// left in place for whoever understands it.
void HandleControlCommand(CQuorvaneControlMemory& memory, IQuorvaneControlCommandHost& host);
