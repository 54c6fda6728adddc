// Layout sections are user-editable text: load one from the input ("key=value" lines), take its
// editor properties apart and back, and compose an OSD text with it over a real area.
#include "osd/KVOXArea.h"
#include "osd/OSDServerArea.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {
// Fixed time text, system names echoed back, and plug-in variables resolved only for
// three-character names, so both the found and the missing paths are taken.
struct Texts : CQuorvaneOSDTextProvider {
    std::string GetTimeText() override { return "00:00:00"; }
    std::string GetSystemText(const std::string& name) override { return name; }
    BOOL GetPluginVariable(const std::string& name, std::string& value) override {
        value = name;
        return name.size() == 3;
    }
};

// A minimal V2_20 area: header at offset 0 and one OSD entry at 128; the application array shares
// that offset, and every header field not put stays zero.
std::vector<BYTE> MakeArea() {
    const DWORD osdSize = kvox::MinOSDEntrySize(kvox::V2_20), osdOffset = 128;
    std::vector<BYTE> area(osdOffset + osdSize, 0);
    auto put = [&](DWORD off, DWORD v) { memcpy(&area[off], &v, 4); };
    put(kvox::hdr::Signature, kvox::Signature);
    put(kvox::hdr::Version, kvox::V2_20);
    put(kvox::hdr::AppEntrySize, kvox::MinAppEntrySize(kvox::V2_20));
    put(kvox::hdr::AppArrayOffset, osdOffset);
    put(kvox::hdr::OSDEntrySize, osdSize);
    put(kvox::hdr::OSDArrayOffset, osdOffset);
    put(kvox::hdr::OSDCount, 1);
    // The owner name goes into the single entry with its terminator.
    memcpy(&area[osdOffset + kvox::osd::Owner], kvox::OwnerName, strlen(kvox::OwnerName) + 1);
    return area;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Built once and kept for every input.
    static std::vector<BYTE> area = MakeArea();
    std::map<std::string, std::string> keys;
    std::string text((const char*)data, size);
    size_t start = 0;
    // The <= lets a text ending in '\n' yield a final empty line. Lines without '=' are ignored,
    // and a repeated key keeps its last value. Example: "a=1\nb=2" gives a->1 and b->2.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        size_t eq = line.find('=');
        // The key is the text before the first '='; the value keeps any later '=', so "x=a=b"
        // gives x->"a=b".
        if (eq != std::string::npos)
            keys[line.substr(0, eq)] = line.substr(eq + 1);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    CQuorvaneOSDLayout layout;
    // The section name is ignored; a missing key reads as an empty string.
    auto read = [&](const char*, const char* key) {
        auto it = keys.find(key);
        return it == keys.end() ? std::string() : it->second;
    };
    // The lowest bit of the input size picks the third argument; a layout that fails to load ends
    // the input.
    if (!layout.LoadLayout(read, 0, size & 1))
        return 0;
    layout.ParseTags();
    layout.BuildFormatHeader();
    // Only key names that contain "Tag" are built as tags.
    for (const char* key : CQuorvaneOSDLayout::GetKeyNames())
        if (strstr(key, "Tag"))
            layout.BuildTag(key);

    static const float samples[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    std::vector<OSD_SOURCE> sources(6);
    // Sources cycle through item types 0, 1 and 2; the first two use a group with '%'
    // placeholders, and the odd ones are in alarm. All of them share the static samples.
    const DWORD kinds[] = {0x00, 0x20, 0x50, 0x51, 0x55, 0x90};
    for (size_t i = 0; i < sources.size(); i++) {
        OSD_SOURCE& s = sources[i];
        s.bShowInOSD = TRUE;
        s.nItemType = (int)(i % 3);
        s.dwKind = kinds[i];
        s.fValue = (float)i;
        s.valueText = std::to_string(i);
        s.name = "Source" + std::to_string(i);
        s.group = i < 2 ? "GPU%GPU1%" : "FPS";
        s.groupIndex = "1";
        s.units = "u";
        s.bInAlarm = i & 1;
        s.lpSamples = samples;
        s.dwSampleCount = 8;
    }
    CKVOXArea view(area.data(), area.size());
    CQuorvaneOSDServerArea server(view);
    Texts texts;
    CQuorvaneOSDComposer composer(texts);
    composer.SetLayout(&layout);
    BOOL overflow, timePlaced;
    std::string out = composer.ComposeOSDText(sources, server, overflow, timePlaced);
    // The text may exceed the area's capacity only by less than the FormatHeader key's length:
    // with a capacity of 256 and a 10-character header, 266 characters or more traps.
    if (out.size() >= view.GetOSDTextCapacity() + layout.GetKey("FormatHeader").size())
        __builtin_trap();
    return 0;
}
