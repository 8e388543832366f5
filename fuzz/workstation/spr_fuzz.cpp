// Sprite reading and rebuilding.
#include "fuzz/formats/FuzzFile.h"
#include "workstation/formats/SpriteFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzFolder folder;
    std::string path = folder.Write("s.spr", data, size);
    SpriteFile spr(path);
    SpriteHeader h;
    if (!IsValidSprite(path) || !spr.ReadHeader(h))
        return 0;
    SpriteFrame f;
    Bytes px;
    // Frames count from 1, and at most four are loaded, so a header claiming thousands costs no
    // more than one claiming 4.
    for (int i = 1; i <= 4 && i <= h.numframes; ++i)
        spr.LoadFrame(i, f, px);
    Bytes one(4, 1);
    // A sprite without frames passes 0 here, others 1; h still holds the count from before the
    // edits.
    spr.AddFrame(h.numframes > 0 ? 1 : 0, one, 2, 2);
    spr.ReplaceFrame(1, one, 2, 2);
    spr.DeleteFrame(1);
    spr.WriteFrameInfo(1, 3, 4);
    spr.WriteHeader(1, 2.0f, 3.0f, true);
    return 0;
}
