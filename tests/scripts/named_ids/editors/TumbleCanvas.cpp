// The tumble editor is swept on its own.
void TumbleCanvas::MouseDown(int x, int y, int flags) { tool = (flags & 8) ? 56 : 57; }
