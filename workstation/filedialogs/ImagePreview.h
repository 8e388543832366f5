// The picture pane every image editor dialog shows: palette indices drawn through the
// workstation palette with the gamma offset into a fixed rectangle of the dialog, scrolled by the
// dialog's scroll bars 1048 (vertical) and 1049 (horizontal) when the picture is larger.
#pragma once
#include "formats/ByteIO.h"

#include <win32/windows.h>

class ImagePreview {
public:
    // `rect` is in dialog units; gamma and palette are fixed for the dialog's lifetime.
    ImagePreview(RECT rect, double gamma, const uint8_t* palette)
        : m_units(rect), m_gamma(gamma), m_palette(palette)
    {}
    ~ImagePreview() { TearDown(); }
    ImagePreview(const ImagePreview&) = delete;
    ImagePreview& operator=(const ImagePreview&) = delete;

    // Part of OnInitDialog.
    void SetUp(HWND dialog);
    // Before a picture is read: both bars hidden, the old pixels gone.
    void BeginLoad();
    // The picture the dialog read: bars for what does not fit, a new bitmap, drawn.
    void Show(Bytes pixels, int width, int height);
    void BuildPreviewBitmap();
    void DrawPreview();
    // WM_HSCROLL / WM_VSCROLL from `bar`: true when it was one of the pane's bars.
    bool OnScroll(int message, UINT code, UINT position, HWND bar);
    // Part of WM_DESTROY.
    void TearDown();

    const Bytes& Pixels() const { return m_pixels; }
    Bytes& Pixels() { return m_pixels; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    bool HasPicture() const { return m_hasPicture; }
    RECT PixelRect() const;
    // The colour offset the gamma gives: (gamma - 0.5) * 510, truncated.
    static int ColorOffset(double gamma);

private:
    RECT m_units;
    double m_gamma;
    const uint8_t* m_palette;
    HWND m_dialog = nullptr;
    HDC m_memory = nullptr;
    HBITMAP m_initial = nullptr;
    bool m_haveInitial = false;
    HBITMAP m_bitmap = nullptr;
    Bytes m_pixels;
    int m_width = 0, m_height = 0;
    bool m_hasPicture = false;
};
