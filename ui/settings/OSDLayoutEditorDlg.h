#pragma once
// The OSD layout editor: a modal dialog over one layout copy. The formatting tags are edited as a
// list of typed properties (key, source kind, colour/alignment/size, slot, value), the separators
// and graph keys as text; OK turns the properties back into the layout's keys. Nothing is written
// to the settings here: the OSD page saves the layouts when the settings window is applied.
#include "osd/OSDLayout.h"
#include <windows.h>

class COSDLayoutEditorDlg {
public:
    explicit COSDLayoutEditorDlg(const CQuorvaneOSDLayout& layout) : m_layout(layout) {}
    // TRUE when the user confirmed; the edited layout is then in GetLayout().
    BOOL DoModal(HWND hParent, const char* title);
    const CQuorvaneOSDLayout& GetLayout() const { return m_layout; }

private:
    CQuorvaneOSDLayout m_layout;
};
