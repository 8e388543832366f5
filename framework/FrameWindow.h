// Frame windows: one per open document plus the start-up frame, sharing one top-level window,
// and the list of them.
#pragma once
#include "framework/Window.h"

#include <vector>

class FrameWindow {
public:
    FrameWindow() = default;
    virtual ~FrameWindow() = default;

    int Initialize(int mode, File* file, int create);

    virtual Window* GetPanelWindow() { return nullptr; }
    virtual void Arrange(int, int) {}
    virtual void ReleaseWindow() {}
    virtual void CreateFrameWindow(int showMode);
    virtual void ShowInfoLine();
    virtual void Destroy();
    virtual void SetTitle(const char* text);
    virtual void GetTitle(char* buffer) const;
    virtual void DoCommand(int32_t code, int32_t arg);
    virtual int Save(int) { return 0; }
    virtual int IsDirty() { return 0; }
    // Edits still held in the frame's windows reach the document before the save question.
    virtual void SettleEdits() {}
    virtual int Open(int, File*) { return 1; }
    virtual void ReleaseDocument() {}
    // code: kWindowActivated .. kWindowClosing (model/DocumentEvents.h).
    virtual void WindowNotify(Window*, int) {}
    virtual int IsDocumentFrame() const { return 0; }

    HWND GetHWND() const { return hwnd_; }
    HWND GetMDIClient() const { return mdiClient_; }
    void AddWindow(Window* window);
    // A window made with new and created joins the frame; one the system made no window for is
    // deleted. The window, or null.
    Window* AddMadeWindow(Window* window);
    // `made` joins the frame where `old` stands in its list (at the end when `old` is not in it):
    // windows go in list order when the frame goes.
    void AddWindowAt(Window* old, Window* made);
    void RemoveWindow(Window* window);
    void ActivateWindow(Window* window);
    const std::vector<Window*>& Windows() const { return windows_; }
    MenuList* GetMenuList();
    MenuList* OwnMenus() { return &menus_; }

    int AskSaveChanges();
    int ConfirmClose();
    void Close(); // frees the frame when it closed
    static int CloseAll(FrameWindow* frame);

    void SetTitlePrefix(const char* text);
    const char* GetTitlePrefix() const { return prefix_; }
    int IsUntitled() const { return untitled_; }
    void GetContentRect(RECT* out) const;
    // Where its document windows are placed: the document area's client rectangle, else the
    // content rectangle.
    void GetDocumentAreaRect(RECT* out) const;
    void SetContentRect(int l, int t, int r, int b);
    void GetInfoLineRect(RECT* out) const;
    void GetToolWindoidRect(RECT* out) const;
    void GetTexturePanelRect(RECT* out) const;
    Window* GetTexturePanel() const { return texturePanel_; }
    void SetTexturePanel(Window* w);
    // The texture panel was shown or hidden: the document area makes room for it, or takes
    // its place back.
    void TexturePanelShown();
    // A document window was sized, maximised or restored: the document area is laid out
    // again beside the docked panels.
    void DocumentWindowSized();
    // Where the document area starts in the frame's client: a docked panel takes its strip
    // from the frame's client, and the document area (tiling, maximising, icons) is what is
    // left right of it.
    // A gallery of a frame linked to this one, standing in the panel's place, docks likewise.
    virtual int DocumentAreaLeft() const;
    // The right edge of the texture panel in the frame's client while it shows, else 0.
    int DockedPanelEdge() const;
    // The minimised document windows lie along the bottom of the document area where no other
    // window covers them, never under the docked panel; with no such place, beside the panel
    // and behind the other windows, so they cover none of those windows' controls.
    void PlaceIcons();
    void Park();
    void Unpark();
    int IsParked() const { return parked_; }
    int IsDestroying() const { return destroying_; }
    int GetToolStripMode() const { return toolStripMode_; }
    void SetToolStripMode(int mode) { toolStripMode_ = mode; }
    Window* GetToolWindoid() const { return toolWindoid_; }
    void SetToolWindoid(Window* w) { toolWindoid_ = w; }

    void LinkTo(FrameWindow* other);
    void Unlink();
    FrameWindow* GetTarget() { return link_ ? link_ : this; }
    // The target's page-setup record (its print port), made when absent.
    PrintPort* GetPrintSettings();
    static void TakeOverWindow(FrameWindow* from, FrameWindow* to);

    void RebuildMenuBar();
    void UpdateMenus();
    int DispatchMenuItem(Menu* menu, int item, int modifiers);
    void SetInfoLineText(const char* text);
    const char* InfoLineText() const { return infoText_; }

    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

protected:
    void Layout();
    // The document area moved to what the docked panels leave of the frame's client.
    void PlaceDocumentArea();
    // The texture panel at the content's left edge, as tall as the content.
    void PlaceTexturePanel();
    // The document windows were carried along on the screen (the frame or the document area
    // moved): each hears it was placed, so that what follows it follows.
    void TellWindowsPlaced(bool areaMoved = false);
    // The frame was maximised, restored or minimised (a WM_SIZE kind).
    void ZoomChanged(int sizeKind);
    void DrawInfoLine();

    MenuList menus_;
    std::vector<Window*> windows_;
    FrameWindow* link_ = nullptr;
    PrintPort* printPort_ = nullptr;
    std::vector<FrameWindow*> linked_;
    char title_[256] = {};
    char prefix_[256] = {};
    int untitled_ = 0;
    int destroying_ = 0;
    Window* toolWindoid_ = nullptr;
    Window* texturePanel_ = nullptr;
    // Set while the document area is being laid out: the sizes that causes are not news.
    int arranging_ = 0;
    int arrangingIcons_ = 0;
    // Where the document area last started: the windows are fitted again when it moves.
    int areaLeft_ = 0;
    int toolStripMode_ = 3;
    HWND hwnd_ = nullptr;
    HWND mdiClient_ = nullptr;
    int parked_ = 0;
    RECT savedRect_{};
    // The content rectangle the document windows were last told of.
    RECT carriedFrom_{};
    // While maximised: the floating windoids' places from before.
    int maximised_ = 0;
    std::vector<std::pair<Window*, RECT>> beforeMaximised_;
    char infoText_[256] = {};
};

std::vector<FrameWindow*>& FrameList();
FrameWindow* FrontDocumentWindow();
void SetStartupFrame(FrameWindow* frame);
FrameWindow* GetStartupFrame();
void SetCurrentFrame(FrameWindow* frame);
FrameWindow* GetCurrentFrame();
int ShowCommandIsVisible(int show);
void FramePlacement(const RECT& work, RECT* out);
