// The canvas's choice of the info bar's read-outs, by the view, the coordinate mode and the tool
// of the drag.
#include "editors/DesignViewState.h"
#include "editors/ViewCanvas.h"
#include "editors/ViewPane.h"

#include <vector>

namespace {

// The two world axes of the view plane, as the x/y/z read-outs (4, 5, 6) and their differences.
void InfoPlaneAxes(int depth, int16_t* a, int16_t* b)
{
    *a = depth == 1 ? 5 : 4;
    *b = depth == 3 ? 5 : 6;
}

} // namespace

void ViewCanvas::UpdateInfoFields(InfoPhase phase)
{
    if (ownerPane == nullptr)
        return;
    paneKind = ownerPane->GetKind();
    const bool world = coordinateMode == 1;
    const int depth = viewState != nullptr ? viewState->GetDepthAxis() : 3;
    int16_t a = 0, b = 1;
    if (world)
        InfoPlaneAxes(depth, &a, &b);
    const int16_t da = int16_t(world ? a + 3 : 2), db = int16_t(world ? b + 3 : 3);
    std::vector<int16_t> f;
    if (phase != InfoPhase::kDrag) {
        f = {a, b};
        if (paneKind == kDesignViewKind)
            f.insert(f.end(), {18, 19});
    } else {
        switch (tool_) {
        case kToolPolygon:
        case kToolRectangle:
        case kToolIrregular:
        case kToolSelect:
        case kToolHandle:
        case kToolMeasure:
        case kToolZoomRect:
        case kToolSkew:
        case kToolZoomIn:
            f = {a, b, da, db, 10, 11};
            break;
        case kToolHand:
            f = world ? std::vector<int16_t>{4, 5, 6, 7, 8, 9} : std::vector<int16_t>{0, 1, 2, 3};
            break;
        case kToolRotate:
            f = {a, b, 11};
            break;
        case kToolTwoPoint:
            f = {a, b, da, db, 11};
            break;
        case kToolResize:
            f = {a, b, da, db, int16_t(world ? a + 11 : 13), int16_t(world ? b + 11 : 14)};
            break;
        default:
            f = {0, 1};
            break;
        }
    }
    ownerPane->ShowInfo(int(f.size()), f.data());
}
