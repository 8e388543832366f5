// How the shell reaches documents. The document file's reader and writer live with the model; until
// they are wired in, `UntitledDocumentServices` makes new, empty documents and cannot read or write
// document files. A full implementation replaces it through SetDocumentServices at start-up.
#pragma once
#include <cstdint>

class File;
class World;

class Document {
public:
    virtual ~Document() = default;
    // Mode as OpenDocumentFile takes it; `file` null for a new document. 1 ready, 0 failed.
    virtual int Open(int mode, File* file) = 0;
    // 1 save over the document's file, 2 save under a new name. 0 saved, negative failed.
    virtual int Save(int kind) = 0;
    virtual int IsDirty() const = 0;
    virtual void GetTitle(char* buffer, int size) const = 0;
    virtual int IsShowingFile(const File* file) const = 0;
};

class DocumentServices {
public:
    virtual ~DocumentServices() = default;
    virtual Document* NewDocument() = 0;
    // The first three big-endian words of a file (tag, length, marker); 0 when unreadable.
    virtual int32_t ReadMarker(File* file);
};

// An empty model with no file behind it.
class UntitledDocument : public Document {
public:
    ~UntitledDocument() override;
    int Open(int mode, File* file) override;
    int Save(int kind) override;
    int IsDirty() const override { return dirty_; }
    void GetTitle(char* buffer, int size) const override;
    int IsShowingFile(const File*) const override { return 0; }
    void SetDirty(int dirty) { dirty_ = dirty; }
    World* GetWorld() const { return world_; }

private:
    World* world_ = nullptr;
    int dirty_ = 0;
};

class UntitledDocumentServices : public DocumentServices {
public:
    Document* NewDocument() override { return new UntitledDocument; }
};
