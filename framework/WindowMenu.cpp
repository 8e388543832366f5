#include "framework/WindowMenu.h"

#include "framework/DocumentServices.h"
#include "framework/LayersWindoid.h"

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
    return df && df->GetDocument() ? df->GetFrontKind() : 'L';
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
}

int (*TexturesWindoidHook)(FrameWindow* frame, int how) = nullptr;

void WindowMenu::UpdateItems()
{
    FrameWindow* frame = GetOwner();
    const int c = CurrentKind(frame);
    Window* design = ChildWindow(frame, 'M');
    Window* walk = ChildWindow(frame, 'P');
    EnableItem(kDesign, c != 'L' && c != 'N');
    EnableItem(kWalk, c != 'L');
    int tiling = 0;
    if (c != 'L') {
        CheckItem(kDesign, design && design->IsVisible());
        CheckItem(kWalk, walk && walk->IsVisible());
        tiling = design || walk;
    }
    Window* tools = frame ? frame->GetToolWindoid() : nullptr;
    EnableItem(kTools, tools && c != 'P');
    CheckItem(kTools, tools && tools->IsVisible());
    // The design views are where the layers belong; until a document has one, its Layers
    // windoid is offered while the document itself is in front.
    const int layers = (c == 'M' || c == 'K') && ExportableDocument(frame) != nullptr;
    EnableItem(kLayers, layers);
    Window* windoid = FindLayersWindoid(frame);
    CheckItem(kLayers, windoid && windoid->IsVisible());
    EnableItem(kTileHorizontal, tiling);
    EnableItem(kTileVertical, tiling);
    EnableItem(kTextures, layers && TexturesWindoidHook);
    CheckItem(kTextures, TexturesWindoidHook && TexturesWindoidHook(frame, 0) == 1);
}

int WindowMenu::DoCommand(int item, int)
{
    FrameWindow* frame = GetOwner();
    switch (item) {
    case kDesign:
    case kWalk:
        if (Window* w = ChildWindow(frame, item == kDesign ? 'M' : 'P')) {
            if (w->IsVisible())
                w->Hide();
            else
                w->Show();
        } else if (item == kWalk) {
            // The current document's walk window is made the first time it is asked for.
            DocumentFrame* df = DocumentFrameOf(frame);
            if (FrameDocument* document = df ? df->GetDocument() : nullptr)
                document->OpenChildWindow('P');
        }
        return 1;
    case kTools:
        if (Window* tools = frame ? frame->GetToolWindoid() : nullptr) {
            if (tools->IsVisible())
                tools->Hide();
            else {
                tools->KeepOnScreen();
                tools->Show();
            }
        }
        return 1;
    case kLayers: {
        Window* windoid = FindLayersWindoid(frame);
        ShowLayersWindoid(frame, windoid && windoid->IsVisible() ? 4 : 3);
        return 1;
    }
    case kTileHorizontal:
    case kTileVertical:
        if (HWND client = frame ? frame->GetMDIClient() : nullptr)
            SendMessageA(client, WM_MDITILE,
                item == kTileHorizontal ? MDITILE_HORIZONTAL : MDITILE_VERTICAL, 0);
        return 1;
    case kTextures:
        if (TexturesWindoidHook)
            TexturesWindoidHook(frame, TexturesWindoidHook(frame, 0) == 1 ? 4 : 3);
        return 1;
    default:
        return 0;
    }
}
