// What a design view takes from outside its own tools: items dragged onto it from other panes
// (a library window's item, a texture of the Textures windoid), and the secondary editors it
// opens on an object (surface editor, tumble editor, lighting window) through the document's
// window registry.
#pragma once
#include <cstdint>

#include "platform/Fixed.h"
#include "win32/windows.h"

class Document;
class ViewEntry;
class ModelObject;
class Pane;
class Surface;

// A pane of a library window, dragged from, is told to put its chosen item on the clipboard
// (the library's 'COPY'): 0 copied, negative when the copy failed, 1 when the pane belongs to no
// library window. Installed by the layer that has the library windows; without it nothing
// dragged from a library drops.
extern int (*LibraryItemCopyHook)(Pane* source);

// A library window that takes objects dragged out of a design view as a new item.
class LibraryDropTarget {
public:
    virtual ~LibraryDropTarget() = default;
    virtual bool IsReadOnly() const = 0;
    virtual int ItemCount() const = 0;
    virtual bool HasItemNamed(const char* name) const = 0;
    // The object clipboard's objects become a new item of that name: 0 added.
    virtual int AddClipboardItem(const char* name) = 0;
};
// The library window showing at a point of the screen, or null. Installed by the layer that has
// the library windows; without it nothing is dragged into a library.
extern LibraryDropTarget* (*LibraryDropTargetHook)(POINT screenPoint);

// What a secondary editor window is opened on: the object, the hit surface (null for none) and
// its index (-1 for none), and the view's zoom (16.16).
struct ObjectEditorTarget {
    ModelObject* object = nullptr;
    Surface* surface = nullptr;
    int32_t surfaceIndex = -1;
    Fixed zoom = 0x10000;
};

// While a design view asks the document for an editor window, the target it is asked for; null
// at any other time. The makers registered with SetDocumentWindowFactory for 'N' and 'O' read it.
const ObjectEditorTarget* PendingObjectEditorTarget();

// An editor window that can be turned to another object: the open window of a kind is given the
// new target instead of a second window being made.
class ObjectEditorWindow {
public:
    virtual ~ObjectEditorWindow() = default;
    // Non-zero when the window shows the target already (then nothing changes).
    virtual int ShowsTarget(const ObjectEditorTarget& target) const = 0;
    virtual void ShowTarget(const ObjectEditorTarget& target) = 0;
};

// Opens the document's editor window of kind 'N' (surface editor), 'O' (tumble editor) or 'Q'
// (lighting window) on the target, or brings the one already showing it forward. Null when no
// layer registered a maker for the kind: then nothing opens and nothing changes.
ViewEntry* OpenObjectEditorWindow(Document* document, int32_t kind,
    const ObjectEditorTarget& target);

// The texts of hover help in a design view, for a tool (with Ctrl when ctrl), or null when the
// tool has none. Over the observer's icon the view shows kObserverHelpText instead.
const char* DesignToolHelpText(int tool, bool ctrl);
extern const char* const kObserverHelpText;

// The design views hear of the layer actions that touch their selection (installed with the
// editor's hooks).
void InstallDesignDrops();
void RemoveDesignDrops();
