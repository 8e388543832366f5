// The port of a bitmap resource or of a recorded drawing.
#pragma once
#include <cstdint>

#include "platform/Port.h"

// Describes a port that owns at most one bitmap handle and reports the bitmap's size as its
// bounds, or the rectangle from SetBounds while it has none.
class ChunkStream;

class Picture : public Port {
public:
    ~Picture() override;

    void Init(int32_t recordMode);
    void SetDepth(int depth);
    void SetBounds(const RECT* rect) { bounds_ = *rect; }
    int LoadBitmap(int number, HINSTANCE module);
    void DrawBitmap(const RECT* rect);
    void GetBounds(RECT* out) const override;
    int Open() override;
    int Close() override;
    int StreamFile(ChunkStream* stream);
    int SaveAsResource(int number);
    // The object must come from new and must not be used afterwards.
    void Dispose() { delete this; }

    HBITMAP GetBitmap() const { return bitmap_; }
    int32_t GetFlags() const { return flags_; }

private:
    HBITMAP bitmap_ = nullptr;
    int32_t flags_ = 0;
    int32_t recordMode_ = 0;
};
