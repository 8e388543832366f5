// Model files as far as the workstation edits them: the 84-byte header ("IDPO", version 6 or
// more, scale, origin, radius, eye, skin count and size, sync type, flags) and the single-
// picture skins behind it; everything after the skins is carried over byte for byte.
#pragma once
#include "formats/FileIO.h"

#include <functional>
#include <string>

constexpr size_t kModelHeaderSize = 84;

struct ModelHeader {
    uint32_t version = 6;
    float scale[3] = {};
    float origin[3] = {};
    float radius = 0;
    float eye[3] = {};
    int32_t numskins = 0;
    int32_t skinwidth = 0;
    int32_t skinheight = 0;
    int32_t numverts = 0; // never edited; read to tell a damaged header
    int32_t numtris = 0;
    int32_t numframes = 0;
    int32_t synctype = 0;
    uint32_t flags = 0;
    uint32_t size = 0; // not interpreted: carried over bit for bit
    static ModelHeader Parse(const uint8_t* p);
    void Write(uint8_t* p) const;
};

// Why the header cannot be a model's (a negative count or size), or empty.
std::string ModelHeaderDamage(const ModelHeader& header);

bool IsValidModel(const std::string& path);
// Where skin n (1-based) has its pixels: 84 + 4n + (n - 1) * width * height.
uint64_t ModelSkinOffset(int skin, uint32_t width, uint32_t height);

// The Model Flags choice: the trail button (0..7, 7 "No Trail") and the rotate box.
int ModelTrailIndex(uint32_t flags);
// The flags word after the choice: the trail and rotate bits replaced, all other bits kept.
uint32_t ModelFlagsFromChoice(uint32_t flags, int trailIndex, bool rotates);

class ModelFile {
public:
    explicit ModelFile(std::string path) : m_path(std::move(path)) {}

    int ReadHeader(ModelHeader& header, FileMessage* msg = nullptr) const;
    int LoadSkin(int skin, Bytes& pixels, FileMessage* msg = nullptr) const;
    // Exit: sync type (0 when synchronised), radius, flags, origin, scale and eye position.
    int WriteHeader(const ModelHeader& edited, bool synchronize, FileMessage* msg = nullptr) const;
    int ExportSkin(int skin, const std::string& pcxPath, const uint8_t* palette,
        FileMessage* msg = nullptr) const;
    // Replaces the skin's pixels in place; the picture must have the skin size.
    int ImportSkin(int skin, const std::string& pcxPath, const uint8_t* palette,
        FileMessage* msg = nullptr) const;
    // Inserts after skin `after` (0 for a model without skins).
    int AddSkin(int after, const std::string& pcxPath, const uint8_t* palette,
        FileMessage* msg = nullptr) const;
    int DeleteSkin(int skin, FileMessage* msg = nullptr) const;

private:
    struct Model;
    int Load(Model& m, FileMessage* msg, const char* text) const;
    // Load, refusing a model whose skins cannot be edited.
    int LoadEditable(Model& m, FileMessage* msg, const char* text) const;
    int ReadSkinPicture(const Model& m, const std::string& pcxPath, const uint8_t* palette,
        Bytes& pixels, FileMessage* msg) const;
    // The pixels of the model's skin n (0-based).
    static const uint8_t* SkinPixels(const Model& m, int32_t n);
    // Writes the model again with `count` skins, skin n's pixels from `skin`; else says `failure`.
    int WriteSkins(const Model& m, int32_t count,
        const std::function<const uint8_t*(int32_t)>& skin, const char* failure,
        FileMessage* msg) const;

    std::string m_path;
};
