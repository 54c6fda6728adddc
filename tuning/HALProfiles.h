#pragma once
// Profile handling over the process-wide hardware abstraction object: the hardware side of
// CQuorvaneProfiles and the GPU identifier that names the selected GPU's profile file.
#include "HAL.h"
#include "tuning/Profiles.h"

class CQuorvaneHALProfileHardware : public IQuorvaneProfileHardware {
public:
    // captureDefaultsRequested: the /cd flag, owned by the caller (may be null).
    explicit CQuorvaneHALProfileHardware(CHAL& hal, const BOOL* captureDefaultsRequested = nullptr)
        : m_hal(hal), m_captureDefaultsRequested(captureDefaultsRequested) {}

    int GetGpuCount() override { return m_hal.GetGpuCount(); }
    void SelectGpu(int index) override { m_hal.SelectGpu(index); }
    void PreLoadMultiGpuProfiles() override { m_hal.PreLoadMultiGpuProfiles(); }
    void PostLoadMultiGpuProfiles() override { m_hal.PostLoadMultiGpuProfiles(); }
    BOOL IsFixedFrequencyOffset(const QV_VF_CURVE& curve) override {
        return CVoltageFrequencyCurve::IsFixedFrequencyOffset(&curve.desc);
    }
    BOOL IsCaptureDefaultsRequested() override { return m_captureDefaultsRequested && *m_captureDefaultsRequested; }

private:
    CHAL& m_hal;
    const BOOL* m_captureDefaultsRequested;
};

// Makes the settings layer name GPU profile files after the selected GPU's identifier (form 1 of
// CHAL::GetHardwareString); null removes the source (the fallback identifier is used).
void SetHALGpuIdentifierSource(CHAL* hal);
