// The Windows reader against a real named mapping: opened per call, sized by the mapping itself.
#include "osd/win/KVOXSharedMemory.h"
#include "osd/KVOXTestArea.h"
#include "win/WinHandles.h"

#include <gtest/gtest.h>

using namespace kvox;

namespace {
// Creates "KVOXSharedMemoryV2" holding the test area's bytes, as a server would.
struct ServerMapping {
    CAutoHandle mapping;
    BYTE* view = nullptr;
    size_t size;
    // Creates a page-file-backed mapping under SharedMemoryName, the size of the test area, and
    // copies the area in only if both the creation and the view succeeded; the tests assert that
    // view is not null.
    explicit ServerMapping(const KVOXTestArea& t) : size(t.bytes.size()) {
        mapping.Reset(
            CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, (DWORD)size, SharedMemoryName));
        if (mapping.IsValid())
            view = (BYTE*)MapViewOfFile(mapping.Get(), FILE_MAP_ALL_ACCESS, 0, 0, 0);
        if (view)
            memcpy(view, t.bytes.data(), size);
    }
    ~ServerMapping() {
        if (view)
            UnmapViewOfFile(view);
    }
    // Reads 4 bytes at a byte offset through memcpy, so the offset need not be aligned.
    DWORD Get(size_t off) const {
        DWORD v;
        memcpy(&v, view + off, 4);
        return v;
    }
};
} // namespace

// Without a mapping the reader gives version 0 and NoValue, refuses to publish, and returns -1
// applications, yet still reports a text capacity of 32768.
TEST(KVOXSharedMemory, AbsentServer) {
    CKVOXSharedMemory kvox;
    EXPECT_EQ(kvox.GetServerVersion(), 0u);
    EXPECT_EQ(kvox.GetOSDTextCapacity(), 32768u);
    EXPECT_FALSE(kvox.PublishOSDText("nobody listens"));
    EXPECT_EQ(kvox.GetForegroundApplicationValue(KVOX_VALUE_FRAMERATE), NoValue);
    EXPECT_EQ(kvox.GetApplications(nullptr), -1);
}

TEST(KVOXSharedMemory, ReadsAndWritesTheNamedMapping) {
    KVOXTestArea t(V2_20);
    // Application 0 gets process 4711, 75 FPS, the current tick count, and flags that the reader
    // reports as "D3D12".
    t.SetApp(0, 4711, 75.0f, GetTickCount(), 8 | app::FlagX64);
    ServerMapping server(t);
    ASSERT_NE(server.view, nullptr);

    CKVOXSharedMemory kvox;
    EXPECT_EQ(kvox.GetServerVersion(), V2_20);
    EXPECT_EQ(kvox.GetOSDTextCapacity(), 32768u);
    EXPECT_FLOAT_EQ(kvox.GetForegroundApplicationValue(KVOX_VALUE_FRAMERATE), 75.0f);
    EXPECT_EQ(kvox.GetForegroundApplicationAPI(), "D3D12");
    std::vector<KVOXApplicationInfo> apps;
    ASSERT_EQ(kvox.GetApplications(&apps), 1);
    EXPECT_EQ(apps[0].processId, 4711u);

    // Publishing writes the owner name and the text into slot 0 and raises the header's OSDFrame
    // counter to 1.
    ASSERT_TRUE(kvox.PublishOSDText("60 FPS"));
    EXPECT_STREQ((const char*)server.view + t.Slot(0) + osd::Owner, "Quorvane");
    EXPECT_STREQ((const char*)server.view + t.Slot(0) + osd::TextNew, "60 FPS");
    EXPECT_EQ(server.Get(hdr::OSDFrame), 1u);
    EXPECT_EQ(kvox.ReleaseOSDSlots(), 1u);
    // Releasing returns the number of slots freed, here 1, and clears the first byte of the owner
    // name.
    EXPECT_EQ(server.view[t.Slot(0) + osd::Owner], 0);
}

// The server's header claims more than its mapping holds: the real size decides.
TEST(KVOXSharedMemory, HeaderLargerThanTheMapping) {
    KVOXTestArea t(V2_20, 4, 3);
    t.Put(hdr::OSDCount, 40); // 40 slots of 299520 bytes would be 12 MB
    ServerMapping server(t);
    ASSERT_NE(server.view, nullptr);
    CKVOXSharedMemory kvox;
    // The header is checked against the real mapping size, and the area is treated as absent:
    // version 0 and no publishing.
    EXPECT_EQ(kvox.GetServerVersion(), 0u);
    EXPECT_FALSE(kvox.PublishOSDText("x"));
}
