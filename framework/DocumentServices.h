// How frames reach documents. `UntitledDocumentServices` makes new, empty documents and cannot
// read or write document files; the editor installs the design document's services
// (DesignDocumentServices.h) through SetDocumentServices at start-up.
#pragma once
#include <cstdint>
#include <string>

#include "model/WindowKinds.h"

class DocumentHost;
class File;
class Preferences;
class World;

// The document a frame holds. Reading and writing report their own failures to the user.
class FrameDocument {
public:
    virtual ~FrameDocument() = default;
    // A new, empty document (mode: the frame's open kind). 0, or negative.
    virtual int InitNew(int mode) = 0;
    // The file's document in place of this one's contents: 0; negative after an alert, with the
    // contents as they were.
    virtual int Read(const char* path) = 0;
    // What the last Read could not take from the file and left out, said with the file's name;
    // empty when it read whole. Such a document is never saved over its file unasked.
    virtual std::string LeftOutNote(const char*) const { return std::string(); }
    // Into the file the file object names: kind 1 over the document's own file, 2 under a new
    // name, 12 a copy that leaves the document as it is. 0; negative after an alert, with the
    // old file whole.
    virtual int Write(File* file, int kind) = 0;
    // The document's preferences, or null for a document without them.
    virtual Preferences* GetPreferences() const { return nullptr; }
    virtual int IsDirty() const = 0;
    // Before the save question on closing: the windows settle the edits they still hold.
    virtual void SettleEdits() {}
    virtual void SetDirty(int dirty) = 0;
    // No object was ever added.
    virtual int IsEmpty() const = 0;
    // Objects in the model, groups and the root included.
    virtual int32_t CountObjects() const { return 0; }
    // The document's windows: a child window of a kind ('P', 'S': the galleries) made, or the
    // one there is brought to the front (0, or negative); a window's notification (1 or 4
    // activated, 5 destroyed) answered with the kind letter of the front child, 'K' for none.
    virtual int OpenChildWindow(int32_t) { return -1; }
    virtual int32_t WindowNotify(void*, int32_t) { return kNoViewKind; }
    // The current view: its kind letter ('K' the document itself), whether it has a selection
    // and whether it can take what the clipboard holds.
    virtual int32_t CurrentViewKind() const { return kNoViewKind; }
    virtual int CurrentViewHasSelection() const { return 0; }
    virtual int CurrentViewCanPaste() const { return 0; }
    // The window of the document's last child of that kind, or null.
    virtual void* GetChildWindow(int32_t) const { return nullptr; }
    virtual void SetTitle(const char*) {}
    virtual void SetHost(DocumentHost*) {}
};

class DocumentServices {
public:
    virtual ~DocumentServices() = default;
    virtual FrameDocument* NewDocument() = 0;
    // The first three big-endian words of a file (tag, length, marker); 0 when unreadable.
    virtual int32_t ReadMarker(File* file);
};

// An empty model with no file behind it.
class UntitledDocument : public FrameDocument {
public:
    ~UntitledDocument() override;
    int InitNew(int mode) override;
    int Read(const char* path) override;
    int Write(File* file, int kind) override;
    int IsDirty() const override { return dirty_; }
    void SetDirty(int dirty) override { dirty_ = dirty; }
    int IsEmpty() const override { return 1; }
    World* GetWorld() const { return world_; }

private:
    World* world_ = nullptr;
    int dirty_ = 0;
};

class UntitledDocumentServices : public DocumentServices {
public:
    FrameDocument* NewDocument() override { return new UntitledDocument; }
};
