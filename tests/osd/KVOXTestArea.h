/*
 * Lays out a zeroed buffer as header, appCount application entries starting at byte 128, a 16-byte
 * gap holding the ready word, then osdCount OSD slots. The constructor writes each of these
 * offsets and sizes into the header. SetApp, SetOwner and SetCounter then write fields at offsets
 * computed from those same sizes, so tests can shape an area at any version.
 */
#pragma once
// Builds a statistics server area in memory at a given version, laid out the way a server would:
// header, application array, the trailing ready word, OSD array.
#include "osd/KVOXLayout.h"

#include <cstring>
#include <string>
#include <vector>

struct KVOXTestArea {
    static constexpr DWORD AppOffset = 128;
    // Counter records start this far into each application entry. appSize is set to end right
    // after CounterSlots records, so entries hold exactly four.
    static constexpr DWORD CounterTable = 9216;
    static constexpr DWORD CounterSlots = 4;

    DWORD version;
    DWORD appCount, osdCount, appSize, osdSize;
    std::vector<BYTE> bytes;

    // Defaults to 4 applications and 3 OSD slots.
    KVOXTestArea(DWORD v, DWORD apps = 4, DWORD slots = 3) : version(v), appCount(apps), osdCount(slots) {
        appSize = CounterTable + CounterSlots * kvox::counter::MinRecordSize;
        osdSize = kvox::MinOSDEntrySize(v);
        // appSize and osdSize must be set before this line, because OSDOffset() depends on
        // appSize. With 4 apps, the ready word sits at 128 + 4 × appSize and the first slot 16
        // bytes later.
        bytes.assign(OSDOffset() + (size_t)osdCount * osdSize, 0);
        Put(kvox::hdr::Signature, kvox::Signature);
        Put(kvox::hdr::Version, v);
        Put(kvox::hdr::AppEntrySize, appSize);
        Put(kvox::hdr::AppArrayOffset, AppOffset);
        Put(kvox::hdr::AppCount, appCount);
        Put(kvox::hdr::OSDEntrySize, osdSize);
        Put(kvox::hdr::OSDArrayOffset, OSDOffset());
        Put(kvox::hdr::OSDCount, osdCount);
        Put(kvox::hdr::CounterRecordSize, kvox::counter::MinRecordSize);
        Put(kvox::hdr::CounterTableOffset, CounterTable);
    }

    // The gap between the last application entry and the OSD array is what OSDOffset() adds 16 to.
    DWORD ReadyWordOffset() const { return AppOffset + appCount * appSize; }
    DWORD OSDOffset() const { return ReadyWordOffset() + 16; }
    size_t App(DWORD k) const { return AppOffset + (size_t)k * appSize; }
    size_t Slot(DWORD k) const { return OSDOffset() + (size_t)k * osdSize; }

    // memcpy writes the 4 bytes in host byte order and needs no alignment at off.
    void Put(size_t off, DWORD v) { memcpy(&bytes[off], &v, 4); }
    DWORD Get(size_t off) const {
        DWORD v;
        memcpy(&v, &bytes[off], 4);
        return v;
    }
    std::string Text(size_t off, size_t max) const {
        // The string stops at the first NUL, or after max bytes if none is found.
        return std::string((const char*)&bytes[off], strnlen((const char*)&bytes[off], max));
    }

    // A running application measured at tick `end` with fps (all statistics fps × 10 fields set).
    void SetApp(DWORD k, DWORD pid, float fps, DWORD end = 10000, DWORD flags = 7) {
        // Traced for fps 144: the period runs from end−1000 to end with 144 frames, and the tenths
        // fields hold 1440 with min 1340 and max 1540. Frame time is 1000000/144 = 6944 µs, 1% low
        // is 1240 and 0.1% low is 1140.
        size_t e = App(k);
        using namespace kvox::app;
        Put(e + ProcessId, pid);
        std::string path = "C:\\Games\\game" + std::to_string(k) + ".exe";
        // The path is copied with its terminating NUL.
        memcpy(&bytes[e + Path], path.c_str(), path.size() + 1);
        Put(e + Flags, flags);
        Put(e + PeriodStartTick, end - 1000);
        Put(e + PeriodEndTick, end);
        Put(e + PeriodFrames, (DWORD)fps);
        DWORD x10 = (DWORD)(fps * 10);
        Put(e + StatCount, 100);
        Put(e + StatMin, x10 - 100);
        Put(e + StatAvg, x10);
        Put(e + StatMax, x10 + 100);
        // Fields gated by version are written only where the version has them, so older layouts
        // keep zeros there.
        if (kvox::HasFrameTime(version)) {
            Put(e + CurrentFramerate, x10);
            Put(e + FrameTimeUs, (DWORD)(1000000 / fps));
            Put(e + FrameTimeUpdated, 1);
        }
        if (kvox::HasLowFramerates(version)) {
            Put(e + Low1Percent, x10 - 200);
            Put(e + Low01Percent, x10 - 300);
        }
    }
    void SetOwner(DWORD slot, const char* owner) {
        memcpy(&bytes[Slot(slot) + kvox::osd::Owner], owner, strlen(owner) + 1);
    }
    void SetCounter(DWORD k, DWORD i, DWORD kind, DWORD param, DWORD value) {
        // Record i begins i × MinRecordSize past the table, holding kind, param and value at 0, 4
        // and 8.
        size_t r = App(k) + CounterTable + i * kvox::counter::MinRecordSize;
        Put(r, kind);
        Put(r + 4, param);
        Put(r + 8, value);
        // The count only grows: setting record 2 and then record 0 leaves it at 3.
        if (Get(App(k) + kvox::app::CounterCount) < i + 1)
            Put(App(k) + kvox::app::CounterCount, i + 1);
    }
};
