// A pane's trackball as the pointer turns it. Each drag step is kept, so that after a fling the
// turn goes on by that step at each tick of the pane's clock while momentum is on. The preview
// canvases and the tumble canvas turn theirs through it.
#pragma once
#include <cstdint>

#include "editors/Trackball.h"
#include "win32/windows.h"

class Pane;

// Milliseconds between coasting steps on the clock timers read.
constexpr UINT kCoastInterval = 20;

// The one way a Shift drag keeps to, chosen once a drag: roll (kTrackballRoll) when the pointer
// lies outside the ball of radius r round the centre; else turn when it went further across
// than up or down from the press, tilt when further up or down; 0 (free) when the two are equal.
uint8_t ShiftDragAxis(POINT at, POINT centre, POINT press, int32_t r);

class TrackballDrag {
public:
    virtual ~TrackballDrag() = default;

    // One step of coasting: what the pane's clock does while momentum carries the turn on. The
    // clock stops once momentum is off or the pane has left its window.
    void Coast();
    int IsCoasting() const { return coasting_; }
    void StopCoasting();

    Trackball trackball;
    // The last turning step (pixels) and the pointer then, from the world's origin.
    int32_t dx = 0, dy = 0, px = 0, py = 0;
    int32_t momentum = 0;

protected:
    explicit TrackballDrag(Pane* pane) : pane_(pane) {}
    TrackballDrag(const TrackballDrag&) = delete;
    TrackballDrag& operator=(const TrackballDrag&) = delete;

    // The step from (fromX, fromY) to (x, y) is kept, and the pointer shifted by the origin.
    void KeepStep(
        int32_t x, int32_t y, int32_t fromX, int32_t fromY, int32_t originX, int32_t originY);
    bool HasStep() const { return dx != 0 || dy != 0; }
    // The kept step turns the ball of radius r: about the axes `only` alone when it is not 0
    // (the permitted ones are the same again afterwards).
    void TurnByStep(uint8_t only, int32_t r);
    // The button came up: a kept step goes on turning on the pane's clock while momentum is on.
    void Fling();
    // The pane's own step of coasting: the turn by the kept step, shown.
    virtual void CoastStep() = 0;

private:
    Pane* pane_;
    int coasting_ = 0;
};
