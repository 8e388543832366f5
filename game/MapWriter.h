// The scene walker that writes a Hexen II .map file: header, worldspawn, the two passes of
// brushes and entities, the player start and the closing warnings.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "game/BrushBuilder.h"

class EntityRecord;
class ModelObject;
struct KeptKey;
struct KeptKeys;
class TextureEntry;

// Texture placement of one face line.
struct FacePlacement {
    int32_t imageLeft = 0;
    int32_t imageTop = 0;
    int32_t imageRight = 0; // width for fitting
    int32_t imageBottom = 0; // height for fitting
    DynArray* groupPoints = nullptr;
    DynArray* ids = nullptr;
    double scale = 5.0 / 6.0;
    int32_t heightOffset = 0;
    int32_t pointCount = 0;
    int32_t xOffset = 0;
    int32_t yOffset = 0;
    double xScale = 1.0;
    double yScale = 1.0;
    double rotation = 0.0;
};

// What the writer needs to know of a texture.
struct MapTexture {
    const char* name = nullptr;
    bool tiled = true;
    int32_t bounds[4] = {0, 0, 0, 0}; // left, top, right, bottom
};

// Where the writer finds the textures of a polygon: the feature's, the surface's, the object's.
// Until surfaces and features carry texture names and placements, the model answers none; the
// tests install their own.
class MapTextureLookup {
public:
    virtual ~MapTextureLookup() = default;
    // True and the name when a texture with an image belongs to the record.
    virtual bool TextureName(const PolygonRecord& record, std::string* name) { return false; }
    // True, the placement the texture carries and the texture itself.
    virtual bool TextureMapping(
        const PolygonRecord& record, MapTexture* texture, FacePlacement* placement)
    {
        return false;
    }
};


// The settings and places one export reads.
struct MapExportSetup {
    std::string programDirectory; // with its trailing separator
    std::string documentPath; // the document's file; empty for a document without one
    bool haveDocument = true;
    // The WAD2 files the level's textures were loaded from, in the order they were met.
    std::vector<std::string> textureWads;
    std::string mapPath; // the map being written: relative WAD names resolve from its folder
};

class MapWriter : public BrushBuilder {
public:
    ~MapWriter() override;

    int WantsEntities() override { return 1; }
    int EndFirstPass() override;
    int BeginEntityGroup(int32_t layer, int32_t, int32_t) override;
    int EndEntityGroup() override;
    int BeginFile(MapSink* stream, int32_t kind, double unit) override;
    int FinishFile() override;
    int WriteObjectEntity() override;
    virtual int WritePlayerStart();

    void ApplySettings(int32_t skipOpaqueFeatures) { skipOption = skipOpaqueFeatures; }
    int WriteWorldSpawn(ModelObject* root, const MapExportSetup& setup);

    // Brushes and face lines.
    int WriteBrushes(const EntityRecord* record);
    static int CheckFacePlane(const Point3d* points, int32_t count);
    int IsNewPoint(int32_t index, const DynArray* ids) const;
    int WriteFaceLine(
        const Point3d* points, int32_t count, const char* texture, const FacePlacement& placement);
    int WriteHollowOutBrushes(
        const Point3d* points, int32_t count, const char* texture, const FacePlacement& placement);
    int WriteHollowInBrushes(
        const Point3d* points, int32_t count, const char* texture, const FacePlacement& placement);
    static void ComputeTextureMapping(FacePlacement* placement);
    int WriteOrigin(const EntityRecord* record);
    int WriteSpawnFlags(const EntityRecord* record);

    // Level messages.
    int CopyUserMessage(EntityRecord* record);
    // The "message" line of a record whose message is not empty; true when the text was looked
    // up (and perhaps added) in the strings file and its line number stored in the record.
    bool WriteMessageLine(EntityRecord* record);
    static int ReadMessageLine(char* out, FILE* file);
    static int ParseMessageLine(const char* line, int32_t* number, char* text);

    // One line through the stream; a failed write is counted, and the export reports it.
    void WriteLine(const char* text);
    void WriteLine(const std::string& text) { WriteLine(text.c_str()); }
    // Brushes left out because their planes enclose nothing or leave the solid open.
    int32_t droppedBrushes = 0;
    // A brush is held back until its planes are known to enclose a solid: an empty or open
    // brush is never written (the compilers run without end on open ones).
    void BeginBrush();
    void BrushPlane(const Point3d& a, const Point3d& b, const Point3d& c);
    bool EndBrush();

    uint32_t flags = 0; // bit 0: player start needed; bit 1: untextured face written
    int32_t entityDepth = 0;
    int32_t openGroupClass = 0;
    EntityRecord* openGroupRecord = nullptr;
    double scale = 0.0;
    std::string stringsPath;
    DynArray* nameList = nullptr; // 256-byte texts
    DynArray* targetList = nullptr;
    MapTextureLookup* textures = nullptr;
    MapExportSetup setup;
    int32_t failedWrites = 0;
    // The document came from a map: corners are taken as they lie, not in whole units, and the
    // faces and entities keep what the map gave them.
    bool cornersAsRead = false;
    // A map's entities go out in the map's order: in the second pass each entity block is held
    // and the blocks are written at the end of the pass, by their place in the map (entities
    // the map did not have after them, in the order they came).
    void BeginEntityBlock(const ModelObject* object);
    void EndEntityBlock();
    // Planes given whole points by fitting, in this export, by the plane the face lay in: a
    // later face on one of them, facing either way, is written with the same line (or its
    // reverse), so faces that were one plane before a turn or a resize still meet.
    struct FittedPlane {
        double normal[3];
        double distance;
        std::array<Point3d, 3> line;
    };
    std::vector<FittedPlane> fittedPlanes;

private:
    void FaceTexture(const PolygonRecord& record, std::string* name, FacePlacement* placement);
    int32_t MapPoints(const PolygonRecord& record, int32_t heightOffset, Point3d* out);
    void WriteKeys(EntityRecord& record, int32_t classId, uint64_t mask1, uint64_t mask2);
    bool WriteTextKey(const char* key, const char* value);
    void Remember(DynArray* list, const char* text);
    // The map's own keys of the entity being written: a key the writer writes with the value
    // the import left in the field goes out as the map had it; the keys no field holds follow
    // the writer's own.
    bool pendingBrush_ = false;
    std::vector<std::string> pendingLines_;
    std::vector<std::array<Point3d, 3>> pendingPlanes_;
    void UseKeptKeys(const KeptKeys* kept, bool world);
    // The origin the map gave an entity, moved as far as the entity has moved since; false when
    // the map had none and the entity has moved (the writer's own origin is due then).
    bool WriteKeptOrigin(const KeptKey& kept);
    // False when the key is not to be written at all.
    bool KeptInPlace(std::string* key, std::string* value);
    void WriteKeptKeys();
    void WriteHeldBlocks();
    bool holding_ = false;
    std::string held_;
    int32_t heldOrder_ = 0;
    std::vector<std::pair<int32_t, std::string>> heldBlocks_;
    const KeptKeys* keptKeys_ = nullptr;
    bool keptWorld_ = false;
    std::vector<bool> keptUsed_;
    std::vector<std::string> writtenKeys_;
};

// The middle of an entity's corners (its own, or its members'), in map units; false when it has
// none. The text of such a point, as kept with an imported entity's origin.
bool EntityCentre(const ModelObject* object, double out[3]);
std::string CentreText(const double centre[3]);

// The first two double-quoted texts of a line, "first" "second": q[0] and q[1] are the quotes
// around the first, q[2] and q[3] those around the second. False when the line has fewer than
// four quotes.
bool FindQuotedPair(const char* line, const char* q[4]);
// True for a message text that is a strings file line number (digits only).
bool MessageIsLineNumber(const char* message);
// The face line's texture part: " name x y rot xs ys -1\r\n".
std::string FaceLineTexturePart(const char* texture, const FacePlacement& placement);
// " ( x y z )" of a map point.
std::string FacePointText(const Point3d& p);
