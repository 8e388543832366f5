// The editor's surface and feature: the surface editor's copies of a face and its features,
// drawn in the face's plane with the object's scale and shear applied, and the design views'
// outlines of each feature.
#pragma once

#include <cstdint>

#include "model/Surface.h"
#include "model/SurfaceFeature.h"
#include "platform/Geometry.h"

class FeatureOutline;
class ViewState;
struct OutlineDrawing;

// editFlags of a feature in the surface editor.
enum : uint8_t {
    kFeatureEditSelected = 1,
    kFeatureEditHidden = 2,
};

class DesignFeature : public SurfaceFeature {
public:
    void Init() override;
    void Destroy() override;
    // The base's, then the views' outlines and the editor's points follow.
    void Update() override;

    // Recomputes the editor's points when the surface is open in the surface editor, and marks
    // the outlines with the dirty word.
    void PlaceInEditor(int16_t dirty);
    void GetEditorPointBounds(FixedPoint2* low, FixedPoint2* high) const;

    // Per design view: the feature's outline there (owned, made by the views), by view number.
    DynArray* viewOutlines = nullptr;
    DynArray* editorPoints = nullptr;
    int16_t editorDirty = 0;
    int16_t viewDirty = 0;
    uint8_t editFlags = 0;
    // The surface editor's selection mark of the feature (8 selected), set by its edits.
    int16_t editMark = 0;

    // The surface editor's outline while the surface is open there.
    void AttachEditor(ViewState* view);
    void DetachEditor();
    void DrawEditor();
    // Mode filter: 1 selected, 2 hidden, 4 neither, 7 all.
    bool PassesFilter(int mode) const;
    bool ContainedIn(const IntRect& rect, int mode) const;
    DesignFeature* HitTest(IntPoint* point, int flags, int handles, int mode);
    // As HitTest, leaving the outline's mark as it was: what the pointer is over.
    DesignFeature* HitTestProbe(IntPoint* point, int flags, int handles, int mode);
    FeatureOutline* editorOutline = nullptr;
    // A design view: the feature framed where the view sees it, in the layer's colour when the
    // layer draws in it; hidden features are not drawn.
    void DrawOutline(ViewState* view, const OutlineDrawing& d, int edgeOn);
};

class DesignSurface : public Surface {
public:
    void Destroy() override;
    // The base's, then a feature added while the surface editor shows the surface is placed
    // there too.
    void AddFeature(SurfaceFeature* feature, int side) override;
    SurfaceFeature* NewFeature() override;

    // Opening and closing the surface in the surface editor.
    void OpenInEditor();
    void CloseInEditor();
    bool IsOpenInEditor() const { return openInEditor; }

    void PlaceFeatures(int16_t dirty);
    // The outline through the object's x and y scale and x shear.
    void GetOutlineBounds(FixedPoint2* low, FixedPoint2* high) const;
    // The outline's and every feature's editor bounds, in whole units, top the largest y.
    IntRect GetEditorBounds() const;

    // T⁻¹(S(T(p, 0))): T the frame without its translation, S the object's scale and shear.
    FixedPoint2 ToEditorPlane(const FixedPoint2& p) const;

    DynArray* editorPoints = nullptr;
    int16_t editorDirty = 0;
    bool openInEditor = false;

    // The surface editor's outlines of the surface and of every feature.
    void AttachEditor(ViewState* view);
    void DetachEditor();
    void DrawEditor();
    // The surface when its own outline reports a hit, else null.
    DesignSurface* HitTestOutline(IntPoint* point, int flags, int handles);
    // The features of the viewed side, then those of both sides, last first: the first hit.
    DesignFeature* FindFeatureAt(IntPoint* point, int flags, int handles, int mode);
    // The same search by HitTestProbe: no mark changes.
    DesignFeature* FindFeatureAtPoint(IntPoint* point, int flags, int handles, int mode);
    // Marks and appends (to a list of DesignFeature pointers) the features whose outline lies
    // in the rectangle; answers whether the surface's own outline does.
    bool SelectInRect(DynArray* selection, const IntRect& rect, int mode);
    FeatureOutline* editorOutline = nullptr;

private:
    DesignFeature* Search(IntPoint* point, int flags, int handles, int mode, bool probe);
};

