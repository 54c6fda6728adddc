#include "PendingPage.h"

std::unique_ptr<CSettingsPage> CreateVideoCapturePage(IQuorvaneSettingsHost& host) {
    return std::make_unique<CPendingSettingsPage>(host, "Video capture");
}
