/*
 * Implements the window-free helpers declared in TuningState.h: GPU name shortening and vendor id
 * parsing, profile section names, main-window key decoding, and the slider and fan texts. Each
 * function depends only on its arguments and keeps no state between calls.
 */
#include "tuning/TuningState.h"

#include <cstdio>
#include <cstdlib>

std::string QvShortenGpuName(const std::string& description, DWORD vendorId, const std::string& coreFamily) {
    // Every occurrence of each word is erased, in this order, before the spaces are tidied. For
    // example, "NVIDIA GeForce RTX 4090" becomes "  RTX 4090" and finally "RTX 4090".
    static const char* const kWords[] = {"Olvex", "Intel(R)", "Graphics", "NVIDIA", "GeForce",   "ATI",
                                         "AMD",   "Radeon",   "Series",   "(TM)",   "Laptop GPU"};
    std::string name = description;
    for (const char* word : kWords) {
        std::string w = word;
        for (size_t pos; (pos = name.find(w)) != std::string::npos;)
            name.erase(pos, w.size());
    }
    // Erasing words leaves runs of spaces. Removing one space of each adjacent pair repeats until
    // no two spaces touch.
    for (size_t pos; (pos = name.find("  ")) != std::string::npos;)
        name.erase(pos, 1);
    size_t first = name.find_first_not_of(' ');
    size_t last = name.find_last_not_of(' ');
    name = first == std::string::npos ? std::string() : name.substr(first, last - first + 1);
    if (name.empty()) {
        // A name made only of removed words falls back to a vendor label, and an unknown vendor
        // returns the empty string.
        switch (vendorId) {
        case 0x10DE:
            return "NVIDIA GPU";
        case 0x1002:
            return "AMD GPU";
        case 0x8086:
            return "Intel GPU";
        default:
            return name;
        }
    }
    // A result of 11 or more characters is replaced by coreFamily exactly as passed.
    if (name.size() > 10)
        return coreFamily;
    return name;
}

DWORD QvVendorIdFromHardwareString(const std::string& hardwareString) {
    size_t pos = hardwareString.find("VEN_");
    if (pos == std::string::npos)
        return 0;
    // Exactly the four characters after "VEN_" are taken, so "PCI\VEN_10DE&DEV_..." yields 0x10DE.
    std::string hex = hardwareString.substr(pos + 4, 4);
    char* end = nullptr;
    unsigned long v = strtoul(hex.c_str(), &end, 16);
    // All four must be hex digits fully consumed by strtoul; "VEN_10G" or a string ending at
    // "VEN_10" gives 0.
    return end && *end == 0 && hex.size() == 4 ? (DWORD)v : 0;
}

std::string QvProfileSectionName(int slot) {
    char buf[32];
    // Slot 3 gives "Profile3", and slot 0 gives "Profile0".
    snprintf(buf, sizeof buf, "Profile%d", slot);
    return buf;
}

QUORVANE_KEY_COMMAND QvDecodeMainWndKey(UINT vk, bool ctrl, bool alt, bool shift, bool tenSlots, int& slot) {
    slot = -1;
    bool plain = !ctrl && !alt && !shift;
    bool ctrlOnly = ctrl && !alt && !shift;
    if (vk >= '0' && vk <= '9') {
        int digit = (int)(vk - '0');
        // Digits 1 to 5 always map to slots, while 0 and 6 to 9 map only when tenSlots is set.
        // With ten slots, Ctrl+7 returns QV_KEY_SAVE_SLOT with slot 7.
        bool offered = (digit >= 1 && digit <= 5) || tenSlots;
        if (!offered)
            return QV_KEY_NONE;
        slot = digit;
        if (plain)
            return QV_KEY_LOAD_SLOT;
        if (ctrlOnly)
            return QV_KEY_SAVE_SLOT;
        // Any other modifier mix on an offered digit gives no command, so slot goes back to -1.
        slot = -1;
        return QV_KEY_NONE;
    }
    switch (vk) {
    case 0x1B:
        return plain ? QV_KEY_CANCEL_SAVE : QV_KEY_NONE; // VK_ESCAPE
    case 0x74:
        return !ctrl && !alt ? QV_KEY_REFRESH : QV_KEY_NONE; // VK_F5
    case 'E':
        return ctrl ? QV_KEY_EXTERNAL_APP : QV_KEY_NONE;
    case 'F':
        if (ctrlOnly)
            return QV_KEY_VF_EDITOR;
        return shift && !ctrl && !alt ? QV_KEY_NEXT_FAN : QV_KEY_NONE;
    case 'V':
        return ctrl && alt && shift ? QV_KEY_CAPTURE_VOLTAGE_DEFAULTS : QV_KEY_NONE;
    default:
        break;
    }
    // The remaining letters act only with Ctrl alone; Ctrl+Shift+A, for instance, returns
    // QV_KEY_NONE.
    if (!ctrlOnly)
        return QV_KEY_NONE;
    switch (vk) {
    case 'A':
        return QV_KEY_AUTO_PROFILES;
    case 'D':
        return QV_KEY_DEFAULTS;
    case 'I':
        return QV_KEY_INFO;
    case 'L':
        return QV_KEY_TOGGLE_LOCK;
    case 'S':
        return QV_KEY_SETTINGS;
    default:
        return QV_KEY_NONE;
    }
}

namespace {
std::string Format(const char* fmt, long v) {
    char buf[64];
    snprintf(buf, sizeof buf, fmt, v);
    return buf;
}
} // namespace

const char* QvControlUnit(QUORVANE_CONTROL_ID id, const QUORVANE_CONTROL_DESC& c) {
    switch (id) {
    case QV_CONTROL_CORE_CLOCK:
    case QV_CONTROL_SHADER_CLOCK:
    case QV_CONTROL_MEMORY_CLOCK:
    case QV_CONTROL_PIXEL_CLOCK:
    case QV_CONTROL_CORE_CLOCK_BOOST:
    case QV_CONTROL_MEMORY_CLOCK_BOOST:
        return "MHz";
    case QV_CONTROL_CORE_VOLTAGE_BOOST:
    case QV_CONTROL_MEMORY_VOLTAGE_BOOST:
    case QV_CONTROL_AUX_VOLTAGE_BOOST:
    case QV_CONTROL_AUX2_VOLTAGE_BOOST:
        return c.dwUnit == QV_UNIT_PERCENT ? "%" : "mV";
    case QV_CONTROL_POWER_LIMIT:
        return "%";
    case QV_CONTROL_THERMAL_LIMIT:
        // The literal is split so that C is not read as part of the hex escape.
        return "\xB0"
               "C";
    default:
        return "mV";
    }
}

std::string QvFormatControlValue(QUORVANE_CONTROL_ID id, const QUORVANE_CONTROL_DESC& c, bool withUnit) {
    long v = (long)c.nPending;
    std::string number;
    switch (id) {
    case QV_CONTROL_CORE_CLOCK:
    case QV_CONTROL_SHADER_CLOCK:
    case QV_CONTROL_MEMORY_CLOCK:
    case QV_CONTROL_PIXEL_CLOCK:
        // Clock values are divided by 1000 for the MHz text, which truncates: 1530500 shows as
        // 1530.
        number = Format("%ld", v / 1000);
        break;
    case QV_CONTROL_CORE_CLOCK_BOOST:
    case QV_CONTROL_MEMORY_CLOCK_BOOST:
        number = Format("%+ld", v / 1000);
        break;
    case QV_CONTROL_CORE_VOLTAGE:
    case QV_CONTROL_MEMORY_VOLTAGE:
    case QV_CONTROL_AUX_VOLTAGE:
    case QV_CONTROL_AUX2_VOLTAGE:
        // A zero voltage that the control allows is shown as "Auto" alone, with no unit even when
        // withUnit is set.
        if (v == 0 && c.bZeroAllowed)
            return "Auto";
        number = Format("%ld", v);
        break;
    case QV_CONTROL_CORE_VOLTAGE_BOOST:
    case QV_CONTROL_MEMORY_VOLTAGE_BOOST:
    case QV_CONTROL_AUX_VOLTAGE_BOOST:
    case QV_CONTROL_AUX2_VOLTAGE_BOOST:
        number = Format("%+ld", v);
        break;
    // A range reaching below 1 holds a relative limit.
    case QV_CONTROL_POWER_LIMIT:
        number = Format(c.nMin < 1 ? "%+ld" : "%ld", v);
        break;
    default:
        number = Format("%ld", v);
        break;
    }
    return withUnit ? number + " " + QvControlUnit(id, c) : number;
}

std::string QvFormatFanSpeed(const QUORVANE_FAN_DESC& f, bool withUnit) {
    if (f.bAutoPending)
        return "Auto";
    // With the unit, 55 prints as "55 %"; an automatic fan prints "Auto" either way.
    return Format(withUnit ? "%ld %%" : "%ld", (long)f.nPending);
}
