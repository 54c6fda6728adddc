#pragma once
// The OSD target on Windows: the named mapping, opened afresh by every call, so a server that
// quits or re-creates its area between two calls is simply found again (or not at all).
#include "osd/OSDPublisher.h"
#include "osd/win/KVOXSharedMemory.h"

class CQuorvaneOSDSharedMemoryTarget : public CQuorvaneOSDTarget {
public:
    explicit CQuorvaneOSDSharedMemoryTarget(const char* mappingName = kvox::SharedMemoryName) : m_memory(mappingName) {}
    DWORD GetServerVersion() override { return m_memory.GetServerVersion(); }
    DWORD GetOSDTextCapacity() override { return m_memory.GetOSDTextCapacity(); }
    DWORD PutEmbeddedGraph(DWORD offset, const float* samples, DWORD count, int width, int height, int margin,
                           float minimum, float maximum, DWORD flags) override {
        return m_memory.PutEmbeddedGraph(offset, samples, count, width, height, margin, minimum, maximum, flags);
    }
    BOOL PublishOSDText(const char* text) override { return m_memory.PublishOSDText(text); }
    DWORD ReleaseOSDSlots() override { return m_memory.ReleaseOSDSlots(); }

private:
    CKVOXSharedMemory m_memory;
};
