/*
 * Holds one INI text parsed into sections and entries in file order, and answers lookups as
 * private-profile reads of that file would. Parse replaces what was held before; Find matches
 * names without case and stops at the first matching section and key.
 */
#include "settings/IniSnapshot.h"

#include "NoCase.h"

namespace {

const size_t kMaxValueLength = 32767;

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string Trim(const std::string& text, size_t begin, size_t end) {
    while (begin < end && IsBlank(text[begin]))
        begin++;
    while (end > begin && IsBlank(text[end - 1]))
        end--;
    return text.substr(begin, end - begin);
}

// A null name counts as empty, so a null section matches the keys above the first header.
std::string TrimName(const char* name) {
    std::string s = name ? name : "";
    return Trim(s, 0, s.size());
}

} // namespace

void CIniSnapshot::Parse(const std::string& text) {
    m_sections.clear();
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        std::string line = Trim(text, pos, end);
        pos = end + 1;
        if (line.empty())
            continue;
        if (line[0] == '[') {
            // The last ']' closes the name, so "[a]b]" names "a]b"; a line with '[' but no ']'
            // falls through and becomes a key.
            size_t close = line.rfind(']');
            if (close != std::string::npos) {
                m_sections.push_back({Trim(line, 1, close), {}});
                continue;
            }
        }
        // A comment line is a key like any other to the private-profile functions, and so are the
        // keys above the first header: those belong to the section with the empty name.
        if (m_sections.empty())
            m_sections.push_back({});
        ENTRY entry;
        size_t eq = line.find('=');
        entry.key = Trim(line, 0, eq == std::string::npos ? line.size() : eq);
        if (eq != std::string::npos) {
            entry.hasValue = true;
            // Only the first '=' splits the line, so "a=b=c" stores key "a" with value "b=c".
            entry.value = Trim(line, eq + 1, line.size());
        }
        m_sections.back().entries.push_back(std::move(entry));
    }
}

bool CIniSnapshot::Find(const char* section, const char* key, std::string& value) const {
    const std::string s = TrimName(section), k = TrimName(key);
    for (size_t i = 0; i < m_sections.size(); i++) {
        if (StrCompareNoCase(m_sections[i].name.c_str(), s.c_str()) != 0)
            continue;
        // Only the first section of a name is read, as the private-profile functions do.
        for (const ENTRY& e : m_sections[i].entries) {
            if (StrCompareNoCase(e.key.c_str(), k.c_str()) != 0)
                continue;
            // A matching key with no '=' ends the search; a later key of the same name is not
            // tried.
            if (!e.hasValue)
                return false;
            value = e.value;
            // Quotes are removed only when both ends carry the same mark: 'x' gives x, while "x'
            // stays as it is.
            if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
                value = value.substr(1, value.size() - 2);
            if (value.size() > kMaxValueLength)
                value.resize(kMaxValueLength);
            return true;
        }
        return false;
    }
    return false;
}
