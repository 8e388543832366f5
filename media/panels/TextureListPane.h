// The grid of the Textures windoid: rows of four cells, the first the "no texture" choice, one
// for each texture of the frame's design document; a cell is selected, dragged to a design view
// or double-clicked to put its texture on what the active editor has picked.
#pragma once
#include "editors/TextureAssign.h"
#include "framework/Commands.h"
#include "framework/ListPane.h"
#include "editors/dialogs/TextureDialogs.h"
#include "media/panels/TextureRow.h"

class DesignDocument;
class FrameWindow;
class TextureSwatchPane;

class TextureListPane : public ListPane, public TextureOptionsOwner, public TextureDragSource {
public:
    explicit TextureListPane(DesignDocument* document);
    ~TextureListPane() override;

    void ComputeLayout(RECT* rect, POINT* scroll, int mode, int flag) override;
    void Draw(int kind, int hScroll, int vScroll) override;
    void DrawRows(int start, int kind) override;
    void MouseDown(int x, int y, int flags) override;
    int KeyDown(int, int) override { return 0; }
    void TrackControls(int x, int y, int flags, int inside) override;
    int DoCommand(int32_t code, int32_t arg) override;
    int AcceptsDrop(Pane* source) override { return source == this; }
    void Drop(int, int, Pane*, int) override { dropped_ = 1; }
    int HitRow(int x, int y) override;
    // Rows of four cells.
    int GetRowCount() const override;
    int GetRowHeight() const override { return kRowHeight; }
    int DeleteSelected() override;
    void GetContentRect(RECT* out) override;
    void ComputeScrollLimits() override;

    void Activate() override;
    void Deactivate();
    TextureRow* GetSelectedRow() const { return static_cast<TextureRow*>(GetSelectedItem()); }
    TextureRow* RowAt(int index) const { return static_cast<TextureRow*>(ItemAt(index)); }
    int CellCount() const;
    void SelectTexture(TextureEntry* texture);
    void Select(int index);
    void AddNoTextureRow();
    void AddTexture(TextureEntry* texture);
    void AddTextureRow(TextureEntry* texture);
    void SetSwatchPane(TextureSwatchPane* swatch) { swatch_ = swatch; }
    TextureSwatchPane* GetSwatchPane() const { return swatch_; }
    DesignDocument* GetDocument() const { return document_; }
    // A document read again in place: the rows start again from its list.
    void Rebind(DesignDocument* document);
    // The frame whose design document the grid follows.
    void SetFrame(FrameWindow* frame) { frame_ = frame; }
    // Follows the frame's document, and keeps one cell for each texture of its list: cells of
    // textures no longer there go, textures not shown yet get theirs.
    void Follow();
    int CellWidth() const { return cellWidth_; }
    int IsInactive() const { return inactive_; }

    // TextureOptionsOwner.
    TextureEntry* CurrentTexture() override;
    void TextureEvent(int kind, int code) override;
    void TextureChanged(int how) override;
    // TextureDragSource.
    bool Dragging() const override { return dragging_; }
    TextureEntry* DraggedTexture() const override { return dragged_; }

    static constexpr int kRowHeight = 42;
    static constexpr int kColumns = 4;

private:
    void ScrollToSelection();
    void ShowSelectionInSwatch();

    DesignDocument* document_;
    FrameWindow* frame_ = nullptr;
    TextureSwatchPane* swatch_ = nullptr;
    int cellWidth_ = 46;
    int inactive_ = 0;
    int dropped_ = 0;
    bool dragging_ = false;
    TextureEntry* dragged_ = nullptr;
};
