#pragma once
// Layout of the statistics server's shared memory "KVOXSharedMemoryV2": every offset and width the
// program touches, and every version gate, in one place. The server writes this area; the reader
// (KVOXArea.h) and the simulator (tools/kvoxsim) both take their numbers from here.
#include "WinTypes.h"

namespace kvox {

constexpr const char* SharedMemoryName = "KVOXSharedMemoryV2";
constexpr const char* OwnerName = "Quorvane";
constexpr DWORD Signature = 0x4B564F58; // "XOVK" in memory order
constexpr float NoValue = 3.4028235e38f;

constexpr DWORD MakeVersion(DWORD major, DWORD minor) {
    return (major << 16) | (minor & 0xFFFF);
}

// Header.
namespace hdr {
constexpr DWORD Signature = 0;
constexpr DWORD Version = 4;
constexpr DWORD AppEntrySize = 8;
constexpr DWORD AppArrayOffset = 12;
constexpr DWORD AppCount = 16;
constexpr DWORD OSDEntrySize = 20;
constexpr DWORD OSDArrayOffset = 24;
constexpr DWORD OSDCount = 28;
constexpr DWORD OSDFrame = 32;
constexpr DWORD ForegroundAppIndex = 64;
constexpr DWORD CounterRecordSize = 72;
constexpr DWORD CounterTableOffset = 76;
constexpr DWORD Size = 80;
} // namespace hdr

// Application entry, from the entry's start.
namespace app {
constexpr DWORD ProcessId = 0;
constexpr DWORD Path = 4;
constexpr DWORD PathSize = 260;
constexpr DWORD Flags = 264;
constexpr DWORD PeriodStartTick = 268;
constexpr DWORD PeriodEndTick = 272;
constexpr DWORD PeriodFrames = 276;
constexpr DWORD StatCount = 300;
constexpr DWORD StatMin = 304;
constexpr DWORD StatAvg = 308;
constexpr DWORD StatMax = 312;
constexpr DWORD FrameTimeUs = 916;
constexpr DWORD FrameTimeUpdated = 920;
constexpr DWORD CurrentFramerate = 5024;
constexpr DWORD Low1Percent = 9176;
constexpr DWORD Low01Percent = 9180;
constexpr DWORD CounterCount = 9196;
constexpr DWORD CounterRequest = 9200;

constexpr DWORD FlagX64 = 0x10000;
constexpr DWORD FlagUWP = 0x20000;
constexpr DWORD ApiMask = 0xFFFF;
} // namespace app

// Per-application counter record.
namespace counter {
constexpr DWORD Kind = 0;
constexpr DWORD Param = 4;
constexpr DWORD Value = 8;
constexpr DWORD MinRecordSize = 12;
constexpr DWORD KindSystemMemory = 1;
constexpr DWORD KindVideoMemory = 0x100;
} // namespace counter

// OSD entry.
namespace osd {
constexpr DWORD TextOld = 0; // before 2.7
constexpr DWORD TextOldSize = 256;
constexpr DWORD Owner = 256;
constexpr DWORD OwnerSize = 256;
constexpr DWORD TextMid = 512; // 2.7 up to before 2.20
constexpr DWORD TextMidSize = 4096;
constexpr DWORD ObjectBuffer = 4608; // 2.12 and later
constexpr DWORD ObjectBufferSize = 262144;
constexpr DWORD TextNew = 266752; // 2.20 and later
constexpr DWORD TextNewSize = 32768;
} // namespace osd

// Embedded graph object, from the object's start.
namespace graph {
constexpr DWORD Signature = 0x47523030;
constexpr DWORD HeaderSize = 36;
constexpr DWORD OffSignature = 0;
constexpr DWORD OffSize = 4;
constexpr DWORD OffWidth = 8;
constexpr DWORD OffHeight = 12;
constexpr DWORD OffMargin = 16;
constexpr DWORD OffFlags = 20;
constexpr DWORD OffMin = 24;
constexpr DWORD OffMax = 28;
constexpr DWORD OffCount = 32;
constexpr DWORD OffSamples = 36;
} // namespace graph

// Version gates.
constexpr DWORD V2_0 = MakeVersion(2, 0);
constexpr DWORD V2_5 = MakeVersion(2, 5);
constexpr DWORD V2_7 = MakeVersion(2, 7);
constexpr DWORD V2_9 = MakeVersion(2, 9);
constexpr DWORD V2_10 = MakeVersion(2, 10);
constexpr DWORD V2_12 = MakeVersion(2, 12);
constexpr DWORD V2_13 = MakeVersion(2, 13);
constexpr DWORD V2_18 = MakeVersion(2, 18);
constexpr DWORD V2_20 = MakeVersion(2, 20);

constexpr bool HasFrameTime(DWORD v) {
    return v >= V2_5;
} // also current frame rate and statistics
constexpr bool HasReadyWord(DWORD v) {
    return v >= V2_9;
}
constexpr bool HasApiCodes(DWORD v) {
    return v >= V2_10;
}
constexpr bool HasEmbeddedObjects(DWORD v) {
    return v >= V2_12;
}
constexpr bool HasLowFramerates(DWORD v) {
    return v >= V2_13;
}
constexpr bool HasCounters(DWORD v) {
    return v >= V2_18;
}

// Where the OSD text lives and how large its field is; v = 0 (no server) reads as the newest.
constexpr DWORD OSDTextOffset(DWORD v) {
    return (v > 0 && v < V2_7) ? osd::TextOld : (v > 0 && v < V2_20) ? osd::TextMid : osd::TextNew;
}
constexpr DWORD OSDTextSize(DWORD v) {
    return (v > 0 && v < V2_7) ? osd::TextOldSize : (v > 0 && v < V2_20) ? osd::TextMidSize : osd::TextNewSize;
}

// The smallest entries that hold every field the version defines.
constexpr DWORD MinAppEntrySize(DWORD v) {
    return HasCounters(v)        ? app::CounterRequest + 4
           : HasLowFramerates(v) ? app::Low01Percent + 4
           : HasFrameTime(v)     ? app::CurrentFramerate + 4
                                 : app::StatMax + 4;
}
constexpr DWORD MinOSDEntrySize(DWORD v) {
    if (v >= V2_20)
        return osd::TextNew + osd::TextNewSize;
    if (HasEmbeddedObjects(v))
        return osd::ObjectBuffer + osd::ObjectBufferSize;
    return v >= V2_7 ? osd::TextMid + osd::TextMidSize : osd::Owner + osd::OwnerSize;
}

// Graphics API codes (2.10 and later) and the short names shown for them.
const char* ApiShortName(DWORD code);
// The short API name of an entry's flags word at server version v; "" when unknown.
const char* ApiShortNameFromFlags(DWORD flags, DWORD v);
// The pre-2.10 flag bit of an API code (0 when that API had none); used by the simulator.
DWORD LegacyApiFlag(DWORD code);

} // namespace kvox
