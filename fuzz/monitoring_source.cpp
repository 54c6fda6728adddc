// Source names, templates and formats come from settings files, log files and plug-ins. The input
// is split at line feeds into: internal name, name template, format, group number format, formula;
// the rest fills a plug-in source record. Every naming, formatting and formula path must stay
// inside its buffers.
#include "monitoring/MonitoringSource.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {
// Stub plug-in: Load always succeeds and every reading is 3, so AttachPlugin can get past loading.
struct FuzzPlugin : CQuorvaneMonitoringPlugin {
    float GetSourceData() override { return 3; }

protected:
    BOOL Load() override { return TRUE; }
};

CQuorvaneMonitoringPlugin* MakePlugin() {
    return new FuzzPlugin();
}

// Lookup that knows exactly one source, found by internal name; its source set names that source
// and a '-'-prefixed one, and it reports not all sources as known.
struct FuzzList : CQuorvaneMonitoringSourceLookup {
    CQuorvaneMonitoringSource* other = nullptr;
    CQuorvaneMonitoringSource* FindSource(const char* name) override {
        return other && other->GetInternalName() == name ? other : nullptr;
    }
    const char* GetSourceSet() override { return "GPU1 temperature,-GPU1 usage"; }
    BOOL AreAllSourcesKnown() override { return FALSE; }
};

// Runs each naming and formatting getter, then updates with pushed values, a non-pushed update,
// text output, a formula reapply and a range query over -5..10.
void Exercise(CQuorvaneMonitoringSource& s) {
    s.GetDisplayName(FALSE);
    s.GetGroup();
    s.GetUnits();
    s.GetFormat();
    s.GetDefaultMinLimitText();
    s.GetDefaultMaxLimitText();
    s.GetSectionName();
    s.SetPushedValue(1234.5f);
    s.Update(0, TRUE, FALSE);
    // 3.4028235e38f is the largest finite float, so formatting and formula arithmetic meet their
    // widest value.
    s.SetPushedValue(3.4028235e38f);
    s.Update(1, TRUE, FALSE);
    s.Update(2, FALSE, FALSE);
    s.GetTextValue();
    s.ReapplyFormula();
    s.GetRange(-5, 10);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> fields;
    size_t start = 0;
    // Takes five fields at line feeds; once the text runs out, start sits at text.size() and
    // substr gives "". Example: "a\nb" yields a, b, "", "", "" and an empty rest.
    for (int i = 0; i < 5; i++) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            fields.push_back(text.substr(start));
            start = text.size();
        } else {
            fields.push_back(text.substr(start, end - start));
            start = end + 1;
        }
    }
    // Everything after the fifth line feed, further line feeds included, becomes the plug-in
    // record bytes.
    std::string rest = text.substr(start);

    int id = 0, number = 0;
    // FormatSourceName runs only on an id and number that ParseSourceName produced.
    if (CQuorvaneMonitoringSource::ParseSourceName(fields[0].c_str(), &id, &number))
        CQuorvaneMonitoringSource::FormatSourceName(id, number, TRUE);

    FuzzList list;
    // The source that FuzzList finds, with two history slots, so formulas naming "GPU1
    // temperature" reach a real source.
    CQuorvaneMonitoringSource other;
    other.SetInternalName("GPU1 temperature");
    other.GetHistory().Resize(2);
    list.other = &other;

    CQuorvaneMonitoringSource s;
    s.SetInternalName(fields[0].c_str());
    s.SetNameTemplate(fields[1].c_str());
    s.SetFormatOverride(fields[2].c_str());
    s.SetGroupNumberFormat(fields[3].c_str());
    // The owner list is in place before the formula is set, so lookups made while setting it can
    // reach FuzzList.
    s.SetOwnerList(&list);
    s.SetFormula(fields[4].c_str());
    // The alarm thresholds reuse the template and format fields as their texts.
    s.SetAlarmThresholds(fields[1].c_str(), fields[2].c_str());
    s.GetHistory().Resize(3);
    Exercise(s);

    MONITORING_PLUGIN_DESC desc;
    memset(&desc, 0, sizeof(desc));
    // The record takes at most its own size from rest, with the remainder zero; szPath gets the
    // first field with no terminator when the field is as long as the buffer.
    memcpy(&desc.record, rest.data(), std::min(rest.size(), sizeof(desc.record)));
    memcpy(desc.szPath, fields[0].data(), std::min(fields[0].size(), sizeof(desc.szPath)));
    SetMonitoringPluginFactory(MakePlugin);
    // The plug-in paths run only after a successful attach; Exercise repeats so the same getters
    // see a plug-in-backed source.
    if (s.AttachPlugin(desc)) {
        Exercise(s);
        s.GetPluginRecordText();
        for (int i = 0; i < 7; i++)
            s.GetPluginAlarmDefault(i);
    }
    // The factory is cleared so it is set only around this input's attach.
    SetMonitoringPluginFactory(nullptr);
    return 0;
}
