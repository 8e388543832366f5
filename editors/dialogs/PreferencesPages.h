// The control identifiers of the Preferences dialog's pages (the Editor page's are those of its
// dialog resource in the editor's resources).
#pragma once

enum : int {
    // Page 1 (dialog resource 5120): the aids' boxes, then the six colour swatches in order
    // ruler, grid, depth, guide, origin, background.
    kPrefsRulerBox = 5121,
    kPrefsGridBox = 5122,
    kPrefsDepthBox = 5123,
    kPrefsGuidesBox = 5124,
    kPrefsOriginBox = 5125,
    kPrefsSnapBox = 5126,
    kPrefsClassBox = 5127,
    kPrefsRulerColour = 5131,
    kPrefsGridColour = 5132,
    kPrefsDepthColour = 5133,
    kPrefsGuideColour = 5134,
    kPrefsOriginColour = 5135,
    kPrefsBackgroundColour = 5136,
    // Page 2.
    kPrefsShadingList = 5141,
    kPrefsDrawingList = 5142,
    kPrefsFlashBox = 5143,
    kPrefsDitheringBox = 5144,
    // Page 3.
    kPrefsCrossHairBox = 5151,
    kPrefsVelocityBox = 5152,
    kPrefsCollisionBox = 5153,
    // Page 4: from x, y, z; to x, y, z; home x, y, z.
    kPrefsFromField = 5161,
    kPrefsToField = 5164,
    kPrefsHomeField = 5167,
    kPrefsSidesField = 5170,
    kPrefsLevelsField = 5171,
    // Page 5.
    kPrefsUnitList = 5181,
    kPrefsPromotableBox = 5182,
    kPrefsModelSizeField = 5183,
    kPrefsWorldSizeField = 5184,
    kPrefsCustomNameField = 5185,
    kPrefsCustomSymbolField = 5186,
    kPrefsCustomSizeField = 5187,
};
