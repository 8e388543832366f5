/*
 * Keeps one depth windoid per frame in a static map and finds, makes, places, shows and hides it.
 * The map is written when a frame has accepted a new windoid and cleaned by the windoid's
 * destructor. Callers holding a frame go through Standing, those holding only a window through
 * OfWindow. Moving clear of other windows happens once, guarded by the placed flag.
 */
#include "editors/InfoBarWindoid.h"

#include <algorithm>
#include <map>

#include "editors/ToolWindoid.h"
#include "framework/Framework.h"
#include "platform/PortDrawing.h"

namespace {

class InfoBarWindow;

std::map<FrameWindow*, InfoBarWindow*>& Windoids()
{
    static std::map<FrameWindow*, InfoBarWindow*> windoids;
    return windoids;
}

// Forgets itself when it goes with its frame, so a later frame at the same place makes its own.
class InfoBarWindow : public Window {
public:
    explicit InfoBarWindow(FrameWindow* frame) : frame_(frame) {}
    ~InfoBarWindow() override
    {
        auto it = Windoids().find(frame_);
        // The entry goes only if it still names this window, so a newer windoid registered for the
        // same frame keeps its own.
        if (it != Windoids().end() && it->second == this)
            Windoids().erase(it);
    }
    // Given a place: by the layout, or beside the view when first shown.
    bool placed = false;

private:
    FrameWindow* frame_;
};

InfoBarWindow* Standing(FrameWindow* frame)
{
    auto it = frame != nullptr ? Windoids().find(frame) : Windoids().end();
    if (it == Windoids().end())
        return nullptr;
    // A map entry is not enough: the window must also be in the frame's list, or the answer is
    // null and InfoBarWindoid makes another.
    const std::vector<Window*>& all = frame->Windows();
    return std::find(all.begin(), all.end(), it->second) != all.end() ? it->second : nullptr;
}

InfoBarWindow* OfWindow(const Window* window)
{
    for (const auto& [frame, windoid] : Windoids())
        if (window != nullptr && windoid == window)
            return windoid;
    return nullptr;
}

} // namespace

Window* FindInfoBarWindoid(FrameWindow* frame) { return Standing(frame); }

Window* InfoBarWindoid(FrameWindow* frame)
{
    if (frame == nullptr)
        return nullptr;
    if (InfoBarWindow* standing = Standing(frame))
        return standing;
    // As wide as a ruler beside a scroll bar, in the middle of the screen's top.
    RECT work;
    GetLimitedWorkRect(&work);
    const int w = work.right - work.left;
    const int thumb = GetScrollThumbHeight();
    // On a work area from 0 to 1920 with a thumb of 16, this runs from 950 to 986: 36 wide, the
    // same thumb + 20 that Create gets as a limit.
    RECT r{work.left + w / 2 - 10, work.top + 64, work.left + w / 2 + 10 + thumb, work.top + 264};
    auto* window = new InfoBarWindow(frame);
    window->Create(&r, "", thumb + 20, 200, thumb + 20, work.bottom - work.top, 32000, 32000,
        kWindowCaption | kWindowSysMenu | kWindowFloating | kWindowToolCaption, 1);
    if (frame->AddMadeWindow(window) == nullptr)
        return nullptr;
    // Registered only after the frame took the window, so a refusal leaves no entry behind.
    Windoids()[frame] = window;
    return window;
}

int ShowInfoBarWindoid(FrameWindow* frame, int how)
{
    if (frame == nullptr)
        return -1;
    InfoBarWindow* window = Standing(frame);
    // Hiding makes no windoid when there is none, and still answers 0.
    if (how == 4) {
        if (window != nullptr && window->IsVisible())
            window->Hide();
        if (window != nullptr)
            window->ClearAwayWithView();
        return 0;
    }
    if (window == nullptr)
        window = static_cast<InfoBarWindow*>(InfoBarWindoid(frame));
    if (window == nullptr)
        return -1;
    BringInfoBarWindoidBack(window);
    return 0;
}

void BringInfoBarWindoidBack(Window* window)
{
    InfoBarWindow* windoid = OfWindow(window);
    if (windoid == nullptr)
        return;
    windoid->KeepOnScreen();
    if (!windoid->IsVisible())
        windoid->Show();
}

void BringInfoBarWindoidBack(Window* window, Window* view, Window* tools)
{
    InfoBarWindow* windoid = OfWindow(window);
    if (windoid == nullptr)
        return;
    if (!windoid->placed && windoid->GetHWND() != nullptr) {
        // Set before the loop, so the one chance is used up even when neither window is visible to
        // move away from.
        windoid->placed = true;
        for (Window* other : {view, tools}) {
            RECT r{};
            if (other != nullptr && other->GetHWND() != nullptr && other->IsVisible()) {
                other->GetScreenRect(&r);
                KeepWindoidOff(windoid, r);
            }
        }
    }
    BringInfoBarWindoidBack(windoid);
}

void SetInfoBarWindoidPlaced(Window* window)
{
    if (InfoBarWindow* windoid = OfWindow(window))
        windoid->placed = true;
}
