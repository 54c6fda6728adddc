#include "PendingPage.h"

std::unique_ptr<CSettingsPage> CreateOSDPage(IQuorvaneSettingsHost& host) {
    return std::make_unique<CPendingSettingsPage>(host, "On-Screen Display");
}
