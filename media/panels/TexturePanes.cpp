// The Textures windoid each document frame keeps: made on demand with its tab strip, grid and
// swatch, told of new textures, taking dropped picture and WAD2 files, and the hooks that let the
// Window menu and the editors reach it.
#include "media/panels/TexturePanes.h"

#include "editors/DesignEditing.h"
#include "framework/DocumentFrame.h"
#include "framework/TabControl.h"
#include "framework/WindowMenu.h"
#include "model/Document.h"
#include "model/TextureStore.h"

#include <map>
#include <string>
#include <vector>

namespace {

// Keeps the window and three panes of a frame's windoid in one map record, keyed by the frame.
// ShowTexturesWindoid makes the record on the first show and binds the grid to the frame's
// document again on later ones, while the tab pane's destructor erases it. The lookups and the
// selection queries read that map and take a missing record to mean that there is no windoid.
// Textures arrive by two routes: AnnounceTexture hands a new one to the grids bound to its
// document, and TextureGridProc passes dropped files to the texture store. The pointers in a
// record are borrowed, so erasing it deletes no pane.
struct TexturesWindoid {
    Window* window = nullptr;
    TexturesTabPane* tabs = nullptr;
    TextureListPane* list = nullptr;
    TextureSwatchPane* swatch = nullptr;
};

std::map<FrameWindow*, TexturesWindoid>& TextureWindoids()
{
    // Built on the first call. Adding or erasing one frame's record leaves pointers to the others
    // valid, which lets WindoidOf return an address inside the map.
    static std::map<FrameWindow*, TexturesWindoid> windoids;
    return windoids;
}

// The tab pane's page brings the windoid up.
class TexturesTabClient : public TabbedWindoidClient {
public:
    explicit TexturesTabClient(FrameWindow* frame) : frame_(frame) {}
    int ShowWindoid(int kind, int how) override
    {
        return kind == '=' ? ShowTexturesWindoid(frame_, how) : 0;
    }
    void GetControlRect(RECT*, int, int) override {}

private:
    FrameWindow* frame_;
};

// The tab pane of one windoid, which forgets the windoid when its window goes.
class TexturesWindoidTabs : public TexturesTabPane {
public:
    explicit TexturesWindoidTabs(FrameWindow* frame) : frame_(frame), client_(frame)
    {
        InitTextures();
        SetClient(&client_);
    }
    // The record goes only if it still names this pane, so a later windoid of the same frame would
    // keep its own. The frame's panel pointer is likewise cleared only while it is this window.
    // The frame must still be alive here, since it is asked for its panel.
    ~TexturesWindoidTabs() override
    {
        auto it = TextureWindoids().find(frame_);
        if (it != TextureWindoids().end() && it->second.tabs == this) {
            if (frame_->GetTexturePanel() == it->second.window)
                frame_->SetTexturePanel(nullptr);
            TextureWindoids().erase(it);
        }
    }

private:
    FrameWindow* frame_;
    TexturesTabClient client_;
};

TexturesWindoid* WindoidOf(FrameWindow* frame)
{
    auto it = TextureWindoids().find(frame);
    return it != TextureWindoids().end() ? &it->second : nullptr;
}

// Picture and WAD2 files dropped on the grid are added to the document's textures as the texture
// store adds files (a WAD2 file asks which of its textures).
LRESULT CALLBACK TextureGridProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg != WM_DROPFILES)
        return Pane::Proc(hwnd, msg, wParam, lParam);
    auto drop = reinterpret_cast<HDROP>(wParam);
    TextureListPane* list = nullptr;
    // The window procedure gets only a handle, so the grid is found by comparing it with the
    // handle of each recorded list.
    for (auto& [frame, windoid] : TextureWindoids())
        if (windoid.list && windoid.list->GetHWND() == hwnd)
            list = windoid.list;
    std::vector<std::string> files;
    // The index 0xFFFFFFFF asks for the number of files instead of a name.
    const UINT count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        char path[MAX_PATH] = {};
        if (DragQueryFileA(drop, i, path, sizeof path) > 0)
            files.emplace_back(path);
    }
    // This frees the drop handle, so the names have to be copied into strings before it, and it
    // runs even when no grid was found.
    DragFinish(drop);
    DesignDocument* document = list ? list->GetDocument() : nullptr;
    if (!document || files.empty())
        return 0;
    // These pointers look into the strings of files, which must stay unchanged until
    // AddTextureFiles returns.
    std::vector<const char*> paths;
    for (const std::string& f : files)
        paths.push_back(f.c_str());
    // The count tells whether anything was added: 5 before and 7 after marks the document changed,
    // while 5 and 5, as when no file yields a texture, leaves it as it was.
    const int32_t before = document->textures.GetCount();
    AddTextureFiles(&document->textures, paths);
    if (document->textures.GetCount() != before)
        document->SetDirty(1);
    return 0;
}

void AcceptDrops(Pane* pane)
{
    if (!pane->GetHWND())
        return;
    // The former procedure is not kept, because TextureGridProc calls Pane::Proc by name for
    // everything but WM_DROPFILES. A pane with a procedure of its own would lose it here.
    SetWindowLongPtrA(pane->GetHWND(), GWLP_WNDPROC, (LONG_PTR)TextureGridProc);
    DragAcceptFiles(pane->GetHWND(), TRUE);
}

int TexturesWindoidMenuHook(FrameWindow* frame, int how)
{
    // With how 0 the hook only reports, giving 1 for a visible windoid and 0 for a hidden or
    // missing one, and makes nothing.
    if (how == 0) {
        Window* w = FindTexturesWindoid(frame);
        return w && w->IsVisible() ? 1 : 0;
    }
    return ShowTexturesWindoid(frame, how);
}

} // namespace

// The owner arrives as an untyped address, so the grid's document is converted to its Document
// base before the comparison, as a base can lie at another address than the whole object. Callers
// must therefore pass a pointer that was a Document*. The entry goes to every grid bound to that
// document, and panes without a window handle are not redrawn.
void AnnounceTexture(void* owner, TextureEntry* entry)
{
    for (auto& [frame, windoid] : TextureWindoids()) {
        TextureListPane* list = windoid.list;
        if (!list || !list->GetDocument()
            || static_cast<void*>(static_cast<Document*>(list->GetDocument())) != owner)
            continue;
        list->AddTexture(entry);
        if (list->GetHWND())
            list->Refresh(kDrawWhole);
        if (windoid.swatch && windoid.swatch->GetHWND())
            windoid.swatch->Refresh(kDrawWhole);
    }
}

// True with a null texture means the "no texture" cell is selected, while false means no cell is,
// or no grid shows the document, and leaves *texture untouched. The first matching windoid in the
// map decides.
bool ChosenTextureOf(DesignDocument* document, TextureEntry** texture)
{
    for (auto& [frame, windoid] : TextureWindoids())
        if (windoid.list && document && windoid.list->GetDocument() == document) {
            TextureRow* row = windoid.list->GetSelectedRow();
            if (!row)
                return false;
            *texture = row->GetTexture();
            return true;
        }
    return false;
}

// Null stands here for both no selection and the "no texture" cell; callers that must tell them
// apart use ChosenTextureOf.
TextureEntry* SelectedTextureOf(DesignDocument* document)
{
    TextureEntry* texture = nullptr;
    return ChosenTextureOf(document, &texture) ? texture : nullptr;
}

// ---- The windoid -------------------------------------------------------------------------------

TextureListPane* FindTextureList(FrameWindow* frame)
{
    TexturesWindoid* w = WindoidOf(frame);
    return w ? w->list : nullptr;
}

Window* FindTexturesWindoid(FrameWindow* frame)
{
    TexturesWindoid* w = WindoidOf(frame);
    return w ? w->window : nullptr;
}

int ShowTexturesWindoid(FrameWindow* frame, int how)
{
    // The document is looked for before how is read, so even a request to hide gives -1 when the
    // frame has none.
    DesignDocument* document = frame ? ExportableDocument(frame) : nullptr;
    if (!document)
        return -1;
    TexturesWindoid* existing = WindoidOf(frame);
    // Only 4 hides, and it never makes a windoid. Any other value goes on to show it.
    if (how == 4) {
        if (existing && existing->window->IsVisible())
            existing->window->Hide();
        return 0;
    }
    if (!existing) {
        RECT r;
        frame->GetTexturePanelRect(&r);
        const int w = r.right - r.left, h = r.bottom - r.top;
        auto* window = new Window();
        window->Create(&r, "Textures", w, h, w, h, 0, 0, kWindowTopLevel | kWindowNoFrame, 1);
        frame->AddWindow(window);
        // The frame's texture panel: what a design view's objects are dragged onto.
        frame->SetTexturePanel(window);
        TexturesWindoid made;
        made.window = window;
        made.tabs = new TexturesWindoidTabs(frame);
        // The list starts without a document; Rebind below supplies it, for a new windoid and an
        // old one alike.
        made.list = new TextureListPane(nullptr);
        made.list->SetFrame(frame);
        made.swatch = new TextureSwatchPane();
        // The map takes a copy of the record, and the tab pane's destructor looks for itself
        // there.
        TextureWindoids()[frame] = made;
        window->AddPane(made.tabs);
        window->AddPane(made.list);
        made.list->SetVScrollUnit(15);
        made.list->SetSwatchPane(made.swatch);
        made.swatch->BuildPopup(made.list, frame);
        window->AddPane(made.swatch);
        // AcceptDrops does nothing without a window handle, so it comes after the list is added to
        // the window.
        AcceptDrops(made.list);
        // The local record dies with this block, so the pointer is fetched again from the map's
        // copy.
        existing = WindoidOf(frame);
    }
    existing->list->Rebind(document);
    existing->window->KeepOnScreen();
    if (!existing->window->IsVisible())
        existing->window->Show();
    existing->list->AdjustToWindow();
    existing->list->Refresh(kDrawWhole);
    existing->swatch->Refresh(kDrawWhole);
    return 0;
}

void InstallTexturePanes() { TexturesWindoidHook = TexturesWindoidMenuHook; }

void RemoveTexturePanes()
{
    // The hook is cleared only while it is still this one, so one installed later by other code
    // survives.
    if (TexturesWindoidHook == TexturesWindoidMenuHook)
        TexturesWindoidHook = nullptr;
}
