#pragma once
// Builds a settings page's controls in rows and binds them to the settings table. A bound field
// loads its value when bound, validates what was typed (the reason is shown in red next to the
// field) and writes only when its value differs from the stored one, so an untouched page never
// writes and nothing invalid reaches the settings file.
#include <windows.h>

#include "settings/Settings.h"

#include <functional>
#include <string>
#include <vector>

// A field's error text is shown in a static control with this id offset (field id + base), so
// that tests and accessibility tools find it; page control ids stay below it.
constexpr int QV_SETTINGS_ERROR_ID_BASE = 0x4000;

class CSettingsForm {
public:
    // Returns "" when the text is acceptable, else the message shown next to the field.
    typedef std::function<std::string(const std::string& text)> QV_FIELD_CHECK;

    CSettingsForm() = default;
    ~CSettingsForm();
    CSettingsForm(const CSettingsForm&) = delete;
    CSettingsForm& operator=(const CSettingsForm&) = delete;

    void Init(HWND hPage);
    HWND GetHwnd() const { return m_hPage; }
    HFONT GetFont() const { return m_hFont; }
    HFONT GetBoldFont() const { return m_hBold; }
    int Du(int dialogUnitsX) const;  // horizontal dialog units to pixels
    int DuY(int dialogUnitsY) const; // vertical dialog units to pixels

    // ---- layout: rows from the top of the current column; a label column, then the field ----
    void SetColumn(int xDu, int widthDu, int labelWidthDu = 90); // also restarts at the top
    void MoveTo(int yDu) { m_y = yDu; }
    int GetRow() const { return m_y; }
    void Gap(int du = 4) { m_y += du; }
    void Heading(const char* text);
    HWND AddLabel(const char* text, int heightDu = 10);
    HWND AddCheck(int id, const char* text);
    // suffix: units text after the field ("ms", "%").
    HWND AddEdit(int id, const char* label, int widthDu = 50, DWORD style = 0, const char* suffix = nullptr);
    HWND AddCombo(int id, const char* label, const std::vector<std::string>& items, int widthDu = 100);
    HWND AddButton(int id, const char* text, int widthDu = 70);
    // Any other control (list views, custom controls) spanning the column, heightDu tall.
    HWND AddControl(const char* className, int id, DWORD style, DWORD exStyle, int heightDu,
                    const char* label = nullptr, int widthDu = -1);
    // Places a control at an explicit position (dialog units) without moving the row.
    HWND Place(const char* className, int id, const char* text, DWORD style, int xDu, int yDu, int wDu, int hDu,
               DWORD exStyle = 0);

    // ---- bindings to the settings table; flags are what Apply reports when the field is written ----
    void BindCheck(int id, QvSetting setting, DWORD flags, int mask = 1, bool inverted = false);
    void BindInt(int id, QvSetting setting, DWORD flags, int minValue, int maxValue);
    void BindText(int id, QvSetting setting, DWORD flags, QV_FIELD_CHECK check = {});
    // Combo box: item i stands for values[i]; a stored value not in the list selects nothing and is
    // kept unless the user picks another.
    void BindChoice(int id, QvSetting setting, DWORD flags, const std::vector<int>& values);
    // A hotkey recorder field (CHotkeyEdit) for hotkey action id.
    void BindHotkey(int id, int hotkeyId, DWORD flags);

    // Checks every bound field (and shows every message); FALSE focuses the first bad field.
    BOOL Validate();
    // Writes the bound fields whose value changed; returns the union of their flags.
    DWORD Apply();
    // Whether any bound field differs from its stored value.
    BOOL IsChanged() const;

    // Where field id shows its error, when beside or under the field would cover another column:
    // PlaceError at an explicit place (dialog units), AddErrorRow on a row of its own under the
    // current row of the column. Call before the field is first validated.
    void PlaceError(int id, int xDu, int yDu, int wDu, int hDu = 10);
    void AddErrorRow(int id);

    void SetError(int id, const std::string& text);
    void ClearError(int id);
    BOOL IsErrorLabel(HWND hWnd) const;
    BOOL IsHeadingLabel(HWND hWnd) const;

    std::string GetText(int id) const;
    void SetText(int id, const std::string& text);
    BOOL IsChecked(int id) const;
    void SetChecked(int id, BOOL checked);
    int GetChoice(int id) const; // selected combo index, -1 for none
    void SetChoice(int id, int index);
    HWND Item(int id) const { return GetDlgItem(m_hPage, id); }

private:
    enum BIND_KIND { BIND_CHECK, BIND_INT, BIND_TEXT, BIND_CHOICE, BIND_HOTKEY };
    struct BINDING {
        BIND_KIND kind;
        int id;
        QvSetting setting;
        DWORD flags;
        int a, b; // check: mask, inverted; int: min, max
        std::vector<int> values;
        QV_FIELD_CHECK check;
        int hotkeyId;
    };
    struct ERROR_LABEL {
        int id;
        HWND hLabel;
    };

    std::string CheckBinding(const BINDING& b) const;
    std::string FieldValue(const BINDING& b) const;  // the text to store, as the table writes it
    std::string StoredValue(const BINDING& b) const; // the stored text, normalised the same way
    HWND Create(const char* className, int id, const char* text, DWORD style, DWORD exStyle, int xDu, int yDu, int wDu,
                int hDu);
    void RowLabel(const char* label, int heightDu);
    void RepaintBehind(HWND hLabel) const;

    HWND m_hPage = nullptr;
    HFONT m_hFont = nullptr;
    HFONT m_hBold = nullptr;
    int m_x = 7, m_width = 300, m_labelWidth = 90, m_y = 7;
    std::vector<BINDING> m_bindings;
    std::vector<ERROR_LABEL> m_errors;
    std::vector<HWND> m_headings;
};
