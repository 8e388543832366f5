// One cell of the Textures windoid's grid: where it lies among the rows of four and how it draws
// itself, plain or selected.
#include "media/panels/TextureRow.h"

#include "media/panels/TextureCells.h"
#include "media/panels/TextureListPane.h"
#include "model/TextureEntry.h"
#include "platform/PortDrawing.h"

#include <cstdio>

// Works out a cell's place from the cellLeft and rowBottom set on it and draws it there.
// GetThumbRect builds on GetRect, and both Draw and SetSelected build on GetThumbRect, so a change
// to the cell's geometry moves the picture, bevel and ring together.
TextureRow::TextureRow(TextureListPane* pane, TextureEntry* texture)
    : pane_(pane), texture_(texture)
{
    if (texture)
        SetName(texture->GetName());
}

// A name longer than 63 characters is cut, and the text stays terminated.
void TextureRow::SetName(const char* text) { std::snprintf(name_, sizeof name_, "%s", text); }

void TextureRow::GetRect(RECT* out) const
{
    const int w = pane_->CellWidth();
    // A hidden cell still gets a rectangle of full size, but far above the pane, so hit tests
    // there fail.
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
    // Centred by the common cell width, not by cell.right, which the last column alters. At width
    // 46 the thumbnail starts 7 pixels in, with 5 pixels free above and below it in the 42-pixel
    // row.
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
    // Stored before the hidden test, so a cell scrolled away still keeps its selection.
    selected = flag;
    if (rowBottom == kListRowHidden)
        return;
    RECT cell;
    GetRect(&cell);
    // Repainting the face wipes the old ring, which lies outside the thumbnail and so would
    // survive Draw alone.
    TextureFace(cell);
    Draw();
    if (!flag)
        return;
    RECT thumb;
    GetThumbRect(&thumb);
    // The colours of Draw's bevel are swapped here.
    if (texture_)
        TextureBevel(thumb, kTextureWhite, TextureSysColor(COLOR_BTNSHADOW));
    PortSetForeColor(RGB16{0, 0xFFFF, 0});
    for (int d = 2; d <= 3; ++d) {
        RECT frame{thumb.left - d, thumb.top - d, thumb.right + d, thumb.bottom + d};
        PortFrameRect(&frame);
    }
}
