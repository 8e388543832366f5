// The surface editor's tools that act on the features under the pointer (rotate, resize, add or
// remove a corner, hide, lock), its commands over the selection (stacking order, side, sides,
// transforms taken back, hide and lock). Each edit is one change group of the surface editor,
// named for the Edit menu's Undo item.
#include "editors/SurfaceCanvas.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "editors/SurfacePane.h"
#include "model/ChangeGroup.h"
#include "model/DesignObject.h"
#include "model/DesignSurface.h"
#include "model/FeatureChange.h"
#include "model/FeatureOutline.h"
#include "platform/DynArray.h"
#include "platform/InputFlags.h"
#include "platform/PortDrawing.h"
#include "platform/Services.h"
#include "platform/Transform.h"

namespace {

// A resize never turns a feature over or shrinks it to nothing, nor blows it up past reason.
constexpr double kSurfaceSmallestFactor = 1.0 / 64;
constexpr double kSurfaceLargestFactor = 64;

bool ToolsSelected(const std::vector<DesignFeature*>& selection, const DesignFeature* f)
{
    return std::find(selection.begin(), selection.end(), f) != selection.end();
}

// The feature's corners in the plain plane, in outline order.
std::vector<FixedPoint2> ToolsPlanePoints(const DesignFeature* f)
{
    std::vector<FixedPoint2> points;
    for (int32_t i = 0; i < f->CountPoints(); i++)
        points.push_back(f->frame != nullptr ? f->frame->Apply2D(f->GetPoint(i)) : f->GetPoint(i));
    return points;
}

double ToolsArea(const std::vector<FixedPoint2>& p)
{
    double sum = 0;
    for (size_t i = 0; i < p.size(); i++) {
        const FixedPoint2& a = p[i];
        const FixedPoint2& b = p[(i + 1) % p.size()];
        sum += (a.x / 65536.0) * (b.y / 65536.0) - (b.x / 65536.0) * (a.y / 65536.0);
    }
    return sum / 2;
}

double ToolsCross(const FixedPoint2& o, const FixedPoint2& a, const FixedPoint2& b)
{
    return (double(a.x) - o.x) * (double(b.y) - o.y) - (double(a.y) - o.y) * (double(b.x) - o.x);
}

// Whether two edges cross or touch (their ends included).
bool ToolsEdgesMeet(
    const FixedPoint2& a, const FixedPoint2& b, const FixedPoint2& c, const FixedPoint2& d)
{
    const double d1 = ToolsCross(c, d, a), d2 = ToolsCross(c, d, b);
    const double d3 = ToolsCross(a, b, c), d4 = ToolsCross(a, b, d);
    if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0)))
        return true;
    const auto on
        = [](const FixedPoint2& p, const FixedPoint2& q, const FixedPoint2& r, double side) {
              return side == 0 && std::min(p.x, q.x) <= r.x && r.x <= std::max(p.x, q.x)
                  && std::min(p.y, q.y) <= r.y && r.y <= std::max(p.y, q.y);
          };
    return on(c, d, a, d1) || on(c, d, b, d2) || on(a, b, c, d3) || on(a, b, d, d4);
}

// An outline a feature may have: three corners or more, no edge meeting another that does not
// follow it, and an area winding the way the outline did before (openings are cut clockwise).
bool ToolsOutlineValid(const std::vector<FixedPoint2>& p, double before)
{
    const size_t n = p.size();
    if (n < 3)
        return false;
    const double area = ToolsArea(p);
    if (std::fabs(area) < 1e-6 || (area < 0) != (before < 0))
        return false;
    for (size_t i = 0; i < n; i++)
        for (size_t j = i + 1; j < n; j++) {
            // Neighbouring edges share a corner; only the others must stay apart.
            if (j == i + 1 || (i == 0 && j == n - 1))
                continue;
            if (ToolsEdgesMeet(p[i], p[(i + 1) % n], p[j], p[(j + 1) % n]))
                return false;
        }
    return true;
}

Fixed ToolsFixed(double v) { return Fixed(std::lround(v * 65536.0)); }

} // namespace

// ---- The tools under the pointer -------------------------------------------------------------

void SurfaceCanvas::PressFeatureTool(int x, int y, int flags)
{
    if (surface_ == nullptr)
        return;
    const int draggedTool = dragTool_;
    // The drawing tools make their feature at the release.
    if (draggedTool != kSurfaceToolHide && draggedTool != kSurfaceToolLock
        && draggedTool != kSurfaceToolCorner && draggedTool != kSurfaceToolRotate
        && draggedTool != kSurfaceToolResize)
        return;
    ProjectOutlines();
    const bool ctrl = PointerEvent(flags).ctrl();
    if (draggedTool == kSurfaceToolHide || draggedTool == kSurfaceToolLock) {
        // Ctrl with the Lock tool reaches the locked features, to unlock one.
        IntPoint p = {x + originOffset.x, y + originOffset.y};
        held_ = surface_->FindFeatureAt(&p, 0, 0, draggedTool == kSurfaceToolLock && ctrl ? 1 : 4);
        // A press beside every feature draws a band: what it encloses is hidden or locked.
        heldMark_ = held_ != nullptr ? 8 : 0;
        return;
    }
    if (draggedTool == kSurfaceToolCorner) {
        // A corner or an edge of a selected feature; anything else only selects.
        for (DesignFeature* f : selection_) {
            IntPoint p = {x + originOffset.x, y + originOffset.y};
            if (f->HitTest(&p, flags, 1, 4) != nullptr && f->editorOutline != nullptr) {
                const int16_t mark = f->editorOutline->GetMark();
                if (mark == kOutlinePointHeld || mark == kOutlineEdgeHeld) {
                    held_ = f;
                    heldMark_ = mark;
                    heldIndex_ = f->editorOutline->GetHitIndex();
                    startX_ = p.x - originOffset.x;
                    startY_ = p.y - originOffset.y;
                    break;
                }
            }
        }
        for (DesignFeature* f : selection_)
            if (f->editorOutline != nullptr && f != held_)
                f->editorOutline->SetMark(kOutlineSelected);
    }
    if (draggedTool == kSurfaceToolRotate || draggedTool == kSurfaceToolResize
        || (draggedTool == kSurfaceToolCorner && held_ == nullptr)) {
        IntPoint p = {x + originOffset.x, y + originOffset.y};
        DesignFeature* hit = surface_->FindFeatureAt(&p, 0, 0, 4);
        if (hit == nullptr || !ToolsSelected(selection_, hit) || PointerEvent(flags).shift())
            SelectItem(hit, flags & kModifierShift);
        if (draggedTool != kSurfaceToolCorner && hit != nullptr && ToolsSelected(selection_, hit)) {
            held_ = hit;
            heldMark_ = 8;
        }
        for (DesignFeature* f : selection_)
            if (f->editorOutline != nullptr)
                f->editorOutline->SetMark(kOutlineSelected);
    }
    if (held_ == nullptr) {
        pressed_ = 0;
    } else if (draggedTool == kSurfaceToolRotate || draggedTool == kSurfaceToolResize) {
        FixedPoint2 low{}, high{};
        if (SelectionBounds(&low, &high)) {
            FixedPoint2 pivot{low.x + (high.x - low.x) / 2, low.y + (high.y - low.y) / 2};
            if (draggedTool == kSurfaceToolResize) {
                Fixed fx = 0, fy = 0;
                ResizeFactors(x, y, 0, &pivot, &fx, &fy);
            }
            pivot_ = PlaneToPane(pivot);
        }
    }
    Refresh(kDrawWhole);
}

bool SurfaceCanvas::SelectionBounds(FixedPoint2* low, FixedPoint2* high) const
{
    if (selection_.empty())
        return false;
    *low = {9600 * kFixedOne, 9600 * kFixedOne};
    *high = {-9600 * kFixedOne, -9600 * kFixedOne};
    for (const DesignFeature* f : selection_) {
        FixedPoint2 lo{}, hi{};
        f->GetPlaneBounds(&lo, &hi);
        low->x = std::min(low->x, lo.x);
        low->y = std::min(low->y, lo.y);
        high->x = std::max(high->x, hi.x);
        high->y = std::max(high->y, hi.y);
    }
    return true;
}

double SurfaceCanvas::DragDegrees(int x, int y, int flags) const
{
    // Pixels have y down: counted counter-clockwise as the pane shows it.
    const double a0 = std::atan2(-(startY_ - pivot_.y), startX_ - pivot_.x);
    const double a1 = std::atan2(-(y - pivot_.y), x - pivot_.x);
    double degrees = (a1 - a0) * 180.0 / M_PI;
    while (degrees <= -180.0)
        degrees += 360.0;
    while (degrees > 180.0)
        degrees -= 360.0;
    return PointerEvent(flags).shift() ? 15.0 * std::floor(degrees / 15.0 + 0.5)
                                       : std::round(degrees);
}

void SurfaceCanvas::ResizeFactors(
    int x, int y, int flags, FixedPoint2* pivot, Fixed* fx, Fixed* fy) const
{
    FixedPoint2 low{}, high{};
    if (!SelectionBounds(&low, &high)) {
        *fx = *fy = kFixedOne;
        return;
    }
    // The pivot is the corner of the selection's bounds opposite the pressed point.
    const FixedPoint2 a = PaneToPlane(startX_, startY_), b = PaneToPlane(x, y);
    const FixedPoint2 mid{low.x + (high.x - low.x) / 2, low.y + (high.y - low.y) / 2};
    *pivot = {a.x >= mid.x ? low.x : high.x, a.y >= mid.y ? low.y : high.y};
    const auto factor = [](Fixed from, Fixed to, Fixed at) {
        const double d0 = double(from) - at, d1 = double(to) - at;
        if (d0 == 0 || d1 == 0)
            return 1.0;
        return std::clamp(d1 / d0, kSurfaceSmallestFactor, kSurfaceLargestFactor);
    };
    double sx = factor(a.x, b.x, pivot->x), sy = factor(a.y, b.y, pivot->y);
    if (PointerEvent(flags).shift())
        sx = sy = std::max(sx, sy);
    *fx = ToolsFixed(sx);
    *fy = ToolsFixed(sy);
}

void SurfaceCanvas::DrawFeatureToolFeedback()
{
    if (held_ == nullptr)
        return;
    switch (dragTool_) {
    case kSurfaceToolRotate: {
        PortMoveTo(pivot_.x, pivot_.y);
        PortLineTo(curX_, curY_);
        const Fixed degrees = Fixed(DragDegrees(curX_, curY_, 0) * 65536.0);
        for (DesignFeature* f : selection_)
            if (f->editorOutline != nullptr)
                f->editorOutline->DrawRotateFeedback(
                    pivot_.x + originOffset.x, pivot_.y + originOffset.y, degrees);
        break;
    }
    case kSurfaceToolResize: {
        FixedPoint2 pivot{};
        Fixed fx = kFixedOne, fy = kFixedOne;
        ResizeFactors(curX_, curY_, 0, &pivot, &fx, &fy);
        const POINT at = PlaneToPane(pivot);
        for (DesignFeature* f : selection_)
            if (f->editorOutline != nullptr)
                f->editorOutline->DrawScaleFeedback(at.x, at.y, fx, fy);
        break;
    }
    case kSurfaceToolCorner:
        // The held edge bent through the pointer while that keeps the outline whole, or the
        // held corner between its neighbours.
        if (held_->editorOutline != nullptr)
            held_->editorOutline->DrawInsertFeedback(
                curX_ + originOffset.x, curY_ + originOffset.y);
        break;
    default:
        break;
    }
}

void SurfaceCanvas::ReleaseFeatureTool(int x, int y, int flags, int moved)
{
    if (surface_ == nullptr)
        return;
    if (held_ == nullptr) {
        if (moved && (dragTool_ == kSurfaceToolHide || dragTool_ == kSurfaceToolLock))
            FlagBand(x, y, flags);
        return;
    }
    switch (dragTool_) {
    case kSurfaceToolHide:
    case kSurfaceToolLock:
        FlagFeatures({held_}, dragTool_, PointerEvent(flags).ctrl());
        break;
    case kSurfaceToolCorner:
        EditCorner(x, y, flags);
        break;
    case kSurfaceToolRotate:
        if (moved)
            RotateSelection(x, y, flags);
        break;
    case kSurfaceToolResize:
        if (moved)
            ResizeSelection(x, y, flags);
        break;
    default:
        break;
    }
}

void SurfaceCanvas::FlagBand(int x, int y, int flags)
{
    // The band selects what it encloses, as the Select tool's does, and the tool acts on that;
    // Ctrl with the Lock tool encloses the locked features, to unlock them.
    const bool ctrl = PointerEvent(flags).ctrl();
    SelectItem(nullptr, 0);
    surfaceSelected_ = 0;
    const std::vector<DesignFeature*> enclosed = FeaturesInBand(
        startX_, startY_, x, y, dragTool_ == kSurfaceToolLock && ctrl ? 1 : 4, nullptr);
    for (DesignFeature* f : enclosed) {
        f->editMark = 8;
        selection_.push_back(f);
        if (f->editorOutline != nullptr)
            f->editorOutline->SetMark(8);
    }
    FlagFeatures(enclosed, dragTool_, ctrl);
}

void SurfaceCanvas::FlagFeatures(const std::vector<DesignFeature*>& features, int toolId, int ctrl)
{
    if (surface_ == nullptr || features.empty())
        return;
    // Ctrl hides from the 3-D view only (or, when all of them are, shows them there again), or
    // unlocks (the Lock tool reached a locked feature).
    const bool all3D = std::all_of(
        features.begin(), features.end(), [](const DesignFeature* f) { return f->hidden3D != 0; });
    const int32_t code = toolId == kSurfaceToolHide
        ? (ctrl ? (all3D ? change::kClearHidden : change::kSetHidden) : change::kHide)
        : (ctrl ? change::kUnlock : change::kLock);
    ChangeGroup* group = Undo_NewGroup(kChangeSurfaceEditor);
    if (group == nullptr || MakeChangeRecord(group, code) == nullptr)
        return;
    for (DesignFeature* f : features)
        group->AddFeatureTarget(surface_, f);
    if (code == change::kHide || code == change::kLock) {
        // Out of sight or out of reach: out of the selection.
        for (DesignFeature* f : features) {
            selection_.erase(
                std::remove(selection_.begin(), selection_.end(), f), selection_.end());
            if (f->editorOutline != nullptr)
                f->editorOutline->SetMark(0);
        }
        lastDuplicate_ = nullptr;
    }
    Perform(group,
        code == change::kHide              ? "Hide"
            : code == change::kSetHidden   ? "Hide in 3-D View"
            : code == change::kClearHidden ? "Show in 3-D View"
            : code == change::kLock        ? "Lock"
                                           : "Unlock");
    // An unlocked feature comes back selected.
    KeepLiveSelection();
    Refresh(kDrawWhole);
}

void SurfaceCanvas::EditCorner(int x, int y, int flags)
{
    DesignFeature* f = held_;
    if (f == nullptr || (heldMark_ != kOutlinePointHeld && heldMark_ != kOutlineEdgeHeld))
        return;
    const std::vector<FixedPoint2> before = ToolsPlanePoints(f);
    const int32_t n = int32_t(before.size());
    if (heldIndex_ < 0 || heldIndex_ >= n)
        return;
    const FixedPoint2 a = PaneToPlane(startX_, startY_), b = PaneToPlane(x, y);
    std::vector<FixedPoint2> after = before;
    if (heldMark_ == kOutlinePointHeld)
        after.erase(after.begin() + heldIndex_);
    else
        after.insert(after.begin() + heldIndex_ + 1, b);
    // A triangle keeps its three corners; no corner may leave the outline crossing itself.
    const bool regularKept = f->shape == kShapeRegular && PointerEvent(flags).ctrl();
    if (n + (heldMark_ == kOutlinePointHeld ? -1 : 1) < 3
        || (!regularKept && !ToolsOutlineValid(after, ToolsArea(before)))) {
        SysBeep(1);
        return;
    }
    ChangeGroup* group = Undo_NewGroup(kChangeSurfaceEditor);
    if (group == nullptr)
        return;
    // A rectangle, or a regular polygon without Ctrl, takes any shape from here on.
    if (f->shape == kShapeRectangle || (f->shape == kShapeRegular && !regularKept)) {
        auto* free = MakeChange<FeatureShapeChange>(group, change::kShapeKind);
        if (free != nullptr)
            free->SetShape(kShapeFree);
    }
    auto* corner = MakeChange<FeaturePairChange>(
        group, heldMark_ == kOutlinePointHeld ? change::kRemovePoint : change::kInsertPoint);
    if (corner == nullptr) {
        Undo_NewGroup(kChangeNone);
        return;
    }
    if (heldMark_ == kOutlinePointHeld)
        corner->SetValues(before[size_t(heldIndex_)].x, before[size_t(heldIndex_)].y,
            before[size_t(heldIndex_)].x, before[size_t(heldIndex_)].y);
    else
        corner->SetValues(a.x, a.y, b.x, b.y);
    corner->SetSubIndex(heldIndex_);
    group->AddFeatureTarget(surface_, f);
    Perform(group, heldMark_ == kOutlinePointHeld ? "Remove Corner" : "Add Corner");
}

void SurfaceCanvas::RotateSelection(int x, int y, int flags)
{
    const double degrees = DragDegrees(x, y, flags);
    FixedPoint2 low{}, high{};
    if (degrees == 0 || !SelectionBounds(&low, &high))
        return;
    const FixedPoint2 centre{low.x + (high.x - low.x) / 2, low.y + (high.y - low.y) / 2};
    // The inside view mirrors the surface: a turn seen counter-clockwise there is clockwise on it.
    const double turn = (viewState->GetOrientation() == 7 ? -degrees : degrees) * M_PI / 180.0;
    ChangeGroup* group = Undo_NewGroup(kChangeSurfaceEditor);
    auto* record
        = group != nullptr ? MakeChange<FeatureQuadChange>(group, change::kRotate) : nullptr;
    if (record == nullptr)
        return;
    record->SetValues(centre.x, centre.y, centre.x, centre.y);
    record->SetExtra(0, ToolsFixed(turn));
    for (DesignFeature* f : selection_)
        group->AddFeatureTarget(surface_, f);
    Perform(group, "Rotate");
}

void SurfaceCanvas::ResizeSelection(int x, int y, int flags)
{
    FixedPoint2 pivot{};
    Fixed fx = kFixedOne, fy = kFixedOne;
    ResizeFactors(x, y, flags, &pivot, &fx, &fy);
    if (fx == kFixedOne && fy == kFixedOne)
        return;
    ChangeGroup* group = Undo_NewGroup(kChangeSurfaceEditor);
    auto* record
        = group != nullptr ? MakeChange<FeatureRectChange>(group, change::kResize) : nullptr;
    if (record == nullptr)
        return;
    record->SetRect(fx, fy, pivot.x, pivot.y);
    for (DesignFeature* f : selection_)
        group->AddFeatureTarget(surface_, f);
    Perform(group, "Resize");
}

// ---- Commands over the selection -------------------------------------------------------------

void SurfaceCanvas::ChangeOrder(int32_t delta)
{
    if (surface_ == nullptr || selection_.empty() || delta == 0)
        return;
    // Each feature steps in turn: the one nearest the end it goes to first, so that neighbours
    // pass each other; to an end, the farthest first, so that they keep their order there.
    struct Placed {
        int side;
        int32_t place;
        DesignFeature* feature;
    };
    std::vector<Placed> placed;
    for (DesignFeature* f : selection_) {
        const int side = surface_->FindFeatureSide(f);
        if (side >= 0 && surface_->features[side] != nullptr)
            placed.push_back({side, surface_->features[side]->Find(&f), f});
    }
    const bool toEnd = std::abs(delta) >= 32000;
    const bool frontFirst = (delta > 0) != toEnd;
    std::sort(placed.begin(), placed.end(), [&](const Placed& l, const Placed& r) {
        if (l.side != r.side)
            return l.side < r.side;
        return frontFirst ? l.place > r.place : l.place < r.place;
    });
    ChangeGroup* group = Undo_NewGroup(kChangeSurfaceEditor);
    auto* record = group != nullptr ? MakeChange<FeatureChange>(group, change::kDepth) : nullptr;
    if (record == nullptr)
        return;
    record->SetOffset(delta);
    for (const Placed& p : placed)
        group->AddFeatureTarget(surface_, p.feature);
    Perform(group,
        delta >= 32000        ? "Bring to Front"
            : delta > 0       ? "Bring Forward"
            : delta <= -32000 ? "Send to Back"
                              : "Send Backward");
    Refresh(kDrawWhole);
}

void SurfaceCanvas::SetFeatureSide(int32_t command)
{
    if (surface_ == nullptr || selection_.empty())
        return;
    const int shown = viewState->GetOrientation() == 7 ? 0 : 2;
    const int side = command == kSurfaceSideThis ? shown
        : command == kSurfaceSideOther           ? 2 - shown
        : command == kSurfaceSideBoth            ? 1
                                                 : -1;
    if (side < 0)
        return;
    std::vector<DesignFeature*> moving;
    for (DesignFeature* f : selection_)
        if (surface_->FindFeatureSide(f) != side)
            moving.push_back(f);
    if (moving.empty())
        return;
    ChangeGroup* group = Undo_NewGroup(kChangeSurfaceEditor);
    auto* record = group != nullptr ? MakeChange<FeatureChange>(group, change::kOrder) : nullptr;
    if (record == nullptr)
        return;
    record->SetOffset(side);
    for (DesignFeature* f : moving)
        group->AddFeatureTarget(surface_, f);
    Perform(group, "Side");
    // Features put on the other side are out of reach from this one.
    if (side != 1 && side != shown)
        SelectItem(nullptr, 0);
    Refresh(kDrawWhole);
}

void SurfaceCanvas::SetSides(int32_t count, int isSides)
{
    // Features have no levels.
    if (surface_ == nullptr || isSides == 0 || count < kSurfaceFewestSides)
        return;
    count = std::min(count, kSurfaceMostSides);
    std::vector<DesignFeature*> regular;
    for (DesignFeature* f : selection_)
        if (f->shape == kShapeRegular && f->CountPoints() != count)
            regular.push_back(f);
    if (regular.empty())
        return;
    ChangeGroup* group = Undo_NewGroup(kChangeSurfaceEditor);
    auto* record = group != nullptr ? MakeChange<FeatureChange>(group, change::kSides) : nullptr;
    if (record == nullptr)
        return;
    record->SetOffset(count);
    for (DesignFeature* f : regular)
        group->AddFeatureTarget(surface_, f);
    Perform(group, "Sides");
    Refresh(kDrawWhole);
}

void SurfaceCanvas::ResetTransform(int toolId)
{
    if (surface_ == nullptr)
        return;
    std::vector<DesignFeature*> changed;
    for (DesignFeature* f : selection_)
        if (toolId == kSurfaceToolRotate ? f->IsRotated() : f->IsScaled())
            changed.push_back(f);
    if (changed.empty() || (toolId != kSurfaceToolRotate && toolId != kSurfaceToolResize))
        return;
    ChangeGroup* group = Undo_NewGroup(kChangeSurfaceEditor);
    if (group == nullptr)
        return;
    if (toolId == kSurfaceToolRotate) {
        auto* record = MakeChange<FeatureQuadChange>(group, change::kSetRotation);
        if (record == nullptr)
            return;
        record->SetValues(0, 0, 0, 0);
        record->SetExtra(0, 0);
    } else {
        auto* record = MakeChange<FeatureRectChange>(group, change::kSetScale);
        if (record == nullptr)
            return;
        record->SetRect(kFixedOne, kFixedOne, 0, 0);
    }
    for (DesignFeature* f : changed)
        group->AddFeatureTarget(surface_, f);
    Perform(group, toolId == kSurfaceToolRotate ? "Unrotate" : "Unscale");
    Refresh(kDrawWhole);
}

void SurfaceCanvas::SetObjectFlag(int which, int modifiers, int apply)
{
    if (surface_ == nullptr || pressed_)
        return;
    const bool ctrl = (modifiers & kModifierControl) != 0;
    if (apply) {
        const std::vector<DesignFeature*> features = selection_;
        // Ctrl hides from the 3-D view; there is no such lock.
        FlagFeatures(
            features, which == 2 ? kSurfaceToolHide : kSurfaceToolLock, ctrl && which == 2);
        return;
    }
    // Every hidden (or locked) feature of the surface back, as one step: each flag turned over.
    const bool in3D = ctrl && which == 2;
    const int32_t code = in3D ? change::kClearHidden : which == 2 ? change::kShow : change::kUnlock;
    std::vector<DesignFeature*> back;
    for (int side = 0; side < 3; side++)
        for (int32_t i = 0; i < surface_->CountFeatures(side); i++) {
            auto* f = dynamic_cast<DesignFeature*>(surface_->GetFeature(side, i));
            if (f == nullptr)
                continue;
            if (in3D ? f->hidden3D != 0
                     : (f->editFlags & (which == 2 ? kFeatureEditHidden : 1)) != 0)
                back.push_back(f);
        }
    if (back.empty())
        return;
    ChangeGroup* group = Undo_NewGroup(kChangeSurfaceEditor);
    if (group == nullptr || MakeChangeRecord(group, code) == nullptr)
        return;
    for (DesignFeature* f : back)
        group->AddFeatureTarget(surface_, f);
    if (!in3D)
        SelectItem(nullptr, 0);
    Perform(group, in3D ? "Show All in 3-D View" : which == 2 ? "Show All" : "Unlock All");
    // What comes back comes back selected.
    KeepLiveSelection();
    Refresh(kDrawWhole);
}
