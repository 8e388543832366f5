// The surface editor's hover help: the info line says what the editor is for, and, with the
// preferences' labels on (the design views' text-label strip), the strip at the foot of the pane
// names the text label of the feature or surface under the pointer.
#include "editors/SurfaceCanvas.h"

#include "editors/SurfacePane.h"
#include "model/Attribute.h"
#include "model/AttributeList.h"
#include "model/DesignSurface.h"
#include "platform/PortDrawing.h"
#include "platform/PreferenceGroups.h"
#include "platform/Preferences.h"

#include <string>

namespace {

constexpr const char* kSurfaceHelpText
    = "The Surface Editor allows you to edit features on the object surface. ";
// The preferences' flag that shows the views' text labels.
constexpr int32_t kSurfaceLabelsFlag = 0x80;
constexpr size_t kSurfaceLabelLongest = 255;
constexpr int kSurfaceLabelHeight = 18;
constexpr int kSurfaceLabelIndent = 75;

// The '!txt' text of a list, without the terminator it may be stored with; empty for none.
std::string SurfaceLabelOf(AttributeList* list)
{
    Attribute* record = nullptr;
    const uint8_t* bytes = nullptr;
    uint32_t length = 0;
    if (list == nullptr || list->FindByType(kAttributeText, &record) != 1
        || record->GetData(&bytes, &length) != 1 || bytes == nullptr)
        return std::string();
    std::string text(reinterpret_cast<const char*>(bytes), length);
    return text.substr(0, text.find('\0'));
}

bool SurfaceHasLabel(AttributeList* list)
{
    Attribute* record = nullptr;
    return list != nullptr && list->FindByType(kAttributeText, &record) == 1;
}

} // namespace

bool SurfaceCanvas::LabelsShown() const
{
    Document* document = owner_ != nullptr ? owner_->GetDocument() : nullptr;
    Preferences* preferences = document != nullptr ? document->GetPreferences() : nullptr;
    EditorPreferences* editor = preferences != nullptr ? preferences->Editor() : nullptr;
    return editor != nullptr && (editor->flags & kSurfaceLabelsFlag) != 0;
}

void SurfaceCanvas::MouseMoved(int x, int y, int flags)
{
    // Nothing while a drag runs.
    if (pressed_ || IsButtonHeld())
        return;
    if (surface_ != nullptr && LabelsShown())
        ShowHoverLabel(x, y, 0);
    ShowInfoText(x, y, flags, kSurfaceHelpText, HelpAreaAround(x, y));
}

void SurfaceCanvas::ShowHoverLabel(int x, int y, int force)
{
    if (surface_ == nullptr)
        return;
    const void* item = labelItem_;
    int isSurface = labelIsSurface_;
    if (!force) {
        ProjectOutlines();
        IntPoint p = {x + originOffset.x, y + originOffset.y};
        IntPoint q = p;
        if (DesignFeature* hit = surface_->FindFeatureAtPoint(&p, 0, 0, 4)) {
            item = hit;
            isSurface = 0;
        } else if (surface_->HitTestOutline(&q, 0, 0) != nullptr) {
            item = surface_;
            isSurface = 1;
        } else {
            item = nullptr;
            isSurface = 0;
        }
    }
    std::string text;
    if (isSurface && item == surface_) {
        if (surface_->HasAnchor() || SurfaceHasLabel(surface_->GetAttributes()))
            text = "Database Text Label:  " + SurfaceLabelOf(surface_->GetAttributes());
    } else if (item != nullptr) {
        // The item is one of the surface's features: it was found there, or shown last.
        for (int side = 0; side < 3 && text.empty(); side++)
            for (int32_t i = 0; i < surface_->CountFeatures(side); i++) {
                SurfaceFeature* f = surface_->GetFeature(side, i);
                if (f == item && f->HasAttributes()) {
                    text = "Label: " + SurfaceLabelOf(f->attributes);
                    break;
                }
            }
    }
    text = text.substr(0, kSurfaceLabelLongest);
    // The same item with the same text is shown already.
    if (!force && labelDrawn_ && item == labelItem_ && isSurface == labelIsSurface_
        && text == labelText_)
        return;
    labelItem_ = item;
    labelIsSurface_ = isSurface;
    labelText_ = text;
    labelDrawn_ = true;
    if (!IsAttached() || BeginDraw() != 0)
        return;
    // Only the strip is drawn here: only the strip goes to the screen.
    RECT strip{};
    if (DrawLabelStrip(&strip))
        CopyFromOffscreen(&strip);
    EndDraw();
}

bool SurfaceCanvas::DrawLabelStrip(RECT* drawn)
{
    if (!labelDrawn_ || !LabelsShown())
        return false;
    // Along the foot of the pane, over its scroll bar.
    const RECT pane = AreaLessBars();
    const RECT r{pane.left + kSurfaceLabelIndent, pane.bottom - kSurfaceLabelHeight,
        pane.right + 1, pane.bottom};
    if (r.right <= r.left || r.bottom <= r.top)
        return false;
    if (drawn != nullptr)
        *drawn = r;
    PortPenNormal();
    PortSetPattern(1);
    const RECT inside{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    const bool colour = GetPaneDepth() >= 4;
    PortSetForeColor(RGB16{0, 0, 0});
    PortFrameRect(&r);
    PortSetForeColor(colour ? RGB16{0xC000, 0xC000, 0xC000} : RGB16{0xFFFF, 0xFFFF, 0xFFFF});
    PortPaintRect(&inside);
    if (labelText_.empty())
        return true;
    PortSetFont(1, 9, 0);
    PortSetTextMode(5);
    const int count = int(labelText_.size());
    const POINT at{r.left + 3, r.top + 3};
    if (colour) {
        PortSetForeColor(RGB16{0xDDDD, 0xDDDD, 0xDDDD});
        PortDrawText(labelText_.c_str(), 0, count, POINT{at.x + 1, at.y + 1});
    }
    PortSetForeColor(RGB16{0, 0, 0});
    PortDrawText(labelText_.c_str(), 0, count, at);
    return true;
}
