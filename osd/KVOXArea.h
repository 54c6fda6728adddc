#pragma once
// Client side of the statistics server's shared memory, over a byte span that someone else maps.
//
// The server writes the area and may be a different build or a hostile program, so the header is
// read once, checked against the span's real size, and every later offset stays inside it. A
// header that does not add up (foreign signature, arrays or entries beyond the area, entries too
// small for the version's fields) reads as "no server": reads give their empty results and writes
// do nothing. Torn values are tolerated; the caller re-reads every cycle.
//
// API for monitoring code (Windows callers use CKVOXSharedMemory in win/, which opens the named
// mapping per call and forwards here with the foreground process and tick count filled in):
//   GetServerVersion()                   version word (major << 16 | minor), 0 = no server
//   GetOSDTextCapacity()                 bytes of the OSD text field incl. terminator (256/4096/32768)
//   GetForegroundApplicationValue(kind)  KVOX_VALUE_* below; kvox::NoValue when there is no value
//   GetForegroundApplicationFrameTime()  ms of the last frame, 0 when no new frame, or kvox::NoValue
//   GetForegroundApplicationAPI()        "D3D11", "VULKAN", ... or ""
//   GetApplicationCounter(pid, request, kind, param, value)  TRUE and value when found
//   IsServerReady(trailingWord)          TRUE when a 2.9+ server is there; trailingWord = its flag
//   GetApplications(list)                -1 no server, 0 no running application, 1 some
//   PublishOSDText(text), ReleaseOSDSlots(), PutEmbeddedGraph(...)   OSD slot owned by "Quorvane"
#include "osd/KVOXLayout.h"

#include <cstddef>
#include <string>
#include <vector>

enum KVOXValueKind {
    KVOX_VALUE_FRAMERATE = 0,
    KVOX_VALUE_FRAMERATE_MIN = 1,
    KVOX_VALUE_FRAMERATE_AVG = 2,
    KVOX_VALUE_FRAMERATE_MAX = 3,
    KVOX_VALUE_FRAMERATE_1PERCENT_LOW = 4,
    KVOX_VALUE_FRAMERATE_01PERCENT_LOW = 5,
};

struct KVOXApplicationInfo {
    DWORD processId = 0;
    std::string path; // executable path as the server wrote it
    DWORD flags = 0;  // raw flags word; decode with kvox::ApiShortNameFromFlags and the version
};

class CKVOXArea {
public:
    // area/size: the mapped bytes and the mapping's real size (null or 0: no server).
    // foregroundProcessId: process of the foreground window, 0 when none. tickCount: now, in the
    // server's clock (GetTickCount).
    CKVOXArea(BYTE* area, size_t size, DWORD foregroundProcessId = 0, DWORD tickCount = 0);

    bool IsValid() const { return m_valid; }

    DWORD GetServerVersion() const { return m_valid ? m_version : 0; }
    DWORD GetOSDTextCapacity() const { return kvox::OSDTextSize(GetServerVersion()); }

    float GetForegroundApplicationValue(int kind) const;
    // Clears the chosen entry's updated flag, so each frame time is reported once.
    float GetForegroundApplicationFrameTime();
    std::string GetForegroundApplicationAPI() const;
    // processId 0: the server's foreground entry. When the entry is not collecting yet, asks it to
    // (writes request) and reports nothing found. value is 0xFFFFFFFF when nothing is found.
    BOOL GetApplicationCounter(DWORD processId, DWORD request, DWORD kind, DWORD param, DWORD& value);
    BOOL IsServerReady(BOOL* trailingWord) const;
    int GetApplications(std::vector<KVOXApplicationInfo>* list) const;

    // Claims the first free slot if the program owns none; a full table drops the text. Text
    // longer than the slot's field is cut. TRUE when written.
    BOOL PublishOSDText(const char* text);
    // Clears every slot the program owns; returns how many.
    DWORD ReleaseOSDSlots();
    // Writes a graph object at offset of the owned slot's object buffer (height -1 = the server's
    // choice). Returns the object's size, 0 when it does not fit or no slot is owned.
    DWORD PutEmbeddedGraph(DWORD offset, const float* samples, DWORD count, int width, int height, int margin,
                           float minimum, float maximum, DWORD flags);

private:
    DWORD Read(size_t off) const;
    void Write(size_t off, DWORD value);
    size_t AppEntry(DWORD k) const { return m_appOffset + (size_t)k * m_appSize; }
    size_t OSDEntry(DWORD k) const { return m_osdOffset + (size_t)k * m_osdSize; }
    bool IsOwned(size_t entry) const;
    long FindOwnedSlot() const;
    template <class HasValue> long ChooseForegroundEntry(HasValue hasValue) const;
    float FramerateValue(size_t entry, int kind) const;
    void BumpOSDFrame();

    BYTE* m_area;
    size_t m_size;
    DWORD m_foregroundPid;
    DWORD m_tick;
    bool m_valid = false;
    DWORD m_version = 0;
    size_t m_appOffset = 0, m_appSize = 0;
    DWORD m_appCount = 0;
    size_t m_osdOffset = 0, m_osdSize = 0;
    DWORD m_osdCount = 0;
};
