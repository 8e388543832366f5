/*
 * Opens a document's walk window in the lower right of the frame and passes on to its controller
 * what the document sends. The constructor makes the window first and then the controller on it;
 * when it stops early there is no window, which `NewWalkWindowChild` turns into null. The MDI
 * window finds the controller through the child when it is hidden or placed. There is no
 * controller until the window stands, nor after its release, so the forwarding methods test for
 * one.
 */
#include "walkview/WalkWindowChild.h"

#include <algorithm>

#include "framework/DocumentFrames.h"
#include "framework/Framework.h"
#include "walkview/PathObserver.h"
#include "walkview/SurfaceTextureCoords.h"
#include "walkview/WalkView.h"
#include "model/DocumentEvents.h"

namespace {

// The walk window's MDI window: hidden (Window > Walk), it takes the Tools windoid along.
class WalkMdiWindow : public Window {
public:
    explicit WalkMdiWindow(WalkWindowChild* child) : child_(child) {}
    void Hide() override
    {
        Window::Hide();
        if (WalkWindow* controller = child_->Controller())
            controller->HideToolWindoid();
    }
    // The Tools windoid is this window's: it follows it, and goes while it is minimised.
    void Placed() override
    {
        if (WalkWindow* controller = child_->Controller())
            controller->FollowWindow();
    }
    // The strip of buttons under the view.
    RECT OwnControls() const override
    {
        // The union starts empty and `UnionRect` ignores an empty rectangle, so the first pane
        // sets it: (10, 300, 60, 320) and (60, 300, 110, 330) give (10, 300, 110, 330), in screen
        // coordinates. With no pane to count it stays empty.
        RECT own{0, 0, 0, 0};
        WalkWindow* controller = child_->Controller();
        for (Pane* p : Panes()) {
            if (p == nullptr || p->GetHWND() == nullptr || (controller && p == controller->view))
                continue;
            RECT r;
            GetWindowRect(p->GetHWND(), &r);
            UnionRect(&own, &own, &r);
        }
        return own;
    }

private:
    WalkWindowChild* child_;
};

} // namespace

WalkWindowChild::WalkWindowChild(Document* document)
{
    FrameWindow* frame = GetCurrentFrame();
    auto* observer = document ? dynamic_cast<PathObserver*>(document->observer) : nullptr;
    if (!frame || !observer)
        return;
    // The lower right of the document area, beside the design window's corner.
    RECT content{};
    frame->GetDocumentAreaRect(&content);
    const int w = content.right - content.left, h = content.bottom - content.top;
    // Half the area but at least 240 by 200, with 16 pixels left at the right and bottom: an area
    // of 1000 by 700 gives 500 by 350 at (484, 334). In a very small area the corner stops at 0
    // and the window runs over the edge.
    const int width = std::max(240, w / 2), height = std::max(200, h / 2);
    RECT r{std::max(0, w - width - 16), std::max(0, h - height - 16), 0, 0};
    r.right = r.left + width;
    r.bottom = r.top + height;
    window_ = new WalkMdiWindow(this);
    window_->Create(&r, "Walk Window", 160, 120, 32000, 32000, 160, 120,
        kWindowCaption | kWindowSizable | kWindowSysMenu, 2);
    window_ = frame->AddMadeWindow(window_);
    if (window_ == nullptr)
        return;
    controller_ = new WalkWindow(document, observer, window_);
    // `controller_` is already set here, so window callbacks that arrive during `Init` reach the
    // controller.
    controller_->Init(this);
    controller_->SetState(3);
    controller_->ApplyPreferences(document->GetPreferences(), 1);
}

WalkWindowChild::~WalkWindowChild()
{
    DestroyController();
    DestroyWindow();
}

void WalkWindowChild::DestroyController()
{
    if (controller_) {
        // Cleared before `Destroy`, so a call that comes back in meanwhile finds no controller,
        // and a second release does nothing.
        WalkWindow* c = controller_;
        controller_ = nullptr;
        c->Destroy();
    }
}

void WalkWindowChild::HandleEvent(int32_t eventKind, int32_t event, void*, int32_t)
{
    if (controller_)
        controller_->Update(eventKind, event);
}

void WalkWindowChild::ApplyPreferences(Preferences* preferences, int32_t force)
{
    if (controller_)
        controller_->ApplyPreferences(preferences, force);
}

void WalkWindowChild::PlaceObserver(const FixedPoint3& position, const FixedPoint3& orientation)
{
    if (!controller_)
        return;
    controller_->PlaceObserver(
        position.x, position.y, position.z, orientation.x, orientation.y, orientation.z);
    // The observer has to be moved first, or the redraw would show the old place.
    controller_->Update(kEventRedraw, kDocumentRedraw);
}

void WalkWindowChild::SetTitle(const char*)
{
    if (controller_)
        controller_->SetTitle(nullptr);
}

int WalkWindowChild::GetViewSize(int32_t* size) const
{
    const WalkView* view = controller_ != nullptr ? controller_->view : nullptr;
    // On -1 `size` is left untouched.
    if (view == nullptr)
        return -1;
    // The rectangle the window's pictures and movies are made in.
    const RECT& r = view->navigator.viewRect;
    size[0] = r.right - r.left;
    size[1] = r.bottom - r.top;
    return 0;
}

void WalkWindowChild::WindowShown()
{
    window_->BringToFront();
    if (controller_)
        controller_->SetState(7);
}

void WalkWindowChild::WindowActivated(int active)
{
    if (!controller_)
        return;
    if (active) {
        controller_->SetState(7);
    } else {
        controller_->HideToolWindoid();
        controller_->GiveBackWindoids();
    }
}

bool WalkWindowChild::PutsAway(const void* windoid) const
{
    return controller_ != nullptr && controller_->PutsAway(static_cast<const Window*>(windoid));
}

ViewEntry* NewWalkWindowChild(Document* document, int32_t kind)
{
    if (kind != kWalkWindowKind || !dynamic_cast<DesignDocument*>(document))
        return nullptr;
    auto* child = new WalkWindowChild(document);
    // The constructor cannot return a failure, so a missing window tells of it.
    if (!child->GetWindow()) {
        delete child;
        return nullptr;
    }
    return child;
}

void InstallWalkWindows()
{
    SetDocumentWindowFactory(kWalkWindowKind, NewWalkWindowChild);
    // The textured faces the window shows find their texture coordinates here.
    InstallSurfaceTextureCoords();
}

void RemoveWalkWindows()
{
    // A factory that someone else has set in the meantime stays.
    if (GetDocumentWindowFactory(kWalkWindowKind) == NewWalkWindowChild)
        SetDocumentWindowFactory(kWalkWindowKind, nullptr);
    ComputeSurfaceTextureCoordsHook = nullptr;
}
