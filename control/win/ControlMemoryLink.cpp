/*
 * Adapts the tuning controller, hardware layer and profiles to the shared block's two interfaces:
 * as the source when publishing, and as the command host when a notification arrives. Two flags
 * guard re-entry. m_publishing makes a Republish reached from inside a publication return at once.
 * m_loading suppresses publication while a profile is loaded from the block, and the load
 * publishes once at its end when it applies.
 */
#include "control/win/ControlMemoryLink.h"

#include "settings/Settings.h"

using namespace QvControlMemory;

CQuorvaneControlMemoryLink::CQuorvaneControlMemoryLink(CQuorvaneTuningController& ctl, CQuorvaneTuningHAL& hal,
                                                       CQuorvaneProfiles& profiles,
                                                       std::function<std::string(int)> identifier,
                                                       std::function<void(const std::string&)> message)
    : m_ctl(ctl), m_hal(hal), m_profiles(profiles), m_identifier(std::move(identifier)), m_message(std::move(message)) {
}

void CQuorvaneControlMemoryLink::Republish() {
    // Applying a GPU during a load from the block asks for publication, which would overwrite
    // the requests of the GPUs not loaded yet: the load publishes once when it is done.
    if (!m_memory.IsEnabled() || m_publishing || m_loading)
        return;
    // The flag stays set for the whole Publish call, so a nested Republish returns early.
    m_publishing = true;
    m_memory.Publish(*this);
    m_publishing = false;
}

DWORD CQuorvaneControlMemoryLink::GetMasterFlags() {
    const QUORVANE_TUNING_STATE& state = m_ctl.Tuner().StateConst();
    return (state.link ? MASTER_LINK : 0) | (state.sync ? MASTER_SYNC : 0) |
           (state.linkThermal ? MASTER_LINK_THERMAL : 0);
}

void CQuorvaneControlMemoryLink::FillGpu(int gpu, CQuorvaneContext& context) {
    // The hardware layer must select the GPU before reading it; Publish reselects the master
    // afterwards.
    m_hal.SelectGpu(gpu);
    m_ctl.FillContextFromHardware(context);
    // The hardware's current values are what is in effect.
    context.MarkApplied();
}

BOOL CQuorvaneControlMemoryLink::IsSimilarToMaster(int gpu) {
    return m_hal.IsSimilarGpu(gpu);
}

void CQuorvaneControlMemoryLink::ToggleMasterFlag(DWORD flag) {
    const CQuorvaneContext& ctx = m_ctl.Context();
    const QUORVANE_TUNING_STATE& state = m_ctl.Tuner().StateConst();
    if (flag == MASTER_LINK) {
        // Link is toggled only when both clocks are supported. Otherwise nothing changes, and the
        // flag keeps differing from the block's.
        if (ctx.coreClock.bSupported && ctx.shaderClock.bSupported)
            m_ctl.SetLink(!state.link);
    } else if (flag == MASTER_SYNC) {
        m_ctl.SetSync(!state.sync);
    } else if (flag == MASTER_LINK_THERMAL) {
        if (ctx.powerLimit.bSupported && ctx.thermalLimit.bSupported)
            m_ctl.SetLinkThermal(!state.linkThermal);
    }
}

BOOL CQuorvaneControlMemoryLink::LoadControlMemoryProfile(BOOL apply) {
    // The reader is installed only for the length of the load. It serves the entry of whichever
    // GPU the hardware layer has selected as LoadProfileAllGpus moves through them.
    m_memory.InstallProfileReader([this] { return m_hal.GetSelectedGpu(); });
    m_loading = true;
    BOOL loaded = m_profiles.LoadProfileAllGpus(g_lpSharedMemoryProfileSection, apply, nullptr, FALSE);
    m_loading = false;
    m_memory.RemoveProfileReader();
    // This single publication replaces those suppressed by m_loading during the load.
    if (apply)
        Republish();
    return loaded;
}

void CQuorvaneControlMemoryLink::ShowMessage(int id, const char* english) {
    (void)id;
    if (m_message)
        m_message(english);
}
