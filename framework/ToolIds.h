// The tool ids. A palette button's icon is also the tool it chooses, so one number names both:
// the glyph of the button font, the id a press reports (ViewPane::DoToolCommand), a view pane's
// current tool and the tool the canvases track. The numbers are what documents' tool notices
// (kEventTool) and the tests know; the names only say which is which.
#pragma once
#include <cstdint>

enum ToolId : int32_t {
    // Set by a design canvas's hit test when a press lands on the observer's icon.
    kToolMoveObserver = 10,
    kToolTurnObserver = 11, // the press had Ctrl

    // Regular polygons: the sides group. Each button makes 35 the current tool; the button down
    // gives the sides (ViewPane::GetPolygonSides), 35 itself the stored default.
    kToolPolygon = 35,
    kToolThreeSides = 36,
    kToolFourSides = 37,
    kToolSixSides = 38,
    kToolEightSides = 39,

    kToolRectangle = 50, // Create Rectangular Object
    kToolIrregular = 53, // Create Irregular Object: a path drawn click by click
    kToolSelect = 56,
    kToolHide = 57, // Hide Object
    kToolEditSurface = 61, // opens the surface editor on what a click hits
    kToolHandle = 63, // Add/Remove Handle
    kToolPick = 64, // no palette offers it: a canvas's press picks what it hits
    kToolHand = 65, // scrolls the view by dragging (the tumble editor's Move View)
    kToolConnect = 67, // Connect Surfaces

    // The axis toggles of the tumble editor and the lighting window (ToggleButtonGroup).
    kToolRollToggle = 68,
    kToolTurnToggle = 69,
    kToolTiltToggle = 70,

    kToolRotate = 73,
    kToolLighting = 74, // opens the lighting window on what a click hits
    kToolTwoPoint = 75, // a line from press to release (the tumble editor's slice)
    kToolMeasure = 85, // a measuring path, drawn and cleared
    kToolZoomRect = 91, // the view pane's zoom mode: a rectangle to zoom to

    // Tool notices the zoom buttons and keys send a view (kEventTool): half or twice the scale.
    kZoomOutStep = 92,
    kZoomInStep = 93,

    // The opacity modifiers.
    kToolTransparent = 94,
    kToolTranslucent = 95,
    kToolOpaque = 96,

    kToolEyedropper = 101, // picks up the colour and texture of what a click hits
    kToolRigidFlag = 142, // keeps objects out of Resize, Skew and colour picking

    // The shape palette: the extrusion new objects get (straight, cone, ellipsoid), whole or
    // its upper or lower half.
    kToolShapeEllipsoid = 102,
    kToolShapeUpperEllipsoid = 103,
    kToolShapeLowerEllipsoid = 104,
    kToolShapeCone = 105,
    kToolShapeUpperCone = 107,
    kToolShapeStraight = 110,
    kToolShapeLowerCone = 111,

    kToolSlice = 106, // opens the tumble editor on what a click hits

    kToolFlatShading = 108,
    kToolSmoothShading = 109,

    kToolLock = 138, // Lock Object
    kToolSkew = 139, // Skew Object
    kToolResize = 140,

    // The view switch of a design view: top, front, right.
    kToolViewTop = 172,
    kToolViewFront = 174,
    kToolViewRight = 176,

    kToolZoomOut = 178,
    kToolZoomIn = 180,

    // No palette offers these: they only carry the hover help of resizing and rotating.
    kToolResizeHelp = 182,
    kToolRotateHelp = 184,

    kToolSelectPlain = 186, // a selection tool of the subclasses, without cursor or feedback

    // The view switch of the surface editor: the inside, the outside, both sides.
    kToolViewInside = 198,
    kToolViewOutside = 200,
    kToolViewBoth = 202,

    kButtonReturn = 204, // the secondary editors' return button
};
