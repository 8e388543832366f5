#include "editors/ToolWindoid.h"

#include <algorithm>

#include "framework/Framework.h"
#include "platform/PortDrawing.h"

namespace {

bool Stands(FrameWindow* frame, Window* window)
{
    if (frame == nullptr || window == nullptr)
        return false;
    const std::vector<Window*>& all = frame->Windows();
    return std::find(all.begin(), all.end(), window) != all.end();
}

bool Overlap(const RECT& a, const RECT& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The outer rectangle moved to lie inside the work area as far as it fits.
RECT OnScreen(RECT r)
{
    RECT work;
    GetScreenWorkRect(&work);
    const LONG w = r.right - r.left, h = r.bottom - r.top;
    r.left = std::max(work.left, std::min(r.left, work.right - w));
    r.top = std::max(work.top, std::min(r.top, work.bottom - h));
    r.right = r.left + w;
    r.bottom = r.top + h;
    return r;
}

// The windoid's outer corner at (left, top), its client `width` x `height` as Window::SetBounds
// makes it: SetBounds takes a client rectangle, and the place of the outer corner it makes from
// one is measured rather than reckoned, so a windoid fitted again and again never creeps.
void PlaceWindoid(Window* windoid, LONG left, LONG top, int width, int height)
{
    RECT r{left, top, left + width, top + height};
    windoid->SetBounds(&r);
    RECT outer;
    windoid->GetScreenRect(&outer);
    if (outer.left == left && outer.top == top)
        return;
    OffsetRect(&r, left - outer.left, top - outer.top);
    windoid->SetBounds(&r);
}

// The client's size as SetBounds was last given it.
SIZE ClientSize(Window* windoid)
{
    RECT c;
    windoid->GetClientScreenRect(&c);
    return SIZE{c.right - c.left, c.bottom - c.top};
}

// Moves the windoid so its outer rectangle starts at the corner of `outer`.
void MoveOuter(Window* windoid, const RECT& outer)
{
    RECT now;
    windoid->GetScreenRect(&now);
    if (now.left == outer.left && now.top == outer.top)
        return;
    const SIZE size = ClientSize(windoid);
    PlaceWindoid(windoid, outer.left, outer.top, size.cx, size.cy);
}

// The span of the window's minimise, maximise and close boxes, found along its caption as a
// click would find them; empty without a caption or boxes.
RECT CaptionBoxes(Window* w)
{
    RECT outer, none{0, 0, 0, 0};
    GetWindowRect(w->GetHWND(), &outer);
    RECT client = outer;
    if (!IsIconic(w->GetHWND()))
        w->GetClientScreenRect(&client);
    const LONG y = (outer.top + client.top) / 2;
    LONG left = outer.right, right = outer.left;
    for (LONG x = outer.left; x < outer.right; ++x) {
        // Asked of the system's own hit test: a probe, not the pointer leaving a pane.
        const LRESULT hit = DefWindowProcA(w->GetHWND(), WM_NCHITTEST, 0, MAKELPARAM(x, y));
        if (hit == HTMINBUTTON || hit == HTMAXBUTTON || hit == HTCLOSE) {
            left = std::min(left, x);
            right = std::max(right, x + 1);
        }
    }
    if (right <= left || client.top <= outer.top)
        return none;
    return RECT{left, outer.top, right, IsIconic(w->GetHWND()) ? outer.bottom : client.top};
}

// The caption boxes and own controls of the frame's other windows, as screen rectangles.
std::vector<RECT> OtherWindowsControls(Window* own)
{
    std::vector<RECT> found;
    FrameWindow* frame = own->Owner();
    if (frame == nullptr)
        return found;
    for (Window* w : frame->Windows()) {
        if (w == own || w->IsWindoid() || !w->IsVisible())
            continue;
        const RECT boxes = CaptionBoxes(w);
        if (!IsRectEmpty(&boxes))
            found.push_back(boxes);
        const RECT controls = w->OwnControls();
        if (!IsRectEmpty(&controls))
            found.push_back(controls);
    }
    return found;
}

// Whether `r` hides any of `others` where `front` (the window in front) does not hide it already.
bool Covers(const RECT& r, const std::vector<RECT>& others, const RECT& front)
{
    return std::any_of(others.begin(), others.end(), [&](const RECT& o) {
        RECT both, behind;
        return IntersectRect(&both, &r, &o)
            && !(IntersectRect(&behind, &both, &front) && EqualRect(&behind, &both));
    });
}

bool Clear(const RECT& r, const std::vector<RECT>& others, const RECT& front)
{
    RECT work;
    GetScreenWorkRect(&work);
    if (r.left < work.left || r.top < work.top || r.right > work.right || r.bottom > work.bottom)
        return false;
    return !Covers(r, others, front);
}

} // namespace

POINT WindoidPlaceBy(Window* windoid, Window* own)
{
    RECT t, w;
    GetWindowRect(windoid->GetHWND(), &t);
    GetWindowRect(own->GetHWND(), &w);
    const LONG width = t.right - t.left, height = t.bottom - t.top;
    const std::vector<RECT> others = OtherWindowsControls(own);
    // Never at its left: that is where the neighbour's caption boxes end.
    const RECT beside{w.right + 6, w.top, w.right + 6 + width, w.top + height};
    if (Clear(beside, others, w))
        return POINT{beside.left, beside.top};
    RECT inside;
    own->GetClientScreenRect(&inside);
    return POINT{std::max<LONG>(inside.left, inside.right - width - 4), inside.top + 4};
}

void KeepWindoidOffOtherWindows(Window* windoid, Window* own)
{
    if (windoid == nullptr || own == nullptr || windoid->GetHWND() == nullptr
        || own->GetHWND() == nullptr || IsIconic(own->GetHWND()))
        return;
    RECT t, w;
    GetWindowRect(windoid->GetHWND(), &t);
    GetWindowRect(own->GetHWND(), &w);
    if (!Covers(t, OtherWindowsControls(own), w))
        return;
    const POINT at = WindoidPlaceBy(windoid, own);
    RECT to = t;
    OffsetRect(&to, at.x - t.left, at.y - t.top);
    MoveOuter(windoid, to);
}

Window* StandingToolWindoid(FrameWindow* frame)
{
    Window* tools = frame != nullptr ? frame->GetToolWindoid() : nullptr;
    return Stands(frame, tools) ? tools : nullptr;
}

Window* DocumentToolWindoid(FrameWindow* frame, Window* beside)
{
    if (Window* tools = StandingToolWindoid(frame))
        return tools;
    if (frame == nullptr || beside == nullptr || beside->GetHWND() == nullptr)
        return nullptr;
    // At the right of the window, inside the frame's document area where it has room.
    RECT content;
    frame->GetContentRect(&content);
    RECT at;
    beside->GetScreenRect(&at);
    const int left = std::min<int>(at.right + 8, content.right - 90);
    RECT r{left, at.top + 24, left + 60, at.top + 24 + 200};
    auto* tools = new Window;
    tools->Create(&r, "Tools", 20, 20, 800, 800, 0, 0,
        kWindowCaption | kWindowFloating | kWindowToolCaption, 1);
    if (frame->AddMadeWindow(tools) == nullptr)
        return nullptr;
    frame->SetToolWindoid(tools);
    return tools;
}

void HoldInToolWindoid(Window* tools, const std::vector<Pane*>& panes)
{
    if (tools == nullptr)
        return;
    std::vector<Pane*> wanted;
    for (Pane* p : panes)
        if (p != nullptr)
            wanted.push_back(p);
    if (tools->Panes() == wanted)
        return;
    // Another view's panes go out, and these come in in their order (their layout hangs each
    // from the one above it).
    while (!tools->Panes().empty())
        tools->RemovePane(tools->Panes().front());
    for (Pane* p : wanted) {
        if (p->IsAttached() && p->GetWindow() != nullptr)
            p->GetWindow()->RemovePane(p);
        tools->AddPane(p);
    }
    tools->Resized();
}

void KeepPanesFromClosingWindoid(void* closing, Window* windoid, const std::vector<Pane*>& panes)
{
    if (windoid == nullptr || closing != windoid)
        return;
    for (Pane* p : panes)
        if (p != nullptr)
            windoid->RemovePane(p);
}

bool ToolWindoidHolds(Window* tools, const std::vector<Pane*>& panes)
{
    if (tools == nullptr)
        return false;
    for (Pane* p : panes)
        if (p != nullptr && std::find(tools->Panes().begin(), tools->Panes().end(), p)
                != tools->Panes().end())
            return true;
    return false;
}

void DestroyToolPanes(FrameWindow* frame, const std::vector<Pane*>& panes)
{
    Window* tools = StandingToolWindoid(frame);
    for (Pane* p : panes) {
        if (p == nullptr)
            continue;
        if (tools != nullptr)
            tools->RemovePane(p);
        if (p->IsAttached() && p->GetWindow() != nullptr)
            p->GetWindow()->RemovePane(p);
        p->Destroy();
    }
}

void FitWindoid(Window* windoid, int width, int height)
{
    if (windoid == nullptr || windoid->GetHWND() == nullptr || width <= 0 || height <= 0)
        return;
    RECT outer;
    windoid->GetScreenRect(&outer);
    const SIZE size = ClientSize(windoid);
    if (size.cx != width || size.cy != height) {
        PlaceWindoid(windoid, outer.left, outer.top, width, height);
        windoid->GetScreenRect(&outer);
    }
    MoveOuter(windoid, OnScreen(outer));
}

void KeepWindoidOff(Window* windoid, const RECT& controls)
{
    if (windoid == nullptr || windoid->GetHWND() == nullptr || IsRectEmpty(&controls))
        return;
    RECT outer;
    windoid->GetScreenRect(&outer);
    if (!Overlap(outer, controls)) {
        MoveOuter(windoid, OnScreen(outer));
        return;
    }
    RECT work;
    GetScreenWorkRect(&work);
    const LONG w = outer.right - outer.left, h = outer.bottom - outer.top;
    RECT to = outer;
    if (controls.right + 2 + w <= work.right)
        OffsetRect(&to, controls.right + 2 - outer.left, 0);
    else if (controls.left - 2 - w >= work.left)
        OffsetRect(&to, controls.left - 2 - w - outer.left, 0);
    else if (controls.bottom + 2 + h <= work.bottom)
        OffsetRect(&to, 0, controls.bottom + 2 - outer.top);
    else
        OffsetRect(&to, 0, controls.top - 2 - h - outer.top);
    MoveOuter(windoid, OnScreen(to));
}

void KeepWindoidUnder(Window* windoid, Window* above)
{
    if (windoid == nullptr || above == nullptr || windoid->GetHWND() == nullptr
        || !above->IsVisible())
        return;
    RECT outer, top;
    windoid->GetScreenRect(&outer);
    above->GetScreenRect(&top);
    if (!Overlap(outer, top))
        return;
    RECT work;
    GetScreenWorkRect(&work);
    const LONG h = outer.bottom - outer.top;
    if (top.bottom + 4 + h <= work.bottom) {
        RECT to = outer;
        OffsetRect(&to, top.left - outer.left, top.bottom + 4 - outer.top);
        MoveOuter(windoid, OnScreen(to));
        return;
    }
    KeepWindoidOff(windoid, top);
}
