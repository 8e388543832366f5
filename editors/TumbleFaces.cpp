// The tumble editor's face properties: colour, shading, opacity and texture go to the selected
// faces (one step of surface edits, each face's surface a target) or, with no face selected, to
// the whole object (one model step). Textures dragged from the Textures windoid onto a face
// texture that face, whatever is selected.
#include <algorithm>
#include <new>
#include <utility>
#include <vector>

#include "editors/TextureAssign.h"
#include "editors/TumbleCanvas.h"
#include "editors/TumbleEditor.h"
#include "editors/DesignCanvas.h"
#include "model/ChangeGroup.h"
#include "model/DesignObject.h"
#include "model/FeatureChange.h"
#include "model/ObjectChange.h"
#include "model/Surface.h"
#include "platform/DynArray.h"
#include "model/DocumentEvents.h"
#include "model/EditingServices.h"

namespace {

// Which face properties an edit sets.
enum TumbleFaceWhat { kTumbleFaceColor, kTumbleFaceShading, kTumbleFaceOpacity, kTumbleFaceTexture };

// A face edit gives a face that had no surface record of its own a new, blank one. This record
// takes it out of the object again when the edit is undone (after the face records gave back
// its look) and puts it back when the edit is redone, so the document undone is the one it was.
// Its list comes first in the group: it does nothing when the edit is first performed.
class TumbleMadeSurface : public ChangeRecord {
public:
    TumbleMadeSurface(ModelObject* object, int32_t face, Surface* surface)
        : object_(object), face_(face), surface_(surface)
    {
    }
    void Destroy() override
    {
        // Out of the object it belongs to the record alone.
        if (held_ && surface_ != nullptr)
            surface_->Destroy();
        surface_ = nullptr;
        ChangeRecord::Destroy();
    }
    int Apply() override
    {
        if (!performed_) {
            performed_ = true;
            return 0;
        }
        if (object_ == nullptr || object_->surfaces == nullptr || surface_ == nullptr
            || face_ < 0 || face_ >= object_->surfaces->GetCount())
            return 0;
        if (!held_ && object_->FindSurface(face_) == surface_) {
            Surface* none = nullptr;
            object_->surfaces->SetItem(face_, &none);
            surface_->ClearRenderRecords();
            held_ = true;
        } else if (held_ && object_->FindSurface(face_) == nullptr) {
            object_->surfaces->SetItem(face_, &surface_);
            held_ = false;
        } else {
            return 0;
        }
        // The faces' drawing records take their look from the surface, or the object, anew.
        object_->Rebuild();
        return 0;
    }

private:
    ModelObject* object_;
    int32_t face_;
    Surface* surface_;
    bool performed_ = false;
    bool held_ = false;
};

} // namespace

int TumbleCanvas::EditFaces(int what, const ModelColor& color, int value, TextureEntry* texture)
{
    if (target_ == nullptr || owner_ == nullptr || !owner_->TargetAlive())
        return -1;
    const int16_t side = int16_t(owner_->GetEditSide());
    std::vector<Surface*> surfaces;
    std::vector<std::pair<int32_t, Surface*>> newSurfaces;
    for (int32_t id : selectedFaces) {
        const bool had = target_->FindSurface(id) != nullptr;
        if (Surface* s = GetFaceSurface(id))
            if (std::find(surfaces.begin(), surfaces.end(), s) == surfaces.end()) {
                surfaces.push_back(s);
                if (!had)
                    newSurfaces.emplace_back(id, s);
            }
    }
    static const char* const names[] = {"Color", "Shading", "Opacity", "Texture"};
    if (!surfaces.empty()) {
        ChangeGroup* group = Undo_NewGroup(kChangeSurfaceEditor);
        ChangeRecord* made = nullptr;
        if (group != nullptr) {
            switch (what) {
            case kTumbleFaceColor:
                if (auto* r = MakeChange<FeatureWordChange>(group, change::kColor))
                    r->SetValues(color, side), made = r;
                break;
            case kTumbleFaceShading:
                if (auto* r = MakeChange<FeatureShortChange>(group, change::kShading))
                    r->SetValues(uint16_t(value != 0 ? 1 : 0), uint16_t(side)), made = r;
                break;
            case kTumbleFaceOpacity:
                if (auto* r = MakeChange<FeatureOpacityChange>(group, change::kOpacity))
                    r->opacity = int32_t(uint16_t(value)), made = r;
                break;
            default:
                if (auto* r = MakeChange<FeatureFlagChange>(group, change::kTexture))
                    r->SetValues(texture, uint16_t(side)), made = r;
                break;
            }
        }
        if (made == nullptr) {
            Undo_NewGroup(kChangeNone);
            return kResultFailed;
        }
        group->SetName(names[what]);
        for (const auto& [face, s] : newSurfaces) {
            ChangeRecord* slot = new (std::nothrow) TumbleMadeSurface(target_, face, s);
            DynArray* list = slot != nullptr ? DynArray::Create(0, int32_t(sizeof(void*)), 1) : nullptr;
            if (list == nullptr || list->Append(&slot) < 0 || group->Append(&list) < 0) {
                if (slot != nullptr)
                    slot->Destroy();
                if (list != nullptr)
                    list->Destroy();
                Undo_NewGroup(kChangeNone);
                return kResultFailed;
            }
        }
        for (Surface* s : surfaces)
            group->AddFeatureTarget(s, nullptr);
        group->Apply();
        Editing().UndoChanged(group);
    } else {
        ChangeGroup* group = Undo_NewGroup(kChangeModel);
        ChangeRecord* made = nullptr;
        if (group != nullptr) {
            switch (what) {
            case kTumbleFaceColor:
                if (auto* r = MakeChange<PairChange>(group, change::kColor))
                    r->SetValues(color, target_->GetOpacity(), side), made = r;
                break;
            case kTumbleFaceOpacity:
                if (auto* r = MakeChange<PairChange>(group, change::kColor))
                    r->SetValues(target_->GetColor(side), uint16_t(value), side), made = r;
                break;
            case kTumbleFaceShading:
                if (auto* r = MakeChange<ShortChange>(group, change::kShading))
                    r->SetValues(uint8_t(value != 0 ? 1 : 0), side), made = r;
                break;
            default:
                if (auto* r = MakeChange<WordPairChange>(group, change::kTexture))
                    r->SetValues(texture, side), made = r;
                break;
            }
        }
        if (made == nullptr) {
            Undo_NewGroup(kChangeNone);
            return kResultFailed;
        }
        group->SetName(names[what]);
        if (Perform(group) != 0)
            return -1;
    }
    // The faces keep their selection: only the picture and the document follow.
    model->MarkForBuild();
    if (owner_->GetDocument() != nullptr)
        owner_->GetDocument()->SetDirty(1);
    InvalidateDesignCanvases();
    Refresh(kDrawWhole);
    return 0;
}

int TumbleCanvas::SetFaceColor(const ModelColor& color)
{
    return EditFaces(kTumbleFaceColor, color, 0, nullptr);
}

int TumbleCanvas::SetFaceShading(int smooth)
{
    return EditFaces(kTumbleFaceShading, ModelColor{}, smooth, nullptr);
}

int TumbleCanvas::SetFaceOpacity(uint16_t opacity)
{
    return EditFaces(kTumbleFaceOpacity, ModelColor{}, opacity, nullptr);
}

int TumbleCanvas::ApplyFaceTexture(TextureEntry* texture)
{
    return EditFaces(kTumbleFaceTexture, ModelColor{}, 0, texture);
}

int TumbleCanvas::AcceptsDrop(Pane* source)
{
    auto* from = dynamic_cast<TextureDragSource*>(source);
    return from != nullptr && from->Dragging() && target_ != nullptr ? 1 : 0;
}

void TumbleCanvas::Drop(int x, int y, Pane* source, int)
{
    auto* from = dynamic_cast<TextureDragSource*>(source);
    if (from == nullptr || !from->Dragging() || target_ == nullptr)
        return;
    // The face under the drop takes the texture; the selection stays as it was. A drop beside
    // the object textures nothing.
    const int32_t face = model->HitFace(x + originOffset.x, y + originOffset.y);
    if (face == -1 || GetFaceSurface(face) == nullptr)
        return;
    const std::vector<int32_t> kept = selectedFaces;
    selectedFaces.assign(1, face);
    ApplyFaceTexture(from->DraggedTexture());
    selectedFaces = kept;
    Refresh(kDrawWhole);
}
