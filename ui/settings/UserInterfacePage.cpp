#include "PendingPage.h"

std::unique_ptr<CSettingsPage> CreateUserInterfacePage(IQuorvaneSettingsHost& host) {
    return std::make_unique<CPendingSettingsPage>(host, "User interface");
}
