// The strip at the bottom of a design view that names what lies under the pointer (its anchor,
// its text label, its entity class), and the entity properties of the selected object.
#include "editors/DesignCanvas.h"
#include "editors/DesignEditing.h"
#include "editors/DesignViewState.h"
#include "editors/ViewPane.h"
#include "model/Attribute.h"
#include "model/AttributeList.h"
#include "model/DesignObject.h"
#include "model/EntityRecord.h"
#include "model/PropertySnapshot.h"
#include "platform/PortDrawing.h"

#include <vector>

namespace {

constexpr size_t kStripLongest = 255;
constexpr int kStripHeight = 18;
constexpr int kStripIndent = 75;
// Entity classes that name something; every other id is plain geometry.
constexpr int32_t kStripFirstClass = 2, kStripLastClass = 216;

} // namespace

void DesignCanvas::MouseMoved(int x, int y, int flags)
{
    ViewCanvas::MouseMoved(x, y, flags);
    if (ownerPane == nullptr || ownerPane->document == nullptr)
        return;
    if (guideFlags & 8) {
        ShowHoverOutline(x, y, 0);
        DrawStatusStrip(x, y, 0);
    }
    if (guideFlags & 16)
        ShowHoverLabel(x, y, 0);
    ShowHoverHelp(x, y, flags);
}

namespace {

// The object under a canvas pixel that may be edited, or null.
DesignObject* StripObjectAt(DesignCanvas* canvas, int x, int y)
{
    DesignObject* root = canvas->ModelRoot();
    if (root == nullptr || canvas->GetViewState() == nullptr)
        return nullptr;
    DesignObject* o = root->FindAt(IntPoint{x, y}, canvas->GetViewState(), 4);
    return o != root ? o : nullptr;
}

// The strip's rectangle in the canvas, empty when the canvas is too small for it.
RECT StripRect(DesignCanvas* canvas)
{
    // The pane's bounds hold its scroll bars: the strip sits just above the horizontal one.
    const RECT& bounds = canvas->VisibleRect();
    const int bottom = bounds.bottom - GetSystemMetrics(SM_CXHSCROLL);
    RECT r{bounds.left + kStripIndent, bottom - kStripHeight, bounds.right + 1, bottom};
    if (r.right <= r.left || r.bottom <= r.top)
        return RECT{0, 0, 0, 0};
    return r;
}

// Frames the strip and writes its text, into the port being drawn.
void PaintStrip(DesignCanvas* canvas, const RECT& r)
{
    PortPenNormal();
    RECT inside{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    const bool colour = canvas->GetPaneDepth() >= 4;
    if (colour) {
        PortSetForeColor(RGB16{0, 0, 0});
        PortFrameRect(&r);
        PortSetForeColor(RGB16{0xC000, 0xC000, 0xC000});
        PortPaintRect(&inside);
    } else {
        PortFrameRect(&r);
        PortEraseRect(&inside);
    }
    if (!canvas->stripText.empty()) {
        PortSetFont(1, 9, 0);
        PortSetTextMode(5);
        const int count = int(canvas->stripText.size());
        const POINT at{r.left + 3, r.top + 3};
        if (colour) {
            PortSetForeColor(RGB16{0xDDDD, 0xDDDD, 0xDDDD});
            PortDrawText(canvas->stripText.c_str(), 0, count, POINT{at.x + 1, at.y + 1});
        }
        PortSetForeColor(RGB16{0, 0, 0});
        PortDrawText(canvas->stripText.c_str(), 0, count, at);
    }
}

// Frames the strip and writes the text in it (at most 255 characters). With nothing to say the
// strip is not there: the canvas draws in its place.
void DrawStripText(DesignCanvas* canvas, const std::string& text)
{
    const bool wasShown = !canvas->stripText.empty();
    canvas->stripText = text.substr(0, kStripLongest);
    if (canvas->GetHWND() == nullptr)
        return;
    if (canvas->stripText.empty()) {
        if (wasShown)
            canvas->Invalidate();
        return;
    }
    const RECT r = StripRect(canvas);
    if (IsRectEmpty(&r) || canvas->BeginDraw() != 0)
        return;
    PaintStrip(canvas, r);
    canvas->EndDraw();
    canvas->CopyFromOffscreen(&r);
}

// The object to show: the one under the point, or with force the one shown last. Answers false
// when the strip already shows it.
bool StripTarget(DesignCanvas* canvas, int x, int y, int force, DesignObject** shown,
    DesignObject** target)
{
    if (force) {
        *target = *shown;
        return true;
    }
    *target = StripObjectAt(canvas, x, y);
    if (*target == *shown)
        return false;
    *shown = *target;
    return true;
}

} // namespace

void DesignCanvas::ShowHoverOutline(int x, int y, int force)
{
    DesignObject* o = nullptr;
    if (!StripTarget(this, x, y, force, &anchorShown, &o))
        return;
    const char* url = o != nullptr && o->HasAttributes() ? UrlOf(o->GetAttributes()) : nullptr;
    DrawStripText(this, url != nullptr ? url : "");
}

void DesignCanvas::ShowHoverLabel(int x, int y, int force)
{
    DesignObject* o = nullptr;
    if (!StripTarget(this, x, y, force, &labelShown, &o))
        return;
    std::string text;
    Attribute* record = nullptr;
    const uint8_t* bytes = nullptr;
    uint32_t length = 0;
    if (o != nullptr && o->HasAttributes()
        && o->GetAttributes()->FindByType(kAttributeText, &record) == 1
        && record->GetData(&bytes, &length) == 1 && bytes != nullptr) {
        // The stored text may end in its terminator, or not.
        std::string label(reinterpret_cast<const char*>(bytes), length);
        label = label.substr(0, label.find('\0'));
        text = "Database Text Label:  " + label;
    }
    DrawStripText(this, text);
}

void DesignCanvas::RedrawStrip()
{
    // Part of the canvas's picture: a repaint would otherwise wipe what the pointer last showed.
    if (!(guideFlags & (8 | 16)) || GetHWND() == nullptr || stripText.empty())
        return;
    const RECT r = StripRect(this);
    if (!IsRectEmpty(&r))
        PaintStrip(this, r);
}

void DesignCanvas::DrawStatusStrip(int x, int y, int force)
{
    DesignObject* o = nullptr;
    if (!StripTarget(this, x, y, force, &classShown, &o))
        return;
    std::string text;
    Attribute* record = nullptr;
    EntityRecord entity;
    if (o != nullptr && o->HasAttributes()
        && o->GetAttributes()->FindByType(kAttributeHexen, &record) == 1
        && record->GetEntityRecord(&entity) == 1) {
        const int32_t id = entity.class_id;
        const char* name = id >= kStripFirstClass && id <= kStripLastClass && EntityClassNameHook
            ? EntityClassNameHook(id)
            : nullptr;
        text = name != nullptr ? name : "Geometry";
    }
    DrawStripText(this, text);
}

