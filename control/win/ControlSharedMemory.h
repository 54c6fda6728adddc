#pragma once
// "CorvSharedMemory": every GPU's tuning state published for other programs, and the values they
// request read back through the profile loader as the section "CorvSharedMemory". The layout is
// the published one (sdk/CorvSharedMemory.h); the profile field table (tuning/ProfileFields.h) says
// where each profile key's value lives in it. Other programs write into the block, so everything
// read from it is checked against the header we wrote and the block's real size before it is used.
#include <windows.h>

#include <functional>
#include <string>

#include "control/ControlMemoryBlock.h"
#include "win/NamedSharedBlock.h"

// What publication needs of the program.
class IQuorvaneControlMemorySource {
public:
    virtual ~IQuorvaneControlMemorySource() = default;
    virtual int GetGpuCount() = 0;
    virtual int GetMasterGpu() = 0; // the GPU the window shows
    virtual DWORD GetMasterFlags() = 0;
    // Selects gpu in the hardware library and fills context from the hardware.
    virtual void FillGpu(int gpu, CQuorvaneContext& context) = 0;
    // Asked with the master GPU selected in the hardware library.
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
    BOOL IsOpen() const { return m_block.GetView() != nullptr; }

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
    class CLock : public CNamedMutexLock {
    public:
        CLock() : CNamedMutexLock(s_lpMutexName) {}
    };

    static const char* const s_lpName;
    static const char* const s_lpMutexName;

private:
    static BOOL ProfileReader(void* context, const char* key, std::string& value);
    BOOL IsValid() const;

    BOOL m_bEnabled = FALSE;
    CNamedSharedBlock m_block;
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
