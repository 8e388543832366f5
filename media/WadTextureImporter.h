// One texture of a WAD2 file into a new offscreen: the codec-driven import through a Wad2Reader,
// the game palette's indices brightened by a gamma of 1.5 on their way into the offscreen.
#pragma once
#include <memory>

#include "library/textures/Wad2Textures.h"
#include "codecs/ImageImporter.h"

class RowTransfer;
class Wad2Reader;

class WadTextureImporter : public ImageImporter {
public:
    ~WadTextureImporter() override;

    // The stream of the open WAD2 file; the importer has no reader yet.
    int Init(ChunkStream* stream);
    // Keeps a copy of the reference.
    int SetTexture(const TextureReference& reference);
    // 0 and the texture's offscreen, or -1 (after an alert where one was due).
    int Import(int depth) override;
    // Forgets the stream and the offscreen (the caller took it) and frees the reader and the
    // importer itself.
    void Close();

private:
    Wad2Reader* reader_ = nullptr; // made by the first import, kept for the next
    RowTransfer* transfer_ = nullptr;
    std::unique_ptr<TextureReference> reference_;
};
