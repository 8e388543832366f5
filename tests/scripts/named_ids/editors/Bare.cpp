// Each form the check reads, with a bare number.
constexpr int kFlagShift = 4;

void ViewPane::DoToolCommand(int tool, int arg, int mode)
{
    switch (tool) {
    case 56:
        currentTool = 56;
        break;
    }
    // The call recurses at most once: mode 2 passes 57 and other modes pass 180 again, but the new
    // arg of 0 fails the bit test.
    if (tool == 180 && (arg & 8))
        DoToolCommand(mode == 2 ? 57 : tool, 0, 1);
}

void Canvas::MouseDown(int x, int y, int flags)
{
    if (flags & 0x10000)
        palette->AddButton(180);
    // Without id 57, either bit is enough to skip the reset: flags of 4, 8 or 12 all do.
    if (GetId(0) == 57 || !(flags & (4 | 8)))
        ResetSelectionTransform(canvas, 56);
    canvas->tool = 70;
}

void Group::Init()
{
    Fill(this, 2,
        {{56, "Select"}, {0, ""},
            {57, nullptr}});
}

int Pane::KeyDown(int key, int modifiers) { return (modifiers & 0x12) ? 0 : key; }

void Pane::Procedure(int msg, int flags)
{
    flags |= msg == 1 ? 0x20000 : 0x40000;
}

void Canvas::MouseUp(int x, int y, int flags)
{
    switch (TrackerOf(tool)) {
    case 2:
        SelectionTracker(3, x, y, flags);
        break;
    }
    if (trackState == 3 || GetTrackState() != 0)
        DrawEditFeedback(x, y, flags, 4);
    // Cleared last, because the test above still needs the old value.
    trackState = 0;
}
