#pragma once
#include "../VistrelApi.h"
#include "../core/SliderModel.h"
#include "Skin.h"

#include <string>
#include <windows.h>

class CSkinnedWnd;
class CSkinCanvas;

// Notifications a control sends to its window (CSkinnedWnd::OnControlNotify).
enum SKIN_NOTIFY {
    SKIN_NOTIFY_CLICK = 1,    // button released over itself (after a checkbox toggled its state)
    SKIN_NOTIFY_RCLICK,       // right button released over a control
    SKIN_NOTIFY_POS_CHANGING, // slider dragged (sent for every position during the drag)
    SKIN_NOTIFY_POS_CHANGED,  // slider settled: drag ended, wheel or key
    SKIN_NOTIFY_TEXT_EDITED,  // text edit committed with Enter or by leaving the edit box
    SKIN_NOTIFY_DBLCLICK,     // double click on a text or button
};

// Base of every skinned control: a rectangle of the window drawn by the window, not a child
// window. Geometry is in skin units; the window scales it.
class VISTREL_API CSkinnedControl {
public:
    CSkinnedControl();
    virtual ~CSkinnedControl();
    CSkinnedControl(const CSkinnedControl&) = delete;
    CSkinnedControl& operator=(const CSkinnedControl&) = delete;

    // Takes the description from the skin (called by the window that builds the control).
    virtual BOOL Init(CSkinnedWnd* pWnd, const SKIN_CONTROL_DESC& desc);

    LPCSTR GetName() const { return m_name.c_str(); }
    DWORD GetType() const { return m_dwType; }
    CSkinnedWnd* GetWnd() const { return m_pWnd; }
    LPCSTR GetSiteName() const { return m_site.c_str(); }

    // Rectangle in skin units relative to the window (the site's offset applied) and in client pixels.
    RECT GetSkinRect() const;
    RECT GetClientRect() const;
    void SetSkinRect(const RECT& rc); // relative to the site, like the skin's "Rect"

    // A control is drawn and takes input only when it and its site are visible; disabled controls
    // are drawn dimmed and take no input.
    void Show(BOOL bShow);
    BOOL IsVisible() const;
    void Enable(BOOL bEnable);
    BOOL IsEnabled() const;

    // A parameter of the control's skin section.
    LPCSTR GetParam(LPCSTR lpKey, LPCSTR lpDefault = "") const;
    int GetIntParam(LPCSTR lpKey, int nDefault) const;
    LPCSTR GetTooltip() const;
    // A longer explanation shown below the tooltip while the window shows hints.
    LPCSTR GetHint() const;

    DWORD_PTR GetUserData() const { return m_userData; }
    void SetUserData(DWORD_PTR data) { m_userData = data; }

    void Redraw();

    // Input and drawing, called by the window. Points are in skin units relative to the window.
    virtual void Draw(CSkinCanvas& canvas) = 0;
    virtual BOOL WantsFocus() const { return FALSE; }
    virtual void OnLButtonDown(POINT /*pt*/) {}
    virtual void OnMouseMove(POINT /*pt*/, BOOL /*bCaptured*/) {}
    virtual void OnLButtonUp(POINT /*pt*/) {}
    virtual void OnLButtonDblClk(POINT /*pt*/);
    virtual void OnRButtonUp(POINT /*pt*/);
    virtual BOOL OnMouseWheel(int /*delta*/) { return FALSE; }
    virtual BOOL OnKeyDown(UINT /*vk*/) { return FALSE; }
    virtual void OnMouseEnter();
    virtual void OnMouseLeave();
    virtual void OnFocus(BOOL /*bFocus*/) {}

    BOOL IsHot() const { return m_bHot; }

protected:
    void Notify(UINT uCode);

    CSkinnedWnd* m_pWnd;
    const CSkinSection* m_pSection;
    std::string m_name;
    std::string m_site;
    DWORD m_dwType;
    RECT m_rcSkin; // relative to the site
    BOOL m_bVisible;
    BOOL m_bEnabled;
    BOOL m_bHot;
    DWORD_PTR m_userData;
};

// A horizontal (or, with Orientation=Vertical, vertical) slider: drag the thumb or click the track,
// wheel and arrow keys move by the step, Page Up/Down by the page, Home/End to the ends.
class VISTREL_API CSkinnedSlider : public CSkinnedControl {
public:
    CSkinnedSlider();
    BOOL Init(CSkinnedWnd* pWnd, const SKIN_CONTROL_DESC& desc) override;

    void SetRange(int nMin, int nMax, BOOL bRedraw = TRUE);
    void GetRange(int* pMin, int* pMax) const;
    void SetPos(int nPos, BOOL bRedraw = TRUE); // no notification
    int GetPos() const;
    void SetStep(int nStep) { m_model.SetStep(nStep); }
    void SetPage(int nPage) { m_model.SetPage(nPage); }
    // A marker drawn on the track (the default value); INT_MIN removes it.
    void SetMarker(int nPos);
    const CSliderModel& GetModel() const { return m_model; }
    BOOL IsDragging() const { return m_bDragging; }

    void Draw(CSkinCanvas& canvas) override;
    BOOL WantsFocus() const override { return TRUE; }
    void OnLButtonDown(POINT pt) override;
    void OnMouseMove(POINT pt, BOOL bCaptured) override;
    void OnLButtonUp(POINT pt) override;
    BOOL OnMouseWheel(int delta) override;
    BOOL OnKeyDown(UINT vk) override;
    void OnFocus(BOOL bFocus) override;

    // Track geometry in skin units (relative to the window): where position min and max lie.
    void GetTrack(int* pStart, int* pLength) const;

private:
    void MoveTo(POINT pt);
    BOOL IsVertical() const { return m_bVertical; }

    CSliderModel m_model;
    BOOL m_bVertical;
    BOOL m_bDragging;
    BOOL m_bFocus;
    int m_marker;
};

// A text field. With Editable=1 a double click (or BeginEdit) opens an edit box over it; Enter or
// leaving the box commits (SKIN_NOTIFY_TEXT_EDITED), Esc cancels.
class VISTREL_API CSkinnedText : public CSkinnedControl {
public:
    CSkinnedText();
    BOOL Init(CSkinnedWnd* pWnd, const SKIN_CONTROL_DESC& desc) override;

    void SetText(LPCSTR lpText, BOOL bRedraw = TRUE);
    LPCSTR GetText() const { return m_text.c_str(); }
    void SetBgndColor(COLORREF cr, BOOL bRedraw = TRUE); // CLR_NONE: transparent
    COLORREF GetBgndColor() const { return m_crBgnd; }
    void SetTextColor(COLORREF cr, BOOL bRedraw = TRUE);
    COLORREF GetTextColor() const { return m_crText; }

    void SetEditable(BOOL bEditable) { m_bEditable = bEditable; }
    BOOL IsEditable() const { return m_bEditable; }
    BOOL BeginEdit();
    void EndEdit(BOOL bCommit);
    BOOL IsEditing() const { return m_hEdit != NULL; }
    HWND GetEditWnd() const { return m_hEdit; }

    void Draw(CSkinCanvas& canvas) override;
    void OnLButtonDblClk(POINT pt) override;
    ~CSkinnedText() override;

private:
    static LRESULT CALLBACK EditProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

    std::string m_text;
    COLORREF m_crBgnd;
    COLORREF m_crText;
    BOOL m_bEditable;
    HWND m_hEdit;
    WNDPROC m_pfnEditProc;
    HFONT m_hEditFont;
    HBRUSH m_hEditBrush;
    BOOL m_bEnding;
};

// A push button; with Checkbox=1 each click toggles its pressed state. Press sets the state
// without a notification.
class VISTREL_API CSkinnedButton : public CSkinnedControl {
public:
    CSkinnedButton();
    BOOL Init(CSkinnedWnd* pWnd, const SKIN_CONTROL_DESC& desc) override;

    void Press(BOOL bPressed, BOOL bRedraw = TRUE);
    BOOL IsPressed() const { return m_bPressed; }
    void SetCheckbox(BOOL bCheckbox) { m_bCheckbox = bCheckbox; }
    BOOL IsCheckbox() const { return m_bCheckbox; }
    void SetText(LPCSTR lpText, BOOL bRedraw = TRUE);
    LPCSTR GetText() const { return m_text.c_str(); }

    void Draw(CSkinCanvas& canvas) override;
    void OnLButtonDown(POINT pt) override;
    void OnMouseMove(POINT pt, BOOL bCaptured) override;
    void OnLButtonUp(POINT pt) override;
    BOOL OnKeyDown(UINT vk) override;

private:
    std::string m_text;
    BOOL m_bPressed;
    BOOL m_bCheckbox;
    BOOL m_bTracking; // left button went down on it
    BOOL m_bInside;
};

// A value with a range that indicators show (not drawn itself).
class VISTREL_API CSkinnedIndicatorSource : public CSkinnedControl {
public:
    CSkinnedIndicatorSource();
    BOOL Init(CSkinnedWnd* pWnd, const SKIN_CONTROL_DESC& desc) override;

    // Redraws every indicator fed by this source when the value or range changes.
    void SetRange(float fMin, float fMax);
    void SetValue(float fValue);
    float GetValue() const { return m_fValue; }
    float GetMin() const { return m_fMin; }
    float GetMax() const { return m_fMax; }
    // Value as a fraction of the range, clipped to 0..1 (0 for an empty range).
    float GetFraction() const;
    // Optional text shown by indicators of Style=Text (e.g. a unit or a name).
    void SetText(LPCSTR lpText);
    LPCSTR GetText() const { return m_text.c_str(); }

    void Draw(CSkinCanvas&) override {}

private:
    void RedrawIndicators();

    float m_fMin;
    float m_fMax;
    float m_fValue;
    std::string m_text;
};

// Shows an indicator source ("Source" parameter, default "INDICATOR_SRC_" + the name after
// "IND_"): Style=Led lights when the value is above the minimum, Style=Bar fills by the fraction,
// Style=Text shows the source's text.
class VISTREL_API CSkinnedIndicator : public CSkinnedControl {
public:
    CSkinnedIndicator();
    BOOL Init(CSkinnedWnd* pWnd, const SKIN_CONTROL_DESC& desc) override;
    LPCSTR GetSourceName() const { return m_source.c_str(); }
    CSkinnedIndicatorSource* GetSource() const;
    BOOL IsLit() const;
    void Draw(CSkinCanvas& canvas) override;

private:
    std::string m_source;
    int m_style;
};

// A panel: controls whose "Site" names it are positioned relative to it and hidden with it.
class VISTREL_API CSkinnedSite : public CSkinnedControl {
public:
    CSkinnedSite();
    void Draw(CSkinCanvas& canvas) override;
};

// A rectangle reserved for a window of the program (the monitoring panel). Its parameters come
// from the window's placeholder list ("WND_MAIN.Placeholders": name=param0,param1,...).
class VISTREL_API CSkinnedPlaceholder : public CSkinnedControl {
public:
    CSkinnedPlaceholder();
    BOOL Init(CSkinnedWnd* pWnd, const SKIN_CONTROL_DESC& desc) override;
    // Parameter by index, or the default when absent.
    LPCSTR GetPlaceholderParam(int nIndex, LPCSTR lpDefault = "") const;
    // Moves a child window over the placeholder (client pixels; follows scaling on Swap/scale).
    void Attach(HWND hChild);
    HWND GetAttached() const { return m_hChild; }
    void UpdateAttached();
    void Draw(CSkinCanvas& canvas) override;

private:
    std::vector<std::string> m_params;
    HWND m_hChild;
};

// A skin image drawn over the rectangle.
class VISTREL_API CSkinnedImage : public CSkinnedControl {
public:
    CSkinnedImage();
    void Draw(CSkinCanvas& canvas) override;
};
