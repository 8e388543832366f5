// The options of the vector and model exchanges: the 2-D drawing export (Claris CAD, MacDraw II),
// DXF 2-D and 3-D export, the DXF 3-D import, and publishing as VRML 1.0, VRML 2.0 or KMDL.
// Every value lives in the export settings (group 8):
//   import flags       value1 (1 patch holes, 2 non-convex, 4 degenerate, 8 orphan surfaces)
//   view direction     value2 (a unit vector, 1.0 = 0x10000)
//   colour by          value3 (1 object, 0 layer)
//   use extrusions     value4
//   surface type       value5 (1 3DFACE, 2 POLYLINE)
//   line termination   value6 (1 Macintosh, 2 PC, 3 Unix)
//   fill colour        value7 (1 none, 2 object, 3 white)
//   black frame        value8
// and the publish words among the group's unstored words (the map export reads the fourth):
#pragma once

#include <cstdint>

#include "media/panels/OptionsPanel.h"
#include "platform/Fixed.h"

enum : int {
    kPublishTexturesWord = 0,
    kEmbedTexturesWord = 1,
    kGzipWord = 2,
    kSkipOpaqueFeaturesWord = 3,
    kTextureFormatWord = 4,
    kOptimizeSpacesWord = 5,
    kExportSoundsWord = 6,
    kCompressWord = 8,
};

// "Top", "Bottom", "Front", "Back", "Left", "Right": each a unit direction.
class ViewDirectionCombo : public ComboControl {
public:
    void FillItems() override;
    // The item of a stored direction, by its first non-zero component.
    void SelectDirection(const FixedPoint3& direction);
    // The selected item's direction; 0, 0, 0 without a selection.
    FixedPoint3 GetDirection();
};

// "None", "Object", "White": fill codes 1, 2, 3 (0 without a selection).
class FillColorCombo : public ComboControl {
public:
    void FillItems() override;
};

// "JPEG", "PNG": texture formats 1, 2.
class TextureFormatCombo : public ComboControl {
public:
    void FillItems() override;
};

// A check box whose click flips the enabled state of the controls linked to it (up to three)
// before it toggles.
class PublishTexturesCheckBox : public CheckBox {
public:
    void Link(Control* control);
    void Clicked() override;

private:
    Control* linked_[3] = {};
    int count_ = 0;
};

// A radio button whose click enables its linked control exactly when the button at the stored
// position of its group (the first) is itself.
class TextureModeRadio : public RadioButton {
public:
    void Link(Control* control, int enablingPosition = 0)
    {
        linked_ = control;
        enablingPosition_ = enablingPosition;
    }
    void Clicked() override;

private:
    Control* linked_ = nullptr;
    int enablingPosition_ = 0;
};

// The family panel of a registered drawing, DXF or publish format; null for the other families.
OptionsPanel* MakeExchangeOptionsPanel(const OptionsPanelFormat& row);
