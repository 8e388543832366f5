// Reads a Hexen II .map text into the model: brushes become polyhedron objects, brush entities
// groups of them, point entities small boxes, and every entity gets its entity record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "model/EntityRecord.h"

class DesignDocument;
class DynArray;
class Layer;
class ModelObject;
class TextureEntry;
class TextureList;
class World;

struct MapImportServices;

struct ImportCounts {
    int32_t kind = 22;
    int32_t geometric_objects = 0;
    int32_t entities = 0;
    int32_t invalid_geometries = 0;
    int32_t unknown_lines = 0;
    // What the counts cannot say, one sentence each: a file cut short, a brush or an entity left
    // out and where it stood, face lines read only in part.
    std::vector<std::string> notes;
};

// One face line of a brush and the solid builder's working data.
struct MapFace {
    // Map units as written, fractions kept: other editors write corners off the grid.
    double point1[3] = {0, 0, 0};
    double point2[3] = {0, 0, 0};
    double point3[3] = {0, 0, 0};
    double normal[3] = {0, 0, 0};
    double distance = 0;
    DynArray* vertices = nullptr; // double[3] in map units
    char texture[19] = {};
    int32_t x_offset = 0;
    int32_t y_offset = 0;
    float rotation = 0;
    float x_scale = 0;
    float y_scale = 0;
    // The line gave its texture axes in brackets (the Valve 220 form); only its offsets,
    // rotation and scales were taken.
    bool valve220 = false;
};

// The texture a face of an imported object names, with its placement, as read.
struct ImportedFaceTexture {
    ModelObject* object;
    int32_t face;
    std::string name;
    int32_t xOffset;
    int32_t yOffset;
    int32_t rotation;
    double xScale;
    double yScale;
};

class MapReader {
public:
    static constexpr int kMaxNesting = 32;
    static constexpr int kMaxFaces = 64;

    explicit MapReader(World* world) : world_(world) {}

    // The document's first texture list: faces then take their textures from it (new names add
    // unloaded entries) and LoadTextures gives them pixels. Without one faces keep no texture.
    void SetTextureList(TextureList* list) { textures_ = list; }
    // The layer new objects are put on; none leaves them where the world puts them.
    void SetLayer(Layer* layer) { layer_ = layer; }
    // Asked once per line: non-zero stops the import (the blocks still open make nothing).
    int (*cancelCheck)(void* context, size_t position, size_t size) = nullptr;
    void* cancelContext = nullptr;
    bool Cancelled() const { return cancelled_; }
    // Told of every object the import adds to the model (code 3, notification 1011), so that
    // the views can show it.
    void (*objectAdded)(void* context, ModelObject* object, int32_t code, int32_t notice) = nullptr;
    void* objectAddedContext = nullptr;
    // Asked before each texture LoadTextures loads (index, count): non-zero stops the loading;
    // the textures not reached stay unloaded.
    int (*textureCancelCheck)(void* context, int32_t index, int32_t count) = nullptr;

    // The document the import fills: its first texture list and first layer take the faces'
    // textures and the new objects, and it hears when the reading is done.
    void SetDocument(DesignDocument* document);
    // The progress window, the WAD2 question and the report of ReadMapFile; none shows nothing.
    void SetServices(const MapImportServices* services) { services_ = services; }
    // The whole import from a file: the reading under the progress window, the textures from the
    // WAD2 files the world names (else from the one the person chooses), the document told, the
    // report. 0 when done; -1 when the file cannot be opened (nothing is read then); 1 when the
    // person cancelled the reading (what was read stays; its textures load and the report,
    // which notes the cancel, is shown).
    int ReadMapFile(const char* path);
    // The same from text in memory.
    void ReadMapText(const char* text, size_t size);

    const ImportCounts& Counts() const { return counts_; }
    // Starts and ends the texture transfer on the texture list around a read.
    void BeginTextures();
    // Pixels from the WAD2 file for every texture of the list that has none; a texture that
    // cannot be loaded, or that a cancel left out, stays in the list unloaded, for the surfaces
    // that use it. Ends the transfer. The number of textures loaded.
    int32_t LoadTextures(const char* wadPath);
    // The same from several WAD2 files, each texture from the first file that has it.
    int32_t LoadTextures(const std::vector<std::string>& wadPaths);
    // Tells the report that a WAD2 file the map names is not there.
    void NoteMissingWad(const std::string& path);
    const std::vector<ImportedFaceTexture>& FaceTextures() const { return faceTextures_; }

    // Line parsing.
    static int ParseFaceLine(const char* line, MapFace* face);
    static int SetKey(const char* line, EntityRecord* record, int32_t origin[3]);
    static void ClassIdFromName(const char* classname, EntityRecord* record);
    static void SetReaderDefaults(EntityRecord* record);
    static int AttachEntityRecord(ModelObject* object, const EntityRecord& record);

    // Brushes to solids.
    ModelObject* BuildBrush(DynArray* faces);
    static void PlaneFromPoints(DynArray* faces);
    static void CollectVertices(DynArray* faces);
    static void SolveThreePlanes(MapFace* a, MapFace* b, MapFace* c);
    static void DropOutsideVertices(DynArray* faces);
    static int BuildFaces(DynArray* faces);
    // Whether the planes of the faces kept (normals and distances set) bound no more than all
    // the brush's planes do: every corner of the solid the kept planes close lies inside every
    // plane of `all`, within the corner tolerance. A face dropped while it still had area fails
    // this, and the brush would be written larger.
    static bool KeptFacesHoldSolid(const DynArray* kept, const DynArray* all);
    static double CosAngle(const int32_t a[3], const int32_t b[3]);
    // False when the coordinate does not fit the model's 16.16 range.
    static bool MakeVertex(int32_t x, int32_t y, int32_t z, int32_t out[3]);
    // The same for a corner off the grid: its fraction is kept to the nearest 16.16 step. A
    // whole corner converts as above.
    static bool MakeVertex(const double corner[3], int32_t out[3]);
    // Corners closer than this are one; a corner this far outside a plane is still inside.
    static constexpr double kCornerTolerance = 1e-3;
    // `originFraction`, when given, is what the origin has beyond its whole units.
    ModelObject* MakePointEntityBox(const int32_t origin[3], int16_t mode, int32_t sx, int32_t sy,
        int32_t sz, const double originFraction[3] = nullptr);

private:
    bool NextLine(std::string* line);
    // `refused` collects the lines of the brush blocks that could not be built, for the block
    // around them to name.
    ModelObject* ParseEntity(int depth, std::vector<int32_t>* refused);
    void Note(std::string text);
    ModelObject* MakeEntityGroup(const std::vector<ModelObject*>& children);
    void SkipBlock();
    ModelObject* NewPolyhedron(
        DynArray* vertices, DynArray* faces, uint16_t r, uint16_t g, uint16_t b);

    void TextureFaces(ModelObject* object, DynArray* faces);
    void Place(ModelObject* object);
    bool Stop();

    World* world_;
    DesignDocument* document_ = nullptr;
    const MapImportServices* services_ = nullptr;
    TextureList* textures_ = nullptr;
    Layer* layer_ = nullptr;
    int32_t nextTextureIndex_ = 1;
    bool transfer_ = false;
    bool cancelled_ = false;
    ImportCounts counts_;
    std::vector<ImportedFaceTexture> faceTextures_;
    const char* text_ = nullptr;
    size_t size_ = 0;
    size_t pos_ = 0;
    int32_t line_ = 0; // number of the last line read, from 1
    int32_t valveLines_ = 0;
    bool cutShort_ = false;
    int32_t blocks_ = 0; // top-level blocks begun
    int32_t block_ = 0; // the one being read
    bool worldRead_ = false;
};

// The four count lines of the import report ("%i %s", singular for a count of 1).
std::vector<std::string> ImportReportLines(const ImportCounts& counts);
// The notes the report shows under the counts: the first ten, then how many more there are.
std::vector<std::string> ImportReportNotes(const ImportCounts& counts);
// The report's width from the pixel widths of its title and four lines.
int32_t ImportReportWidth(const int32_t widths[5]);
