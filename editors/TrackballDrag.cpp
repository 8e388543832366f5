/*
 * Replays the last step of a drag from a Windows timer once the button is up. A derived pane calls
 * KeepStep and then TurnByStep for each move, and Fling on release; each timer tick finds the pane
 * through its window and calls Coast, which runs the pane's own CoastStep or stops the timer.
 */
#include "editors/TrackballDrag.h"

#include <cstdlib>

#include "framework/Framework.h"

namespace {

constexpr UINT_PTR kCoastTimer = 0x4D4F; // "MO"

void CALLBACK CoastTimerProc(HWND hwnd, UINT, UINT_PTR, DWORD)
{
    auto* pane = reinterpret_cast<Pane*>(GetWindowLongPtrA(hwnd, 0));
    // TrackballDrag does not derive from Pane, so dynamic_cast is what crosses from one base of
    // the canvas to the other. A null pane, or one of another type, ends the timer.
    if (auto* turning = dynamic_cast<TrackballDrag*>(pane))
        turning->Coast();
    else
        KillTimer(hwnd, kCoastTimer);
}

} // namespace

uint8_t ShiftDragAxis(POINT at, POINT centre, POINT press, int32_t r)
{
    const int64_t cx = at.x - centre.x, cy = centre.y - at.y;
    if (cx * cx + cy * cy > int64_t(r) * r)
        return kTrackballRoll;
    const int32_t ax = std::abs(at.x - press.x), ay = std::abs(at.y - press.y);
    return ax > ay ? kTrackballTurn : ax < ay ? kTrackballTilt : 0;
}

void TrackballDrag::KeepStep(
    int32_t x, int32_t y, int32_t fromX, int32_t fromY, int32_t originX, int32_t originY)
{
    dx = x - fromX;
    dy = y - fromY;
    px = x + originX;
    py = y + originY;
}

void TrackballDrag::TurnByStep(uint8_t only, int32_t r)
{
    const uint8_t saved = trackball.GetAxes();
    if (only != 0)
        trackball.SetAxes(only);
    trackball.Drag(px, py, dx, dy, r);
    trackball.SetAxes(saved);
}

void TrackballDrag::Fling()
{
    if (momentum && HasStep())
        coasting_ = pane_ != nullptr && pane_->GetHWND() != nullptr
                && SetTimer(pane_->GetHWND(), kCoastTimer, kCoastInterval, CoastTimerProc) != 0
            ? 1
            : 0;
}

void TrackballDrag::StopCoasting()
{
    if (coasting_ && pane_ != nullptr && pane_->GetHWND() != nullptr)
        KillTimer(pane_->GetHWND(), kCoastTimer);
    coasting_ = 0;
}

void TrackballDrag::Coast()
{
    if (!momentum || pane_ == nullptr || !pane_->IsAttached()) {
        StopCoasting();
        return;
    }
    CoastStep();
}
