#pragma once
// The cycle's OSD step: compose the text, put the time in front when wanted, publish it into the
// program's slot, and release the slot when the OSD stops. Portable over a target that is either
// an area in memory or the named mapping (win/OSDSharedMemoryTarget.h).
#include "osd/OSDComposer.h"

class CQuorvaneOSDTarget : public CQuorvaneOSDServer {
public:
    virtual BOOL PublishOSDText(const char* text) = 0;
    virtual DWORD ReleaseOSDSlots() = 0;
};

class CQuorvaneOSDPublisher {
public:
    explicit CQuorvaneOSDPublisher(CQuorvaneOSDComposer& composer) : m_composer(composer) {}

    // One cycle's OSD. bShowTime: "ShowOSDTime". Returns the overflow flag: text was dropped, or
    // the time prefix did not fit and was left out.
    BOOL Update(const std::vector<OSD_SOURCE>& sources, CQuorvaneOSDTarget& target, BOOL bShowTime);
    // The OSD stopped (or the program ends): clear the slot once if anything was published.
    void Release(CQuorvaneOSDTarget& target);
    BOOL HasPublished() const { return m_bPublished; }

private:
    CQuorvaneOSDComposer& m_composer;
    BOOL m_bPublished = FALSE;
};
