// What the design view's tools do to the model: the hit test that starts every drag, the
// selection (click, Shift-click, rubber band), new objects drawn with the creation tools, and
// the drags that move, reshape, skew, rotate and resize the selection. Every change to the model
// is one change group, performed once here, so that one undo takes it back.
#include "editors/DesignCanvas.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "editors/DesignEditing.h"
#include "editors/DesignViewPane.h"
#include "editors/DesignViewState.h"
#include "editors/DocumentObserver.h"
#include "editors/ViewPane.h"
#include "framework/ColorPalette.h"
#include "framework/LayerListPane.h"
#include "model/ChangeGroup.h"
#include "model/DesignObject.h"
#include "model/DocumentEvents.h"
#include "model/ObserverPlacement.h"
#include "model/Document.h"
#include "model/EditingServices.h"
#include "model/ObjectChange.h"
#include "model/PtrAt.h"
#include "model/TextureServices.h"
#include "model/World.h"
#include "platform/DynArray.h"
#include "platform/InputFlags.h"
#include "platform/PortDrawing.h"
#include "platform/PreferenceGroups.h"
#include "platform/Preferences.h"
#include "platform/Services.h"

namespace {

constexpr int kMarkOther = 32;

FixedPoint3 Minus(const FixedPoint3& a, const FixedPoint3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

FixedPoint3 Reversed(const FixedPoint3& v) { return {-v.x, -v.y, -v.z}; }

Fixed& Axis(FixedPoint3& p, int axis) { return axis == 1 ? p.x : axis == 2 ? p.y : p.z; }

// The union of the world extents of the objects; false when none has one.
bool UnionExtent(const std::vector<DesignObject*>& objects, FixedPoint3* lo, FixedPoint3* hi)
{
    bool any = false;
    for (DesignObject* p : objects) {
        FixedPoint3 a, b;
        p->GetExtent(&a, &b);
        if (a.x > b.x)
            continue;
        if (!any) {
            *lo = a;
            *hi = b;
        } else {
            *lo = {std::min(lo->x, a.x), std::min(lo->y, a.y), std::min(lo->z, a.z)};
            *hi = {std::max(hi->x, b.x), std::max(hi->y, b.y), std::max(hi->z, b.z)};
        }
        any = true;
    }
    return any;
}

} // namespace

int DesignCanvas::DepthAxis() const { return viewState != nullptr ? viewState->GetDepthAxis() : 3; }

bool DesignCanvas::IsSelected(const DesignObject* object) const
{
    for (int32_t i = 0; editList != nullptr && i < editList->GetCount(); i++)
        if (PtrAt<DesignObject>(editList, i) == object)
            return true;
    return false;
}

int DesignCanvas::SelectObject(DesignObject* object, int clear)
{
    DesignObject* root = ModelRoot();
    const int32_t count = editList->GetCount();
    if (count > 0 && clear) {
        for (int32_t i = 0; i < count; i++)
            PtrAt<DesignObject>(editList, i)->SetMark(kMarkNone);
        editList->SetCount(0);
        Invalidate();
    } else if (count > 0 && object != nullptr && IsSelected(object)) {
        // A second Shift-click takes it out again.
        object->SetMark(kMarkNone);
        editList->RemoveAt(editList->Find(&object));
        Invalidate();
        return 0;
    } else if (count > 0 && object != nullptr) {
        // Objects of one selection share one owner: a room's objects are edited together.
        const DesignObject* first = PtrAt<DesignObject>(editList, 0);
        if (object->GetOwner() != first->GetOwner()) {
            object->SetMark(kMarkNone);
            AlertBox("Can not select objects in separate rooms.");
            return 1;
        }
    }
    if (object != nullptr && object != root) {
        editList->Append(&object);
        object->SetMark(kMarkSelected);
        Invalidate();
    }
    return 0;
}

ScrollPoint DesignCanvas::ShiftToMiddle(const FixedPoint3& lo, const FixedPoint3& hi)
{
    auto mean = [](Fixed a, Fixed b) { return Fixed((int64_t(a) + b) / 2); };
    const FixedPoint2 at
        = viewState->ProjectPoint(FixedPoint3{mean(lo.x, hi.x), mean(lo.y, hi.y), mean(lo.z, hi.z)});
    const ScrollPoint extent = VisibleExtent();
    const ScrollPoint middle{extent.x / 2, extent.y / 2};
    const FixedPoint2 now = ScreenToWorld(middle.x, middle.y, 1);
    ShiftOrigin(at.x, at.y, now.x, now.y);
    return middle;
}

void DesignCanvas::CentreOnObject(DesignObject* object)
{
    if (object == nullptr || viewState == nullptr)
        return;
    FixedPoint3 lo, hi;
    object->GetExtent(&lo, &hi);
    // An object with nothing in it has no middle.
    if (lo.x > hi.x || lo.y > hi.y || lo.z > hi.z)
        return;
    CentreOnPoint(lo, hi);
}

void DesignCanvas::CentreOnPoint(const FixedPoint3& lo, const FixedPoint3& hi)
{
    if (viewState == nullptr)
        return;
    const ScrollPoint middle = ShiftToMiddle(lo, hi);
    if (ownerPane != nullptr) {
        ownerPane->AlignCanvasOrigin(0);
        ownerPane->RedrawRulers();
    }
    // A zoom that follows keeps the object in the middle.
    focusPixel = middle;
    focusPoint = ScreenToWorld(middle.x, middle.y, 1);
    Refresh(kDrawActive);
}

void DesignCanvas::SelectAll(int on)
{
    SelectObject(nullptr, 1);
    DesignObject* root = ModelRoot();
    if (on == 0 || root == nullptr)
        return;
    for (int32_t i = 0; i < root->CountMembers(); i++)
        if (auto* m = dynamic_cast<DesignObject*>(root->GetMember(i)); m != nullptr && m->GetLockState() == 0)
            SelectObject(m, 0);
}

void DesignCanvas::MouseDown(int x, int y, int flags)
{
    ViewCanvas::MouseDown(x, y, flags);
    if (GetTool() == kToolConnect && !PointerEvent(flags).doubleClick()) {
        // The partner is looked for from the press on: a press already on one connects to it.
        if (GetDragList().empty()) {
            dropTarget = ModelRoot();
            return;
        }
        PrepareFeedback(x, y, flags, FeedbackStep::kShow);
        DragFromPress();
        return;
    }
    if (!PointerEvent(flags).doubleClick() || TrackerOf(GetTool()) != TrackerKind::kSelect)
        return;
    // The press has selected; the click ends here, as its release would end it.
    ReleaseAtPress(x, y, flags);
    EditEntityProperties();
}

// What a press picks up, and whether the drag takes the whole selection along.
struct DesignCanvas::Pressed {
    DesignObject* hit = nullptr;
    int kind = 0;
    bool onHandle = false;
    IntPoint point{0, 0};
    bool whole = false;
};

int DesignCanvas::HitTest(int x, int y, int flags)
{
    ClearDragList();
    DesignObject* root = ModelRoot();
    if (root == nullptr || viewState == nullptr)
        return 0;
    if (PressObserver(x, y, flags))
        return kMarkSelected;
    const IntPoint origin = viewState->GetOrigin();
    Pressed press;
    press.point = IntPoint{x + origin.x, y + origin.y};
    if (const int refused = PressObject(&press, flags); refused != 0 || press.kind == 0)
        return refused;
    RestorePressAngle();
    DesignObject* owner
        = press.hit->GetOwner() != nullptr ? dynamic_cast<DesignObject*>(press.hit->GetOwner()) : root;
    dropTarget = owner != nullptr ? owner : root;
    switch (GetTool()) {
    case kToolSelect:
        PressWithSelect(&press);
        break;
    case kToolHide:
    case kToolEyedropper:
    case kToolLock:
        press.kind = kMarkSelected;
        break;
    case kToolEditSurface:
    case kToolLighting:
    case kToolSlice:
        PressWithEditorTool(&press);
        break;
    case kToolHandle:
        PressWithHandle(&press);
        break;
    case kToolSkew:
        PressWithSkew(&press);
        break;
    case kToolConnect:
        PressWithConnect(&press);
        break;
    case kToolResize:
        press.kind = kMarkSelected;
        press.whole = true;
        break;
    default:
        break;
    }
    if (press.kind == 0)
        return 0;
    if (press.whole) {
        for (int32_t i = 0; i < editList->GetCount(); i++)
            AddToDragList(PtrAt<DesignObject>(editList, i));
        if (press.kind == kMarkEdge || press.kind == kMarkSelected)
            for (DesignObject* p : GetDragList())
                if (p != press.hit)
                    p->SetMark(kMarkSelected);
    } else {
        AddToDragList(press.hit);
    }
    return press.kind;
}

bool DesignCanvas::PressObserver(int x, int y, int flags)
{
    // The observer's icon first: a drag on it moves it, with Ctrl turns it.
    DesignDocument* d = ownerPane->document;
    if (d == nullptr || d->observer == nullptr)
        return false;
    IntPoint at{x, y};
    if (DocumentObserver(d->observer).HitTest(&at, viewState) == 0)
        return false;
    DragObserverWith(PointerEvent(flags).ctrl() ? kToolTurnObserver : kToolMoveObserver,
        viewState->ProjectPoint(d->observer->position));
    return true;
}

int DesignCanvas::PressObject(Pressed* press, int flags)
{
    // The selection's handles first, in the order the objects were selected.
    for (int32_t i = 0; i < editList->GetCount() && press->kind == 0; i++) {
        DesignObject* o = PtrAt<DesignObject>(editList, i);
        IntPoint p = press->point, out = press->point;
        const int answer = o->HitTestHandles(&p, &out, viewState);
        if (answer != 0) {
            press->hit = o;
            press->kind = answer;
            press->onHandle = true;
        }
    }
    if (press->onHandle) {
        // Shift on a handle takes the object out of the selection.
        if (PointerEvent(flags).shift()) {
            SelectObject(press->hit, 0);
            press->kind = 0;
        }
        return 0;
    }
    // A locked object neither moves nor hands the drag to what lies behind it.
    DesignObject* root = ModelRoot();
    const int mode
        = GetTool() == kToolLock && PointerEvent(flags).ctrl() ? 1 : 4 | kPickStopAtLocked;
    DesignObject* hit = root->PickAt(press->point, viewState, mode);
    if (hit == root)
        hit = nullptr;
    // Picking marks only what it hit: the rest of the selection keeps its mark.
    for (int32_t i = 0; i < editList->GetCount(); i++)
        if (DesignObject* o = PtrAt<DesignObject>(editList, i); o != hit)
            o->SetMark(kMarkSelected);
    if (SelectObject(hit, PointerEvent(flags).shift() ? 0 : 1) != 0)
        return kHitRefused;
    if (hit == nullptr || !IsSelected(hit))
        return 0;
    press->hit = hit;
    // A plain click on an object drags it whole.
    press->kind = hit->GetMark() == kMarkNone ? int(kMarkSelected) : hit->GetMark();
    return 0;
}

void DesignCanvas::PressWithSelect(Pressed* press)
{
    press->whole = press->kind == kMarkEdge || press->kind == kMarkSelected;
}

void DesignCanvas::PressWithEditorTool(Pressed* press)
{
    // A single click opens the editor: the object the click just selected is tested again for
    // the surface under the point, as a second click would be.
    if (!press->onHandle) {
        IntPoint p = press->point, out = press->point;
        press->onHandle = press->hit->HitTestHandles(&p, &out, viewState) != 0;
    }
    press->kind = press->onHandle ? kMarkSelected : 0;
}

void DesignCanvas::PressWithHandle(Pressed* press)
{
    if (press->hit->GetViewOutlineKind(viewState) != 1)
        press->kind = 0;
    else if (press->kind == kMarkEdge || press->kind == kMarkSelected)
        press->kind = kMarkSelected;
}

void DesignCanvas::PressWithSkew(Pressed* press)
{
    // A corner, the outline or the whole object skews an object seen along its extrusion; a
    // resize handle skews any.
    const int kind = press->kind;
    if (kind == kMarkVertex || kind == kMarkEdge || kind == kMarkSelected) {
        if (press->hit->GetViewOutlineKind(viewState) != 1)
            press->kind = 0;
    } else if (kind != kMarkResize) {
        press->kind = 0;
    }
}

void DesignCanvas::PressWithConnect(Pressed* press)
{
    // A wall that the view shows as a line is the surface the line stands for.
    if (press->kind == kMarkResize || press->kind == kMarkEdge)
        if (const int side = press->hit->HitTestSeenSide(press->point, viewState); side >= 0)
            press->hit->edgeIndex = int16_t(side);
    // Dragged from a surface: its edge or a handle on it, never the object's inside.
    if ((press->kind != kMarkResize && press->kind != kMarkEdge) || press->hit->GetEditIndex() < 0) {
        press->kind = 0;
        return;
    }
    press->hit->SetMark(kMarkSelected);
    press->kind = kMarkSelected;
    dropTarget = ModelRoot();
}

void DesignCanvas::SelectInRect(const RECT& rect, int flags)
{
    DesignObject* root = ModelRoot();
    if (root == nullptr || viewState == nullptr)
        return;
    const IntPoint o = viewState->GetOrigin();
    const IntRect r{int32_t(rect.left) + o.x, int32_t(rect.top) + o.y, int32_t(rect.right) + o.x,
        int32_t(rect.bottom) + o.y};
    DynArray* found = DynArray::Create(0, int32_t(sizeof(DesignObject*)), 8);
    if (found == nullptr)
        return;
    ModelObject* parent = nullptr;
    root->CollectHitsInRect(
        found, r, &parent, viewState, GetTool() == kToolLock && PointerEvent(flags).ctrl() ? 1 : 4);
    SelectObject(nullptr, 1);
    if (GetTool() == kToolSelect) {
        for (int32_t i = 0; i < found->GetCount(); i++)
            SelectObject(PtrAt<DesignObject>(found, i), 0);
    } else if (GetTool() == kToolHide || GetTool() == kToolLock) {
        ClearDragList();
        for (int32_t i = 0; i < found->GetCount(); i++)
            AddToDragList(PtrAt<DesignObject>(found, i));
        ApplyToolEdit(flags);
    }
    found->Destroy();
    Invalidate();
}

int DesignCanvas::DragSelection()
{
    ClearDragList();
    for (int32_t i = 0; editList != nullptr && i < editList->GetCount(); i++)
        AddToDragList(PtrAt<DesignObject>(editList, i));
    return int(GetDragList().size());
}

void DesignCanvas::GetReferencePoint(ScrollPoint* pixel, FixedPoint2* point)
{
    FixedPoint3 lo, hi;
    if (GetDragList().empty() || viewState == nullptr || !UnionExtent(GetDragList(), &lo, &hi)) {
        ViewCanvas::GetReferencePoint(pixel, point);
        referenceWorld3 = viewState != nullptr ? viewState->ViewToWorld(point->x, point->y)
                                               : FixedPoint3{0, 0, 0};
        return;
    }
    referenceWorld3 = FixedPoint3{lo.x + (hi.x - lo.x) / 2, lo.y + (hi.y - lo.y) / 2, lo.z + (hi.z - lo.z) / 2};
    *point = viewState->ProjectPoint(referenceWorld3);
    *pixel = WorldToScreen(point->x, point->y, 1);
    if (IsReferenceMarked()) {
        // The marked point, at the depth of the selection's middle.
        const int depth = DepthAxis();
        const Fixed middle = Axis(referenceWorld3, depth);
        referenceWorld3 = viewState->ViewToWorld(GetReferenceWorld().x, GetReferenceWorld().y);
        Axis(referenceWorld3, depth) = middle;
        *point = GetReferenceWorld();
        *pixel = referencePoint;
    }
}

int DesignCanvas::SelectionRefusesTransform()
{
    if (paneKind != kDesignViewKind || (GetTool() != kToolSkew && GetTool() != kToolResize)
        || GetDragList().empty())
        return 0;
    for (const DesignObject* p : GetDragList())
        if (!(p->flags & kDesignRigid))
            return 0;
    return 1;
}

void DesignCanvas::PrepareFeedback(int x, int y, int, FeedbackStep)
{
    DesignObject* root = ModelRoot();
    if (GetTool() != kToolConnect || GetDragList().empty() || viewState == nullptr
        || root == nullptr)
        return;
    DesignObject* dragged = GetDragList().front();
    auto* owner = dynamic_cast<DesignObject*>(dragged->GetOwner());
    if (owner == nullptr)
        return;
    const IntPoint o = viewState->GetOrigin();
    const IntPoint at{x + o.x, y + o.y};
    const int depth = DepthAxis();
    // A partner stands beside the dragged object in depth, so that the two can touch, and may
    // be edited.
    auto takes = [&](DesignObject* candidate) {
        if (candidate == nullptr || candidate == dragged || candidate == root
            || candidate->GetLockState() != 0
            || (candidate->CompareExtentOnAxis(dragged, depth) & 2) == 0)
            return false;
        const int surface = candidate->HitTestSeenSide(at, viewState);
        if (surface < 0)
            return false;
        candidate->edgeIndex = int16_t(surface);
        return true;
    };
    // The partner found last keeps the pointer while it is over it.
    DesignObject* partner = takes(dropTarget) ? dropTarget : nullptr;
    for (int32_t i = 0; partner == nullptr && i < owner->CountMembers(); i++)
        if (auto* m = dynamic_cast<DesignObject*>(owner->GetMember(i)); takes(m))
            partner = m;
    if (partner == nullptr && takes(owner))
        partner = owner;
    if (partner == nullptr)
        partner = root;
    if (partner == dropTarget)
        return;
    dropTarget = partner;
    if (partner != root)
        MessageBeep(0);
}

int DesignCanvas::DrawToolFeedback(int flags)
{
    if (viewState != nullptr && (GetTool() == kToolMoveObserver || GetTool() == kToolTurnObserver)
        && ownerPane->document != nullptr) {
        DocumentObserver(ownerPane->document->observer)
            .DrawDragMark(viewState, previousPoint.x, previousPoint.y,
                GetTool() == kToolMoveObserver ? kObserverMarkOctagon : kObserverMarkLine);
        return 1;
    }
    if (viewState == nullptr || GetDragList().empty())
        return 0;
    const IntPoint o = viewState->GetOrigin();
    const int32_t x = previousPoint.x + o.x, y = previousPoint.y + o.y;
    const int32_t x0 = anchorPoint.x + o.x, y0 = anchorPoint.y + o.y;
    const bool several = GetDragList().size() > 1;
    for (DesignObject* d : GetDragList()) {
        switch (GetTool()) {
        case kToolSelect:
        case kToolConnect:
            if (several || d->GetMark() == kMarkSelected || d->GetMark() == kMarkEdge)
                d->DrawReshapeFeedback(x, y, x0, y0, 0, flags, viewState);
            else if (d->GetMark() == kMarkVertex)
                d->DrawMoveVertexFeedback(x, y, x0, y0, viewState);
            else
                d->DrawEdgeFeedback(x, y, x0, y0, 0, flags, viewState);
            break;
        case kToolHide:
        case kToolLock:
            d->DrawReshapeFeedback(x0, y0, x0, y0, 0, flags, viewState);
            break;
        case kToolHandle:
            d->DrawMoveVertexFeedback(x, y, x0, y0, viewState);
            break;
        case kToolRotate: {
            const ScrollPoint centre = GetRotationCentre();
            d->DrawRotateFeedback(GetShownAngle(), centre.x + o.x, centre.y + o.y, viewState);
            break;
        }
        case kToolSkew:
            if (!(d->flags & kDesignRigid))
                d->DrawEdgeFeedback(x, y, x0, y0, 0, flags, viewState);
            break;
        case kToolResize:
            if (!(d->flags & kDesignRigid))
                d->DrawScaleFeedback(referencePoint.x + o.x, referencePoint.y + o.y,
                    GetShownScale().x, GetShownScale().y, 0, viewState);
            break;
        default:
            break;
        }
    }
    if (GetTool() == kToolRotate) {
        // The arm from the centre to the pointer.
        PortMoveTo(GetRotationCentre().x, GetRotationCentre().y);
        PortLineTo(previousPoint.x, previousPoint.y);
    }
    return 1;
}

void DesignCanvas::ApplyObserverDrag()
{
    DesignDocument* d = ownerPane != nullptr ? ownerPane->document : nullptr;
    if (d == nullptr || d->observer == nullptr || viewState == nullptr || GetWorldPath().empty()
        || !PointerMoved())
        return;
    DocumentObserver observer(d->observer);
    const FixedPoint2 start = GetWorldPath().front(), end = GetLastWorldPoint();
    if (GetTool() == kToolMoveObserver) {
        // In the view's plane: the observer keeps its depth.
        const FixedPoint3 a = viewState->ViewToWorld(start.x, start.y);
        const FixedPoint3 b = viewState->ViewToWorld(end.x, end.y);
        observer.MoveBy(b.x - a.x, b.y - a.y, b.z - a.z);
    } else {
        const double dx = FixedToDouble(end.x - start.x), dy = FixedToDouble(end.y - start.y);
        double heading = dx == 0 && dy == 0 ? 0 : std::atan2(dy, dx);
        // The observer's heading 0 looks up the view in the views along y and z.
        if (DepthAxis() != 1)
            heading -= M_PI / 2;
        // The heading in the view's plane, turned back into the world's angles.
        const FixedTriple t = viewState->MapAngles(1, 0, 0, DoubleToFixed(heading));
        observer.SetAngles(t.a, t.b, t.c);
    }
    RedrawObserver();
    // Every view of the document (the walk window above all) shows the observer's new place.
    if (ownerPane->GetSupervisor() != nullptr)
        ownerPane->GetSupervisor()->Notify(nullptr, kEventEdit, kDocumentRedraw, 0);
}

DesignObject* DesignCanvas::DropTargetAt(ScrollPoint pixel)
{
    DesignObject* root = ModelRoot();
    if (root == nullptr || viewState == nullptr || GetDragList().empty())
        return root;
    DynArray* dragged = DynArray::Create(0, int32_t(sizeof(DesignObject*)), 8);
    if (dragged == nullptr)
        return nullptr;
    for (DesignObject* p : GetDragList())
        dragged->Append(&p);
    const IntPoint o = viewState->GetOrigin();
    DesignObject* found = root->FindTargetAt(
        GetDragList().front(), viewState, IntPoint{pixel.x + o.x, pixel.y + o.y}, dragged);
    dragged->Destroy();
    dropTarget = found != nullptr ? found : root;
    return dropTarget;
}

// What the end of a drag has to work with: the dragged objects, where the drag went in the
// world, and the records every tool's edit is made of.
struct DesignCanvas::ToolEdit {
    DesignCanvas* canvas;
    int flags;
    DesignObject* first;
    int mark;
    int depth;
    FixedPoint3 from, to;
    bool moved;
    bool ctrl;
    int withMembers;
    std::vector<DesignObject*> targets;

    // One record of `code` over the dragged objects, through the edits the commands use too.
    int RecordOne(const char* name, int code) const
    {
        return RecordObjectEdit(canvas, name, targets, [code](ChangeGroup* g) -> int {
            return MakeChangeRecord(g, code) != nullptr ? 0 : kResultFailed;
        });
    }
    int RecordVector(const char* name, int code, const FixedPoint3& a, const FixedPoint3& b) const
    {
        const int sub = first->GetHandleIndex(canvas->viewState);
        return RecordObjectEdit(canvas, name, targets, [&](ChangeGroup* g) -> int {
            auto* r = MakeChange<VectorChange>(g, code);
            if (r == nullptr)
                return kResultFailed;
            r->SetValues(a, b);
            r->SetSubIndex(int16_t(sub));
            r->SetWithMembers(int16_t(withMembers));
            return 0;
        });
    }
    // The end the drag moves along the object's extrusion: the bottom or the top; 0 neither.
    int EndCode() const
    {
        const int direction = first->ResizeDirectionInView(canvas->viewState);
        return direction == 1 ? change::kMoveBottom : direction == 2 ? change::kMoveTop : 0;
    }
};

void DesignCanvas::ApplyToolEdit(int flags)
{
    if (GetTool() == kToolMoveObserver || GetTool() == kToolTurnObserver) {
        ApplyObserverDrag();
        return;
    }
    if (GetDragList().empty() || viewState == nullptr)
        return;
    ToolEdit e{this, flags, GetDragList().front(), 0, DepthAxis(), {}, {}, false,
        PointerEvent(flags).ctrl(), 0, {}};
    e.mark = e.first->GetMark();
    // A rubber band has ended its track already: hiding and locking need no points.
    const FixedPoint2 startView
        = GetWorldPath().empty() ? GetLastWorldPoint() : GetWorldPath().front();
    const FixedPoint2 endView = GetLastWorldPoint();
    e.from = viewState->ViewToWorld(startView.x, startView.y);
    e.to = viewState->ViewToWorld(endView.x, endView.y);
    e.moved = PointerMoved() && !(startView == endView);
    e.withMembers = e.ctrl ? 0 : 1;
    // Rigid objects keep their size and shape under Skew and Resize.
    for (DesignObject* o : GetDragList()) {
        if ((GetTool() == kToolSkew || GetTool() == kToolResize) && (o->flags & kDesignRigid))
            continue;
        e.targets.push_back(o);
    }
    bool made = false;
    switch (GetTool()) {
    case kToolSelect:
        made = EditWithSelect(e);
        break;
    case kToolHide:
        made = e.RecordOne("Hide", e.ctrl ? change::kSetHidden : change::kHide) == 0;
        break;
    case kToolConnect:
        made = EditWithConnect(e);
        break;
    case kToolLock:
        made = e.RecordOne("Lock", e.ctrl ? change::kUnlock : change::kLock) == 0;
        break;
    case kToolRigidFlag:
        made = e.RecordOne("Lock", e.ctrl ? change::kUnlock : change::kLockFlag) == 0;
        break;
    case kToolEyedropper: {
        // Only the colour bar takes the colour; the model stays as it was.
        for (const DesignObject* o : GetDragList()) {
            if (o->flags & kDesignRigid)
                continue;
            const ModelColor c = o->GetColor(e.ctrl ? 0 : 2);
            if (ownerPane != nullptr)
                ownerPane->SetColor(RGB16{c.red, c.green, c.blue});
            break;
        }
        ClearDragList();
        return;
    }
    case kToolHandle:
        made
            = e.RecordVector("Reshape",
                  e.mark == kMarkVertex ? change::kRemovePoint : change::kInsertPoint, e.from, e.to)
            == 0;
        break;
    case kToolRotate:
        made = EditWithRotate(e);
        break;
    case kToolSkew:
        made = EditWithSkew(e);
        break;
    case kToolResize:
        made = EditWithResize(e);
        break;
    default:
        return;
    }
    if (!made)
        return;
    const bool leaves
        = (GetTool() == kToolHide || GetTool() == kToolLock || GetTool() == kToolRigidFlag)
        && !e.ctrl;
    for (DesignObject* o : e.targets) {
        if (leaves) {
            o->SetMark(kMarkNone);
            if (const int32_t at = editList->Find(&o); at >= 0)
                editList->RemoveAt(at);
        } else {
            o->SetMark(kMarkSelected);
        }
        Editing().RefreshOutlines(o, 1);
    }
    ClearDragList();
    Invalidate();
}

// The edits answer whether they were made; one not made leaves the selection as it was.

bool DesignCanvas::EditWithSelect(ToolEdit& e)
{
    if (!e.moved)
        return false;
    switch (e.mark) {
    case kMarkVertex:
        return e.RecordVector("Reshape", change::kMovePoint, e.from, e.to) == 0;
    case kMarkResize: {
        if (e.first->GetExtrusionAxis() == e.depth)
            return e.RecordVector("Reshape", change::kMoveEdge, e.from, e.to);
        const int code = e.EndCode();
        if (code == 0)
            return false;
        // Only the part along the extrusion counts.
        FixedPoint3 a = e.from, b = e.to;
        const int axis = e.first->GetExtrusionAxis();
        for (int k = 1; k <= 3; k++)
            if (k != axis)
                Axis(a, k) = Axis(b, k) = 0;
        return e.RecordVector("Reshape", code, a, b) == 0;
    }
    case kMarkEdge:
    case kMarkSelected:
        // Dropped where the pointer is on a room's outline, the objects go into that room.
        return MoveObjects(
                   this, e.targets, Minus(e.to, e.from), e.withMembers, DropTargetAt(previousPoint))
            == 0;
    case kMarkOther:
        return e.RecordVector("Reshape", change::kMoveOrigin, e.from, e.to) == 0;
    default:
        return false;
    }
}

bool DesignCanvas::EditWithConnect(ToolEdit& e)
{
    PrepareFeedback(previousPoint.x, previousPoint.y, e.flags, FeedbackStep::kShow);
    DesignObject* first = e.first;
    DesignObject* partner = dropTarget;
    if (partner == nullptr || partner == ModelRoot())
        return false;
    const int own = first->GetEditIndex(), theirs = partner->GetEditIndex();
    if (own < 0 || theirs < 0)
        return false;
    FixedPoint3 ownPoint, partnerPoint, ownFacing, partnerFacing;
    first->MoveSurfacePlane(&ownPoint, e.from, own);
    partner->MoveSurfacePlane(&partnerPoint, e.to, theirs);
    first->GetSurfaceOffset(&ownFacing, own);
    partner->GetSurfaceOffset(&partnerFacing, theirs);
    // Against its own room's wall the surface faces the wall from inside.
    if (partner == first->GetOwner())
        ownFacing = Reversed(ownFacing);
    if (e.ctrl)
        ownFacing = Reversed(ownFacing);
    const FixedPoint3 by = Minus(partnerPoint, ownPoint);
    const FixedPoint3 turn = RotationBetweenVectors(partnerFacing, ownFacing, e.depth);
    // A connecting drag always counts as moved: only where the surfaces lie decides.
    const bool moves = !(by == FixedPoint3{0, 0, 0});
    const bool turns = !(turn == FixedPoint3{0, 0, 0});
    e.targets = {first};
    return RecordObjectEdit(this, "Connect", e.targets, [&](ChangeGroup* g) -> int {
        if (moves) {
            auto* move = MakeChange<VectorChange>(g, change::kMoveBy);
            if (move == nullptr)
                return kResultFailed;
            move->SetValues({0, 0, 0}, by);
            move->SetSubIndex(0);
            move->SetWithMembers(1);
        }
        // Turned about where the surfaces meet, so that the surface stays on it.
        if (turns) {
            auto* rotate = MakeChange<TransformChange>(g, change::kRotate);
            if (rotate == nullptr)
                return kResultFailed;
            rotate->SetValues(partnerPoint, partnerPoint);
            rotate->SetSecondValues({0, 0, 0}, turn);
            rotate->SetWithMembers(1);
        }
        auto* link = MakeChange<ConnectionChange>(g, change::kConnect);
        if (link == nullptr)
            return kResultFailed;
        link->SetSubIndex(int16_t(own));
        link->SetOther(partner, theirs);
        return 0;
    }) == 0;
}

bool DesignCanvas::EditWithRotate(ToolEdit& e)
{
    if (!e.moved || GetShownAngle() == 0)
        return false;
    const FixedTriple turn = viewState->DepthAngles(FixDegToRad(GetShownAngle()));
    return RotateObjects(
               this, e.targets, FixedPoint3{turn.a, turn.b, turn.c}, referenceWorld3, e.withMembers)
        == 0;
}

bool DesignCanvas::EditWithSkew(ToolEdit& e)
{
    if (!e.moved || GetTrackState() <= TrackState::kPressed)
        return false;
    const bool along = e.first->GetExtrusionAxis() == e.depth;
    const bool outline = e.mark == kMarkVertex || e.mark == kMarkEdge || e.mark == kMarkSelected;
    if (!(outline && along) && e.mark != kMarkResize)
        return false;
    const int code = e.EndCode();
    if (code == 0)
        return false;
    return e.RecordVector("Skew", code, e.from, e.to) == 0;
}

bool DesignCanvas::EditWithResize(ToolEdit& e)
{
    if (!e.moved || GetWorldPath().size() < 2)
        return false;
    // Entry 0 is the fixed point, 1 the grabbed one; the pointer is where it went.
    const FixedPoint3 fixed = viewState->ViewToWorld(GetWorldPath()[0].x, GetWorldPath()[0].y);
    const FixedPoint3 grabbed = viewState->ViewToWorld(GetWorldPath()[1].x, GetWorldPath()[1].y);
    FixedPoint3 before = Minus(grabbed, fixed), after = Minus(e.to, fixed);
    FixedPoint3 factors{kFixedOne, kFixedOne, kFixedOne};
    for (int k = 1; k <= 3; k++) {
        const Fixed b = Axis(before, k);
        const Fixed a = Axis(after, k);
        Fixed f = b != 0 ? Fixed((int64_t(a) << 16) / b) : kFixedOne;
        if (f == 0)
            f = kFixedOne;
        Axis(factors, k) = f;
    }
    FixedPoint3 centre = fixed;
    Axis(centre, e.depth) = Axis(referenceWorld3, e.depth);
    if (PointerEvent(e.flags).shift()) {
        const Fixed m = std::max({factors.x, factors.y, factors.z});
        factors = {m, m, m};
        centre = referenceWorld3;
    }
    return ResizeObjects(this, e.targets, factors, centre, e.withMembers) == 0;
}

void DesignCanvas::GetDepthRange(int axis, Fixed* upper, Fixed* lower) const
{
    // The design pane keeps the range: its depth ruler shows it and the user changes it there.
    if (auto* pane = dynamic_cast<DesignPane*>(ownerPane)) {
        pane->GetDepthRange(axis, upper, lower);
        return;
    }
    *upper = *lower = 0;
}

void DesignCanvas::CreateObject(int, int, int)
{
    DesignObject* root = ModelRoot();
    DesignDocument* doc = ownerPane != nullptr ? ownerPane->document : nullptr;
    if (root == nullptr || doc == nullptr || viewState == nullptr || GetWorldPath().size() < 2)
        return;
    LayerListPane* list = ownerPane->GetLayerList();
    if (list != nullptr && list->CheckCreateInLayer() == 0) {
        Refresh(kDrawActive);
        return;
    }
    SelectObject(nullptr, 1);
    Layer* layer = list != nullptr && list->GetCurrentLayer() != nullptr ? list->GetCurrentLayer()
                                                                         : doc->LayerAt(0);
    DynArray* points = DynArray::Create(0, int32_t(sizeof(FixedPoint2)), 8);
    if (points == nullptr)
        return;
    for (const FixedPoint2& p : GetWorldPath())
        points->Append(&p);
    ChangeGroup* g = Undo_NewGroup(kChangeModel);
    auto* o = static_cast<DesignObject*>(root->world->NewObject());
    if (g == nullptr || o == nullptr) {
        points->Destroy();
        return;
    }
    o->Init(root->world);
    if (layer != nullptr)
        o->SetLayer(layer, 1);
    int shape = creationShape;
    int part = creationPart;
    // A design view builds what its shape and modifier palettes show.
    auto* designPane = dynamic_cast<DesignPane*>(ownerPane);
    if (designPane != nullptr)
        designPane->GetShape(&shape, &part);
    const uint16_t opacity = designPane != nullptr ? designPane->GetOpacity() : 0xFFFF;
    const int type = GetTool() == kToolPolygon ? 3 : GetTool() == kToolRectangle ? 2 : 1;
    FixedPoint3 centre = viewState->NormaliseOutline(points, 0, 0, 0, 0);
    const int depth = DepthAxis();
    Fixed upper = 0, lower = 0;
    GetDepthRange(depth, &upper, &lower);
    const Fixed half = (upper - lower) / 2;
    Axis(centre, depth) = lower + half;
    const int sub = o->GetHandleIndex(viewState);
    if (auto* r = MakeChange<VectorChange>(g, change::kMoveBy)) {
        r->SetValues(FixedPoint3{0, 0, 0}, centre);
        r->SetSubIndex(int16_t(sub));
    }
    if (auto* r = MakeChange<TransformChange>(g, change::kSetRotation)) {
        r->SetValues(FixedPoint3{0, 0, 0}, FixedPoint3{0, 0, 0});
        r->SetSecondValues(FixedPoint3{0, 0, 0}, FixedPoint3{0, 0, 0});
        r->SetSubIndex(int16_t(sub));
    }
    int levels = 0;
    if (shape == 4) {
        Preferences* preferences = ownerPane->ForwardQuery();
        const DefaultPreferences* d = preferences != nullptr ? preferences->Defaults() : nullptr;
        levels = d != nullptr && d->levels > 0 ? d->levels : 5;
    }
    if (shape == 2 && part == 3)
        shape = 3;
    else if (shape == 4 && part == 3)
        shape = 5;
    // Part 2 builds the shape the other way up.
    const Fixed bottom = part == 2 ? half : -half, top = part == 2 ? -half : half;
    o->MakeExtrusion(depth, shape, points, bottom, top);
    o->SetExtrusionType(uint16_t(type));
    if (shape == 4 || shape == 5)
        o->UpdateSweepEnds(levels);
    points->Destroy();
    if (auto* r = MakeChange<PairChange>(g, change::kColor)) {
        const RGB16 c = ownerPane->colourBar != nullptr ? ownerPane->colourBar->GetColor() : RGB16{0xFFFF, 0xFFFF, 0xFFFF};
        r->SetValues(ModelColor{c.red, c.green, c.blue}, opacity, 1);
        r->SetSubIndex(int16_t(sub));
    }
    // New objects go into the model root; the model puts them into the room they stand in.
    if (auto* r = MakeChange<AddDeleteChange>(g, change::kAdd)) {
        r->SetOldOwner(root);
        r->SetWithMembers(0);
    }
    if (auto* r = MakeChange<WordPairChange>(g, change::kTexture))
        r->SetValues(Textures().CurrentTexture(doc), 1);
    if (auto* r = MakeChange<ShortChange>(g, change::kShading))
        r->SetValues(0, 1);
    g->AddTarget(o, nullptr, kChangeModel);
    g->Apply();
    o->PropagateColor();
    if (layer == nullptr || (layer->GetFlags() & (kLayerLocked | kLayerHidden | kLayerTrace)) == 0) {
        o->SetMark(kMarkSelected);
        editList->Append(&o);
    } else {
        o->SetMark(kMarkNone);
    }
    Editing().RefreshOutlines(o, 1);
    Invalidate();
    // The document takes the new object into the model's bounds.
    ownerPane->Notify(nullptr, kEventEdit, kCodeObjectMade, 0);
    ownerPane->Notify(nullptr, kEventEdit, kCodeApply, 0);
}
