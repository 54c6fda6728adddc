#include "PendingPage.h"

std::unique_ptr<CSettingsPage> CreateScreenCapturePage(IQuorvaneSettingsHost& host) {
    return std::make_unique<CPendingSettingsPage>(host, "Screen capture");
}
