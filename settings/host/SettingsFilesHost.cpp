// The portable build's INI files: the private-profile rules the settings code relies on (names
// compared without case, blanks around keys and values ignored, one pair of quotes around a value
// removed, writes that keep every other line), over paths whose backslashes become slashes.
#include "settings/SettingsFiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

#include "NoCase.h"

namespace settings_files {

namespace {
// Values come back cut to this many characters, one fewer than the 32768-character buffer the
// Windows build hands the private-profile functions, which leaves room for its terminator.
const size_t kMaxValueLength = 32767;

// Turns every backslash into a slash, so "cfg\Quorvane.cfg" opens as "cfg/Quorvane.cfg"; nothing
// else in the path changes.
std::string Native(const std::string& path) {
    std::string out = path;
    for (char& c : out)
        if (c == '\\')
            c = '/';
    return out;
}

// Strips spaces, tabs, carriage returns and line feeds from both ends; a text made only of these
// gives an empty string.
std::string Trim(const std::string& text) {
    size_t begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos)
        return std::string();
    size_t end = text.find_last_not_of(" \t\r\n");
    return text.substr(begin, end - begin + 1);
}

// A missing or unreadable file gives no lines, so readers fall back to their default and writers
// start from an empty file.
std::vector<std::string> ReadLines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(Native(path), std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        // getline splits on the LF, and a CR left before it is dropped here, so files with CRLF or
        // LF endings read the same.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// The section name of a "[name]" line.
bool SectionOf(const std::string& line, std::string& name) {
    std::string t = Trim(line);
    // A header needs, after trimming, a leading '[' and a ']' somewhere; text after the ']' is
    // ignored, so "[Main] ; note" names Main.
    if (t.size() < 2 || t.front() != '[')
        return false;
    size_t close = t.find(']');
    if (close == std::string::npos)
        return false;
    name = Trim(t.substr(1, close - 1));
    return true;
}

// Splits at the first '='. A line with no '=' is a key with an empty value. Blank lines, lines
// starting with ';' and lines with nothing before the '=' give false.
bool KeyOf(const std::string& line, std::string& key, std::string& value) {
    std::string t = Trim(line);
    if (t.empty() || t[0] == ';')
        return false;
    size_t eq = t.find('=');
    key = Trim(t.substr(0, eq));
    value = eq == std::string::npos ? std::string() : Trim(t.substr(eq + 1));
    return !key.empty();
}

bool Same(const std::string& a, const char* b) {
    return StrCompareNoCase(a.c_str(), b) == 0;
}
} // namespace

// Reads the file afresh on each call. The first matching key in any section of that name wins, so
// with a repeated section the copy nearer the top answers.
std::string ReadValue(const char* section, const char* key, const char* def, const std::string& path) {
    std::vector<std::string> lines = ReadLines(path);
    std::string current, k, v;
    bool inSection = false;
    for (const std::string& line : lines) {
        if (SectionOf(line, current)) {
            if (!section)
                return current; // a list answers with its first name here
            inSection = Same(current, section);
            continue;
        }
        if (!inSection || !KeyOf(line, k, v))
            continue;
        // With a null key the first key line of the matching section answers with its key name,
        // without the quote stripping below.
        if (!key)
            return k;
        if (!Same(k, key))
            continue;
        // Strips one pair of like quotes: "x" and 'x' give x, while "x' with unlike ends stays as
        // written.
        if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
            v = v.substr(1, v.size() - 2);
        return v.substr(0, kMaxValueLength);
    }
    // A null default gives an empty string.
    return def ? def : "";
}

// Returns the file's bytes unchanged; a missing file gives an empty string.
std::string ReadText(const std::string& path) {
    std::ifstream in(Native(path), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A non-null value changes or adds the key. A null value deletes the key, and a null key deletes
// the whole section. Every other line is kept as it was, and a null section changes nothing.
BOOL WriteValue(const char* section, const char* key, const char* value, const std::string& path) {
    if (!section)
        return FALSE;
    std::vector<std::string> lines = ReadLines(path);
    std::string current, k, v;
    bool inSection = false, done = false;
    size_t sectionStart = 0, insertAt = 0;
    bool found = false;
    // The loop stops at the next header after the matching section, or once the key is handled, so
    // only the first matching section is searched.
    for (size_t i = 0; i < lines.size() && !done; i++) {
        if (SectionOf(lines[i], current)) {
            if (inSection)
                break;
            inSection = Same(current, section);
            if (inSection) {
                found = true;
                sectionStart = i;
                insertAt = i + 1;
            }
            continue;
        }
        if (!inSection)
            continue;
        // insertAt follows the section's last non-blank line, so a new key lands before trailing
        // blank lines: for "[S]", "a=1", "", "[T]" it is 2, between "a=1" and the blank.
        if (!Trim(lines[i]).empty())
            insertAt = i + 1;
        if (key && KeyOf(lines[i], k, v) && Same(k, key)) {
            // The key keeps its spelling from the file; the old value, quotes included, is
            // replaced whole.
            if (value)
                lines[i] = k + "=" + value;
            else
                lines.erase(lines.begin() + static_cast<long>(i));
            // done ends the loop at once, so the erase never shifts a line the loop still has to
            // visit.
            done = true;
        }
    }
    if (!key) {
        if (found) {
            // The section runs from its header, which goes too, up to the next header or the end
            // of the file.
            size_t end = sectionStart + 1;
            while (end < lines.size() && !SectionOf(lines[end], current))
                end++;
            lines.erase(lines.begin() + static_cast<long>(sectionStart), lines.begin() + static_cast<long>(end));
        }
    } else if (!done && value) {
        // A key is added only when there is a value; deleting a key that is not there changes no
        // lines, though the file is still rewritten.
        if (found) {
            lines.insert(lines.begin() + static_cast<long>(insertAt), std::string(key) + "=" + value);
        } else {
            // A section not found is appended at the end with the key as its only line.
            lines.push_back(std::string("[") + section + "]");
            lines.push_back(std::string(key) + "=" + value);
        }
    }
    // Written beside the file, then put in its place: a save that fails (a full disk, a file that
    // cannot be replaced) leaves the file as it was, never a half-written one.
    const std::string native = Native(path), temp = native + ".tmp";
    bool good;
    {
        // Every line, the last included, is written with CRLF endings.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        for (const std::string& line : lines)
            out << line << "\r\n";
        out.flush();
        good = out.good();
    }
    // rename swaps the new file in for the old in one step, so readers see the old file or the new
    // one.
    if (!good || std::rename(temp.c_str(), native.c_str()) != 0) {
        unlink(temp.c_str()); // a file only: whatever else stands in the way stays
        return FALSE;
    }
    return TRUE;
}

// A file that stat cannot reach leaves the stamp as constructed.
FILE_STAMP StampOf(const std::string& path) {
    FILE_STAMP stamp;
    struct stat st;
    if (stat(Native(path).c_str(), &st) == 0) {
        stamp.bExists = TRUE;
        stamp.qwSize = static_cast<uint64_t>(st.st_size);
        // Counted in 100-nanosecond steps: 1 s and 500 ns give 10000000 + 5 = 10000005.
        stamp.qwWriteTime =
            static_cast<uint64_t>(st.st_mtim.tv_sec) * 10000000ull + static_cast<uint64_t>(st.st_mtim.tv_nsec) / 100;
    }
    return stamp;
}

// Same 100-nanosecond steps as StampOf, so the two can be compared or subtracted.
uint64_t Now() {
    auto since = std::chrono::system_clock::now().time_since_epoch();
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(since).count() / 100);
}

// The result is ignored: a folder that already exists or cannot be made reports nothing.
void CreateFolder(const std::string& path) {
    mkdir(Native(path).c_str(), 0777);
}

std::string ExecutableFolder() {
    char path[4096] = {};
    // readlink adds no terminator, so the string is built from the returned length; one byte of
    // the buffer stays free.
    ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (length <= 0)
        return std::string();
    std::string p(path, static_cast<size_t>(length));
    size_t slash = p.rfind('/');
    // Drops the file name: "/opt/q/Quorvane" gives "/opt/q".
    return slash == std::string::npos ? p : p.substr(0, slash);
}

} // namespace settings_files
