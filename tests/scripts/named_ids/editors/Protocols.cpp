// Commands, draw kinds, window kinds, directions and text modes by number or by their characters.
constexpr int32_t kSurfaceCommandTop = FourCC('V', 'T', 'O', 'P');
int Canvas::DoCommand(int32_t code, int flags)
{
    switch (code) {
    case FourCC('V', 'T', 'O', 'P'):
        PostFrameCommand(MakeTag("ZOOM"));
        return code == MakeTag("COLR");
    }
    Refresh(1);
    pane->Refresh(active ? 3 : 4);
    document->FindChildWindow('M');
    SetDocumentWindowFactory('Q', NewLighting);
    if (kind == 'P' || kind != 'S')
        return view->TransformPoint(1, x, y, z).x + view->ViewToWorld(0, x, y).y;
    FormatFeetInches(text, sizeof text, value, 0x11);
    return ParseFeetInches(text, &value, 2) + (mode & 15);
}
