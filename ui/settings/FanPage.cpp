#include "PendingPage.h"

std::unique_ptr<CSettingsPage> CreateFanPage(IQuorvaneSettingsHost& host) {
    return std::make_unique<CPendingSettingsPage>(host, "Fan");
}
