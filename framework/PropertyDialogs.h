// The object dialogs a design view opens on its one selected object: the entity properties
// dialog (double click, the 'OBJP' command) and Object Properties. Both work on a property
// snapshot of the object; the dialogs themselves live in a higher layer, which installs them.
#pragma once

#include <cstdint>

class DesignObject;
class Document;
class DynArray;
class PropertySnapshot;

// Runs the entity properties dialog on the snapshot, on its page `firstPage` (1 Object, 2
// Advanced); OK commits the snapshot to its object and marks the document changed. Answers 1 for
// OK, 2 for Cancel, negative when no dialog could be shown.
extern int (*EntityPropertiesDialogHook)(PropertySnapshot* snapshot, Document* document, int firstPage);
// Runs Object Properties on the snapshot, on page `page` (1 Geometry .. 5 URL); OK applies the
// snapshot and marks the document changed. Answers the last result (1 OK, 0 Cancel).
extern int (*ObjectPropertiesDialogHook)(PropertySnapshot* snapshot, Document* document, int page);

// The one object of an edit list (DesignObject pointers); null unless it holds exactly one.
DesignObject* SingleSelectedObject(const DynArray* editList);

// The canvas's EditEntityProperties: with exactly one object in the edit list, a snapshot of it
// is captured, the entity dialog runs on it (Object page) and the snapshot goes. Answers the
// dialog's answer, 0 when nothing was opened.
int EditEntityProperties(const DynArray* editList, Document* document);
// The canvas's EditProperties: the same for Object Properties, opened on its Text page.
int EditObjectProperties(const DynArray* editList, Document* document);
