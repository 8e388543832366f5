// The Textures windoid of a design document: a grid of the document's textures (the first cell
// is the "no texture" choice) above a swatch that shows the selected one large with its name,
// image type, source and use, and a pop-up menu to add, remove and set up textures.
#pragma once
#include "editors/TextureAssign.h"
#include "framework/ListPane.h"
#include "media/dialogs/TextureDialogs.h"

class DesignDocument;
class TextureListPane;
class TextureSwatchPane;
class TexturesTabPane;

constexpr int32_t kCommandSelectNoTexture = FourCC('S', 'N', 'T', 'X');

// One cell of the grid: a texture, or none for the "no texture" cell.
class TextureRow : public ListItem {
public:
    TextureRow(TextureListPane* pane, TextureEntry* texture);
    void SetName(const char* text);
    const char* GetName() const { return name_; }
    TextureEntry* GetTexture() const { return texture_; }
    void SetTexture(TextureEntry* texture) { texture_ = texture; }
    void SetSelected(int flag) override;
    void Draw() override;
    // The cell in pane coordinates (its top off the pane while scrolled away).
    void GetRect(RECT* out) const;
    // The thumbnail's 32 x 32 place in the cell.
    void GetThumbRect(RECT* out) const;
    int32_t cellLeft = 0;

private:
    TextureListPane* pane_;
    TextureEntry* texture_;
    char name_[64] = {};
};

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

class TexturePopupMenu : public Menu {
public:
    enum : int {
        kAdd = 1,
        kRemove = 2,
        kOptions = 4
    };
    TexturePopupMenu(TextureListPane* list, FrameWindow* frame);
    void UpdateItems() override;
    int DoCommand(int item, int modifiers) override;

private:
    TextureListPane* list_;
};

class TextureSwatchPane : public Pane {
public:
    TextureSwatchPane();
    ~TextureSwatchPane() override;
    void ComputeLayout(RECT* rect, POINT* scroll, int mode, int flag) override;
    void Draw(int kind, int hScroll, int vScroll) override;
    void MouseDown(int x, int y, int flags) override;
    void MouseUp(int x, int y, int flags) override;
    void TrackControls(int x, int y, int flags, int inside) override;
    void Activate() override;
    void Deactivate();

    // Keeps the list and builds the controls and the pop-up menu.
    void BuildPopup(TextureListPane* list, FrameWindow* frame);
    TextureEntry* SetItem(TextureRow* row);
    TextureRow* GetItem() const { return row_; }
    TexturePopupMenu* GetMenu() const { return menu_; }
    // The texts shown: name, "<type> image", source; and whether "Used" is ticked.
    std::string NameText() const;
    std::string TypeText() const;
    std::string SourceText() const;
    int UsedShown() const { return used_; }
    static RECT PopupButtonRect() { return RECT{182, 5, 197, 20}; }

private:
    void UpdateTexts();
    TextureListPane* list_ = nullptr;
    TextureRow* row_ = nullptr;
    TexturePopupMenu* menu_ = nullptr;
    TextControl* name_ = nullptr;
    TextControl* type_ = nullptr;
    TextControl* source_ = nullptr;
    int used_ = 1;
    int inactive_ = 0;
};

// The Textures windoid of the frame's design document: how 3 shows it (made when missing), 4
// hides it. 0, or -1 when the frame holds no design document.
int ShowTexturesWindoid(FrameWindow* frame, int how);
Window* FindTexturesWindoid(FrameWindow* frame);
TextureListPane* FindTextureList(FrameWindow* frame);

// Installs the texture dialogs, the windoid's announcements (each texture added to a document
// gets its cell) and the Window menu's Textures item.
void InstallTexturePanes();
void RemoveTexturePanes();
