// Numbers that are neither tools nor input flags, and the named forms: nothing to report.
Pane::Pane(int flags)
{
    dimInactive_ = (flags & 4) ? 1 : 0;
}

void View::GetControl(int id, int flags)
{
    switch (id) {
    case 70:
        break;
    }
    switch (tool) {
    case kToolSelect:
        break;
    }
    if ((layer->flags & 8) || (e.flags & 4))
        toolStripMode_ = 3;
    dialog->AddButton(RECT{56, 22, 180, 40}, "OK", 1, IDOK);
    const int kSurfaceToolsPaneId = 57;
    if (PointerEvent(flags).ctrl() && tool == kToolZoomIn)
        DoToolCommand(kToolHide, flags & kModifierShift, 1);
    // tool == 56, flags & 8
    Show("tool == 56, flags & 8"); /* case 56: */
}

// Commands, draw kinds, window kinds, directions and text modes by name; a format's own constant
// of a command's four characters, a chunk begun with them, and codes no command has.
constexpr int32_t kTumbleClipUnit = FourCC('U', 'N', 'I', 'T');
int Canvas::DoCommand(int32_t code, int flags)
{
    clip->BeginChunk(MakeTag("COLR"));
    const int32_t version = MakeTag("VERS");
    switch (code) {
    case kCommandViewTop:
        PostFrameCommand(kCommandColor);
        return code == kCommandUnits;
    }
    Refresh(kDrawWhole);
    pane->Refresh(active ? kDrawActive : kDrawInactive);
    document->FindChildWindow(kDesignViewKind);
    if (kind == kWalkWindowKind || key == 'P' || c == 'M')
        return view->TransformPoint(kViewToWorld, x, y, z).x + view->ViewToWorld(x, y).y;
    FormatFeetInches(text, sizeof text, value, kLengthFeetInches | kLengthDecimals);
    // Refresh(1), FindChildWindow('M'), FourCC('V', 'T', 'O', 'P')
    return ParseFeetInches(text, &value, kLengthMetric) + (mode & kLengthUnitMask) + (mode & 4);
}
