/*
 * Tests how capture settings are read, clamped and packed. Each test builds a CAPTURE_SETTINGS
 * with capture::Load, which asks a callback for each setting's text by its table key. An empty
 * answer stands for an unset key. The settings are then checked field by field, or packed by
 * BuildVideoCaptureParams into a fixed byte record that is read back at known offsets.
 */
#include "server/CaptureSettings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

TEST(CaptureSettings, ClampingAndDefaults) {
    struct Case {
        const char* key;
        const char* value;
        // A pointer to member lets one table check a different int field in each row.
        int CAPTURE_SETTINGS::*field;
        int expected;
    } cases[] = {
        {"VideoCaptureThreads", "20", &CAPTURE_SETTINGS::videoThreads, 8},
        {"VideoCaptureThreads", "FFFFFFFFh", &CAPTURE_SETTINGS::videoThreads, -1},
        {"VideoCaptureThreads", "0", &CAPTURE_SETTINGS::videoThreads, 0},
        {"VideoCaptureThreads", "FFFFFFFEh", &CAPTURE_SETTINGS::videoThreads, -1},
        {"VideoCaptureFramerate", "0", &CAPTURE_SETTINGS::videoFramerate, 1},
        {"VideoCaptureFramerate", "500", &CAPTURE_SETTINGS::videoFramerate, 120},
        {"VideoCaptureFramerate", "junk", &CAPTURE_SETTINGS::videoFramerate, 30},
        {"VideoCaptureQuality", "10", &CAPTURE_SETTINGS::videoQuality, 25},
        {"ScreenCaptureQuality", "", &CAPTURE_SETTINGS::screenQuality, 100},
        {"ScreenCaptureQuality", "101", &CAPTURE_SETTINGS::screenQuality, 100},
    };
    for (const Case& c : cases) {
        CAPTURE_SETTINGS s = capture::Load(
            [&](QvSetting s) { return std::string(strcmp(GetSettingDesc(s).lpKey, c.key) ? "" : c.value); });
        EXPECT_EQ(s.*c.field, c.expected) << c.key << "=" << c.value;
    }
}

// Only the first four characters of a code count, and short codes are padded with spaces.
TEST(CaptureSettings, FolderNormalisationAndFourCC) {
    struct {
        const char* in;
        const char* out;
    } folders[] = {
        {"D:", "D:\\"}, {"D:\\Shots\\\\\\", "D:\\Shots"}, {"C:\\", "C:\\"}, {"", ""}, {"\\\\srv\\v\\", "\\\\srv\\v"}};
    for (const auto& f : folders)
        EXPECT_EQ(capture::NormalizeFolder(f.in), f.out) << f.in;
    EXPECT_EQ(capture::FourCC("AV"), 0x20205641u); // "AV  "
    EXPECT_EQ(capture::FourCC("MJPGX"), 0x47504A4Du);
}

TEST(CaptureSettings, VideoCaptureRecordLayout) {
    std::map<std::string, std::string> cfg = {{"VideoCaptureFormat", "AVC"},
                                              {"VideoCaptureFlagsEx", "256"},
                                              {"AudioCaptureFlags2", "17"},
                                              {"VideoPrerecordTimeLimit", "600"},
                                              {"CaptureOSD", "1"}};
    CAPTURE_SETTINGS s = capture::Load([&](QvSetting setting) {
        const char* key = GetSettingDesc(setting).lpKey;
        // Keys that are not in the map read as empty and take their defaults.
        return cfg.count(key) ? cfg[key] : std::string();
    });
    std::string longName(400, 'x'); // cut to fit, always terminated
    VIDEO_CAPTURE_PARAMS p;
    // Filling the record with 0xCC first means a byte that BuildVideoCaptureParams never writes
    // fails any check that expects it zeroed.
    memset(p.bytes, 0xCC, sizeof(p.bytes));
    capture::BuildVideoCaptureParams(s, longName, VIDEO_REQUEST_PRERECORD, p);
    // memcpy reads a DWORD at any offset without needing aligned access.
    auto at = [&](size_t off) {
        DWORD v;
        memcpy(&v, p.bytes + off, 4);
        return v;
    };
    EXPECT_EQ(at(0), 0x10000u);
    // The name field at offset 4 takes 260 bytes, so the 400-character name is cut to 259
    // characters plus the terminator.
    EXPECT_EQ(strnlen((const char*)p.bytes + 4, 260), 259u);
    // Each pair is a byte offset and the DWORD expected there; offset 272 holds the code built
    // from "AVC".
    const DWORD expected[][2] = {{264, 30}, {268, 1},     {272, 0x20435641}, {276, 75}, {280, 0xFFFFFFFF}, {284, 1},
                                 {288, 3},  {292, 0x104}, {296, 17},         {300, 0},  {304, 600}};
    for (const auto& e : expected)
        EXPECT_EQ(at(e[0]), e[1]) << "offset " << e[0];
}
