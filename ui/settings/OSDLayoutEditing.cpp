/*
 * Converts OSD layout properties between their stored form and the text shown in an editor, checks
 * typed key values, and saves a layout while skipping unchanged entries. Key names from
 * CQuorvaneOSDLayout are split into text keys and tag keys ending in "Tag", and each list is built
 * once on first use. ParseProperty turns text fields into an OSD_LAYOUT_PROPERTY or returns a
 * message for the user, and FormatProperty does the reverse. StoreProperty places an edited
 * property in a list and gives every property of the same type and slot its value. BuildKeys
 * regenerates the format header and the tag keys, and Save passes only changed values to the
 * writer.
 */
#include "ui/settings/OSDLayoutEditing.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Strips spaces and tabs at both ends; an all-blank string gives an empty result.
std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t"), e = s.find_last_not_of(" \t");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

bool ParseInt(const std::string& text, long long lo, long long hi, long long& out) {
    std::string s = Trim(text);
    // Text longer than 11 characters is refused before strtoll. " 12 " is trimmed to "12" and
    // passes, while "12x" fails because end stops at the x.
    if (s.empty() || s.size() > 11)
        return false;
    char* end;
    long long v = strtoll(s.c_str(), &end, 10);
    if (*end || v < lo || v > hi)
        return false;
    out = v;
    return true;
}

// An optional leading # is dropped, and then only 1 to maxDigits hex digits are accepted, so 8
// digits always fit a DWORD; "#ff" gives 0xFF.
bool ParseHexText(std::string s, size_t maxDigits, DWORD& out) {
    s = Trim(s);
    if (!s.empty() && s[0] == '#')
        s.erase(0, 1);
    if (s.empty() || s.size() > maxDigits || s.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return false;
    out = (DWORD)strtoul(s.c_str(), nullptr, 16);
    return true;
}

bool IsPerKindNumberKey(const std::string& key) {
    return key == "GraphStyle" || key == "GraphPlacement";
}

} // namespace

namespace osdedit {

const std::vector<const char*>& GetTextKeys() {
    // Every key name except FormatHeader and names longer than three characters ending in "Tag",
    // computed once by the lambda.
    static const std::vector<const char*> keys = [] {
        std::vector<const char*> k;
        for (const char* name : CQuorvaneOSDLayout::GetKeyNames()) {
            size_t n = strlen(name);
            if (strcmp(name, "FormatHeader") && !(n > 3 && !strcmp(name + n - 3, "Tag")))
                k.push_back(name);
        }
        return k;
    }();
    return keys;
}

const std::vector<const char*>& GetTagKeys() {
    // Names longer than three characters that end in "Tag"; ParseProperty accepts only these keys,
    // and BuildKeys rebuilds each of them.
    static const std::vector<const char*> keys = [] {
        std::vector<const char*> k;
        for (const char* name : CQuorvaneOSDLayout::GetKeyNames()) {
            size_t n = strlen(name);
            if (n > 3 && !strcmp(name + n - 3, "Tag"))
                k.push_back(name);
        }
        return k;
    }();
    return keys;
}

std::string CheckKeyValue(const char* key, const std::string& text) {
    std::string k = key;
    long long v;
    // Returns an empty string when the text is acceptable, or else the message to show.
    if (k == "GraphWidth" || k == "GraphWidthEmbedded" || k == "GraphHeight" || k == "GraphMargin" ||
        k == "GraphLabel") {
        // Negative sizes count in characters of the OSD font.
        if (!text.empty() && !ParseInt(text, -4096, 4096, v))
            return "Enter a whole number from -4096 to 4096, or nothing.";
        return std::string();
    }
    if (IsPerKindNumberKey(k)) {
        // "1" or per source kind "1;2:50,51" (the kinds in hexadecimal).
        size_t start = 0;
        // Each ;-separated entry is a level from 0 to 2, optionally followed by : and
        // comma-separated hex ids. For "1;2:50,51", "1" is checked first, then "2" with ids 50 and
        // 51. An empty entry, as in "1;", fails ParseInt.
        while (!text.empty()) {
            size_t end = text.find(';', start);
            std::string entry = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
            size_t colon = entry.find(':');
            if (!ParseInt(entry.substr(0, colon), 0, 2, v))
                return "Enter 0, 1 or 2, optionally per source kind: 1;2:50,51.";
            if (colon != std::string::npos) {
                std::string ids = entry.substr(colon + 1);
                size_t at = 0;
                for (;;) {
                    size_t comma = ids.find(',', at);
                    DWORD id;
                    if (!ParseHexText(ids.substr(at, comma == std::string::npos ? std::string::npos : comma - at), 8,
                                      id))
                        return "Source kinds are hexadecimal ids separated by commas, such as 50,51.";
                    if (comma == std::string::npos)
                        break;
                    at = comma + 1;
                }
            }
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
        return std::string();
    }
    // Separators are free text; escapes such as \n are typed as they are stored.
    return std::string();
}

std::string FormatKind(DWORD kind) {
    // OSD_LAYOUT_ALL_KINDS shows as "all", and other kinds appear in uppercase hex without a
    // prefix, so 0x50 shows as "50".
    if (kind == OSD_LAYOUT_ALL_KINDS)
        return "all";
    char text[16];
    snprintf(text, sizeof text, "%X", (unsigned)kind);
    return text;
}

std::string FormatValue(const OSD_LAYOUT_PROPERTY& p) {
    // A reset property, one with a negative slot, has no value text.
    if (p.slot < 0)
        return std::string();
    char text[16];
    if (p.type == OSD_PROPERTY_COLOR) {
        // An opaque colour (alpha FF) shows as six digits, any other alpha as eight; ParseProperty
        // adds FF back to six-digit input, so both forms round-trip.
        if (p.value >= 0xFF000000)
            snprintf(text, sizeof text, "%06X", (unsigned)(p.value & 0xFFFFFF));
        else
            snprintf(text, sizeof text, "%08X", (unsigned)p.value);
    } else {
        // Alignments and sizes hold a signed int inside the DWORD, so the cast restores negatives
        // such as -5.
        snprintf(text, sizeof text, "%d", (int)p.value);
    }
    return text;
}

OSD_LAYOUT_PROPERTY_TEXT FormatProperty(const OSD_LAYOUT_PROPERTY& p) {
    OSD_LAYOUT_PROPERTY_TEXT t;
    t.key = p.key;
    t.kind = FormatKind(p.kind);
    t.type = p.type;
    // A negative slot shows as "reset", which ParseProperty reads back as -1.
    t.slot = p.slot < 0 ? "reset" : std::to_string(p.slot);
    t.value = FormatValue(p);
    t.suffix = p.suffix;
    return t;
}

BOOL ParseProperty(const OSD_LAYOUT_PROPERTY_TEXT& in, OSD_LAYOUT_PROPERTY& out, std::string& error) {
    OSD_LAYOUT_PROPERTY p;
    // Fields are checked in the order key, type, kind, slot, value, suffix, and the first failure
    // sets error; out is assigned only on success.
    bool knownKey = false;
    for (const char* k : GetTagKeys())
        knownKey |= in.key == k;
    if (!knownKey) {
        error = "Pick the layout key the tag belongs to.";
        return FALSE;
    }
    p.key = in.key;
    if (in.type < OSD_PROPERTY_COLOR || in.type > OSD_PROPERTY_SIZE) {
        error = "Pick colour, alignment or size.";
        return FALSE;
    }
    p.type = in.type;
    std::string kind = Trim(in.kind);
    if (kind.empty() || kind == "all" || kind == "All" || kind == "ALL") {
        p.kind = OSD_LAYOUT_ALL_KINDS;
    } else if (!ParseHexText(kind, 8, p.kind) || p.kind == OSD_LAYOUT_ALL_KINDS) {
        error = "The source kind is a hexadecimal id such as 50, or \"all\".";
        return FALSE;
    }
    std::string slot = Trim(in.slot);
    long long v;
    if (slot.empty() || slot == "reset") {
        p.slot = -1;
    } else if (ParseInt(slot, 0, 255, v)) {
        p.slot = (int)v;
    } else {
        error = "The slot is a number from 0 to 255, or \"reset\" for the default.";
        return FALSE;
    }
    if (p.slot >= 0) {
        if (p.type == OSD_PROPERTY_COLOR) {
            std::string value = Trim(in.value);
            if (!value.empty() && value[0] == '#')
                value.erase(0, 1);
            // Exactly 6 or 8 digits must follow an optional #; "#336699" becomes 0xFF336699 below.
            if ((value.size() != 6 && value.size() != 8) || !ParseHexText(value, 8, p.value)) {
                error = "A colour is RRGGBB, or AARRGGBB with alpha (FF opaque), in hexadecimal.";
                return FALSE;
            }
            if (value.size() == 6)
                p.value |= 0xFF000000;
        } else if (ParseInt(in.value, -1000, 1000, v)) {
            // Converting through int keeps a negative as its two's-complement DWORD, which
            // FormatValue casts back.
            p.value = (DWORD)(int)v;
        } else {
            error = p.type == OSD_PROPERTY_SIZE ? "A size is a whole number from -1000 to 1000."
                                                : "An alignment is a whole number from -1000 to 1000.";
            return FALSE;
        }
    }
    // For colour and size, the typed suffix is dropped.
    if (p.type == OSD_PROPERTY_ALIGNMENT) {
        // The suffix sits inside a per-kind list: ";", ":" and tag brackets would change its meaning.
        if (in.suffix.find_first_of(";:<>\r\n") != std::string::npos) {
            error = "The suffix cannot contain ; : < or >.";
            return FALSE;
        }
        p.suffix = in.suffix;
    }
    out = p;
    return TRUE;
}

void StoreProperty(std::vector<OSD_LAYOUT_PROPERTY>& list, int at, const OSD_LAYOUT_PROPERTY& p) {
    // A valid index replaces that entry, and any other index, such as -1, appends.
    if (at >= 0 && at < (int)list.size())
        list[at] = p;
    else
        list.push_back(p);
    if (p.slot < 0)
        return;
    // A non-reset property copies its value to every entry with the same type and slot, including
    // itself, so a slot holds one value across keys and kinds.
    for (OSD_LAYOUT_PROPERTY& other : list)
        if (other.type == p.type && other.slot == p.slot)
            other.value = p.value;
}

void BuildKeys(CQuorvaneOSDLayout& layout) {
    // Rebuilds the format header, then each key from GetTagKeys, from the layout's current data.
    layout.BuildFormatHeader();
    for (const char* key : GetTagKeys())
        layout.BuildTag(key);
}

void Save(const CQuorvaneOSDLayout& layout, int index, const CQuorvaneOSDLayout::READER& read,
          const CQuorvaneOSDLayout::WRITER& write) {
    layout.SaveLayout(
        [&](const char* section, const char* key, const char* value) {
            // Each value is compared with what read returns for that section and key, and only
            // differing ones are written; index is passed through to SaveLayout.
            if (read(section, key) != value)
                write(section, key, value);
        },
        index);
}

} // namespace osdedit
