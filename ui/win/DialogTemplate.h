#pragma once
// Modal dialogs built in memory (no resource script).
#include <windows.h>

#include <vector>

// A dialog template in memory: header, then items aligned to four bytes, texts in UTF-16 as the
// format requires even for the ANSI dialog functions.
class CDialogTemplate {
public:
    CDialogTemplate(const char* caption, short cx, short cy) {
        DWORD style = DS_MODALFRAME | DS_SETFONT | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU;
        Add(&style, 4);
        DWORD ex = 0;
        Add(&ex, 4);
        m_countAt = m_data.size();
        short header[] = {0, 0, 0, cx, cy};
        Add(header, sizeof(header));
        Word(0); // menu
        Word(0); // class
        Text(caption);
        Word(8);
        Text("MS Shell Dlg");
    }
    void Item(WORD cls, DWORD style, short x, short y, short cx, short cy, WORD id, const char* text) {
        while (m_data.size() % 4)
            m_data.push_back(0);
        style |= WS_CHILD | WS_VISIBLE;
        Add(&style, 4);
        DWORD ex = 0;
        Add(&ex, 4);
        short pos[] = {x, y, cx, cy};
        Add(pos, sizeof(pos));
        Word(id);
        Word(0xFFFF);
        Word(cls);
        Text(text);
        Word(0);
        (*(WORD*)&m_data[m_countAt])++;
    }
    const DLGTEMPLATE* Get() const { return (const DLGTEMPLATE*)m_data.data(); }

private:
    void Add(const void* p, size_t n) { m_data.insert(m_data.end(), (const BYTE*)p, (const BYTE*)p + n); }
    void Word(WORD w) { Add(&w, 2); }
    void Text(const char* s) {
        int n = MultiByteToWideChar(CP_ACP, 0, s, -1, nullptr, 0);
        std::vector<WCHAR> w(n > 0 ? n : 1);
        if (n > 0)
            MultiByteToWideChar(CP_ACP, 0, s, -1, w.data(), n);
        Add(w.data(), w.size() * 2);
    }
    std::vector<BYTE> m_data;
    size_t m_countAt = 0;
};

// The predefined window classes by their atoms, as dialog templates name them.
namespace {
enum : WORD { BUTTON = 0x80, EDIT = 0x81, STATIC = 0x82, COMBOBOX = 0x85 };
}
