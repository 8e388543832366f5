#include "framework/LayersWindoid.h"

#include "model/Document.h"
#include "platform/DynArray.h"
#include "platform/PortDrawing.h"

#include <map>
#include <memory>

namespace {
class LayersWindoidPane;
std::map<FrameWindow*, LayersWindoidPane*>& Windoids()
{
    static std::map<FrameWindow*, LayersWindoidPane*> windoids;
    return windoids;
}

// The owner of a windoid's list: it carries out the layer actions on the frame's document
// (whichever document the frame holds now) and marks it changed.
class DocumentLayerOwner : public LayerOwner {
public:
    DocumentLayerOwner(FrameWindow* frame, LayerListPane* list) : frame_(frame), list_(list) {}
    DesignDocument* Document() const { return ExportableDocument(frame_); }
    void Notify(Pane*, int kind, int code, int) override
    {
        DesignDocument* document = Document();
        if (kind == kEventAdd && code == kCodeLayers) {
            if (list_->NewLayer() && document)
                document->SetDirty(1);
        } else if (kind == kEventRemove && code == kCodeLayers) {
            if (Layer* layer = list_->GetCurrentLayer())
                OnLayerAction(layer, 4, 0);
        } else if (document
            && (code == kCodeLayers || code == kCodeGeometry || code == kCodeApply)) {
            // Names, colours and flags are stored with the document.
            document->SetDirty(1);
            // A colour or a flag changes how the layer's objects look in every view.
            if (kind == kEventRedraw && code == kCodeGeometry)
                document->HandleEvent(kEventRedraw, kCodeGeometry);
        }
        KeepInFront();
        list_->Refresh(kDrawWhole);
    }
    int OnLayerAction(Layer* layer, int action, int code) override
    {
        LayerActionTarget target;
        target.document = Document();
        target.list = list_;
        const int answer = ::OnLayerAction(target, layer, action, code);
        KeepInFront();
        return answer;
    }
    // When a question or the colour dialog closes, the frame or the windoid comes forward: the
    // frame takes the keys again and the windoid goes back above it.
    void KeepInFront()
    {
        Window* window = list_->GetWindow();
        if (!window || !window->IsVisible())
            return;
        if (GetActiveWindow() == window->GetHWND() && GetFrameHWND())
            SetActiveWindow(GetFrameHWND());
        SetWindowPos(window->GetHWND(), HWND_TOP, 0, 0, 0, 0,
            SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }

private:
    FrameWindow* frame_;
    LayerListPane* list_;
};

// The windoid's list follows the document the frame holds: a document read again in place
// brings a new layer list.
class LayersWindoidPane : public LayerListPane {
public:
    explicit LayersWindoidPane(FrameWindow* frame) : frame_(frame), owner_(frame, this)
    {
        Rebind();
    }
    ~LayersWindoidPane() override
    {
        auto it = Windoids().find(frame_);
        if (it != Windoids().end() && it->second == this)
            Windoids().erase(it);
    }
    void Rebind()
    {
        DesignDocument* document = ExportableDocument(frame_);
        TakeLayers(document ? document->layers : nullptr);
        SetOwner(&owner_);
    }
    void Draw(int kind, int h, int v) override
    {
        Rebind();
        LayerListPane::Draw(kind, h, v);
    }
    void MouseDown(int x, int y, int flags) override
    {
        Rebind();
        LayerListPane::MouseDown(x, y, flags);
    }
    void MouseUp(int x, int y, int flags) override
    {
        Rebind();
        LayerListPane::MouseUp(x, y, flags);
    }
    void TrackControls(int x, int y, int flags, int inside) override
    {
        Rebind();
        LayerListPane::TrackControls(x, y, flags, inside);
    }
    int KeyDown(int key, int modifiers) override
    {
        Rebind();
        return LayerListPane::KeyDown(key, modifiers);
    }
    int DoCommand(int32_t code, int32_t arg) override
    {
        Rebind();
        return LayerListPane::DoCommand(code, arg);
    }

private:
    FrameWindow* frame_;
    DocumentLayerOwner owner_;
};

Window* MakeLayersWindoid(FrameWindow* frame)
{
    RECT work;
    GetLimitedWorkRect(&work);
    const int w = work.right - work.left;
    const int d = GetSystemMetrics(SM_CYSMCAPTION) - GetSystemMetrics(SM_CYCAPTION) + 3;
    RECT r{work.left + w / 2 - 10, work.top + 64, work.left + w / 2 + 90, work.top + d + 264};
    auto* window = new Window();
    window->Create(&r, "Layers", 100, d + 200, 100, work.bottom - work.top, 32000, 32000,
        kWindowCaption | kWindowFloating | kWindowToolCaption, 1);
    frame->AddWindow(window);
    auto* pane = new LayersWindoidPane(frame);
    pane->SetWindoidKind(kLayersWindoidKind);
    Windoids()[frame] = pane;
    window->AddPane(pane);
    return window;
}
} // namespace

LayerListPane* FindLayerList(FrameWindow* frame)
{
    auto it = Windoids().find(frame);
    return it != Windoids().end() ? it->second : nullptr;
}

Window* FindLayersWindoid(FrameWindow* frame)
{
    LayerListPane* list = FindLayerList(frame);
    return list ? list->GetWindow() : nullptr;
}

int ShowLayersWindoid(FrameWindow* frame, int how)
{
    if (!frame || !ExportableDocument(frame))
        return -1;
    Window* window = FindLayersWindoid(frame);
    if (how == 4) {
        // Already out of sight with its view, it stays due to come back with the next one.
        if (window && window->IsVisible())
            window->Hide();
        return 0;
    }
    if (!window)
        window = MakeLayersWindoid(frame);
    if (auto* pane = static_cast<LayersWindoidPane*>(FindLayerList(frame)))
        pane->Rebind();
    window->KeepOnScreen();
    if (!window->IsVisible())
        window->Show();
    if (LayerListPane* list = FindLayerList(frame))
        list->AdjustToWindow();
    return 0;
}

void BringLayersWindoidBack(Window* window)
{
    if (window != nullptr && window->IsAwayWithView())
        window->Show();
}
