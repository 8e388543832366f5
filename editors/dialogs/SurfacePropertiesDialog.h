// The surface editor's Surface Properties dialog: where the texture of a surface, or of one
// feature on it, lies (X and Y offset, rotation, X and Y scale). A tabbed dialog with a single
// page made from the dialog resource 256; the values travel in a property snapshot. Apply and OK
// hand the snapshot to the caller, who makes the change; Cancel (and Esc) puts back what the
// dialog opened with when an Apply had changed it.
#pragma once
#include "framework/Dialogs.h"

#include <cstdint>
#include <functional>
#include <string>

class PropertySnapshot;

constexpr int kSurfacePropertiesTemplate = 256;

// The page's items.
enum : int {
    kSurfaceOffsetXField = 1066,
    kSurfaceOffsetYField = 1067,
    kSurfaceRotationField = 1068,
    kSurfaceScaleXField = 1069,
    kSurfaceScaleYField = 1070,
    kSurfaceApplyButton = 1071,
    kSurfaceOkButton = 1291,
    kSurfaceCancelButton = 1292,
};

// The five values of a texture placement, as a surface and a feature keep them.
struct SurfaceTexturePlacement {
    int32_t offsetX = 0;
    int32_t offsetY = 0;
    int32_t rotation = 0;
    double scaleX = 1.0;
    double scaleY = 1.0;

    bool operator==(const SurfaceTexturePlacement&) const = default;
    static SurfaceTexturePlacement Of(const PropertySnapshot& snapshot);
    void Into(PropertySnapshot* snapshot) const;
};

// The document keeps offsets and the rotation in 16 bits: the fields hold them to that.
constexpr int32_t kSurfacePlacementLeast = -32768;
constexpr int32_t kSurfacePlacementMost = 32767;
// Scales beyond this are no use for a texture; 0 squeezes it to nothing and is refused.
constexpr float kSurfaceScaleMost = 1000.0f;

// A scale field: a real number within its limits that is not 0.
class SurfaceScaleField : public RealField {
public:
    void SetScaleLimits(const char* label);
    int CheckRange() override;

private:
    std::string label_;
};

// The page: finds the five fields, fills them from the snapshot and reads them back.
class SurfacePropertiesPanel : public DialogDriver {
public:
    void SetSnapshot(PropertySnapshot* snapshot) { snapshot_ = snapshot; }
    int Run(int templateId) override;
    int EnterPage(int32_t context) override;
    int LeavePage(int32_t context) override;
    Control* CreateItemControl(int item) override;

    // The fields' values into the snapshot. A field whose text is still the one it was given
    // keeps the snapshot's exact value (a scale shows only four decimals).
    void Store();
    // The field of a value (0 offset X .. 4 scale Y) while the page is shown, else null.
    EditControl* Field(int index) const;

private:
    PropertySnapshot* snapshot_ = nullptr;
    std::string shown_[5];
    int filled_ = 0;
};

class SurfacePropertiesDialog : public TabbedDialog {
public:
    using ApplyFunction = std::function<void(PropertySnapshot*)>;
    // Shows the dialog on the snapshot's placement and returns once it has ended: 1 for OK, 2
    // for Cancel, negative when it could not be made. `apply` gets the snapshot at each Apply
    // and at OK whenever the fields accept their values; at Cancel after an Apply it gets the
    // snapshot with the opening values back.
    static int Run(PropertySnapshot* snapshot, const ApplyFunction& apply);

    int ControlChanged(Control* control, int value, int flag, int extra) override;

    SurfacePropertiesPanel* Panel() const { return panel_; }
    Control* Item(int id) const { return panel_ ? panel_->ControlWithId(id) : nullptr; }

private:
    // The fields into the snapshot and the snapshot to the caller; false when a field refused.
    bool Commit();

    SurfacePropertiesPanel* panel_ = nullptr;
    PropertySnapshot* snapshot_ = nullptr;
    const ApplyFunction* apply_ = nullptr;
    int applied_ = 0;
};
