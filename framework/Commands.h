// Every command code of the editor: what menus, buttons, palettes and timers post to a frame or
// hand to a view's DoCommand. A code is four characters packed big-end first, so a code read in
// a trace spells its name; one code may mean the same thing to several windows.
#pragma once
#include "framework/ShellBasics.h"

#include <cstdint>

// File menu; the frame may be gone once one has run.
constexpr int32_t kCommandNew = FourCC('N', 'E', 'W', 'D');
constexpr int32_t kCommandOpen = FourCC('O', 'P', 'E', 'N');
constexpr int32_t kCommandClose = FourCC('C', 'L', 'O', 'S');
constexpr int32_t kCommandSave = FourCC('S', 'A', 'V', 'E');
constexpr int32_t kCommandSaveAs = FourCC('S', 'A', 'V', 'A');
constexpr int32_t kCommandSaveCopy = FourCC('S', 'C', 'P', 'Y');
constexpr int32_t kCommandImportMap = FourCC('I', 'M', 'P', 'M');
constexpr int32_t kCommandSendMail = FourCC('M', 'A', 'I', 'L');
// The printer set-up of the frame, and printing the front view on one page.
constexpr int32_t kCommandPageSetup = -130;
constexpr int32_t kCommandPrint = FourCC('P', 'R', 'N', 'T');

// Posted to a frame whose document's last window was closed: the frame closes (with the save
// question), or, when the person keeps the document, shows it again.
constexpr int32_t kCommandLastWindowClosed = FourCC('L', 'W', 'C', 'L');

// Edit menu, and the same edits of a list, a light list or a library.
constexpr int32_t kCommandUndo = FourCC('U', 'N', 'D', 'O');
constexpr int32_t kCommandCut = FourCC('C', 'U', 'T', 'T');
constexpr int32_t kCommandCopy = FourCC('C', 'O', 'P', 'Y');
constexpr int32_t kCommandDuplicate = FourCC('D', 'U', 'P', 'L');
constexpr int32_t kCommandPaste = FourCC('P', 'A', 'S', 'T');
constexpr int32_t kCommandDelete = FourCC('C', 'L', 'E', 'R');
constexpr int32_t kCommandSelectAll = FourCC('S', 'E', 'A', 'L');
constexpr int32_t kCommandUnselectAll = FourCC('D', 'E', 'A', 'L');
constexpr int32_t kCommandHideSelected = FourCC('H', 'I', 'A', 'L');
constexpr int32_t kCommandUnhideAll = FourCC('S', 'H', 'A', 'L');
constexpr int32_t kCommandIncreaseGrid = FourCC('I', 'N', 'C', 'G');
constexpr int32_t kCommandDecreaseGrid = FourCC('D', 'E', 'C', 'G');
constexpr int32_t kCommandLockSelected = FourCC('L', 'O', 'C', 'K');
constexpr int32_t kCommandUnlockAll = FourCC('U', 'N', 'L', 'K');

// The Edit menu's clipboard commands and its undo, which a list or a view hands to its own edit.
constexpr bool IsClipboardOrUndoCommand(int32_t code)
{
    return code == kCommandDelete || code == kCommandCopy || code == kCommandCut
        || code == kCommandDuplicate || code == kCommandPaste || code == kCommandUndo;
}
// A library item's new name.
constexpr int32_t kCommandRename = FourCC('N', 'N', 'A', 'M');

// The rulers: the origin marker back to 0, and the choice of the unit they show (a double click
// on a ruler's scale).
constexpr int32_t kCommandOrigin = FourCC('O', 'R', 'G', 'N');
constexpr int32_t kCommandUnits = FourCC('U', 'N', 'I', 'T');

// Layers, from the Design menu and the layer lists.
constexpr int32_t kCommandNewLayer = FourCC('N', 'L', 'A', 'Y');
constexpr int32_t kCommandDeleteLayer = FourCC('D', 'L', 'A', 'Y');

// A view's zoom, scrolling and shading.
constexpr int32_t kCommandZoomIn = FourCC('M', 'A', 'G', 'N');
constexpr int32_t kCommandZoomOut = FourCC('M', 'I', 'N', 'I');
// Both scroll bars to 0: the world's origin at the top left corner.
constexpr int32_t kCommandScrollToOrigin = FourCC('C', 'T', 'R', 'W');
constexpr int32_t kCommandFlatShading = FourCC('F', 'L', 'A', 'T');
constexpr int32_t kCommandSmoothShading = FourCC('G', 'O', 'U', 'R');

// The direction a design view looks from, and the side a surface editor shows.
constexpr int32_t kCommandViewTop = FourCC('V', 'T', 'O', 'P');
constexpr int32_t kCommandViewBottom = FourCC('V', 'B', 'O', 'T');
constexpr int32_t kCommandViewFront = FourCC('V', 'F', 'R', 'N');
constexpr int32_t kCommandViewBack = FourCC('V', 'B', 'A', 'K');
constexpr int32_t kCommandViewRight = FourCC('V', 'R', 'I', 'T');
constexpr int32_t kCommandViewLeft = FourCC('V', 'L', 'F', 'T');
constexpr int32_t kCommandViewOpposite = FourCC('V', 'O', 'P', 'P');
constexpr int32_t kCommandViewInside = FourCC('V', 'I', 'N', 'S');
constexpr int32_t kCommandViewOutside = FourCC('V', 'O', 'U', 'T');
constexpr int32_t kCommandViewBothSides = FourCC('B', 'O', 'T', 'H');

// The selected objects of a view.
constexpr int32_t kCommandColor = FourCC('C', 'O', 'L', 'R');
constexpr int32_t kCommandChooseColor = FourCC('C', 'L', 'R', 'P');
constexpr int32_t kCommandGroup = FourCC('G', 'R', 'U', 'P');
constexpr int32_t kCommandUngroup = FourCC('U', 'G', 'R', 'P');
constexpr int32_t kCommandOpaque = FourCC('O', 'P', 'A', 'K');
constexpr int32_t kCommandTranslucent = FourCC('T', 'L', 'U', 'C');
constexpr int32_t kCommandTransparent = FourCC('T', 'P', 'A', 'R');
constexpr int32_t kCommandSides = FourCC('S', 'I', 'D', 'S');
constexpr int32_t kCommandLevels = FourCC('L', 'E', 'V', 'L');
constexpr int32_t kCommandFlip = FourCC('F', 'L', 'I', 'P');
constexpr int32_t kCommandUnskew = FourCC('S', 'K', 'E', 'W');
constexpr int32_t kCommandUnscale = FourCC('U', 'S', 'C', 'L');
constexpr int32_t kCommandUnrotate = FourCC('U', 'R', 'O', 'T');
// Extrusion type and ends of the selected outlines.
constexpr int32_t kCommandExtruded = FourCC('E', 'X', 'T', 'R');
constexpr int32_t kCommandConical = FourCC('C', 'O', 'N', 'V');
constexpr int32_t kCommandEllipsoid = FourCC('E', 'L', 'L', 'P');
constexpr int32_t kCommandDoubleEnded = FourCC('D', 'O', 'B', 'L');
constexpr int32_t kCommandSingleEnded = FourCC('S', 'N', 'G', 'L');
// The entity properties dialog of the selection (a double click), and Object Properties of the
// one selected object (the Design menu's item).
constexpr int32_t kCommandEntityProperties = FourCC('O', 'B', 'J', 'P');
constexpr int32_t kCommandObjectProperties = FourCC('P', 'R', 'O', 'P');
// The defaults of new objects (a double click on a creation tool).
constexpr int32_t kCommandNewObjectDefaults = FourCC('D', 'E', 'F', 'L');
// The lighting window on the whole model.
constexpr int32_t kCommandEditLighting = FourCC('E', 'L', 'I', 'T');
// The arrow tool was chosen.
constexpr int32_t kCommandArrowChosen = FourCC('A', 'R', 'R', 'O');
// A borrowed window goes back to its lender (the return button).
constexpr int32_t kCommandReturn = FourCC('V', 'R', 'G', 'B');

// The observer and the document's centre point.
constexpr int32_t kCommandLevelObserver = FourCC('T', 'I', 'L', 'T');
constexpr int32_t kCommandObserverToCentrePoint = FourCC('C', 'T', 'R', 'V');
// In a design view, the observer onto the centre point keeping its depth; in the walk view, the
// observer home.
constexpr int32_t kCommandObserverHome = FourCC('C', 'T', 'R', 'O');
constexpr int32_t kCommandCentrePointToView = FourCC('O', 'C', 'T', 'R');
constexpr int32_t kCommandViewOnCentrePoint = FourCC('O', 'C', 'T', 'O');
constexpr int32_t kCommandViewOnObserver = FourCC('C', 'T', 'O', 'V');
constexpr int32_t kCommandObserverToView = FourCC('O', 'T', 'C', 'V');
// The message loop's timer tick while the walk view orbits.
constexpr int32_t kCommandOrbitTick = FourCC('O', 'R', 'B', 'T');

// The surface editor: every feature selected or none, the stacking order of the selected
// features, and the tumble editor opened on the object once the press that asked for it is over.
constexpr int32_t kCommandSelectAllFeatures = FourCC('S', 'A', 'L', 'L');
constexpr int32_t kCommandUnselectAllFeatures = FourCC('U', 'S', 'A', 'L');
constexpr int32_t kCommandFeaturesToBack = FourCC('P', 'B', 'A', 'K');
constexpr int32_t kCommandFeaturesToFront = FourCC('P', 'F', 'R', 'T');
constexpr int32_t kCommandFeaturesBackward = FourCC('P', 'P', 'U', 'S');
constexpr int32_t kCommandFeaturesForward = FourCC('P', 'P', 'O', 'P');
constexpr int32_t kCommandOpenObjectEditor = FourCC('S', 'O', 'B', 'J');

// The tumble editor's slice turned over.
constexpr int32_t kCommandReverseSlice = FourCC('R', 'S', 'L', 'C');

// The lighting window.
constexpr int32_t kCommandApplyLights = FourCC('A', 'P', 'L', 'I');
constexpr int32_t kCommandRevertLights = FourCC('R', 'V', 'R', 'T');
constexpr int32_t kCommandNewLight = FourCC('A', 'L', 'I', 'T');
constexpr int32_t kCommandDeleteLight = FourCC('R', 'L', 'I', 'T');
constexpr int32_t kCommandMomentum = FourCC('M', 'O', 'M', 'N');

// The Textures windoid: the selection's texture taken off.
constexpr int32_t kCommandSelectNoTexture = FourCC('S', 'N', 'T', 'X');
