#pragma once
// The main window's side of "CorvSharedMemory": it publishes the window's GPUs and performs the
// commands other programs store there. The window owns one; the block is closed (marked 0xDEAD)
// when the window goes.
#include <functional>
#include <string>

#include "control/win/ControlSharedMemory.h"
#include "tuning/Profiles.h"
#include "tuning/TuningController.h"

class CHAL;

class CQuorvaneControlMemoryLink : private IQuorvaneControlMemorySource, private IQuorvaneControlCommandHost {
public:
    // identifier(gpu) names the GPU in the block; message shows a text in the monitoring
    // window's message area.
    CQuorvaneControlMemoryLink(CQuorvaneTuningController& ctl, CQuorvaneTuningHAL& hal, CQuorvaneProfiles& profiles,
                               std::function<std::string(int)> identifier,
                               std::function<void(const std::string&)> message);

    // "EnableSharedMemory" bit 1; read by the window at creation.
    void Enable(BOOL enable) { m_memory.Enable(enable); }
    // After creation, profile loads and applies, slot saves, hardware refreshes, GPU selection.
    void Republish();
    // "CorvCmdNotification".
    void OnNotification() { HandleControlCommand(m_memory, *this); }
    CQuorvaneControlMemory& Memory() { return m_memory; }

private:
    // IQuorvaneControlMemorySource
    int GetGpuCount() override { return m_hal.GetGpuCount(); }
    int GetMasterGpu() override { return m_ctl.GetCurrentGpu(); }
    DWORD GetMasterFlags() override;
    void FillGpu(int gpu, CQuorvaneContext& context) override;
    BOOL IsSimilarToMaster(int gpu) override;
    int GetCurrentFan() override { return m_ctl.GetCurrentFan(); }
    std::string GetGpuIdentifier(int gpu) override { return m_identifier(gpu); }
    void SelectGpu(int gpu) override { m_hal.SelectGpu(gpu); }

    // IQuorvaneControlCommandHost
    BOOL IsControlMemoryEnabled() override { return m_memory.IsEnabled(); }
    void PublishControlMemory() override { Republish(); }
    int GetWindowGpu() override { return m_ctl.GetCurrentGpu(); }
    void SelectWindowGpu(int gpu) override { m_ctl.SelectGpu(gpu, FALSE); }
    void ToggleMasterFlag(DWORD flag) override;
    BOOL LoadControlMemoryProfile(BOOL apply) override;
    void RereadClocks() override { m_ctl.SelectGpu(m_ctl.GetCurrentGpu(), FALSE); }
    void ShowMessage(int id, const char* english) override;

    CQuorvaneTuningController& m_ctl;
    CQuorvaneTuningHAL& m_hal;
    CQuorvaneProfiles& m_profiles;
    std::function<std::string(int)> m_identifier;
    std::function<void(const std::string&)> m_message;
    CQuorvaneControlMemory m_memory;
    bool m_publishing = false;
    bool m_loading = false;
};
