#pragma once
// What the OSD layout editor checks and writes, apart from its window: a property typed as text
// becomes an OSD_LAYOUT_PROPERTY or a reason why not; a key's text is checked before it reaches the
// layout; an edited layout is written key by key, only where it differs from the settings.
#include "osd/OSDLayout.h"

#include <functional>
#include <string>
#include <vector>

// One property as the editor's fields hold it.
struct OSD_LAYOUT_PROPERTY_TEXT {
    std::string key;  // a layout key ending in "Tag"
    std::string kind; // "" or "all": every source kind; else the kind id in hexadecimal
    int type = OSD_PROPERTY_COLOR;
    std::string slot;   // "" or "reset": the reset tag; else 0..255
    std::string value;  // colour RRGGBB or AARRGGBB (hex), alignment or size (decimal)
    std::string suffix; // alignment only
};

namespace osdedit {
// The layout keys whose text the editor edits directly (all keys but the tag keys).
const std::vector<const char*>& GetTextKeys();
// The keys holding reference tags, edited as properties.
const std::vector<const char*>& GetTagKeys();

// "" when text (unescaped) may be stored under key, else the reason.
std::string CheckKeyValue(const char* key, const std::string& text);
// FALSE with the reason in error when a field does not parse.
BOOL ParseProperty(const OSD_LAYOUT_PROPERTY_TEXT& in, OSD_LAYOUT_PROPERTY& out, std::string& error);
OSD_LAYOUT_PROPERTY_TEXT FormatProperty(const OSD_LAYOUT_PROPERTY& p);
std::string FormatKind(DWORD kind);
std::string FormatValue(const OSD_LAYOUT_PROPERTY& p);

// Puts p at position at (appended when at is out of range). A slot has one definition in the
// header, so every property of the same type and slot takes p's value.
void StoreProperty(std::vector<OSD_LAYOUT_PROPERTY>& list, int at, const OSD_LAYOUT_PROPERTY& p);
// The property list turned into "FormatHeader" and the tag keys.
void BuildKeys(CQuorvaneOSDLayout& layout);

// Writes the layout into section "OSDLayout<index>", only the keys whose stored text differs.
void Save(const CQuorvaneOSDLayout& layout, int index, const CQuorvaneOSDLayout::READER& read,
          const CQuorvaneOSDLayout::WRITER& write);
} // namespace osdedit
