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
