// Panes: the rectangular areas of a window that draw, scroll and take the mouse and keys.
#pragma once
#include "framework/Menu.h"
#include "platform/Port.h"

#include <memory>

class Control;
class ControlList;
class ScrollBarControl;
class EditControl;
class Preferences;

// A pop-up placement: a point in the caller's pane coordinates, a margin and, when given, a
// rectangle (screen coordinates) to place the pop-up beside.
struct PopUpPlacement {
    int x = 0, y = 0;
    int margin = 0;
    const RECT* beside = nullptr;
};

// What a pane's Draw (or Refresh) is asked for; a kind a pane does not tell apart draws the
// whole pane. The inactive kinds are dimmed when the pane dims while its window is inactive.
enum PaneDrawKind : int {
    kDrawPaletteChanges = -1000, // only a palette's buttons whose state changed
    kDrawShifted = -2, // the content moved by (h, v) pixels, not read from the scroll bars
    kDrawInPlace = -1, // what changed, as laid out: nothing measured or counted again
    kDrawWhole = 1, // the whole pane, laid out again
    kDrawScrolled = 2, // the scroll bars moved
    kDrawActive = 3, // the whole pane of the active window, its selection drawn afresh
    kDrawInactive = 4, // the whole pane of an inactive window
    kDrawInactiveSecond = 6, // two more inactive kinds, dimmed as kDrawInactive; the editor
    kDrawInactiveThird = 8, // itself sends neither
    kDrawUpdateRegion = 7, // a paint of the region the system marked as needing it
    kDrawPrint = 10, // into the printer's page
    kDrawPicture = 11, // a picture of the content: no screen-only marks
};

// Whether `kind` is one of the screen's own draws of the whole pane (1 to 8), which the lists
// and grids take; the others they pass over.
constexpr bool IsScreenDrawKind(int kind)
{
    return kind >= kDrawWhole && kind <= kDrawInactiveThird;
}

// Whether a draw of `kind` is dimmed in a pane that dims while its window is inactive.
constexpr bool IsInactiveDrawKind(int kind)
{
    return kind == kDrawInactive || kind == kDrawInactiveSecond || kind == kDrawInactiveThird;
}

// A rectangular area of a window with its own child window, scroll bars, controls and menus.
// While it draws (between Focus and Unfocus) it is the current drawing port.
class Pane : public Port {
public:
    // flags: 1 vertical bar, 2 horizontal bar, 4 greyed while inactive.
    explicit Pane(int flags = 0);
    ~Pane() override;

    // Port: a pane's bounds are its place in the window; its DC is the one Focus took.
    void GetBounds(RECT* out) const override;
    HDC AcquireDC(RECT* bounds) override { return AcquireOwnDC(bounds); }
    int BeginDraw() override;
    void EndDraw() override;

    // Removes the pane from its window and frees it (made with new).
    virtual void Destroy();
    virtual void Draw(int kind, int hScroll, int vScroll);
    virtual void ComputeLayout(RECT* rect, POINT* scroll, int mode, int flag);
    virtual void LayoutChanged() {}
    virtual void MouseDown(int x, int y, int flags);
    virtual void MouseUp(int x, int y, int flags);
    virtual void MouseMoved(int x, int y, int flags);
    virtual int KeyDown(int key, int modifiers);
    virtual int KeyUp(int key, int modifiers);
    virtual int DoCommand(int32_t code, int32_t arg);
    virtual void TrackControls(int x, int y, int flags, int inside);
    virtual void GetContentRect(RECT* out);
    virtual void VScrollAttached() {}
    virtual void HScrollAttached() {}
    virtual int WantsRepeat() { return 0; }
    virtual void Activate();
    virtual void AdjustToWindow();
    virtual int AcceptsDrop(Pane*) { return 0; }
    virtual void DragOver(int, int, void*) {}
    // The drag went on to another pane, or ended elsewhere: what DragOver drew comes off.
    virtual void DragLeave() {}
    virtual void Drop(int, int, Pane*, int) {}
    virtual Preferences* GetPreferences() { return nullptr; }
    virtual void DrawDragFeedback(int x, int y);
    // DrawDragFeedback at a screen point, on the screen itself in xor with a 2-pixel black pen:
    // drawn twice at the same point it is gone.
    void DrawDragFeedbackOnScreen(POINT screen);
    virtual Control* CreateItemControl(void*) { return nullptr; }
    virtual int ControlChanged(Control*, int, int, int) { return 4; }
    virtual int ControlSelected(Control*, int) { return 4; }
    // A dialog button ends the dialog this pane is the body of with this result.
    virtual void SetDialogResult(int) {}
    void Deactivate();

    int ScrollBy(int dx, int dy);
    void ScrollTo(int h, int v, int kind);
    // Scroll panes map their bars onto a world of their own.
    virtual void ComputeScrollLimits();
    void UpdateScrollBars(int redraw);
    void Refresh(int kind);
    void Invalidate();
    void Relayout(int flag);
    int MouseDownEvent(int x, int y, int flags);
    void MouseUpEvent(int x, int y, int flags);
    void HoverEvent(int x, int y, int flags);
    void AttachToWindow(Window* window);
    void DetachFromWindow();
    void SaveScrollPositions();
    void RestoreScrollPositions();
    void TrackScrollDrag(int x, int y);
    void SetLayoutMargin(int margin);
    int GetLayoutMargin() const { return layoutMargin_; }

    // Drawing: only one pane is focused at a time; focusing one ends the previous one.
    void Focus();
    void Unfocus();
    void ResetDrawingState();
    void FocusEditControl(EditControl* edit);
    // The info line shows text, whatever the point; a hover help gives the small area around
    // the pointer it speaks for (HelpAreaAround), kept as the text's area.
    void ShowInfoText(int x, int y, int flags, const char* text);
    void ShowInfoText(int x, int y, int flags, const char* text, const RECT& area);
    RECT HelpAreaAround(int x, int y) const;
    const RECT& InfoTextArea() const { return infoArea_; }
    void ForgetInfoText();

    // Controls.
    void AddControl(Control* control);
    void RemoveControl(Control* control);
    ControlList* GetControls() { return controls_; }
    int ControlNotify(HWND controlWindow, int code);
    Control* FindControlWithStyle(int32_t bits);
    void DrawControls();

    int GetVScrollValue() const;
    int GetHScrollValue() const;
    void SetVScrollValue(int v);
    void SetHScrollValue(int v);
    void GetVScrollRange(int* min, int* max) const;
    void GetHScrollRange(int* min, int* max) const;
    void SetVScrollRange(int min, int max);
    void SetHScrollRange(int min, int max);
    void SetVScrollUnit(int u);
    void SetHScrollUnit(int u);
    void SetVScrollPage(int p);
    void SetHScrollPage(int p);
    void SetVScrollLine(int l);
    void SetHScrollLine(int l);
    ScrollBarControl* GetVScrollBar() const { return vScrollBar_; }
    ScrollBarControl* GetHScrollBar() const { return hScrollBar_; }

    // Pop-ups, drag and drop, drawing into another port.
    void PopUp(const PopUpPlacement* placement);
    void DragItem(void* item, int flags);
    int DrawIntoPort(Port* port);
    void DrawForPort(Port* port);
    bool DrawFittedOnPage(Port* port);
    void SetPrintRect(const RECT* rect) { printRect_ = *rect; }
    void GetPrintRect(RECT* out) const { *out = printRect_; }
    Port* GetRedirectPort() const { return redirectPort_; }
    // Whether a printed copy is line art, whose thin lines must survive being shrunk.
    virtual bool PrintsAsLineArt() const { return true; }

    HWND GetHWND() const { return hwnd_; }
    Window* GetWindow() const { return window_; }
    MenuList* GetMenuList() { return &menus_; }
    const RECT& FrameRect() const { return frameRect_; }
    const RECT& VisibleRect() const { return visibleRect_; }
    int IsAttached() const { return attached_; }
    int IsActive() const { return active_; }
    int IsPainting() const { return painting_; }
    int GetPaneDepth() const { return depth_; }
    void SetPopUpFlags(int flags) { popUpFlags_ = flags; }
    int PopUpFlags() const { return popUpFlags_; }
    void SetWindoidKind(int kind) { windoidKind_ = kind; }
    int WindoidKind() const { return windoidKind_; }
    void SetOwnedGdiObject(HGDIOBJ object) { ownedGdiObject_ = object; }
    // The shared double buffer that every pane draws through: BeginDraw sizes it to the pane and
    // makes it the drawing port, EndDraw ends that, CopyFromOffscreen puts a rectangle of it on
    // the pane (only when this pane drew it last).
    static K_Offscreen* Buffer();
    // The pane that drew into the shared buffer last (null once it is gone).
    static Pane* BufferOwner();
    void CopyFromOffscreen(const RECT* rect);

    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

protected:
    void RefreshDepth();
    Window* window_ = nullptr;
    RECT frameRect_{}, layoutRect_{}, visibleRect_{}, contentRect_{};
    int hScrollMin_ = 0, vScrollMin_ = 0, hScrollMax_ = 0, vScrollMax_ = 0;
    RECT printRect_{};
    RECT infoArea_{};
    ScrollBarControl* hScrollBar_ = nullptr;
    ScrollBarControl* vScrollBar_ = nullptr;
    HWND hwnd_ = nullptr;
    PAINTSTRUCT paint_{};
    HGDIOBJ ownedGdiObject_ = nullptr;
    int painting_ = 0;
    int lastDownX_ = 0, lastDownY_ = 0;
    int active_ = 0;
    int centreX_ = 0, centreY_ = 0;
    int layoutMargin_ = 16;
    ControlList* controls_ = nullptr;
    int popUpFlags_ = 0;
    int dimInactive_ = 0;
    MenuList menus_;
    Port* redirectPort_ = nullptr;
    int creationFlags_ = 0;
    int savedH_ = 0, savedV_ = 0;
    int attached_ = 0;
    int windoidKind_ = 0;
};

Pane* GetHoverPane();
// The pointer left the panes for a window's frame: the pane it hovered last hears that the hover
// ended (at -1, -1) and is no longer recorded.
void EndPaneHover();
// The pane that is the current drawing port, or null.
Pane* GetFocusedPane();
void SetFocusedPane(Pane* pane);
int IsButtonHeld();
int IsPopUpActive();
void SetButtonHeld(int flag);
void SetPopUpActive(int flag);
