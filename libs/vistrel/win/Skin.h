#pragma once
#include "../VistrelApi.h"
#include "../core/SkinData.h"
#include "DIB.h"

#include <windows.h>

// "No colour" (transparent), as the common controls define it.
#ifndef CLR_NONE
#define CLR_NONE 0xFFFFFFFFL
#endif

// Control types of a skin section's "Type" parameter.
enum SKIN_CONTROL_TYPE {
    SKIN_CONTROL_UNKNOWN = 0,
    SKIN_CONTROL_WINDOW,           // "Window": a window description (WND_MAIN, ...)
    SKIN_CONTROL_SLIDER,           // "Slider"
    SKIN_CONTROL_TEXT,             // "Text"
    SKIN_CONTROL_BUTTON,           // "Button"
    SKIN_CONTROL_INDICATOR,        // "Indicator"
    SKIN_CONTROL_INDICATOR_SOURCE, // "IndicatorSource" (not drawn; feeds indicators)
    SKIN_CONTROL_SITE,             // "Site": a panel; controls naming it are placed inside it
    SKIN_CONTROL_PLACEHOLDER,      // "Placeholder": a rectangle where the program embeds a window
    SKIN_CONTROL_IMAGE,            // "Image": decoration
};

// A control description as the skin gives it. Text members point into the loaded skin and stay
// valid until the skin is unloaded.
struct VISTREL_API SKIN_CONTROL_DESC {
    const char* lpName;
    const char* lpWindow; // owning window description ("WND_MAIN")
    const char* lpSite;   // site the rectangle is relative to, or ""
    DWORD dwType;         // SKIN_CONTROL_TYPE
    RECT rcSkin;          // in skin units, relative to the site (or the window)
    const CSkinSection* pSection;

    const char* GetParam(const char* key, const char* def = "") const;
    int GetIntParam(const char* key, int def) const;
};

// The loaded skin. One per process is typical; windows keep a pointer to it.
class VISTREL_API CSkin {
public:
    CSkin();
    ~CSkin();

    // Folder that relative skin names are resolved in (normally the installation's "\Skins").
    void SetPath(LPCSTR lpPath);
    LPCSTR GetPath() const;
    // Owner window for the engine (the main window); informational.
    void SetWnd(HWND hWnd);
    HWND GetWnd() const;

    // Loads a compiled (".usf") or source (".uxf") skin; relative names go through SetPath.
    // FALSE: missing, unreadable, damaged or not a skin. A recognised skin of another format
    // version loads, but IsSupportedFormat then answers FALSE.
    BOOL Load(LPCSTR lpFile);
    BOOL IsSupportedFormat() const;
    BOOL IsLoaded() const;
    LPCSTR GetFileName() const; // full path of the loaded skin
    void Uninit();

    // Compiles the source lpFile (".uxf" added when it has no extension) into the ".usf" beside it.
    // dwMode: SKIN_COMPILE_OVERWRITE, SKIN_COMPILE_STRICT.
    BOOL Compile(LPCSTR lpFile, DWORD dwMode);
    // Writes the loaded skin as source: the loaded path with ".uxf", images into the folder of the
    // same name. dwFlags: SKIN_DECOMPILE_OVERWRITE.
    BOOL Decompile(DWORD dwFlags);
    // The engine's additional error text of the last failed operation (a file name), or "".
    LPCSTR GetAdditionalError() const;
    // TRUE when the skin has no "Global"/"Password" or lpPassword matches it.
    BOOL CheckPassword(LPCSTR lpPassword) const;

    // Fills the description of a control (or window) section; FALSE when there is none.
    BOOL ReadControlDesc(LPCSTR lpName, SKIN_CONTROL_DESC* pDesc) const;
    // A header parameter ("Global"/"Name", ...), or lpDefault when absent.
    LPCSTR ReadHeaderSectionParam(LPCSTR lpSection, LPCSTR lpKey, LPCSTR lpDefault = "") const;
    // Names of the controls of a window description, in drawing order.
    std::vector<const char*> GetWindowControls(LPCSTR lpWindow) const;
    // A colour by "#RRGGBB", "…h" COLORREF or a name of section [Colors]; lpDefault when unknown.
    COLORREF GetColor(LPCSTR lpValue, COLORREF crDefault) const;

    const CSkinData& GetData() const;
    // Decodes a skin image (PNG or BMP) by name; FALSE when the skin has none of that name.
    BOOL LoadImage(LPCSTR lpName, CDIB* pDIB) const;
    // Identifies the loaded skin's images (a CRC): bitmap caches key their entries with it, so a
    // cache saved with another skin never serves its images.
    DWORD GetImageFingerprint() const { return m_fingerprint; }

    // GDI+ drawing (anti-aliased shapes). On by default; off draws with plain GDI.
    static void EnableGdiPlus(BOOL bEnable);
    static BOOL IsGdiPlusEnabled();

    static DWORD GetControlType(LPCSTR lpTypeName);

private:
    CSkin(const CSkin&) = delete;
    CSkin& operator=(const CSkin&) = delete;
    std::string ResolvePath(LPCSTR lpFile) const;

    CSkinData m_data;
    std::string m_path;
    std::string m_fileName;
    std::string m_error;
    HWND m_hWnd;
    DWORD m_fingerprint;
};
