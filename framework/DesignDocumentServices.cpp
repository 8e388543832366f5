#include "framework/DesignDocumentServices.h"

#include "framework/DocumentFrames.h"
#include "framework/Framework.h"
#include "model/ChangeGroup.h"
#include "model/Document.h"
#include "model/DocumentFile.h"
#include "framework/WindowServices.h"
#include "model/WindowLayoutServices.h"
#include "platform/File.h"
#include "platform/PortDrawing.h"

FrameDocument* DesignDocumentServices::NewDocument()
{
    NewWindowControllerHook = NewGalleryWindowChild;
    return new DesignFrameDocument;
}

void DesignFrameDocument::Take(DesignDocument* model)
{
    // The one undo step may hold objects of the document going away (a deleted object is kept
    // by its record): it goes first, while their world is still there.
    Undo_NewGroup(kChangeNone);
    if (model_)
        model_->Destroy();
    model_ = model;
    model_->SetHost(host_);
    model_->SetTitle(title_.c_str());
}

DesignFrameDocument::~DesignFrameDocument()
{
    if (model_) {
        Undo_Clear();
        model_->Destroy();
    }
}

int DesignFrameDocument::InitNew(int)
{
    auto* fresh = new DesignDocument;
    if (int r = fresh->Init(); r != 0) {
        fresh->Destroy();
        return r;
    }
    Take(fresh);
    return 0;
}

int DesignFrameDocument::Read(const char* path)
{
    // The file is read into a document of its own, so that a damaged file leaves this one
    // as it was.
    DesignDocument* read = nullptr;
    if (int r = OpenDocumentFile(path, &read); r != 0)
        return r;
    Take(read);
    model_->SetDirty(0);
    return 0;
}

std::string DesignFrameDocument::LeftOutNote(const char* name) const
{
    return model_ ? model_->LeftOutNote(name) : std::string();
}

int DesignFrameDocument::Write(File* file, int kind)
{
    if (!model_)
        return -1;
    // The editor writes its documents compressed.
    // Copies, attachments and writes under another name leave the document as it is.
    const bool copy = kind == kFileWrite || kind == kFileSaveCopyDialog || kind == kFileWriteTemporary;
    return SaveDocumentFile(model_, file, copy ? kSaveCopy : kSaveDocument, 1);
}

Preferences* DesignFrameDocument::GetPreferences() const
{
    return model_ ? model_->preferences : nullptr;
}

void DesignFrameDocument::Adopt(DesignDocument* model)
{
    if (model_ && model_ != model) {
        Undo_NewGroup(kChangeNone);
        model_->Destroy();
    }
    model_ = model;
    if (model_)
        model_->SetDirty(1);
}

int DesignFrameDocument::IsDirty() const
{
    if (!model_)
        return 0;
    // Only an edit is a change. The window layout goes with the next save, but moving a window
    // alone asks nobody to save.
    return model_->IsDirty() ? 1 : 0;
}
void DesignFrameDocument::SettleEdits()
{
    if (!model_)
        return;
    // A copy: a child's question may change the list.
    const std::vector<ViewEntry*> children = model_->Children();
    for (ViewEntry* child : children)
        child->SettleEdits();
}

void DesignFrameDocument::SetDirty(int dirty)
{
    if (model_)
        model_->SetDirty(dirty);
}
int DesignFrameDocument::IsEmpty() const { return !model_ || model_->IsEmpty() ? 1 : 0; }
int32_t DesignFrameDocument::CountObjects() const { return model_ ? model_->CountObjects() : 0; }

int DesignFrameDocument::OpenChildWindow(int32_t kind)
{
    return model_ && model_->CreateChildWindow(nullptr, kind) ? 0 : -1;
}

int32_t DesignFrameDocument::WindowNotify(void* window, int32_t code)
{
    return model_ ? model_->WindowNotify(window, code) : kNoViewKind;
}

void* DesignFrameDocument::GetChildWindow(int32_t kind) const
{
    ViewEntry* child = model_ ? model_->FindChildWindow(kind) : nullptr;
    return child ? child->GetWindow() : nullptr;
}

int32_t DesignFrameDocument::CurrentViewKind() const
{
    ViewEntry* child = model_ ? model_->CurrentChild() : nullptr;
    return child ? child->kind : kNoViewKind;
}

int DesignFrameDocument::CurrentViewHasSelection() const
{
    ViewEntry* child = model_ ? model_->CurrentChild() : nullptr;
    return child ? child->HasSelection() : 0;
}

int DesignFrameDocument::CurrentViewCanPaste() const
{
    ViewEntry* child = model_ ? model_->CurrentChild() : nullptr;
    return child ? child->CanAcceptClipboard() : 0;
}

void DesignFrameDocument::SetTitle(const char* title)
{
    title_ = title ? title : "";
    if (model_)
        model_->SetTitle(title_.c_str());
}

void DesignFrameDocument::SetHost(DocumentHost* host)
{
    host_ = host;
    if (model_)
        model_->SetHost(host);
}

// ---- Gallery windows -------------------------------------------------------------------------

ViewEntry* NewGalleryWindowChild(Document* document, int32_t kind)
{
    if (kind == kDesignViewKind)
        return Windowing().NewDesignWindow(document, kind);
    // The kinds other layers make; a kind nobody registered cannot be made.
    if (DocumentWindowFactory factory = GetDocumentWindowFactory(kind))
        return factory(document, kind);
    if (kind != kWalkWindowKind && kind != kGalleryPanelKind)
        return nullptr;
    auto* child = new GalleryWindowChild(document, kind);
    if (!child->GetWindow()) {
        delete child;
        return nullptr;
    }
    return child;
}

GalleryWindowChild::GalleryWindowChild(Document*, int32_t windowKind)
{
    FrameWindow* frame = GetCurrentFrame();
    if (!frame)
        return;
    // The middle two thirds of the work area.
    RECT work;
    GetLimitedWorkRect(&work);
    const int w = work.right - work.left, h = work.bottom - work.top;
    RECT r{w / 2 - w / 3, h / 2 - h / 3, w / 2 + w / 3, h / 2 + h / 3};
    const bool panel = windowKind == kGalleryPanelKind;
    window_ = new Window;
    window_->Create(&r, "Gallery", panel ? 100 : 50, panel ? 250 : 50, 32000, 32000, 430, 430,
        panel ? kWindowTopLevel | kWindowCaption | kWindowSizable | kWindowSysMenu
              : kWindowTopLevel,
        panel ? 1 : 2);
    if (!window_->GetHWND()) {
        delete window_;
        window_ = nullptr;
        return;
    }
    frame->AddWindow(window_);
}

GalleryWindowChild::~GalleryWindowChild()
{
    // Its owner is told and asks the document, which no longer lists this child.
    DestroyWindow();
}

int GalleryWindowChild::ScaleView(Fixed factor)
{
    position_.x = FixMul(position_.x, factor);
    position_.y = FixMul(position_.y, factor);
    position_.z = FixMul(position_.z, factor);
    return 0;
}

void GalleryWindowChild::PlaceObserver(const FixedPoint3& position, const FixedPoint3& orientation)
{
    position_ = position;
    orientation_ = orientation;
}

void GalleryWindowChild::SetTitle(const char*)
{
    // A gallery keeps its own title.
}
