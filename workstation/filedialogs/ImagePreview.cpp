/*
 * Draws a palette picture in a pane of a dialog, with scroll bars where it is larger than the
 * pane. SetUp comes first and TearDown last; for each picture BeginLoad clears the old state and
 * Show takes the pixels, turns them into a bitmap held in a memory context and copies the visible
 * part to the screen. Scrolling only copies again from that bitmap, the bar positions being the
 * only record of the offset.
 */
#include "workstation/filedialogs/ImagePreview.h"

#include <algorithm>

namespace {

constexpr int kVerticalBar = 1048;
constexpr int kHorizontalBar = 1049;

void HideBar(HWND dialog, int id)
{
    HWND bar = GetDlgItem(dialog, id);
    if (!bar)
        return;
    ShowWindow(bar, SW_HIDE);
    EnableScrollBar(bar, SB_CTL, ESB_DISABLE_BOTH);
}

void ShowBar(HWND dialog, int id, int range)
{
    HWND bar = GetDlgItem(dialog, id);
    if (!bar)
        return;
    // The range is the number of pixels that do not fit, and the position goes back to 0 so that a
    // new picture starts at its top left corner.
    SetScrollRange(bar, SB_CTL, 0, range, FALSE);
    SetScrollPos(bar, SB_CTL, 0, TRUE);
    EnableScrollBar(bar, SB_CTL, ESB_ENABLE_BOTH);
    ShowWindow(bar, SW_SHOW);
}

int BarPosition(HWND dialog, int id)
{
    HWND bar = GetDlgItem(dialog, id);
    return bar ? GetScrollPos(bar, SB_CTL) : 0;
}

} // namespace

// The result is added to each colour channel: gamma 0.5 gives 0, 1.0 gives 255, 0.0 gives -255,
// and 0.75 gives 127, as 127.5 loses its fraction.
int ImagePreview::ColorOffset(double gamma) { return int((gamma - 0.5) * 510.0); }

RECT ImagePreview::PixelRect() const
{
    // The pane is kept in dialog units, whose size in pixels depends on the dialog's font, so it
    // is converted on each use.
    RECT r = m_units;
    if (m_dialog)
        MapDialogRect(m_dialog, &r);
    return r;
}

void ImagePreview::SetUp(HWND dialog)
{
    m_dialog = dialog;
    HDC dc = GetDC(dialog);
    m_memory = CreateCompatibleDC(dc);
    ReleaseDC(dialog, dc);
}

void ImagePreview::BeginLoad()
{
    // Show only brings bars up and never hides them, so without this a small picture would keep
    // the bars of a large one.
    HideBar(m_dialog, kHorizontalBar);
    HideBar(m_dialog, kVerticalBar);
    m_pixels.clear();
    m_width = m_height = 0;
    m_hasPicture = false;
}

void ImagePreview::Show(Bytes pixels, int width, int height)
{
    m_pixels = std::move(pixels);
    m_width = width;
    m_height = height;
    // A 64 by 32 picture needs at least 2048 pixels; more are ignored, fewer count as no picture.
    m_hasPicture = m_pixels.size() >= size_t(width) * size_t(height) && width > 0 && height > 0;
    if (!m_hasPicture) {
        // The pane is cleared, or the picture shown before would stand for this one.
        DrawPreview();
        return;
    }
    RECT r = PixelRect();
    int rw = r.right - r.left, rh = r.bottom - r.top;
    // A picture 256 wide in a pane 200 wide gets the range 56, at which its right edge meets the
    // pane's.
    if (rw < width)
        ShowBar(m_dialog, kHorizontalBar, width - rw);
    if (rh < height)
        ShowBar(m_dialog, kVerticalBar, height - rh);
    BuildPreviewBitmap();
    DrawPreview();
}

void ImagePreview::BuildPreviewBitmap()
{
    if (!m_memory || !m_hasPicture)
        return;
    HDC dc = GetDC(m_dialog);
    // Made to match the dialog's context: a new memory context holds a monochrome bitmap, and one
    // made to match that would have no colours.
    HBITMAP bitmap = CreateCompatibleBitmap(dc, m_width, m_height);
    ReleaseDC(m_dialog, dc);
    HBITMAP out = (HBITMAP)SelectObject(m_memory, bitmap);
    // The first bitmap to come out is the context's own, kept for TearDown to put back. Later ones
    // are earlier pictures, which can be deleted now that they are no longer selected.
    if (!m_haveInitial) {
        m_initial = out;
        m_haveInitial = true;
    } else if (out) {
        DeleteObject(out);
    }
    m_bitmap = bitmap;
    int offset = ColorOffset(m_gamma);
    // With an offset of 127, 100 becomes 227 and 200 stops at 255. Gamma and palette are worked
    // into the bitmap here, so a change to either shows only after it is built again.
    auto channel = [offset](int v) { return std::clamp(v + offset, 0, 255); };
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x) {
            const uint8_t* c = m_palette + 3 * m_pixels[size_t(y) * m_width + x];
            SetPixel(m_memory, x, y, RGB(channel(c[0]), channel(c[1]), channel(c[2])));
        }
}

void ImagePreview::DrawPreview()
{
    if (!m_dialog)
        return;
    HDC dc = GetDC(m_dialog);
    RECT r = PixelRect();
    int rw = r.right - r.left, rh = r.bottom - r.top;
    // Clears the whole pane first, since a picture smaller than the pane does not cover it.
    PatBlt(dc, r.left, r.top, rw, rh, PATCOPY);
    if (m_hasPicture && m_bitmap) {
        // A bar's position counts only where the picture exceeds the pane; a hidden bar may still
        // hold the position of an earlier picture.
        int sx = m_width > rw ? BarPosition(m_dialog, kHorizontalBar) : 0;
        int sy = m_height > rh ? BarPosition(m_dialog, kVerticalBar) : 0;
        BitBlt(dc, r.left, r.top, std::min(rw, m_width), std::min(rh, m_height), m_memory, sx, sy,
            SRCCOPY);
    }
    ReleaseDC(m_dialog, dc);
}

bool ImagePreview::OnScroll(int message, UINT code, UINT position, HWND bar)
{
    int id = message == WM_HSCROLL ? kHorizontalBar : kVerticalBar;
    // False tells the caller that the message came from some other bar.
    if (!bar || bar != GetDlgItem(m_dialog, id))
        return false;
    int pos = GetScrollPos(bar, SB_CTL);
    switch (code) {
    // The left and right codes have the same values as the up and down ones, so these cases serve
    // both bars.
    case SB_LINELEFT:
        pos -= 1;
        break;
    case SB_LINERIGHT:
        pos += 1;
        break;
    case SB_PAGELEFT:
        pos -= 8;
        break;
    case SB_PAGERIGHT:
        pos += 8;
        break;
    case SB_THUMBPOSITION:
        pos = int(position);
        break;
    default:
        // Other codes, such as those sent while the thumb is dragged, are taken without moving the
        // picture; it moves when the thumb is let go.
        return true;
    }
    int low = 0, high = 0;
    GetScrollRange(bar, SB_CTL, &low, &high);
    // With a range of 0 to 56, a page on from 52 stops at 56 instead of 60.
    SetScrollPos(bar, SB_CTL, std::clamp(pos, low, std::max(low, high)), TRUE);
    DrawPreview();
    return true;
}

void ImagePreview::TearDown()
{
    if (!m_memory)
        return;
    if (m_haveInitial && m_initial) {
        // A bitmap cannot be deleted while it is selected in a context, so the context's own goes
        // back in first.
        HBITMAP out = (HBITMAP)SelectObject(m_memory, m_initial);
        if (out)
            DeleteObject(out);
        m_bitmap = nullptr;
    }
    DeleteDC(m_memory);
    m_memory = nullptr;
    // A context that came without a bitmap of its own cannot give the preview back: it goes
    // once the context is gone.
    if (m_bitmap)
        DeleteObject(m_bitmap);
    m_bitmap = nullptr;
    // Makes the next context's own bitmap be saved afresh if the preview is set up again.
    m_haveInitial = false;
}
