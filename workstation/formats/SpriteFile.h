// Sprite files: a 36-byte header ("IDSP", version 1, type, radius, largest frame size, frame
// count, beam length, sync type) and single-picture frames (20-byte record and pixels).
#pragma once
#include "formats/FileIO.h"

#include <string>
#include <vector>

constexpr size_t kSpriteHeaderSize = 36;
constexpr size_t kSpriteFrameSize = 20;

struct SpriteHeader {
    int32_t version = 1;
    int32_t type = 2;
    float radius = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t numframes = 0;
    float beamlength = 0;
    int32_t synctype = 0;
    static SpriteHeader Parse(const uint8_t* p);
    void Write(uint8_t* p) const;
};

struct SpriteFrame {
    int32_t type = 0;
    int32_t originX = 0;
    int32_t originY = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint64_t at = 0; // the record's position in the file
};

bool IsValidSprite(const std::string& path);
// A one-frame sprite of the picture, type 2, origins centred.
Bytes MakeSprite(const uint8_t* pixels, int width, int height);

class SpriteFile {
public:
    explicit SpriteFile(std::string path) : m_path(std::move(path)) {}

    // A sprite without frames reads, with a note in `msg`.
    int ReadHeader(SpriteHeader& header, FileMessage* msg = nullptr) const;
    // Frame `frame` (1-based). A frame cut short by the end of the file comes back padded with
    // zeros and the message "Didn't read in proper size for sprite." (answer 1).
    int LoadFrame(int frame, SpriteFrame& info, Bytes& pixels, FileMessage* msg = nullptr) const;
    int WriteFrameInfo(
        int frame, int32_t originX, int32_t originY, FileMessage* msg = nullptr) const;
    // Exit: type, radius, beam length and sync type (0 when synchronised, else 1).
    int WriteHeader(int32_t type, float radius, float beamlength, bool synchronize,
        FileMessage* msg = nullptr) const;

    int ReplaceFrame(
        int frame, const Bytes& pixels, int width, int height, FileMessage* msg = nullptr) const;
    // Inserts after frame `after` (0 for an empty sprite).
    int AddFrame(
        int after, const Bytes& pixels, int width, int height, FileMessage* msg = nullptr) const;
    int DeleteFrame(int frame, FileMessage* msg = nullptr) const;

    int ExportFrame(int frame, const std::string& pcxPath, const uint8_t* palette,
        FileMessage* msg = nullptr) const;
    int ImportFrame(int frame, const std::string& pcxPath, const uint8_t* palette,
        FileMessage* msg = nullptr) const;
    int AddFrameFromPcx(int after, const std::string& pcxPath, const uint8_t* palette,
        FileMessage* msg = nullptr) const;

private:
    struct Sprite;
    int Load(Sprite& s, FileMessage* msg) const;
    enum class Op {
        Replace,
        Add,
        Delete
    };
    int Rebuild(
        Op op, int frame, const Bytes* pixels, int width, int height, FileMessage* msg) const;

    std::string m_path;
};
