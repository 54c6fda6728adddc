/*
 * Each cycle composes the OSD text, puts the time in front of it when the composer has not already
 * placed it, and publishes the result. Release clears the slot only after something was published,
 * so repeated stops reach the server once.
 */
#include "osd/OSDPublisher.h"

BOOL CQuorvaneOSDPublisher::Update(const std::vector<OSD_SOURCE>& sources, CQuorvaneOSDTarget& target, BOOL bShowTime) {
    BOOL overflow = FALSE, timePlaced = FALSE;
    std::string text = m_composer.ComposeOSDText(sources, target, overflow, timePlaced);
    std::string prefix;
    if (bShowTime && !timePlaced) {
        prefix = m_composer.ExpandTextVariables("%Time%", nullptr, FALSE);
        if (!text.empty())
            prefix += "\n\n";
    }
    // If the time and the text together reach the capacity, the time is left out instead of the
    // text, and overflow is reported.
    if (prefix.size() + text.size() < target.GetOSDTextCapacity()) {
        text = prefix + text;
    } else {
        overflow = TRUE;
    }
    // The slot takes whatever fits; an oversized text never runs past it.
    target.PublishOSDText(text.c_str());
    m_bPublished = TRUE;
    return overflow;
}

void CQuorvaneOSDPublisher::Release(CQuorvaneOSDTarget& target) {
    if (!m_bPublished)
        return;
    m_bPublished = FALSE;
    target.ReleaseOSDSlots();
}
