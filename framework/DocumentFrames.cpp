/*
 * Finds things by walking from a frame to its document and on to the document's child windows, and
 * keeps the table of makers for those windows. A step that fails on the way ends in null or 0, so
 * frames without a document can be passed in. A file is matched first by path, then by its
 * identity on disk. The window placements reach the current frame through a hook that
 * InstallFrameWindowEnvironment sets.
 */
#include "framework/DocumentFrames.h"

#include <sys/stat.h>

#include <map>

#include "framework/DocumentServices.h"
#include "framework/Framework.h"
#include "platform/File.h"
#include "platform/Path.h"
#include "platform/WindowPlacement.h"


namespace {

std::map<int32_t, DocumentWindowFactory>& Factories()
{
    // Built on the first call, so a maker can be registered while other globals are still being
    // constructed.
    static std::map<int32_t, DocumentWindowFactory> table;
    return table;
}

// The same file on disk: paths that name it differently (links, "..") still match.
bool SameFileOnDisk(const char* a, const char* b)
{
    char na[1024], nb[1024];
    ResolveNativePath(a, na, sizeof na);
    ResolveNativePath(b, nb, sizeof nb);
    struct stat sa {}, sb {};
    // A failed stat, as for a file not yet written, means no match; then only the path comparison
    // in IsShowingFile can find it.
    return ::stat(na, &sa) == 0 && ::stat(nb, &sb) == 0 && sa.st_dev == sb.st_dev
        && sa.st_ino == sb.st_ino;
}

} // namespace

void SetDocumentWindowFactory(int32_t kind, DocumentWindowFactory factory)
{
    if (factory)
        Factories()[kind] = factory;
    else
        Factories().erase(kind);
}

DocumentWindowFactory GetDocumentWindowFactory(int32_t kind)
{
    // find, not [], so that asking for an unregistered kind leaves no null entry behind.
    auto at = Factories().find(kind);
    return at != Factories().end() ? at->second : nullptr;
}

int IsShowingFile(const DocumentFrame* frame, const File* file)
{
    if (!frame || !file || frame->IsUntitled() || !frame->GetFile())
        return 0;
    char mine[1024] = {}, theirs[1024] = {};
    if (frame->GetFile()->GetFullPath(mine) != 0 || file->GetFullPath(theirs) != 0)
        return 0;
    return file->MatchesPath(mine) || SameFileOnDisk(mine, theirs) ? 1 : 0;
}

FrameWindow* FindFrameForFile(FrameWindow* except, const File* file)
{
    for (FrameWindow* frame : FrameList()) {
        if (frame == except || !frame->IsDocumentFrame())
            continue;
        if (IsShowingFile(dynamic_cast<DocumentFrame*>(frame), file))
            return frame;
    }
    return nullptr;
}

Window* GetDesignWindow(FrameWindow* frame)
{
    auto* documentFrame = frame ? dynamic_cast<DocumentFrame*>(frame->GetTarget()) : nullptr;
    FrameDocument* document = documentFrame ? documentFrame->GetDocument() : nullptr;
    // The cast from void* adjusts nothing, so the document must hand out pointers that began as
    // Window*.
    return document ? static_cast<Window*>(document->GetChildWindow(kDesignViewKind)) : nullptr;
}

void BringFrameToFront(FrameWindow* frame)
{
    if (!frame)
        return;
    if (frame->GetHWND())
        BringWindowToTop(frame->GetHWND());
    auto* documentFrame = dynamic_cast<DocumentFrame*>(frame);
    FrameDocument* document = documentFrame ? documentFrame->GetDocument() : nullptr;
    Window* front = nullptr;
    if (document) {
        // The current view's window comes first; with no current view, or when its window is not
        // there, the design window stands in, and if that is missing too, one is opened below.
        const int32_t kind = document->CurrentViewKind();
        if (kind != kNoViewKind)
            front = static_cast<Window*>(document->GetChildWindow(kind));
        if (!front)
            front = static_cast<Window*>(document->GetChildWindow(kDesignViewKind));
    }
    if (front)
        front->BringToFront();
    else if (documentFrame && document)
        documentFrame->OpenChildWindow(kDesignViewKind);
}

namespace {

// The current frame as the window placements see it: its content, its info line and whether the
// front frame's tool palette floats.
void FrameWindowEnvironment(WindowEnvironment* environment)
{
    // Without a frame window the environment keeps the values the caller gave it.
    FrameWindow* frame = GetCurrentFrame();
    if (!frame || !frame->GetHWND())
        return;
    environment->hasFrame = 1;
    frame->GetContentRect(&environment->content);
    RECT line{};
    frame->GetInfoLineRect(&line);
    environment->infoLineHeight = line.bottom - line.top;
    FrameWindow* front = FrontDocumentWindow();
    environment->toolStripFloats = front && front->GetToolStripMode() == 3 ? 1 : 0;
}

} // namespace

void InstallFrameWindowEnvironment() { WindowEnvironmentHook = FrameWindowEnvironment; }
