#include "osd/win/KVOXSharedMemory.h"

#include "win/NamedSharedBlock.h"

namespace {
DWORD ForegroundProcessId() {
    DWORD pid = 0;
    if (HWND wnd = GetForegroundWindow())
        GetWindowThreadProcessId(wnd, &pid);
    return pid;
}
} // namespace

// Opens, maps and sizes the area, runs work on it, and lets the owners unmap and close. Without an
// area (or when it cannot be mapped) work still runs on an empty span, so that every call gives
// the same empty result as a malformed header.
template <class R, class F> R CKVOXSharedMemory::WithArea(R, F work) const {
    // The whole mapping: its real size is the view's region (rounded up to a page, all readable).
    CNamedSharedBlock block;
    block.Open(m_name.c_str());
    CKVOXArea area(block.GetView(), block.GetSize(), ForegroundProcessId(), GetTickCount());
    return work(area);
}

DWORD CKVOXSharedMemory::GetServerVersion() const {
    return WithArea(DWORD(0), [](CKVOXArea& a) { return a.GetServerVersion(); });
}
DWORD CKVOXSharedMemory::GetOSDTextCapacity() const {
    return WithArea(DWORD(0), [](CKVOXArea& a) { return a.GetOSDTextCapacity(); });
}
float CKVOXSharedMemory::GetForegroundApplicationValue(int kind) const {
    return WithArea(kvox::NoValue, [&](CKVOXArea& a) { return a.GetForegroundApplicationValue(kind); });
}
float CKVOXSharedMemory::GetForegroundApplicationFrameTime() const {
    return WithArea(kvox::NoValue, [](CKVOXArea& a) { return a.GetForegroundApplicationFrameTime(); });
}
std::string CKVOXSharedMemory::GetForegroundApplicationAPI() const {
    return WithArea(std::string(), [](CKVOXArea& a) { return a.GetForegroundApplicationAPI(); });
}
BOOL CKVOXSharedMemory::GetApplicationCounter(DWORD processId, DWORD request, DWORD kind, DWORD param,
                                              DWORD& value) const {
    return WithArea(BOOL(FALSE),
                    [&](CKVOXArea& a) { return a.GetApplicationCounter(processId, request, kind, param, value); });
}
BOOL CKVOXSharedMemory::IsServerReady(BOOL* trailingWord) const {
    return WithArea(BOOL(FALSE), [&](CKVOXArea& a) { return a.IsServerReady(trailingWord); });
}
int CKVOXSharedMemory::GetApplications(std::vector<KVOXApplicationInfo>* list) const {
    return WithArea(-1, [&](CKVOXArea& a) { return a.GetApplications(list); });
}
BOOL CKVOXSharedMemory::PublishOSDText(const char* text) const {
    return WithArea(BOOL(FALSE), [&](CKVOXArea& a) { return a.PublishOSDText(text); });
}
DWORD CKVOXSharedMemory::ReleaseOSDSlots() const {
    return WithArea(DWORD(0), [](CKVOXArea& a) { return a.ReleaseOSDSlots(); });
}
DWORD CKVOXSharedMemory::PutEmbeddedGraph(DWORD offset, const float* samples, DWORD count, int width, int height,
                                          int margin, float minimum, float maximum, DWORD flags) const {
    return WithArea(DWORD(0), [&](CKVOXArea& a) {
        return a.PutEmbeddedGraph(offset, samples, count, width, height, margin, minimum, maximum, flags);
    });
}
