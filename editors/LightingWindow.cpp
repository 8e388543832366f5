#include "editors/LightingWindow.h"

#include <algorithm>
#include <utility>

#include "editors/DesignCanvas.h"
#include "editors/LightListPane.h"
#include "editors/LightPreviewCanvas.h"
#include "editors/LightSubjectButton.h"
#include "editors/ToolWindoid.h"
#include "editors/ViewPane.h"
#include "editors/WindowBorrowing.h"
#include "framework/ColorPalette.h"
#include "framework/Controller.h"
#include "framework/ClipboardStream.h"
#include "framework/Dialogs.h"
#include "editors/DocumentWindows.h"
#include "framework/DocumentFrames.h"
#include "framework/Framework.h"
#include "model/ChangeGroup.h"
#include "model/ModelObject.h"
#include "model/World.h"
#include "platform/ChunkStream.h"
#include "platform/DynArray.h"
#include "platform/Light.h"
#include "platform/LightList.h"
#include "platform/PortDrawing.h"
#include "model/DocumentEvents.h"
#include "model/EditingServices.h"

namespace {

// The parts of the tool windoid's column, in their order there.
enum : int32_t {
    kLightingPartReturn = 1,
    kLightingPartSubject,
    kLightingPartColours,
    kLightingPartList,
};

// The one step "Apply Changes" makes: the object's own light list and the one held here change
// places, so that performing it again (after its inversion) undoes it.
class LightListSwap : public ChangeRecord {
public:
    LightListSwap(ModelObject* target, LightList* list) : target_(target), held_(list) {}
    int Apply() override
    {
        if (target_ == nullptr)
            return -1;
        std::swap(target_->lights, held_);
        target_->RelightTree();
        target_->PropagateColor();
        return 0;
    }
    void Destroy() override
    {
        if (held_ != nullptr)
            held_->DeleteAll();
        held_ = nullptr;
        delete this;
    }
    ChangeRecord* Clone() const override { return nullptr; }

private:
    ModelObject* target_;
    LightList* held_;
};

// Lights whose windows are being made take their object from here: the window maker has only
// the document.
ModelObject* g_lightingTarget = nullptr;

ModelObject* LightingRoot(Document* document)
{
    return document != nullptr && document->world != nullptr ? document->world->root : nullptr;
}

ViewEntry* NewLightingChild(Document* document, int32_t kind)
{
    if (kind != kLightingWindowKind || document == nullptr)
        return nullptr;
    ModelObject* target = g_lightingTarget != nullptr ? g_lightingTarget : LightingRoot(document);
    return new LightingPane(document, target);
}

} // namespace

LightingPane::LightingPane(Document* document, ModelObject* target)
    : PaneWindowEntry(document, kLightingWindowKind), target_(target)
{
    if (frame_ == nullptr)
        return;
    // The window is borrowed from the front design or tumble window; without one there is none.
    window_ = CreateWindowByKind(document, kLightingWindowKind);
    if (window_ == nullptr)
        return;
    // In the tool windoid: the way back to the editor it came from, the "Subject" button, the
    // colour bar and the light list; in the window, the preview with the axis toggles at its
    // lower right, where no windoid stands.
    returnPane_ = new ReturnPalettePane(document, &link_, 54);
    returnPane_->SetLentWindow(window_);
    returnPane_->SetPlacement(nullptr, 5);
    subject_ = new SubjectButtonPane(this);
    colorBar_ = new ColorBar();
    colorBar_->SetPane(&link_);
    list_ = new LightListPane();
    list_->SetOwner(this);
    axes_ = new ToggleButtonGroup();
    axes_->Init();
    axes_->SetOwner(&link_);
    axisPane_ = new ToolPalettePane();
    axisPane_->SetPalette(axes_);
    axisPane_->SetPlacement(nullptr, 7);
    canvas_ = new LightPreviewCanvas(this);
    components_ = {{kLightingPartReturn, returnPane_}, {kLightingPartSubject, subject_},
        {kLightingPartColours, colorBar_}, {kLightingPartList, list_}};
    window_->AddPane(axisPane_);
    window_->AddPane(canvas_);
    window_->SetTitle("Light");
    window_->Resized();
    ShowPalettes(0);
    Load();
    changed_ = 0;
}

LightingPane::~LightingPane()
{
    // The window is borrowed: it and the panes in it are the lender's to dispose of.
    AskToApply();
}

void LightingPane::ReleaseWindow()
{
    AskToApply();
    // The window's own panes are its lender's to dispose of; those in the tool windoid are the
    // pane's.
    DestroyToolPanes();
    canvas_ = nullptr;
    list_ = nullptr;
    subject_ = nullptr;
    colorBar_ = nullptr;
    returnPane_ = nullptr;
    axisPane_ = nullptr;
}

bool LightingPane::PaletteColumn(RECT* out) const
{
    *out = RECT{0, 0, kLightingListWidth, kLightingToolsHeight};
    return true;
}

RECT LightingPane::OwnControls() const
{
    if (window_ == nullptr || axisPane_ == nullptr || !axisPane_->IsAttached())
        return RECT{0, 0, 0, 0};
    RECT toggles;
    axisPane_->GetBounds(&toggles);
    POINT corner{toggles.left, toggles.top};
    ClientToScreen(window_->GetHWND(), &corner);
    OffsetRect(&toggles, corner.x - toggles.left, corner.y - toggles.top);
    return toggles;
}

void LightingPane::ShowPalettes(int show)
{
    Window* tools = ToolWindoid();
    if (tools == nullptr)
        return;
    HoldInToolWindoid(tools, ToolPanes());
    FitToolWindoid();
    if (show && !tools->IsVisible())
        tools->Show();
}

void LightingPane::WindowShown() { ShowPalettes(1); }

void LightingPane::WindowActivated(int active)
{
    if (active && window_ != nullptr && window_->IsVisible())
        ShowPalettes(1);
}

void LightingPane::AskToApply()
{
    if (!changed_ || canvas_ == nullptr)
        return;
    changed_ = 0;
    if (AskYesNo("Apply changes to Lighting Model?", "Cancel", "Apply", 0) == 1)
        Apply();
}

int LightingPane::HasSelection() const
{
    return canvas_ != nullptr && canvas_->SelectedLight() != nullptr ? 1 : 0;
}

int LightingPane::CanAcceptClipboard() const
{
    ChunkStream* clipboard = GetClipboardStream();
    int32_t size = 0;
    if (clipboard == nullptr || clipboard->GetSize(&size) != 0 || size < 4)
        return 0;
    // Only a record of lights: its check word leads.
    uint8_t* bytes = static_cast<uint8_t*>(clipboard->GetBuffer() != nullptr
            ? clipboard->GetBuffer()->Lock()
            : nullptr);
    if (bytes == nullptr)
        return 0;
    const uint32_t word = (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16)
        | (uint32_t(bytes[2]) << 8) | bytes[3];
    clipboard->GetBuffer()->Unlock();
    return word == uint32_t(kLightClipboardWord) ? 1 : 0;
}

int LightingPane::GetControlRect(int id, RECT* rect)
{
    if (window_ == nullptr || window_->GetHWND() == nullptr)
        return 0;
    RECT client{};
    GetClientRect(window_->GetHWND(), &client);
    // In the tool windoid, one under another: the way back, "Subject" (20 pixels), the colour
    // bar (15 pixels), the light list (the rest).
    RECT tools{0, 0, kLightingListWidth, kLightingToolsHeight};
    if (Window* w = list_ != nullptr ? list_->GetWindow() : nullptr; w != nullptr && w->GetHWND())
        GetClientRect(w->GetHWND(), &tools);
    if (id == SubjectButtonPane::kId) {
        RECT above{0, 0, 0, 0};
        if (returnPane_ != nullptr && returnPane_->GetPalette() != nullptr)
            returnPane_->GetPalette()->GetBounds(&above);
        *rect = RECT{0, above.bottom, tools.right, above.bottom + 20};
        return 1;
    }
    if (id == kLayoutColourBar) {
        RECT above{0, 0, 0, 0};
        if (subject_ != nullptr)
            subject_->GetBounds(&above);
        *rect = RECT{0, above.bottom, tools.right, above.bottom + 15};
        return 1;
    }
    if (id == 10) {
        RECT above{0, 0, 0, 0};
        if (colorBar_ != nullptr)
            colorBar_->GetBounds(&above);
        *rect = RECT{0, above.bottom, tools.right, tools.bottom};
        return 1;
    }
    if (id == kLightingCanvasId) {
        // Above the row of the axis toggles.
        RECT toggles{0, 0, 0, 0};
        if (axes_ != nullptr)
            axes_->GetBounds(&toggles);
        *rect = client;
        rect->bottom = std::max<LONG>(client.top, client.bottom - (toggles.bottom - toggles.top));
        return 1;
    }
    return 0;
}

void LightingPane::DoToolCommand(int toolId)
{
    // Back to the view the window was borrowed from.
    if (toolId == kButtonReturn && returnPane_ != nullptr)
        returnPane_->Pressed();
}

void LightingPane::Redraw()
{
    if (list_ != nullptr)
        list_->Refresh(kDrawWhole);
    if (canvas_ != nullptr)
        canvas_->Refresh(kDrawWhole);
}

void LightingPane::Load()
{
    if (canvas_ == nullptr || list_ == nullptr)
        return;
    canvas_->ForgetLightList();
    canvas_->SelectLight(nullptr);
    LightList* working = canvas_->EnsureLightList(target_);
    list_->ForgetLights();
    list_->SetLights(working);
    if (subject_ != nullptr)
        subject_->SetPressed(1);
    // The bar shows the subject's colour.
    if (colorBar_ != nullptr && canvas_->Subject() != nullptr) {
        const ModelColor c = canvas_->Subject()->GetColor(2);
        colorBar_->SetColor(RGB16{c.red, c.green, c.blue});
        if (colorBar_->IsAttached())
            colorBar_->Refresh(kDrawWhole);
    }
    Redraw();
}

void LightingPane::Apply()
{
    LightList* working = canvas_ != nullptr ? canvas_->WorkingLights() : nullptr;
    if (target_ == nullptr || working == nullptr)
        return;
    LightList* copy = LightList::Create();
    if (copy == nullptr)
        return;
    working->CopyTo(copy);
    ChangeGroup* group = Undo_NewGroup(kChangeModel);
    DynArray* records = group != nullptr ? group->AddTarget(target_, nullptr, kChangeModel) : nullptr;
    ChangeRecord* record = records != nullptr ? new LightListSwap(target_, copy) : nullptr;
    if (record == nullptr || records->Append(&record) < 0) {
        if (record != nullptr)
            record->Destroy();
        else
            copy->DeleteAll();
        Undo_NewGroup(kChangeNone);
        return;
    }
    group->SetName("Lighting");
    group->Apply();
    Editing().UndoChanged(group);
    if (document_ != nullptr)
        document_->SetDirty(1);
    InvalidateDesignCanvases();
}

void LightingPane::Revert()
{
    Load();
    changed_ = 0;
}

void LightingPane::NewLight()
{
    if (list_ == nullptr)
        return;
    list_->NewLight();
    changed_ = 1;
    Redraw();
}

void LightingPane::DeleteLight()
{
    if (list_ == nullptr || list_->SelectedLight() == nullptr)
        return;
    list_->DeleteLight();
    changed_ = 1;
    Redraw();
}

int LightingPane::EditCommand(int32_t code)
{
    switch (code) {
    case kCommandCopy:
    case kCommandCut:
    case kCommandPaste:
    case kCommandDuplicate:
    case kCommandDelete:
        return list_ != nullptr ? list_->DoCommand(code, 0) : 0;
    default:
        return 0;
    }
}

void LightingPane::Notify(Pane*, int eventKind, int code, int)
{
    if (canvas_ == nullptr || list_ == nullptr)
        return;
    if (eventKind == kEventListCommand) {
        // -1: the "Subject" button: no light stays selected in the list.
        if (code == -1 && list_->GetSelectedIndex() >= 0) {
            if (ListItem* row = list_->GetSelectedItem())
                row->selected = 0;
            list_->SelectItem(-1);
            list_->Refresh(kDrawWhole);
        }
        canvas_->SelectLight(code >= 0 ? list_->SelectedLight() : nullptr);
        if (subject_ != nullptr)
            subject_->SetPressed(canvas_->SelectedLight() == nullptr);
        return;
    }
    if (eventKind != kEventEdit)
        return;
    if (code == kCodeAxes) {
        // The axis toggles: the turns both trackballs may make.
        if (axes_ != nullptr)
            canvas_->SetAxes(uint8_t(axes_->GetFlags()));
        return;
    }
    if (code == kCodeColor) {
        // A colour for the subject from the colour bar: the subject is selected and shown in it.
        if (ListItem* row = list_->GetSelectedItem())
            row->selected = 0;
        list_->SelectItem(-1);
        if (subject_ != nullptr)
            subject_->SetPressed(1);
        if (colorBar_ != nullptr && canvas_->Subject() != nullptr) {
            const RGB16 c = colorBar_->GetColor();
            canvas_->Subject()->SetColor(ModelColor{c.red, c.green, c.blue}, 0xFFFF, 1);
        }
        canvas_->SelectLight(nullptr);
        Redraw();
        return;
    }
    if (code == kLightingPasted || code == kLightingTurnedToFace) {
        // Pasted lights, and the subject turned to a face, apply at once.
        Apply();
        changed_ = 1;
    } else {
        changed_ = 1;
    }
    canvas_->SelectLight(list_->SelectedLight());
    Redraw();
}

void LightingPane::SetTarget(ModelObject* target)
{
    if (target == nullptr)
        target = LightingRoot(document_);
    if (target == target_)
        return;
    AskToApply();
    target_ = target;
    Load();
    changed_ = 0;
}

LightingPane* FindLightingWindow(Document* document)
{
    return document != nullptr
        ? dynamic_cast<LightingPane*>(document->FindChildWindow(kLightingWindowKind))
        : nullptr;
}

LightingPane* OpenLightingWindow(Document* document, ModelObject* target)
{
    if (document == nullptr)
        return nullptr;
    if (LightingPane* open = FindLightingWindow(document)) {
        open->SetTarget(target);
        open->BringToFront();
        return open;
    }
    g_lightingTarget = target;
    ViewEntry* child = document->CreateChildWindow(nullptr, kLightingWindowKind);
    g_lightingTarget = nullptr;
    return dynamic_cast<LightingPane*>(child);
}

void InstallLightingWindow() { SetDocumentWindowFactory(kLightingWindowKind, NewLightingChild); }
