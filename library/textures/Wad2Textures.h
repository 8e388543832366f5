// The editor's reading of WAD2 texture files: the list of mip textures for the texture chooser,
// the reader of one texture's rows, and the game palette those pixels are expressed in.
#pragma once
#include "formats/Palette.h"
#include "formats/Wad2.h"
#include "mfc/CFile.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// What a WAD2 image source remembers of its texture.
class TextureReference {
public:
    explicit TextureReference(int16_t kind) : m_kind(kind) {}
    virtual ~TextureReference() = default;
    virtual std::unique_ptr<TextureReference> Clone() const = 0;
    int16_t Kind() const { return m_kind; }

private:
    int16_t m_kind;
};

// Kind 1: by name.
class TextureByName : public TextureReference {
public:
    explicit TextureByName(std::string name) : TextureReference(1), m_name(name.substr(0, 255)) {}
    std::unique_ptr<TextureReference> Clone() const override { return std::make_unique<TextureByName>(*this); }
    const std::string& Name() const { return m_name; }

private:
    std::string m_name;   // at most 255 characters are kept
};

// Kind 2: the directory entry and the mip-texture header as read.
class TextureLumpInfo : public TextureReference {
public:
    TextureLumpInfo() : TextureReference(2) {}
    std::unique_ptr<TextureReference> Clone() const override { return std::make_unique<TextureLumpInfo>(*this); }

    WadLumpInfo entry;
    MipTexHeader header;
    std::string EntryName() const { return entry.Name(); }
};

// The chooser's list; Compare orders names ignoring case after a leading "*", or a leading "+",
// the character after it and then one "_", are skipped.
class WadLumpList : public std::vector<TextureLumpInfo> {
public:
    static int Compare(const TextureLumpInfo& a, const TextureLumpInfo& b);
    void Sort();
};

constexpr int kNotAWad2File = 666;

// Lists the usable mip textures: type 'D', a name, a positive size, the first of each name.
// Answers 0, or 666 with the alert "This file is not a WAD2 file.".
int LoadWadTextureList(const std::string& path, WadLumpList& out, std::string* alert = nullptr);

// Where the game palette comes from: the game folder set here (gfx/palette.lmp loose or in its
// pak files), else the built-in palette. Setting it drops the cached palette.
void SetGamePaletteFolder(const std::string& gameDir);
// 256 entries of red, green, blue as 16-bit channels (the 8-bit value times 256).
struct GameColor {
    uint16_t red, green, blue;
};
const std::vector<GameColor>& GamePaletteColors();

// Reads one texture's level 0 row by row.
class Wad2Reader {
public:
    int Open(const std::string& path, std::string* alert = nullptr);
    int ReadDirectory(std::string* alert = nullptr);
    int ReadEntry(WadLumpInfo& entry);
    int ReadMipHeader(MipTexHeader& header);
    int FindTexture(const TextureReference& ref, std::string* alert = nullptr);
    int ReadRow(uint8_t* buffer, size_t length);

    uint32_t Width() const { return m_width; }
    uint32_t Height() const { return m_height; }
    uint32_t RowsRead() const { return m_rowsRead; }
    const std::vector<GameColor>& Palette() const { return *m_palette; }

private:
    friend // Gives the reader the game palette when it has none yet; answers 0.
int BuildGamePalette(Wad2Reader& reader);

    CFile m_file;
    uint64_t m_fileSize = 0;
    uint32_t m_numlumps = 0;
    uint32_t m_infotableofs = 0;
    bool m_haveDirectory = false;
    std::vector<WadLumpInfo> m_entries;
    std::vector<uint8_t> m_row;
    const std::vector<GameColor>* m_palette = nullptr;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    uint32_t m_rowsRead = 0;
};

// Gives the reader the game palette when it has none yet; answers 0.
int BuildGamePalette(Wad2Reader& reader);
