#include "PendingPage.h"

std::unique_ptr<CSettingsPage> CreateMonitoringPage(IQuorvaneSettingsHost& host) {
    return std::make_unique<CPendingSettingsPage>(host, "Monitoring");
}
