#pragma once
// The statistics server's shared memory as the program sees it on Windows
// (#include "win/KVOXSharedMemory.h", link QuorvaneOsd). Every call opens the named mapping with
// full access, maps all of it, works on it through CKVOXArea (KVOXArea.h, which lists what each
// call returns) and unmaps and closes it again: the server may quit or restart between two calls
// and nothing stays mapped. The foreground window's process and GetTickCount are
// taken per call. Main window thread only; no state besides the mapping name.
#include "osd/KVOXArea.h"

class CKVOXSharedMemory {
public:
    explicit CKVOXSharedMemory(const char* mappingName = kvox::SharedMemoryName) : m_name(mappingName) {}

    DWORD GetServerVersion() const;
    DWORD GetOSDTextCapacity() const;
    float GetForegroundApplicationValue(int kind) const;
    float GetForegroundApplicationFrameTime() const;
    std::string GetForegroundApplicationAPI() const;
    BOOL GetApplicationCounter(DWORD processId, DWORD request, DWORD kind, DWORD param, DWORD& value) const;
    BOOL IsServerReady(BOOL* trailingWord) const;
    int GetApplications(std::vector<KVOXApplicationInfo>* list) const;

    BOOL PublishOSDText(const char* text) const;
    DWORD ReleaseOSDSlots() const;
    DWORD PutEmbeddedGraph(DWORD offset, const float* samples, DWORD count, int width, int height, int margin,
                           float minimum, float maximum, DWORD flags) const;

private:
    template <class R, class F> R WithArea(R absent, F work) const;

    std::string m_name;
};
