// The editor's documents: design documents read from and written to document files.
#pragma once
#include "framework/DocumentServices.h"
#include "framework/WindowEntry.h"
#include "model/Document.h"

#include <string>

class Window;

class DesignDocument;

class DesignFrameDocument : public FrameDocument {
public:
    ~DesignFrameDocument() override;
    int InitNew(int mode) override;
    int Read(const char* path) override;
    std::string LeftOutNote(const char* name) const override;
    int Write(File* file, int kind) override;
    Preferences* GetPreferences() const override;
    int IsDirty() const override;
    void SettleEdits() override;
    void SetDirty(int dirty) override;
    int IsEmpty() const override;
    int32_t CountObjects() const override;
    int OpenChildWindow(int32_t kind) override;
    int32_t WindowNotify(void* window, int32_t code) override;
    void* GetChildWindow(int32_t kind) const override;
    int32_t CurrentViewKind() const override;
    int CurrentViewHasSelection() const override;
    int CurrentViewCanPaste() const override;
    void SetTitle(const char* title) override;
    void SetHost(DocumentHost* host) override;
    DesignDocument* Model() const { return model_; }
    // Takes a document made elsewhere (a map import) in place of this one's; it has never been
    // saved, so it counts as changed.
    void Adopt(DesignDocument* model);

private:
    void Take(DesignDocument* model);
    DesignDocument* model_ = nullptr;
    DocumentHost* host_ = nullptr;
    std::string title_;
};

class DesignDocumentServices : public DocumentServices {
public:
    // Also lets documents make their gallery windows.
    FrameDocument* NewDocument() override;
};

// The controller of a document's gallery window ('P', or 'S' the frame's panel): a window
// titled "Gallery" in the middle of the work area, and the observer placement it shows.
class GalleryWindowChild : public WindowEntry {
public:
    GalleryWindowChild(Document* document, int32_t kind);
    ~GalleryWindowChild() override;
    int ScaleView(Fixed factor) override;
    void PlaceObserver(const FixedPoint3& position, const FixedPoint3& orientation) override;
    void SetTitle(const char* title) override;
    Window* GetGalleryWindow() const { return window_; }
    const FixedPoint3& Position() const { return position_; }
    const FixedPoint3& Orientation() const { return orientation_; }

private:
    FixedPoint3 position_{}, orientation_{};
};
ViewEntry* NewGalleryWindowChild(Document* document, int32_t kind);
