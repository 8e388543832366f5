// The edits a design view makes to its document's model. Each one is a single undoable change
// group over the objects it is given (the view's selection for the commands, the dragged objects
// for the drags), performed once here; Edit > Undo inverts and performs it again. The drags of the
// canvas and the keys and menus reach the model through the same operations.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/Fixed.h"

class ChangeGroup;
class DesignCanvas;
class DesignDocument;
class DesignObject;
class Layer;
class ModelObject;
class PropertySnapshot;
class TextureEntry;
struct ModelColor;
struct RGB16;
class Document;

// The canvas's selection: the objects of its edit list that are still in its document's model,
// in selection order.
std::vector<DesignObject*> SelectedObjects(DesignCanvas* canvas);
// Replaces the selection: the objects get the selection mark, the others lose it.
void SelectObjects(DesignCanvas* canvas, const std::vector<DesignObject*>& objects);
// The layer new and pasted objects go into: the layer list's current one, else the first.
Layer* CurrentLayer(DesignCanvas* canvas);
// Objects may be made in the current layer (it is neither locked, hidden nor a trace layer).
bool MayCreateObjects(DesignCanvas* canvas);

// Any edit of objects as one step: a change group carrying `name` (the Edit menu's "Undo ..."),
// whose records `makeRecords` makes on it with MakeChangeRecord and fills (answering 0, or
// non-zero to give up), copied to every object in order and performed. The objects stay
// selected unless a record clears their mark. 0 done, negative when nothing could be recorded or
// performed; an edit that could not be made leaves no step to undo. The drags commit through it as
// the commands below do.
int RecordObjectEdit(DesignCanvas* canvas, const char* name,
    const std::vector<DesignObject*>& objects, const std::function<int(ChangeGroup*)>& makeRecords);

// Whole-object edits; withMembers 0 edits a group without its members. Each answers 0 when it
// was made, 1 when there was nothing to change, negative when the change group could not be had.
// A move given `into` also puts the objects into that object (a room, or the model root), as one
// step with the move; the objects of the traced pictures keep their owner.
int MoveObjects(DesignCanvas* canvas, const std::vector<DesignObject*>& objects,
    const FixedPoint3& by, int withMembers = 1, DesignObject* into = nullptr);
// Scales by factors (16.16) about a fixed world point; objects carrying the rigid flag keep
// their size.
int ResizeObjects(DesignCanvas* canvas, const std::vector<DesignObject*>& objects,
    const FixedPoint3& factors, const FixedPoint3& fixedPoint, int withMembers = 1);
// Turns by three angles (radians, 16.16) about a world point.
int RotateObjects(DesignCanvas* canvas, const std::vector<DesignObject*>& objects,
    const FixedPoint3& angles, const FixedPoint3& centre, int withMembers = 1);

// The view's object commands, over the selection.
// The selected objects moved by an arrow key (VK_LEFT to VK_DOWN): with Ctrl by the view's grid
// step, else by one pixel. Answers 1 when the key was one of them.
int NudgeObjects(DesignCanvas* canvas, int key, int flags);
// which: 1 lock, 2 hide, 4 the rigid flag. on 1 sets them over the selection (with Ctrl, flag 8,
// hides through the hidden word); on 0 clears them on every object of the model without undo.
int SetObjectFlag(DesignCanvas* canvas, int which, int flags, int on);
int FlipSelection(DesignCanvas* canvas, int16_t value);
// The selected objects a command would change, which its menu item is enabled by: the flip's
// extruded outlines; the sides' regular outlines (isSides), else the levels' ellipsoids.
std::vector<DesignObject*> FlipTargets(DesignCanvas* canvas);
std::vector<DesignObject*> SidesTargets(DesignCanvas* canvas, int isSides);
int SetSelectionColor(DesignCanvas* canvas, const ModelColor& color);
// The view's colour (its colour bar's) on the selection, unless every selected object has it.
int ApplyViewColor(DesignCanvas* canvas, const RGB16& colour);
// 0xffff opaque, 0x8000 translucent, 0 transparent.
int SetSelectionOpacity(DesignCanvas* canvas, uint16_t opacity);
int ApplySelectionTexture(DesignCanvas* canvas, TextureEntry* texture);
int SetSelectionShading(DesignCanvas* canvas, int smooth);
// kToolRotate takes the rotation, kToolSkew the skew, kToolResize the scale back to none.
int ResetSelectionTransform(DesignCanvas* canvas, int toolId);
// The selected extruded outlines along the axis (1 x, 2 y, 3 z) get their ends on the view's
// depth range (the preferences' new-object range).
int AlignToDepthRange(DesignCanvas* canvas, int axis);
// isSides: regular outlines get `count` sides (3 at least); else ellipsoids get `count` levels.
int SetSelectionSides(DesignCanvas* canvas, int32_t count, int isSides);
// Shape 1 extrusion, 2 cone, 4 ellipsoid (-1 keeps it); part 3 double, 4 single (-1 keeps it).
int SetSelectionShape(DesignCanvas* canvas, int shape, int part);

// The edit commands. Each answers as the view's command does: negative makes the view beep.
int CopySelection(DesignCanvas* canvas);
int ClearSelection(DesignCanvas* canvas, int flags);
int PasteClipboard(DesignCanvas* canvas);
int DuplicateSelection(DesignCanvas* canvas);
// The undo step of the design views (a model edit): inverted and performed, the selection
// following its objects. 1 when there was one.
int UndoModelEdit(DesignCanvas* canvas);
// on 1 groups the selection (two objects at least), 0 ungroups the selected groups.
int GroupSelection(DesignCanvas* canvas, int on);

// The move that places pasted objects: the box (view units, minimum and maximum) brought to the
// target point, kept two grid steps inside the model's range, snapped to the grid. A grid step of
// zero leaves that axis unsnapped.
FixedPoint3 PlacementMove(const FixedPoint3& boxMin, const FixedPoint3& boxMax,
    const FixedPoint2& target, Fixed gridX, Fixed gridY);

// The display name of an entity class id ("(Monster) Archer"), or null for an id without one;
// installed by the game layer. Without it every entity shows as "Geometry".
extern const char* (*EntityClassNameHook)(int32_t classId);

// The Preferences dialog on one page of a document's preferences (4: new objects' defaults, 5:
// units); installed by the layer that has the dialog. A double-clicked drawing tool opens page
// 4, a double click on a ruler's scale page 5.
extern int (*ShowPreferencesPageHook)(Document* document, int32_t page);

// An object that leaves the model leaves every view's selection (at once, or when the last
// `HeldObjectRemoval` goes).
void ForgetRemovedObject(DesignObject* object);
// The Edit menu follows the undo step: a new step of an edit changes the front document.
void UndoStepChanged(ChangeGroup* group);

// While one lives, objects that leave the model are noted; the last one to go takes them out of
// every view's selection at once. An edit that removes many objects (the undo of a paste) holds
// it, so that each selection is searched once, not once per object. The objects must outlive it.
class HeldObjectRemoval {
public:
    HeldObjectRemoval();
    ~HeldObjectRemoval();
    HeldObjectRemoval(const HeldObjectRemoval&) = delete;
    HeldObjectRemoval& operator=(const HeldObjectRemoval&) = delete;
};

// Asks for a whole number in a narrow field: the answer clamped to low..high, or -1 on Cancel.
int32_t AskCount(const char* title, const char* prompt, int32_t present, int32_t low, int32_t high);
