// The editor's clipboard: one chunk stream made at start-up and freed at shut-down, which the
// views' Copy, Cut, Paste and Duplicate frame their records in. It is not the desktop's clipboard.
#pragma once

class ChunkStream;

// Null before start-up and after shut-down.
ChunkStream* GetClipboardStream();
