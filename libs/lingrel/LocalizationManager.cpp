/*
 * Loads a language pack into a nested map (lower-case section name, then lower-case key, then
 * unescaped text) and answers text lookups from it. Numbered strings fall back to the compiled-in
 * English table. Init resets to English before loading, so a failed load leaves no pack active.
 * Compare reads a pack on its own, apart from the active one, and checks it against the English
 * table. Pack paths and translated resource file paths are built from the folder given to Init.
 */
#include "LocalizationManager.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

// The process-wide manager. It holds no pack until Init loads one, so every lookup falls back to
// English.
CLocalizationManager g_localizationManager;

namespace {

// The file name looked up inside each language's folder.
const char* const PACK_FILE = "Language.lng";

#ifdef _WIN32
const char SEPARATOR = '\\';
#else
const char SEPARATOR = '/';
#endif

// Trims leading and trailing whitespace. Characters are cast to unsigned char because std::isspace
// is undefined for negative values other than EOF.
std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b])))
        b++;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1])))
        e--;
    return s.substr(b, e - b);
}

std::string Lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A backslash followed by n, t or r becomes a newline, tab or carriage return. Any other escaped
// character stands for itself, so a doubled backslash gives one backslash. A lone backslash at the
// very end is kept as is.
std::string Unescape(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); i++) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            char c = s[++i];
            out += c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Counts a file as present when it can be opened for reading.
bool FileExists(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return f.good();
}

// Strict unsigned decimal: the whole key must be digits.
bool ParseNumber(const std::string& s, unsigned int& value) {
    // At most nine digits, so the value always fits in unsigned int (999999999 is below
    // 4294967295) and strtoul cannot overflow. Signs, blanks and an empty key are rejected.
    if (s.empty() || s.size() > 9 || !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    value = static_cast<unsigned int>(std::strtoul(s.c_str(), nullptr, 10));
    return true;
}

} // namespace

CLocalizationManager::CLocalizationManager() = default;

// Rejects null, empty, ".", "..", names over 64 characters, path separators, colons and control
// characters. A name that passes is one folder name, so PackPath cannot leave the localization
// folder.
bool CLocalizationManager::IsValidLanguageName(const char* lpLanguage) {
    if (!lpLanguage || !*lpLanguage)
        return false;
    std::string name = lpLanguage;
    if (name == "." || name == ".." || name.size() > 64)
        return false;
    for (char c : name)
        if (c == '\\' || c == '/' || c == ':' || static_cast<unsigned char>(c) < 0x20)
            return false;
    return true;
}

std::string CLocalizationManager::PackPath(const char* lpLanguage) const {
    // Example: folder C:\App\Localization with language German gives
    // C:\App\Localization\German\Language.lng. The name is not checked here; callers run
    // IsValidLanguageName first.
    return m_folder + SEPARATOR + lpLanguage + SEPARATOR + PACK_FILE;
}

// Fails only when the file cannot be opened; malformed lines are skipped. Lines before the first
// section header are dropped, and a repeated key keeps its last value.
bool CLocalizationManager::ReadPack(const std::string& path, SECTIONS& sections) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::string line, section;
    while (std::getline(in, line)) {
        // Strips the carriage return so files with CRLF line ends parse the same as LF files.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::string t = Trim(line);
        if (t.empty() || t[0] == ';' || t[0] == '#')
            continue;
        if (t[0] == '[') {
            size_t close = t.find(']');
            // The section name is the text between '[' and the first ']', or to the end of the
            // line when there is no ']'. It is trimmed and lower-cased, so "[Dialog 101]" becomes
            // "dialog 101", the form GetDialogText looks up.
            section = Lower(Trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1)));
            continue;
        }
        // Searches the untrimmed line so the value keeps its leading blanks.
        size_t eq = line.find('=');
        if (eq == std::string::npos || section.empty())
            continue;
        // Leading blanks of a text can matter ("   Fan"): only the key is trimmed.
        sections[section][Lower(Trim(line.substr(0, eq)))] = Unescape(line.substr(eq + 1));
    }
    return true;
}

// Clears the pack and language first, so every failure returns 0 with English active. Folder and
// debug flags are stored even then. "English" in any letter case returns 1 without reading a file.
// The pack is swapped in only after a complete read.
int CLocalizationManager::Init(const char* lpLanguage, const char* lpFolder, unsigned int dwDebugFlags) {
    m_pack.clear();
    m_language.clear();
    m_folder = lpFolder ? lpFolder : "";
    m_debugFlags = dwDebugFlags;
    if (!lpLanguage || !*lpLanguage || Lower(lpLanguage) == "english")
        return 1;
    if (!IsValidLanguageName(lpLanguage))
        return 0;
    SECTIONS sections;
    if (!ReadPack(PackPath(lpLanguage), sections))
        return 0;
    m_pack = std::move(sections);
    m_language = lpLanguage;
    return 1;
}

// The pack's Strings section is keyed by the decimal number, so ID 4 is looked up as "4". A pack
// entry with empty text still counts as found. An unknown number returns empty before the debug
// prefix is added. With DEBUG_SHOW_NUMBERS, ID 4 gives "[4] Failed to load %s skin!".
std::string CLocalizationManager::LoadStringA(unsigned int nID) const {
    std::string text;
    auto strings = m_pack.find("strings");
    bool found = false;
    if (strings != m_pack.end()) {
        auto it = strings->second.find(std::to_string(nID));
        if (it != strings->second.end()) {
            text = it->second;
            found = true;
        }
    }
    if (!found) {
        unsigned int count = 0;
        const LOCALIZED_STRING_DESC* table = GetEnglishStrings(&count);
        const LOCALIZED_STRING_DESC* end = table + count;
        // lower_bound only works because GetEnglishStrings returns a table sorted by ascending id.
        const LOCALIZED_STRING_DESC* it = std::lower_bound(
            table, end, nID, [](const LOCALIZED_STRING_DESC& d, unsigned int id) { return d.id < id; });
        if (it == end || it->id != nID)
            return std::string();
        text = it->text;
    }
    if (m_debugFlags & DEBUG_SHOW_NUMBERS)
        text = "[" + std::to_string(nID) + "] " + text;
    return text;
}

// Example: folder C:\App\Localization and language German give the root "c:\app\".
// C:\App\Messages\Intro.txt matches that root case-insensitively and maps to
// C:\App\Localization\German\Messages\Intro.txt. That path is returned only when the file opens.
// With English active, or a path not strictly below the root, lpPath comes back unchanged.
std::string CLocalizationManager::GetResourceFilePath(const char* lpPath) const {
    std::string path = lpPath ? lpPath : "";
    if (m_language.empty() || m_folder.empty())
        return path;
    // The installation folder is the localization folder's parent.
    size_t cut = m_folder.find_last_of("\\/");
    if (cut == std::string::npos)
        return path;
    std::string root = Lower(m_folder.substr(0, cut + 1));
    if (path.size() <= root.size() || Lower(path.substr(0, root.size())) != root)
        return path;
    std::string translated = m_folder + SEPARATOR + m_language + SEPARATOR + path.substr(root.size());
    return FileExists(translated) ? translated : path;
}

// English in any letter case is always available. Any other name must be valid and its pack file
// must open. A null or empty name gives 0 here, though Init treats empty as English.
int CLocalizationManager::IsLanguageAvailable(const char* lpLanguage) const {
    if (lpLanguage && Lower(lpLanguage) == "english")
        return 1;
    return IsValidLanguageName(lpLanguage) && FileExists(PackPath(lpLanguage)) ? 1 : 0;
}

// Example: "%-20s : %s" gives "%-20s %s ". Flags, width and length letters stay in the signature,
// so a translation that writes "%x" for "%04x" no longer matches. A '%' with no conversion letter
// after it, as at the end of the text, adds nothing.
std::string CLocalizationManager::GetFormatSignature(const std::string& text) {
    std::string signature;
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] != '%')
            continue;
        if (i + 1 < text.size() && text[i + 1] == '%') {
            i++;
            continue;
        }
        // Flags, width, precision and length up to the conversion letter.
        size_t j = i + 1;
        while (j < text.size() && std::strchr("-+ #0123456789.*lhzjtLI", text[j]))
            j++;
        if (j < text.size()) {
            signature += text.substr(i, j - i + 1);
            signature += ' ';
            i = j;
        }
    }
    return signature;
}

// Returns -1 for an invalid name or an unreadable file. Report lines are tab-separated, for
// example "Missing" then a tab then "4". Compare does not touch the active pack.
int CLocalizationManager::Compare(const char* lpLanguage, std::string& report) const {
    report.clear();
    SECTIONS sections;
    if (!IsValidLanguageName(lpLanguage) || !ReadPack(PackPath(lpLanguage), sections))
        return -1;
    // A pack without a Strings section is compared as empty, so every English number is reported
    // missing.
    const std::map<std::string, std::string> empty;
    auto found = sections.find("strings");
    const auto& strings = found != sections.end() ? found->second : empty;

    int problems = 0;
    unsigned int count = 0;
    const LOCALIZED_STRING_DESC* table = GetEnglishStrings(&count);
    // 128 bytes hold the label, a tab and at most ten digits.
    char line[128];
    for (unsigned int i = 0; i < count; i++) {
        auto it = strings.find(std::to_string(table[i].id));
        if (it == strings.end()) {
            snprintf(line, sizeof(line), "Missing\t%u\n", table[i].id);
            report += line;
            problems++;
        } else if (GetFormatSignature(it->second) != GetFormatSignature(table[i].text)) {
            snprintf(line, sizeof(line), "Format\t%u\n", table[i].id);
            report += line;
            problems++;
        }
    }
    for (const auto& [key, text] : strings) {
        unsigned int id = 0;
        // A key is known only when it is all digits and its number is in the sorted English table.
        // Any other key in Strings is reported as Unknown.
        bool known =
            ParseNumber(key, id) && std::binary_search(table, table + count, LOCALIZED_STRING_DESC{id, nullptr},
                                                       [](const LOCALIZED_STRING_DESC& a,
                                                          const LOCALIZED_STRING_DESC& b) { return a.id < b.id; });
        if (!known) {
            report += "Unknown\t" + key + "\n";
            problems++;
        }
    }
    return problems;
}

// ReadPack lower-cases keys, so "Caption" matches a "caption=" line. Control IDs are passed as
// decimal strings, so they match "<id>=" lines.
std::string CLocalizationManager::GetDialogText(unsigned int dialogID, const char* lpKey) const {
    auto section = m_pack.find("dialog " + std::to_string(dialogID));
    if (section == m_pack.end() || !lpKey)
        return std::string();
    auto it = section->second.find(Lower(lpKey));
    return it == section->second.end() ? std::string() : it->second;
}

// Menu command IDs are keys in decimal form in the section "menu <menuID>".
std::string CLocalizationManager::GetMenuText(unsigned int menuID, unsigned int commandID) const {
    auto section = m_pack.find("menu " + std::to_string(menuID));
    if (section == m_pack.end())
        return std::string();
    auto it = section->second.find(std::to_string(commandID));
    return it == section->second.end() ? std::string() : it->second;
}

// A single Tooltips section for all windows, keyed by control ID in decimal.
std::string CLocalizationManager::GetTooltipText(unsigned int controlID) const {
    auto section = m_pack.find("tooltips");
    if (section == m_pack.end())
        return std::string();
    auto it = section->second.find(std::to_string(controlID));
    return it == section->second.end() ? std::string() : it->second;
}
