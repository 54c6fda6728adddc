/*
 * Turns the video capture page's fields into stored values and back. It holds a fixed format
 * table, with lookup and a usability check, and packs and unpacks the audio and video flag words.
 * It also parses the custom frame size list and clamps the thread count. The functions share no
 * state apart from the table, which is built once.
 */
#include "ui/settings/VideoCaptureOptions.h"

#include "Hex.h"

#include <cstdlib>
#include <cstring>

namespace {

// The bits ComposeVideoFlags owns: 0, 1, 3, 4, the level byte 8..15, and bits 18 and 19. Every
// other bit is carried over from the previous word.
const DWORD kVideoFlagMask = 0x1 | 0x2 | 0x8 | 0x10 | 0xFF00 | 0x40000 | 0x80000;

std::string Trim(const std::string& s) {
    // Only spaces and tabs are trimmed. Text that is all blanks gives an empty string.
    size_t b = s.find_first_not_of(" \t"), e = s.find_last_not_of(" \t");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

} // namespace

namespace videocapture {

const std::vector<VIDEO_FORMAT_DESC>& GetFormats() {
    // A function-local static, so the pointers FindFormat returns stay valid for the program's
    // life.
    static const std::vector<VIDEO_FORMAT_DESC> formats = {
        {"MJPG", "Motion JPEG", VIDEO_FORMAT_BUILTIN, false},
        {"MPNG", "Motion PNG (lossless)", VIDEO_FORMAT_BUILTIN, false},
        {"ZQV1", "ZQV1 (fast lossless)", VIDEO_FORMAT_BUILTIN, false},
        {"NV12", "Uncompressed NV12", VIDEO_FORMAT_BUILTIN, true},
        {"VFWC", "VFW compression", VIDEO_FORMAT_VFW, false},
        {"AVC ", "H.264 (external plug-in)", VIDEO_FORMAT_PLUGIN, false},
        {"HEVC", "H.265 (external plug-in)", VIDEO_FORMAT_PLUGIN, false},
    };
    return formats;
}

const VIDEO_FORMAT_DESC* FindFormat(const std::string& code) {
    // Stored codes may have lost their trailing blank ("AVC"); the capture pads them again.
    std::string padded = code;
    // Short codes are padded to four characters, so "AVC" matches "AVC ". A code not in the table
    // gives nullptr.
    while (padded.size() < 4)
        padded += ' ';
    for (const VIDEO_FORMAT_DESC& f : GetFormats())
        if (padded == f.code)
            return &f;
    return nullptr;
}

std::string CheckFormat(const std::string& code, const std::string& container, BOOL vfwConfigured,
                        BOOL pluginConfigured) {
    const VIDEO_FORMAT_DESC* f = FindFormat(code);
    // A code not in the table passes, with an empty message.
    if (!f)
        return std::string();
    if (f->kind == VIDEO_FORMAT_VFW && !vfwConfigured)
        return "Please configure VFW compression or select different video format.";
    if (f->kind == VIDEO_FORMAT_PLUGIN && !pluginConfigured)
        return "Please configure external plugin or select different video format.";
    // Only the H.264 plug-in is refused in a container that, trimmed and in any case, is "avi".
    if (f->kind == VIDEO_FORMAT_PLUGIN && !strcmp(f->code, "AVC ") && !_stricmp(Trim(container).c_str(), "avi"))
        return "This video format is not compatible with AVI container. Please select different video or container "
               "format.";
    return std::string();
}

DWORD ComposeAudioFlags(const AUDIO_STREAM_FIELDS& f, BOOL pushToTalk) {
    DWORD flags = 0;
    // Example: source 2, selector 1 and option 0 give 1 | 1<<16 | 1<<24 | 2 = 0x01010003. A source
    // of 0 or less leaves bits 0 and 16..31 clear.
    if (f.source > 0)
        flags |= 1 | (DWORD)((f.source - 1) & 0xFF) << 16 | (DWORD)(f.selector & 0xFF) << 24;
    // Options 0..2 take bits 1..3, and push-to-talk takes bit 4.
    for (int i = 0; i < 3; i++)
        if (f.options[i])
            flags |= 2u << i;
    if (pushToTalk)
        flags |= 0x10;
    return flags;
}

AUDIO_STREAM_FIELDS SplitAudioFlags(DWORD flags) {
    AUDIO_STREAM_FIELDS f;
    // Source and selector are read only when bit 0 is set, otherwise source stays 0 ("None"). Bit
    // 4 is not read back.
    if (flags & 1) {
        f.source = (int)((flags >> 16) & 0xFF) + 1;
        f.selector = (int)(flags >> 24);
    }
    for (int i = 0; i < 3; i++)
        f.options[i] = (flags & (2u << i)) != 0;
    return f;
}

DWORD ComposeVideoFlags(DWORD previous, const VIDEO_FLAG_FIELDS& f) {
    DWORD flags = previous & ~kVideoFlagMask;
    if (f.options[0])
        flags |= 0x1;
    if (f.options[1])
        flags |= 0x2;
    if (!f.options[2])
        flags |= 0x8;
    if (f.options[3])
        flags |= 0x10;
    // Level is clamped to 0..5, so 9 stores as 5 in bits 8..15.
    int level = f.level < 0 ? 0 : f.level > 5 ? 5 : f.level;
    flags |= (DWORD)level << 8;
    // A choice other than 1 or 2, including -1, sets neither bit.
    if (f.choice == 1)
        flags |= 0x40000;
    else if (f.choice == 2)
        flags |= 0x80000;
    return flags;
}

VIDEO_FLAG_FIELDS SplitVideoFlags(DWORD flags) {
    VIDEO_FLAG_FIELDS f;
    f.options[0] = (flags & 0x1) != 0;
    f.options[1] = (flags & 0x2) != 0;
    f.options[2] = (flags & 0x8) == 0;
    f.options[3] = (flags & 0x10) != 0;
    // The whole level byte is read and capped at 5.
    f.level = (int)((flags >> 8) & 0xFF);
    if (f.level > 5)
        f.level = 5;
    f.choice = (flags & 0x40000) ? 1 : (flags & 0x80000) ? 2 : 0;
    return f;
}

std::vector<std::pair<std::string, DWORD>> ParseCustomFramesizes(const std::string& text) {
    std::vector<std::string> parts;
    size_t start = 0;
    // Using <= lets a trailing comma give a final empty part; empty text gives one empty part.
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        parts.push_back(Trim(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    std::vector<std::pair<std::string, DWORD>> sizes;
    // Parts are taken in pairs, and an odd last part is dropped. For example, "Wide,500h,Tall"
    // checks only ("Wide", "500h"), with the h removed before HexToDword. A pair is skipped when
    // its label is empty or HexToDword rejects the code.
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        std::string code = parts[i + 1];
        if (!code.empty() && (code.back() == 'h' || code.back() == 'H'))
            code.pop_back();
        DWORD size;
        if (parts[i].empty() || !HexToDword(code, size))
            continue;
        sizes.emplace_back(parts[i], size);
    }
    return sizes;
}

int ClampThreads(int stored) {
    // The sum is taken in long long so INT_MAX cannot overflow. Examples: stored 12 gives 13,
    // clamped to 9, returns 8; stored -5 gives -4, clamped to 0, returns -1.
    long long v = (long long)stored + 1;
    v = v < 0 ? 0 : v > 9 ? 9 : v;
    return (int)v - 1;
}

} // namespace videocapture
