// Reading WAD2 texture files: the list of mip textures for the texture chooser, and the codec
// that delivers one texture's level 0 row by row as indices of the game palette.
#pragma once
#include <cstdint>

#include "formats/Mip.h"
#include "formats/Wad2.h"
#include "library/textures/Wad2Textures.h"
#include "codecs/ImageCodec.h"
#include "platform/DynArray.h"

class ChunkStream;

// Lists the usable mip textures of the open stream: type 'D', a name, a lump long enough for
// its 40-byte header, a positive size, the first of each name. Answers 0, or 666 after the
// alert "This file is not a WAD2 file.".
int LoadWadTextureList(ChunkStream* stream, WadLumpList& out);

class Wad2Reader : public ImageCodec {
public:
    Wad2Reader();
    ~Wad2Reader() override;

    // 0, or -1 (after the alert "This file is not a WAD2 file." when the stream is another
    // file). The reader stays usable for further textures of the same stream.
    int Open(ChunkStream* stream) override;
    // A WAD2 file is only read.
    int Create(ChunkStream*, int, int, int, int, int, const DynArray*) override { return -1; }
    // Nothing to finish: the reader stays for the next texture.
    void Close() override {}
    // Drops what the reader holds.
    void Abort() override { Destroy(); }
    int ReadRow(uint8_t* buffer, int length) override;
    int WriteRow(const uint8_t*, int) override { return -1; }

    // The directory's mip-texture entries, read once; -1 after "This wadfile contains no
    // textures." when it has none.
    int ReadDirectory();
    // One 32-byte directory entry, or one 40-byte mip-texture header, at the stream's position;
    // -1 when the stream ends first.
    int ReadEntry(WadLumpInfo& entry);
    int ReadMipHeader(MipTexHeader& header);
    // Prepares reading level 0 of the texture; -1 after an alert when it is missing or damaged.
    int FindTexture(const TextureReference& reference);

    // The header's directory, for the listing.
    int ReadHeader();
    void SetStream(ChunkStream* stream) { stream_ = stream; }
    uint32_t LumpCount() const { return numlumps_; }
    uint32_t DirectoryOffset() const { return infotableofs_; }
    int32_t RowsRead() const { return rowsRead_; }

private:
    friend int BuildGamePalette(Wad2Reader* reader);
    void Destroy();
    int32_t StreamSize() const;
    // Reads n bytes at the position when they lie inside the stream.
    bool ReadHere(void* buffer, int32_t n);

    uint32_t numlumps_ = 0;
    uint32_t infotableofs_ = 0;
    DynArray* entries_ = nullptr; // mip-texture directory entries: 32 bytes and 2 zero bytes each
    uint8_t* row_ = nullptr;
};

// Gives the reader the game palette as its codec palette when it has none yet; 0, or -1 when it
// cannot be had.
int BuildGamePalette(Wad2Reader* reader);
