#include "osd/win/KVOXSharedMemory.h"

#include "win/WinHandles.h"

namespace {
// A writable view from MapViewOfFile (CAutoView hands out read-only bytes).
class CWritableView {
public:
    explicit CWritableView(void* view) : m_view(view) {}
    ~CWritableView() {
        if (m_view)
            UnmapViewOfFile(m_view);
    }
    CWritableView(const CWritableView&) = delete;
    CWritableView& operator=(const CWritableView&) = delete;
    BYTE* Get() const { return static_cast<BYTE*>(m_view); }

private:
    void* m_view;
};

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
    CAutoHandle mapping(OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, m_name.c_str()));
    CWritableView view(mapping.IsValid() ? MapViewOfFile(mapping.Get(), FILE_MAP_ALL_ACCESS, 0, 0, 0) : nullptr);
    size_t size = 0;
    MEMORY_BASIC_INFORMATION mbi;
    // The view's region is the mapping's real size (rounded up to a page, and all of it readable).
    if (view.Get() && VirtualQuery(view.Get(), &mbi, sizeof(mbi)) == sizeof(mbi))
        size = mbi.RegionSize;
    CKVOXArea area(size ? view.Get() : nullptr, size, ForegroundProcessId(), GetTickCount());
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
