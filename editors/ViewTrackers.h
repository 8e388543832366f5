// The canvas's trackers, one object per kind: each takes the press, the moves, the release and
// the held moves outside the canvas of its tools' tracks, and keeps what only its kind needs.
// The canvas gives each step to the tracker of the pressed tool (ViewCanvas::TrackerOf).
#pragma once
#include "editors/ViewCanvas.h"

class ViewTracker {
public:
    explicit ViewTracker(ViewCanvas& canvas) : canvas_(canvas), edits_(canvas) {}
    virtual ~ViewTracker() = default;
    ViewTracker(const ViewTracker&) = delete;
    ViewTracker& operator=(const ViewTracker&) = delete;

    // Hands the step to the one below.
    void Step(TrackStep step, int x, int y, int flags);
    virtual void Press(int x, int y, int flags) = 0;
    // The pointer moved inside the canvas.
    virtual void Move(int x, int y, int flags) = 0;
    virtual void Release(int x, int y, int flags) = 0;
    // A held move outside the canvas: the view scrolls.
    virtual void Outside(int x, int y, int flags) = 0;

protected:
    // The canvas the track runs in, and what its subclass picks, shows and changes.
    ViewCanvas& canvas_;
    TrackEdits& edits_;
};

// The creation tools: the outline a new object gets, drawn inverted while it follows the
// pointer; the irregular outline goes on click by click.
class CreationTrack final : public ViewTracker {
public:
    using ViewTracker::ViewTracker;
    void Press(int x, int y, int flags) override;
    void Move(int x, int y, int flags) override;
    void Release(int x, int y, int flags) override;
    void Outside(int x, int y, int flags) override;

private:
    // The new object's corners (view points) from the press and release, by the tool.
    void MakeOutline(int x, int y, int flags);
};

// The selection tools: a press picks, a drag from empty space rubber-bands, a drag of what was
// picked moves or edits it, or drops it into a library.
class SelectionTrack final : public ViewTracker {
public:
    using ViewTracker::ViewTracker;
    void Press(int x, int y, int flags) override;
    void Move(int x, int y, int flags) override;
    void Release(int x, int y, int flags) override;
    void Outside(int x, int y, int flags) override;
    // The tool a drag of the observer took over from, given back at the release.
    void GiveBackAtRelease(int tool) { savedTool_ = tool; }

private:
    void ReleaseRubberBand(int flags);
    void ReleaseDrag(int x, int y, int flags);
    // -1 once the pointer left the press: a still press waits no longer.
    int32_t pressTime_ = 0;
    // -1 none.
    int32_t savedTool_ = -1;
    // Where the view stood at the press: a drop onto a library leaves the view there.
    FixedPoint2 pressOrigin_{0, 0};
};

// The rotate and resize tools: the selection turned or resized about the reference point.
class TransformTrack final : public ViewTracker {
public:
    using ViewTracker::ViewTracker;
    void Press(int x, int y, int flags) override;
    void Move(int x, int y, int flags) override;
    void Release(int x, int y, int flags) override;
    void Outside(int x, int y, int flags) override;

private:
    void MoveRotating(int x, int y, int flags);
    // The resize factors the pointer gives now.
    FixedPoint2 ScaleNow(int flags) const;
    bool releasing_ = false;
    FixedPoint2 scaleAtPress_{0x10000, 0x10000};
};
