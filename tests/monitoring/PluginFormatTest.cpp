// A plug-in's format string reaches printf only when it is one float conversion.
#include "monitoring/MonitoringPlugin.h"
#include "monitoring/MonitoringPluginsList.h"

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

// Provider lookups of the plug-ins list: by source name, and whether a "file:index" text is offered.
TEST(PluginsList, ProviderTextAndHasProvider) {
    CQuorvaneMonitoringPluginsList list;
    auto add = [&](const char* path, int index, const char* name) {
        MONITORING_PLUGIN_DESC d;
        memset(&d, 0, sizeof(d));
        strcpy(d.szPath, path);
        d.nSourceIndex = index;
        strcpy(d.record.szName, name);
        list.Add(d);
    };
    add("C:\\Q\\PlugIns\\Monitoring\\Psu.dll", 0, "PSU power");
    add("C:\\Q\\PlugIns\\Monitoring\\Psu.dll", 3, "PSU fan");
    add("C:\\Q\\PlugIns\\Monitoring\\Other.dll", 1, "PSU power");
    const struct {
        const char* name;
        const char* provider;
    } texts[] = {{"PSU power", "Psu.dll:0"}, {"psu FAN", "Psu.dll:3"}, {"Pump", ""}};
    for (const auto& t : texts)
        EXPECT_EQ(list.GetProviderText(t.name), t.provider) << t.name;
    const struct {
        const char* text;
        BOOL offered;
    } providers[] = {
        {"Psu.dll:0", TRUE}, {"psu.DLL:3", TRUE}, {"Other.dll:1", TRUE}, {"Other.dll:0", FALSE}, {"", FALSE}};
    for (const auto& p : providers)
        EXPECT_EQ(list.HasProvider(p.text), p.offered) << p.text;
}
