// A plug-in's format string reaches printf only when it is one float conversion.
#include "monitoring/MonitoringPlugin.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(PluginFormat, OnlyOneFloatConversionPasses) {
    struct {
        const char* format;
        bool valid;
    } cases[] = {
        {"%.1f", true},   {"%5f", true},    {"%+.2f", true},  {"%-8.3f", true}, {"%12.0f", true},  {"%f", false},
        {"%.f", false},   {"%5.f", false},  {"%d", false},    {"%s", false},    {"%n", false},     {"%.1f%s", false},
        {"x%.1f", false}, {"%.1f ", false}, {"%.1lf", false}, {"%999f", false}, {"%.100f", false}, {"%*.1f", false},
        {"", false},      {"%", false},     {"%.1e", false},  {"%%", false},    {"%+-.1f", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsValidPluginFormat(c.format) != FALSE, c.valid) << c.format;
    EXPECT_FALSE(IsValidPluginFormat(nullptr));
}

// A bound plug-in never hands an invalid format on, whatever its loader did.
TEST(PluginFormat, InitDropsAnInvalidFormat) {
    MONITORING_PLUGIN_DESC desc = {};
    strcpy(desc.record.szFormat, "%s%s%s");
    CQuorvaneMonitoringPlugin plugin;
    plugin.Init(desc);
    EXPECT_STREQ(plugin.GetFormat(), "");
    strcpy(desc.record.szFormat, "%.3f");
    plugin.Init(desc);
    EXPECT_STREQ(plugin.GetFormat(), "%.3f");
}
