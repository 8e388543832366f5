// Document frames: the frame of one document, which opens, reads, saves, mails and closes it
// and holds the windows that show it.
#include "framework/DocumentFrame.h"

#include "framework/Dialogs.h"
#include "framework/DocumentFrames.h"
#include "framework/DocumentServices.h"
#include "framework/EditMenus.h"
#include "framework/GallerySteps.h"
#include "framework/InfoLine.h"
#include "framework/Palette.h"
#include "framework/PrintPort.h"
#include "framework/WindowMenu.h"

#include "game/ExportDispatch.h"

#include "model/Document.h"
#include "model/DocumentEvents.h"
#include "model/ModelObject.h"
#include "framework/WindowServices.h"
#include "model/WindowLayoutServices.h"

#include "platform/File.h"
#include "platform/Path.h"
#include "platform/PortDrawing.h"
#include "platform/PreferenceGroups.h"
#include "platform/Preferences.h"
#include "platform/Services.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

const char* const kDocumentFilter = "Gridwork (*.GWX)|*.GWX|";

void AlertWithName(const char* pattern, const char* name)
{
    char text[1200];
    snprintf(text, sizeof text, pattern, name);
    AlertBox(text);
}

// The reading document's position moves the progress bar; Stop ends the read.
int ReadingProgress(int32_t position)
{
    SetProgressValue(position);
    return ProgressStopped();
}

// Each object written moves the bar by one; Stop ends the save.
int WritingProgress(int32_t, int mode)
{
    if (mode == 1)
        StepProgress();
    return ProgressStopped();
}

} // namespace

int (*SendDocumentByMailHook)(const char* path, const char* attachment) = nullptr;

int ReadDocumentWithProgress(FrameDocument* document, const char* path, const char* name)
{
    int32_t size = 0;
    {
        File probe(kFileRead, 0, 0, nullptr, nullptr);
        PathRecord record;
        record.Set(path);
        probe.SetPathRecord(&record);
        if (probe.Open() == 0) {
            probe.GetSize(&size);
            probe.Close();
        }
    }
    char line[400];
    snprintf(line, sizeof line, "Reading: %s", name);
    // A read leaves nothing half done: it is cancelled, not stopped.
    OpenProgressWindow("Kelbor Gridwork", line, size, "Cancel");
    int (*saved)(int32_t) = DocumentProgressHook;
    DocumentProgressHook = ReadingProgress;
    const int r = document->Read(path);
    DocumentProgressHook = saved;
    // A refused document's credits are no finished load: only its error is shown.
    if (r == 0)
        CloseProgressWindow();
    else
        AbandonProgressWindow();
    // After whatever the reader itself said, the user learns which file did not load, or what
    // of it was left out.
    if (r != 0 && r != kResultStopped)
        AlertLoadError(name);
    if (const std::string note = r == 0 ? document->LeftOutNote(name) : std::string();
        !note.empty())
        AlertBox(note.c_str());
    return r;
}

void AlertLoadError(const char* name) { AlertWithName("Error in loading file \"%s.\"", name); }

DocumentFrameBase::~DocumentFrameBase() { CloseMenus(); }

void DocumentFrameBase::BuildMenus(int documentEdit)
{
    if (fileMenu_)
        return;
    helpMenu_ = new HelpMenu(this);
    fileMenu_ = new FileMenu(this);
    editMenu_ = documentEdit ? new DocumentEditMenu(this) : new EditMenu(this);
    for (Menu* m : {helpMenu_, static_cast<Menu*>(fileMenu_), static_cast<Menu*>(editMenu_)})
        menus_.push_back(m);
    if (documentEdit) {
        windowMenu_ = new WindowMenu(this);
        menus_.push_back(windowMenu_);
    }
}

void DocumentFrameBase::CloseMenus()
{
    for (Menu* m : {helpMenu_, static_cast<Menu*>(fileMenu_), static_cast<Menu*>(editMenu_)})
        menus_.erase(std::remove(menus_.begin(), menus_.end(), m), menus_.end());
    delete helpMenu_;
    delete fileMenu_;
    delete editMenu_;
    menus_.erase(std::remove(menus_.begin(), menus_.end(), windowMenu_), menus_.end());
    delete windowMenu_;
    windowMenu_ = nullptr;
    helpMenu_ = nullptr;
    fileMenu_ = nullptr;
    editMenu_ = nullptr;
    delete file_;
    file_ = nullptr;
}

int DocumentFrameBase::Open(int, File* file)
{
    BuildMenus();
    delete file_;
    file_ = file;
    SetTitlePrefix("Kelbor Gridwork");
    return 1;
}

void DocumentFrameBase::DoCommand(int32_t code, int32_t arg)
{
    if (link_) {
        FrameWindow::DoCommand(code, arg);
        return;
    }
    // The galleries' commands, and the Edit menu's while a library window has the keyboard.
    if (GalleryCommandHook && GalleryCommandHook(this, code))
        return;
    switch (code) {
    case kCommandNew:
        OpenDocumentFile(nullptr, kOpenUntitled);
        break;
    case kCommandOpen:
        OpenDocumentFile(nullptr, kFileOpenDialog);
        break;
    case kCommandClose:
        if (GetMode() == 1)
            Close(); // frees this frame when it closed
        break;
    case kCommandSave:
        Save(1);
        break;
    case kCommandSaveAs:
        Save(2);
        break;
    case kCommandSaveCopy:
        Save(12);
        break;
    case kCommandSendMail:
        Save(4);
        break;
    case kCommandImportMap:
        ImportHexenMap(); // may free this frame
        break;
    case kCommandLastWindowClosed:
        if (auto* self = dynamic_cast<DocumentFrame*>(this); self && self->GetDocument()) {
            FrameDocument* document = self->GetDocument();
            for (int32_t kind : {kDesignViewKind, kSurfaceEditorKind, kTumbleEditorKind,
                     kWalkWindowKind, kLightingWindowKind, kGalleryPanelKind})
                if (document->GetChildWindow(kind))
                    return; // a window came back meanwhile
            if (ConfirmClose() == 1) {
                Destroy();
                delete this;
            } else if (Windowing().RestoreDocumentWindows(self) != 0) {
                self->OpenChildWindow(kDesignViewKind);
            }
        }
        break;
    default:
        FrameWindow::DoCommand(code, arg);
        break;
    }
}

DocumentFrame::DocumentFrame(DocumentServices* services)
    : exportSeries_(std::make_unique<PictureExportSeries>()), services_(services)
{
}

DocumentFrame::~DocumentFrame() = default;

int DocumentFrame::Open(int mode, File* file)
{
    // The galleries on show serve the new document's frame.
    if (LinkGalleryFramesHook)
        LinkGalleryFramesHook(this);
    BuildMenus(1);
    if (file) {
        char name[256];
        file->GetName(name);
        SetTitle(name);
    }
    SetTitlePrefix("Kelbor Gridwork");
    char title[256];
    GetTitle(title);
    SetTitle(title);
    frontKind_ = kNoViewKind;
    TakeDocument(services_->NewDocument());
    if (!document_ || document_->InitNew(mode) != 0) {
        delete document_;
        document_ = nullptr;
        delete file;
        AlertBox("There is not enough memory allocated to complete this operation.");
        return 0;
    }
    if (file)
        file_ = file;
    else if (mode >= kOpenMapFirst && mode <= kOpenMapImport)
        file_ = new File(kFileOpenDialog, kFileTypeMap, kFileAnyCreator, "Map files (*.map)|*.map|",
            "Import Hexen 2 Map File");
    else
        file_ = new File(mode, kFileTypeDocument, kFileCreator, kDocumentFilter, "Save As");
    // A parked frame comes into view with its first window; the document makes none of its own
    // yet, so the frame is brought into view here.
    Unpark();
    RebuildMenuBar();
    if (Load(mode) != 0)
        return 0;
    // The document shows itself in its design window where the program has one, in the
    // layout it was saved with when the program can restore it.
    if (Windowing().RestoreDocumentWindows(this) != 0)
        OpenChildWindow(kDesignViewKind);
    return 1;
}

int DocumentFrame::Load(int kind)
{
    char old[256];
    GetTitle(old);
    const int k = kind == kOpenOrZero ? kFileOpenDialog : kind;
    file_->SetMode(k >= kOpenMapFirst && k <= kOpenMapImport ? kFileOpenDialog : k, "Open");
    int state = 0;
    switch (k) {
    case kOpenMapImport:
        // The map was read before the frame was made; the frame's file becomes a document
        // file named after it.
        if (!preloaded_) {
            state = kTransferCancelled;
            break;
        }
        delete document_;
        document_ = preloaded_;
        preloaded_ = nullptr;
        file_->SetTypeAndFilter(kFileTypeDocument, kDocumentFilter);
        {
            char name[256];
            file_->GetName(name);
            SetTitle(name);
        }
        break;
    case kFileFromPath:
        if (preloaded_ || file_->ChooseFile() == 0)
            state = TransferThroughFile(kFileFromPath);
        else
            state = kTransferCancelled;
        break;
    case kFileOpenDialog:
        if (!IsEmpty() || IsDirty()) {
            OpenDocumentFile(nullptr, kFileOpenDialog);
            return 0;
        }
        state = file_->ChooseFile() == 0 ? TransferThroughFile(kFileOpenDialog) : kTransferCancelled;
        break;
    case kFileOpen:
        // Revert: the document's file read again in place of the changes. A document with no
        // file of its own has nothing to go back to.
        if (IsEmpty() || !IsDirty() || untitled_)
            return 1;
        if (!AskDiscardChanges(old))
            return 0;
        file_->SetMode(kFileFromPath, "Open");
        state = file_->ChooseFile() == 0 ? TransferThroughFile(kFileFromPath) : kTransferCancelled;
        if (state != kTransferDone && state != kTransferReadOnly) {
            // The changed document is still there, whole: it keeps its file, title and changes.
            SetTitle(old);
            return 1;
        }
        break;
    default:
        break;
    }
    switch (state) {
    case 0:
    case kTransferReadOnly:
        untitled_ = 1;
        return 0;
    case kTransferDone:
        return 0;
    case kTransferNoMemory: {
        char name[256];
        file_->GetName(name);
        AlertWithName("There was not enough memory to load \"%s.\"", name);
        break;
    }
    default:
        // The reader has said what was wrong.
        break;
    }
    SetTitle(old);
    if (document_)
        document_->SetDirty(0);
    untitled_ = 1;
    return kind == kOpenOrZero && state == kTransferCancelled ? 0 : 1;
}

int DocumentFrame::TransferThroughFile(int kind)
{
    if (!document_)
        return kTransferError;
    char path[1024] = {};
    char name[256] = {};
    file_->GetFullPath(path);
    file_->GetName(name);
    const bool writing = kind == kFileSave || kind == kFileSaveDialog || kind == kFileSaveCopyDialog
        || kind == kFileWriteTemporary || kind == kFileWrite;
    char line[400];
    int r;
    int state = 0;
    if (writing) {
        snprintf(line, sizeof line, "Writing: %s", name);
        // A mail attachment is written without the window.
        if (kind != kFileWriteTemporary)
            OpenProgressWindow("Kelbor Gridwork", line, document_->CountObjects());
        int (*saved)(int32_t, int) = ModelProgressHook;
        ModelProgressHook = kind != kFileWriteTemporary ? WritingProgress : nullptr;
        r = document_->Write(file_, kind);
        ModelProgressHook = saved;
        if (kind != kFileWriteTemporary)
            CloseProgressWindow();
    } else {
        if (preloaded_) {
            delete document_;
            document_ = nullptr;
            TakeDocument(preloaded_);
            preloaded_ = nullptr;
            r = 0;
        } else {
            r = ReadDocumentWithProgress(document_, path, name);
        }
        char native[1024];
        ResolveNativePath(path, native, sizeof native);
        if (r == 0 && access(native, W_OK) != 0) {
            AlertWithName("\"%s\" is a read-only file, changes cannot be saved to it.", name);
            state = kTransferReadOnly;
        }
        // A file read with parts left out is kept as it is: like a read-only one, the frame
        // stays untitled, so that Save asks for a name.
        if (r == 0 && !document_->LeftOutNote(name).empty())
            state = kTransferReadOnly;
    }
    if (r == 0) {
        if (kind != kFileWrite && kind != kFileSaveCopyDialog && kind != kFileWriteTemporary)
            SetTitle(name);
        return state ? state : kTransferDone;
    }
    switch (r) {
    case kResultStopped:
        return kTransferCancelled;
    case kResultIncomplete:
        return writing ? kTransferNoMemory : kTransferError;
    case kResultFailed:
        return kTransferDiskFull;
    default:
        return kTransferError;
    }
}

int DocumentFrame::Save(int kind)
{
    if (!document_)
        return 1;
    if (kind == kFileSave) {
        if (!document_->IsDirty() && !document_->IsEmpty())
            return 0;
        if (untitled_)
            kind = kFileSaveDialog;
    }
    char oldTitle[256];
    GetTitle(oldTitle);
    const int wasUntitled = untitled_;
    int state;
    if (kind == kFileWriteTemporary)
        return SendByMail(oldTitle, wasUntitled);
    if (kind == kFileSaveCopyDialog) {
        // Written under a chosen name; the document keeps its own file, title and changes.
        PathRecord before;
        file_->GetPathRecord(&before);
        state = ChooseSaveFile(kFileSaveDialog) == 0 ? TransferThroughFile(kFileSaveCopyDialog)
                                                    : kTransferCancelled;
        file_->SetPathRecord(&before);
        SetTitle(oldTitle);
        untitled_ = wasUntitled;
        return state == kTransferDone || state == kTransferReadOnly ? 0 : 1;
    }
    if (kind == kFileWrite) {
        // A file of its own stands in for the document's while the copy is written.
        File* own = file_;
        file_ = new File(
            kFileSaveDialog, kFileTypeDocument, kFileCreator, kDocumentFilter, "Save a Copy");
        state = file_->ChooseFile() == 0 ? TransferThroughFile(kFileWrite) : kTransferCancelled;
        delete file_;
        file_ = own;
        SetTitle(oldTitle);
        untitled_ = wasUntitled;
        return state == kTransferDone || state == kTransferReadOnly ? 0 : 1;
    }
    PathRecord before;
    file_->GetPathRecord(&before);
    state = ChooseSaveFile(kind == kFileSave ? kFileSave : kFileSaveDialog) == 0
        ? TransferThroughFile(kind)
        : kTransferCancelled;
    if (state == kTransferDone || state == kTransferReadOnly) {
        document_->SetDirty(0);
        return 0;
    }
    // Cancelled or failed: the document keeps the file and title it had.
    if (state != kTransferCancelled && !wasUntitled)
        file_->SetPathRecord(&before);
    SetTitle(oldTitle);
    untitled_ = wasUntitled;
    return 1;
}

int DocumentFrame::ChooseSaveFile(int mode)
{
    // The export group's save type rides on the file's filter index through the choice and is
    // kept from it afterwards.
    Preferences* preferences = document_ ? document_->GetPreferences() : nullptr;
    ExportPreferences* exportGroup = preferences ? preferences->Export() : nullptr;
    if (exportGroup)
        file_->SetFilterIndex(exportGroup->GetSaveFileType());
    file_->SetMode(mode, "Save As");
    const int chosen = file_->ChooseFile();
    if (exportGroup)
        exportGroup->SetSaveFileType(file_->GetFilterIndex());
    return chosen;
}

int DocumentFrame::IsDirty() { return document_ ? document_->IsDirty() : 0; }
void DocumentFrame::SettleEdits()
{
    if (document_)
        document_->SettleEdits();
}
int DocumentFrame::IsEmpty() const { return document_ ? document_->IsEmpty() : 1; }

void DocumentFrame::Destroy()
{
    if (LinkGalleryFramesHook && !IsDestroying())
        LinkGalleryFramesHook(GetStartupFrame());
    FrameWindow::Destroy();
}

void DocumentFrame::ReleaseWindow()
{
    FrameWindow* startup = GetStartupFrame();
    if (startup && hwnd_)
        TakeOverWindow(this, startup);
}

void DocumentFrame::ReleaseDocument()
{
    // Windows the document closes on its way out find no document to tell.
    FrameDocument* document = document_;
    document_ = nullptr;
    delete document;
    delete preloaded_;
    preloaded_ = nullptr;
    CloseMenus();
}

void DocumentFrame::TakeDocument(FrameDocument* document)
{
    document_ = document;
    if (!document_)
        return;
    document_->SetHost(this);
    char title[256];
    GetTitle(title);
    document_->SetTitle(title);
}

void DocumentFrame::SetTitle(const char* text)
{
    FrameWindow::SetTitle(text);
    if (document_)
        document_->SetTitle(text);
}

void DocumentFrame::WindowNotify(Window* window, int code)
{
    if (!document_)
        return;
    // The panel is told of before it shows, hides or goes: the document area follows it.
    if (window && window == document_->GetChildWindow(kGalleryPanelKind)
        && (code == kWindowShowing || code == kWindowHiding || code == kWindowClosing)) {
        panelShown_ = code == kWindowShowing;
        Arrange(0, 0);
    }
    const int32_t kind = document_->WindowNotify(window, code);
    // A windoid that is not one of the document's windows (a palette, the walk view's cube)
    // says nothing of the view in front: the walk window minimised and restored is still the
    // walk window.
    const bool foreign = window && window->IsWindoid() && kind == kNoViewKind
        && window != document_->GetChildWindow(kGalleryPanelKind);
    if (kind > 0 && !foreign)
        frontKind_ = kind;
}

void DocumentFrame::ChildWindowNotify(void* window, int32_t code)
{
    // The document's last window was closed: the document goes too, once that close is over.
    if (code == kLastChildWindowClosed) {
        if (!IsDestroying() && document_)
            PostFrameCommand(kCommandLastWindowClosed);
        return;
    }
    WindowNotify(static_cast<Window*>(window), code);
}

void* DocumentFrame::FrontChildWindow() const
{
    // The active window when it shows, else the topmost one that shows.
    HWND client = GetMDIClient();
    if (!client)
        return nullptr;
    HWND front = (HWND)SendMessageA(client, WM_MDIGETACTIVE, 0, 0);
    if (!front || !IsWindowVisible(front))
        for (front = GetWindow(client, GW_CHILD); front && !IsWindowVisible(front);
             front = GetWindow(front, GW_HWNDNEXT)) {}
    return front && GetParent(front) == client ? (void*)GetWindowLongPtrA(front, 0) : nullptr;
}

int DocumentFrame::OpenChildWindow(int kind)
{
    if (!document_)
        return -1;
    // A document that came in by another way (an import) learns its frame here.
    document_->SetHost(this);
    return document_->OpenChildWindow(kind);
}

int DocumentFrame::SendByMail(const char* title, int wasUntitled)
{
    // The attachment is named by the title; an untitled one gets the document extension.
    std::string attachment = title;
    if (wasUntitled && attachment.find('.') == std::string::npos)
        attachment += ".RCB";
    if (!SendDocumentByMailHook) {
        AlertWithName(
            "Mail is not available on this system, so \"%s\" was not sent.", attachment.c_str());
        return 1;
    }
    char folder[MAX_PATH] = {};
    char temporary[MAX_PATH] = {};
    if (GetTempPathA(sizeof folder, folder) == 0
        || GetTempFileNameA(folder, "KVR", 0, temporary) == 0) {
        AlertBox("Failed to create TMP file");
        return 1;
    }
    // A file of its own stands in for the document's while the attachment is written.
    File* own = file_;
    file_ = new File(kFileSave, kFileTypeDocument, kFileCreator, kDocumentFilter, "Save As");
    PathRecord record;
    record.Set(temporary);
    file_->SetPathRecord(&record);
    const int state = TransferThroughFile(kFileWriteTemporary);
    delete file_;
    file_ = own;
    SetTitle(title);
    untitled_ = wasUntitled;
    int answer = 1;
    if (state == kTransferDone || state == kTransferReadOnly)
        answer = SendDocumentByMailHook(temporary, attachment.c_str()) == 0 ? 0 : 1;
    else if (state == kTransferError || state == kTransferDiskFull)
        AlertWithName("Error in saving file \"%s.\"", title);
    if (!DeleteFileA(temporary))
        AlertBox("Failed to delete TMP file");
    return answer;
}

Window* DocumentFrame::GetPanelWindow()
{
    return document_ && panelShown_
        ? static_cast<Window*>(document_->GetChildWindow(kGalleryPanelKind))
        : nullptr;
}

int DocumentFrame::DocumentAreaLeft() const
{
    int left = FrameWindow::DocumentAreaLeft();
    if (!hwnd_)
        return left;
    RECT client;
    GetClientRect(hwnd_, &client);
    if (Window* panel = const_cast<DocumentFrame*>(this)->GetPanelWindow()) {
        RECT r;
        panel->GetScreenRect(&r);
        left = std::max(left, std::clamp(int(r.right - r.left), 0, int(client.right)));
    }
    return left;
}

void DocumentFrame::Arrange(int, int) { PlaceDocumentArea(); }

void DocumentFrame::ShowPreferences()
{
    if (!document_)
        return;
    if (!ShowPreferencesHook)
        AlertBox("The preferences dialog is not available.");
    else
        ShowPreferencesHook(this);
}
