#pragma once
// A temporary settings root for one test, in both builds: created empty, made the folder the
// settings functions read and write, removed with everything in it afterwards (the previous root
// comes back). Tests set settings up through the settings functions or by writing the files
// themselves, and read back the raw text the program wrote with RawValue.
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "settings/Settings.h"

class CTempSettingsFolder {
public:
    // The value RawValue gives for a key the file does not hold.
    static constexpr const char* kMissing = "<missing>";

    CTempSettingsFolder() : m_previous(GetSettingsRoot()) {
        static int counter = 0;
        std::error_code ec;
        m_path = std::filesystem::temp_directory_path(ec) /
                 ("qv_settings_" + std::to_string(ProcessId()) + "_" + std::to_string(++counter));
        std::filesystem::remove_all(m_path, ec);
        std::filesystem::create_directories(m_path, ec);
        SetSettingsRoot(m_path.string().c_str());
    }
    ~CTempSettingsFolder() {
        SetSettingsRoot(m_previous.c_str());
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    CTempSettingsFolder(const CTempSettingsFolder&) = delete;
    CTempSettingsFolder& operator=(const CTempSettingsFolder&) = delete;

    const std::filesystem::path& Path() const { return m_path; }

    // Relative paths use '/' ("Profiles/Quorvane.cfg").
    void Write(const std::string& relative, const std::string& text) const {
        std::error_code ec;
        std::filesystem::create_directories((m_path / relative).parent_path(), ec);
        std::ofstream(m_path / relative, std::ios::binary) << text;
        InvalidateSettingsCache();
    }
    std::string Read(const std::string& relative) const {
        std::ifstream in(m_path / relative, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    bool Exists(const std::string& relative) const { return std::filesystem::exists(m_path / relative); }

    // A key's text in one file exactly as written (quotes kept), or kMissing.
    std::string RawValue(const std::string& relative, const std::string& section, const std::string& key) const {
        for (const auto& entry : Entries(relative, section))
            if (Same(entry.first, key))
                return entry.second;
        return kMissing;
    }
    // The keys of one section of a file, in file order.
    std::vector<std::string> Keys(const std::string& relative, const std::string& section) const {
        std::vector<std::string> keys;
        for (const auto& entry : Entries(relative, section))
            keys.push_back(entry.first);
        return keys;
    }
    // The section names of a file, in file order.
    std::vector<std::string> Sections(const std::string& relative) const {
        std::vector<std::string> sections;
        std::istringstream in(Read(relative));
        std::string line;
        while (std::getline(in, line)) {
            line = Trim(line);
            if (line.size() >= 2 && line.front() == '[' && line.back() == ']')
                sections.push_back(Trim(line.substr(1, line.size() - 2)));
        }
        return sections;
    }

private:
    static unsigned long ProcessId();

    static std::string Trim(const std::string& text) {
        size_t begin = text.find_first_not_of(" \t\r\n");
        if (begin == std::string::npos)
            return std::string();
        return text.substr(begin, text.find_last_not_of(" \t\r\n") - begin + 1);
    }
    static bool Same(const std::string& a, const std::string& b) {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); i++)
            if (std::tolower((unsigned char)a[i]) != std::tolower((unsigned char)b[i]))
                return false;
        return true;
    }
    std::vector<std::pair<std::string, std::string>> Entries(const std::string& relative,
                                                             const std::string& section) const {
        std::vector<std::pair<std::string, std::string>> entries;
        std::istringstream in(Read(relative));
        std::string line;
        bool inSection = false;
        while (std::getline(in, line)) {
            line = Trim(line);
            if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
                inSection = Same(Trim(line.substr(1, line.size() - 2)), section);
                continue;
            }
            size_t eq = line.find('=');
            if (inSection && eq != std::string::npos && line[0] != ';')
                entries.push_back({Trim(line.substr(0, eq)), Trim(line.substr(eq + 1))});
        }
        return entries;
    }

    std::filesystem::path m_path;
    std::string m_previous;
};

#ifdef _WIN32
#include <process.h>
inline unsigned long CTempSettingsFolder::ProcessId() {
    return (unsigned long)_getpid();
}
#else
#include <unistd.h>
inline unsigned long CTempSettingsFolder::ProcessId() {
    return (unsigned long)getpid();
}
#endif
