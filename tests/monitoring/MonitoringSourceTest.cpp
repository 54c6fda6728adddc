/*
 * Tests the monitoring source. It covers parsing and formatting numbered names against the source
 * id table, group labels, units, formats and default limits, and limit and alarm threshold rules.
 * It also covers spike emulation, filtering, formulas over other sources, saving and loading
 * settings, and binding a plug-in. Most tests build a source with MakeSource, set its reading and
 * call Update, which stores a sample in the history. CTestMonitoringEnvironment supplies settings,
 * a tick count and recorded program starts. The random generator and plug-in factory are
 * process-wide, so tests that set them reset them afterwards.
 */
#include "monitoring/MonitoringSourceKinds.h"
#include "monitoring/MonitoringTestEnv.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <set>

namespace {
// A source whose reading is whatever the test stores in reading, so Update sees a chosen value.
struct NamedSource : CQuorvaneMonitoringSource {
    float reading = MONITORING_NO_VALUE;
    float GetData() override { return reading; }
};

// Builds a named source with an id and a history of the given capacity; capacity 0 leaves no room
// for samples.
std::unique_ptr<NamedSource> MakeSource(const char* name, int id = -1, int capacity = 16) {
    auto s = std::make_unique<NamedSource>();
    s->SetInternalName(name);
    s->SetSourceId(id);
    s->GetHistory().Resize(capacity);
    return s;
}

// The owner list as the sources list will present itself.
struct FakeList : CQuorvaneMonitoringSourceLookup {
    // Stands in for the owner list: sources maps names for formula lookups, set is returned as the
    // source set text, and allKnown is what AreAllSourcesKnown reports.
    std::map<std::string, CQuorvaneMonitoringSource*> sources;
    std::string set;
    BOOL allKnown = FALSE;
    CQuorvaneMonitoringSource* FindSource(const char* name) override {
        auto it = sources.find(name);
        return it == sources.end() ? nullptr : it->second;
    }
    const char* GetSourceSet() override { return set.c_str(); }
    BOOL AreAllSourcesKnown() override { return allKnown; }
};
} // namespace

TEST(MonitoringSourceNames, ParseNumberedAndPlainNames) {
    struct {
        const char* name;
        BOOL ok;
        int id, number;
    } cases[] = {
        {"GPU2 core clock", TRUE, 0x20, 2},
        {"Core clock", TRUE, 0x20, 0},
        {"Framerate 1% Low", TRUE, 0x55, 0},
        {"PCB3 temperature", TRUE, 0x01, 3},
        {"GPU1 memory usage \\ process", TRUE, 0x35, 1},
        {"CPU4 usage", TRUE, 0x90, 4},
        {"GPU1 temperature 5", TRUE, 0xE0, 1},
        {"RAM usage", TRUE, 0x91, 0},
        {"<PSU plugin>", TRUE, 0xF6, 0},
        {"GPU core clock", FALSE, 0, 0},
        {"Warp drive", FALSE, 0, 0},
        {"", FALSE, 0, 0},
    };
    // Numbered names give their device number and plain names give 0. A prefix without a number,
    // such as GPU core clock, and unknown names fail; on failure id and number are not checked.
    for (const auto& c : cases) {
        int id = -7, number = -7;
        EXPECT_EQ(c.ok, CQuorvaneMonitoringSource::ParseSourceName(c.name, &id, &number)) << c.name;
        if (c.ok) {
            EXPECT_EQ(c.id, id) << c.name;
            EXPECT_EQ(c.number, number) << c.name;
        }
    }
}

TEST(MonitoringSourceNames, FormatForOneAndThreeGpusAndTableOrder) {
    EXPECT_EQ("GPU1 temperature", CQuorvaneMonitoringSource::FormatSourceName(0x00, 1, FALSE));
    EXPECT_EQ("GPU3 temperature", CQuorvaneMonitoringSource::FormatSourceName(0x00, 3, FALSE));
    // Number 0 gives the plain name without a digit, as does -1 with TRUE; an id outside the table
    // gives an empty string.
    EXPECT_EQ("GPU temperature", CQuorvaneMonitoringSource::FormatSourceName(0x00, 0, FALSE));
    EXPECT_EQ("GPU temperature", CQuorvaneMonitoringSource::FormatSourceName(0x00, -1, TRUE));
    EXPECT_EQ("Framerate 1% Low", CQuorvaneMonitoringSource::FormatSourceName(0x55, 2, FALSE));
    EXPECT_EQ("CPU2 power", CQuorvaneMonitoringSource::FormatSourceName(0x100, 2, FALSE));
    EXPECT_EQ("", CQuorvaneMonitoringSource::FormatSourceName(0x77, 1, FALSE));

    // Every row round-trips through its own names, numbered and plain.
    ASSERT_EQ(73, CQuorvaneMonitoringSource::GetSourceTableSize());
    // The table has 73 rows, so indices 0 to 72 are valid and 73 gives -1.
    EXPECT_EQ(0x22, CQuorvaneMonitoringSource::GetSourceIdByIndex(16));
    EXPECT_EQ(0x100, CQuorvaneMonitoringSource::GetSourceIdByIndex(72));
    EXPECT_EQ(-1, CQuorvaneMonitoringSource::GetSourceIdByIndex(73));
    // Every id, formatted plain and with numbers 1 and 3, must parse back to itself, so no two
    // table names collide.
    for (int i = 0; i < 73; i++) {
        int id = CQuorvaneMonitoringSource::GetSourceIdByIndex(i);
        for (int number : {0, 1, 3}) {
            std::string name = CQuorvaneMonitoringSource::FormatSourceName(id, number, FALSE);
            int parsedId = -1;
            ASSERT_TRUE(CQuorvaneMonitoringSource::ParseSourceName(name.c_str(), &parsedId, nullptr)) << name;
            EXPECT_EQ(id, parsedId) << name;
        }
    }
}

TEST(MonitoringSourceNames, GroupLabels) {
    struct {
        const char* name;
        const char* group;
    } cases[] = {
        {"GPU2 core clock", "GPU2"},
        {"Core clock", "GPU"},
        {"GPU2 memory clock", "MEM2"},
        {"PCB1 temperature", "PCB1"},
        {"GPU1 VRM temperature 3", "VRM1"},
        {"Framerate Avg", "<APP>"},
        {"GPU1 temp limit", "LIM1"},
        {"CPU2 usage", "CPU2"},
        {"CPU usage", "CPU"},
        {"RAM usage \\ process", "RAM"},
        {"Commit charge", "RAM"},
        {"Mystery", ""},
    };
    // Groups come from the name alone: memory, VRM and limit sources get their own labels,
    // framerate sources <APP>, and unknown names an empty group.
    for (const auto& c : cases)
        EXPECT_EQ(c.group, MakeSource(c.name)->GetGroup()) << c.name;

    auto s = MakeSource("GPU3 usage");
    // #%02d pads the number to two digits, giving GPU#03.
    s->SetGroupNumberFormat("#%02d");
    EXPECT_EQ("GPU#03", s->GetGroup());
    s->SetGroupNumberFormat("%s"); // not an integer format: never handed to printf
    EXPECT_EQ("GPU3", s->GetGroup());
    // An override replaces the computed group entirely.
    s->SetGroupOverride("Main");
    EXPECT_EQ("Main", s->GetGroup());
}

TEST(MonitoringSourceProperties, UnitsFormatsAndDefaultLimits) {
    CTestMonitoringEnvironment env;
    struct {
        const char* name;
        int id;
        const char* units;
        const char* format;
        float max;
    } cases[] = {
        {"GPU1 temperature", 0x00,
         "\xB0"
         "C",
         "%.0f", 100},
        {"GPU1 fan tachometer 2", 0x13, "RPM", "%.0f", 10000},
        {"GPU1 voltage", 0x40, "V", "%.3f", 2},
        {"GPU2 memory clock", 0x22, "MHz", "%.0f", 7500},
        {"Frametime", 0x51, "ms", "%.1f", 50},
        {"GPU1 power", 0x61, "W", "%.1f", 300},
        {"Power percent", 0x60, "%", "%.0f", 150},
        {"CPU power", 0x100, "W", "%.1f", 200},
        {"RAM usage", 0x91, "MB", "%.0f", 16384},
        {"Voltage limit", 0x72, "", "%.0f", 1},
        {"Something else", 0x99, "", "%.0f", 100},
    };
    // Each source gets its units, format and maximum from its id, and every default minimum is 0.
    // An id outside the table falls back to no units, %.0f and 100.
    for (const auto& c : cases) {
        auto s = MakeSource(c.name, c.id);
        EXPECT_EQ(c.units, s->GetUnits()) << c.name;
        EXPECT_EQ(c.format, s->GetFormat()) << c.name;
        EXPECT_EQ(c.max, s->GetMaxLimit(FALSE)) << c.name;
        EXPECT_EQ(0, s->GetMinLimit(FALSE)) << c.name;
    }
    auto volts = MakeSource("GPU1 voltage", 0x40);
    // Default limit texts use the source's own format, %.3f for voltage.
    EXPECT_EQ("2.000", volts->GetDefaultMaxLimitText());
    EXPECT_EQ("0.000", volts->GetDefaultMinLimitText());

    // Percent units on the power source print without decimals.
    auto power = MakeSource("GPU1 power", 0x61);
    power->SetUnitsOverride("%");
    EXPECT_EQ("%.0f", power->GetFormat());

    // A format from outside that is not one float conversion falls back.
    auto log = MakeSource("Log column", 0x99);
    // %s%n is not a single float conversion, so GetFormat returns %.0f instead.
    log->SetFormatOverride("%s%n");
    EXPECT_EQ("%.0f", log->GetFormat());

    // With Fahrenheit on, temperature units change to degrees F while other units stay the same.
    SetSettingString(QvSetting::Fahrenheit, "1");
    EXPECT_EQ("\xB0"
              "F",
              MakeSource("GPU1 temperature", 0x00)->GetUnits());
    EXPECT_EQ("MHz", MakeSource("GPU1 core clock", 0x20)->GetUnits());
}

// Name templates and formats come from logs, settings and plug-ins: a field width of hundreds of
// millions would make one text that long (found by fuzzing); such a format is refused.
TEST(MonitoringSourceProperties, HugeFieldWidthsInOutsideFormatsAreRefused) {
    CTestMonitoringEnvironment env;
    struct {
        const char* nameTemplate;
        const char* shown;
    } names[] = {
        {"Fan header %d", "Fan header 2"},
        {"Fan header %99d", nullptr}, // the widest allowed: printed in full
        {"Fan header %100d", "Fan header 2"},
        {"Fan header %0000643928161u", "Fan header 2"},
        {"Fan header %.999999999d", "Fan header 2"},
    };
    // A width up to 99 is printed, giving 98 spaces before the 2. Width 100, a many-digit width or
    // a huge precision is refused, and the source shows its internal name.
    for (const auto& c : names) {
        auto s = MakeSource("Fan header 2", 0x99);
        s->SetNameTemplate(c.nameTemplate);
        std::string shown = s->GetDisplayName(FALSE);
        if (c.shown)
            EXPECT_EQ(c.shown, shown) << c.nameTemplate;
        else
            EXPECT_EQ(std::string("Fan header ") + std::string(98, ' ') + "2", shown) << c.nameTemplate;
    }
    auto log = MakeSource("Log column", 0x99);
    log->SetFormatOverride("%.2f");
    EXPECT_EQ("%.2f", log->GetFormat());
    // The same limit holds for float formats: a width of two thousand million is refused and %.0f
    // is used.
    log->SetFormatOverride("%2000000000.2f");
    EXPECT_EQ("%.0f", log->GetFormat());
}

TEST(MonitoringSourceProperties, LoadedLimitsAreOrderedAndGraphPositionsFollowThem) {
    CTestMonitoringEnvironment env;
    struct {
        const char *min, *max, *loadedMin, *loadedMax;
    } cases[] = {
        {"50", "20", "20", "50"},
        {"30", "30", "0", "100"},
        {"", "", "0", "100"}, // defaults of a temperature
        {"abc", "90", "abc", "90"},
    };
    // Reversed limits are swapped on load. Equal ones fall back to the temperature defaults 0 and
    // 100, and unparsable text is kept as text.
    for (const auto& c : cases) {
        SetSettingString("Source GPU1 temperature", "MinLimit", c.min);
        SetSettingString("Source GPU1 temperature", "MaxLimit", c.max);
        auto s = MakeSource("GPU1 temperature", 0x00);
        s->Load(FALSE);
        EXPECT_EQ(c.loadedMin, s->GetMinLimitText()) << c.min << "/" << c.max;
        EXPECT_EQ(c.loadedMax, s->GetMaxLimitText()) << c.min << "/" << c.max;
        // Graph divisions stay at 10 whatever limits are loaded.
        EXPECT_EQ(10, s->GetGraphDivisions());
    }
    // "abc" falls back to the default minimum.
    auto s = MakeSource("GPU1 temperature", 0x00);
    s->Load(FALSE);
    // The kept abc text parses as nothing, so the numeric minimum is the default 0.
    EXPECT_EQ(0, s->GetMinLimit(FALSE));
    s->SetMinLimitText("100");
    s->SetMaxLimitText("300");
    // Graph positions are percents of the limit range: 100 + 10% of 200 is 120, and 100 + 90% of
    // 200 is 280.
    s->SetGraphPercents(10, 90);
    EXPECT_EQ(120, s->GetLowerGraphValue());
    EXPECT_EQ(280, s->GetUpperGraphValue());
}

TEST(MonitoringSourceAlarm, ThresholdsAndBands) {
    CTestMonitoringEnvironment env;
    struct {
        const char *min, *max;
        float v;
        BOOL alarm;
    } cases[] = {
        {"", "80", 80, TRUE},    {"", "80", 79.9f, FALSE},
        {"20", "", 20, TRUE},    {"20", "", 21, FALSE},
        {"20", "80", 50, FALSE}, {"20", "80", 90, TRUE},
        {"90", "80", 85, TRUE},  {"90", "80", 95, FALSE},
        {"90", "80", 75, FALSE}, {"", "80", MONITORING_NO_VALUE, FALSE},
        {"x", "y", 1000, FALSE},
    };
    // A lone max alarms at 80 but not at 79.9, and a lone min at 20 but not at 21. With min below
    // max the alarm is outside the band; with min above max it is inside it. No value and
    // unparsable thresholds never alarm.
    for (const auto& c : cases) {
        auto s = MakeSource("GPU1 temperature", 0x00);
        s->SetAlarmThresholds(c.min, c.max);
        s->reading = c.v;
        s->Update(0, FALSE, FALSE);
        EXPECT_EQ(c.alarm, s->IsInAlarm()) << c.min << ".." << c.max << " v=" << c.v;
    }
    auto s = MakeSource("GPU1 temperature", 0x00);
    // A source starts without thresholds; setting just a max counts as having them.
    EXPECT_FALSE(s->HasAlarmThresholds());
    s->SetAlarmThresholds("", "80");
    EXPECT_TRUE(s->HasAlarmThresholds());
}

// Thresholds and limits are parsed when their texts are set: a change after updates, through a
// setter or through loading the settings, counts from the next update on.
TEST(MonitoringSourceAlarm, ChangedThresholdsAndLimitsCountFromTheNextUpdate) {
    CTestMonitoringEnvironment env;
    const char* section = "Source GPU1 temperature";
    auto s = MakeSource("GPU1 temperature", 0x00);
    s->reading = 70;
    s->Update(0, FALSE, FALSE);
    EXPECT_FALSE(s->IsInAlarm());
    // Thresholds take effect on the next Update: 70 is above 65, so the alarm starts.
    s->SetAlarmThresholds("", "65");
    s->Update(0, FALSE, FALSE);
    EXPECT_TRUE(s->IsInAlarm());
    SetSettingString(section, "AlarmThresholdMax", "75");
    // Loading max 75 from settings clears the alarm at 70. Adding min 72 makes min below max, and
    // 70 lies outside the 72..75 band, so it alarms again.
    s->Load(FALSE);
    s->Update(0, FALSE, FALSE);
    EXPECT_FALSE(s->IsInAlarm());
    SetSettingString(section, "AlarmThresholdMin", "72");
    s->Load(FALSE);
    s->Update(0, FALSE, FALSE);
    EXPECT_TRUE(s->IsInAlarm());
    s->SetAlarmThresholds("", "");
    s->Update(0, FALSE, FALSE);
    EXPECT_FALSE(s->IsInAlarm());
    EXPECT_FALSE(s->HasAlarmThresholds());

    // The FALSE argument reads the set text 150, while the TRUE argument still gives the default
    // 100.
    s->SetMaxLimitText("150");
    EXPECT_FLOAT_EQ(150, s->GetMaxLimit(FALSE));
    EXPECT_FLOAT_EQ(100, s->GetMaxLimit(TRUE));
    // Loaded the wrong way round: swapped, and the parsed values follow the swap.
    SetSettingString(section, "MinLimit", "90");
    SetSettingString(section, "MaxLimit", "10");
    s->Load(FALSE);
    EXPECT_FLOAT_EQ(10, s->GetMinLimit(FALSE));
    EXPECT_FLOAT_EQ(90, s->GetMaxLimit(FALSE));
    // Unparsable text leaves the numeric limit at the default 0.
    s->SetMinLimitText("n/a");
    EXPECT_FLOAT_EQ(0, s->GetMinLimit(FALSE)) << "unparsable: the default";
}

TEST(MonitoringSourceAlarm, TimeoutDelaysTheActiveStateAndChangesRearmTheApp) {
    CTestMonitoringEnvironment env;
    auto s = MakeSource("GPU1 temperature", 0x00);
    s->SetAlarmThresholds("", "80");
    s->SetAlarmTimeout(5000);
    s->SetAlarmApp("C:\\Tools\\beep.exe", "");
    s->reading = 90;
    // 0xFFFFF000 plus 5000 passes 2^32, so the timeout must be measured across the wrap.
    env.tick = 0xFFFFF000; // the condition starts just before the tick count wraps
    s->Update(0, FALSE, FALSE);
    // IsAlarmActive(FALSE) reports the condition at once. TRUE waits for the 5000 ms timeout:
    // false at 4999 ms, true at 5000.
    EXPECT_TRUE(s->IsAlarmActive(FALSE));
    EXPECT_FALSE(s->IsAlarmActive(TRUE));
    env.tick += 4999;
    EXPECT_FALSE(s->IsAlarmActive(TRUE));
    env.tick += 1;
    EXPECT_TRUE(s->IsAlarmActive(TRUE));

    s->RunAlarmApp();
    EXPECT_TRUE(s->IsAlarmAppStarted());
    s->Update(0, FALSE, FALSE); // still in alarm: stays armed off
    EXPECT_TRUE(s->IsAlarmAppStarted());
    // Leaving the alarm clears the started flag and ends the active state.
    s->reading = 50;
    s->Update(0, FALSE, FALSE);
    EXPECT_FALSE(s->IsAlarmAppStarted());
    EXPECT_FALSE(s->IsAlarmActive(FALSE));
}

TEST(MonitoringSourceAlarm, AlarmAppStartsProgramsAndOpensDocuments) {
    CTestMonitoringEnvironment env;
    auto s = MakeSource("GPU1 temperature", 0x00);
    s->SetAlarmApp("C:\\Tools\\Beep.EXE", "-loud 3");
    s->RunAlarmApp();
    s->SetAlarmApp("C:\\Tools\\Beep.exe", "");
    s->RunAlarmApp();
    s->SetAlarmApp("D:\\Sounds\\alarm.wav", "/q");
    s->RunAlarmApp();
    // Each RunAlarmApp records one start. An executable, whatever the case of its extension, runs
    // quoted with its arguments and its directory as the working directory. One without arguments
    // records (none). A document is recorded by path, with its arguments kept apart.
    ASSERT_EQ(3u, env.starts.size());
    EXPECT_EQ("\"C:\\Tools\\Beep.EXE\" -loud 3", env.starts[0].cmdLine);
    EXPECT_EQ("C:\\Tools\\", env.starts[0].workDir);
    EXPECT_TRUE(env.starts[0].bExecutable);
    EXPECT_EQ("(none)", env.starts[1].cmdLine);
    EXPECT_FALSE(env.starts[2].bExecutable);
    EXPECT_EQ("D:\\Sounds\\alarm.wav", env.starts[2].path);
    EXPECT_EQ("/q", env.starts[2].cmdLine);
}

namespace {
// Draws the test supplies; SeededRandom hands them out in order and wraps around with the modulo.
std::vector<int> g_draws;
size_t g_next = 0;
int SeededRandom() {
    return g_draws[g_next++ % g_draws.size()];
}
} // namespace

TEST(MonitoringSourceUpdate, SpikeEmulationInjectsTheLowWordWhenTheMaskedDrawIsZero) {
    CTestMonitoringEnvironment env;
    g_draws = {0x10, 0x03, 0x7FF0, 0x01};
    g_next = 0;
    CQuorvaneMonitoringSource::SetRandomGenerator(SeededRandom);
    auto s = MakeSource("GPU1 usage", 0x30);
    // The high word 0x000F masks each draw and the low word 0x0064, 100, is the injected value.
    // Draws 0x10 and 0x7FF0 mask to 0 and give 100; 0x03 and 0x01 do not and leave 40. The raw
    // value stays 40 throughout.
    s->SetSpikeEmulation(0x000F0064);
    s->reading = 40;
    float expected[] = {100, 40, 100, 40};
    for (float e : expected) {
        s->Update(0, FALSE, FALSE);
        EXPECT_EQ(e, s->GetLastValue());
        EXPECT_EQ(40, s->GetLastRawValue());
    }
    // Restores the default generator so later tests are unaffected.
    CQuorvaneMonitoringSource::SetRandomGenerator(nullptr);
}

TEST(MonitoringSourceUpdate, PushedRepeatFilterAndValueText) {
    CTestMonitoringEnvironment env;
    auto s = MakeSource("GPU1 voltage", 0x40);
    s->reading = 1.05f;
    // Update's first argument becomes the sample time, so the newest sample has time 7; the
    // voltage format prints 1.050.
    s->Update(7, FALSE, FALSE);
    EXPECT_EQ("1.050", s->GetValueText());
    EXPECT_EQ(7u, s->GetHistory().Get(-1)->m_dwTime);
    EXPECT_GE(s->GetPollTime(), 0);

    s->SetPushedValue(0.9f);
    // TRUE as the second argument takes the pushed 0.9 instead of the reading.
    s->Update(8, TRUE, FALSE);
    EXPECT_EQ(0.9f, s->GetLastValue());
    s->reading = 2;
    s->Update(9, FALSE, TRUE); // repeats without reading
    EXPECT_EQ(0.9f, s->GetLastValue());
    // Three Update calls give three samples, the repeat included.
    EXPECT_EQ(3, s->GetHistory().GetCount());

    // With filtering a lone spike is held back.
    auto f = MakeSource("GPU1 usage", 0x30);
    f->EnableDataFiltering(TRUE);
    // Four steady readings then one jump: the stored value stays 50 while the raw value records
    // 95.
    for (float v : {50.f, 50.f, 50.f, 50.f, 95.f}) {
        f->reading = v;
        f->Update(0, FALSE, FALSE);
    }
    EXPECT_EQ(50, f->GetLastValue());
    EXPECT_EQ(95, f->GetLastRawValue());

    // Without capacity the sample is dropped (the sanitizer build checks it is freed).
    auto none = MakeSource("GPU1 usage", 0x30, 0);
    none->reading = 1;
    none->Update(0, FALSE, FALSE);
    EXPECT_EQ(MONITORING_NO_VALUE, none->GetLastValue());
}

TEST(MonitoringSourceFormula, CorrectsValuesAndUsesOtherSources) {
    CTestMonitoringEnvironment env;
    FakeList list;
    auto other = MakeSource("GPU1 temperature", 0x00);
    other->reading = 30;
    other->Update(0, FALSE, FALSE);
    list.sources["GPU1 temperature"] = other.get();
    list.set = "GPU1 usage,-GPU1 temperature";

    auto s = MakeSource("GPU1 usage", 0x30);
    s->SetOwnerList(&list);
    // A formula changes the stored value but not the raw one: 21*2 gives 42.
    s->SetFormula("x*2");
    ASSERT_TRUE(s->IsFormulaValid());
    s->reading = 21;
    s->Update(0, FALSE, FALSE);
    EXPECT_EQ(42, s->GetLastValue());
    EXPECT_EQ(21, s->GetLastRawValue());

    // Quoted names read other sources through the owner list: 21 plus the temperature 30 gives 51.
    s->SetFormula("x+\"GPU1 temperature\"");
    ASSERT_TRUE(s->IsFormulaValid());
    s->Update(0, FALSE, FALSE);
    EXPECT_EQ(51, s->GetLastValue());

    // A source the list does not know makes the formula invalid, and updates keep the raw 21.
    s->SetFormula("x+\"GPU7 temperature\"");
    EXPECT_FALSE(s->IsFormulaValid());
    s->Update(0, FALSE, FALSE);
    EXPECT_EQ(21, s->GetLastValue()); // invalid formulas leave values uncorrected
    // With AreAllSourcesKnown returning TRUE, the same formula passes the check but still yields
    // the uncorrected 21 when run.
    list.allKnown = TRUE;
    s->SetFormula("x+\"GPU7 temperature\"");
    EXPECT_TRUE(s->IsFormulaValid()); // accepted while the list is still being built
    s->Update(0, FALSE, FALSE);
    EXPECT_EQ(21, s->GetLastValue()); // but the missing source fails at run time

    // A syntax error and an empty formula are both invalid.
    s->SetFormula("x*(");
    EXPECT_FALSE(s->IsFormulaValid());
    s->SetFormula("");
    EXPECT_FALSE(s->IsFormulaValid());

    // Without an owner list only x is known.
    auto alone = MakeSource("GPU1 usage", 0x30);
    alone->SetFormula("x+\"GPU1 temperature\"");
    EXPECT_FALSE(alone->IsFormulaValid());
}

TEST(MonitoringSourceFormula, ReapplyRecomputesEveryHeldSampleAndTheExtremes) {
    CTestMonitoringEnvironment env;
    auto s = MakeSource("GPU1 usage", 0x30, 4);
    for (float v : {1.f, 2.f, 3.f}) {
        s->reading = v;
        s->Update(0, FALSE, FALSE);
    }
    s->GetHistory().Resize(8); // the samples no longer start at slot 0
    s->SetFormula("x*10");
    // Every held sample is recomputed, 1, 2, 3 becoming 10, 20, 30, and min and max are taken
    // again; an empty formula then brings back the raw max of 3.
    s->ReapplyFormula();
    EXPECT_EQ(30, s->GetHistory().Get(-1)->m_fValue);
    EXPECT_EQ(10, s->GetHistory().Get(-3)->m_fValue);
    EXPECT_EQ(10, s->GetHistory().GetMin());
    EXPECT_EQ(30, s->GetHistory().GetMax());
    s->SetFormula("");
    s->ReapplyFormula();
    EXPECT_EQ(3, s->GetHistory().GetMax());
}

TEST(MonitoringSourceSettings, SaveAndLoadRoundTripThroughSettingsAndProfile) {
    CTestMonitoringEnvironment env;
    auto s = MakeSource("GPU1 core clock", 0x20);
    s->SetShowInOSD(TRUE);
    s->SetAlarmThresholds("100", "2000");
    s->SetAlarmFlags(3);
    s->SetAlarmTimeout(1500);
    s->SetAlarmApp("C:\\a.exe", "-x");
    s->EnableDataFiltering(TRUE);
    s->SetMinLimitText("0");
    s->SetMaxLimitText("3000");
    s->SetGroupOverride("Core");
    s->SetUserName("Clock");
    s->SetTrayTextColor(0xABCDEF);
    s->SetTrayIconType(2);
    s->SetOSDItemType(1);
    s->SetGraphColor(0x0000FF);
    s->SetFormula("x/2");
    // Save writes the settings and clears the modified flag.
    s->SetModified(TRUE);
    s->Save(FALSE);
    EXPECT_FALSE(s->IsModified());

    const char* section = "Source GPU1 core clock";
    const std::string user = "Profiles/Quorvane.cfg", profile = "Profiles/" + GetGpuIdentifier() + ".cfg";
    // Colors are stored as six hex digits with an h suffix, and the formula in quotes. Unset units
    // and spike emulation are not written at all, and a non-profile save writes no profile file.
    EXPECT_EQ("ABCDEFh", env.folder.RawValue(user, section, "TrayTextColor"));
    EXPECT_EQ("0000FFh", env.folder.RawValue(user, section, "GraphColor"));
    EXPECT_EQ("\"x/2\"", env.folder.RawValue(user, section, "Formula"));
    EXPECT_EQ(CTempSettingsFolder::kMissing, env.folder.RawValue(user, section, "Units"));
    EXPECT_EQ(CTempSettingsFolder::kMissing, env.folder.RawValue(user, section, "SpikeEmulation"));
    EXPECT_FALSE(env.folder.Exists(profile));

    // Spike emulation is read back from the same hex-with-h form.
    SetSettingString(section, "SpikeEmulation", "000F0064h");
    auto loaded = MakeSource("GPU1 core clock", 0x20);
    loaded->Load(FALSE);
    EXPECT_TRUE(loaded->GetShowInOSD());
    EXPECT_EQ("100", loaded->GetAlarmThresholdMinText());
    EXPECT_EQ(3u, loaded->GetAlarmFlags());
    EXPECT_EQ(1500u, loaded->GetAlarmTimeout());
    EXPECT_TRUE(loaded->IsDataFilteringEnabled());
    EXPECT_EQ("3000", loaded->GetMaxLimitText());
    EXPECT_EQ("Core", loaded->GetGroup());
    // The user name shows only when asked for with TRUE; FALSE gives the internal name.
    EXPECT_EQ("Clock", loaded->GetDisplayName(TRUE));
    EXPECT_EQ("GPU1 core clock", loaded->GetDisplayName(FALSE));
    EXPECT_EQ(0xABCDEFu, loaded->GetTrayTextColor());
    EXPECT_EQ(2, loaded->GetTrayIconType());
    EXPECT_EQ(1, loaded->GetOSDItemType());
    EXPECT_EQ(0xFFu, loaded->GetGraphColor());
    EXPECT_EQ("x/2", loaded->GetFormula());
    EXPECT_TRUE(loaded->IsFormulaValid());
    EXPECT_EQ(0x000F0064u, loaded->GetSpikeEmulation());

    // Defaults of a source never saved.
    auto fresh = MakeSource("GPU2 core clock", 0x20);
    // A source never saved loads the defaults checked below, including a 5000 ms timeout and a
    // 2500 maximum for a core clock.
    fresh->Load(FALSE);
    EXPECT_EQ(0xFF0000u, fresh->GetTrayTextColor());
    EXPECT_EQ(0x00FF00u, fresh->GetGraphColor());
    EXPECT_EQ(5000u, fresh->GetAlarmTimeout());
    EXPECT_EQ("2500", fresh->GetMaxLimitText());

    // A profile carries its own configuration.
    s->Save(TRUE);
    // Save(TRUE) writes to the profile named after the GPU identifier.
    EXPECT_EQ("ABCDEFh", env.folder.RawValue(profile, section, "TrayTextColor"));
    // Emptying the user file shows that Load(TRUE) reads the profile alone.
    env.folder.Write(user, "");
    auto fromProfile = MakeSource("GPU1 core clock", 0x20);
    fromProfile->Load(TRUE);
    EXPECT_EQ("x/2", fromProfile->GetFormula());
}

TEST(MonitoringSourceSettings, LogSourcesKeepOnlyTheirOwnKeys) {
    CTestMonitoringEnvironment env;
    CQuorvaneMonitoringSourceLog s;
    s.SetInternalName("GPU1 temperature");
    s.SetShowInOSD(TRUE);
    s.SetFormula("x+1");
    // A log source saves under a History section and writes only its limits, name and graph color,
    // none of the OSD or formula keys set above.
    s.Save(FALSE);
    const std::string user = "Profiles/Quorvane.cfg";
    EXPECT_EQ(std::vector<std::string>{"History GPU1 temperature"}, env.folder.Sections(user));
    std::vector<std::string> written = env.folder.Keys(user, "History GPU1 temperature");
    std::set<std::string> keys(written.begin(), written.end());
    EXPECT_EQ((std::set<std::string>{"MaxLimit", "MinLimit", "Name", "GraphColor"}), keys);
    // A log source has no live reading.
    EXPECT_EQ(MONITORING_NO_VALUE, s.GetData());

    // The provider is stored in the user file under the source's Source section.
    CQuorvaneMonitoringSource::SetProvider("Board temperature", "Sensors.dll:2");
    EXPECT_EQ("Sensors.dll:2", CQuorvaneMonitoringSource::GetProvider("Board temperature"));
    EXPECT_EQ("Sensors.dll:2", env.folder.RawValue(user, "Source Board temperature", "Provider"));
}

namespace {
struct FakePlugin : CQuorvaneMonitoringPlugin {
    // Shared by every FakePlugin, so the test changes readings through this static between
    // updates.
    static float value;
    float GetSourceData() override { return value; }

protected:
    BOOL Load() override { return TRUE; }
};
float FakePlugin::value = 2;

// The factory installed below; attaching succeeds only while a factory is set.
CQuorvaneMonitoringPlugin* MakeFakePlugin() {
    return new FakePlugin();
}

// Zeroes the descriptor first so every string field not copied into stays empty. It then fills a
// record for source index 3 with a 1..4 range, name and group templates, a text table and
// comma-separated alarm defaults.
MONITORING_PLUGIN_DESC PluginDesc() {
    MONITORING_PLUGIN_DESC d;
    memset(&d, 0, sizeof(d));
    strcpy(d.szPath, "C:\\Q\\PlugIns\\Monitoring\\Board.dll");
    d.nSourceIndex = 3;
    strcpy(d.record.szName, "Fan header 2 mode");
    strcpy(d.record.szUnits, "");
    strcpy(d.record.szGroup, "MB");
    d.record.dwSourceId = 0xF2;
    d.record.dwGpu = 1;
    d.record.fMax = 4;
    d.record.fMin = 1;
    strcpy(d.record.szNameTemplate, "Fan header %d mode");
    strcpy(d.record.szGroupTemplate, "Fan header %d");
    strcpy(d.record.szTextTable, "off, silent ,normal,turbo");
    strcpy(d.record.szAlarmDefaults, "Fan stopped?,0,,1,C:\\x.exe,-y");
    return d;
}
} // namespace

TEST(MonitoringSourcePlugin, BindingServesValuesNamesAndSettings) {
    CTestMonitoringEnvironment env;
    auto s = std::make_unique<CQuorvaneMonitoringSource>();
    s->GetHistory().Resize(4);
    // Without a plug-in loader nothing binds.
    EXPECT_FALSE(s->AttachPlugin(PluginDesc()));
    EXPECT_EQ(nullptr, s->GetPlugin());

    SetMonitoringPluginFactory(MakeFakePlugin);
    ASSERT_TRUE(s->AttachPlugin(PluginDesc()));
    SetMonitoringPluginFactory(nullptr);
    // Id, device index, limits and format come from the plug-in record; the record text joins the
    // file name and source index as Board.dll:3.
    EXPECT_EQ(0xF2, s->GetSourceId());
    EXPECT_EQ(1, s->GetDeviceIndex());
    EXPECT_EQ("Board.dll:3", s->GetPluginRecordText());
    // Alarm defaults are comma fields counted from 0: field 0 is Fan stopped? and field 5 is -y.
    EXPECT_EQ("Fan stopped?", s->GetPluginAlarmDefault(0));
    EXPECT_EQ("-y", s->GetPluginAlarmDefault(5));
    EXPECT_EQ("Source Fan header 2 mode", s->GetSectionName());
    EXPECT_EQ("Fan header 2 mode", s->GetDisplayName(FALSE));
    EXPECT_EQ("Fan header 2", s->GetGroup());
    EXPECT_EQ("%.0f", s->GetFormat());
    EXPECT_EQ(4, s->GetMaxLimit(FALSE));
    EXPECT_EQ(1, s->GetMinLimit(FALSE));
    EXPECT_FALSE(s->IsTemperature());

    s->Update(0, FALSE, FALSE);
    // The reading 2 selects the third text-table field, normal.
    EXPECT_EQ(2, s->GetLastValue());
    EXPECT_EQ("normal", s->GetTextValue()); // fields count from 0
    FakePlugin::value = 9;
    s->Update(0, FALSE, FALSE);
    EXPECT_EQ("", s->GetTextValue()); // past the table
    FakePlugin::value = 2;

    // Readings that are not numbers are no value, and the next number is taken again.
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                      -std::numeric_limits<float>::infinity()}) {
        // NaN and both infinities store no value and no text.
        FakePlugin::value = bad;
        s->Update(0, FALSE, FALSE);
        EXPECT_EQ(MONITORING_NO_VALUE, s->GetLastValue()) << bad;
        EXPECT_EQ("", s->GetTextValue()) << bad;
    }
    FakePlugin::value = 2;
    s->Update(0, FALSE, FALSE);
    EXPECT_EQ(2, s->GetLastValue());

    // Detaching resets the id to -1, and the base GetData then has no reading.
    s->DetachPlugin();
    EXPECT_EQ(-1, s->GetSourceId());
    EXPECT_EQ(MONITORING_NO_VALUE, s->CQuorvaneMonitoringSource::GetData());
}
