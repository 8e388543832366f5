// The editor's documents: design documents read from and written to document files.
#pragma once
#include "framework/DocumentServices.h"

class DesignDocument;

class DesignFrameDocument : public FrameDocument {
public:
    ~DesignFrameDocument() override;
    int InitNew(int mode) override;
    int Read(const char* path) override;
    int Write(const char* path, int kind) override;
    int IsDirty() const override;
    void SetDirty(int dirty) override;
    int IsEmpty() const override;
    int32_t CountObjects() const override;
    DesignDocument* Model() const { return model_; }
    // Takes a document made elsewhere (a map import) in place of this one's; it has never been
    // saved, so it counts as changed.
    void Adopt(DesignDocument* model);

private:
    DesignDocument* model_ = nullptr;
};

class DesignDocumentServices : public DocumentServices {
public:
    FrameDocument* NewDocument() override { return new DesignFrameDocument; }
};
