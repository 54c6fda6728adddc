#pragma once
#include <map>
#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

// Texts by string-table number. English is compiled in; a language pack overrides any subset.
//
// A language pack is the folder <localization folder>\<Language>\ holding "Language.lng", an
// INI-like text file:
//   [Strings]            number=text        ("\n", "\t", "\\" escapes)
//   [Dialog <id>]        Caption=text, <control id>=text
//   [Menu <id>]          <command id>=text
//   [Tooltips]           <control id>=text
//   [Texts]              English text=text (texts that have no number: plug-ins' own)
// plus translated copies of installation files at the same relative paths (for example
// Messages\Intro.txt), which GetResourceFilePath prefers.
class CLocalizationManager {
public:
    // Debug flag: prefix every text with its number ("[4] ...") so that translators find it.
    static const unsigned int DEBUG_SHOW_NUMBERS = 0x1;

    typedef void* (*ALLOCATE_LOCALIZED_TOOLTIP)(void* lpContext);

    CLocalizationManager();

    // Back to English, then loads the pack named lpLanguage (empty or "English": none). Returns
    // non-zero when the requested language is active.
    int Init(const char* lpLanguage, const char* lpFolder, unsigned int dwDebugFlags);

    // Text of a string-table number (the pack's when it has one); empty when the number is unknown.
    std::string LoadStringA(unsigned int nID) const;
    // Text by its English wording, for callers that know no number (plug-ins, their dialogs): the
    // pack's "[Texts]" entry, else the pack's text of the numbered string with that English
    // text; the text itself when the pack translates neither.
    std::string LoadStringA(const std::string& english) const;

    // The translated copy of an installation file when the active pack has one, else lpPath.
    // lpPath is a full path below the installation folder (the localization folder's parent).
    std::string GetResourceFilePath(const char* lpPath) const;

    // Non-zero when lpLanguage is English or names a readable pack in the folder.
    int IsLanguageAvailable(const char* lpLanguage) const;

    // Compares the pack lpLanguage with the compiled-in texts. Returns the number of problems
    // (missing texts, numbers the program does not know, printf conversions that differ) with one
    // line each in report, or -1 when the pack cannot be read.
    int Compare(const char* lpLanguage, std::string& report) const;

    // Text of a dialog control, menu command or tooltip from the pack; empty when it has none.
    std::string GetDialogText(unsigned int dialogID, const char* lpKey) const;
    std::string GetMenuText(unsigned int menuID, unsigned int commandID) const;
    std::string GetTooltipText(unsigned int controlID) const;

    const std::string& GetLanguage() const { return m_language; }
    const std::string& GetFolder() const { return m_folder; }
    unsigned int GetDebugFlags() const { return m_debugFlags; }

    void SetAllocateLocalizedTooltip(ALLOCATE_LOCALIZED_TOOLTIP fn) { m_allocateTooltip = fn; }
    ALLOCATE_LOCALIZED_TOOLTIP GetAllocateLocalizedTooltip() const { return m_allocateTooltip; }

    // A language name is a single folder name: no separators, no "..", not empty.
    static bool IsValidLanguageName(const char* lpLanguage);

    // printf conversions of a text in order ("%s", "%d", "%04x", ...); "%%" is not one.
    static std::string GetFormatSignature(const std::string& text);

#ifdef _WIN32
    // DPI awareness of the process (late-bound: missing on old systems).
    static void SetDpiAware(int bDpiAware);
    // Replaces the caption and control texts of a dialog that the pack translates.
    void LocalizeDialog(HWND hDlg, unsigned int dialogID) const;
    // Replaces the texts of the menu commands that the pack translates (recursing into popups).
    void LocalizeMenu(HMENU hMenu, unsigned int menuID) const;
    // Replaces the texts of a window and its descendants by their translations by English
    // wording (edit controls keep their contents).
    void Localize(HWND hWnd) const;
#endif

private:
    typedef std::map<std::string, std::map<std::string, std::string>> SECTIONS;
    static bool ReadPack(const std::string& path, SECTIONS& sections);
    std::string PackPath(const char* lpLanguage) const;

    std::string m_language;
    std::string m_folder;
    unsigned int m_debugFlags = 0;
    SECTIONS m_pack;
    ALLOCATE_LOCALIZED_TOOLTIP m_allocateTooltip = nullptr;
};

// The English texts compiled into the program, sorted by number.
struct LOCALIZED_STRING_DESC {
    unsigned int id;
    const char* text;
};
const LOCALIZED_STRING_DESC* GetEnglishStrings(unsigned int* pCount);

extern CLocalizationManager g_localizationManager;
