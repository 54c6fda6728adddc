/*
 * Turns the bytes of an assistant message into text, splits it on commas into at most three
 * trimmed fields, and matches the first field to a command name ignoring ASCII case. The arguments
 * are checked before exactly one target method is called. The message is shown for every text
 * before parsing, and any text that fails a check calls nothing further and returns false.
 */
#include "control/AssistantCommands.h"

#include <cstring>
#include <vector>

namespace {

// Folds only A–Z; every other byte must match exactly. Lengths are compared first, so "skin" never
// matches "skins".
bool EqualsNoCase(const std::string& a, const char* b) {
    size_t n = strlen(b);
    if (a.size() != n)
        return false;
    for (size_t i = 0; i < n; i++) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = char(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

// Strips only spaces and tabs; a field of blanks alone becomes empty.
std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos)
        return std::string();
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

// Decimal with an optional leading '-' when allowed; no other characters, no overflow.
bool ParseDecimal(const std::string& s, bool allowNegative, int& value) {
    size_t i = 0;
    bool negative = false;
    if (allowNegative && !s.empty() && s[0] == '-') {
        negative = true;
        i = 1;
    }
    // At most 9 digits keeps the value below 10^9, which fits in an int. An empty string or a lone
    // "-" fails, and "-0" gives 0.
    if (i == s.size() || s.size() - i > 9)
        return false;
    long v = 0;
    for (; i < s.size(); i++) {
        if (s[i] < '0' || s[i] > '9')
            return false;
        v = v * 10 + (s[i] - '0');
    }
    value = int(negative ? -v : v);
    return true;
}

bool ParseSlot(const std::string& s, int& slot) {
    // "0", "6" and "+1" are all rejected.
    return ParseDecimal(s, false, slot) && slot >= 1 && slot <= 5;
}

// A skin is looked up in the skins folder by name: nothing that could leave that folder.
bool IsPlainName(const std::string& s) {
    if (s.empty() || s == "." || s == "..")
        return false;
    // Rejects both path separators, drive colons and control bytes; a name such as "a.b" is still
    // allowed.
    for (char c : s)
        if (c == '\\' || c == '/' || c == ':' || (unsigned char)c < 0x20)
            return false;
    return true;
}

} // namespace

bool QvAssistantTextFromBytes(const void* data, size_t length, std::string& text) {
    if (!data)
        return false;
    const char* bytes = static_cast<const char*>(data);
    // memchr searches no further than length, so data without a terminating zero is never read
    // past its end.
    const void* zero = memchr(bytes, 0, length);
    size_t n = zero ? size_t(static_cast<const char*>(zero) - bytes) : length;
    // For example, "LoadSkin,x\r\n" with length 12 leaves n = 10.
    while (n > 0 && (bytes[n - 1] == '\r' || bytes[n - 1] == '\n'))
        n--;
    // An empty or over-long message is refused whole rather than truncated.
    if (n == 0 || n > QV_ASSISTANT_MAX_LENGTH)
        return false;
    for (size_t i = 0; i < n; i++)
        if ((unsigned char)bytes[i] < 0x20 && bytes[i] != '\t')
            return false;
    text.assign(bytes, n);
    return true;
}

bool QvRunAssistantCommand(const std::string& text, IQuorvaneAssistantTarget& target) {
    target.ShowAssistantMessage("G-ASSIST : " + text);
    std::vector<std::string> fields;
    // Splits on every comma. "A,,B" gives an empty middle field, and a trailing comma gives an
    // empty last field.
    for (size_t start = 0;;) {
        size_t comma = text.find(',', start);
        fields.push_back(Trim(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    // Three or more commas reject the text. resize then pads missing arguments with empty strings,
    // so arg1 and arg2 always exist.
    if (fields.size() > 3)
        return false;
    fields.resize(3);
    const std::string& command = fields[0];
    const std::string& arg1 = fields[1];
    const std::string& arg2 = fields[2];
    int n = 0;

    if (EqualsNoCase(command, "LoadProfile")) {
        if (!ParseSlot(arg1, n))
            return false;
        target.LoadProfileSlot(n);
    } else if (EqualsNoCase(command, "SaveProfile")) {
        if (!ParseSlot(arg1, n))
            return false;
        target.SaveProfileSlot(n);
    } else if (EqualsNoCase(command, "LoadSkin")) {
        if (!IsPlainName(arg1))
            return false;
        target.LoadSkin(arg1);
    } else if (EqualsNoCase(command, "EnableOSD") || EqualsNoCase(command, "DisableOSD")) {
        // One branch serves both names; the bool passed is whether the enabling name matched.
        // Arguments are ignored.
        target.EnableOSD(EqualsNoCase(command, "EnableOSD"));
    } else if (EqualsNoCase(command, "ShowOSD") || EqualsNoCase(command, "HideOSD")) {
        target.ShowOSD(EqualsNoCase(command, "ShowOSD"));
    } else if (EqualsNoCase(command, "SetFanSpeed")) {
        // "Auto" skips parsing the percent, which stays 0; otherwise the percent must be 0 to 100.
        // An empty arg2 leaves fan at -1, meaning every fan.
        bool automatic = EqualsNoCase(arg1, "Auto");
        int percent = 0, fan = -1;
        if (!automatic && (!ParseDecimal(arg1, false, percent) || percent > 100))
            return false;
        if (!arg2.empty() && !ParseDecimal(arg2, false, fan))
            return false;
        target.SetFanSpeed(fan, automatic, percent);
    } else if (EqualsNoCase(command, "SetPowerLimit")) {
        bool useDefault = EqualsNoCase(arg1, "Default");
        // Negative values are accepted here. With "Default", n stays 0.
        if (!useDefault && !ParseDecimal(arg1, true, n))
            return false;
        target.SetPowerLimit(useDefault, n);
    } else {
        return false;
    }
    return true;
}
