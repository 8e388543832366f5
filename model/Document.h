// The open model of a document and its file: preferences, observer, world with the model root,
// textures, and for the design document its layers, traces and credits.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "model/DocumentEvents.h"
#include "model/TextureStore.h"
#include "model/WindowKinds.h"
#include "platform/Fixed.h"
#include "model/ObserverPlacement.h"
#include "platform/Persistent.h"

class ChunkStream;
class DesignObject;
class DynArray;
class K_Offscreen;
class Layer;
class ModelObject;
class Preferences;
class TraceRecord;
class World;

class File;

// One window of a document (a walk or gallery window, a design view) with what drives it. The
// document hands every child its events, preferences, rescaling and observer placement; the
// frame tells the document when a child's window is activated or destroyed.
class ViewEntry {
public:
    virtual ~ViewEntry() = default;
    // The sender and value say what the event is about where its code says so (the object of
    // an object selected elsewhere); both are null for most events.
    virtual void HandleEvent(int32_t, int32_t, void* /*sender*/ = nullptr, int32_t /*value*/ = 0) {}
    virtual void ApplyPreferences(Preferences*, int32_t) {}
    // Scales what the child shows by a 16.16 factor: 0, or negative to stop the rescaling.
    virtual int ScaleView(Fixed) { return 0; }
    virtual void PlaceObserver(const FixedPoint3&, const FixedPoint3&) {}
    virtual void SetTitle(const char*) {}
    // The window the frame knows the child by, or null; placing it, showing it, bringing it
    // to the front.
    virtual void* GetWindow() const { return nullptr; }
    virtual void PlaceWindow(int32_t, int32_t, int32_t, int32_t) {}
    virtual void ShowWindow() {}
    virtual void BringToFront() {}
    // The window is being destroyed by someone else: the child must not destroy it again.
    virtual void ForgetWindow() {}
    // For the Edit menu: whether something is selected, whether the clipboard's content fits.
    virtual int HasSelection() const { return 0; }
    virtual int CanAcceptClipboard() const { return 0; }
    // The picture or movie of a format written into the file: 0 when written, -1 for a format
    // the child does not write.
    virtual int Export(File*, int32_t) { return -1; }
    // The width and height the child's view shows: 0, or -1 without a view.
    virtual int GetViewSize(int32_t*) const { return -1; }
    // Its window became the active one (1) or stopped being it (0).
    virtual void WindowActivated(int) {}
    // The child's panes move into a new window that takes the place of its own: floating, a
    // top-level window where the old one stood (its rectangle in the frame's client coordinates
    // kept in `rect`, and whether the old one was maximised in `wasMaximised`); else a window in
    // the frame at `rect`, maximised again when `wasMaximised` says so. 0, or -1 when the child
    // has no window or no new one could be made (the old one then stays as it was).
    virtual int ReplaceWindow(int32_t /*floating*/, int32_t* /*rect*/, int32_t* /*wasMaximised*/)
    {
        return -1;
    }
    // Another window of the frame is about to be destroyed (a windoid that may hold panes of
    // the child's, which stay the child's).
    virtual void OtherWindowClosing(void*) {}
    // Whether the child put the windoid out of sight while its window is in front; such a
    // windoid comes back when it gives way.
    virtual bool PutsAway(const void*) const { return false; }
    // The document is about to be closed: an edit still held in the child's own window (a
    // lighting change not yet applied) is settled now, so the save question covers it.
    virtual void SettleEdits() {}

    int32_t kind = 0;
    // 3 made, 1 activated after a child of its own kind, 7 after one of another kind.
    int32_t state = 0;
};

// The frame that holds a document, told when one of its children gets a window.
class DocumentHost {
public:
    virtual ~DocumentHost() = default;
    virtual void ChildWindowNotify(void* window, int32_t code) = 0;
    // The window in front among the document's windows (the one a person sees active), or null.
    virtual void* FrontChildWindow() const { return nullptr; }
};

// The walk-window controller of a gallery child ('P' or 'S'), made by the layer that has
// windows; null leaves the document without one.
extern ViewEntry* (*NewWindowControllerHook)(class Document* document, int32_t kind);

class Document : public Persistent {
public:
    Document() = default;
    ~Document() override;
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // Preferences with their defaults, a world with its root, an empty texture list. 0 or -4.
    virtual int Init();
    virtual void Destroy() { delete this; }

    // The whole document file, as the stream's direction says.
    int Transfer(ChunkStream* stream) override;
    int TransferBody(ChunkStream* stream);
    int ReadChunks(ChunkStream* stream, bool preferencesUnread);

    virtual int ReadExtraChunk(ChunkStream*, int32_t) { return 0; }
    virtual int WriteLeadingChunks(ChunkStream*) { return 0; }
    virtual int WriteModelChunks(ChunkStream*) { return 0; }
    virtual void StoreWindowLayout(Preferences*) {}
    // 1029 read (kind 4: reading begins), 1030 new; then passed to every child, with the
    // sender and value.
    virtual void HandleEvent(int32_t kind, int32_t event, void* sender = nullptr, int32_t value = 0);
    virtual World* NewWorld();
    // The walk view's path observer when it is installed, else the model's own placement.
    virtual ObserverPlacement* NewObserver();
    virtual ViewEntry* NewWindowController(int32_t kind);

    // The lens and the model unit from the groups that changed (every group with force), then
    // the children. A new unit rescales the views, the observer and the model.
    virtual void ApplyPreferences(Preferences* from, int32_t force);
    // Every child scales its view (the first failure is answered), then the observer's position.
    virtual int ScaleModel(Fixed factor);
    // Gallery kinds 'P' and 'S': the one there is comes to the front; else a new child with its
    // window at the rectangle. Null when no child could be had.
    virtual ViewEntry* CreateChildWindow(const int32_t rect[4], int32_t kind);
    // Code 1 or 4 activated, 5 destroyed. The kind letter of the window's child ('K' when none
    // is left), the document's kind for a window it does not know, -1 for a kind it does not
    // handle.
    virtual int32_t WindowNotify(void* window, int32_t code);
    void SetTitle(const char* title);
    void SetHost(DocumentHost* newHost) { this->host = newHost; }
    // A child's window made floating (a top-level window) or put back into the frame; the mode
    // is recorded whatever happens. 0, or -1 for a child not of this document or a window that
    // could not be made.
    virtual int SetChildWindowMode(ViewEntry* child, int32_t floating);

    ViewEntry* FindChildWindow(int32_t kind) const;
    // Orientation in 1/256 of a turn.
    void PlaceObserver(const FixedPoint3& position, const FixedPoint3& orientation);
    // Orientation in radians.
    void GetObserverPlacement(FixedPoint3* position, FixedPoint3* orientation) const;
    // The observer and every gallery child at one placement.
    void PlaceObserverEverywhere(const FixedPoint3& position, const FixedPoint3& orientation);
    void SetLens(int16_t lens, int16_t film);
    // Recording stops (the path is kept), the observer goes to the path's first point, the
    // views draw, and the path plays until a key or mouse button is pressed.
    void PlayPath();
    // On starts a new path; off keeps the one recorded.
    void SetPathRecording(int32_t on);
    const std::vector<ViewEntry*>& Children() const { return children; }
    void DestroyChildren();
    // The observer goes before the world whose spaces it holds.
    void DestroyObserver();
    ViewEntry* CurrentChild() const { return current; }

    Preferences* GetPreferences() const { return preferences; }
    bool IsDirty() const { return dirty != 0; }
    void SetDirty(int32_t value) { dirty = value; }
    // No object was ever added to the root.
    bool IsEmpty() const;
    // The number of objects under the root, groups and the root included.
    int32_t CountObjects() const;
    // The Add Textures command: refused with a message at 300 textures, else the files the user
    // picks are added. 1 when files were picked, else 0.
    int AddTextures();

    Preferences* preferences = nullptr;
    World* world = nullptr;
    // Owned; made by Init, gone before the world it stands in.
    ObserverPlacement* observer = nullptr;
    TextureList textures;
    int32_t dirty = 0;
    // Owned; current is the one activated last (null: the document itself).
    std::vector<ViewEntry*> children;
    ViewEntry* current = nullptr;
    DocumentHost* host = nullptr;
    std::string title;
    // The last rectangle of a child window shown floating, in the frame's client coordinates
    // (left, top, right, bottom); 1 while child windows are shown floating; whether the child's
    // window was maximised before it went floating.
    int32_t windowRect[4] = {};
    int32_t floatingMode = 0;
    int32_t wasMaximised = 0;
    // The last read found no document's outer chunk (and said so).
    bool notDocument = false;
    // Records read that this reader does not take (a later version's observer, settings or
    // preferences, viewpoints, a chunk it does not know), kept as they came and written back so
    // in place of its own. A trace whose file it cannot take is left out with a note instead.
    struct KeptChunk {
        int32_t tag;
        std::vector<uint8_t> bytes;
    };
    std::vector<KeptChunk> keptChunks;
    const KeptChunk* FindKeptChunk(int32_t tag) const;
    // The rest of the chunk being read kept under its tag; 0, or kResultIncomplete when its
    // bytes cannot be read.
    int KeepChunk(ChunkStream* stream, int32_t tag);
    // What the last read could not build and left out, said to the user with the file's name:
    // empty when it read whole.
    std::string LeftOutNote(const char* name) const;
    // Model roots met by the read under way: a document holds exactly one.
    int32_t rootsRead = 0;
    // The size of the body the last save built in memory: the next save takes room for it at
    // once instead of growing its buffer step by step.
    int32_t lastBodyBytes = 0;
};

class DesignDocument : public Document {
public:
    ~DesignDocument() override;
    int Init() override;

    int ReadExtraChunk(ChunkStream* stream, int32_t tag) override;
    int WriteLeadingChunks(ChunkStream* stream) override;
    int WriteModelChunks(ChunkStream* stream) override;
    World* NewWorld() override;

    int32_t LayerCount() const;
    Layer* LayerAt(int32_t i) const;
    // A new layer at the end of the list, with the new-layer defaults.
    Layer* AddLayer(const char* name);
    void ClearLayers();
    // A picture or movie of the front view into the file: the movie formats (4, 5, 26, 28) go to
    // the walk window (-1 without one), the others to the current child (-1 without one).
    int WritePicture(File* file, int32_t format);

    // Layer pointers, owned.
    DynArray* layers = nullptr;
    // Traces: every record read, in file order (owned), and the root whose members are their
    // trace groups (owned; made by Init). A record whose group left the root is not written.
    std::vector<TraceRecord*> traceRecords;
    DesignObject* traceRoot = nullptr;
    // A new, cleared record with a new group made for it (not yet in the trace root).
    TraceRecord* NewTraceRecord();
    // The group's outlines rebuilt for every view, recentred, its member order turned over.
    void PrepareTraceObject(TraceRecord* record);
    // The record's group becomes a member of the trace root.
    void AttachTraceObject(TraceRecord* record);
    // Where the traced picture would be loaded into the record's group: the editor loads none.
    void LoadTrace(TraceRecord*, File*, void*) {}
    // After a read the traces are put into the trace root; read or new, the bounds follow.
    void HandleEvent(int32_t kind, int32_t event, void* sender = nullptr, int32_t value = 0) override;

    // The box that holds the model, the traces, the preferences' world box and the cube from
    // -300 to 300; it only grows.
    void GetModelBounds(FixedPoint3* minimum, FixedPoint3* maximum) const;
    // For the model root or a direct member of it: the bounds grown as needed; true when they
    // changed.
    bool UpdateModelBounds(ModelObject* object);
    // Scales only a model that stays inside the world (+-4800 units a side after scaling) and
    // does not shrink to within one unit; 1 when refused (nothing scaled), else the views'
    // result. The preferences' world box first grows to hold the model and follows the scale.
    int ScaleModel(Fixed factor) override;
    FixedPoint3 boundsMin{9600 * 65536, 9600 * 65536, 9600 * 65536};
    FixedPoint3 boundsMax{-9600 * 65536, -9600 * 65536, -9600 * 65536};
    K_Offscreen* creditsPicture = nullptr;
    std::vector<uint8_t> creditsText;
    bool hasCreditsText = false;
    // The map file the document was imported from (empty for one opened or made here): the
    // world's relative "wad" names lie in its folder.
    std::string importedMap;
};

// The progress window while a document is read: answers non-zero when the user cancels.
extern int (*DocumentProgressHook)(int32_t position);
// The credits a document read carries (a picture or null, a text of `length` bytes or null),
// shown in the progress window.
extern void (*DocumentCreditsHook)(K_Offscreen* picture, const char* text, int32_t length);
