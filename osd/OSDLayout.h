#pragma once
// An OSD layout: the formatting keys of one "OSDLayout%d" section of a configuration file, and the
// property list the layout editor turns into those keys and back.
//
// Layout sections are user-editable and may come from a downloaded monitoring configuration, so
// loading never trusts them: keys are plain text, numbers are parsed strictly, and anything that
// does not parse reads as absent.
#include "WinTypes.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

enum { OSD_PROPERTY_COLOR = 1, OSD_PROPERTY_ALIGNMENT = 2, OSD_PROPERTY_SIZE = 3 };
constexpr DWORD OSD_LAYOUT_ALL_KINDS = 0xDEADBEEF;

struct OSD_LAYOUT_PROPERTY {
    int type = OSD_PROPERTY_COLOR;
    int slot = -1; // -1: the reset tag
    DWORD value = 0;
    DWORD kind = OSD_LAYOUT_ALL_KINDS;
    std::string key;
    std::string suffix; // text after an alignment tag
};

class CQuorvaneOSDLayout {
public:
    // Reads one key of a section; "" when absent.
    typedef std::function<std::string(const char* section, const char* key)> READER;
    typedef std::function<void(const char* section, const char* key, const char* value)> WRITER;

    // Every key of a layout section, in the order they are saved.
    static const std::vector<const char*>& GetKeyNames();

    // bForeignFile: the section comes from a file other than the program's own configuration,
    // which must also carry "GraphWidth". FALSE when the layout is rejected.
    BOOL LoadLayout(const READER& read, int index, BOOL bForeignFile = FALSE);
    void SaveLayout(const WRITER& write, int index) const;

    const std::string& GetDesc() const { return m_desc; }
    void SetDesc(const char* s) { m_desc = s; }
    // The key's text after unescaping; "" when absent.
    const std::string& GetKey(const char* key) const;
    void SetKey(const char* key, const std::string& value);
    // The key's value for one source kind (entries "value[:id,id...]" joined by ";", last one
    // that applies wins).
    std::string GetKindValue(const char* key, DWORD kind) const { return SelectForKind(GetKey(key), kind); }
    // A decimal integer key; FALSE (value untouched) when absent or not a number.
    BOOL GetIntKey(const char* key, int& value) const;
    BOOL GetKindIntKey(const char* key, DWORD kind, int& value) const;

    static std::string SelectForKind(const std::string& value, DWORD kind);
    static std::string Unescape(const std::string& text);
    static std::string Escape(const std::string& text);

    // Editor side.
    std::vector<OSD_LAYOUT_PROPERTY>& GetProperties() { return m_properties; }
    void BuildFormatHeader();
    void BuildTag(const char* key);
    // Rebuilds the property list from "FormatHeader" and the tag keys.
    void ParseTags();

    static std::string DefinitionTag(const OSD_LAYOUT_PROPERTY& p);
    static std::string ReferenceTag(const OSD_LAYOUT_PROPERTY& p);

private:
    std::string m_desc;
    std::map<std::string, std::string> m_keys;
    std::vector<OSD_LAYOUT_PROPERTY> m_properties;
};
