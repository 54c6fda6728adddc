/*
 * Gives the settings layer a callback that reads the selected GPU's identifier from the hardware
 * object, or removes the callback when given null.
 */
#include "tuning/HALProfiles.h"

#include "settings/Settings.h"

namespace {
std::string HALIdentifier(void* context) {
    LPCSTR id = static_cast<CHAL*>(context)->GetHardwareString(-1, HAL_HWSTRING_IDENTIFIER);
    return id ? std::string(id) : std::string();
}
} // namespace

void SetHALGpuIdentifierSource(CHAL* hal) {
    if (hal)
        SetGpuIdentifierSource(HALIdentifier, hal);
    else
        SetGpuIdentifierSource(nullptr, nullptr);
}
