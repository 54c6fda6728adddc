/*
 * Holds one OSD layout as a map of named keys and converts its tag keys to and from a list of
 * properties. LoadLayout reads section "OSDLayout<index>" through a reader callback and unescapes
 * each value; SaveLayout writes every key back escaped. Per-kind values come from ';'-separated
 * entries that may end in a ':' list of hexadecimal kinds. ParseTags turns FormatHeader's slot
 * definitions and the keys ending in "Tag" into m_properties, and BuildFormatHeader and BuildTag
 * write properties back into keys. LoadLayout empties m_properties, so ParseTags has to run again
 * after a load.
 */
#include "osd/OSDLayout.h"

#include "Hex.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The order of this list fixes the order of loading, of saving and of the properties that
// ParseTags builds.
const std::vector<const char*> kKeys = {
    "FormatHeader",     "GroupColorTag",     "ValueColorTag",      "AlarmColorTag",      "UnitsColorTag",
    "GraphColorTag",    "GroupSizeTag",      "IndexSizeTag",       "ValueSizeTag",       "UnitsSizeTag",
    "GraphSizeTag",     "ValueAlignmentTag", "UnitsAlignmentTag",  "PrologSeparator",    "Prolog0Separator",
    "Prolog1Separator", "Prolog2Separator",  "GroupNameSeparator", "GroupDataSeparator", "GroupSeparator",
    "EpilogSeparator",  "GraphSeparator",    "GraphWidth",         "GraphWidthEmbedded", "GraphHeight",
    "GraphMargin",      "GraphStyle",        "GraphLabel",         "GraphPlacement",
};

// Keys whose properties the editor edits (everything that holds reference tags).
bool IsTagKey(const std::string& key) {
    // True for any key longer than three characters that ends in "Tag", such as "GroupColorTag",
    // but not for "GraphWidth".
    return key.size() > 3 && key.compare(key.size() - 3, 3, "Tag") == 0;
}

std::vector<std::string> Split(const std::string& s, char sep) {
    // Always returns at least one part: "" gives one empty part, and "a;;b" gives "a", "" and "b".
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t at = s.find(sep, start);
        parts.push_back(s.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos)
            return parts;
        start = at + 1;
    }
}

bool ParseDec(const char* s, int& out) {
    // Parses the whole string as a decimal limited to plus or minus 0x7FFFFFFF, and trailing
    // characters make it fail. out is written only on success, so callers keep their old value on
    // failure.
    if (!*s)
        return false;
    char* end;
    long long v = strtoll(s, &end, 10);
    if (*end || v < -0x7FFFFFFFLL || v > 0x7FFFFFFFLL)
        return false;
    out = (int)v;
    return true;
}

// An entry "value:id,id" splits at its last ":" only when a non-empty list of hex ids follows;
// separators such as " \t: " hold a colon of their own.
void SplitEntry(const std::string& entry, std::string& value, std::vector<DWORD>& kinds) {
    kinds.clear();
    size_t colon = entry.rfind(':');
    if (colon != std::string::npos) {
        std::vector<DWORD> ids;
        // An entry ending in ':' keeps its whole text, so "abc:" has no kind list. Each
        // comma-separated part must pass HexToDword, otherwise the entry is taken whole as its
        // value, colon included.
        bool ok = colon + 1 < entry.size();
        for (const std::string& id : Split(entry.substr(colon + 1), ',')) {
            DWORD k;
            if (!HexToDword(id, k)) {
                ok = false;
                break;
            }
            ids.push_back(k);
        }
        if (ok) {
            value = entry.substr(0, colon);
            kinds = ids;
            return;
        }
    }
    value = entry;
}

// GetKey returns a reference, so a missing key needs this lasting empty string.
const std::string kEmpty;

} // namespace

const std::vector<const char*>& CQuorvaneOSDLayout::GetKeyNames() {
    return kKeys;
}

BOOL CQuorvaneOSDLayout::LoadLayout(const READER& read, int index, BOOL bForeignFile) {
    char section[32];
    snprintf(section, sizeof(section), "OSDLayout%d", index);
    std::string desc = read(section, "Desc");
    // Without a description the section counts as absent and the current layout is left untouched.
    if (desc.empty())
        return FALSE;
    // A foreign file's section must also carry GraphWidth to be accepted.
    if (bForeignFile && read(section, "GraphWidth").empty())
        return FALSE;
    m_desc = desc;
    m_keys.clear();
    for (const char* key : kKeys) {
        std::string v = read(section, key);
        // Empty values are not stored, so they read the same as missing keys.
        if (!v.empty())
            m_keys[key] = Unescape(v);
    }
    // The old properties describe the previous keys; ParseTags rebuilds them.
    m_properties.clear();
    return TRUE;
}

void CQuorvaneOSDLayout::SaveLayout(const WRITER& write, int index) const {
    char section[32];
    snprintf(section, sizeof(section), "OSDLayout%d", index);
    write(section, "Desc", m_desc.c_str());
    // Every key is written, empty ones as empty strings, which LoadLayout then reads back as
    // missing.
    for (const char* key : kKeys)
        write(section, key, Escape(GetKey(key)).c_str());
}

const std::string& CQuorvaneOSDLayout::GetKey(const char* key) const {
    auto it = m_keys.find(key);
    return it == m_keys.end() ? kEmpty : it->second;
}

void CQuorvaneOSDLayout::SetKey(const char* key, const std::string& value) {
    // An empty value removes the key, keeping the map free of empty entries, as LoadLayout does.
    if (value.empty())
        m_keys.erase(key);
    else
        m_keys[key] = value;
}

BOOL CQuorvaneOSDLayout::GetIntKey(const char* key, int& value) const {
    return ParseDec(GetKey(key).c_str(), value) ? TRUE : FALSE;
}

BOOL CQuorvaneOSDLayout::GetKindIntKey(const char* key, DWORD kind, int& value) const {
    return ParseDec(GetKindValue(key, kind).c_str(), value) ? TRUE : FALSE;
}

std::string CQuorvaneOSDLayout::SelectForKind(const std::string& text, DWORD kind) {
    std::string chosen, value;
    std::vector<DWORD> kinds;
    // Each applicable entry overwrites the one before, so the last one wins. For "<C1>;<C2>:50",
    // with ids read as hexadecimal, kind 0x50 gets "<C2>" and any other kind gets "<C1>". Empty
    // text gives one empty entry and so "".
    for (const std::string& entry : Split(text, ';')) {
        SplitEntry(entry, value, kinds);
        bool applies = kinds.empty();
        for (DWORD k : kinds)
            applies |= k == kind;
        if (applies)
            chosen = value;
    }
    return chosen;
}

std::string CQuorvaneOSDLayout::Unescape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); i++) {
        // Only \t, \r, \n and \b are decoded; any other backslash, including a trailing one, is
        // copied as is.
        if (text[i] == '\\' && i + 1 < text.size()) {
            char c = text[i + 1];
            char r = c == 't' ? '\t' : c == 'r' ? '\r' : c == 'n' ? '\n' : c == 'b' ? '\b' : 0;
            if (r) {
                out += r;
                i++;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

std::string CQuorvaneOSDLayout::Escape(const std::string& text) {
    std::string out;
    for (char c : text)
        out += c == '\t' ? "\\t" : c == '\r' ? "\\r" : c == '\n' ? "\\n" : c == '\b' ? "\\b" : std::string(1, c);
    return out;
}

std::string CQuorvaneOSDLayout::DefinitionTag(const OSD_LAYOUT_PROPERTY& p) {
    char tag[48];
    if (p.type == OSD_PROPERTY_COLOR) {
        // Colours with alpha below 0xFF keep all eight hex digits. Opaque ones are written with
        // six, which ParseTags turns back into alpha 0xFF, so 0xFF00FF00 in slot 1 gives
        // "<C1=00FF00>".
        if (p.value < 0xFF000000)
            snprintf(tag, sizeof(tag), "<C%d=%08X>", p.slot, (unsigned)p.value);
        else
            snprintf(tag, sizeof(tag), "<C%d=%06X>", p.slot, (unsigned)(p.value & 0xFFFFFF));
    } else {
        // Size and alignment values are written in decimal, as in "<S2=12>".
        snprintf(tag, sizeof(tag), "<%c%d=%d>", p.type == OSD_PROPERTY_ALIGNMENT ? 'A' : 'S', p.slot, (int)p.value);
    }
    return tag;
}

std::string CQuorvaneOSDLayout::ReferenceTag(const OSD_LAYOUT_PROPERTY& p) {
    char letter = p.type == OSD_PROPERTY_COLOR ? 'C' : p.type == OSD_PROPERTY_ALIGNMENT ? 'A' : 'S';
    char tag[32];
    // Slot -1 gives the bare form, such as "<C>"; an alignment tag is followed by its suffix text.
    if (p.slot < 0)
        snprintf(tag, sizeof(tag), "<%c>", letter);
    else
        snprintf(tag, sizeof(tag), "<%c%d>", letter, p.slot);
    return p.type == OSD_PROPERTY_ALIGNMENT ? tag + p.suffix : std::string(tag);
}

void CQuorvaneOSDLayout::BuildFormatHeader() {
    // One definition per slot: several keys may refer to the same slot.
    std::string header;
    std::vector<std::pair<int, int>> defined;
    for (const OSD_LAYOUT_PROPERTY& p : m_properties) {
        std::pair<int, int> id(p.type, p.slot);
        // References with slot -1 have no definition, and the first property of each (type, slot)
        // pair supplies the value. An empty header removes the key through SetKey.
        if (p.slot < 0 || std::find(defined.begin(), defined.end(), id) != defined.end())
            continue;
        defined.push_back(id);
        header += DefinitionTag(p);
    }
    SetKey("FormatHeader", header);
}

void CQuorvaneOSDLayout::BuildTag(const char* key) {
    std::string plain;
    std::vector<std::pair<std::string, std::string>> groups; // tag text -> "%X" ids joined by ","
    for (const OSD_LAYOUT_PROPERTY& p : m_properties) {
        if (p.key != key)
            continue;
        std::string tag = ReferenceTag(p);
        // References for all kinds are joined into the leading plain part. Kind-specific ones are
        // grouped by identical tag text into "tag:ids" entries, so plain "<C1>" plus "<C2>" for
        // kinds 0x50 and 0x51 gives "<C1>;<C2>:50,51". There, the last-match rule of SelectForKind
        // lets the kind entry win.
        if (p.kind == OSD_LAYOUT_ALL_KINDS) {
            plain += tag;
            continue;
        }
        char id[16];
        snprintf(id, sizeof(id), "%X", (unsigned)p.kind);
        auto it = groups.begin();
        while (it != groups.end() && it->first != tag)
            ++it;
        if (it == groups.end())
            groups.emplace_back(tag, id);
        else
            it->second += std::string(",") + id;
    }
    std::string value = plain;
    for (const auto& g : groups)
        value += (value.empty() ? "" : ";") + g.first + ":" + g.second;
    SetKey(key, value);
}

void CQuorvaneOSDLayout::ParseTags() {
    m_properties.clear();
    // Slot definitions: (type, slot) -> value.
    std::map<std::pair<int, int>, DWORD> defs;
    const std::string& header = GetKey("FormatHeader");
    // Definitions have the form "<C1=00FF00>" or "<S2=12>". Malformed ones are skipped, a later
    // definition of the same slot replaces an earlier one, and an unterminated '<' ends the scan.
    for (size_t at = header.find('<'); at != std::string::npos; at = header.find('<', at + 1)) {
        size_t end = header.find('>', at);
        if (end == std::string::npos)
            break;
        std::string body = header.substr(at + 1, end - at - 1);
        size_t eq = body.find('=');
        // A body shorter than four characters, such as "C1=", cannot hold a letter, a slot, '='
        // and a value.
        if (body.size() < 4 || eq == std::string::npos || !strchr("CAS", body[0]))
            continue;
        int slot;
        if (!ParseDec(body.substr(1, eq - 1).c_str(), slot) || slot < 0)
            continue;
        int type = body[0] == 'C' ? OSD_PROPERTY_COLOR : body[0] == 'A' ? OSD_PROPERTY_ALIGNMENT : OSD_PROPERTY_SIZE;
        DWORD value;
        int dec;
        std::string v = body.substr(eq + 1);
        if (type == OSD_PROPERTY_COLOR) {
            if (!HexToDword(v, value))
                continue;
            // Six or fewer hex digits are taken as an opaque colour.
            if (v.size() <= 6)
                value |= 0xFF000000;
        } else {
            if (!ParseDec(v.c_str(), dec))
                continue;
            value = (DWORD)dec;
        }
        defs[{type, slot}] = value;
    }
    for (const char* name : kKeys) {
        auto entry = m_keys.find(name);
        if (entry == m_keys.end() || !IsTagKey(entry->first))
            continue;
        for (const std::string& item : Split(entry->second, ';')) {
            std::string value;
            std::vector<DWORD> kinds;
            SplitEntry(item, value, kinds);
            // An entry without a kind list applies to every kind.
            if (kinds.empty())
                kinds.push_back(OSD_LAYOUT_ALL_KINDS);
            for (size_t at = value.find('<'); at != std::string::npos; at = value.find('<', at + 1)) {
                size_t end = value.find('>', at);
                // An unterminated tag, "<>", or a tag not opening with C, A or S ends the scan of
                // this entry, so later tags in it give no properties. A bad or negative slot skips
                // only that tag.
                if (end == std::string::npos || end == at + 1 || !strchr("CAS", value[at + 1]))
                    break;
                OSD_LAYOUT_PROPERTY p;
                char letter = value[at + 1];
                p.type = letter == 'C'   ? OSD_PROPERTY_COLOR
                         : letter == 'A' ? OSD_PROPERTY_ALIGNMENT
                                         : OSD_PROPERTY_SIZE;
                if (end == at + 2)
                    p.slot = -1;
                else if (!ParseDec(value.substr(at + 2, end - at - 2).c_str(), p.slot) || p.slot < 0)
                    continue;
                auto def = defs.find({p.type, p.slot});
                // A reference with no definition, slot -1 included, gets value 0.
                p.value = def == defs.end() ? 0 : def->second;
                p.key = entry->first;
                if (p.type == OSD_PROPERTY_ALIGNMENT) {
                    // The alignment suffix is the text after the tag up to the next '<', so
                    // "<A1>12<C>" gives the suffix "12".
                    size_t next = value.find('<', end + 1);
                    p.suffix = value.substr(end + 1, next == std::string::npos ? std::string::npos : next - end - 1);
                }
                // One property is stored per listed kind, each with the same tag data.
                for (DWORD k : kinds) {
                    p.kind = k;
                    m_properties.push_back(p);
                }
            }
        }
    }
}
