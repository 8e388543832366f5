#include "editors/TumbleEditor.h"

#include <algorithm>
#include <vector>

#include "editors/DesignCanvas.h"
#include "editors/DesignEditing.h"
#include "editors/DesignWindow.h"
#include "editors/SliceList.h"
#include "editors/TumbleCanvas.h"
#include "editors/ToolWindoid.h"
#include "editors/ViewPane.h"
#include "editors/WindowBorrowing.h"
#include "framework/ColorPalette.h"
#include "editors/DocumentWindows.h"
#include "framework/DocumentFrames.h"
#include "framework/Framework.h"
#include "framework/LayersWindoid.h"
#include "model/ChangeGroup.h"
#include "model/DesignObject.h"
#include "model/Slice.h"
#include "model/World.h"
#include "model/DocumentEvents.h"

namespace {

// The object the next tumble editor is made for: the maker has only the document.
DesignObject* g_tumbleTarget = nullptr;

// Every tumble editor there is, for the model's notices that name no document.
std::vector<TumblePane*>& LiveTumbleEditors()
{
    static std::vector<TumblePane*> editors;
    return editors;
}

// The one selected object of the document's design view, else null.
DesignObject* TumbleSelectedObject(Document* document)
{
    auto* design = document != nullptr
        ? dynamic_cast<DesignWindowChild*>(document->FindChildWindow('M'))
        : nullptr;
    ViewPane* view = design != nullptr ? design->GetViewPane() : nullptr;
    auto* canvas = view != nullptr ? dynamic_cast<DesignCanvas*>(view->GetCanvas()) : nullptr;
    if (canvas == nullptr)
        return nullptr;
    const std::vector<DesignObject*> selected = SelectedObjects(canvas);
    return selected.size() == 1 ? selected.front() : nullptr;
}

bool TumbleInTree(const ModelObject* node, const ModelObject* wanted, int depth)
{
    if (node == nullptr || depth > 256)
        return false;
    if (node == wanted)
        return true;
    for (int32_t i = 0; i < node->CountMembers(); i++)
        if (TumbleInTree(node->GetMember(i), wanted, depth + 1))
            return true;
    return false;
}

ViewEntry* NewTumbleChild(Document* document, int32_t kind)
{
    if (kind != 'O' || document == nullptr)
        return nullptr;
    DesignObject* target
        = g_tumbleTarget != nullptr ? g_tumbleTarget : TumbleSelectedObject(document);
    // The tumble editor works on one object: without one there is nothing to show.
    if (target == nullptr)
        return nullptr;
    return new TumblePane(document, target);
}

} // namespace

void TumbleToolGroup::Init()
{
    ButtonPalette::Init(1);
    struct Tool {
        int id;
        const char* help;
    };
    static const Tool tools[] = {
        {kTumbleToolSelect,
            "Select Object Tool - The Select Object Tool is used to select and edit objects, "
            "surfaces, surface features or slices."},
        {kTumbleToolZoom,
            "The Zoom tool magnifies the Design View. (hold Ctrl to decrease magnification)"},
        {kTumbleToolMove,
            "Move View Tool - The Move View Tool is used to rotate (tumble) an object or "
            "directional light source in three dimensions in the Tumble Editor."},
        {kTumbleToolSlice,
            "Slice Tool - The Slice Tool adds a surface to an object by slicing off a piece of "
            "that object."},
        {kTumbleToolSurface,
            "The Surface Editor allows you to edit features on the object surface. "},
    };
    int i = 0;
    for (const Tool& t : tools) {
        if (AddButton(t.id) == 0)
            SetHelpText(i, t.help);
        i++;
    }
    previous_ = home_ = 2;
    SetSelected(2, 1);
}

TumblePane::TumblePane(Document* document, DesignObject* target)
    : document_(document), target_(target)
{
    LiveTumbleEditors().push_back(this);
    FrameWindow* frame = GetCurrentFrame();
    frame_ = frame;
    if (frame == nullptr)
        return;
    // The editor takes over the front design window; without one it makes nothing.
    window_ = CreateWindowByKind(document, kTumbleEditorKind);
    if (window_ == nullptr)
        return;

    // In the tool windoid: the way back, the tools, the opacity modifiers and the colour bar.
    // In the window: the canvas, and at its lower right the orientation cube over the axis
    // toggles, where no windoid stands.
    returnPane_ = new ReturnPalettePane(document, &link_, 54);
    returnPane_->SetLentWindow(window_);
    returnPane_->SetPlacement(nullptr, 5);
    tools_ = new TumbleToolGroup();
    tools_->Init();
    tools_->SetOwner(&link_);
    tools_->SetCellWidth(54);
    axes_ = new ToggleButtonGroup();
    axes_->Init();
    axes_->SetOwner(&link_);
    modifiers_ = new ModifierButtonGroup();
    modifiers_->Init();
    modifiers_->SetOwner(&link_);
    modifiers_->SetCellWidth(27);

    toolPane_ = new ToolPalettePane();
    toolPane_->SetPalette(tools_);
    toolPane_->SetPlacement(returnPane_, 2);
    modifierPane_ = new ToolPalettePane();
    modifierPane_->SetPalette(modifiers_);
    modifierPane_->SetPlacement(toolPane_, 2);
    axisPane_ = new ToolPalettePane();
    axisPane_->SetPalette(axes_);
    axisPane_->SetPlacement(nullptr, 7);
    cube_ = new TumblePreviewCanvas();
    cube_->SetTarget(this);
    canvas_ = new TumbleCanvas(this);
    colorBar_ = new ColorBar();
    colorBar_->SetPane(&link_);
    window_->AddPane(axisPane_);
    window_->AddPane(cube_);
    window_->AddPane(canvas_);
    window_->SetTitle("Tumble Editor");
    window_->Resized();
    ShowPalettes(0);

    // The Slices windoid under the tool windoid, else beside the editor's window: at its right
    // when there is room, else at its left.
    RECT w{};
    GetWindowRect(window_->GetHWND(), &w);
    const int screen = GetSystemMetrics(SM_CXSCREEN);
    RECT s{0, 0, 0, 0};
    if (Window* tools = StandingToolWindoid(frame); tools != nullptr) {
        RECT t;
        tools->GetScreenRect(&t);
        if (t.bottom + 240 <= GetSystemMetrics(SM_CYSCREEN))
            s = RECT{t.left, t.bottom + 4, t.left + 100, t.bottom + 234};
    }
    if (IsRectEmpty(&s)) {
        const int sx = w.right + 106 <= screen ? w.right + 6 : std::max<int>(0, w.left - 106);
        s = RECT{sx, w.top, sx + 100, w.top + 230};
    }
    slicesWindow_ = new Window;
    slicesWindow_->Create(&s, "Slices", 100, 120, 100, 32000, 100, 120,
        kWindowCaption | kWindowFloating | kWindowToolCaption, 1);
    if (slicesWindow_->GetHWND() == nullptr) {
        delete slicesWindow_;
        slicesWindow_ = nullptr;
    } else {
        frame->AddWindow(slicesWindow_);
        slices_ = new SliceListPane();
        slices_->SetOwner(this);
        slicesWindow_->AddPane(slices_);
        KeepWindoidOff(slicesWindow_, OwnControls());
    }
    SetTarget(target);
}

TumblePane::~TumblePane()
{
    std::vector<TumblePane*>& live = LiveTumbleEditors();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    // The window is borrowed: it and the panes in it are the lender's to dispose of.
    DestroySlicesWindoid();
}

bool TumblePane::SlicesWindoidStands() const
{
    if (slicesWindow_ == nullptr)
        return false;
    if (frame_ == nullptr)
        return true;
    const std::vector<Window*>& all = frame_->Windows();
    return std::find(all.begin(), all.end(), slicesWindow_) != all.end();
}

void TumblePane::DestroySlicesWindoid()
{
    if (slicesWindow_ == nullptr)
        return;
    const bool stands = SlicesWindoidStands();
    Window* w = slicesWindow_;
    slicesWindow_ = nullptr;
    slices_ = nullptr;
    if (stands)
        w->Destroy();
}

void TumblePane::WindowActivated(int active)
{
    active_ = active;
    if (active && window_ != nullptr && window_->IsVisible()) {
        ShowPalettes(1);
        // The design view's layer list has nothing for the editor.
        if (Window* layers = FindLayersWindoid(frame_); layers != nullptr && layers->IsVisible())
            layers->Hide();
    }
    if (window_ == nullptr || !SlicesWindoidStands())
        return;
    if (active && window_->IsVisible() && !slicesWindow_->IsVisible()) {
        // A hidden list drew nothing of what changed meanwhile: it is made again.
        FollowTarget();
        slicesWindow_->Show();
    }
    else if (!active && slicesWindow_->IsVisible())
        slicesWindow_->Hide();
}

void TumblePane::FollowTarget()
{
    if (canvas_ != nullptr && TargetAlive()) {
        canvas_->model->MarkForBuild();
        // Face ids past the object's faces now (a slice undone elsewhere) pick nothing.
        const int32_t faces = target_->CountSurfaces();
        auto& picked = canvas_->selectedFaces;
        picked.erase(std::remove_if(picked.begin(), picked.end(),
                         [faces](int32_t id) { return id < 0 || id >= faces; }),
            picked.end());
    }
    if (slices_ != nullptr) {
        const int row = TargetAlive() ? slices_->GetSelectedIndex() : -1;
        slices_->Rebuild();
        if (row >= 0 && row < slices_->GetRowCount())
            slices_->SelectRow(row);
        else if (canvas_ != nullptr)
            canvas_->sliceShown = 0;
        if (slices_->IsAttached())
            slices_->Refresh(1);
    }
    if (canvas_ != nullptr && canvas_->IsAttached())
        canvas_->Refresh(1);
}

void TumblePane::HandleEvent(int32_t kind, int32_t event)
{
    if (kind == kEventUpdate
        && (event == kCodeObjectSetting || event == kCodeGeometry || event == kCodeSlices)) {
        FollowTarget();
    } else if (kind == kEventUpdate && event == kCodeColor) {
        if (canvas_ != nullptr && canvas_->IsAttached()) {
            canvas_->model->MarkForBuild();
            canvas_->Refresh(1);
        }
    } else if (kind == kEventEdit && event == kCodeTexture) {
        // Only the window the user works in takes the double-clicked texture.
        if (active_ && window_ != nullptr && window_->IsVisible())
            Notify(static_cast<void*>(nullptr), kEventEdit, kCodeTexture, 0);
    } else if (kind == kEventRemove && event == kDocumentRead) {
        // Reading the document anew replaces every object: this one is gone.
        LetGoOfTarget();
    }
}

void TumblePane::LetGoOfTarget()
{
    target_ = nullptr;
    if (canvas_ != nullptr)
        canvas_->SetTarget(nullptr);
    if (slices_ != nullptr)
        slices_->SetObject(nullptr);
    if (window_ != nullptr && window_->GetHWND() != nullptr)
        PostMessageA(window_->GetHWND(), WM_CLOSE, 0, 0);
}

void TumblePane::ReleaseWindow()
{
    // The window's own panes are its lender's to dispose of; those in the tool windoid are the
    // editor's.
    DestroyToolPanes(frame_, {returnPane_, toolPane_, modifierPane_, colorBar_});
    if (Window* tools = StandingToolWindoid(frame_); tools != nullptr && tools->Panes().empty())
        tools->Hide();
    canvas_ = nullptr;
    cube_ = nullptr;
    colorBar_ = nullptr;
    returnPane_ = nullptr;
    toolPane_ = axisPane_ = modifierPane_ = nullptr;
    DestroySlicesWindoid();
}

RECT TumblePane::OwnControls() const
{
    RECT own{0, 0, 0, 0};
    for (Pane* p : {static_cast<Pane*>(cube_), static_cast<Pane*>(axisPane_)}) {
        if (p == nullptr || !p->IsAttached() || p->GetHWND() == nullptr)
            continue;
        RECT r;
        GetWindowRect(p->GetHWND(), &r);
        UnionRect(&own, &own, &r);
    }
    return own;
}

void TumblePane::OtherWindowClosing(void* window)
{
    KeepPanesFromClosingWindoid(window, StandingToolWindoid(frame_), {returnPane_, toolPane_, modifierPane_, colorBar_});
}

void TumblePane::ShowPalettes(int show)
{
    // The cube and the toggles stand over the canvas's corner: the canvas lies under its
    // siblings and leaves them their place when it draws.
    if (canvas_ != nullptr && canvas_->GetHWND() != nullptr) {
        HWND h = canvas_->GetHWND();
        SetWindowLongA(h, GWL_STYLE, GetWindowLongA(h, GWL_STYLE) | WS_CLIPSIBLINGS);
        SetWindowPos(h, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        for (Pane* p : {static_cast<Pane*>(cube_), static_cast<Pane*>(axisPane_)})
            if (p != nullptr && p->GetHWND() != nullptr)
                InvalidateRect(p->GetHWND(), nullptr, FALSE);
    }
    Window* tools = DocumentToolWindoid(frame_, window_);
    if (tools == nullptr)
        return;
    HoldInToolWindoid(tools, {returnPane_, toolPane_, modifierPane_, colorBar_});
    RECT bar{0, 0, 0, 0};
    if (colorBar_ != nullptr)
        colorBar_->GetBounds(&bar);
    FitWindoid(tools, kTumbleColumnWidth, bar.bottom > 0 ? bar.bottom : 200);
    KeepWindoidOff(tools, OwnControls());
    if (show && !tools->IsVisible())
        tools->Show();
    if (SlicesWindoidStands()) {
        KeepWindoidUnder(slicesWindow_, tools);
        KeepWindoidOff(slicesWindow_, OwnControls());
    }
}

void TumblePane::SetTitle(const char*)
{
    // Whatever the document calls it, the window is the "Tumble Editor".
    if (window_ != nullptr)
        window_->SetTitle("Tumble Editor");
}

void TumblePane::WindowShown()
{
    ShowPalettes(1);
    if (slicesWindow_ != nullptr)
        slicesWindow_->Show();
}

void TumblePane::ComingToFront() { WindowShown(); }

int TumblePane::HasSelection() const { return GetCurrentSlice() != nullptr ? 1 : 0; }

int TumblePane::CanAcceptClipboard() const { return ClipboardHoldsSlice(); }

void TumblePane::SetTarget(DesignObject* target)
{
    target_ = target;
    // Opening on an object starts a step of its own: Undo here never reaches an edit made
    // elsewhere before it.
    Undo_NewGroup(kChangeNone);
    if (canvas_ != nullptr)
        canvas_->SetTarget(target);
    if (slices_ != nullptr)
        slices_->SetObject(target);
    if (canvas_ != nullptr && cube_ != nullptr) {
        canvas_->trackball.Init();
        CanvasTurned();
    }
    // The bar starts at the object's own colour.
    if (colorBar_ != nullptr && target != nullptr) {
        const ModelColor c = target->GetColor(2);
        colorBar_->SetColor(RGB16{c.red, c.green, c.blue});
        if (colorBar_->IsAttached())
            colorBar_->Refresh(1);
    }
}

void TumblePane::ApplyBarColor()
{
    if (colorBar_ == nullptr || canvas_ == nullptr)
        return;
    const RGB16 c = colorBar_->GetColor();
    canvas_->SetFaceColor(ModelColor{c.red, c.green, c.blue});
}

Preferences* TumblePane::PaletteLink::OwnerPreferences()
{
    return editor_->document_ != nullptr ? editor_->document_->GetPreferences() : nullptr;
}

int TumblePane::TargetAlive()
{
    if (target_ == nullptr)
        return 0;
    const ModelObject* root
        = document_ != nullptr && document_->world != nullptr ? document_->world->root : nullptr;
    if (TumbleInTree(root, target_, 0))
        return 1;
    target_ = nullptr;
    if (slices_ != nullptr)
        slices_->SetObject(nullptr);
    return 0;
}

Slice* TumblePane::GetCurrentSlice() const
{
    return slices_ != nullptr ? slices_->GetSelectedSlice() : nullptr;
}

void TumblePane::SelectSlice(Slice* slice)
{
    if (slices_ == nullptr || canvas_ == nullptr || slice == nullptr)
        return;
    slices_->SelectSlice(slice);
    canvas_->ShowSlice(slice);
    canvas_->model->MarkForBuild();
    canvas_->Refresh(1);
    CanvasTurned();
}

void TumblePane::SlicesChanged(int select)
{
    if (slices_ == nullptr)
        return;
    slices_->Rebuild();
    if (select >= 0 && select < slices_->GetRowCount()) {
        slices_->SelectRow(select);
        if (canvas_ != nullptr)
            canvas_->ShowSlice(slices_->GetSelectedSlice());
    } else {
        slices_->ClearSelection();
        if (canvas_ != nullptr)
            canvas_->sliceShown = 0;
    }
    slices_->Refresh(1);
    if (canvas_ != nullptr)
        canvas_->Refresh(1);
    CanvasTurned();
}

void TumblePane::CanvasTurned()
{
    if (canvas_ == nullptr || cube_ == nullptr)
        return;
    cube_->SetMatrix(canvas_->trackball.matrix);
    cube_->Refresh(1);
}

void TumblePane::DoToolCommand(int toolId, int, int clicks)
{
    if (canvas_ == nullptr)
        return;
    switch (toolId) {
    case kTumbleToolSelect:
    case kTumbleToolZoom:
    case kTumbleToolMove:
    case kTumbleToolSlice:
    case kTumbleToolSurface:
        canvas_->SetTool(toolId);
        break;
    case 94:
    case 95:
    case 96:
        // A single click only chooses; a double click sets the opacity.
        if (clicks == 2)
            canvas_->DoCommand(toolId == 94 ? FourCC('T', 'P', 'A', 'R')
                    : toolId == 95          ? FourCC('T', 'L', 'U', 'C')
                                            : FourCC('O', 'P', 'A', 'K'),
                0);
        break;
    case kButtonReturn:
        // Back to the view the editor took the window from.
        if (returnPane_ != nullptr)
            returnPane_->Pressed();
        break;
    default:
        break;
    }
}

void TumblePane::Notify(Pane*, int kind, int code, int)
{
    // A row of the slice list was chosen.
    if (kind == kEventListCommand && slices_ != nullptr)
        SelectSlice(slices_->SliceAt(code));
}

void TumblePane::Notify(void*, int kind, int code, int)
{
    if (kind != kEventEdit || canvas_ == nullptr)
        return;
    if (code == kPreviewTurned && cube_ != nullptr) {
        // The cube was turned: the object follows, without its slice line.
        canvas_->SetMatrix(cube_->trackball.matrix);
        canvas_->sliceShown = 0;
        canvas_->Refresh(1);
    } else if (code == kCodeAxes && axes_ != nullptr) {
        canvas_->trackball.SetAxes(uint8_t(axes_->GetFlags()));
    } else if (code == kCodeColor) {
        ApplyBarColor();
    } else if (code == kCodeTexture && CurrentTextureHook != nullptr) {
        // The Textures windoid's current texture.
        canvas_->ApplyFaceTexture(CurrentTextureHook(dynamic_cast<DesignDocument*>(document_)));
    }
}

int TumblePane::GetControlRect(int id, RECT* rect)
{
    if (id == kTumblePartSlices && slicesWindow_ != nullptr
        && slicesWindow_->GetHWND() != nullptr) {
        GetClientRect(slicesWindow_->GetHWND(), rect);
        return 1;
    }
    if (id == kTumblePartColorBar) {
        // In the tool windoid, under the palettes.
        RECT above{0, 0, 0, 0};
        if (modifierPane_ != nullptr)
            modifierPane_->GetBounds(&above);
        *rect = RECT{0, above.bottom, kTumbleColumnWidth, above.bottom + 15};
        return 1;
    }
    if (window_ == nullptr || window_->GetHWND() == nullptr)
        return 0;
    RECT client{};
    GetClientRect(window_->GetHWND(), &client);
    if (id == kTumblePartCanvas) {
        *rect = client;
        return 1;
    }
    if (id == kTumblePartCube) {
        // A square standing on the axis toggles.
        RECT r{0, 0, 0, 0};
        if (axisPane_ != nullptr)
            axisPane_->GetBounds(&r);
        *rect = RECT{r.left, r.top - (r.right - r.left), r.right, r.top};
        return 1;
    }
    return 0;
}

void TumblePane::GetControlRect(RECT* rect, int, int id) { GetControlRect(id, rect); }

TumblePane* FindTumbleEditor(Document* document)
{
    return document != nullptr ? dynamic_cast<TumblePane*>(document->FindChildWindow('O'))
                               : nullptr;
}

Window* FindSlicesWindoid(Document* document)
{
    TumblePane* tumble = FindTumbleEditor(document);
    return tumble != nullptr && tumble->SlicesWindoidStands() ? tumble->GetSlicesWindoid() : nullptr;
}

TumblePane* OpenTumbleEditor(Document* document, DesignObject* target)
{
    if (document == nullptr)
        return nullptr;
    if (target == nullptr)
        target = TumbleSelectedObject(document);
    if (target == nullptr)
        return nullptr;
    if (TumblePane* open = FindTumbleEditor(document)) {
        if (open->GetTarget() != target)
            open->SetTarget(target);
        open->BringToFront();
        return open;
    }
    g_tumbleTarget = target;
    ViewEntry* child = document->CreateChildWindow(nullptr, 'O');
    g_tumbleTarget = nullptr;
    return dynamic_cast<TumblePane*>(child);
}

void TumbleEditorObjectRemoved(DesignObject* object)
{
    if (object == nullptr)
        return;
    for (TumblePane* editor : std::vector<TumblePane*>(LiveTumbleEditors()))
        if (editor->GetTarget() == object)
            editor->LetGoOfTarget();
}

void InstallTumbleEditor() { SetDocumentWindowFactory('O', NewTumbleChild); }
