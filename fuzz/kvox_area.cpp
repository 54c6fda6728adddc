// The statistics server's shared memory, written by another program. Input: foreground process
// id, tick count, zero padding length (u32 each), then the area's first bytes; the padding lets
// small inputs describe areas with the large entries of newer versions.
#include "osd/KVOXArea.h"

#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 12)
        return 0;
    DWORD fg, tick, pad;
    memcpy(&fg, data, 4);
    memcpy(&tick, data + 4, 4);
    memcpy(&pad, data + 8, 4);
    std::vector<BYTE> area(data + 12, data + size);
    area.resize(area.size() + (pad & 0x7FFFF));

    CKVOXArea a(area.data(), area.size(), fg, tick);
    DWORD v = a.GetServerVersion();
    DWORD cap = a.GetOSDTextCapacity();
    if (cap != 256 && cap != 4096 && cap != 32768)
        __builtin_trap();
    for (int kind = -1; kind <= 6; kind++)
        (void)a.GetForegroundApplicationValue(kind);
    (void)a.GetForegroundApplicationFrameTime();
    (void)a.GetForegroundApplicationAPI();
    DWORD value;
    (void)a.GetApplicationCounter(0, 1000, 1, 0, value);
    (void)a.GetApplicationCounter(fg, 1000, 0x100, tick, value);
    BOOL trailing;
    (void)a.IsServerReady(&trailing);
    std::vector<KVOXApplicationInfo> apps;
    (void)a.GetApplications(&apps);

    std::string text(cap + 16, 'T');
    if (a.PublishOSDText(text.c_str()) && !v)
        __builtin_trap(); // no server takes no text
    const float samples[4] = {1, 2, 3, 4};
    (void)a.PutEmbeddedGraph(tick & 0x3FFFF, samples, 4, 10, -1, 0, 0, 100, 0);
    (void)a.ReleaseOSDSlots();
    return 0;
}
