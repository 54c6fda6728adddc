#include "PendingPage.h"

std::unique_ptr<CSettingsPage> CreateGeneralPage(IQuorvaneSettingsHost& host) {
    return std::make_unique<CPendingSettingsPage>(host, "General");
}
