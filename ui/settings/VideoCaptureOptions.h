#pragma once
// The video capture page's values apart from its window: the formats it offers, the checks made
// when it is applied, and the flag words composed from its fields.
#include <windows.h>

#include <string>
#include <vector>

enum VIDEO_FORMAT_KIND { VIDEO_FORMAT_BUILTIN, VIDEO_FORMAT_VFW, VIDEO_FORMAT_PLUGIN };

struct VIDEO_FORMAT_DESC {
    const char* code; // "VideoCaptureFormat"
    const char* name;
    VIDEO_FORMAT_KIND kind;
    bool hidden; // offered only with "VideoCaptureShowHiddenFormats"
};

// The fields of one audio stream's flag word.
struct AUDIO_STREAM_FIELDS {
    int source = 0; // 0 "None", else the source's index in the list
    BOOL options[3] = {};
    int selector = 0; // bits 24..31
};

// The video flag word's fields; bit 3 is stored inverted (option 2 checked = bit clear).
struct VIDEO_FLAG_FIELDS {
    BOOL options[4] = {}; // bits 0, 1, 3 (inverted), 4
    int level = 0;        // bits 8..15, 0..5
    int choice = 0;       // 0 neither, 1 bit 18, 2 bit 19
};

namespace videocapture {
const std::vector<VIDEO_FORMAT_DESC>& GetFormats();
const VIDEO_FORMAT_DESC* FindFormat(const std::string& code);

// The message the page shows when the chosen format cannot be used ("" when it can).
std::string CheckFormat(const std::string& code, const std::string& container, BOOL vfwConfigured,
                        BOOL pluginConfigured);

DWORD ComposeAudioFlags(const AUDIO_STREAM_FIELDS& f, BOOL pushToTalk);
AUDIO_STREAM_FIELDS SplitAudioFlags(DWORD flags);
// Bits the page does not show are kept from previous.
DWORD ComposeVideoFlags(DWORD previous, const VIDEO_FLAG_FIELDS& f);
VIDEO_FLAG_FIELDS SplitVideoFlags(DWORD flags);

// "VideoCaptureCustomFramesizes": "label,code,label,code..." with hexadecimal codes ("h" suffix
// optional); pairs whose code does not parse are left out.
std::vector<std::pair<std::string, DWORD>> ParseCustomFramesizes(const std::string& text);
// "VideoCaptureThreads" as the capture uses it: -1 automatic, 0 disabled, 1..8.
int ClampThreads(int stored);
} // namespace videocapture
