// CTextFile over in-memory text: every section lookup must give the same text with and without
// the section cache, and nothing may crash, leak or hang on any input.
#include "TextFile.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    CTextFile file;
    file.Precache(text.c_str());

    std::vector<std::string> names;
    CMultiString list = file.EnumSections();
    for (const char* name = list.GetFirst(); name; name = list.GetNext())
        names.push_back(name);

    // Keys: the text before '=' of every line, as ReadSectionParam would see it.
    std::vector<std::string> keys{"", "key"};
    CStringLite line;
    for (file.Home(); file.ReadString(line) && keys.size() < 64;) {
        CStringLite key;
        if (CTextFile::GetParam(0, line, key, "=", 1))
            keys.push_back(static_cast<const char*>(key));
    }

    std::vector<std::string> texts, values;
    for (const std::string& name : names) {
        CStringLite section;
        file.ReadSection(name.c_str(), section);
        texts.push_back(static_cast<const char*>(section));
        for (const std::string& key : keys)
            values.push_back(static_cast<const char*>(file.ReadSectionParam(name.c_str(), key.c_str(), "\x01")));
    }

    file.PrecacheSections();
    size_t v = 0;
    for (size_t i = 0; i < names.size(); ++i) {
        CStringLite section;
        file.ReadSection(names[i].c_str(), section);
        if (texts[i] != static_cast<const char*>(section))
            abort();
        for (const std::string& key : keys) {
            if (values[v++] != static_cast<const char*>(file.ReadSectionParam(names[i].c_str(), key.c_str(), "\x01")))
                abort();
        }
    }
    CStringLite missing;
    file.ReadSection(nullptr, missing);
    file.ReadSectionParam("\x02", nullptr, missing);
    file.DestroySectionsCache();
    file.DestroyCache();
    return 0;
}
