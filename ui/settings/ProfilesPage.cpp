#include "PendingPage.h"

std::unique_ptr<CSettingsPage> CreateProfilesPage(IQuorvaneSettingsHost& host) {
    return std::make_unique<CPendingSettingsPage>(host, "Profiles");
}
