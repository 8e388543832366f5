// Windows and windoids: the windows that hold panes.
#pragma once
#include "framework/Pane.h"

enum WindowFlags : int {
    kWindowCaption = 0x1,
    kWindowSizable = 0x2,
    kWindowSysMenu = 0x4,
    kWindowFloating = 0x8,
    kWindowDialogLike = 0x10,
    kWindowPopUp = 0x40,
    kWindowStartsActive = 0x100,
    kWindowModalPopUp = 0x200,
    kWindowTopLevel = 0x400,
    kWindowMaxBox = 0x800,
    kWindowToolCaption = 0x1000,
    kWindowNoFrame = 0x4000,
};

class Window {
public:
    Window() = default;
    virtual ~Window() = default;

    void Create(const RECT* rect, const char* title, int minW, int minH, int maxW, int maxH,
        int layoutW, int layoutH, int flags, int closeMode);
    // A new window with this one's title, size limits and close mode at `rect` (as Create's)
    // with `flags`; null when it could not be made. The caller adds it to a frame.
    Window* CreateLike(const RECT* rect, int flags) const;
    // A modal pop-up (0x200) that stands as a document's window: the other windows work again.
    void EnableOtherWindows();
    void Destroy();
    void Close();
    virtual void Show();
    virtual void Hide();
    // A windoid of the design views hidden because the view in front went inactive, not by the
    // person: the next view to come forward shows it again, and until then it counts as open in
    // the saved layout. Any showing ends it.
    void PutAwayWithView();
    int IsAwayWithView() const { return awayWithView_ && !IsVisible(); }
    void ClearAwayWithView() { awayWithView_ = 0; }
    // The window was moved, sized, minimised or restored (after its panes were laid out).
    virtual void Placed() {}
    // The frame moved or was sized, carrying the window to another place on the screen.
    virtual void FrameMoved() { Placed(); }
    // The screen rectangle of the controls the window shows beside its view (a strip of
    // buttons): no other window's windoid may cover them. Empty when it has none.
    virtual RECT OwnControls() const { return RECT{0, 0, 0, 0}; }

    void AddPane(Pane* pane);
    void RemovePane(Pane* pane);
    Pane* FindPaneAt(int x, int y) const;
    void RelayoutPanes(int tooSmall);
    void Resized();
    int KeyDown(int key, int modifiers);
    int KeyUp(int key, int modifiers);
    int DoCommand(int32_t code, int32_t arg);
    void Activated();
    void Deactivated();
    // The pointer's hover over the window's panes ends, and the help they put in the info line
    // goes.
    void LeaveHover();
    void BringToFront();
    void AppActivated(int active);
    void SetTitle(const char* text);
    void OuterFromClient(RECT* rect) const;
    void ClientFromOuter(RECT* rect) const;
    void GetClientScreenRect(RECT* out) const;
    void GetScreenRect(RECT* out) const;
    void KeepOnScreen();
    // SetBounds on a client rectangle, taking out what the frame the window is given differs
    // from the one it is measured by: the client area ends up on `rect`.
    void PlaceClientAt(const RECT& rect);
    void GetBounds(RECT* out) const;
    void SetBounds(const RECT* rect);
    // New minimum and maximum client sizes, for the bounds set next.
    void SetSizeLimits(int minW, int minH, int maxW, int maxH);

    HWND GetHWND() const { return hwnd_; }
    int IsVisible() const { return hwnd_ && IsWindowVisible(hwnd_); }
    int IsWindoid() const
    {
        return (flags_ & (kWindowFloating | kWindowDialogLike | kWindowPopUp | kWindowTopLevel))
            != 0;
    }
    int IsMinimised() const { return minimised_; }
    int Flags() const { return flags_; }
    MenuList* GetMenuList() { return &menus_; }
    FrameWindow* Owner() const { return owner_; }
    void SetOwner(FrameWindow* frame) { owner_ = frame; }
    const std::vector<Pane*>& Panes() const { return panes_; }
    // The owner frame's page-setup record, or null.
    PrintPort* GetPrintSettings();

    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK WindoidProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    static LRESULT Dispatch(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    // Set while the progress window serves the queue: the windoids then keep their places,
    // sizes and stacking, whatever the work run from the queue asks of them.
    static void SetPlacementFrozen(int frozen) { placementFrozen_ = frozen; }
    static int IsPlacementFrozen() { return placementFrozen_; }

private:
    void TakeSizeLimits();

    static inline int placementFrozen_ = 0;

    FrameWindow* owner_ = nullptr;
    MenuList menus_;
    HWND hwnd_ = nullptr;
    int wasVisible_ = 0;
    int sizable_ = 0;
    SIZE minSize_{}, maxSize_{}, layoutMin_{};
    std::vector<Pane*> panes_;
    int minimised_ = 0;
    int awayWithView_ = 0;
    int flags_ = 0;
    int closeMode_ = 0;
    // Create's minimum, maximum and layout sizes, as given.
    int limits_[6] = {};
    int active_ = 0;
    char title_[256] = {};
};

// The Window of the frame's active MDI child (the current frame when null).
Window* GetActiveWindowObject(FrameWindow* frame);
