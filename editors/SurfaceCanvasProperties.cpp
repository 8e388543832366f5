// The surface editor's Surface Properties: a right click, or a double click with the Select tool,
// picks the feature (or the bare surface) under the pointer and opens the dialog on where its
// texture lies. Each applied change is one step of the surface editor that Edit > Undo takes
// back.
#include "editors/SurfaceCanvas.h"
#include "editors/SurfacePane.h"
#include "editors/dialogs/SurfacePropertiesDialog.h"

#include "model/ChangeGroup.h"
#include "model/DesignObject.h"
#include "model/DesignSurface.h"
#include "model/FeatureChange.h"
#include "model/FeatureOutline.h"
#include "model/PropertySnapshot.h"
#include "platform/InputFlags.h"

#include <algorithm>
#include <new>

namespace {

// The record's code among the surface editor's: past the ones the editor's tools make.
constexpr int16_t kSurfacePlacementCode = 60;

SurfaceTexturePlacement SurfacePlacementOf(const Surface* s)
{
    return {s->textureOffsetX, s->textureOffsetY, s->textureRotation, s->textureScaleX,
        s->textureScaleY};
}

SurfaceTexturePlacement SurfacePlacementOf(const SurfaceFeature* f)
{
    return {f->textureOffsetX, f->textureOffsetY, f->textureRotation, f->textureScaleX,
        f->textureScaleY};
}

template <typename Placed>
void SurfacePlace(Placed* to, const SurfaceTexturePlacement& p)
{
    to->textureOffsetX = p.offsetX;
    to->textureOffsetY = p.offsetY;
    to->textureRotation = p.rotation;
    to->textureScaleX = p.scaleX;
    to->textureScaleY = p.scaleY;
}

// Where the texture of the surface, or of its feature, lies. Applying exchanges the kept
// placement with the target's, so the same record serves the edit, its undo and its redo; the
// textures are mapped again each time.
class SurfacePlacementChange : public FeatureChange {
public:
    int Apply() override
    {
        if (feature != nullptr) {
            const SurfaceTexturePlacement present = SurfacePlacementOf(feature);
            SurfacePlace(feature, placement);
            placement = present;
            feature->ReprojectTexture();
            return 0;
        }
        if (surface == nullptr)
            return -1;
        const SurfaceTexturePlacement present = SurfacePlacementOf(surface);
        SurfacePlace(surface, placement);
        placement = present;
        // The surface's own textures, and the object's where the face shows the object's.
        surface->ReprojectTextures();
        if (ModelObject* owner = surface->GetOwner())
            owner->ReprojectObjectTextures(true);
        return 0;
    }
    ChangeRecord* Clone() const override
    {
        auto* r = new (std::nothrow) SurfacePlacementChange();
        if (r != nullptr) {
            r->Init();
            CopyFeatureBaseTo(r);
            r->placement = placement;
        }
        return r;
    }

    SurfaceTexturePlacement placement;
};

} // namespace

int SurfaceCanvas::OpensSurfaceProperties(int x, int y, int flags)
{
    const bool right = (flags & (kMouseRightDown | kMouseRightHeld)) != 0;
    const bool twice = PointerEvent(flags).doubleClick() && owner_ != nullptr
        && owner_->GetTool() == kSurfaceToolSelect;
    if (surface_ == nullptr || pressed_ || !(right || twice))
        return 0;
    // The click selects what it lands on, alone, as a click of the Select tool would: a feature,
    // else the surface when its outline is hit.
    ProjectOutlines();
    lastClick_ = POINT{x, y};
    hasClick_ = true;
    IntPoint p = {x + originOffset.x, y + originOffset.y};
    DesignFeature* hit = surface_->FindFeatureAt(&p, 0, 0, 4);
    SelectItem(hit, 0);
    if (hit == nullptr) {
        IntPoint q = {x + originOffset.x, y + originOffset.y};
        surfaceSelected_ = surface_->HitTestOutline(&q, 0, 0) != nullptr ? 1 : 0;
    }
    Refresh(kDrawWhole);
    // The right button's dialog waits for its release: a dialog run while the press is being
    // handled would take the release from the pane that holds the pointer.
    if (right)
        propertiesOnRelease_ = true;
    else
        EditEntityProperties();
    return 1;
}

int SurfaceCanvas::OpensSurfacePropertiesOnRelease()
{
    if (!propertiesOnRelease_)
        return 0;
    propertiesOnRelease_ = false;
    EditEntityProperties();
    return 1;
}

void SurfaceCanvas::EditEntityProperties()
{
    if (surface_ == nullptr || pressed_)
        return;
    DesignFeature* feature = nullptr;
    if (!surfaceSelected_) {
        if (selection_.size() != 1)
            return;
        feature = selection_.front();
    }
    PropertySnapshot* snapshot = nullptr;
    if (feature != nullptr) {
        auto* s = new (std::nothrow) FeatureSnapshot();
        if (s != nullptr) {
            s->Init();
            s->CaptureAttributes(feature);
            SurfacePlacementOf(feature).Into(s);
        }
        snapshot = s;
    } else {
        auto* s = new (std::nothrow) SurfaceSnapshot();
        if (s != nullptr) {
            s->Init();
            s->CaptureSurface(surface_);
            SurfacePlacementOf(surface_).Into(s);
        }
        snapshot = s;
    }
    if (snapshot == nullptr)
        return;
    DesignSurface* const shown = surface_;
    SurfacePropertiesDialog::Run(snapshot, [this, shown, feature](PropertySnapshot* edited) {
        // The editor may have let the surface (or the feature) go while the dialog ran.
        if (surface_ != shown || (feature != nullptr && shown->FindFeatureSide(feature) < 0))
            return;
        ApplyTexturePlacement(feature, SurfaceTexturePlacement::Of(*edited));
    });
    snapshot->Destroy();
}

void SurfaceCanvas::ApplyTexturePlacement(DesignFeature* feature, const SurfaceTexturePlacement& p)
{
    if (surface_ == nullptr)
        return;
    const SurfaceTexturePlacement present
        = feature != nullptr ? SurfacePlacementOf(feature) : SurfacePlacementOf(surface_);
    if (present == p)
        return;
    ChangeGroup* group = Undo_NewGroup(kChangeSurfaceEditor);
    auto* record = group != nullptr ? new (std::nothrow) SurfacePlacementChange() : nullptr;
    if (record == nullptr)
        return;
    record->Init();
    record->SetCode(kSurfacePlacementCode);
    record->SetKind(uint16_t(kChangeSurfaceEditor));
    record->placement = p;
    group->AddPrototype(record);
    if (group->AddFeatureTarget(surface_, feature) == nullptr) {
        Undo_NewGroup(kChangeNone);
        return;
    }
    Perform(group, "Surface Properties");
    Refresh(kDrawWhole);
}
