// Frame windows: one per open document plus the start-up frame, sharing one top-level window.
#include "framework/FrameWindow.h"

#include "framework/Dialogs.h"
#include "framework/DocumentFrames.h"
#include "framework/InfoLine.h"
#include "framework/Palette.h"
#include "framework/PrintPort.h"
#include "framework/WindowMenu.h"

#include "model/DocumentEvents.h"
#include "platform/ColorEnvironment.h"
#include "platform/File.h"
#include "platform/Path.h"
#include "platform/PortDrawing.h"
#include "platform/Services.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {
// Frames join at the back in Initialize and leave in Destroy, and FrontDocumentWindow takes the
// first. The start-up frame is kept outside, so an empty list means that no document frame is
// open.
std::vector<FrameWindow*> g_frames;
FrameWindow* g_startup = nullptr;
// Besides naming the frame in use, this hands a new window its object: Proc reads it in WM_CREATE.
FrameWindow* g_current = nullptr;
} // namespace

std::vector<FrameWindow*>& FrameList() { return g_frames; }
FrameWindow* GetStartupFrame() { return g_startup; }
// Initialize lists the start-up frame like any other, so it is taken out again here. Were it left
// in, FrontDocumentWindow would treat it as a document and CreateFrameWindow would not reuse its
// window.
void SetStartupFrame(FrameWindow* frame)
{
    g_startup = frame;
    g_frames.erase(std::remove(g_frames.begin(), g_frames.end(), frame), g_frames.end());
}
void SetCurrentFrame(FrameWindow* frame) { g_current = frame; }
FrameWindow* GetCurrentFrame() { return g_current; }

FrameWindow* FrontDocumentWindow()
{
    if (g_frames.empty())
        return g_startup;
    return g_frames.front()->GetTarget();
}

// The zeros cover hiding, the minimised states and also SW_SHOWNA (8) and SW_RESTORE (9). A show
// command of 0 lands here too, although CreateFrameWindow then shows the window with
// SW_SHOWNORMAL, unparked.
int ShowCommandIsVisible(int show)
{
    switch (show) {
    case 0:
    case 2:
    case 6:
    case 7:
    case 8:
    case 9:
        return 0;
    default:
        return 1;
    }
}

// Below 800 pixels the frame fills the work area beside a left margin of 64; above it the frame is
// 800 by 600, centred across. A work area 1024 wide gives left 112, right 912, top 20 and bottom
// 620.
void FramePlacement(const RECT& work, RECT* out)
{
    int w = work.right - work.left;
    if (w < 800)
        *out = RECT{work.left + 64, work.top + 3, work.right - 3, work.bottom - 3};
    else if (w == 800)
        *out = RECT{work.left + 64, work.top + 20, work.right - 20, work.bottom - 20};
    else
        *out = RECT{(w - 800) / 2, 20, (w - 800) / 2 + 800, 620};
}

// Returns 1 once Open has succeeded. On failure the frame is destroyed but not deleted, so the
// object still belongs to the caller. Only a create value of 2 makes a window here.
int FrameWindow::Initialize(int mode, File* file, int create)
{
    link_ = nullptr;
    linked_.clear();
    destroying_ = 0;
    toolStripMode_ = 3;
    SetTitle("Untitled");
    untitled_ = 1;
    if (create == 2)
        CreateFrameWindow(mode);
    GetPrintSettings();
    // This comes after CreateFrameWindow, which takes over the start-up window only while
    // FrontDocumentWindow still returns the start-up frame. With this frame already listed, the
    // first document would not find that list empty.
    g_frames.push_back(this);
    ShowInfoLine();
    if (Open(mode, file) == 0) {
        Destroy();
        PostFrameCommand(kCommandRebuildMenus);
        return 0;
    }
    return 1;
}

// The first document reuses the start-up frame's window; otherwise a new one is made. A showMode
// of -1 leaves a new window hidden.
void FrameWindow::CreateFrameWindow(int showMode)
{
    if (g_startup && g_startup != this && FrontDocumentWindow() == g_startup && g_startup->hwnd_) {
        TakeOverWindow(g_startup, this);
        return;
    }
    RECT work, r;
    GetScreenWorkRect(&work);
    FramePlacement(work, &r);
    mdiClient_ = nullptr;
    // WM_CREATE arrives inside CreateWindowExA, and Proc takes the frame from g_current and not
    // from the creation parameter. Set later, the window would be tied to the wrong frame or to
    // none.
    SetCurrentFrame(this);
    char caption[600];
    GetTitle(caption);
    hwnd_ = CreateWindowExA(0, "Kelbor:DocProc", caption, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
        r.left, r.top, r.right - r.left, r.bottom - r.top, nullptr, nullptr, AppInstance(), this);
    SetCurrentFrameWindows(this);
    if (showMode != -1) {
        // Parking first means that the window is shown and painted far off the usual screen area,
        // while savedRect_ keeps the real place until Unpark.
        if (ShowCommandIsVisible(GetShowCommand()))
            Park();
        ShowWindow(hwnd_, GetShowCommand() ? GetShowCommand() : SW_SHOWNORMAL);
        UpdateWindow(hwnd_);
    }
    HMENU bar = CreateMenu();
    AppendMenuA(bar, MF_STRING, 0, "");
    // WM_MDISETMENU returns the menu it replaced, which then belongs to nobody, so it is destroyed
    // here unless it is the same handle.
    HMENU old = (HMENU)SendMessageA(mdiClient_, WM_MDISETMENU, (WPARAM)bar, 0);
    DrawMenuBar(hwnd_);
    if (old && old != bar)
        DestroyMenu(old);
}

// Moves the native window with its placement state from one frame object to another without
// recreating it. Afterwards the old frame has no window, so its Destroy leaves this one standing.
void FrameWindow::TakeOverWindow(FrameWindow* from, FrameWindow* to)
{
    to->hwnd_ = from->hwnd_;
    to->mdiClient_ = from->mdiClient_;
    to->parked_ = from->parked_;
    to->savedRect_ = from->savedRect_;
    // The window keeps its size; the windoids of the frame it came from are not this frame's.
    to->maximised_ = from->maximised_;
    to->beforeMaximised_.clear();
    from->beforeMaximised_.clear();
    // Proc finds its frame in this slot. Until it is rewritten, messages still go to the frame
    // that is giving up the window.
    if (to->hwnd_)
        SetWindowLongPtrA(to->hwnd_, 0, (LONG_PTR)to);
    from->hwnd_ = nullptr;
    from->mdiClient_ = nullptr;
    from->parked_ = 0;
    SetCurrentFrame(to);
    SetCurrentFrameWindows(to);
    // Setting the same title again rewrites the caption, which still shows the old frame's. The
    // text goes through a local buffer because SetTitle prints into title_ and source and target
    // must not overlap.
    char title[256];
    to->GetTitle(title);
    to->SetTitle(title);
    // The document area is laid out for the texture panel of the frame now holding it.
    to->Layout();
}

void FrameWindow::ShowInfoLine()
{
    if (!hwnd_)
        return;
    SetInfoLineText("GridWork");
}

// Keeps the frame's own copy, cut to the size of infoText_, then hands the full text to the free
// function of the same name. Without the leading colons the method would call itself.
void FrameWindow::SetInfoLineText(const char* text)
{
    snprintf(infoText_, sizeof infoText_, "%s", text);
    ::SetInfoLineText(text);
}

// The window was painted: the strip goes back on it whatever was drawn before.
void FrameWindow::DrawInfoLine()
{
    if (GetCurrentFrame() == this)
        RestoreInfoLine();
    else
        PaintInfoLine(this);
}

// Takes the frame apart but does not free it: callers delete the object afterwards. Windows go
// first, then the list entry, menus, links, document and print port, and the native window last.
void FrameWindow::Destroy()
{
    destroying_ = 1;
    WindowNotify(nullptr, kWindowClosing);
    // The list shrinks while its windows are destroyed, so the front one is taken each time
    // instead of iterating. The loop relies on a window's Destroy removing it from windows_.
    while (!windows_.empty())
        windows_.front()->Destroy();
    ReleaseWindow();
    g_frames.erase(std::remove(g_frames.begin(), g_frames.end(), this), g_frames.end());
    menus_.clear();
    PostFrameCommand(kCommandRebuildMenus);
    if (link_)
        Unlink();
    // Frames linked to this one outlive it, so their pointers are cleared before they can dangle.
    for (FrameWindow* f : linked_)
        f->link_ = nullptr;
    linked_.clear();
    ReleaseDocument();
    if (printPort_) {
        printPort_->Dispose();
        printPort_ = nullptr;
    }
    if (hwnd_) {
        HMENU bar = GetMenu(hwnd_);
        if (bar) {
            // DestroyMenu also destroys the submenus still attached. Removing the items first
            // detaches them, so only the bare bar is destroyed. Position 0 serves throughout
            // because the rest move up after a removal.
            while (GetMenuItemCount(bar) > 0)
                RemoveMenu(bar, 0, MF_BYPOSITION);
            SetMenu(hwnd_, nullptr);
            DestroyMenu(bar);
        }
        mdiClient_ = nullptr;
        HWND h = hwnd_;
        // Cleared before DestroyWindow, so that methods testing hwnd_ do nothing for messages sent
        // during the destruction. The window still points to this object then, so it may be
        // deleted only after Destroy returns.
        hwnd_ = nullptr;
        if (GetFrameHWND() == h)
            SetCurrentFrameWindows(nullptr);
        DestroyWindow(h);
    }
    if (g_current == this)
        g_current = nullptr;
}

// Stores the title, cut to fit, and rebuilds the caption: the prefix alone without a document,
// "prefix - title" with one, or the title alone when there is no prefix.
void FrameWindow::SetTitle(const char* text)
{
    snprintf(title_, sizeof title_, "%s", text);
    if (hwnd_) {
        char caption[600];
        // With no document open the window names the program alone.
        if (prefix_[0] && !IsDocumentFrame())
            snprintf(caption, sizeof caption, "%s", prefix_);
        else if (prefix_[0])
            snprintf(caption, sizeof caption, "%s - %s", prefix_, title_);
        else
            snprintf(caption, sizeof caption, "%s", title_);
        SetWindowTextA(hwnd_, caption);
    }
    // A title given counts as a name, so a caller that wants the frame untitled has to set the
    // flag after this call. ConfirmClose picks the way of saving by it.
    untitled_ = 0;
}

// The copy takes no size, so the buffer has to be at least as large as title_.
void FrameWindow::GetTitle(char* buffer) const { strcpy(buffer, title_); }
// Only stores the prefix; a window already open shows it from the next SetTitle on.
void FrameWindow::SetTitlePrefix(const char* text)
{
    snprintf(prefix_, sizeof prefix_, "%s", text);
}

void FrameWindow::AddWindow(Window* window)
{
    windows_.push_back(window);
    window->SetOwner(this);
}

// Takes charge of a window just made. One without a native window failed to open and is deleted,
// so the caller must go on with the returned pointer and not the one passed in.
Window* FrameWindow::AddMadeWindow(Window* window)
{
    if (window->GetHWND() == nullptr) {
        delete window;
        return nullptr;
    }
    AddWindow(window);
    return window;
}

// Puts the new window directly before the old one, which stays listed. If the old one is not in
// this frame, the new one goes to the end.
void FrameWindow::AddWindowAt(Window* old, Window* made)
{
    const auto at = std::find(windows_.begin(), windows_.end(), old);
    if (at == windows_.end()) {
        AddWindow(made);
        return;
    }
    windows_.insert(at, made);
    made->SetOwner(this);
}

// Forgets the window without deleting it. Its saved place is dropped as well, since ZoomChanged
// would otherwise keep a pointer to a window that may be gone.
void FrameWindow::RemoveWindow(Window* window)
{
    windows_.erase(std::remove(windows_.begin(), windows_.end(), window), windows_.end());
    beforeMaximised_.erase(std::remove_if(beforeMaximised_.begin(), beforeMaximised_.end(),
                               [window](const auto& kept) { return kept.first == window; }),
        beforeMaximised_.end());
    window->SetOwner(nullptr);
}

// A window of another target is passed to its owner, where the targets match, so the call is
// handed on once at most. A null window brings the frame and then its active window forward.
void FrameWindow::ActivateWindow(Window* window)
{
    if (window && window->Owner() && window->Owner()->GetTarget() != GetTarget()) {
        window->Owner()->ActivateWindow(window);
        return;
    }
    if (window) {
        window->BringToFront();
        return;
    }
    Window* active = GetActiveWindowObject(GetTarget());
    if (!active)
        return;
    if (GetTarget()->hwnd_)
        BringWindowToTop(GetTarget()->hwnd_);
    active->BringToFront();
}

MenuList* FrameWindow::GetMenuList() { return &GetTarget()->menus_; }

// Answers 2 for a document without changes, the same value ConfirmClose takes as leave to close
// without saving.
int FrameWindow::AskSaveChanges()
{
    if (!IsDirty())
        return 2;
    return ::AskSaveChanges(title_);
}

int FrameWindow::ConfirmClose()
{
    // Edits still pending are settled before IsDirty is asked, so that they can count as changes.
    SettleEdits();
    switch (AskSaveChanges()) {
    case 1:
        // Save returns 0 on success, which becomes 1 here; a save that fails keeps the frame open.
        return Save(untitled_ ? 2 : 1) == 0 ? 1 : 0;
    case 2:
        return 1;
    default:
        return 0;
    }
}

// Deletes the object when closing is agreed, so the caller must not touch the frame after this
// returns.
void FrameWindow::Close()
{
    if (ConfirmClose() == 1) {
        Destroy();
        delete this;
    }
}

// Asks the given frame first, then the others in order until one refuses. When A is closed and, of
// B, C and D, D refuses, then A, B and C are closed, D stays and the result is 0. If all agree,
// the start-up frame goes too.
int FrameWindow::CloseAll(FrameWindow* frame)
{
    if (!frame->ConfirmClose())
        return 0;
    // A separate list is needed because Destroy takes frames out of g_frames.
    std::vector<FrameWindow*> others;
    for (FrameWindow* f : g_frames)
        if (f != frame)
            others.push_back(f);
    size_t refused = others.size();
    for (size_t i = 0; i < others.size(); ++i) {
        if (others[i]->hwnd_ && !others[i]->ConfirmClose()) {
            refused = i;
            break;
        }
    }
    // The start-up frame is not destroyed with the rest: if another frame refuses it must stay,
    // and if all agree it is deleted below through g_startup. Doing both would delete it twice.
    bool startup = frame == g_startup;
    if (!startup)
        frame->Destroy();
    if (refused == others.size()) {
        for (FrameWindow* f : others) {
            f->Destroy();
            delete f;
        }
        if (g_frames.empty())
            PostQuitMessage(0);
        if (g_startup) {
            FrameWindow* s = g_startup;
            // Cleared before Destroy, so that FrontDocumentWindow cannot return a frame that is
            // being taken apart.
            g_startup = nullptr;
            s->Destroy();
            delete s;
        }
    } else {
        for (size_t i = 0; i < refused; ++i) {
            if (others[i]->hwnd_) {
                others[i]->Destroy();
                delete others[i];
            }
        }
    }
    if (!startup)
        delete frame;
    return refused == others.size();
}

void FrameWindow::GetDocumentAreaRect(RECT* out) const
{
    *out = RECT{};
    if (HWND client = GetMDIClient())
        GetClientRect(client, out);
    else
        GetContentRect(out);
}

// Gives the content in screen coordinates by taking borders, caption and one menu line off the
// window. With a border of 4 and caption and menu of 19 each, a window top of 100 gives 142. A
// parked frame answers from its saved place; without a window the result is empty.
void FrameWindow::GetContentRect(RECT* out) const
{
    *out = RECT{};
    if (!hwnd_)
        return;
    RECT r;
    if (parked_)
        r = savedRect_;
    else
        GetWindowRect(hwnd_, &r);
    int fx = GetSystemMetrics(SM_CXFRAME), fy = GetSystemMetrics(SM_CYFRAME);
    *out = RECT{r.left + fx,
        r.top + fy + GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYMENU), r.right - fx,
        r.bottom - fy};
}

// The reverse of GetContentRect: the wanted content is widened by borders, caption and menu. While
// parked only the saved place changes, and Unpark applies it.
void FrameWindow::SetContentRect(int l, int t, int r, int b)
{
    if (!hwnd_)
        return;
    // The maximised style is dropped so that the window takes the given size as an ordinary one.
    SetWindowLongA(hwnd_, GWL_STYLE, GetWindowLongA(hwnd_, GWL_STYLE) & ~WS_MAXIMIZE);
    int fx = GetSystemMetrics(SM_CXFRAME), fy = GetSystemMetrics(SM_CYFRAME);
    RECT w{l - fx, t - fy - GetSystemMetrics(SM_CYCAPTION) - GetSystemMetrics(SM_CYMENU), r + fx,
        b + fy};
    if (parked_)
        savedRect_ = w;
    else
        MoveWindow(hwnd_, w.left, w.top, w.right - w.left, w.bottom - w.top, TRUE);
}

void FrameWindow::GetInfoLineRect(RECT* out) const
{
    GetContentRect(out);
    // In a frame shorter than the strip, the top stops at the content's own top.
    out->top = std::max(out->top, out->bottom - kInfoLineStripHeight);
}

// Mode 1 docks the strip at the content's left edge, mode 2 right of the texture panel, and mode 3
// floats it outside the frame, 54 wide with a gap of 15. Other modes give an empty rectangle.
void FrameWindow::GetToolWindoidRect(RECT* out) const
{
    RECT c;
    GetContentRect(&c);
    int bx = GetSystemMetrics(SM_CXBORDER), by = GetSystemMetrics(SM_CYBORDER);
    switch (toolStripMode_) {
    case 1:
        *out = RECT{c.left + bx, c.top + by, std::min(c.right, c.left + 54) - bx,
            c.bottom - kInfoLineStripHeight - by};
        break;
    case 2: {
        RECT panel;
        // This does not recurse without end, because GetTexturePanelRect asks for the tool strip
        // in mode 1 only.
        GetTexturePanelRect(&panel);
        *out = RECT{
            panel.right + bx, c.top + by, panel.right + 54 - bx, c.bottom - kInfoLineStripHeight - by};
        break;
    }
    case 3:
        *out = RECT{c.left - 69, c.top + 15, c.left - 15, c.top + 189};
        break;
    default:
        *out = RECT{};
        break;
    }
}

// The panel is 204 wide including borders. With content starting at 100 and a border of 1 it spans
// 101 to 303; in mode 1 the tool strip ends at 153 and the panel spans 154 to 356.
void FrameWindow::GetTexturePanelRect(RECT* out) const
{
    RECT c;
    GetContentRect(&c);
    int bx = GetSystemMetrics(SM_CXBORDER), by = GetSystemMetrics(SM_CYBORDER);
    RECT r{c.left, c.top, std::min(c.right, c.left + 204), c.bottom - kInfoLineStripHeight};
    if (toolStripMode_ == 1) {
        RECT tool;
        GetToolWindoidRect(&tool);
        r.left = tool.right;
        r.right = r.left + 204;
    }
    *out = RECT{r.left + bx, r.top + by, r.right - bx, r.bottom - by};
}

void FrameWindow::Park()
{
    if (!hwnd_ || parked_)
        return;
    GetWindowRect(hwnd_, &savedRect_);
    MoveWindow(hwnd_, 0x4000, 0x4000, 100, 100, FALSE);
    parked_ = 1;
}

void FrameWindow::Unpark()
{
    if (!hwnd_ || !parked_)
        return;
    // Cleared before the move, because the resulting WM_SIZE runs Layout, and PlaceTexturePanel
    // and TellWindowsPlaced return at once while the flag is set.
    parked_ = 0;
    MoveWindow(hwnd_, savedRect_.left, savedRect_.top, savedRect_.right - savedRect_.left,
        savedRect_.bottom - savedRect_.top, TRUE);
}

// The frame must not be linked already: an earlier partner's list is not touched here, so Unlink
// has to come first.
void FrameWindow::LinkTo(FrameWindow* other)
{
    link_ = other;
    other->linked_.push_back(this);
    other->ActivateWindow(nullptr);
}

void FrameWindow::Unlink()
{
    if (!link_)
        return;
    auto& l = link_->linked_;
    l.erase(std::remove(l.begin(), l.end(), this), l.end());
    link_ = nullptr;
}

void FrameWindow::SetTexturePanel(Window* w)
{
    if (texturePanel_ == w)
        return;
    texturePanel_ = w;
    Layout();
}

void FrameWindow::TexturePanelShown() { Layout(); }

void FrameWindow::DocumentWindowSized()
{
    if (arranging_ || !texturePanel_ || !texturePanel_->IsVisible())
        return;
    RECT before{}, after{};
    if (mdiClient_)
        GetWindowRect(mdiClient_, &before);
    // Arranging can size document windows again, and the flag makes a nested call return at once.
    arranging_ = 1;
    Arrange(0, 0);
    arranging_ = 0;
    if (mdiClient_)
        GetWindowRect(mdiClient_, &after);
    // The document area moved aside for the panel, or back: its windows went with it.
    if (!EqualRect(&before, &after))
        TellWindowsPlaced(true);
}

// Acts once per change, since WM_MOVE and WM_SIZE both report the state and maximised_ filters the
// repeats. Minimising changes nothing, so the saved places survive it.
void FrameWindow::ZoomChanged(int sizeKind)
{
    if (sizeKind == SIZE_MAXIMIZED && !maximised_) {
        // The floating windoids stay where they are while the frame fills the screen (those
        // then in the way of a window's boxes step aside); restored, the frame has them back
        // where they stood beside it before.
        maximised_ = 1;
        beforeMaximised_.clear();
        for (Window* w : windows_)
            if ((w->Flags() & kWindowFloating) && w->IsVisible() && w != texturePanel_) {
                RECT r;
                w->GetScreenRect(&r);
                beforeMaximised_.push_back({w, r});
            }
    } else if (sizeKind == SIZE_RESTORED && maximised_) {
        maximised_ = 0;
        // The list is moved out before any window is, so that changes made during the moves cannot
        // disturb the loop. Membership in windows_ is tested first, before a saved pointer is
        // used.
        const auto kept = std::move(beforeMaximised_);
        beforeMaximised_.clear();
        for (const auto& [w, r] : kept)
            if (std::find(windows_.begin(), windows_.end(), w) != windows_.end() && w->GetHWND()
                && w->IsVisible())
                SetWindowPos(w->GetHWND(), nullptr, r.left, r.top, 0, 0,
                    SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        // The windows are told again where they stand, so that a windoid that follows its
        // window (the walk view's cube) goes back to it.
        carriedFrom_ = RECT{};
    }
}

// Compares the content rectangle with the one last reported and tells the visible document windows
// when it differs. A minimised or parked frame returns before carriedFrom_ is touched, so its
// temporary place is not remembered.
void FrameWindow::TellWindowsPlaced(bool areaMoved)
{
    if (!hwnd_ || IsIconic(hwnd_) || parked_)
        return;
    // Only a frame that really went elsewhere, or a document area moved in it, carried them.
    RECT content;
    GetContentRect(&content);
    if (!areaMoved && EqualRect(&content, &carriedFrom_))
        return;
    carriedFrom_ = content;
    // Runs over a copy, so that a window changing the list from FrameMoved does not upset the
    // loop.
    for (Window* w : std::vector<Window*>(windows_))
        if (!w->IsWindoid() && w->IsVisible())
            w->FrameMoved();
}

// Returns the panel's outer right edge in client coordinates, or 0 with no visible panel. The
// border that GetTexturePanelRect took off is added back: a panel ending at 303 with a border of
// 1, in a client area starting at 100, gives 204.
int FrameWindow::DockedPanelEdge() const
{
    if (!hwnd_ || !texturePanel_ || !texturePanel_->IsVisible())
        return 0;
    RECT client, panel;
    GetClientRect(hwnd_, &client);
    GetTexturePanelRect(&panel);
    POINT edge{panel.right + GetSystemMetrics(SM_CXBORDER), panel.top};
    ScreenToClient(hwnd_, &edge);
    return std::clamp<int>(edge.x, 0, client.right);
}

// The docked panel may also be a windoid of a linked frame, so those are searched too, and the
// rightmost edge wins.
int FrameWindow::DocumentAreaLeft() const
{
    int left = DockedPanelEdge();
    if (!hwnd_)
        return left;
    RECT dock, client;
    GetTexturePanelRect(&dock);
    GetClientRect(hwnd_, &client);
    for (const FrameWindow* f : linked_)
        for (Window* w : f->windows_) {
            HWND h = w->GetHWND();
            if (!w->IsWindoid() || !h || !IsWindowVisible(h) || IsIconic(h))
                continue;
            RECT r;
            GetWindowRect(h, &r);
            // Only a window standing in the panel's place is docked; one dragged away floats.
            if (r.left != dock.left || r.top != dock.top)
                continue;
            POINT edge{r.right, r.top};
            ScreenToClient(hwnd_, &edge);
            left = std::max(left, std::clamp<int>(edge.x, 0, client.right));
        }
    return left;
}

void FrameWindow::PlaceTexturePanel()
{
    if (!texturePanel_ || !texturePanel_->GetHWND() || !hwnd_ || IsIconic(hwnd_) || parked_)
        return;
    RECT r;
    GetTexturePanelRect(&r);
    const int w = r.right - r.left, h = r.bottom - r.top;
    // A frame too small for the panel gives a width or height of zero or less, and the panel then
    // stays as it was.
    if (w <= 0 || h <= 0)
        return;
    // The panel has no frame: its window is the rectangle it was given.
    RECT now;
    texturePanel_->GetScreenRect(&now);
    if (EqualRect(&now, &r))
        return;
    // The panel is as tall as the frame's content: its size follows the frame's.
    texturePanel_->SetSizeLimits(w, h, w, h);
    // The limits hold the panel to exactly one size, so the new ones have to be in force before
    // the new bounds are set.
    texturePanel_->SetBounds(&r);
}

// Gives the MDI client what the docked panel and the info strip leave. Document windows are pulled
// back only when the left edge has changed, so ordinary resizing leaves them where they are.
void FrameWindow::PlaceDocumentArea()
{
    if (!hwnd_ || !mdiClient_)
        return;
    RECT client;
    GetClientRect(hwnd_, &client);
    const int left = DocumentAreaLeft();
    const int width = std::max(0, int(client.right) - left);
    MoveWindow(
        mdiClient_, left, 0, width, std::max(0L, (long)client.bottom - kInfoLineStripHeight), TRUE);
    if (left == areaLeft_)
        return;
    // A panel docked or taken away: the windows that stood in the area move along with it,
    // and those that now reach past its right edge come back into it, as narrow as they must.
    areaLeft_ = left;
    RECT area;
    GetClientRect(mdiClient_, &area);
    for (Window* w : windows_) {
        HWND h = w->GetHWND();
        if (w->IsWindoid() || !h || GetParent(h) != mdiClient_ || IsIconic(h) || IsZoomed(h))
            continue;
        RECT r;
        GetWindowRect(h, &r);
        // Maps both corners from the screen to the MDI client, since SetWindowPos takes a child's
        // place in its parent's coordinates.
        MapWindowPoints(nullptr, mdiClient_, reinterpret_cast<POINT*>(&r), 2);
        if (r.right <= area.right)
            continue;
        // In an area 596 wide, a window from 300 to 700 keeps its width of 400 and moves to 196;
        // one 650 wide is cut to 596 and starts at 0.
        const int cx = std::min<int>(r.right - r.left, area.right - area.left);
        const int x = std::max<int>(area.left, area.right - cx);
        SetWindowPos(h, nullptr, x, r.top, cx, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

// Places everything in the frame after a move, a size or a panel change. It needs a window and may
// be called again at any time.
void FrameWindow::Layout()
{
    if (!hwnd_)
        return;
    RECT client;
    GetClientRect(hwnd_, &client);
    // The old value is put back instead of zero, so that a Layout running inside another
    // arrangement does not lift the outer guard.
    const int was = arranging_;
    arranging_ = 1;
    // The panel stays docked at the content's left edge whatever the frame did; the document
    // area is what it leaves.
    PlaceTexturePanel();
    PlaceDocumentArea();
    Arrange(0, 0);
    arranging_ = was;
    // In mode 3 the strip floats and keeps the place it was dragged to.
    if (toolStripMode_ != 3 && toolWindoid_) {
        RECT t;
        GetToolWindoidRect(&t);
        toolWindoid_->SetBounds(&t);
    }
    PlaceIcons();
    // The document windows stand elsewhere on the screen now: what follows them follows.
    TellWindowsPlaced();
    DrawInfoLine();
}

namespace {

// Rectangles that merely touch do not overlap, so icons may stand edge to edge. An empty rectangle
// overlaps nothing, which lets a missing panel need no special case.
bool Overlaps(const RECT& a, const RECT& b)
{
    RECT common;
    return IntersectRect(&common, &a, &b) != 0;
}

} // namespace

// Moving an icon can lead back here through window messages, so arrangingIcons_ blocks a second
// run. Minimised windows are placed one by one on a grid of their own size.
void FrameWindow::PlaceIcons()
{
    if (!hwnd_ || !mdiClient_ || IsIconic(hwnd_) || arrangingIcons_)
        return;
    arrangingIcons_ = 1;
    RECT area;
    GetClientRect(mdiClient_, &area);
    auto inClient = [this](HWND h) {
        RECT r;
        GetWindowRect(h, &r);
        MapWindowPoints(nullptr, mdiClient_, reinterpret_cast<POINT*>(&r), 2);
        return r;
    };
    // Where the docked panel lies over the document area.
    RECT panel{};
    if (texturePanel_ && texturePanel_->IsVisible()) {
        texturePanel_->GetScreenRect(&panel);
        MapWindowPoints(nullptr, mdiClient_, reinterpret_cast<POINT*>(&panel), 2);
    }
    std::vector<HWND> icons;
    std::vector<RECT> shown;
    for (Window* w : windows_) {
        HWND h = w->GetHWND();
        if (w->IsWindoid() || !h || !IsWindowVisible(h) || GetParent(h) != mdiClient_)
            continue;
        if (IsIconic(h))
            icons.push_back(h);
        else
            shown.push_back(inClient(h));
    }
    std::vector<RECT> placed;
    for (HWND icon : icons) {
        RECT now = inClient(icon);
        const int cx = now.right - now.left, cy = now.bottom - now.top;
        // A zero height or width would keep the search loops below from advancing.
        if (cx <= 0 || cy <= 0)
            continue;
        auto usable = [&](const RECT& r) {
            return !Overlaps(r, panel)
                && std::none_of(placed.begin(), placed.end(), [&](const RECT& p) { return Overlaps(r, p); });
        };
        auto clear = [&](const RECT& r) {
            return std::none_of(shown.begin(), shown.end(), [&](const RECT& s) { return Overlaps(r, s); });
        };
        // Rows from the bottom up, places from the left: the first that no other window covers,
        // else the first in the bottom row beside the panel, behind the other windows.
        RECT found{}, fallback{};
        bool haveFound = false, haveFallback = false;
        // With an area of 600 by 400 and icons of 160 by 30, the bottom row is at 370 and its
        // places start at 0, 160 and 320. A panel covering 0 to 204 rules out the first two.
        for (int y = area.bottom - cy; y >= area.top && !haveFound; y -= cy)
            for (int x = area.left; x + cx <= area.right && !haveFound; x += cx) {
                const RECT r{x, y, x + cx, y + cy};
                if (!usable(r))
                    continue;
                if (clear(r)) {
                    found = r;
                    haveFound = true;
                } else if (!haveFallback) {
                    fallback = r;
                    haveFallback = true;
                }
            }
        if (!haveFound && !haveFallback)
            continue;
        const RECT& at = haveFound ? found : fallback;
        placed.push_back(at);
        // An icon in a free place keeps its depth. One in a covered place goes behind the others,
        // so the order flag must stay off for it, and it is sent down even when its position is
        // already right.
        UINT flags = SWP_NOSIZE | SWP_NOACTIVATE;
        if (haveFound)
            flags |= SWP_NOZORDER;
        if (at.left != now.left || at.top != now.top || !haveFound)
            SetWindowPos(icon, haveFound ? nullptr : HWND_BOTTOM, at.left, at.top, 0, 0, flags);
    }
    arrangingIcons_ = 0;
}

LRESULT CALLBACK FrameWindow::Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Messages sent before WM_CREATE find no frame here yet, hence the null tests in the cases
    // below.
    auto* frame = (FrameWindow*)GetWindowLongPtrA(hwnd, 0);
    switch (msg) {
    case WM_CREATE: {
        frame = g_current;
        SetWindowLongPtrA(hwnd, 0, (LONG_PTR)frame);
        if (!frame)
            return 0;
        // Set already here, since CreateWindowExA has not returned and the calls below may need
        // the handle.
        frame->hwnd_ = hwnd;
        CLIENTCREATESTRUCT ccs{};
        ccs.hWindowMenu = nullptr;
        ccs.idFirstChild = 0;
        // The client starts with no size; Layout gives it one when WM_SIZE or WM_MOVE arrives.
        frame->mdiClient_ = CreateWindowExA(0, "MDICLIENT", nullptr,
            WS_CHILD | WS_CLIPCHILDREN | WS_MAXIMIZE | WS_HSCROLL | WS_VSCROLL
                | MDIS_ALLCHILDSTYLES,
            0, 0, 0, 0, hwnd, nullptr, AppInstance(), &ccs);
        SetCurrentFrameWindows(frame);
        ShowWindow(frame->mdiClient_, SW_SHOW);
        return 0;
    }
    case WM_DESTROY:
        WinHelpA(hwnd, "GRIDWORK.HLP", HELP_QUIT, 0);
        return 0;
    case WM_SYSCOLORCHANGE:
        LoadSystemColors();
        return 0;
    case WM_SETTINGCHANGE:
        LoadSystemColors();
        // A printer may have come or gone with the settings.
        if (frame)
            if (PrintPort* setup = frame->GetTarget()->printPort_)
                setup->SetPrinterInstalled(IsPrinterInstalled());
        return 0;
    case WM_NCHITTEST:
        EndPaneHover();
        break;
    case WM_MOVE:
    case WM_SIZE:
        if (frame) {
            // Told by the state itself: the move of a maximise comes before its size.
            frame->ZoomChanged(IsIconic(hwnd) ? SIZE_MINIMIZED
                    : IsZoomed(hwnd)          ? SIZE_MAXIMIZED
                                              : SIZE_RESTORED);
            frame->Layout();
        }
        // The default procedure is skipped because on WM_SIZE it would stretch the MDI client over
        // the whole client area, across the docked panel and the info strip.
        return 0;
    case WM_PAINT: {
        LRESULT r = DefFrameProcA(hwnd, frame ? frame->mdiClient_ : nullptr, msg, wParam, lParam);
        if (frame)
            frame->DrawInfoLine();
        return r;
    }
    case WM_ACTIVATE:
        if (frame && LOWORD(wParam) != 0) {
            SetCurrentFrameWindows(frame);
            SetCurrentFrame(frame);
            frame->RebuildMenuBar();
        }
        break;
    case WM_CLOSE:
        // The frame may be deleted when this returns, so nothing touches it afterwards. The
        // default procedure is not called, since it would destroy the window even after a refusal.
        if (frame)
            CloseAll(frame);
        return 0;
    case WM_QUERYENDSESSION:
        // A refusal by any frame gives 0, which asks the system not to end the session.
        return frame ? CloseAll(frame) : 1;
    case WM_COMMAND:
        if (frame && HIWORD(wParam) == 0) {
            // The low six bits hold the item and the rest the menu: 129 is menu 2, item 1.
            // Commands not taken go on to the default procedure, which serves the MDI children.
            int id = LOWORD(wParam) - kFirstMenuCommand;
            if (id > 0 && RouteMenuCommand(frame, id >> 6, id & 63, 0))
                return 0;
        }
        break;
    case WM_INITMENU:
        if (frame)
            frame->UpdateMenus();
        return 0;
    case WM_MOUSEMOVE:
        if (frame) {
            RECT c;
            frame->GetContentRect(&c);
            if (GET_X_LPARAM(lParam) > (c.right - c.left) - 30) {
                // The figure the memory gauge beside it shows.
                char text[100];
                snprintf(text, sizeof text, "Free memory space is %ld Kbytes.",
                    (long)(GetFreeMemory() / 1024));
                frame->SetInfoLineText(text);
            } else {
                frame->SetInfoLineText(
                    "This displays information about an item or area pointed to by the cursor.");
            }
        }
        return 0;
    case WM_QUERYNEWPALETTE:
        RealizeAppPalette(hwnd);
        return 1;
    case WM_PALETTECHANGED:
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case kCommandMessage:
        if (frame)
            frame->DoCommand((int32_t)lParam, 0);
        return 0;
    default:
        break;
    }
    return DefFrameProcA(hwnd, frame ? frame->mdiClient_ : nullptr, msg, wParam, lParam);
}
