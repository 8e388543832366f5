/*
 * Opens libraries and galleries, each as a document with a scene, a floating window, a controller
 * and a frame, and keeps the open ones in one list that owns them. A document joins the list only
 * after Open has succeeded; one that fails is deleted. Closing can start from the list or from the
 * document's frame, and the two sides clear their pointers to each other first so that neither is
 * destroyed twice. Galleries of kind 2 or 3 also have their frame initialised and linked to the
 * frame they are shown from.
 */
#include "library/LibraryDocument.h"

#include "model/DocumentEvents.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "framework/FrameWindow.h"
#include "framework/PrintPort.h"
#include "framework/Window.h"
#include "library/Galleries.h"
#include "library/GalleryWindows.h"
#include "library/IconCache.h"
#include "library/LibraryIndex.h"
#include "library/LibraryScene.h"
#include "library/LibraryWindow.h"
#include "platform/File.h"
#include "platform/Path.h"
#include "platform/PortDrawing.h"
#include "platform/Services.h"

namespace {

std::vector<LibraryDocument*>& Libraries()
{
    static std::vector<LibraryDocument*> open;
    return open;
}

// A library's frame has no frame window of its own. A gallery's frame is among the
// application's frames, and may go with them (all frames closing): its library closes then.
class LibraryFrame : public FrameWindow {
public:
    explicit LibraryFrame(LibraryDocument* library) : library_(library) {}
    ~LibraryFrame() override
    {
        Unlink();
        if (printPort_)
            printPort_->Dispose();
    }
    void Destroy() override
    {
        // Both links are cut before the library is closed: its destructor then finds no frame and
        // does not destroy this one again.
        if (LibraryDocument* library = library_) {
            library_ = nullptr;
            library->FrameGoing();
            CloseLibrary(library);
        }
        FrameWindow::Destroy();
    }
    // The cut from the other side: the library's destructor calls it so that Destroy does not try
    // to close a library already being deleted.
    void LibraryGoing() { library_ = nullptr; }

private:
    LibraryDocument* library_;
};

} // namespace

// Takes the file, which the destructor deletes. Scene, window and controller stay null until Open
// makes them.
LibraryDocument::LibraryDocument(File* file, int galleryKind)
    : file_(file), frame_(new LibraryFrame(this)), galleryKind_(galleryKind)
{
}

void LibraryDocument::FrameGoing()
{
    frame_ = nullptr;
}

void LibraryDocument::LinkTo(FrameWindow* frame)
{
    if (!frame_)
        return;
    FrameWindow* target = frame ? frame->GetTarget() : nullptr;
    // Nothing to do when the target is this very frame, which must not be linked to itself, or is
    // the one already linked. A null frame falls through and just unlinks.
    if (target == frame_ || (target && frame_->GetTarget() == target))
        return;
    frame_->Unlink();
    if (target)
        frame_->LinkTo(target);
}

// Copes with a document whose Open stopped halfway, so each part is tested. Controller, window and
// frame pointers are cleared before the object is destroyed, so code called back meanwhile finds
// none. Scene and file go last because the controller was given both.
LibraryDocument::~LibraryDocument()
{
    if (controller_) {
        LibraryWindow* c = controller_;
        controller_ = nullptr;
        c->Destroy();
    }
    if (window_) {
        Window* w = window_;
        window_ = nullptr;
        w->Destroy();
    }
    if (auto* frame = static_cast<LibraryFrame*>(frame_)) {
        frame_ = nullptr;
        frame->LibraryGoing();
        // A gallery's frame leaves the application's frames with it.
        if (galleryKind_ == 2 || galleryKind_ == 3)
            frame->Destroy();
        delete frame;
    }
    delete scene_;
    delete file_;
}

// On failure the parts made so far stay in place; OpenAndKeep deletes the document and its
// destructor releases them.
int LibraryDocument::Open()
{
    char path[1024] = {};
    file_->GetFullPath(path);
    char name[256] = {};
    file_->GetName(name);
    scene_ = new LibraryScene();
    if (scene_->Init() != 0) {
        AlertBox("There is not enough memory allocated to complete this operation.");
        return -4;
    }
    // In the front frame's Textures panel, as high as its content area down to the info line:
    // objects dragged out of a design view onto the panel go into the library shown there.
    RECT area{};
    FrameWindow* shownIn = GetCurrentFrame();
    if (shownIn != nullptr)
        shownIn->GetTexturePanelRect(&area);
    else
        GetLimitedWorkRect(&area);
    // Never under 300, the window's minimum: a panel area 240 high still gives 300.
    const int height = std::max<int>(300, area.bottom - area.top);
    RECT r{area.left, area.top, area.left + kLibraryWindowWidth, area.top + height};
    window_ = new Window();
    window_->Create(&r, "2-D Galleries", kLibraryWindowWidth, 300, kLibraryWindowWidth, 32000,
        32000, 32000, kWindowCaption | kWindowFloating | kWindowToolCaption, 1);
    if (!window_->GetHWND()) {
        // Cleared as well, so that the destructor does not call Destroy on the deleted window.
        delete window_;
        window_ = nullptr;
        return -4;
    }
    if (shownIn != nullptr) {
        // The whole window, caption and frame too, stands in the panel.
        RECT outer{}, client{};
        GetWindowRect(window_->GetHWND(), &outer);
        GetClientRect(window_->GetHWND(), &client);
        // MoveWindow takes outer sizes while the minimum of 300 is for the content, so the height
        // of caption and borders is added: with 28 extra rows the window is at least 328 high.
        const int extraH = (outer.bottom - outer.top) - (client.bottom - client.top);
        MoveWindow(window_->GetHWND(), area.left, area.top, outer.right - outer.left,
            std::max<int>(300 + extraH, area.bottom - area.top), TRUE);
    }
    // The current frame is fetched before the new one is initialised, so the link goes to the
    // frame that was in front until now.
    if (galleryKind_ == 2 || galleryKind_ == 3) {
        // A gallery's frame joins the application's frames, linked to the frame shown from.
        FrameWindow* from = GetCurrentFrame();
        frame_->Initialize(kFileFromPath, nullptr, 1);
        LinkTo(from);
    }
    frame_->AddWindow(window_);
    controller_ = new LibraryWindow(scene_, window_, file_);
    controller_->Init(this);
    // The kind and its icon caches are set before ReadIndex runs. A plain library is given no
    // caches here.
    controller_->threeD = galleryKind_ == 3;
    if (galleryKind_ == 2 || galleryKind_ == 3) {
        controller_->colourCache = GetIconCache(galleryKind_, false);
        controller_->monochromeCache = GetIconCache(galleryKind_, true);
    }
    // The user is told here, with the file's name and the reason; the code returned makes the
    // caller drop the document.
    if (int read = controller_->ReadIndex(); read != 0) {
        char text[1400];
        std::snprintf(text, sizeof text, "Error in loading file \"%s.\"\n\n%s", name,
            LibraryResultText(read));
        AlertBox(text);
        return read;
    }
    controller_->SetState(3);
    window_->Show();
    window_->BringToFront();
    // Read: the first item is selected and shown, with the icons that were missing built.
    scene_->HandleEvent(kEventDone, kDocumentRead);
    controller_->RedrawAll();
    (void)path;
    return 0;
}

namespace {

// Opens the library and keeps it among the open ones; one that fails to open is let go.
int OpenAndKeep(LibraryDocument* library)
{
    const int r = library->Open();
    if (r != 0) {
        delete library;
        return r;
    }
    Libraries().push_back(library);
    return 0;
}

} // namespace

const std::vector<LibraryDocument*>& OpenLibraries() { return Libraries(); }

// Takes the file in either case: it is deleted when the library is already open, whose window then
// comes to the front, or else handed to the new document.
int OpenLibraryFile(File* file)
{
    if (!file)
        return -1;
    char path[1024] = {};
    file->GetFullPath(path);
    for (LibraryDocument* open : Libraries())
        if (open->GetFile()->MatchesPath(path)) {
            delete file;
            if (open->GetWindow()) {
                open->GetWindow()->Show();
                open->GetWindow()->BringToFront();
            }
            return 0;
        }
    return OpenAndKeep(new LibraryDocument(file));
}

void CloseLibraries()
{
    // The list is emptied before anything is deleted, so a CloseLibrary call made meanwhile finds
    // nothing there and cannot disturb the loop or delete twice. The last one opened goes first.
    std::vector<LibraryDocument*> open;
    open.swap(Libraries());
    for (auto it = open.rbegin(); it != open.rend(); ++it)
        delete *it;
}

// The pointer is merely compared until it is found in the list, so one that is not there is
// ignored. It leaves the list before it is deleted, and searches made during the delete no longer
// meet it.
void CloseLibrary(LibraryDocument* library)
{
    auto& open = Libraries();
    const auto it = std::find(open.begin(), open.end(), library);
    if (it == open.end())
        return;
    open.erase(it);
    delete library;
}

// The first opened of that kind, or null when none is open.
LibraryDocument* ShownGallery(int galleryKind)
{
    for (LibraryDocument* open : Libraries())
        if (open->GalleryKind() == galleryKind)
            return open;
    return nullptr;
}

int OpenGalleryDocument(const File* galleryFile, int galleryKind)
{
    if (!galleryFile)
        return -1;
    char path[1024] = {};
    galleryFile->GetFullPath(path);
    // The document gets a File of its own with the same path, since it deletes its file; the
    // caller keeps galleryFile.
    auto* file = new File(kFileNamed, kLibraryFileType, kFileCreator, nullptr, nullptr);
    PathRecord record;
    record.Set(path);
    file->SetPathRecord(&record);
    return OpenAndKeep(new LibraryDocument(file, galleryKind));
}

// Moves the open galleries to another frame; null leaves them unlinked. Plain libraries are passed
// over.
void LinkGalleryFrames(FrameWindow* frame)
{
    for (LibraryDocument* open : Libraries())
        if (open->GalleryKind() == 2 || open->GalleryKind() == 3)
            open->LinkTo(frame);
}

// Finds the library by the window the pane stands in and focuses its grid. Without a match, or
// before the grid has a window, the focus stays where it is.
void GiveKeysToLibraryOf(const Pane* pane)
{
    if (pane == nullptr || pane->GetWindow() == nullptr)
        return;
    for (LibraryDocument* open : OpenLibraries())
        if (open->GetWindow() == pane->GetWindow() && open->Controller() != nullptr
            && open->Controller()->grid != nullptr && open->Controller()->grid->GetHWND() != nullptr) {
            SetFocus(open->Controller()->grid->GetHWND());
            return;
        }
}
