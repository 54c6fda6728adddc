#include "PendingPage.h"

std::unique_ptr<CSettingsPage> CreateBenchmarkPage(IQuorvaneSettingsHost& host) {
    return std::make_unique<CPendingSettingsPage>(host, "Benchmark");
}
