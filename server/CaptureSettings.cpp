/*
 * Turns the text of the capture settings into a CAPTURE_SETTINGS record and packs that record into
 * the fixed byte layout of a video capture request. Load reads every entry through a READER,
 * substitutes defaults for empty or unparsable text, clamps the ranged numbers and normalises both
 * folders. BuildVideoCaptureParams then writes the finished record at fixed offsets.
 */
#include "server/CaptureSettings.h"

#include <cstdlib>
#include <cstring>

namespace {

// Decimal, or hexadecimal with an "h" suffix as the settings file writes it; def when unparsable.
long long ParseInt(const std::string& text, long long def) {
    if (text.empty())
        return def;
    char* end;
    // A trailing h selects base 16 and is dropped: "1Eh" parses "1E" in base 16, giving 30.
    bool hex = text.back() == 'h' || text.back() == 'H';
    std::string body = hex ? text.substr(0, text.size() - 1) : text;
    if (body.empty())
        return def;
    // Hex text goes through the unsigned parser, so "FFFFFFFFh" yields 4294967295 here, not -1.
    long long v = hex ? (long long)strtoull(body.c_str(), &end, 16) : strtoll(body.c_str(), &end, 10);
    // Anything left after the digits, as in "30fps", rejects the whole text.
    return *end ? def : v;
}

// Compares in long long before narrowing, so a value beyond int range clamps instead of wrapping.
int Clamp(long long v, int lo, int hi) {
    return v < lo ? lo : v > hi ? hi : (int)v;
}

std::string Or(const std::string& v, const char* def) {
    return v.empty() ? std::string(def) : v;
}

void PutDword(BYTE* p, DWORD v) {
    for (int i = 0; i < 4; i++)
        p[i] = (BYTE)(v >> (8 * i));
}

} // namespace

namespace capture {

std::string NormalizeFolder(const std::string& folder) {
    std::string f = folder;
    // A bare drive "D:" becomes "D:\" so that it names the root rather than the drive's current
    // folder.
    if (!f.empty() && f.back() == ':')
        f += '\\';
    if (f.size() > 3)
        while (!f.empty() && f.back() == '\\')
            f.pop_back();
    return f;
}

CAPTURE_SETTINGS Load() {
    return Load([](QvSetting setting) { return GetSettingString(setting); });
}

CAPTURE_SETTINGS Load(const READER& read) {
    CAPTURE_SETTINGS s;
    auto num = [&](QvSetting setting, long long def) { return ParseInt(read(setting), def); };
    s.screenFormat = Or(read(QvSetting::ScreenCaptureFormat), "bmp");
    s.screenFolder = NormalizeFolder(read(QvSetting::ScreenCaptureFolder));
    // Out-of-range values are pulled to the nearest bound: 10 becomes 25, and 150 becomes 100.
    s.screenQuality = Clamp(num(QvSetting::ScreenCaptureQuality, 100), 25, 100);
    s.captureOSD = (int)num(QvSetting::CaptureOSD, 0);
    s.videoFolder = NormalizeFolder(read(QvSetting::VideoCaptureFolder));
    s.videoFormat = Or(read(QvSetting::VideoCaptureFormat), "MJPG");
    s.videoQuality = Clamp(num(QvSetting::VideoCaptureQuality, 75), 25, 100);
    s.videoFramerate = Clamp(num(QvSetting::VideoCaptureFramerate, 30), 1, 120);
    s.videoFramesize = (int)num(QvSetting::VideoCaptureFramesize, 1);
    // Stored as a DWORD: FFFFFFFFh is -1 (automatic); +1 shifts it to 0 before the clamp.
    s.videoThreads = Clamp((long long)(int)(DWORD)num(QvSetting::VideoCaptureThreads, 0xFFFFFFFF) + 1, 0, 9) - 1;
    s.audioFlags = (DWORD)num(QvSetting::AudioCaptureFlags, 3);
    s.audioFlags2 = (DWORD)num(QvSetting::AudioCaptureFlags2, 0);
    s.videoFlagsEx = (DWORD)num(QvSetting::VideoCaptureFlagsEx, 1);
    s.videoContainer = Or(read(QvSetting::VideoCaptureContainer), "avi");
    s.prerecordSizeLimit = (DWORD)num(QvSetting::VideoPrerecordSizeLimit, 0);
    s.prerecordTimeLimit = (DWORD)num(QvSetting::VideoPrerecordTimeLimit, 0);
    s.autoPrerecord = (int)num(QvSetting::AutoPrerecord, 0);
    s.benchmarkPath = Or(read(QvSetting::BenchmarkPath), "%ABDir%\\Benchmark.txt");
    s.appendBenchmark = (int)num(QvSetting::AppendBenchmark, 1);
    return s;
}

DWORD FourCC(const std::string& format) {
    std::string f = format;
    if (f.size() < 4)
        f.append(4 - f.size(), ' ');
    // Each character goes through BYTE first, so one above 0x7F cannot sign-extend into the higher
    // bytes.
    return (DWORD)(BYTE)f[0] | (DWORD)(BYTE)f[1] << 8 | (DWORD)(BYTE)f[2] << 16 | (DWORD)(BYTE)f[3] << 24;
}

std::string FileTemplate(const std::string& folder, const std::string& extension) {
    return folder + "\\%App%_%Time%." + extension;
}

void BuildVideoCaptureParams(const CAPTURE_SETTINGS& s, const std::string& fileTemplate, DWORD requestFlags,
                             VIDEO_CAPTURE_PARAMS& params) {
    BYTE* p = params.bytes;
    memset(p, 0, sizeof(params.bytes));
    PutDword(p + 0, VIDEO_CAPTURE_PARAMS::Version);
    // The template field spans offsets 4 to 263; copying at most 259 bytes leaves its last byte
    // zero from the memset, so the text always ends.
    memcpy(p + 4, fileTemplate.c_str(), fileTemplate.size() < 259 ? fileTemplate.size() : 259);
    PutDword(p + 264, (DWORD)s.videoFramerate);
    PutDword(p + 268, (DWORD)s.videoFramesize);
    PutDword(p + 272, FourCC(s.videoFormat));
    PutDword(p + 276, (DWORD)s.videoQuality);
    PutDword(p + 280, (DWORD)s.videoThreads);
    PutDword(p + 284, (DWORD)s.captureOSD);
    PutDword(p + 288, s.audioFlags);
    // The request's flags are combined with the configured extra flags: 0x24 with the default 1
    // gives 0x25.
    PutDword(p + 292, requestFlags | s.videoFlagsEx);
    PutDword(p + 296, s.audioFlags2);
    PutDword(p + 300, s.prerecordSizeLimit);
    PutDword(p + 304, s.prerecordTimeLimit);
}

} // namespace capture
