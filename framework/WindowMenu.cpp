#include "framework/WindowMenu.h"

#include "framework/DocumentServices.h"
#include "framework/GallerySteps.h"
#include "framework/LayersWindoid.h"
#include "framework/WindowServices.h"
#include "platform/PortDrawing.h"

namespace {
DocumentFrame* DocumentFrameOf(FrameWindow* frame)
{
    return frame ? dynamic_cast<DocumentFrame*>(frame->GetTarget()) : nullptr;
}

Window* ChildWindow(FrameWindow* frame, int kind)
{
    DocumentFrame* df = DocumentFrameOf(frame);
    FrameDocument* document = df ? df->GetDocument() : nullptr;
    return document ? static_cast<Window*>(document->GetChildWindow(kind)) : nullptr;
}

int CurrentKind(FrameWindow* frame)
{
    DocumentFrame* df = DocumentFrameOf(frame);
    return df && df->GetDocument() ? df->GetFrontKind() : kNoDocumentKind;
}
} // namespace

WindowMenu::WindowMenu(FrameWindow* frame) : Menu("Window", frame)
{
    SetSortOrder(6);
    SetTitleMnemonic(0);
    Menu::Item(AppendItem("Design"))->letter = 'D';
    Menu::Item(AppendItem("Walk"))->letter = 'W';
    AppendItem("Tools");
    AppendItem("Layers");
    AppendSeparator();
    int n = AppendItem("Tile Horizontal");
    SetItemMnemonic(n, 5);
    Menu::Item(n)->letter = 'H';
    n = AppendItem("Tile Vertical");
    SetItemMnemonic(n, 5);
    Menu::Item(n)->letter = 'V';
    SetItemMnemonic(AppendItem("Textures"), 2);
    // Letters, not the leading digits: the numbered window list below owns the digits, and a
    // key two items share only selects among them, leaving the menu open.
    SetItemMnemonic(AppendItem("3-D Galleries"), 4);
    SetItemMnemonic(AppendItem("2-D Galleries"), 5);
}

int (*TexturesWindoidHook)(FrameWindow* frame, int how) = nullptr;

namespace {
constexpr int32_t kLayersShown = 0x80;

int32_t VisibleWindoids(FrameWindow* frame) { return Windowing().VisibleWindoids(frame); }
} // namespace

void KeepToolsOnScreen(Window* tools)
{
    if (!tools || !tools->GetHWND())
        return;
    RECT work, outer, inner;
    GetScreenWorkRect(&work);
    GetWindowRect(tools->GetHWND(), &outer);
    tools->GetClientScreenRect(&inner);
    const int w = inner.right - inner.left, h = inner.bottom - inner.top;
    const int d = inner.top - outer.top;
    RECT p = inner;
    bool moved = false;
    if (outer.left < work.left) {
        p.left = work.left + 5;
        moved = true;
    } else if (outer.right > work.right) {
        p.left = work.right - (w + 5);
        moved = true;
    }
    if (outer.top < work.top) {
        p.top = work.top + d + 5;
        moved = true;
    } else if (outer.bottom > work.bottom) {
        p.top = work.bottom - (h - 4 + 5);
        moved = true;
    }
    if (!moved)
        return;
    // The windoid keeps its size: only its place comes back.
    p.right = p.left + w;
    p.bottom = p.top + h;
    tools->PlaceClientAt(p);
}

void WindowMenu::UpdateItems()
{
    FrameWindow* frame = GetOwner();
    const int c = CurrentKind(frame);
    Window* design = ChildWindow(frame, kDesignViewKind);
    Window* walk = ChildWindow(frame, kWalkWindowKind);
    EnableItem(kDesign, c != kNoDocumentKind && c != kSurfaceEditorKind);
    EnableItem(kWalk, c != kNoDocumentKind);
    int tiling = 0;
    if (c != kNoDocumentKind) {
        CheckItem(kDesign, design && design->IsVisible());
        CheckItem(kWalk, walk && walk->IsVisible());
        tiling = design || walk;
    }
    Window* tools = frame ? frame->GetToolWindoid() : nullptr;
    EnableItem(kTools, tools && c != kWalkWindowKind);
    CheckItem(kTools, tools && tools->IsVisible());
    // The layers belong to the design views: only one of them in front offers the windoid.
    const int exportable = ExportableDocument(frame) != nullptr;
    EnableItem(kLayers, c == kDesignViewKind && exportable);
    CheckItem(kLayers, (VisibleWindoids(frame) & kLayersShown) != 0);
    EnableItem(kTileHorizontal, tiling);
    EnableItem(kTileVertical, tiling);
    // Textures are offered with the document itself in front (before it has a design view), in
    // the design views, in the editors lent a design view's window, and in the walk view (a
    // click in texture mode or a drop).
    const int textures = c == kDesignViewKind || c == kNoViewKind || c == kSurfaceEditorKind
        || c == kTumbleEditorKind || c == kLightingWindowKind || c == kWalkWindowKind;
    EnableItem(kTextures, textures && exportable && TexturesWindoidHook);
    CheckItem(kTextures, TexturesWindoidHook && TexturesWindoidHook(frame, 0) == 1);
    EnableItem(k3DGalleries, GalleryCommandHook != nullptr);
    EnableItem(k2DGalleries, GalleryCommandHook != nullptr);
    UpdateWindowList();
}

int WindowMenu::FirstListedItem() const
{
    return ItemCount() - (int)listed_.size() + 1;
}

void WindowMenu::UpdateWindowList()
{
    FrameWindow* frame = GetOwner();
    std::vector<HWND> windows;
    std::vector<std::string> titles;
    if (frame)
        for (Window* w : frame->Windows()) {
            if (w->IsWindoid() || !w->GetHWND() || !w->IsVisible())
                continue;
            char text[64] = {};
            GetWindowTextA(w->GetHWND(), text, sizeof text);
            windows.push_back(w->GetHWND());
            titles.push_back(text);
        }
    if (windows != listed_ || titles != titles_) {
        HMENU popup = IsBuilt() ? GetPopup() : nullptr;
        // The old list and its separator go, from the end.
        const int old = listed_.empty() ? 0 : (int)listed_.size() + 1;
        for (int i = 0; i < old; ++i) {
            const int n = ItemCount();
            if (popup)
                RemoveMenu(popup, (UINT)ItemPosition(n - 1), MF_BYPOSITION);
            DeleteItem(n);
        }
        listed_ = windows;
        titles_ = titles;
        if (!listed_.empty()) {
            AppendSeparator();
            if (popup)
                AppendMenuA(popup, MF_SEPARATOR, 0, nullptr);
            for (size_t i = 0; i < titles_.size(); ++i) {
                // Numbered as the system numbers its window lists: the digit is the key.
                const std::string text = i < 9 ? std::to_string(i + 1) + " " + titles_[i] : titles_[i];
                const int n = AppendItem(text.c_str());
                SetItemMnemonic(n, i < 9 ? 0 : -1);
                if (popup) {
                    char caption[160];
                    ItemText(caption, n);
                    AppendMenuA(popup, MF_STRING, (UINT_PTR)CommandId(n), caption);
                }
            }
        }
    }
    Window* active = frame ? GetActiveWindowObject(frame) : nullptr;
    const int first = FirstListedItem();
    for (size_t i = 0; i < listed_.size(); ++i)
        CheckItem(first + (int)i, active && active->GetHWND() == listed_[i]);
}

int WindowMenu::DoCommand(int item, int)
{
    FrameWindow* frame = GetOwner();
    switch (item) {
    case kDesign:
    case kWalk:
        if (Window* w = ChildWindow(frame, item == kDesign ? kDesignViewKind : kWalkWindowKind)) {
            if (w->IsVisible() && IsIconic(w->GetHWND())) {
                // A minimised window is asked for back, not hidden.
                SendMessageA(w->GetHWND(), WM_SYSCOMMAND, SC_RESTORE, 0);
                w->BringToFront();
            } else if (w->IsVisible()) {
                w->Hide();
            } else {
                w->Show();
            }
        } else if (DocumentFrame* df = DocumentFrameOf(frame)) {
            // A document whose design window was closed gets it back; the walk window is made
            // the first time it is asked for.
            if (item == kDesign)
                df->OpenChildWindow(kDesignViewKind);
            else if (FrameDocument* document = df->GetDocument())
                document->OpenChildWindow(kWalkWindowKind);
        }
        return 1;
    case kTools:
        if (Window* tools = frame ? frame->GetToolWindoid() : nullptr) {
            if (tools->IsVisible())
                tools->Hide();
            else {
                KeepToolsOnScreen(tools);
                tools->Show();
            }
        }
        return 1;
    case kLayers:
        ShowLayersWindoid(frame, (VisibleWindoids(frame) & kLayersShown) != 0 ? 4 : 3);
        return 1;
    case kTileHorizontal:
    case kTileVertical:
        if (HWND client = frame ? frame->GetMDIClient() : nullptr)
            SendMessageA(client, WM_MDITILE,
                item == kTileHorizontal ? MDITILE_HORIZONTAL : MDITILE_VERTICAL, 0);
        return 1;
    case k3DGalleries:
    case k2DGalleries:
        PostFrameCommand(item == k3DGalleries ? kCommandShow3DGallery : kCommandShow2DGallery);
        return 1;
    case kTextures:
        if (TexturesWindoidHook)
            TexturesWindoidHook(frame, TexturesWindoidHook(frame, 0) == 1 ? 4 : 3);
        return 1;
    default:
        break;
    }
    // A listed window comes to the front, when it is still there.
    const int index = item - FirstListedItem();
    if (!frame || listed_.empty() || index < 0 || index >= (int)listed_.size())
        return 0;
    for (Window* w : frame->Windows())
        if (w->GetHWND() == listed_[(size_t)index]) {
            // A minimised window chosen from the list is asked for back, as the system's own
            // window list does.
            if (IsIconic(w->GetHWND()))
                SendMessageA(w->GetHWND(), WM_SYSCOMMAND, SC_RESTORE, 0);
            w->BringToFront();
            return 1;
        }
    return 1;
}
