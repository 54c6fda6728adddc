#pragma once
// The composer's view of a server area that is already mapped (tests, fuzzing, benchmarks, and the
// Windows edge, which maps the area per call).
#include "osd/KVOXArea.h"
#include "osd/OSDPublisher.h"

class CQuorvaneOSDServerArea : public CQuorvaneOSDTarget {
public:
    explicit CQuorvaneOSDServerArea(CKVOXArea& area) : m_area(area) {}
    DWORD GetServerVersion() override { return m_area.GetServerVersion(); }
    DWORD GetOSDTextCapacity() override { return m_area.GetOSDTextCapacity(); }
    DWORD PutEmbeddedGraph(DWORD offset, const float* samples, DWORD count, int width, int height, int margin,
                           float minimum, float maximum, DWORD flags) override {
        return m_area.PutEmbeddedGraph(offset, samples, count, width, height, margin, minimum, maximum, flags);
    }

    BOOL PublishOSDText(const char* text) override { return m_area.PublishOSDText(text); }
    DWORD ReleaseOSDSlots() override { return m_area.ReleaseOSDSlots(); }

private:
    CKVOXArea& m_area;
};
