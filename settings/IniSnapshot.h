#pragma once
// One INI file read whole and answered from memory: the same answer a private-profile read of
// that file gives for a section and key, without opening the file again for every key.
#include <string>
#include <utility>
#include <vector>

class CIniSnapshot {
public:
    void Parse(const std::string& text);
    // The value of the first key of that name in the first section of that name (names compared
    // without case), blanks around it and one pair of enclosing quotes removed; false when there
    // is none, or that key has no "=".
    bool Find(const char* section, const char* key, std::string& value) const;

private:
    struct ENTRY {
        std::string key, value;
        bool hasValue = false;
    };
    struct SECTION {
        std::string name;
        std::vector<ENTRY> entries;
    };
    std::vector<SECTION> m_sections;
};
