#include "framework/DesignDocumentServices.h"

#include "model/Document.h"
#include "model/DocumentFile.h"

DesignFrameDocument::~DesignFrameDocument()
{
    if (model_)
        model_->Destroy();
}

int DesignFrameDocument::InitNew(int)
{
    auto* fresh = new DesignDocument;
    if (int r = fresh->Init(); r != 0) {
        fresh->Destroy();
        return r;
    }
    if (model_)
        model_->Destroy();
    model_ = fresh;
    return 0;
}

int DesignFrameDocument::Read(const char* path)
{
    // The file is read into a document of its own, so that a damaged file leaves this one
    // as it was.
    DesignDocument* read = nullptr;
    if (int r = OpenDocumentFile(path, &read); r != 0)
        return r;
    if (model_)
        model_->Destroy();
    model_ = read;
    model_->SetDirty(0);
    return 0;
}

int DesignFrameDocument::Write(const char* path, int kind)
{
    if (!model_)
        return -1;
    // The editor writes its documents compressed.
    return SaveDocumentFile(model_, path, kind == 12 ? kSaveCopy : kSaveDocument, 1);
}

void DesignFrameDocument::Adopt(DesignDocument* model)
{
    if (model_ && model_ != model)
        model_->Destroy();
    model_ = model;
    if (model_)
        model_->SetDirty(1);
}

int DesignFrameDocument::IsDirty() const { return model_ && model_->IsDirty() ? 1 : 0; }
void DesignFrameDocument::SetDirty(int dirty)
{
    if (model_)
        model_->SetDirty(dirty);
}
int DesignFrameDocument::IsEmpty() const { return !model_ || model_->IsEmpty() ? 1 : 0; }
int32_t DesignFrameDocument::CountObjects() const { return model_ ? model_->CountObjects() : 0; }
