// Where a person clicks to choose the surface editor's tools: the buttons of its palettes in the
// tool windoid and of the view switch under its canvas, as screen points.
#pragma once
#include "editors/DesignViewPane.h"
#include "editors/SurfaceCanvas.h"
#include "editors/SurfacePane.h"
#include "framework/Palette.h"

#include <gtest/gtest.h>

// The controls by the names the tests use.
enum SurfaceControl {
    kSurfaceSelectButton,
    kSurfaceRectangleButton,
    kSurfacePolygonButton, // the shape group's eight sides
    kSurfaceDecalButton, // opaque
    kSurfaceOpeningButton, // transparent
    kSurfaceOutsideButton,
    kSurfaceInsideButton,
    kSurfaceRotateButton,
    kSurfaceResizeButton,
    kSurfaceCornersButton,
    kSurfaceHideButton,
    kSurfaceLockButton,
    kSurfaceIrregularButton,
    kSurfacePickButton,
    kSurfaceTumbleButton,
    kSurfaceReturnButton,
};

// The centre of the button with icon `id` in the pane's palette, on the screen; (-1, -1) when
// the pane or the button is missing or hidden.
inline POINT SurfacePaletteButtonPoint(ToolPalettePane* pane, int id)
{
    ButtonPalette* palette = pane != nullptr ? pane->GetPalette() : nullptr;
    if (palette == nullptr || pane->GetHWND() == nullptr || !IsWindowVisible(pane->GetHWND()))
        return POINT{-1, -1};
    for (int i = 0; i < palette->GetCount(); i++)
        if (palette->GetId(i) == id) {
            RECT b;
            palette->GetButtonRect(i, &b);
            RECT w;
            GetWindowRect(pane->GetHWND(), &w);
            return POINT{w.left + (b.left + b.right) / 2, w.top + (b.top + b.bottom) / 2};
        }
    return POINT{-1, -1};
}

inline POINT SurfaceControlPoint(SurfacePane* pane, SurfaceControl control)
{
    switch (control) {
    case kSurfaceSelectButton:
        return SurfacePaletteButtonPoint(pane->GetToolsPane(), kSurfaceToolSelect);
    case kSurfaceRectangleButton:
        return SurfacePaletteButtonPoint(pane->GetToolsPane(), kSurfaceToolRectangle);
    case kSurfacePolygonButton:
        return SurfacePaletteButtonPoint(pane->GetSidesPane(), 39);
    case kSurfaceDecalButton:
        return SurfacePaletteButtonPoint(pane->GetOpacityPane(), 96);
    case kSurfaceOpeningButton:
        return SurfacePaletteButtonPoint(pane->GetOpacityPane(), 94);
    case kSurfaceOutsideButton:
        return SurfacePaletteButtonPoint(pane->GetViewSwitch(), 172);
    case kSurfaceInsideButton:
        return SurfacePaletteButtonPoint(pane->GetViewSwitch(), 174);
    case kSurfaceRotateButton:
        return SurfacePaletteButtonPoint(pane->GetToolsPane(), kSurfaceToolRotate);
    case kSurfaceResizeButton:
        return SurfacePaletteButtonPoint(pane->GetToolsPane(), kSurfaceToolResize);
    case kSurfaceCornersButton:
        return SurfacePaletteButtonPoint(pane->GetToolsPane(), kSurfaceToolCorner);
    case kSurfaceHideButton:
        return SurfacePaletteButtonPoint(pane->GetToolsPane(), kSurfaceToolHide);
    case kSurfaceLockButton:
        return SurfacePaletteButtonPoint(pane->GetToolsPane(), kSurfaceToolLock);
    case kSurfaceIrregularButton:
        return SurfacePaletteButtonPoint(pane->GetToolsPane(), kSurfaceToolIrregular);
    case kSurfacePickButton:
        return SurfacePaletteButtonPoint(pane->GetToolsPane(), kSurfaceToolPick);
    case kSurfaceTumbleButton:
        return SurfacePaletteButtonPoint(pane->GetToolsPane(), kSurfaceToolTumble);
    case kSurfaceReturnButton:
        return SurfacePaletteButtonPoint(pane->GetReturnPane(), kButtonReturn);
    }
    return POINT{-1, -1};
}
