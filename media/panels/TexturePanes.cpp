// The Textures windoid: its grid of cells, its swatch with the pop-up menu, and the windoid each
// document frame keeps.
#include "media/panels/TexturePanes.h"

#include "editors/DesignEditing.h"
#include "framework/TabControl.h"
#include "framework/WindowMenu.h"
#include "model/Document.h"
#include "platform/DynArray.h"
#include "platform/InputFlags.h"
#include "platform/K_Offscreen.h"
#include "platform/PortDrawing.h"
#include "platform/Services.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kSwatchHeight = 155;
constexpr int kTabStripHeight = 25;

RGB16 TextureSysColor(int index)
{
    const COLORREF c = GetSysColor(index);
    return RGB16{
        uint16_t(GetRValue(c) * 257), uint16_t(GetGValue(c) * 257), uint16_t(GetBValue(c) * 257)};
}

void TextureFace(const RECT& r)
{
    if (GetDisplayBits() > 3) {
        PortSetForeColor(TextureSysColor(COLOR_BTNFACE));
        PortPaintRect(&r);
    } else {
        PortEraseRect(&r);
    }
}

void TextureLine(int x0, int y0, int x1, int y1)
{
    PortMoveTo(x0, y0);
    PortLineTo(x1, y1);
}

// A bevel round the rectangle, just outside it: `light` on the left and top, `dark` on the
// right and bottom.
void TextureBevel(const RECT& r, const RGB16& light, const RGB16& dark)
{
    PortSetForeColor(light);
    TextureLine(r.left - 1, r.bottom, r.left - 1, r.top - 1);
    TextureLine(r.left - 1, r.top - 1, r.right + 1, r.top - 1);
    PortSetForeColor(dark);
    TextureLine(r.right, r.top - 1, r.right, r.bottom + 1);
    TextureLine(r.left - 1, r.bottom, r.right + 1, r.bottom);
}

const RGB16 kTextureWhite{0xFFFF, 0xFFFF, 0xFFFF};
const RGB16 kTextureBlack{0, 0, 0};

// The thumbnail of the texture copied into the rectangle of the pane being drawn.
void DrawThumbnail(Pane* pane, TextureEntry* texture, const RECT& at)
{
    K_Offscreen* thumb = texture ? texture->GetThumbnail() : nullptr;
    if (!thumb || Pane::BufferOwner() != pane)
        return;
    RECT source{0, 0, 32, 32};
    thumb->CopyBits(Pane::Buffer(), &source, &at);
}

struct TexturesWindoid {
    Window* window = nullptr;
    TexturesTabPane* tabs = nullptr;
    TextureListPane* list = nullptr;
    TextureSwatchPane* swatch = nullptr;
};

std::map<FrameWindow*, TexturesWindoid>& TextureWindoids()
{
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
    ~TexturesWindoidTabs() override
    {
        auto it = TextureWindoids().find(frame_);
        if (it != TextureWindoids().end() && it->second.tabs == this)
            TextureWindoids().erase(it);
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

void AnnounceTexture(void* owner, TextureEntry* entry)
{
    for (auto& [frame, windoid] : TextureWindoids()) {
        TextureListPane* list = windoid.list;
        if (!list || !list->GetDocument()
            || static_cast<void*>(static_cast<Document*>(list->GetDocument())) != owner)
            continue;
        list->AddTexture(entry);
        if (list->GetHWND())
            list->Refresh(1);
        if (windoid.swatch && windoid.swatch->GetHWND())
            windoid.swatch->Refresh(1);
    }
}

// The cell selected in the Textures windoid bound to the document: false when there is none.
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

// The document's current texture: the one selected in the Textures windoid bound to it.
TextureEntry* SelectedTextureOf(DesignDocument* document)
{
    TextureEntry* texture = nullptr;
    return ChosenTextureOf(document, &texture) ? texture : nullptr;
}

// Picture and WAD2 files dropped on the grid are added to the document's textures as the texture
// store adds files (a WAD2 file asks which of its textures).
LRESULT CALLBACK TextureGridProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg != WM_DROPFILES)
        return Pane::Proc(hwnd, msg, wParam, lParam);
    auto drop = reinterpret_cast<HDROP>(wParam);
    TextureListPane* list = nullptr;
    for (auto& [frame, windoid] : TextureWindoids())
        if (windoid.list && windoid.list->GetHWND() == hwnd)
            list = windoid.list;
    std::vector<std::string> files;
    const UINT count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        char path[MAX_PATH] = {};
        if (DragQueryFileA(drop, i, path, sizeof path) > 0)
            files.emplace_back(path);
    }
    DragFinish(drop);
    DesignDocument* document = list ? list->GetDocument() : nullptr;
    if (!document || files.empty())
        return 0;
    std::vector<const char*> paths;
    for (const std::string& f : files)
        paths.push_back(f.c_str());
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
    SetWindowLongPtrA(pane->GetHWND(), GWLP_WNDPROC, (LONG_PTR)TextureGridProc);
    DragAcceptFiles(pane->GetHWND(), TRUE);
}

int TexturesWindoidMenuHook(FrameWindow* frame, int how)
{
    if (how == 0) {
        Window* w = FindTexturesWindoid(frame);
        return w && w->IsVisible() ? 1 : 0;
    }
    return ShowTexturesWindoid(frame, how);
}

} // namespace

// ---- Cells -------------------------------------------------------------------------------------

TextureRow::TextureRow(TextureListPane* pane, TextureEntry* texture)
    : pane_(pane), texture_(texture)
{
    if (texture)
        SetName(texture->GetName());
}

void TextureRow::SetName(const char* text) { std::snprintf(name_, sizeof name_, "%s", text); }

void TextureRow::GetRect(RECT* out) const
{
    const int w = pane_->CellWidth();
    if (rowBottom == kListRowHidden) {
        *out = RECT{cellLeft, -32000, cellLeft + w, -32000 + TextureListPane::kRowHeight};
        return;
    }
    *out = RECT{cellLeft, rowBottom - TextureListPane::kRowHeight, cellLeft + w, rowBottom};
    // The last column reaches the pane's right edge less one.
    if (cellLeft + 2 * w > pane_->VisibleRect().right - 16)
        out->right = pane_->VisibleRect().right - 16 - 1;
}

void TextureRow::GetThumbRect(RECT* out) const
{
    RECT cell;
    GetRect(&cell);
    const int left = cell.left + (pane_->CellWidth() - 32) / 2;
    *out = RECT{left, cell.bottom - 37, left + 32, cell.bottom - 5};
}

void TextureRow::Draw()
{
    if (rowBottom == kListRowHidden)
        return;
    RECT thumb;
    GetThumbRect(&thumb);
    PortSetForeColor(kTextureBlack);
    if (!texture_) {
        PortFrameRect(&thumb);
        return;
    }
    DrawThumbnail(pane_, texture_, thumb);
    if (GetDisplayBits() > 3)
        TextureBevel(thumb, TextureSysColor(COLOR_BTNSHADOW), kTextureWhite);
}

void TextureRow::SetSelected(int flag)
{
    selected = flag;
    if (rowBottom == kListRowHidden)
        return;
    RECT cell;
    GetRect(&cell);
    TextureFace(cell);
    Draw();
    if (!flag)
        return;
    RECT thumb;
    GetThumbRect(&thumb);
    if (texture_)
        TextureBevel(thumb, kTextureWhite, TextureSysColor(COLOR_BTNSHADOW));
    PortSetForeColor(RGB16{0, 0xFFFF, 0});
    for (int d = 2; d <= 3; ++d) {
        RECT frame{thumb.left - d, thumb.top - d, thumb.right + d, thumb.bottom + d};
        PortFrameRect(&frame);
    }
}

// ---- The grid ----------------------------------------------------------------------------------

TextureListPane::TextureListPane(DesignDocument* document) : ListPane(4), document_(document)
{
    selected_ = -1;
    SetLayoutMargin(16);
    SetDragEnabled(1);
    // The kind the walk view takes texture drops from.
    SetWindoidKind(2);
}

TextureListPane::~TextureListPane() = default;

void TextureListPane::ComputeLayout(RECT* rect, POINT*, int, int)
{
    if (!rect)
        return;
    rect->top += kTabStripHeight;
    rect->bottom -= kSwatchHeight;
    cellWidth_ = std::max(32, int(rect->right - rect->left - 16) / kColumns);
}

int TextureListPane::CellCount() const { return items_ ? items_->GetCount() : 0; }

int TextureListPane::GetRowCount() const { return (CellCount() + kColumns - 1) / kColumns; }

void TextureListPane::GetContentRect(RECT* out)
{
    *out = RECT{0, 0, 0, std::max(1, GetRowCount())};
}

void TextureListPane::ComputeScrollLimits()
{
    hScrollMin_ = hScrollMax_ = 0;
    vScrollMin_ = 0;
    vScrollMax_ = std::max(0, GetRowCount() - VisibleRows());
}

void TextureListPane::DrawRows(int start, int)
{
    RECT list;
    GetListRect(&list);
    TextureFace(list);
    PortSetForeColor(kTextureBlack);
    TextureLine(list.right - 1, list.top, list.right - 1, list.bottom);
    const int rows = GetRowCount();
    const int height = std::max(0, int(list.bottom - list.top));
    firstRow_ = std::clamp(start, 0, std::max(0, rows - 1));
    lastRow_ = std::min(firstRow_ + (2 * height + kRowHeight) / (2 * kRowHeight), rows - 1);
    for (int i = 0; i < CellCount(); ++i) {
        TextureRow* row = RowAt(i);
        if (!row)
            continue;
        const int r = i / kColumns;
        row->cellLeft = (i % kColumns) * cellWidth_;
        row->rowBottom = (r < firstRow_ || r > lastRow_)
            ? kListRowHidden
            : list.top + (r - firstRow_ + 1) * kRowHeight;
        if (i != selected_)
            row->Draw();
    }
    if (TextureRow* row = GetSelectedRow())
        row->SetSelected(1);
}

void TextureListPane::Draw(int kind, int, int vScroll)
{
    Follow();
    if (kind < 1 || kind > 8 || !hwnd_ || BeginDraw() != 0)
        return;
    PortSetPenMode(7);
    PortSetPattern(1);
    DrawRows(vScroll, kind);
    EndDraw();
    RECT all = visibleRect_;
    CopyFromOffscreen(&all);
}

int TextureListPane::HitRow(int x, int y)
{
    RECT list;
    GetListRect(&list);
    const int rows = GetRowCount();
    const int row
        = std::clamp((y - int(list.top)) / kRowHeight + firstRow_, 0, std::max(0, rows - 1));
    const int column = std::clamp(x / std::max(1, cellWidth_), 0, kColumns - 1);
    selected_ = std::clamp(column + row * kColumns, 0, std::max(0, CellCount() - 1));
    return selected_;
}

void TextureListPane::ShowSelectionInSwatch()
{
    if (!swatch_)
        return;
    swatch_->SetItem(GetSelectedRow());
    if (swatch_->GetHWND())
        swatch_->Refresh(1);
}

void TextureListPane::MouseDown(int x, int y, int flags)
{
    Follow();
    if (inactive_ || !IsActive() || CellCount() == 0)
        return;
    if (PointerEvent(flags).doubleClick()) {
        TextureEvent(kEventEdit, kCodeTexture);
        return;
    }
    const int old = selected_;
    if (TextureRow* before = GetSelectedRow())
        before->selected = 0;
    HitRow(x, y);
    if (TextureRow* now = GetSelectedRow())
        now->selected = 1;
    Refresh(1);
    if (selected_ != old)
        ShowSelectionInSwatch();
    if (!PointerEvent(flags).shift() && GetSelectedRow()) {
        // The cell is dragged to a design view, which takes its texture (or none).
        dragging_ = true;
        dragged_ = GetSelectedRow()->GetTexture();
        dropped_ = 0;
        DragItem(GetSelectedRow(), 0);
        dragging_ = false;
        dragged_ = nullptr;
    }
}

void TextureListPane::TrackControls(int, int, int, int) { SetCursorKind(0); }

void TextureListPane::Select(int index)
{
    const int old = selected_;
    // The cells, not the rows of four, are what is selected.
    if (TextureRow* before = GetSelectedRow())
        before->selected = 0;
    selected_ = CellCount() == 0 ? -1 : std::clamp(index, 0, CellCount() - 1);
    if (TextureRow* now = GetSelectedRow())
        now->selected = 1;
    if (selected_ != old) {
        ShowSelectionInSwatch();
        if (hwnd_)
            Refresh(1);
    }
}

void TextureListPane::ScrollToSelection()
{
    if (selected_ < 0 || !hwnd_)
        return;
    const int row = selected_ / kColumns;
    const int shown = std::max(1, VisibleRows());
    int first = GetVScrollValue();
    if (row < first)
        first = row;
    else if (row >= first + shown)
        first = row - shown + 1;
    UpdateScrollBars(0);
    if (first != GetVScrollValue())
        ScrollTo(0, first, 1);
}

void TextureListPane::SelectTexture(TextureEntry* texture)
{
    for (int i = 0; i < CellCount(); ++i)
        if (TextureRow* row = RowAt(i); row && row->GetTexture() == texture) {
            Select(i);
            ScrollToSelection();
            return;
        }
}

void TextureListPane::AddNoTextureRow()
{
    if (TextureRow* old = GetSelectedRow())
        old->selected = 0;
    auto* row = new TextureRow(this, nullptr);
    row->SetName("");
    row->selected = 1;
    items_->InsertAt(0, &row);
    selected_ = 0;
    ShowSelectionInSwatch();
    ScrollToSelection();
}

void TextureListPane::AddTexture(TextureEntry* texture)
{
    if (!texture)
        return;
    for (int i = 0; i < CellCount(); ++i)
        if (RowAt(i) && RowAt(i)->GetTexture() == texture)
            return;
    AddTextureRow(texture);
}

void TextureListPane::AddTextureRow(TextureEntry* texture)
{
    const char* name = texture->GetName();
    const size_t n = std::strlen(name);
    if (n >= 4
        && (std::strcmp(name + n - 4, ".bmp") == 0 || std::strcmp(name + n - 4, ".BMP") == 0))
        return;
    if (TextureRow* old = GetSelectedRow())
        old->selected = 0;
    auto* row = new TextureRow(this, texture);
    row->selected = 1;
    const int at = selected_ < 0 ? 0 : selected_ + 1;
    items_->InsertAt(std::min(at, CellCount()), &row);
    selected_ = std::min(at, CellCount() - 1);
    ShowSelectionInSwatch();
    ScrollToSelection();
}

int TextureListPane::DeleteSelected()
{
    TextureRow* row = GetSelectedRow();
    if (!row)
        return 0;
    items_->RemoveAt(selected_);
    if (swatch_ && swatch_->GetItem() == row)
        swatch_->SetItem(nullptr);
    row->Destroy();
    selected_ = std::min(selected_, CellCount() - 1);
    if (selected_ < 0 && CellCount() > 0)
        selected_ = 0;
    if (TextureRow* now = GetSelectedRow())
        now->selected = 1;
    ShowSelectionInSwatch();
    ScrollToSelection();
    return 1;
}

int TextureListPane::DoCommand(int32_t code, int32_t)
{
    Follow();
    if (code != kCommandSelectNoTexture)
        return 0;
    SelectTexture(nullptr);
    return 1;
}

void TextureListPane::Activate()
{
    inactive_ = 0;
    ListPane::Activate();
}

void TextureListPane::Deactivate()
{
    inactive_ = 1;
    Pane::Deactivate();
}

void TextureListPane::Rebind(DesignDocument* document)
{
    if (document == document_)
        return;
    document_ = document;
    for (int i = CellCount() - 1; i >= 0; --i) {
        TextureRow* row = RowAt(i);
        items_->RemoveAt(i);
        if (row)
            row->Destroy();
    }
    selected_ = -1;
    if (swatch_)
        swatch_->SetItem(nullptr);
    AddNoTextureRow();
    if (document_)
        for (int32_t i = 0; i < document_->textures.GetCount(); ++i)
            AddTexture(document_->textures.Get(i));
    Select(0);
}

void TextureListPane::Follow()
{
    if (frame_)
        Rebind(ExportableDocument(frame_));
    if (!document_)
        return;
    const TextureList& textures = document_->textures;
    auto listed = [&textures](const TextureEntry* t) {
        for (int32_t i = 0; i < textures.GetCount(); ++i)
            if (textures.Get(i) == t)
                return true;
        return false;
    };
    for (int i = CellCount() - 1; i >= 0; --i) {
        TextureRow* row = RowAt(i);
        if (!row || !row->GetTexture() || listed(row->GetTexture()))
            continue;
        items_->RemoveAt(i);
        if (swatch_ && swatch_->GetItem() == row)
            swatch_->SetItem(nullptr);
        row->Destroy();
        if (selected_ >= i)
            selected_ = std::max(0, selected_ - 1);
    }
    if (selected_ >= CellCount())
        selected_ = CellCount() - 1;
    if (TextureRow* now = GetSelectedRow()) {
        now->selected = 1;
        if (swatch_ && !swatch_->GetItem())
            swatch_->SetItem(now);
    }
    for (int32_t i = 0; i < textures.GetCount(); ++i)
        AddTexture(textures.Get(i));
}

TextureEntry* TextureListPane::CurrentTexture()
{
    TextureRow* row = GetSelectedRow();
    return row ? row->GetTexture() : nullptr;
}

void TextureListPane::TextureEvent(int, int code)
{
    // A renamed or re-set texture shows its new name; its objects are drawn again.
    if (code == kCodeObjects || code == kCodeApply)
        for (int i = 0; i < CellCount(); ++i)
            if (TextureRow* row = RowAt(i); row && row->GetTexture())
                row->SetName(row->GetTexture()->GetName());
    if (hwnd_)
        Refresh(1);
    if (swatch_ && swatch_->GetHWND())
        swatch_->Refresh(1);
    if (document_ && code == kCodeTextureList)
        document_->HandleEvent(kEventRedraw, code);
    // A double-clicked texture: the document's windows hear of it, and the active editor puts
    // it onto what it has picked.
    if (document_ && code == kCodeTexture)
        document_->HandleEvent(kEventEdit, code);
}

void TextureListPane::TextureChanged(int)
{
    if (document_)
        document_->SetDirty(1);
}

// ---- The pop-up menu ---------------------------------------------------------------------------

TexturePopupMenu::TexturePopupMenu(TextureListPane* list, FrameWindow* frame)
    : Menu("", frame), list_(list)
{
    Menu::Item(AppendItem("Add Textures..."))->letter = 'L';
    Menu::Item(AppendItem("Remove Texture..."))->letter = 'X';
    AppendSeparator();
    Menu::Item(AppendItem("Texture Options..."))->letter = 'O';
}

void TexturePopupMenu::UpdateItems()
{
    const bool texture = list_->CurrentTexture() != nullptr;
    EnableItem(kRemove, texture);
    EnableItem(kOptions, texture);
}

int TexturePopupMenu::DoCommand(int item, int)
{
    DesignDocument* document = list_->GetDocument();
    switch (item) {
    case kAdd:
        if (document && document->AddTextures() != 0)
            document->SetDirty(1);
        return 1;
    case kRemove: {
        TextureEntry* texture = list_->CurrentTexture();
        if (!texture || !document)
            return 1;
        char question[200];
        if (texture->IsUsedIn(static_cast<Document*>(document)))
            std::snprintf(question, sizeof question,
                "Remove texture \"%s\"?  Objects using this texture will no longer be textured.",
                texture->GetName());
        else
            std::snprintf(question, sizeof question, "Remove texture \"%s\"?", texture->GetName());
        if (AskYesNo(question, "Cancel", "Remove", 2) == 0) {
            texture->DetachUsers();
            // Out of the document's list first: the grid shows every texture the list holds.
            if (texture->referenceCount <= 1)
                texture->Destroy();
            list_->DeleteSelected();
            document->SetDirty(1);
        }
        for (int code : {kCodeObjects, kCodeTextureList, kCodeTextureFiles, kCodeApply})
            list_->TextureEvent(kEventRedraw, code);
        return 1;
    }
    case kOptions:
        if (list_->CurrentTexture())
            TextureOptionsDialog::Run(list_);
        return 1;
    default:
        return 0;
    }
}

// ---- The swatch --------------------------------------------------------------------------------

TextureSwatchPane::TextureSwatchPane() : Pane(4) {}

TextureSwatchPane::~TextureSwatchPane() { delete menu_; }

void TextureSwatchPane::ComputeLayout(RECT* rect, POINT*, int, int)
{
    if (rect)
        rect->top = rect->bottom - kSwatchHeight;
}

void TextureSwatchPane::BuildPopup(TextureListPane* list, FrameWindow* frame)
{
    list_ = list;
    auto text = [this](const RECT& r, const char* s) {
        auto* t = new TextControl();
        t->SetText(s);
        FontSpec font = ModalDialog::BoxFont();
        t->SetFont(&font);
        t->SetRect(&r);
        AddControl(t);
        return t;
    };
    text(RECT{100, 6, 180, 25}, "Texture Options");
    name_ = text(RECT{79, 30, 200, 45}, "");
    type_ = text(RECT{79, 46, 200, 61}, "");
    source_ = text(RECT{79, 62, 200, 77}, "");
    text(RECT{27, 80, 60, 95}, "Used");
    menu_ = new TexturePopupMenu(list, frame);
}

TextureEntry* TextureSwatchPane::SetItem(TextureRow* row)
{
    row_ = row;
    return row ? row->GetTexture() : nullptr;
}

std::string TextureSwatchPane::NameText() const { return name_ ? name_->StoredText() : ""; }
std::string TextureSwatchPane::TypeText() const { return type_ ? type_->StoredText() : ""; }
std::string TextureSwatchPane::SourceText() const { return source_ ? source_->StoredText() : ""; }

void TextureSwatchPane::UpdateTexts()
{
    TextureEntry* texture = row_ ? row_->GetTexture() : nullptr;
    if (!texture) {
        if (name_)
            name_->SetText(row_ ? "No Texture" : "");
        if (type_)
            type_->SetText("");
        if (source_)
            source_->SetText("");
        used_ = row_ != nullptr;
        return;
    }
    ImageSource* source = texture->image ? texture->image->source : nullptr;
    std::string type = source ? source->GetTypeText() : "";
    type += " image";
    std::string where;
    if (source && source->GetPath()[0]) {
        const char* path = source->GetPath();
        const char* cut = std::max(std::strrchr(path, '/'), std::strrchr(path, '\\'));
        where = cut ? cut + 1 : path;
    }
    if (name_)
        name_->SetText(texture->GetName());
    if (type_)
        type_->SetText(type.c_str());
    if (source_)
        source_->SetText(where.c_str());
    DesignDocument* document = list_ ? list_->GetDocument() : nullptr;
    used_ = document && texture->IsUsedIn(static_cast<Document*>(document));
}

void TextureSwatchPane::Draw(int kind, int, int)
{
    if (list_)
        list_->Follow();
    if (kind < 1 || kind > 8 || !hwnd_ || BeginDraw() != 0)
        return;
    UpdateTexts();
    RECT all = visibleRect_;
    TextureFace(all);
    if (GetDisplayBits() > 3) {
        RECT in{all.left + 1, all.top + 1, all.right - 2, all.bottom - 2};
        TextureBevel(in, kTextureWhite, TextureSysColor(COLOR_BTNSHADOW));
    }
    if (row_) {
        RECT swatch{10, 10, 74, 74};
        PortSetForeColor(kTextureWhite);
        PortPaintRect(&swatch);
        DrawThumbnail(this, row_->GetTexture(), swatch);
        if (GetDisplayBits() > 3)
            TextureBevel(swatch, TextureSysColor(COLOR_BTNSHADOW), kTextureWhite);
    }
    // The pop-up button: a box with a small triangle pointing down.
    RECT button = PopupButtonRect();
    PortSetForeColor(kTextureWhite);
    PortPaintRect(&button);
    PortSetForeColor(kTextureBlack);
    PortFrameRect(&button);
    // A filled triangle, rows 9, 7, 5, 3 and 1 pixels wide.
    for (int row = 0; row < 5; ++row)
        TextureLine(185 + row, 10 + row, 194 - row, 10 + row);
    // The "Used" box.
    RECT box{10, 81, 22, 93};
    PortSetForeColor(kTextureWhite);
    PortPaintRect(&box);
    if (GetDisplayBits() > 3)
        TextureBevel(RECT{box.left + 1, box.top + 1, box.right - 1, box.bottom - 1},
            TextureSysColor(COLOR_BTNSHADOW), kTextureWhite);
    if (used_) {
        PortSetForeColor(kTextureBlack);
        if (GetDisplayBits() >= 4) {
            TextureLine(box.left + 3, box.top + 6, box.left + 5, box.top + 8);
            TextureLine(box.left + 5, box.top + 8, box.left + 9, box.top + 3);
            TextureLine(box.left + 3, box.top + 7, box.left + 5, box.top + 9);
            TextureLine(box.left + 5, box.top + 9, box.left + 9, box.top + 4);
        } else {
            TextureLine(box.left + 2, box.top + 2, box.right - 2, box.bottom - 2);
            TextureLine(box.right - 3, box.top + 2, box.left + 1, box.bottom - 2);
        }
    }
    DrawControls();
    EndDraw();
    CopyFromOffscreen(&all);
}

void TextureSwatchPane::MouseDown(int x, int y, int flags)
{
    if (inactive_ || !IsActive())
        return;
    if (PointerEvent(flags).doubleClick()) {
        if (list_)
            list_->TextureEvent(kEventEdit, kCodeTexture);
        return;
    }
    const RECT button = PopupButtonRect();
    const POINT p{x, y};
    if (!menu_ || !PtInRect(&button, p))
        return;
    if (list_)
        list_->Follow();
    menu_->UpdateItems();
    const int item = menu_->PopUpAt(this, x, y);
    if (item > 0)
        menu_->DoCommand(item, 0);
}

void TextureSwatchPane::MouseUp(int x, int y, int flags)
{
    if (inactive_ || !IsActive())
        return;
    Pane::MouseUp(x, y, flags);
}

void TextureSwatchPane::TrackControls(int x, int y, int flags, int inside)
{
    SetCursorKind(0);
    if (menu_)
        menu_->UpdateItems();
    Pane::TrackControls(x, y, flags, inside);
}

void TextureSwatchPane::Activate()
{
    inactive_ = 0;
    Pane::Activate();
}

void TextureSwatchPane::Deactivate()
{
    inactive_ = 1;
    Pane::Deactivate();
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
    DesignDocument* document = frame ? ExportableDocument(frame) : nullptr;
    if (!document)
        return -1;
    TexturesWindoid* existing = WindoidOf(frame);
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
        TexturesWindoid made;
        made.window = window;
        made.tabs = new TexturesWindoidTabs(frame);
        made.list = new TextureListPane(nullptr);
        made.list->SetFrame(frame);
        made.swatch = new TextureSwatchPane();
        TextureWindoids()[frame] = made;
        window->AddPane(made.tabs);
        window->AddPane(made.list);
        made.list->SetVScrollUnit(15);
        made.list->SetSwatchPane(made.swatch);
        made.swatch->BuildPopup(made.list, frame);
        window->AddPane(made.swatch);
        AcceptDrops(made.list);
        existing = WindoidOf(frame);
    }
    existing->list->Rebind(document);
    existing->window->KeepOnScreen();
    if (!existing->window->IsVisible())
        existing->window->Show();
    existing->list->AdjustToWindow();
    existing->list->Refresh(1);
    existing->swatch->Refresh(1);
    return 0;
}

void InstallTexturePanes()
{
    InstallTextureDialogs();
    TextureAnnouncedHook = AnnounceTexture;
    TexturesWindoidHook = TexturesWindoidMenuHook;
    CurrentTextureHook = SelectedTextureOf;
    ChosenTextureHook = ChosenTextureOf;
}

void RemoveTexturePanes()
{
    RemoveTextureDialogs();
    if (TextureAnnouncedHook == AnnounceTexture)
        TextureAnnouncedHook = nullptr;
    if (TexturesWindoidHook == TexturesWindoidMenuHook)
        TexturesWindoidHook = nullptr;
    if (CurrentTextureHook == SelectedTextureOf)
        CurrentTextureHook = nullptr;
    if (ChosenTextureHook == ChosenTextureOf)
        ChosenTextureHook = nullptr;
}
