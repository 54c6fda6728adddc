#pragma once
// Capture and benchmark settings as the server's hook library receives them: read once, clamped
// and normalised here so every request passes values the capture modules accept.
#include "WinTypes.h"
#include "settings/Settings.h"

#include <functional>
#include <string>

struct CAPTURE_SETTINGS {
    std::string screenFormat = "bmp";
    std::string screenFolder; // normalised; empty = the default folder
    int screenQuality = 100;  // 25..100
    int captureOSD = 1;
    std::string videoFolder;
    std::string videoFormat = "MJPG";
    int videoQuality = 75;   // 25..100
    int videoFramerate = 30; // 1..120
    int videoFramesize = 1;
    int videoThreads = -1; // -1 automatic, 0 disabled, 1..8
    DWORD audioFlags = 3, audioFlags2 = 0, videoFlagsEx = 1;
    std::string videoContainer = "avi";
    DWORD prerecordSizeLimit = 0, prerecordTimeLimit = 0;
    int autoPrerecord = 0;
    std::string benchmarkPath = "%ABDir%\\Benchmark.txt";
    int appendBenchmark = 1;
};

// The record "VideoCaptureEx" takes: 308 bytes, little-endian.
struct VIDEO_CAPTURE_PARAMS {
    static constexpr DWORD Size = 308;
    static constexpr DWORD Version = 0x10000;
    BYTE bytes[Size];
};

namespace capture {
// Reads an entry of the settings table as text.
typedef std::function<std::string(QvSetting setting)> READER;

// From the settings table.
CAPTURE_SETTINGS Load();
CAPTURE_SETTINGS Load(const READER& read);
// "D:" -> "D:\", "D:\Shots\\\" -> "D:\Shots"; short roots ("C:\") are left alone.
std::string NormalizeFolder(const std::string& folder);
// Padded with blanks to 4 characters; the first 4 bytes, little-endian.
DWORD FourCC(const std::string& format);
// folder + "\%App%_%Time%." + extension
std::string FileTemplate(const std::string& folder, const std::string& extension);
// Zero-filled, then every field; the template is cut to fit its 260 bytes.
void BuildVideoCaptureParams(const CAPTURE_SETTINGS& s, const std::string& fileTemplate, DWORD requestFlags,
                             VIDEO_CAPTURE_PARAMS& params);
} // namespace capture

// Requests the hook library understands, by the hotkey actions that raise them.
enum SERVER_HOTKEY_ACTION {
    SERVER_ACTION_OSD_TOGGLE = 16,
    SERVER_ACTION_OSD_ON = 17,
    SERVER_ACTION_OSD_OFF = 18,
    SERVER_ACTION_LIMITER_TOGGLE = 20,
    SERVER_ACTION_LIMITER_ON = 21,
    SERVER_ACTION_LIMITER_OFF = 22,
    SERVER_ACTION_SCREEN_CAPTURE = 32,
    SERVER_ACTION_VIDEO_CAPTURE = 48,
    SERVER_ACTION_PTT = 49,
    SERVER_ACTION_PTT2 = 50,
    SERVER_ACTION_VIDEO_PRERECORD = 51,
    SERVER_ACTION_BEGIN_RECORD = 64,
    SERVER_ACTION_END_RECORD = 65,
};

// Video request flags.
enum : DWORD {
    VIDEO_REQUEST_TOGGLE = 0,
    VIDEO_REQUEST_PRERECORD = 4,
    VIDEO_REQUEST_AUTO_PRERECORD_START = 0x24,
    VIDEO_REQUEST_AUTO_PRERECORD_STOP = 0x44,
};
