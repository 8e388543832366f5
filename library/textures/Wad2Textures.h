// What the editor keeps of the textures of WAD2 files: the reference a texture's image source
// holds, the chooser's list of mip textures, and the game palette their pixels are expressed in.
// The media layer reads the files (media/Wad2Reader.h).
#pragma once
#include "formats/Palette.h"
#include "formats/Wad2.h"
#include "platform/ColorEnvironment.h"
#include "platform/DynArray.h"

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

// What a WAD2 image source remembers of its texture.
class TextureReference {
public:
    explicit TextureReference(int16_t kind) : kind_(kind) {}
    virtual ~TextureReference() = default;
    virtual std::unique_ptr<TextureReference> Clone() const = 0;
    int16_t Kind() const { return kind_; }

private:
    int16_t kind_;
};

// Kind 1: by name.
class TextureByName : public TextureReference {
public:
    explicit TextureByName(std::string name) : TextureReference(1), name_(name.substr(0, 255)) {}
    std::unique_ptr<TextureReference> Clone() const override
    {
        return std::make_unique<TextureByName>(*this);
    }
    const std::string& Name() const { return name_; }

private:
    std::string name_; // at most 255 characters are kept
};

// Kind 2 as a list element: plain bytes, so lists copy it with memmove. The directory entry and
// both names are followed by two zero bytes, so a name is always terminated.
struct TextureLumpRecord {
    int16_t kind;
    uint8_t entry[kWadLumpSize + 2]; // the 32-byte directory entry as read
    char headerName[kMipNameSize + 2];
    uint8_t pad[2];
    int32_t width;
    int32_t height;
    uint32_t offsets[4]; // from the lump's file position
};
static_assert(sizeof(TextureLumpRecord) == 80 && std::is_trivially_copyable_v<TextureLumpRecord>);

// Kind 2: the directory entry and the mip-texture header as read.
class TextureLumpInfo : public TextureReference {
public:
    TextureLumpInfo() : TextureReference(2) {}
    std::unique_ptr<TextureReference> Clone() const override
    {
        return std::make_unique<TextureLumpInfo>(*this);
    }

    WadLumpInfo entry;
    MipTexHeader header;
    std::string EntryName() const { return entry.Name(); }

    TextureLumpRecord ToRecord() const;
    static TextureLumpInfo FromRecord(const TextureLumpRecord& record);
};

// The chooser's list of TextureLumpRecord elements (growth step 1). Compare orders entry names
// ignoring case (letters folded to lower case) after skipping a leading "*", or a leading "+"
// with the character after it and then one "_" when one follows. Sort is the array's own.
class WadLumpList : public DynArray {
public:
    WadLumpList() { Init(0, int32_t(sizeof(TextureLumpRecord)), 1); }
    int Compare(const void* a, const void* b) override;

    // Answers the new index, or a negative array code.
    int AppendLump(const TextureLumpInfo& info);
    // An index outside the list answers an empty record.
    TextureLumpInfo Lump(int32_t index) const;
    std::string EntryName(int32_t index) const;
};

constexpr int kNotAWad2File = 666;

// Where the game palette comes from: the game folder set here (gfx/palette.lmp loose or in its
// pak files), else the built-in palette. Setting it drops the cached palette.
void SetGamePaletteFolder(const std::string& gameDir);
// 256 entries of red, green, blue as 16-bit channels (the 8-bit value times 256).
using GameColor = RGB16;
const std::vector<GameColor>& GamePaletteColors();
