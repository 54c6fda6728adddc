#pragma once
// Main window state that needs no window: GPU button pages and names, profile slot buttons with
// save mode and lock, keyboard command decoding and the value texts of the sliders.
#include "tuning/Tuner.h"

#include <string>

constexpr int QV_MAX_GPU_BUTTONS = 8;
constexpr int QV_GPUS_PER_PAGE = 4;
constexpr int QV_PROFILE_SLOTS = 10; // slots 1..9 and 0 (the tenth, "Profile0")

// ---- GPU buttons -----------------------------------------------------------------------------

struct QUORVANE_BUTTON_STATE {
    bool visible = false;
    bool enabled = false;
    bool pressed = false;
};

struct QUORVANE_GPU_BUTTONS {
    QUORVANE_BUTTON_STATE gpu[QV_MAX_GPU_BUTTONS];
    bool syncLit[QV_MAX_GPU_BUTTONS] = {};
    bool nameEnabled[QV_MAX_GPU_BUTTONS] = {};
    QUORVANE_BUTTON_STATE page;
    int currentPage = 0;
};

// isSimilar(i) tells whether GPU i is similar to the selected one.
template <class IsSimilar>
QUORVANE_GPU_BUTTONS QvLayoutGpuButtons(int gpuCount, int selected, int page, bool sync, bool hasSimilar,
                                        IsSimilar isSimilar) {
    QUORVANE_GPU_BUTTONS b;
    b.currentPage = (gpuCount > QV_GPUS_PER_PAGE && page == 1) ? 1 : 0;
    b.page.visible = b.page.enabled = gpuCount > QV_GPUS_PER_PAGE;
    b.page.pressed = b.currentPage == 1;
    for (int i = 0; i < QV_MAX_GPU_BUTTONS; i++) {
        bool present = i < gpuCount;
        bool onPage = i / QV_GPUS_PER_PAGE == b.currentPage;
        b.gpu[i].visible = b.gpu[i].enabled = present && onPage;
        b.gpu[i].pressed = i == selected;
        b.syncLit[i] = present && sync && gpuCount >= 2 && hasSimilar && isSimilar(i);
        b.nameEnabled[i] = i == selected;
    }
    return b;
}

// The short name on a GPU button: vendor and marketing words removed; empty gives a vendor name
// from the PCI vendor id, longer than 10 characters gives the core family.
std::string QvShortenGpuName(const std::string& description, DWORD vendorId, const std::string& coreFamily);

// PCI vendor id from a hardware string "VEN_xxxx&...", 0 when absent.
DWORD QvVendorIdFromHardwareString(const std::string& hardwareString);

// ---- profile slots ---------------------------------------------------------------------------

// Slot numbers follow the section names: 1..9 and 0 for the tenth slot ("Profile0").
inline int QvSlotButtonIndex(int slot) {
    return slot == 0 ? 9 : slot - 1;
}
inline int QvSlotFromButtonIndex(int index) {
    return index == 9 ? 0 : index + 1;
}
std::string QvProfileSectionName(int slot);

enum QUORVANE_SLOT_ACTION { QV_SLOT_NONE, QV_SLOT_LOAD, QV_SLOT_SAVE };

class CQuorvaneProfileSlots {
public:
    bool IsSaveMode() const { return m_saveMode; }
    bool IsLocked() const { return m_locked; }
    int GetCurrentSlot() const { return m_currentSlot; }
    void SetCurrentSlot(int slot) { m_currentSlot = slot; }

    // "BUTTON_SAVE": arms (or disarms) save mode; nothing while locked.
    void OnSaveButton() {
        if (!m_locked)
            m_saveMode = !m_saveMode;
    }
    void CancelSave() { m_saveMode = false; }
    void SetLocked(bool locked) {
        m_locked = locked;
        if (locked)
            m_saveMode = false;
    }
    // A slot button: saves when save mode is armed (and disarms it), else loads.
    QUORVANE_SLOT_ACTION OnSlotButton(int slot) {
        if (m_saveMode) {
            m_saveMode = false;
            return QV_SLOT_SAVE;
        }
        m_currentSlot = slot;
        return QV_SLOT_LOAD;
    }

    // Button states; hasContents(slot) tells whether a slot holds a saved profile.
    template <class HasContents>
    void Layout(int gpuCount, HasContents hasContents, QUORVANE_BUTTON_STATE slots[QV_PROFILE_SLOTS],
                QUORVANE_BUTTON_STATE& save, QUORVANE_BUTTON_STATE& startup, QUORVANE_BUTTON_STATE& lock) const {
        for (int i = 0; i < QV_PROFILE_SLOTS; i++) {
            int slot = QvSlotFromButtonIndex(i);
            slots[i].visible = true;
            // In save mode every slot is a target, saved or not.
            slots[i].enabled = gpuCount > 0 && (m_saveMode || hasContents(slot));
            slots[i].pressed = slot == m_currentSlot;
        }
        save.visible = startup.visible = lock.visible = true;
        save.enabled = startup.enabled = gpuCount > 0 && !m_locked;
        save.pressed = m_saveMode;
        lock.enabled = gpuCount > 0;
        lock.pressed = m_locked;
        startup.pressed = false;
    }

private:
    bool m_saveMode = false;
    bool m_locked = false;
    int m_currentSlot = -1;
};

// ---- keyboard commands -----------------------------------------------------------------------

enum QUORVANE_KEY_COMMAND {
    QV_KEY_NONE,
    QV_KEY_LOAD_SLOT,
    QV_KEY_SAVE_SLOT,
    QV_KEY_CANCEL_SAVE,
    QV_KEY_AUTO_PROFILES,
    QV_KEY_DEFAULTS,
    QV_KEY_EXTERNAL_APP,
    QV_KEY_VF_EDITOR,
    QV_KEY_NEXT_FAN,
    QV_KEY_INFO,
    QV_KEY_TOGGLE_LOCK,
    QV_KEY_SETTINGS,
    QV_KEY_CAPTURE_VOLTAGE_DEFAULTS,
    QV_KEY_REFRESH,
};

// vk is a virtual key code; slot receives the digit for the slot commands.
QUORVANE_KEY_COMMAND QvDecodeMainWndKey(UINT vk, bool ctrl, bool alt, bool shift, bool tenSlots, int& slot);

// ---- value texts -----------------------------------------------------------------------------

// The slider text of a control in user units: MHz, mV (or "Auto"), %, degrees Celsius. Without
// the unit when the skin shows it beside the text (QvControlUnit gives it).
std::string QvFormatControlValue(QUORVANE_CONTROL_ID id, const QUORVANE_CONTROL_DESC& c, bool withUnit = true);
const char* QvControlUnit(QUORVANE_CONTROL_ID id, const QUORVANE_CONTROL_DESC& c);
std::string QvFormatFanSpeed(const QUORVANE_FAN_DESC& f, bool withUnit = true);
