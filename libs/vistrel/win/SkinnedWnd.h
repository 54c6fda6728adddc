#pragma once
#include "../VistrelApi.h"
#include "DIB.h"
#include "DIBCache.h"
#include "Skin.h"
#include "SkinnedControls.h"

#include <string>
#include <vector>
#include <windows.h>

// Layered window modes (SetLayeredWindowMode).
#define SKIN_LAYERED_NONE 0
#define SKIN_LAYERED_ALPHA 1 // the whole window drawn with the constant alpha of SetLayeredWindowAlpha

// A top-level (or child) window built from a window description of the skin: the window takes the
// description's size, caption and background and creates one control per section that names it
// ("Window=" the description's name), in the skin's order. It owns its controls, draws them into
// a back buffer and routes mouse and keyboard input to them; derived windows react through
// OnControlNotify and may handle any message in WindowProc (calling the base for the rest).
class VISTREL_API CSkinnedWnd {
public:
    CSkinnedWnd();
    virtual ~CSkinnedWnd();
    CSkinnedWnd(const CSkinnedWnd&) = delete;
    CSkinnedWnd& operator=(const CSkinnedWnd&) = delete;

    // Creates the window from the description lpWndName ("WND_MAIN") of a loaded skin. The window
    // starts hidden; x/y CW_USEDEFAULT centre it on the work area. FALSE: no such description,
    // unsupported skin, or OnCreate refused. The title is lpTitle when given (it then survives
    // Swap, so a title other programs search for does not depend on the skin), else the
    // description's "Caption".
    BOOL Create(CSkin* pSkin, LPCSTR lpWndName, HWND hParent = NULL, int x = CW_USEDEFAULT, int y = CW_USEDEFAULT,
                LPCSTR lpTitle = NULL);
    // Derived windows call Destroy in their own destructor: from the base destructor the window's
    // last messages only reach CSkinnedWnd::WindowProc.
    void Destroy();
    HWND GetHwnd() const { return m_hWnd; }
    CSkin* GetSkin() const { return m_pSkin; }
    LPCSTR GetWndName() const { return m_wndName.c_str(); }
    // Rebuilds the window from another description of the same skin (or another loaded skin when
    // pSkin is given), keeping position and the window object. Controls are recreated: pointers
    // obtained before are invalid afterwards.
    BOOL Swap(LPCSTR lpWndName, CSkin* pSkin = NULL);

    // Controls. AddControl takes ownership (the control must have been Init-ed with this window).
    BOOL AddControl(CSkinnedControl* pControl);
    BOOL RemoveControl(CSkinnedControl* pControl);
    BOOL RemoveControl(LPCSTR lpName);
    CSkinnedControl* GetControlByName(LPCSTR lpName) const; // case-insensitive, NULL when absent
    int GetControlCount() const { return (int)m_controls.size(); }
    CSkinnedControl* GetControl(int nIndex) const;
    // Typed lookups: NULL when absent or of another type.
    CSkinnedSlider* GetSlider(LPCSTR lpName) const;
    CSkinnedButton* GetButton(LPCSTR lpName) const;
    CSkinnedText* GetText(LPCSTR lpName) const;
    CSkinnedIndicator* GetIndicator(LPCSTR lpName) const;
    CSkinnedIndicatorSource* GetIndicatorSource(LPCSTR lpName) const;
    CSkinnedSite* GetSite(LPCSTR lpName) const;
    CSkinnedPlaceholder* GetPlaceholder(LPCSTR lpName) const;
    CSkinnedControl* GetFocusControl() const { return m_pFocus; }
    void SetFocusControl(CSkinnedControl* pControl);

    // Redraw batching: RedrawControl marks the control's rectangle; while redraw is disabled the
    // marks accumulate and EnableRedraw(TRUE) repaints their union once.
    void RedrawControl(CSkinnedControl* pControl);
    void RedrawControls();
    void EnableRedraw(BOOL bEnable);
    BOOL IsRedrawEnabled() const { return m_nRedrawLock == 0; }

    // Default timer handling (nothing of the engine's own yet); derived windows call it for
    // identifiers they do not know.
    virtual void OnTimer(UINT_PTR nIDEvent);
    // Resolution for the window's multimedia timers, in milliseconds (default 10, at least 1).
    UINT GetTimerRes() const { return m_uTimerRes; }
    void SetTimerRes(UINT uRes);

    // Scale: skin lengths to client pixels with the scale factor in percent (default 100,
    // 50 to 400). Set before Create or at any time (the window resizes).
    int SkinToClient(int nSkin) const;
    int ClientToSkin(int nClient) const;
    void SetScaleFactor(int nPercent);
    int GetScaleFactor() const { return m_nScale; }

    // How skin images are scaled: 0 nearest pixel (crisp), 1 smooth (default). Asynchronous
    // scaling is accepted for compatibility; scaling is done when an image is first drawn.
    void SetScalingMode(int nMode);
    int GetScalingMode() const { return m_nScalingMode; }
    void SetAsyncScaling(BOOL bAsync) { m_bAsyncScaling = bAsync; }
    BOOL GetAsyncScaling() const { return m_bAsyncScaling; }

    // Layered window: mode SKIN_LAYERED_NONE or SKIN_LAYERED_ALPHA, alpha 0-255. Updates can be
    // locked around a batch of redraws; unlocking pushes one update.
    void SetLayeredWindowMode(DWORD dwMode);
    DWORD GetLayeredWindowMode() const { return m_dwLayeredMode; }
    void SetLayeredWindowAlpha(BYTE alpha);
    BYTE GetLayeredWindowAlpha() const { return m_layeredAlpha; }
    void LockUpdateLayeredWindow(BOOL bLock);
    BOOL IsLayered() const;

    // Draws the whole window (background and controls) at the current scale into pDIB (32-bit).
    BOOL Render(CDIB* pDIB);
    // The skin preview: Render saved as a ".bmp" file.
    BOOL RenderPreview(LPCSTR lpBmpPath);

    // Scaled skin images of this window; saving and loading spares decoding at the next start.
    CDIBCache& GetDIBCache() { return m_dibCache; }
    BOOL SaveDIBCache(LPCSTR lpPath) const { return m_dibCache.Save(lpPath); }
    BOOL LoadDIBCache(LPCSTR lpPath) { return m_dibCache.Load(lpPath); }
    // The image at the current scale, decoded on first use (NULL when the skin has none).
    CDIB* GetImage(LPCSTR lpImage, int nWidth, int nHeight);

    // Tooltips from the controls' "Tooltip" parameters and hints from their "Hint" parameters,
    // each on by default; a control shows what is on of the two, and nothing when neither is.
    void EnableTooltips(BOOL bEnable);
    BOOL AreTooltipsEnabled() const { return m_bTooltips; }
    // The tooltip control (null until a control has a tooltip), for relaying mouse events.
    HWND GetTooltipHwnd() const { return m_hTooltip; }
    void EnableHints(BOOL bEnable);
    BOOL AreHintsEnabled() const { return m_bHints; }
    // The text a control's tip shows now ("" for none).
    std::string GetTipText(const CSkinnedControl* pControl) const;

    // A parameter of the window's placeholder list ("WND_MAIN.Placeholders"), by index.
    LPCSTR GetPlaceholderParam(LPCSTR lpPlaceholder, int nIndex, LPCSTR lpDefault = "") const;
    // A parameter of the window description.
    LPCSTR GetWndParam(LPCSTR lpKey, LPCSTR lpDefault = "") const;

    // Control notifications (SKIN_NOTIFY_*). The default handles buttons with "Command=Close"
    // (WM_CLOSE) and "Command=Minimize".
    virtual void OnControlNotify(CSkinnedControl* pControl, UINT uCode);
    // Called after the controls are built and before Create returns; FALSE fails the creation.
    virtual BOOL OnCreate() { return TRUE; }
    // Every message of the window; derived windows call the base for what they do not handle.
    virtual LRESULT WindowProc(UINT uMsg, WPARAM wParam, LPARAM lParam);

    static CSkinnedWnd* FromHandle(HWND hWnd);

protected:
    void Paint(HDC hDC, const RECT& rcUpdate);
    void UpdateLayered();

private:
    static LRESULT CALLBACK StaticWndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
    BOOL BuildControls();
    void DeleteControls();
    void ApplySize();
    CSkinnedControl* HitTest(POINT ptSkin) const;
    POINT ToSkin(LPARAM lParam) const;
    void SetHot(CSkinnedControl* pControl);
    void Discard(CSkinnedControl* pControl);
    void CollectGarbage();
    void RenderTo(HDC hDC, const RECT* pClip);
    void DrawBackground(HDC hDC, const RECT* pClip);
    void UpdateShape();
    void RequestLayeredUpdate();
    void RefreshTooltips();

    HWND m_hWnd;
    CSkin* m_pSkin;
    std::string m_wndName;
    std::string m_title; // fixed title, or empty for the skin's caption
    const CSkinSection* m_pWndSection;
    std::vector<CSkinnedControl*> m_controls;
    CSkinnedControl* m_pFocus;
    CSkinnedControl* m_pCapture;
    CSkinnedControl* m_pHot;
    BOOL m_bTrackingMouse;
    int m_nSkinWidth;
    int m_nSkinHeight;
    int m_nScale;
    UINT m_uTimerRes;
    int m_nRedrawLock;
    RECT m_rcDirty;
    DWORD m_dwLayeredMode;
    BYTE m_layeredAlpha;
    int m_nLayeredLock;
    BOOL m_bLayeredPending;
    BOOL m_bLayeredPosted;
    int m_nDispatch;                         // depth of calls into controls and handlers
    std::vector<CSkinnedControl*> m_garbage; // controls removed during a dispatch
    HRGN m_hRegion;
    HWND m_hTooltip;
    BOOL m_bTooltips;
    BOOL m_bHints;
    std::string m_tipText; // the shown tip's text, kept while the tooltip control shows it
    int m_nScalingMode;
    BOOL m_bAsyncScaling;
    CDIB m_backBuffer;
    CDIB m_bgndCache;      // the window's fill, gradient and image at client size
    std::string m_bgndKey; // what m_bgndCache was drawn from
    CDIBCache m_dibCache;
};
