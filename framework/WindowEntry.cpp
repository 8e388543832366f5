/*
 * Forwards a document entry's placing, showing and raising to the window it holds, and does
 * nothing when it holds none. The larger job is swapping that window for a floating or an MDI one:
 * the replacement is made first, then the panes move across, the entry switches to it and the old
 * window is destroyed.
 */
#include "framework/WindowEntry.h"

#include <vector>

#include "framework/FrameWindow.h"
#include "framework/Window.h"

void WindowEntry::PlaceWindow(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    if (window_ == nullptr)
        return;
    RECT r{left, top, right, bottom};
    window_->SetBounds(&r);
}

void WindowEntry::ShowWindow()
{
    if (window_ == nullptr)
        return;
    window_->Show();
    WindowShown();
}

void WindowEntry::BringToFront()
{
    if (window_ == nullptr)
        return;
    ComingToFront();
    window_->BringToFront();
}

void WindowEntry::ForgetWindow()
{
    ReleaseWindow();
    window_ = nullptr;
}

void WindowEntry::DestroyWindow()
{
    if (window_ == nullptr)
        return;
    Window* w = window_;
    window_ = nullptr;
    w->Destroy();
}

int WindowEntry::ReplaceWindow(int32_t floating, int32_t* rect, int32_t* wasMaximised)
{
    Window* old = window_;
    // Answers -1 when there is no live window to replace, 0 once the swap is complete.
    if (old == nullptr || old->GetHWND() == nullptr)
        return -1;
    FrameWindow* frame = old->Owner();
    HWND client = frame != nullptr ? frame->GetMDIClient() : nullptr;
    HWND oldHwnd = old->GetHWND();
    char title[256] = {};
    GetWindowTextA(oldHwnd, title, sizeof title);
    if (floating) {
        *wasMaximised = IsZoomed(oldHwnd) ? 1 : 0;
        // Restored before it is measured, so the rectangle read below is the normal one, not the
        // maximised one.
        if (*wasMaximised) {
            if (client != nullptr)
                SendMessageA(client, WM_MDIRESTORE, WPARAM(oldHwnd), 0);
            else
                ::ShowWindow(oldHwnd, SW_RESTORE);
        }
    }
    RECT at{};
    if (floating) {
        // The new window's border stands where the old window's edge was.
        old->GetScreenRect(&at);
        // One pixel in on each side: edges 100 and 500 become 101 and 499.
        InflateRect(&at, -1, -1);
    } else {
        at = RECT{rect[0], rect[1], rect[2], rect[3]};
    }
    // 544 is 0x220, which includes kWindowModalPopUp; 2055 is 0x807: caption, sizable, system menu
    // and maximise box.
    const int flags = floating ? 544 : 2055;
    Window* made = old->CreateLike(&at, flags);
    if (made == nullptr)
        return -1;
    // A document's window, floating or not, leaves the others to work.
    if (flags & kWindowModalPopUp)
        made->EnableOtherWindows();
    if (floating) {
        RECT kept = at;
        // Screen coordinates become the MDI client's, or the frame's when it has none; going
        // floating, `rect` is an output.
        MapWindowPoints(nullptr, client != nullptr ? client : frame != nullptr ? frame->GetHWND() : nullptr,
            reinterpret_cast<POINT*>(&kept), 2);
        rect[0] = kept.left;
        rect[1] = kept.top;
        rect[2] = kept.right;
        rect[3] = kept.bottom;
    }
    // The panes live on: taken out of the old window before it goes, not destroyed with it.
    const std::vector<Pane*> panes = old->Panes();
    // Walks a copy, since `Panes()` refers to the old window's own list.
    for (Pane* pane : panes)
        old->RemovePane(pane);
    if (frame != nullptr)
        frame->AddWindowAt(old, made);
    // Set before the old window is destroyed, so anyone asking the entry meanwhile gets the new
    // one.
    window_ = made;
    old->Destroy();
    for (Pane* pane : panes)
        made->AddPane(pane);
    made->SetTitle(title);
    // The frame heard the old window go: the new one is the front one now.
    const bool shown = made->IsVisible();
    made->Show();
    if (shown)
        made->Activated();
    // Going back to MDI, `wasMaximised` is an input: the caller passes what the floating call
    // stored.
    if (!floating && *wasMaximised && client != nullptr)
        SendMessageA(client, WM_MDIMAXIMIZE, WPARAM(made->GetHWND()), 0);
    return 0;
}
