#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "codecs/BmpFile.h"
#include "win32/testing.h"
#include "model/DesignObject.h"
#include "model/Document.h"
#include "model/DocumentFile.h"
#include "model/Layer.h"
#include "model/ModelObject.h"
#include "model/PtrAt.h"
#include "model/RenderNode.h"
#include "model/Surface.h"
#include "model/SurfaceFeature.h"
#include "model/SurfaceRender.h"
#include "model/TextureEntry.h"
#include "model/World.h"
#include "platform/ChunkStream.h"
#include "platform/DynArray.h"
#include "platform/File.h"
#include "platform/K_Offscreen.h"
#include "platform/LightList.h"
#include "platform/Path.h"
#include "platform/PortFixture.h"
#include "platform/PreferenceGroups.h"
#include "platform/Preferences.h"
#include "platform/WindowPlacement.h"
#include "support/DocumentChunks.h"
#include "tests/media/EveryRecordDocument.h"
#include "support/StreamBytes.h"
#include "tests/media/TextureFolderFixture.h"
#include "tests/model/Tetrahedron.h"

namespace {

using Bytes = std::vector<uint8_t>;
constexpr Fixed F(double v) { return Fixed(v * 65536.0); }

Bytes ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteAll(const std::string& path, const Bytes& b)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

uint32_t Be32(const Bytes& b, size_t i)
{
    return uint32_t(b[i]) << 24 | uint32_t(b[i + 1]) << 16 | uint32_t(b[i + 2]) << 8 | b[i + 3];
}

// The chunks of one level: tag and body.
std::vector<std::pair<std::string, Bytes>> Chunks(const Bytes& b, size_t from, size_t to)
{
    std::vector<std::pair<std::string, Bytes>> out;
    size_t i = from;
    while (i + 8 <= to) {
        const uint32_t n = Be32(b, i + 4);
        EXPECT_LE(i + 8 + n, to);
        if (i + 8 + n > to)
            break;
        out.emplace_back(std::string(b.begin() + long(i), b.begin() + long(i) + 4),
            Bytes(b.begin() + long(i) + 8, b.begin() + long(i + 8 + n)));
        i += 8 + n + (n & 1);
    }
    EXPECT_EQ(i, to);
    return out;
}

class DocumentFileTest : public TextureFolderFixture {
protected:
    DocumentFileTest() : TextureFolderFixture("document-file") {}
    // A generated document saved as `name` in the folder and changed since: the file's path and
    // the bytes saved.
    DesignDocument* SavedThenChanged(const char* name, std::string* path, Bytes* saved)
    {
        DesignDocument* d = Generated(3, 10);
        *path = dir_ + "/" + name;
        EXPECT_EQ(SaveDocumentFile(d, path->c_str(), kSaveDocument, 0), 0);
        *saved = ReadAll(*path);
        d->AddLayer("Extra");
        d->SetDirty(1);
        return d;
    }
    // The names of the files in the folder, sorted, the textures' pictures left out.
    std::vector<std::string> FilesInFolder() const
    {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir_))
            if (e.path().extension() != ".bmp")
                names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // The bytes written as bad.GWX in the folder and opened, the alerts cleared first: the
    // open fails and gives no document.
    void ExpectRefused(const Bytes& bytes)
    {
        const std::string path = dir_ + "/bad.GWX";
        WriteAll(path, bytes);
        PortAlerts().clear();
        DesignDocument* out = reinterpret_cast<DesignDocument*>(1);
        EXPECT_NE(OpenDocumentFile(path.c_str(), &out), 0);
        EXPECT_EQ(out, nullptr);
        if (out != reinterpret_cast<DesignDocument*>(1))
            delete out;
    }
    void SetUp() override
    {
        // A document stores the screen it was made on: the reviewed files were made on the
        // default desktop, whatever size an earlier test left it.
        TestResetDesktop();
        TextureFolderFixture::SetUp();
    }
    void TearDown() override
    {
        DocumentWriteFailHook = nullptr;
        TextureFolderFixture::TearDown();
    }
    std::string WriteBmp(const std::string& name, int w, int h, uint32_t seed)
    {
        K_Offscreen* o = NewOffscreen(w, h, 24, 1);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                o->SetPixel(x, y, Rgb(uint8_t(x * 31 + seed), uint8_t(y * 17), uint8_t(seed * 7)));
        return WriteBmpFile(name, o);
    }
    static ModelObject* NewObject(Document* d)
    {
        ModelObject* o = d->world->NewObject();
        o->Init(d->world);
        return o;
    }
    static ModelObject* Extrusion(Document* d, int sides, double radius, int axis, int style)
    {
        DynArray* outline = DynArray::Create(0, int32_t(sizeof(FixedPoint2)), 4);
        for (int i = 0; i < sides; ++i) {
            const double a = 2.0 * M_PI * i / sides;
            FixedPoint2 p = {F(radius * std::cos(a)), F(radius * std::sin(a))};
            outline->Append(&p);
        }
        ModelObject* o = NewObject(d);
        o->MakeExtrusion(axis, style, outline, 0, F(4));
        outline->Destroy();
        return o;
    }
    static ModelObject* Tetrahedron(Document* d)
    {
        ModelObject* o = NewObject(d);
        MakeTetrahedron(o, {0, 0, 0}, F(8));
        return o;
    }
    // A document with every kind of object, surface features, layers (one a trace layer),
    // textures of files and of embedded pixels, changed preferences, an observer path and
    // credits.
    // spread scales the objects' places apart; wide adds one object far wider than the rest.
    DesignDocument* Generated(uint32_t seed, int objects, int spread = 1, bool wide = false)
    {
        auto* d = new DesignDocument;
        EXPECT_EQ(d->Init(), 0);
        std::mt19937 rng(seed);
        auto pick = [&](int n) { return int(rng() % uint32_t(n)); };
        Layer* second = d->AddLayer("Walls");
        second->SetFlag(kLayerLocked, 1);
        second->color = ModelColor{0x1200, 0x3400, 0x5600};
        Layer* trace = d->AddLayer("Trace");
        trace->SetFlag(kLayerTrace, 1);
        d->AddLayer("Floors")->SetFlag(kLayerHidden, 1);
        std::vector<TextureEntry*> textures;
        for (int i = 0; i < 3; ++i) {
            TextureEntry* e = nullptr;
            const std::string name = "tex" + std::to_string(i);
            EXPECT_EQ(AddTexture(&d->textures, name.c_str(),
                          WriteBmp(name + ".bmp", 8 + 8 * i, 8, seed + i).c_str(), &e),
                0);
            e->tileX = i & 1;
            e->options[1] = i;
            textures.push_back(e);
        }
        for (int i = 0; i < objects; ++i) {
            ModelObject* o;
            const int what = pick(10);
            if (wide && i == objects / 2)
                o = Extrusion(d, 6, 40.0 * spread, 1, 1);
            else if (what < 2) {
                o = NewObject(d);
                o->MakeGroup();
                o->AddChild(Extrusion(d, 3 + pick(4), 3 + pick(3), 1 + pick(3), 1 + pick(5)));
                o->AddChild(Tetrahedron(d));
                o->SetName("group", 5);
            } else if (what < 4)
                o = Tetrahedron(d);
            else
                o = Extrusion(d, 3 + pick(5), 4 + pick(4), 1 + pick(3), 1 + pick(5));
            o->SetTranslation(F(pick(40) * 3 * spread), F(pick(20) * spread), 0);
            o->SetColor({uint16_t(pick(16) << 12), 0x4400, 0}, pick(2) ? 0xFF00 : 0x8000, 1);
            if (pick(3) == 0)
                o->SetTexture(textures[size_t(pick(3))], pick(2) * 2);
            if (Surface* s = o->GetSurface(0); s && pick(2) == 0) {
                s->SetColor({0x1100, 0x2200, 0x3300}, 0xFF00, 2);
                s->textureOffsetX = 5;
                if (pick(2))
                    s->SetTexture(textures[size_t(pick(3))], 0);
                DynArray* tri = DynArray::Create(0, int32_t(sizeof(FixedPoint2)), 4);
                for (FixedPoint2 p :
                    {FixedPoint2{0, 0}, FixedPoint2{F(1), F(2)}, FixedPoint2{F(2), 0}})
                    tri->Append(&p);
                SurfaceFeature* f = s->NewFeature();
                f->Init();
                f->MakePolygon(tri, F(1), 0);
                f->SetName("decal", 5);
                s->AddFeature(f, pick(3));
                tri->Destroy();
            }
            if (pick(4) == 0)
                o->SetAnchorUrl("http://example.invalid/room");
            d->world->root->AddChild(o);
            static_cast<DesignObject*>(o)->SetLayer(d->LayerAt(pick(2) ? 0 : 1), 1);
        }
        d->preferences->Export()->SetSaveFileType(0);
        d->PlaceObserver(FixedPoint3{F(10), F(20), F(30)}, FixedPoint3{0, 0, 0});
        d->SetLens(35, d->observer->GetFilm());
        d->SetPathRecording(1);
        d->PlaceObserver(FixedPoint3{F(1), 0, 0}, FixedPoint3{0, 0, 0});
        d->PlaceObserver(FixedPoint3{F(2), F(3), 0}, FixedPoint3{0, 0, 0});
        d->SetPathRecording(0);
        d->PlaceObserver(FixedPoint3{F(10), F(20), F(30)}, FixedPoint3{0, 0, 0});
        d->hasCreditsText = true;
        const char text[] = "Built by the test";
        d->creditsText.assign(text, text + sizeof text - 1);
        return d;
    }
    static Bytes Save(Document* d, int compression)
    {
        ChunkStream s(1);
        s.SetCompression(compression);
        EXPECT_EQ(d->Transfer(&s), 0);
        return streambytes::Contents(s);
    }
    // A generated level with every record kind a document holds, saved to disk as the editor
    // saves it: compressed with its textures as file references, or plain with their pixels.
    // Its group of every object record comes first in the model, then a polyhedron.
    Bytes SavedWithEveryRecord(int compression)
    {
        auto* d = new DesignDocument;
        EXPECT_EQ(d->Init(), 0);
        d->AddLayer("Walls");
        TextureEntry* texture = nullptr;
        EXPECT_EQ(
            AddTexture(&d->textures, "brick", WriteBmp("brick.bmp", 8, 8, 3).c_str(), &texture), 0);
        everyrecord::AddEveryRecord(d, texture, WriteBmp("traced.bmp", 4, 4, 9));
        ModelObject* mesh = Tetrahedron(d);
        d->world->root->AddChild(mesh);
        static_cast<DesignObject*>(mesh)->SetLayer(d->LayerAt(1), 1);
        d->SetPathRecording(1);
        d->PlaceObserver(FixedPoint3{F(1), 0, 0}, FixedPoint3{0, 0, 0});
        d->PlaceObserver(FixedPoint3{F(2), F(3), 0}, FixedPoint3{0, 0, 0});
        d->SetPathRecording(0);
        d->hasCreditsText = true;
        const char text[] = "Built by the test";
        d->creditsText.assign(text, text + sizeof text - 1);
        d->preferences->Export()->SetSaveFileType(int16_t(compression ? 0 : 1));
        const std::string path = dir_ + "/every.GWX";
        EXPECT_EQ(SaveDocumentFile(d, path.c_str(), kSaveCopy, compression), 0);
        delete d;
        const Bytes saved = ReadAll(path);
        DesignDocument* whole = nullptr;
        EXPECT_EQ(OpenDocumentFile(path.c_str(), &whole), 0);
        if (whole) {
            EXPECT_EQ(whole->LeftOutNote("every.GWX"), "");
        }
        delete whole;
        return saved;
    }
    // The bytes written as bad.GWX and opened: it opens, with the note expected (empty: none),
    // no alert, and the file left as it was; the document, or null.
    DesignDocument* ExpectOpened(const Bytes& bytes, const std::string& note)
    {
        const std::string path = dir_ + "/bad.GWX";
        WriteAll(path, bytes);
        PortAlerts().clear();
        DesignDocument* out = nullptr;
        EXPECT_EQ(OpenDocumentFile(path.c_str(), &out), 0);
        EXPECT_TRUE(PortAlerts().empty()) << PortAlerts()[0];
        EXPECT_EQ(ReadAll(path), bytes) << "the file is left as it was";
        if (out) {
            EXPECT_EQ(out->LeftOutNote("bad.GWX"), note);
        }
        return out;
    }
    static DesignDocument* Load(const Bytes& b, int* result)
    {
        auto* d = new DesignDocument;
        EXPECT_EQ(d->Init(), 0);
        ChunkStream s(0);
        streambytes::Load(s, b);
        *result = d->Transfer(&s);
        return d;
    }
};

TEST_F(DocumentFileTest, SmallDocumentBytes)
{
    auto* d = new DesignDocument;
    ASSERT_EQ(d->Init(), 0);
    d->SetLens(50, d->observer->GetFilm());
    const Bytes file = Save(d, 0);

    // The pieces each chunk must hold, written by their own transfers.
    auto piece = [](auto write) {
        ChunkStream s(1);
        write(&s);
        return streambytes::Contents(s);
    };
    const Bytes prefs = piece([&](ChunkStream* s) { d->preferences->TransferForm(s); });
    const Bytes settings
        = piece([&](ChunkStream* s) { d->preferences->TransferDocumentSettings(s); });
    const Bytes root = piece([&](ChunkStream* s) { d->world->root->TransferRoot(s); });
    const Bytes layer = piece([&](ChunkStream* s) { d->LayerAt(0)->Transfer(s); });

    ASSERT_GE(file.size(), 12u);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "ZLM ");
    EXPECT_EQ(Be32(file, 4), file.size() - 8);
    EXPECT_EQ(std::string(file.begin() + 8, file.begin() + 12), "KMDL");
    const auto chunks = Chunks(file, 12, file.size());
    std::vector<std::string> tags;
    for (const auto& c : chunks)
        tags.push_back(c.first);
    EXPECT_EQ(
        tags, (std::vector<std::string>{"VERS", "PREF", "CPRF", "KPRF", "LAYR", "ROOT", "TXTB"}));
    if (tags.size() == 7) {
        EXPECT_EQ(chunks[0].second, (Bytes{1, 0, 0, 0}));
        EXPECT_EQ(chunks[1].second, prefs);
        EXPECT_EQ(chunks[2].second, settings);
        // Observer: version 1, position, angles in radians, lens pair 50 and the navigation
        // group's film 35, no path.
        Bytes observer = {0, 1};
        observer.resize(2 + 24, 0);
        for (uint8_t b : {0, 50, 0, 35, 0, 0})
            observer.push_back(b);
        EXPECT_EQ(chunks[3].second, observer);
        Bytes layers = {0, 1};
        layers.insert(layers.end(), layer.begin(), layer.end());
        EXPECT_EQ(chunks[4].second, layers);
        EXPECT_EQ(chunks[5].second, root);
        EXPECT_TRUE(chunks[6].second.empty());
    }
    delete d;
}

TEST_F(DocumentFileTest, SaveLoadSaveKeepsEveryByte)
{
    for (int compression : {0, 1}) {
        SCOPED_TRACE(compression ? "compressed" : "plain");
        DesignDocument* d = Generated(11 + uint32_t(compression), 40);
        const int32_t objects = d->CountObjects();
        const Bytes first = Save(d, compression);
        delete d;
        if (compression) {
            const auto top = Chunks(first, 12, first.size());
            ASSERT_EQ(top.size(), 3u);
            EXPECT_EQ(top[0].first, "VERS");
            EXPECT_EQ(top[0].second, (Bytes{2, 0, 0, 0}));
            EXPECT_EQ(top[1].first, "CMPR");
            const auto inner = Chunks(top[1].second, 0, top[1].second.size());
            ASSERT_EQ(inner.size(), 2u);
            EXPECT_EQ(inner[0].first, "ZLIB");
            EXPECT_TRUE(inner[0].second.empty());
            EXPECT_EQ(inner[1].first, "CMPD");
            EXPECT_EQ(top[2].first, "TXTB");
        }
        int result = -9;
        DesignDocument* back = Load(first, &result);
        ASSERT_EQ(result, 0);
        EXPECT_EQ(back->CountObjects(), objects);
        EXPECT_EQ(back->LayerCount(), 3) << "the trace layer is not stored";
        EXPECT_STREQ(back->LayerAt(1)->name, "Walls");
        EXPECT_EQ(back->observer->PathLength(), 2);
        EXPECT_EQ(
            std::string(back->creditsText.begin(), back->creditsText.end()), "Built by the test");
        EXPECT_EQ(back->textures.GetCount(), 3);
        for (int i = 0; i < back->textures.GetCount(); ++i)
            EXPECT_NE(back->textures.Get(i)->image, nullptr);
        const Bytes second = Save(back, compression);
        EXPECT_TRUE(second == first) << "a document read and saved again keeps every byte";
        delete back;
    }
}

// Textures are mapped onto their users when they are given them and when the users are read
// before the pixels (on opening), never again by a save that changes nothing the mapping rests
// on: not even by the first save of pictures whose pixels came in for their first user.
TEST_F(DocumentFileTest, SavingMapsNoTextureAgain)
{
    static int calls;
    struct Counting {
        decltype(ComputeSurfaceTextureCoordsHook) kept = ComputeSurfaceTextureCoordsHook;
        Counting()
        {
            ComputeSurfaceTextureCoordsHook
                = [](const DynArray*, int, const IntRect*, TextureEntry*, double,
                      const TexturePlane*) -> DynArray* {
                calls++;
                return nullptr;
            };
        }
        ~Counting() { ComputeSurfaceTextureCoordsHook = kept; }
    } counting;
    for (int compression : {0, 1}) {
        SCOPED_TRACE(compression);
        calls = 0;
        DesignDocument* d = Generated(61, 40);
        EXPECT_GT(calls, 0) << "textured objects were not mapped";
        calls = 0;
        const Bytes first = Save(d, compression);
        EXPECT_EQ(calls, 0) << "the first save mapped textures again";
        calls = 0;
        EXPECT_TRUE(Save(d, compression) == first);
        EXPECT_EQ(calls, 0) << "a save mapped textures again";
        int result = -9;
        DesignDocument* back = Load(first, &result);
        ASSERT_EQ(result, 0);
        EXPECT_GT(calls, 0) << "users read before their pixels were mapped";
        calls = 0;
        EXPECT_TRUE(Save(back, compression) == first);
        EXPECT_EQ(calls, 0);
        delete back;
        delete d;
    }
}

// Where every surface of an opened document sits and how its textures are mapped, as numbers:
// each surface's frame and outline, and each polygon's coordinate lists.
std::vector<int64_t> OpenPlacementFigures(ModelObject* o, int* mappings)
{
    std::vector<int64_t> out;
    auto point3 = [&](const FixedPoint3& p) { out.insert(out.end(), {p.x, p.y, p.z}); };
    for (int32_t k = 0; o->surfaces != nullptr && k < o->surfaces->GetCount(); k++) {
        Surface* s = PtrAt<Surface>(o->surfaces, k);
        out.push_back(s != nullptr ? k : -1);
        if (s == nullptr || s->GetFrame() == nullptr)
            continue;
        point3(s->GetFrame()->GetTranslation());
        point3(s->GetFrame()->GetRotation());
        point3(s->GetFrame()->GetScale());
        for (int32_t i = 0; s->GetOutline() != nullptr && i < s->GetOutline()->GetCount(); i++) {
            FixedPoint2 p = {0, 0};
            s->GetOutline()->GetItem(i, &p);
            out.insert(out.end(), {p.x, p.y});
        }
        for (int side = 0; side < 2; side++)
            if (DynArray* m = s->GetMapping(side); m && m->GetCount() > 0) {
                const auto* b = static_cast<const uint8_t*>(m->ItemPtr(0));
                out.insert(out.end(), b, b + m->GetByteSize());
            }
        for (int side = 0; side < 3; side++)
            for (int32_t i = 0; i < s->CountFeatures(side); i++) {
                SurfaceFeature* f = s->GetFeature(side, i);
                for (DynArray* points : {f->objectPoints, f->worldPoints, f->textureCoords})
                    if (points != nullptr && points->GetCount() > 0) {
                        const auto* b = static_cast<const uint8_t*>(points->ItemPtr(0));
                        out.insert(out.end(), b, b + points->GetByteSize());
                    }
                for (int stack = 0; stack < 2; stack++)
                    out.insert(out.end(), f->GetCoverList(stack).begin(),
                        f->GetCoverList(stack).end());
            }
    }
    for (int32_t n = 0; n < o->CountRenderNodes(); n++)
        for (int32_t i = 0; i < o->GetRenderNode(n)->CountPolygons(); i++) {
            SurfaceRender* record = o->GetRenderNode(n)->GetPolygon(i);
            out.push_back(record->face);
            for (int side : {0, 2})
                if (DynArray* m = record->FindTextureMapping(side); m && m->GetCount() > 0) {
                    ++*mappings;
                    const auto* b = static_cast<const uint8_t*>(m->ItemPtr(0));
                    out.insert(out.end(), b, b + m->GetByteSize());
                }
        }
    for (int32_t i = 0; i < o->CountMembers(); i++) {
        const std::vector<int64_t> member = OpenPlacementFigures(o->GetMember(i), mappings);
        out.insert(out.end(), member.begin(), member.end());
    }
    return out;
}

// Coordinates that follow every input of a mapping (the points, the pictures' rectangles, the
// unit, the surface's frame and normal), so that a stale one shows.
DynArray* OpenPlacementCoords(const DynArray* points, int dimensions, const IntRect rects[2],
    TextureEntry*, double unitScale, const TexturePlane* placement)
{
    DynArray* out = DynArray::Create(0, int32_t(sizeof(int32_t) * 2), 8);
    auto put = [&](int32_t a, int32_t b) {
        const int32_t pair[2] = {a, b};
        out->Append(pair);
    };
    for (int r = 0; r < 2; r++)
        put(rects[r].right - rects[r].left, rects[r].bottom - rects[r].top);
    put(int32_t(unitScale * 1e6), dimensions);
    if (placement != nullptr) {
        if (placement->surfaceFrame != nullptr) {
            const FixedPoint3 t = placement->surfaceFrame->GetTranslation();
            const FixedPoint3 r = placement->surfaceFrame->GetRotation();
            put(t.x, t.y);
            put(t.z, r.x);
            put(r.y, r.z);
        }
        put(placement->normal[0], placement->normal[1] * 65536 + placement->normal[2]);
        put(placement->offsetX, placement->offsetY);
    }
    for (int32_t i = 0; points != nullptr && i < points->GetCount(); i++) {
        if (dimensions == 3) {
            FixedPoint3 p = {0, 0, 0};
            points->GetItem(i, &p);
            put(p.x, p.y);
            put(p.z, i);
        } else {
            FixedPoint2 p = {0, 0};
            points->GetItem(i, &p);
            put(p.x, p.y);
        }
    }
    return out;
}

// An opened document's surfaces are placed once, while their objects are read; mapping the
// textures when their pixels arrive leaves them there. Placing every textured surface again
// and mapping it anew, as each picture's users are when it changes, must find the same.
TEST_F(DocumentFileTest, OpenedSurfacesSitAsWhenPlacedAgain)
{
    struct Coords {
        decltype(ComputeSurfaceTextureCoordsHook) kept = ComputeSurfaceTextureCoordsHook;
        Coords() { ComputeSurfaceTextureCoordsHook = OpenPlacementCoords; }
        ~Coords() { ComputeSurfaceTextureCoordsHook = kept; }
    } coords;
    for (int compression : {0, 1}) {
        SCOPED_TRACE(compression);
        DesignDocument* d = Generated(71, 60);
        d->preferences->Export()->SetSaveFileType(1);
        const Bytes saved = Save(d, compression);
        delete d;
        int result = -9;
        DesignDocument* back = Load(saved, &result);
        ASSERT_EQ(result, 0);
        int mappings = 0;
        const std::vector<int64_t> opened = OpenPlacementFigures(back->world->root, &mappings);
        EXPECT_GT(mappings, 10) << "too few mapped faces to compare";
        for (int32_t i = 0; i < back->textures.GetCount(); i++)
            back->textures.Get(i)->ReloadUsers();
        int again = 0;
        EXPECT_TRUE(OpenPlacementFigures(back->world->root, &again) == opened);
        EXPECT_EQ(again, mappings);
        EXPECT_TRUE(Save(back, compression) == saved);
        delete back;
    }
}

// Visits the object and everything under it.
void EachObject(ModelObject* o, const std::function<void(ModelObject*)>& visit)
{
    visit(o);
    for (int32_t i = 0; i < o->CountMembers(); i++)
        EachObject(o->GetMember(i), visit);
}

int CountWaitingSurfaces(ModelObject* root)
{
    int waiting = 0;
    EachObject(root, [&](ModelObject* o) {
        for (int32_t k = 0; o->surfaces != nullptr && k < o->surfaces->GetCount(); k++)
            if (Surface* s = PtrAt<Surface>(o->surfaces, k))
                waiting += s->WaitsToBePlaced() ? 1 : 0;
    });
    return waiting;
}

// Surfaces read with nothing to fit to their place are placed when their frame or outline is
// first asked for. Each must then sit exactly where placing it at once puts it, also when its
// object loses the face before anyone asked.
TEST_F(DocumentFileTest, SurfacesPlacedOnFirstUseSitAsPlacedAtOnce)
{
    struct NoCoords {
        decltype(ComputeSurfaceTextureCoordsHook) kept = ComputeSurfaceTextureCoordsHook;
        NoCoords() { ComputeSurfaceTextureCoordsHook = nullptr; }
        ~NoCoords() { ComputeSurfaceTextureCoordsHook = kept; }
    } noCoords;
    DesignDocument* d = Generated(83, 60);
    const Bytes saved = Save(d, 0);
    delete d;
    int result = -9;
    DesignDocument* later = Load(saved, &result);
    ASSERT_EQ(result, 0);
    DesignDocument* atOnce = Load(saved, &result);
    ASSERT_EQ(result, 0);
    EXPECT_GT(CountWaitingSurfaces(later->world->root), 40) << "no placing was left for later";
    EachObject(atOnce->world->root, [](ModelObject* o) {
        for (int32_t k = 0; o->surfaces != nullptr && k < o->surfaces->GetCount(); k++)
            if (Surface* s = PtrAt<Surface>(o->surfaces, k))
                if (SurfaceRender* record = o->GetSurfacePolygon(k))
                    s->PlaceOn(record, o->localVertices);
    });
    ASSERT_EQ(CountWaitingSurfaces(atOnce->world->root), 0);
    // Some extrusions become triangles: the faces of their other sides go.
    int cut = 0;
    for (DesignDocument* doc : {later, atOnce}) {
        cut = 0;
        EachObject(doc->world->root, [&](ModelObject* o) {
            if (o->kind == kKindExtrusion && o->outline != nullptr
                && o->outline->GetCount() > 3 && cut++ % 2 == 0) {
                o->outline->SetCount(3);
                o->Rebuild();
            }
        });
    }
    EXPECT_GT(cut, 5) << "too few objects lost faces";
    int mappings = 0, mappingsAtOnce = 0;
    const std::vector<int64_t> placed = OpenPlacementFigures(later->world->root, &mappings);
    EXPECT_GT(placed.size(), 2000u) << "too few surfaces to compare";
    EXPECT_TRUE(placed == OpenPlacementFigures(atOnce->world->root, &mappingsAtOnce));
    EXPECT_EQ(mappings, mappingsAtOnce);
    EXPECT_EQ(CountWaitingSurfaces(later->world->root), 0);
    EXPECT_TRUE(Save(later, 0) == Save(atOnce, 0));
    delete later;
    delete atOnce;
}

// The lighting of every polygon of every opened node, drawing's way: each node lit first if it
// waits for it. Counts the nodes that waited.
std::vector<int64_t> DrawnLighting(ModelObject* o, int* waiting)
{
    std::vector<int64_t> out;
    for (int32_t n = 0; n < o->CountRenderNodes(); n++) {
        RenderNode* node = o->GetRenderNode(n);
        *waiting += node->lightingStale ? 1 : 0;
        node->LightIfStale();
        for (int32_t i = 0; i < node->CountPolygons(); i++) {
            const SurfaceRender* p = node->GetPolygon(i);
            out.insert(out.end(), {p->face, p->insideLit.red, p->insideLit.green,
                                      p->insideLit.blue, p->outsideLit.red, p->outsideLit.green,
                                      p->outsideLit.blue, p->insideShade, p->outsideShade,
                                      p->insidePalette, p->outsidePalette, p->opacity});
            for (const std::vector<int32_t>& shades : p->vertexShades)
                out.insert(out.end(), shades.begin(), shades.end());
        }
    }
    for (int32_t i = 0; i < o->CountMembers(); i++) {
        const std::vector<int64_t> member = DrawnLighting(o->GetMember(i), waiting);
        out.insert(out.end(), member.begin(), member.end());
    }
    return out;
}

// An opened document's objects are lit when first drawn, by the lights of the tree they were
// read into: what drawing finds is what lighting the whole tree at once gives.
TEST_F(DocumentFileTest, OpenedObjectsAreLitWhenFirstDrawn)
{
    DesignDocument* d = Generated(37, 50);
    const Bytes saved = Save(d, 0);
    delete d;
    int result = -9;
    DesignDocument* back = Load(saved, &result);
    ASSERT_EQ(result, 0);
    int waiting = 0;
    const std::vector<int64_t> drawn = DrawnLighting(back->world->root, &waiting);
    EXPECT_GT(waiting, 40) << "the read objects were lit before joining their tree";
    EXPECT_GT(drawn.size(), 500u) << "too few polygons to compare";
    back->world->root->PropagateColor();
    int again = 0;
    EXPECT_TRUE(DrawnLighting(back->world->root, &again) == drawn);
    EXPECT_EQ(again, 0);
    delete back;
}

// A texture's pixels come in for its first user, and with them the picture's rectangles: every
// user is mapped by those, never by the empty rectangles of a picture not yet seen.
TEST_F(DocumentFileTest, NewTexturesMapTheirUsersByThePicture)
{
    static int mapped, empty;
    struct Rects {
        decltype(ComputeSurfaceTextureCoordsHook) kept = ComputeSurfaceTextureCoordsHook;
        Rects()
        {
            ComputeSurfaceTextureCoordsHook
                = [](const DynArray*, int, const IntRect* rects, TextureEntry*, double,
                      const TexturePlane*) -> DynArray* {
                mapped++;
                for (int r = 0; r < 2; r++)
                    if (rects[r].right - rects[r].left <= 0 || rects[r].bottom - rects[r].top <= 0)
                        empty++;
                return nullptr;
            };
        }
        ~Rects() { ComputeSurfaceTextureCoordsHook = kept; }
    } rects;
    mapped = empty = 0;
    DesignDocument* d = Generated(83, 50);
    EXPECT_GT(mapped, 10) << "too few mappings to judge";
    EXPECT_EQ(empty, 0) << "users were mapped before their picture's rectangles were known";
    delete d;
}

// The members of a read list meet once the list is whole, found by their bounds: the contacts
// come out as when each member met its siblings as it was added, whether the members crowd
// together, lie far apart or one of them spans many others.
TEST_F(DocumentFileTest, MembersReadTogetherMeetAsOneByOne)
{
    const struct {
        uint32_t seed;
        int objects, spread;
        bool wide;
        size_t fewestContacts;
    } layouts[] = {{21, 90, 1, false, 100}, {7, 120, 1, true, 100}, {3, 150, 9, false, 4}};
    for (const auto& layout : layouts) {
        SCOPED_TRACE("seed " + std::to_string(layout.seed));
        DesignDocument* d = Generated(layout.seed, layout.objects, layout.spread, layout.wide);
        const Bytes bytes = Save(d, 0);
        delete d;
        // Every render node of the tree by its place, and its contacts by the other node's place.
        auto contacts = [](DesignDocument* doc) {
            std::map<const RenderNode*, std::string> place;
            std::vector<std::pair<std::string, const RenderNode*>> nodes;
            std::function<void(ModelObject*, const std::string&)> walk
                = [&](ModelObject* o, const std::string& at) {
                      for (int32_t k = 0; k < o->CountRenderNodes(); ++k) {
                          const std::string name = at + "#" + std::to_string(k);
                          place[o->GetRenderNode(k)] = name;
                          nodes.emplace_back(name, o->GetRenderNode(k));
                      }
                      for (int32_t i = 0; i < o->CountMembers(); ++i)
                          walk(o->GetMember(i), at + "/" + std::to_string(i));
                  };
            walk(doc->world->root, "");
            std::vector<std::string> out;
            for (const auto& [name, node] : nodes)
                for (const RenderNode::Contact& c : node->GetContacts())
                    out.push_back(name + " " + place[c.other] + " " + std::to_string(c.point[0])
                        + "," + std::to_string(c.point[1]) + "," + std::to_string(c.point[2]) + " "
                        + std::to_string(c.normal[0]) + "," + std::to_string(c.normal[1]) + ","
                        + std::to_string(c.normal[2]));
            return out;
        };
        int result = -1;
        DeferMemberMeetings = false;
        DesignDocument* oneByOne = Load(bytes, &result);
        DeferMemberMeetings = true;
        ASSERT_EQ(result, 0);
        DesignDocument* together = Load(bytes, &result);
        ASSERT_EQ(result, 0);
        const auto expected = contacts(oneByOne);
        EXPECT_GT(expected.size(), layout.fewestContacts);
        EXPECT_EQ(contacts(together), expected);
        // And the model saves the same.
        EXPECT_EQ(Save(together, 0), Save(oneByOne, 0));
        delete oneByOne;
        delete together;
    }
}

TEST_F(DocumentFileTest, DiskFilesRoundTripWithReferencesAndBackups)
{
    DesignDocument* d = Generated(5, 12);
    const std::string path = dir_ + "/house.GWX";
    ASSERT_EQ(SaveDocumentFile(d, path.c_str(), kSaveDocument, 1), 0);
    EXPECT_FALSE(d->IsDirty());
    // A backup name already taken by another file is left alone.
    WriteAll(path + ".TMP", Bytes{'o', 'l', 'd'});
    d->SetDirty(1);
    ASSERT_EQ(SaveDocumentFile(d, path.c_str(), kSaveDocument, 1), 0);
    EXPECT_EQ(ReadAll(path + ".TMP"), (Bytes{'o', 'l', 'd'}));
    EXPECT_FALSE(std::filesystem::exists(path + "1.TMP"));
    const Bytes saved = ReadAll(path);
    // Save a Copy leaves the document as it is.
    d->SetDirty(1);
    const std::string copy = dir_ + "/copy.GWX";
    ASSERT_EQ(SaveDocumentFile(d, copy.c_str(), kSaveCopy, 0), 0);
    EXPECT_TRUE(d->IsDirty());
    delete d;

    for (const std::string& p : {path, copy}) {
        DesignDocument* back = nullptr;
        ASSERT_EQ(OpenDocumentFile(p.c_str(), &back), 0) << p;
        ASSERT_NE(back, nullptr);
        // Textures of a disk document are file references, read back from their files.
        EXPECT_EQ(back->textures.GetCount(), 3);
        for (int i = 0; i < back->textures.GetCount(); ++i) {
            ASSERT_NE(back->textures.Get(i)->image, nullptr);
            EXPECT_STREQ(back->textures.Get(i)->image->source->GetTypeText(), "BMP");
        }
        if (p == path) {
            const std::string again = dir_ + "/again.GWX";
            ASSERT_EQ(SaveDocumentFile(back, again.c_str(), kSaveDocument, 1), 0);
            EXPECT_TRUE(ReadAll(again) == saved) << "saved again, the file keeps its bytes";
        }
        delete back;
    }
    EXPECT_TRUE(PortAlerts().empty());
}

// Saved to disk, a varied document keeps the bytes of the reviewed files beside this test (its
// textures embedded, so that no folder name is in them), and a document opened from a saved file
// saves the same bytes again, as often as it is saved. Textures kept as file references name the
// test's folder, so those files are only compared with themselves. KELBOR_UPDATE_GOLDEN=1 writes
// new reviewed files.
TEST_F(DocumentFileTest, SavedFilesKeepTheirBytesThroughOpenAndSave)
{
    struct Case {
        const char* name;
        int compression;
        int16_t saveType; // 1 embeds the textures' pixels
        uint32_t seed;
        bool reviewed;
    };
    const Case cases[] = {
        {"plain-embedded", 0, 1, 41, true},
        {"compressed-embedded", 1, 1, 42, true},
        {"plain-references", 0, 0, 43, false},
        {"compressed-references", 1, 0, 44, false},
    };
    const char* source = std::getenv("KELBOR_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const char* update = std::getenv("KELBOR_UPDATE_GOLDEN");
    // Long names, as the editor's file system has them.
    struct LongNames {
        int32_t kept = g_fileSystem.maxNameLength;
        LongNames() { g_fileSystem.maxNameLength = 255; }
        ~LongNames() { g_fileSystem.maxNameLength = kept; }
    } longNames;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DesignDocument* d = Generated(c.seed, 60);
        d->preferences->Export()->SetSaveFileType(c.saveType);
        const std::string path = dir_ + "/" + c.name + ".GWX";
        ASSERT_EQ(SaveDocumentFile(d, path.c_str(), kSaveCopy, c.compression), 0);
        delete d;
        const Bytes saved = ReadAll(path);
        ASSERT_GT(saved.size(), 1000u);
        if (c.reviewed) {
            const std::string golden
                = std::string(source) + "/tests/model/golden/" + c.name + ".GWX";
            if (update && *update == '1')
                WriteAll(golden, saved);
            const Bytes want = ReadAll(golden);
            ASSERT_FALSE(want.empty()) << "missing " << golden;
            if (want != saved) {
                WriteAll(path + ".actual", saved);
                size_t at = 0;
                while (at < want.size() && at < saved.size() && want[at] == saved[at])
                    at++;
                ADD_FAILURE() << "the saved file differs from " << golden << " from byte " << at
                              << " (" << saved.size() << " bytes, want " << want.size() << ")";
            }
        }
        DesignDocument* back = nullptr;
        ASSERT_EQ(OpenDocumentFile(path.c_str(), &back), 0);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->textures.GetCount(), 3);
        const std::string again = dir_ + "/again.GWX";
        for (int32_t kind : {kSaveCopy, kSaveDocument}) {
            ASSERT_EQ(SaveDocumentFile(back, again.c_str(), kind, c.compression), 0);
            EXPECT_TRUE(ReadAll(again) == saved) << "saved again, kind " << kind;
        }
        delete back;
    }
    EXPECT_TRUE(PortAlerts().empty());
}

// Names longer than eight characters are read and written whole, as the file system holds them,
// before anything has read the volume: no file of the cut name is read, written or made.
TEST_F(DocumentFileTest, LongNamesAreReadAndWrittenWhole)
{
    const std::string folder = dir_ + "/long-names";
    std::filesystem::create_directories(folder);
    std::string hundred = "a-room-whose-name-runs-on";
    while (hundred.size() < 100)
        hundred += "-and-on";
    hundred.resize(100);
    const Bytes decoy{'n', 'o', 't', ' ', 'a', ' ', 'd', 'o', 'c'};
    for (const std::string& stem : {std::string("sloped-seven-faces"), hundred}) {
        SCOPED_TRACE(stem);
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        // A file under the cut name, which must be neither read nor written.
        const std::string cut = folder + "/" + stem.substr(0, 8) + ".GWX";
        WriteAll(cut, decoy);
        const std::string path = folder + "/" + stem + ".GWX";
        DesignDocument* d = Generated(71, 20);
        d->preferences->Export()->SetSaveFileType(1);
        ASSERT_EQ(SaveDocumentFile(d, path.c_str(), kSaveDocument, 0), 0);
        delete d;
        const Bytes saved = ReadAll(path);
        ASSERT_GT(saved.size(), 100u);
        DesignDocument* back = nullptr;
        ASSERT_EQ(OpenDocumentFile(path.c_str(), &back), 0);
        ASSERT_NE(back, nullptr);
        // Save, then Save As under another long name: each writes its own file, the same bytes.
        ASSERT_EQ(SaveDocumentFile(back, path.c_str(), kSaveDocument, 0), 0);
        const std::string other = folder + "/" + stem + "-saved-as.GWX";
        ASSERT_EQ(SaveDocumentFile(back, other.c_str(), kSaveDocument, 0), 0);
        delete back;
        EXPECT_TRUE(ReadAll(path) == saved);
        EXPECT_TRUE(ReadAll(other) == saved);
        EXPECT_TRUE(ReadAll(cut) == decoy);
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(folder))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        std::vector<std::string> want
            = {stem + "-saved-as.GWX", stem + ".GWX", stem.substr(0, 8) + ".GWX"};
        std::sort(want.begin(), want.end());
        EXPECT_EQ(names, want);
    }
    EXPECT_TRUE(PortAlerts().empty()) << PortAlerts().front();
}

// The progress of a read follows the file's bytes: a compressed document's unpacked positions
// are mapped onto its packed size, so the bar neither runs past the end nor stops short.
TEST_F(DocumentFileTest, ReadProgressStaysWithinTheFileAndReachesItsEnd)
{
    static std::vector<int32_t> seen;
    struct Hook {
        int (*kept)(int32_t) = DocumentProgressHook;
        Hook()
        {
            DocumentProgressHook = [](int32_t position) {
                seen.push_back(position);
                return 0;
            };
        }
        ~Hook() { DocumentProgressHook = kept; }
    };
    for (int compression : {0, 1}) {
        SCOPED_TRACE(compression);
        DesignDocument* d = Generated(45, 60);
        d->preferences->Export()->SetSaveFileType(1);
        const std::string path = dir_ + "/prog.GWX";
        ASSERT_EQ(SaveDocumentFile(d, path.c_str(), kSaveCopy, compression), 0);
        delete d;
        const int64_t size = int64_t(ReadAll(path).size());
        seen.clear();
        DesignDocument* back = nullptr;
        {
            Hook hook;
            ASSERT_EQ(OpenDocumentFile(path.c_str(), &back), 0);
        }
        delete back;
        ASSERT_GE(seen.size(), 3u);
        for (size_t i = 0; i < seen.size(); i++) {
            EXPECT_LE(seen[i], size) << "report " << i;
            if (i > 0) {
                EXPECT_GE(seen[i], seen[i - 1]) << "report " << i;
            }
        }
        // The last chunks end at the file's end (a few bytes of trailer aside).
        EXPECT_GE(seen.back(), size * 9 / 10);
    }
}

// A document of many blocks, with large embedded pictures, saves the bytes that the file layer
// writes unbuffered (the save holds what it writes in memory and patches chunk lengths there,
// some in bytes already on the disk); a write that fails part way still leaves the old file.
TEST_F(DocumentFileTest, LargeDocumentsSaveAsTheFileLayerWritesThem)
{
    struct LongNames {
        int32_t kept = g_fileSystem.maxNameLength;
        LongNames() { g_fileSystem.maxNameLength = 255; }
        ~LongNames() { g_fileSystem.maxNameLength = kept; }
    } longNames;
    DesignDocument* d = Generated(51, 30);
    // Many objects apart from each other, quick to add.
    for (int i = 0; i < 400; ++i) {
        ModelObject* o = Extrusion(d, 3 + i % 5, 2, 1 + i % 3, 1 + i % 5);
        o->SetTranslation(F(400 + i % 40 * 12), F(i / 40 * 12), F(i % 7));
        d->world->root->AddChild(o);
    }
    for (int i = 0; i < 3; ++i) {
        TextureEntry* e = nullptr;
        const std::string name = "large" + std::to_string(i);
        ASSERT_EQ(AddTexture(&d->textures, name.c_str(),
                      WriteBmp(name + ".bmp", 256, 256, uint32_t(9 + i)).c_str(), &e),
            0);
        d->world->root->GetMember(i)->SetTexture(e, 0);
    }
    d->preferences->Export()->SetSaveFileType(1);
    const std::string path = dir_ + "/large.GWX";
    for (int compression : {0, 1}) {
        SCOPED_TRACE(compression);
        const std::string direct = dir_ + "/direct.GWX";
        auto* file = new File(kFileSave, 0, 0, nullptr, nullptr);
        PathRecord record;
        record.Set(direct.c_str());
        file->SetPathRecord(&record);
        file->SetCompression(compression);
        ASSERT_EQ(file->Open(), 0);
        EXPECT_EQ(d->Transfer(file), 0);
        EXPECT_EQ(file->Close(), 0);
        file->Destroy();
        ASSERT_EQ(SaveDocumentFile(d, path.c_str(), kSaveCopy, compression), 0);
        const Bytes saved = ReadAll(path);
        if (compression == 0) {
            // Two and a half of the save's blocks of 128 KiB at least.
            EXPECT_GT(saved.size(), size_t(320) << 10);
        }
        EXPECT_TRUE(saved == ReadAll(direct)) << saved.size() << " bytes";
    }
    ASSERT_EQ(SaveDocumentFile(d, path.c_str(), kSaveCopy, 0), 0);
    const Bytes old = ReadAll(path);
    for (int64_t limit : {int64_t(100) << 10, int64_t(old.size()) - 3}) {
        static int64_t failAt;
        failAt = limit;
        DocumentWriteFailHook
            = [](int64_t written, int32_t bytes) { return written + bytes > failAt ? 1 : 0; };
        EXPECT_NE(SaveDocumentFile(d, path.c_str(), kSaveDocument, 0), 0) << limit;
        DocumentWriteFailHook = nullptr;
        EXPECT_TRUE(ReadAll(path) == old) << limit;
    }
    delete d;
}

TEST_F(DocumentFileTest, FailedSavesLeaveTheOldFileAndBackup)
{
    std::string path;
    Bytes old;
    DesignDocument* d = SavedThenChanged("keep.GWX", &path, &old);
    WriteAll(path + ".TMP", Bytes{'b', 'a', 'k'});

    // A write that fails part way, at several places.
    for (int64_t limit : {int64_t(0), int64_t(100), int64_t(old.size() / 2)}) {
        static int64_t failAt;
        failAt = limit;
        DocumentWriteFailHook
            = [](int64_t written, int32_t bytes) { return written + bytes > failAt ? 1 : 0; };
        PortAlerts().clear();
        EXPECT_NE(SaveDocumentFile(d, path.c_str(), kSaveDocument, 0), 0) << limit;
        DocumentWriteFailHook = nullptr;
        EXPECT_EQ(ReadAll(path), old);
        EXPECT_EQ(ReadAll(path + ".TMP"), (Bytes{'b', 'a', 'k'}));
        EXPECT_TRUE(d->IsDirty());
        // One message for the whole failed save.
        EXPECT_EQ(PortAlerts(), std::vector<std::string>{"Error in saving file \"keep.GWX.\""});
        EXPECT_EQ(FilesInFolder(), (std::vector<std::string>{"keep.GWX", "keep.GWX.TMP"}))
            << "no leftovers";
    }

    // A folder that cannot take files. Root may write anywhere, so then the folder is a file.
    std::string folder = dir_ + "/locked";
    if (geteuid() == 0) {
        WriteAll(folder, Bytes{1});
    } else {
        std::filesystem::create_directories(folder);
        std::filesystem::permissions(
            folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    }
    EXPECT_NE(SaveDocumentFile(d, (folder + "/x.GWX").c_str(), kSaveDocument, 0), 0);
    EXPECT_EQ(ReadAll(path), old);
    delete d;
}

// The save's own files are hidden while it runs, which is all a killed save leaves behind, and
// the next save of the same document clears what such a save left; other files stay.
TEST_F(DocumentFileTest, SaveFilesAreHiddenAndLeftoversClearedAtTheNextSave)
{
    DesignDocument* d = Generated(3, 10);
    const std::string path = dir_ + "/house.GWX";
    ASSERT_EQ(SaveDocumentFile(d, path.c_str(), kSaveDocument, 0), 0);
    // What a save killed at its first block would leave: the names beside the document then.
    static std::string folder;
    static std::vector<std::string> during;
    folder = dir_;
    during.clear();
    DocumentWriteFailHook = [](int64_t written, int32_t) {
        if (written == 0 && during.empty())
            for (const auto& e : std::filesystem::directory_iterator(folder))
                if (e.path().extension() != ".bmp")
                    during.push_back(e.path().filename().string());
        return 0;
    };
    d->SetDirty(1);
    ASSERT_EQ(SaveDocumentFile(d, path.c_str(), kSaveDocument, 0), 0);
    DocumentWriteFailHook = nullptr;
    std::sort(during.begin(), during.end());
    ASSERT_EQ(during.size(), 3u);
    EXPECT_EQ(during[2], "house.GWX");
    for (size_t i = 0; i < 2; ++i)
        EXPECT_EQ(during[i][0], '.') << during[i] << " would show in the Open dialog";
    const Bytes saved = ReadAll(path);

    // A backup cut short while it was copied is a leftover too.
    const std::vector<std::string> leftovers = {".house~1.GWX", ".house~12.GWX", ".house.GWX.TMP",
        ".house.GWX3.TMP", ".house.GWX.TMP.copying", ".house.GWX3.TMP.copying"};
    const std::vector<std::string> others = {".house~x.GWX", ".other~1.GWX", ".other.GWX.TMP",
        "house~1.GWX", "house.GWX.TMP", ".house.GWX.TMP.keep", ".hous~1.GWX", ".house.GWXa.TMP",
        ".house.GWX.TMP.copied", ".other.GWX.TMP.copying"};
    for (const std::string& name : leftovers)
        WriteAll(dir_ + "/" + name, Bytes{'p', 'a', 'r', 't'});
    for (const std::string& name : others)
        WriteAll(dir_ + "/" + name, Bytes{'m', 'i', 'n', 'e'});
    d->SetDirty(1);
    PortAlerts().clear();
    ASSERT_EQ(SaveDocumentFile(d, path.c_str(), kSaveDocument, 0), 0);
    EXPECT_TRUE(PortAlerts().empty());
    EXPECT_EQ(ReadAll(path), saved);
    for (const std::string& name : leftovers)
        EXPECT_FALSE(std::filesystem::exists(dir_ + "/" + name)) << name;
    for (const std::string& name : others)
        EXPECT_EQ(ReadAll(dir_ + "/" + name), (Bytes{'m', 'i', 'n', 'e'})) << name;
    delete d;
}

// The save keeps a copy of the document file while it runs: should the file be taken away while
// a save fails, the copy takes its place, so the document is still there as it was.
TEST_F(DocumentFileTest, TheBackupTakesTheDocumentsPlaceWhenAFailedSaveFindsItGone)
{
    DesignDocument* d = Generated(3, 10);
    static std::string path;
    path = dir_ + "/gone.GWX";
    ASSERT_EQ(SaveDocumentFile(d, path.c_str(), kSaveDocument, 0), 0);
    const Bytes old = ReadAll(path);
    d->AddLayer("Extra");
    d->SetDirty(1);
    DocumentWriteFailHook = [](int64_t written, int32_t) {
        if (written > 0)
            return 0;
        std::filesystem::remove(path);
        return 1;
    };
    PortAlerts().clear();
    EXPECT_NE(SaveDocumentFile(d, path.c_str(), kSaveDocument, 0), 0);
    DocumentWriteFailHook = nullptr;
    EXPECT_EQ(PortAlerts(), std::vector<std::string>{"Error in saving file \"gone.GWX.\""});
    EXPECT_EQ(ReadAll(path), old);
    EXPECT_TRUE(d->IsDirty());
    EXPECT_EQ(FilesInFolder(), std::vector<std::string>{"gone.GWX"}) << "no backup or temporary left";
    delete d;
}

// The copy kept of the document file is cut short by the system part way (a size limit on
// files): the save stops there with the system's reason, and the document file, the only file
// beside it, is as it was.
TEST_F(DocumentFileTest, ABackupCopyCutShortStopsTheSaveWithTheSystemsReason)
{
    std::string path;
    Bytes old;
    DesignDocument* d = SavedThenChanged("limit.GWX", &path, &old);
    ASSERT_GT(old.size(), 2000u);
    struct rlimit kept {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &kept), 0);
    struct rlimit cut = kept;
    cut.rlim_cur = rlim_t(old.size() / 2);
    void (*signalKept)(int) = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &cut), 0);
    PortAlerts().clear();
    const int r = SaveDocumentFile(d, path.c_str(), kSaveDocument, 0);
    setrlimit(RLIMIT_FSIZE, &kept);
    std::signal(SIGXFSZ, signalKept);
    EXPECT_NE(r, 0);
    EXPECT_EQ(ReadAll(path), old);
    EXPECT_TRUE(d->IsDirty());
    // The file layer's word on the short write, then the save's.
    EXPECT_EQ(PortAlerts(),
        (std::vector<std::string>{"File Save Failed.  Not enough disk space available.",
            "Error in saving file \"limit.GWX.\"\n\nCould not keep a copy of \"" + path
                + "\": " + std::strerror(EFBIG) + "."}));
    EXPECT_EQ(FilesInFolder(), std::vector<std::string>{"limit.GWX"}) << "no part of a copy left";
    delete d;
}

// A write the system refuses part way through a save (here a size limit on files, every 509
// bytes, so that the refusal comes at a write, when the file layer writes out what it held on the
// move to the next block, or at the close) is reported with the system's reason, and nothing is
// left beside the document; a full disk says so first. Before, a refusal while the file layer wrote
// out what it held gave "Error in saving file" with no reason, and a full disk gave its alert
// alone.
TEST_F(DocumentFileTest, SavesRefusedPartWaySayWhyAndAFullDiskSaysSoFirst)
{
    DesignDocument* d = Generated(3, 4);
    TextureEntry* big = nullptr;
    ASSERT_EQ(
        AddTexture(&d->textures, "big", WriteBmp("big.bmp", 512, 320, 4).c_str(), &big), 0);
    d->world->root->GetMember(0)->SetTexture(big, 0);
    d->preferences->Export()->SetSaveFileType(1); // the pixels in the file
    const std::string path = dir_ + "/limit.GWX";
    ASSERT_EQ(SaveDocumentFile(d, path.c_str(), kSaveCopy, 0), 0);
    const size_t size = ReadAll(path).size();
    std::filesystem::remove(path);
    // Two of the save's blocks of 128 KiB at least.
    ASSERT_GT(size, size_t(256) << 10);
    const std::vector<std::string> nothing = FilesInFolder();
    struct rlimit kept {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &kept), 0);
    void (*signalKept)(int) = std::signal(SIGXFSZ, SIG_IGN);
    for (size_t limit = 509; limit < size; limit += 509) {
        SCOPED_TRACE(limit);
        struct rlimit cut = kept;
        cut.rlim_cur = rlim_t(limit);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &cut), 0);
        PortAlerts().clear();
        const int r = SaveDocumentFile(d, path.c_str(), kSaveCopy, 0);
        setrlimit(RLIMIT_FSIZE, &kept);
        EXPECT_NE(r, 0);
        // Refused at the close, the close's own alert comes first.
        std::vector<std::string> alerts = PortAlerts();
        if (!alerts.empty() && alerts[0] == "Disk is full.  Save not completed")
            alerts.erase(alerts.begin());
        EXPECT_EQ(alerts,
            std::vector<std::string>{"Error in saving file \"limit.GWX.\"\n\nCould not write \""
                + path + "\": " + std::strerror(EFBIG) + "."});
        EXPECT_EQ(FilesInFolder(), nothing) << "nothing left";
    }
    std::signal(SIGXFSZ, signalKept);
    // A write refused for a test as a full disk refuses it, and as anything else refuses it.
    const std::string kDiskSpace = "Could not save file.  Not enough disk space.  Please free "
                                   "some disk space and try saving this file again.";
    const std::string kError = "Error in saving file \"limit.GWX.\"";
    for (const auto& [answer, alerts] :
        {std::pair{int(kWriteFailDiskFull), std::vector<std::string>{kDiskSpace, kError}},
            std::pair{1, std::vector<std::string>{kError}}}) {
        static int given;
        given = answer;
        DocumentWriteFailHook = [](int64_t written, int32_t) { return written > 1000 ? given : 0; };
        PortAlerts().clear();
        EXPECT_NE(SaveDocumentFile(d, path.c_str(), kSaveCopy, 0), 0);
        DocumentWriteFailHook = nullptr;
        EXPECT_EQ(PortAlerts(), alerts);
        EXPECT_EQ(FilesInFolder(), nothing);
    }
    delete d;
}

// A save that the system refuses says which file and why, after the usual first sentence.
TEST_F(DocumentFileTest, RefusedSavesSayWhichFileAndWhy)
{
    DesignDocument* d = Generated(3, 10);
    struct Case {
        const char* name;
        bool needsNonRoot;
        std::function<void(const std::string&)> make;
        int error;
    };
    const Case cases[] = {
        // A folder that was replaced by a file.
        {"file", false, [](const std::string& f) { WriteAll(f, Bytes{1}); }, ENOTDIR},
        // A folder without write permission (root writes there all the same).
        {"read-only", true,
            [](const std::string& f) {
                std::filesystem::create_directories(f);
                std::filesystem::permissions(f,
                    std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
            },
            EACCES},
        {"gone", false, [](const std::string&) {}, ENOENT},
    };
    for (const Case& c : cases) {
        if (c.needsNonRoot && geteuid() == 0) {
            std::printf("[ skipped ] %s: root writes into read-only folders; the folder that is "
                        "a file covers the same path\n",
                c.name);
            continue;
        }
        const std::string folder = dir_ + "/" + c.name;
        c.make(folder);
        const std::string target = folder + "/x.GWX";
        PortAlerts().clear();
        EXPECT_NE(SaveDocumentFile(d, target.c_str(), kSaveDocument, 0), 0) << c.name;
        ASSERT_EQ(PortAlerts().size(), 1u) << c.name;
        const std::string text = PortAlerts()[0];
        EXPECT_EQ(text.rfind("Error in saving file \"x.GWX.\"", 0), 0u) << text;
        EXPECT_NE(text.find(target), std::string::npos) << text;
        EXPECT_NE(text.find(std::strerror(c.error)), std::string::npos) << text;
        if (std::filesystem::is_directory(folder))
            std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
    }
    delete d;
}

TEST_F(DocumentFileTest, DamagedDocumentsAreRefusedWhole)
{
    for (int compression : {0, 1}) {
        DesignDocument* d = Generated(21, 15);
        const Bytes good = Save(d, compression);
        delete d;
        {
            // Read whole first, so that the memory the next opens read into held all of it: a
            // cut file must not be made whole by what an earlier open left there.
            const std::string path = dir_ + "/good.GWX";
            WriteAll(path, good);
            DesignDocument* whole = nullptr;
            ASSERT_EQ(OpenDocumentFile(path.c_str(), &whole), 0);
            delete whole;
        }
        std::vector<std::pair<std::string, Bytes>> cases;
        for (size_t cut : {size_t(3), size_t(12), size_t(40), good.size() / 3, good.size() / 2,
                 good.size() - 9, good.size() - 1}) {
            Bytes b(good.begin(), good.begin() + long(cut));
            // The outer length still claims the whole file.
            cases.emplace_back("cut at " + std::to_string(cut), b);
        }
        cases.emplace_back("empty", Bytes{});
        if (!compression) {
            // A chunk inside the preferences form whose length runs past the form and the file.
            const Bytes kind = {'K', 'P', 'R', 'F'};
            auto at = std::search(good.begin(), good.end(), kind.begin(), kind.end());
            EXPECT_NE(at, good.end());
            if (at != good.end()) {
                Bytes prefs = good;
                const size_t length = size_t(at - good.begin()) + 8;
                for (size_t k : {size_t(0), size_t(1), size_t(2), size_t(3)})
                    prefs[length + k] = k == 0 ? 0x7f : 0xff;
                cases.emplace_back("preferences chunk length", prefs);
            }
        }
        Bytes version = good;
        version[12 + 8] = 7; // VERS 0x07000000
        cases.emplace_back("version", version);
        if (compression) {
            Bytes packed = good;
            packed[packed.size() / 2] ^= 0x5A; // inside the deflated body
            cases.emplace_back("deflated body", packed);
        }
        for (const auto& [name, bytes] : cases) {
            SCOPED_TRACE(name + (compression ? " compressed" : " plain"));
            ExpectRefused(bytes);
            ASSERT_EQ(PortAlerts().size(), 1u);
            // Only bytes too few to hold the document's tag may pass for another kind of file.
            if (bytes.size() < 4) {
                EXPECT_TRUE(PortAlerts()[0] == "This is not a Gridwork file."
                    || PortAlerts()[0].find("bad.GWX") != std::string::npos)
                    << PortAlerts()[0];
            } else {
                EXPECT_EQ(PortAlerts()[0],
                    "Error in reading file \"bad.GWX.\"  The file is damaged or incomplete.");
            }
        }
    }
    // Not a document at all.
    const std::string path = dir_ + "/other.GWX";
    WriteAll(path, Bytes{'F', 'O', 'R', 'M', 0, 0, 0, 0});
    DesignDocument* out = nullptr;
    PortAlerts().clear();
    EXPECT_EQ(OpenDocumentFile(path.c_str(), &out), -1);
    ASSERT_EQ(PortAlerts().size(), 1u);
    EXPECT_EQ(PortAlerts()[0], "This is not a Gridwork file.");
}

// A document whose chunk lengths do not add up is refused whole with the damage message, never
// read as an empty or partial level that a save would then write over the file: a length of 0
// for the outer chunk or the model root, and a length that runs past the chunk around it, at
// every level, compressed or plain.
TEST_F(DocumentFileTest, DocumentsWhoseChunkLengthsDoNotAddUpAreRefused)
{
    using namespace documentchunks;
    for (int compression : {0, 1}) {
        DesignDocument* d = Generated(7, 9);
        const Bytes good = Save(d, compression);
        delete d;
        ASSERT_EQ(TakeApart(good).compressed, compression != 0);
        ASSERT_EQ(PutTogether(TakeApart(good)), good) << "taken apart and put together unchanged";
        auto outer = [&](uint32_t length) {
            Bytes b = good;
            PutBe32(b, 4, length);
            return b;
        };
        // One length on the outer chunk's top level (behind the outer header and the marker),
        // or, with `inner`, of 'CMPD' inside that chunk.
        auto atTop = [&](const char* tag, uint32_t length, bool inner = false) {
            Bytes b = good;
            size_t at = FindChunk(b, 12, b.size(), tag);
            if (inner)
                at = FindChunk(b, at + 8, at + 8 + GetBe32(b, at + 4), "CMPD");
            PutBe32(b, at + 4, length);
            return b;
        };
        const uint32_t past = 0x7ffffff0u;
        const auto zero = [](uint32_t) { return 0u; };
        // A value of `bits` bits `offset` bytes into the body of the chunk reached by `tags`.
        auto atBody = [&](const std::vector<const char*>& tags, size_t offset, int bits,
                          uint32_t value) {
            return WithBody(good, [&](Bytes& b) {
                const size_t at = FindNested(b, tags) + 8 + offset;
                for (int k = 0; k < bits / 8; ++k)
                    b[at + size_t(k)] = uint8_t(value >> (bits - 8 - 8 * k));
            });
        };
        // Bytes after the last chunk of the inner sequence.
        auto withJunk = [&](const Bytes& junk) {
            return WithBody(good, [&](Bytes& b) { b.insert(b.end(), junk.begin(), junk.end()); });
        };
        std::vector<std::pair<std::string, Bytes>> cases = {
            {"outer length 0", outer(0)},
            {"outer length holding only the marker", outer(4)},
            {"outer length past the file", outer(uint32_t(good.size()))},
            {"version length past the outer chunk", atTop("VERS", past)},
            {"root length 0", WithBodyLength(good, "ROOT", 0)},
            {"root length past its parent", WithBodyLength(good, "ROOT", past)},
            {"root's first chunk past the root", WithBodyLength(good, "ROOT", past, true)},
            {"layer table length past its parent", WithBodyLength(good, "LAYR", past)},
            {"texture table length past the outer chunk", atTop("TXTB", past)},
            {"texture table length 0", atTop("TXTB", 0)},
            {"object length 0", WithNestedLength(good, {"ROOT", "PRSM"}, zero)},
            {"layer count 32,767", atBody({"LAYR"}, 0, 16, 0x7fff)},
            {"layer count -1", atBody({"LAYR"}, 0, 16, 0xffff)},
            {"observer path count 32,767", atBody({"KPRF"}, 30, 16, 0x7fff)},
            {"junk after the root", withJunk({'J', 'U', 'N', 'K', 1, 2})},
            {"zeros after the root", withJunk(Bytes(12, 0))},
            {"two roots", WithBody(good, [](Bytes& b) {
                 const size_t at = FindChunk(b, 0, b.size(), "ROOT");
                 const size_t end = at + 8 + GetBe32(b, at + 4) + (GetBe32(b, at + 4) & 1);
                 const Bytes root(b.begin() + long(at), b.begin() + long(end));
                 b.insert(b.begin() + long(end), root.begin(), root.end());
             })},
        };
        // A length 1,000 bytes longer than the chunk's body, at every depth: it runs into the
        // chunks after it, or past the data.
        for (const auto& tags : std::vector<std::vector<const char*>>{{"PREF"}, {"CPRF"},
                 {"KPRF"}, {"LAYR"}, {"ROOT"}, {"ROOT", "PRSM"}, {"ROOT", "PRSM", "POLY"},
                 {"ROOT", "COLR"}, {"CRED"}, {"CRED", "TEXT"}}) {
            std::string name;
            for (const char* tag : tags)
                name += std::string(name.empty() ? "" : " in ") + tag;
            cases.emplace_back(name + " length 1,000 past its end",
                WithNestedLength(good, tags, [](uint32_t n) { return n + 1000; }));
        }
        if (compression) {
            cases.emplace_back("compressed body holding nothing", WithBody(good, [](Bytes& b) {
                b.clear();
            }));
            cases.emplace_back("compressed chunk length 0", atTop("CMPR", 0));
            cases.emplace_back("compressed chunk length past the outer chunk", atTop("CMPR", past));
            cases.emplace_back("packed data length past its chunk", atTop("CMPR", past, true));
        }
        for (const auto& [name, bytes] : cases) {
            SCOPED_TRACE(name + (compression ? " compressed" : " plain"));
            ExpectRefused(bytes);
            EXPECT_EQ(PortAlerts(),
                std::vector<std::string>{
                    "Error in reading file \"bad.GWX.\"  The file is damaged or incomplete."});
            EXPECT_EQ(ReadAll(dir_ + "/bad.GWX"), bytes) << "the file is left as it was";
        }
    }
}

// The damaged-document table over every record kind the reader takes, in a plain file (textures
// kept by their pixels) and a compressed one (by their files), in the file and inside the
// compressed body: a length that runs 1,000 bytes on into what follows and a length of 0 for a
// chunk never written empty are each refused with the damage message, the file left as it was.
// A length one short is refused too, unless all it cut off was a pad byte (the last chunk inside
// ended on one) or a zero the record does not need: then the document reads whole, and saves as
// the undamaged one does. Before, a root's light flags 1,000 bytes long swallowed the objects
// after them, and an empty texture entry, object texture chunk or credits chunk opened with the
// texture, its assignment or the credits gone.
TEST_F(DocumentFileTest, EveryRecordKindWithADamagedLengthIsRefused)
{
    using namespace documentchunks;
    // The tags of every record kind, and where only one of the two files holds them.
    const std::vector<std::string> kinds = {"VERS", "PREF", "FORM", "PRND", "PNAV", "PDEF", "PEDT",
        "PUNT", "TRNS", "PMOD", "PWIN", "CPRF", "KPRF", "LAYR", "TRAC", "POSN", "FILE", "FPTH",
        "VWPT", "CRED", "BMAP", "DATA", "TEXT", "ROOT", "UNIT", "LGHT", "COLR", "TDAT", "ELGT",
        "PGRP", "PRSM", "NAME", "VRAN", "LOCK", "RIGD", "LNUM", "PLGR", "POLY", "MESH", "SLIC",
        "PLTX", "TXID", "TXOD", "TATR", "SURF", "SUTX", "SUGR", "ZLMD", "FEAT", "SFTX", "ESLC",
        "CONN", "TXTB", "TXTE", "TXNM", "TXST"};
    const std::vector<std::string> plainKinds = {"TXPD"};
    const std::vector<std::string> compressedKinds = {"CMPR", "ZLIB", "CMPD", "CNFG", "TXRF"};
    const auto never = [](const std::string&, uint32_t) { return false; };
    const std::string refusal
        = "Error in reading file \"bad.GWX.\"  The file is damaged or incomplete.";
    for (int compression : {0, 1}) {
        SCOPED_TRACE(compression ? "compressed" : "plain");
        const Bytes good = SavedWithEveryRecord(compression);
        int result = -9;
        DesignDocument* whole = Load(good, &result);
        ASSERT_EQ(result, 0);
        const Bytes wholeSaved = Save(whole, 0);
        delete whole;
        std::vector<DamagedCopy> cases = EveryLengthDamaged(
            good, "+1,000", [](uint32_t n) { return n + 1000; }, never);
        for (DamagedCopy& c : EveryLengthDamaged(
                 good, "0", [](uint32_t) { return 0u; },
                 [](const std::string&, uint32_t n) { return n == 0; }))
            cases.push_back(std::move(c));
        std::vector<std::string> wanted = kinds;
        for (const std::string& k : compression ? compressedKinds : plainKinds)
            wanted.push_back(k);
        for (const std::string& kind : wanted)
            EXPECT_TRUE(std::any_of(cases.begin(), cases.end(),
                [&](const DamagedCopy& c) {
                    return c.what.find("/" + kind + " length") != std::string::npos
                        || c.what.rfind(kind + " length", 0) == 0;
                }))
                << "no " << kind << " in the file";
        for (const DamagedCopy& c : cases) {
            SCOPED_TRACE(c.what);
            ExpectRefused(c.bytes);
            EXPECT_EQ(PortAlerts(), std::vector<std::string>{refusal});
            EXPECT_EQ(ReadAll(dir_ + "/bad.GWX"), c.bytes) << "the file is left as it was";
        }
        int refused = 0;
        // A trace's file reference is kept byte for byte and written back as it came.
        const auto keptReference = [](const std::string& path, uint32_t) {
            return path.find("TRAC/FILE") != std::string::npos;
        };
        for (const DamagedCopy& c : EveryLengthDamaged(
                 good, "-1", [](uint32_t n) { return n - 1; }, keptReference)) {
            SCOPED_TRACE(c.what);
            const std::string path = dir_ + "/bad.GWX";
            WriteAll(path, c.bytes);
            PortAlerts().clear();
            DesignDocument* d = nullptr;
            if (OpenDocumentFile(path.c_str(), &d) != 0) {
                ++refused;
                EXPECT_EQ(PortAlerts(), std::vector<std::string>{refusal});
            } else {
                EXPECT_TRUE(PortAlerts().empty());
                EXPECT_EQ(d->LeftOutNote("bad.GWX"), "");
                EXPECT_TRUE(Save(d, 0) == wholeSaved) << "read whole";
                delete d;
            }
            EXPECT_EQ(ReadAll(path), c.bytes) << "the file is left as it was";
        }
        EXPECT_GT(refused, 40);
    }
}

// Damage to a value inside a record that would lose what the record or the ones after it hold
// is refused; an object, surface, feature, link or texture that reads whole but cannot be placed
// is left out, and the document says so and what (the frame then keeps the file). Before, a
// damaged outline field dropped its object without a word, a texture whose number no longer
// matched the model became "<UNINITIALIZED>", and a damaged texture number, attribute, light or
// link count opened with the texture, attributes, lights or links gone.
TEST_F(DocumentFileTest, DamagedValuesAreRefusedOrLeftOutWithANote)
{
    using namespace documentchunks;
    const std::string box = "ROOT/PGRP/PRSM"; // the sliced box of every record kind
    const std::string surface = box + "/SURF";
    const std::string feature = surface + "/FEAT";
    for (int compression : {0, 1}) {
        SCOPED_TRACE(compression ? "compressed" : "plain");
        const Bytes good = SavedWithEveryRecord(compression);
        auto value = [&](const std::string& path, size_t offset, int bits, uint32_t v) {
            return WithValueAt(good, path, offset, bits, v);
        };
        auto length = [&](const std::string& path, uint32_t n) {
            return WithLengthAt(good, path, [n](uint32_t) { return n; });
        };
        std::vector<std::pair<std::string, Bytes>> refused = {
            {"texture number 0", value("TXTB/TXTE/TXID", 0, 32, 0)},
            {"object texture number 0", value(box + "/PLTX/TXID", 0, 32, 0)},
            {"surface texture number -5", value(surface + "/SUTX/TXID", 0, 32, uint32_t(-5))},
            {"feature texture number 0", value(feature + "/SFTX/TXID", 0, 32, 0)},
            {"credits picture width 0", value("CRED/BMAP", 0, 16, 0)},
            {"object attribute count 0", value(box + "/TDAT", 2, 32, 0)},
            {"object light count 0", value(box + "/LGHT", 0, 16, 0)},
            {"light flag count 0", value(box + "/ELGT", 0, 16, 0)},
            {"link count 0", value("ROOT/PGRP/CONN", 0, 16, 0)},
            {"link member 32,767", value("ROOT/PGRP/CONN", 6, 16, 0x7fff)},
            {"slice extension count 0", value(box + "/ESLC", 0, 16, 0)},
            {"surface colour selector 7", value(surface + "/COLR", 0, 16, 7)},
            {"surface shading selector 0", value(surface + "/SUGR", 0, 16, 0)},
            {"feature side 3", value(feature, 0, 16, 3)},
            {"settings version 0", value("CPRF", 0, 16, 0)},
            // After the model's place (12 bytes), turn (12) and colour (4): its lights.
            {"preferences light count 0", value("PREF/FORM/PMOD", 28, 16, 0)},
            {"observer version -1", value("KPRF", 0, 16, 0xffff)},
            {"object name one byte short", length(box + "/NAME", 5)},
        };
        if (compression)
            refused.emplace_back("texture reference without its path",
                WithChunk(good, "TXTB/TXTE/TXRF", [](Bytes& b, size_t at) { b[at + 8] = 'X'; }));
        else
            refused.emplace_back("texture pixels width 0", value("TXTB/TXTE/TXPD", 0, 16, 0));
        for (const auto& [what, bytes] : refused) {
            SCOPED_TRACE(what);
            ExpectRefused(bytes);
            EXPECT_EQ(PortAlerts(),
                std::vector<std::string>{
                    "Error in reading file \"bad.GWX.\"  The file is damaged or incomplete."});
            EXPECT_EQ(ReadAll(dir_ + "/bad.GWX"), bytes) << "the file is left as it was";
        }
        const std::string keep = " Save the level under a new name to keep the file as it is.";
        const std::string object = "\"bad.GWX\" is damaged. 1 object could not be read and was "
                                   "left out."
            + keep;
        const std::vector<std::pair<Bytes, std::string>> noted = {
            {value(box + "/POLY", 2, 16, 0x7fff), object},
            {value(box + "/POLY", 2, 16, 0x8000), object},
            {value(box + "/POLY", 2, 16, 0xffff), object},
            {value(box + "/POLY", 0, 32, 0x7fffffff), object},
            {value(surface, 0, 16, 0x7fff),
                "\"bad.GWX\" is damaged. 1 surface could not be read and was left out." + keep},
            {value("ROOT/PGRP/CONN", 4, 16, 0x7fff),
                "\"bad.GWX\" is damaged. 1 link between surfaces could not be read and was left "
                "out."
                    + keep},
            {value("TXTB/TXTE/TXID", 0, 32, 0x7fffffff),
                "\"bad.GWX\" is damaged. 1 texture could not be read and was left out." + keep},
            {value(box + "/LNUM", 0, 16, 0x100),
                "\"bad.GWX\" is damaged. 1 object named a layer the file does not have and was "
                "put in the current layer."
                    + keep},
        };
        for (const auto& [bytes, note] : noted) {
            SCOPED_TRACE(note);
            delete ExpectOpened(bytes, note);
        }
    }
}

// A chunk inside a record that the record's reader does not take (its tag changed by one
// letter, as a later version's or a damaged one would stand), at every depth, a name cut by a
// zero byte inside it and a link of a surface to itself open with a note that names them, the
// file left as it was (the frame then never saves over it). Before, each opened without a word:
// the credits gone, the texture saved as "<UNINITIALIZED>", the colours, textures, placement and
// preferences fallen back to their defaults, the name cut, the link dropped at the next save.
TEST_F(DocumentFileTest, UnknownSubRecordsCutNamesAndSelfLinksOpenWithANote)
{
    using namespace documentchunks;
    const std::string box = "ROOT/PGRP/PRSM";
    const std::string surface = box + "/SURF";
    const std::string feature = surface + "/FEAT";
    const std::string keep = " Save the level under a new name to keep the file as it is.";
    auto part = [&](const std::string& what) {
        return "\"bad.GWX\" is damaged. 1 part of a record that this editor does not take was "
               "left out: "
            + what + "." + keep;
    };
    const auto retag = [](const char* tag) {
        return [tag](Bytes& b, size_t at) { std::copy(tag, tag + 4, b.begin() + long(at)); };
    };
    struct Row {
        std::string path;
        std::function<void(Bytes&, size_t)> edit;
        std::string note;
    };
    // A chunk of a kind no writer puts there inside the credits picture, before its colours.
    const auto inPicture = [](const Bytes& file) {
        return WithBody(file, [](Bytes& b) {
            const size_t credits = FindNested(b, {"CRED"}), picture = FindNested(b, {"CRED", "BMAP"});
            const Bytes extra = MakeChunk("QQQQ", {1, 2});
            b.insert(b.begin() + long(picture + 8 + 16), extra.begin(), extra.end());
            for (size_t at : {credits, picture})
                PutBe32(b, at + 4, GetBe32(b, at + 4) + uint32_t(extra.size()));
        });
    };
    const std::vector<Row> rows = {
        {"CRED/TEXT", retag("TEXX"), part("TEXX in the credits")},
        {"TXTB/TXTE/TXNM", retag("TXNX"), part("TXNX in a texture")},
        {"TXTB/TXTE/TXST", retag("tXST"), part("tXST in a texture")},
        {surface + "/COLR", retag("COLX"), part("COLX in a surface")},
        {surface + "/SUTX", retag("SUTQ"), part("SUTQ in a surface")},
        {surface + "/SUTX/TXID", retag("TXIX"), part("TXIX in a surface's textures")},
        {box + "/PLTX/TXID", retag("TXIX"), part("TXIX in an object's textures")},
        {box + "/PLGR", retag("PLGX"), part("PLGX in an object")},
        {"ROOT/PGRP/VRAN", retag("VRAX"), part("VRAX in a group")},
        {"ROOT/UNIT", retag("UNIX"), part("UNIX in the model")},
        {feature + "/COLR", retag("COLX"), part("COLX in a surface feature")},
        {feature + "/SFTX/TXID", retag("TXOD"), part("TXOD in a surface feature's texture")},
        {"TRAC/POSN", retag("POSX"), part("POSX in a trace")},
        {"PREF/FORM/PNAV", retag("PNAX"), part("PNAX in the preferences")},
        {"LAYR", [](Bytes& b, size_t at) { b[at + 8 + 2 + 2] = 0; },
            "\"bad.GWX\" is damaged. 1 name held a zero byte and was cut short at it." + keep},
        {surface + "/VRAN", [](Bytes& b, size_t at) { b[at + 8 + 4] = 0; },
            "\"bad.GWX\" is damaged. 1 name held a zero byte and was cut short at it." + keep},
        {box + "/VRAN", [](Bytes& b, size_t at) { b[at + 8 + 4] = 0; },
            "\"bad.GWX\" is damaged. 1 name held a zero byte and was cut short at it." + keep},
        {"ROOT/PGRP/CONN",
            [](Bytes& b, size_t at) { std::fill(b.begin() + long(at + 10), b.begin() + long(at + 18), 0); },
            "\"bad.GWX\" is damaged. 1 link between surfaces could not be read and was left out."
                + keep},
    };
    for (int compression : {0, 1}) {
        SCOPED_TRACE(compression ? "compressed" : "plain");
        const Bytes good = SavedWithEveryRecord(compression);
        for (const Row& row : rows) {
            SCOPED_TRACE(row.path);
            delete ExpectOpened(WithChunk(good, row.path, row.edit), row.note);
        }
        delete ExpectOpened(inPicture(good), part("QQQQ in a picture"));
    }
}

// Two textures of one table never become one: a texture whose name was changed to another's
// keeps its own picture and its users under a name of its own, and the document says so. Before,
// the second was taken into the first without a word, its picture gone.
TEST_F(DocumentFileTest, ATextureNamedAsAnotherKeepsItsPictureUnderANameOfItsOwn)
{
    using namespace documentchunks;
    DesignDocument* d = Generated(3, 6);
    std::vector<std::string> names, paths;
    for (int32_t i = 0; i < d->textures.GetCount(); ++i)
        paths.push_back(d->textures.Get(i)->image->source->GetPath());
    const std::string path = dir_ + "/two.GWX";
    ASSERT_EQ(SaveDocumentFile(d, path.c_str(), kSaveCopy, 0), 0);
    delete d;
    const Bytes good = ReadAll(path);
    std::vector<ChunkPlace> all;
    EveryChunk(good, 12, good.size(), "", &all);
    std::vector<size_t> at;
    for (const ChunkPlace& c : all)
        if (c.path == "TXTB/TXTE/TXNM")
            at.push_back(c.at);
    ASSERT_EQ(at.size(), 3u);
    const std::string first(reinterpret_cast<const char*>(good.data() + at[0] + 8));
    Bytes damaged = good;
    std::copy(good.begin() + long(at[0] + 8), good.begin() + long(at[0] + 8 + 64),
        damaged.begin() + long(at[1] + 8));
    DesignDocument* back = ExpectOpened(damaged,
        "\"bad.GWX\" is damaged. 1 texture had the name of another and was given a name of its "
        "own. Save the level under a new name to keep the file as it is.");
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->textures.GetCount(), 3);
    std::vector<std::string> pathsBack;
    for (int32_t i = 0; i < back->textures.GetCount(); ++i) {
        names.push_back(back->textures.Get(i)->name);
        pathsBack.push_back(back->textures.Get(i)->image->source->GetPath());
    }
    std::sort(paths.begin(), paths.end());
    std::sort(pathsBack.begin(), pathsBack.end());
    EXPECT_EQ(pathsBack, paths) << "each texture keeps its own picture";
    EXPECT_NE(std::find(names.begin(), names.end(), first), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), first + "_2"), names.end());
    delete back;
}

// Records this reader does not take are kept as they came and written back so by the next save:
// an observer record, settings and a preferences form of later versions, a viewpoint table and a
// chunk of a kind it does not know. Before, a later observer record's path was replaced by the
// default record at the next save, and the viewpoints were dropped.
TEST_F(DocumentFileTest, RecordsTheReaderDoesNotTakeAreWrittenBackAsTheyCame)
{
    using namespace documentchunks;
    const Bytes saved = SavedWithEveryRecord(0);
    Bytes later = WithValueAt(saved, "KPRF", 0, 16, 0x7fff);
    later = WithValueAt(later, "CPRF", 0, 16, 9);
    later = WithValueAt(later, "PREF/FORM/VERS", 0, 32, 0x02000000);
    later = WithBody(later, [](Bytes& b) {
        const Bytes unknown = MakeChunk("QQQQ", {1, 2, 3});
        b.insert(b.begin(), unknown.begin(), unknown.end());
    });
    const std::string path = dir_ + "/later.GWX";
    WriteAll(path, later);
    PortAlerts().clear();
    DesignDocument* d = nullptr;
    ASSERT_EQ(OpenDocumentFile(path.c_str(), &d), 0);
    EXPECT_TRUE(PortAlerts().empty());
    EXPECT_EQ(d->LeftOutNote("later.GWX"), "");
    const std::string again = dir_ + "/again.GWX";
    ASSERT_EQ(SaveDocumentFile(d, again.c_str(), kSaveCopy, 0), 0);
    delete d;
    const Bytes written = ReadAll(again);
    for (const char* tag : {"KPRF", "CPRF", "PREF", "VWPT", "QQQQ"}) {
        SCOPED_TRACE(tag);
        EXPECT_EQ(ChunkBody(written, tag), ChunkBody(later, tag));
    }
}

TEST_F(DocumentFileTest, ViewpointsAndUnknownChunksArePassedOver)
{
    auto* d = new DesignDocument;
    ASSERT_EQ(d->Init(), 0);
    Bytes file = Save(d, 0);
    delete d;
    // A viewpoint table and an unknown chunk before the root.
    const Bytes extra
        = {'V', 'W', 'P', 'T', 0, 0, 0, 3, 0, 5, 9, 0, 'Q', 'Q', 'Q', 'Q', 0, 0, 0, 0};
    const size_t at = 12 + 12; // after VERS
    file.insert(file.begin() + long(at), extra.begin(), extra.end());
    const uint32_t outer = uint32_t(file.size() - 8);
    for (int k = 0; k < 4; ++k)
        file[size_t(4 + k)] = uint8_t(outer >> (24 - 8 * k));
    int result = -9;
    DesignDocument* back = Load(file, &result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(back->LayerCount(), 1);
    delete back;
}

} // namespace

// Where the file layer holds short names only (a limit of 8 characters, say), a document whose
// stem leaves no room for the temporary's ".~N" is saved all the same, under a temporary
// shortened to fit, and leaves nothing behind; a limit with no room at all says so, not that the
// disk is full. A name longer than the limit is not held by the file object the save goes
// through: it is refused with a word, and nothing is written under the name cut short.
TEST_F(DocumentFileTest, LongStemsSaveWithinTheNameLimit)
{
    enum Outcome { kSaves, kNoRoom, kNotHeld };
    struct NameLimitCase {
        const char* stem;
        int32_t limit;
        Outcome outcome;
    };
    const NameLimitCase cases[] = {
        {"house", 8, kSaves},
        {"kitchen", 8, kSaves},
        {"longerst", 8, kSaves},
        {"abcdefghijkl", 12, kSaves},
        {"a", 4, kSaves},
        {"ab", 3, kNoRoom},
        {"longerstem", 8, kNotHeld},
        {"abcdefghijklmnop", 12, kNotHeld},
    };
    struct NameLimitKept {
        int32_t kept = g_fileSystem.maxNameLength;
        ~NameLimitKept() { g_fileSystem.maxNameLength = kept; }
    } keptLimit;
    DesignDocument* d = Generated(5, 12);
    for (const NameLimitCase& c : cases) {
        SCOPED_TRACE(c.stem);
        g_fileSystem.maxNameLength = c.limit;
        const std::string folder = dir_ + "/limit-" + c.stem;
        std::filesystem::create_directories(folder);
        const std::string path = folder + "/" + c.stem + ".GWX";
        PortAlerts().clear();
        for (int32_t kind : {kSaveDocument, kSaveDocument, kSaveCopy}) {
            const int r = SaveDocumentFile(d, path.c_str(), kind, 0);
            if (c.outcome == kSaves) {
                EXPECT_EQ(r, 0);
                EXPECT_TRUE(PortAlerts().empty()) << PortAlerts().front();
                EXPECT_GT(ReadAll(path).size(), 100u);
            } else {
                EXPECT_NE(r, 0);
                ASSERT_EQ(PortAlerts().size(), 1u);
                EXPECT_EQ(PortAlerts()[0].find("disk space"), std::string::npos) << PortAlerts()[0];
                EXPECT_NE(PortAlerts()[0].find(c.outcome == kNoRoom ? "too short" : path),
                    std::string::npos)
                    << PortAlerts()[0];
                PortAlerts().clear();
            }
        }
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(folder))
            names.push_back(e.path().filename().string());
        EXPECT_EQ(names, c.outcome == kSaves ? std::vector<std::string>{std::string(c.stem) + ".GWX"}
                                             : std::vector<std::string>{})
            << "only the document";
    }
    // What a killed save under the shortened names leaves is cleared at the next save.
    g_fileSystem.maxNameLength = 8;
    const std::string folder = dir_ + "/limit-longerst";
    const std::string path = folder + "/longerst.GWX";
    for (const char* name : {".longe~1.GWX", ".long~12.GWX", ".longerst~1.GWX"})
        WriteAll(folder + "/" + name, Bytes{'p'});
    for (const char* name : {".long~1.GWX", ".longe~x.GWX"})
        WriteAll(folder + "/" + name, Bytes{'m'});
    ASSERT_EQ(SaveDocumentFile(d, path.c_str(), kSaveDocument, 0), 0);
    for (const char* name : {".longe~1.GWX", ".long~12.GWX", ".longerst~1.GWX"})
        EXPECT_FALSE(std::filesystem::exists(folder + "/" + name)) << name;
    for (const char* name : {".long~1.GWX", ".longe~x.GWX"})
        EXPECT_TRUE(std::filesystem::exists(folder + "/" + name)) << name;
    delete d;
}

namespace {

using namespace documentchunks;

using Content = std::map<std::string, int64_t>;

void Add(Content& c, const std::string& k, int64_t v = 1) { c[k] += v; }

void Describe(Content& c, const ModelObject* o, const std::string& path)
{
    Add(c, path + ":kind" + std::to_string(o->kind));
    if (o->GetName())
        Add(c, path + ":name", o->GetName()->GetCount());
    if (o->GetData())
        Add(c, path + ":data", o->GetData()->GetCount());
    if (o->GetAttributes()) {
        int32_t n = 0;
        o->GetAttributes()->Count(&n);
        Add(c, path + ":attr", n);
    }
    if (o->lights)
        Add(c, path + ":lights", o->lights->GetCount());
    Add(c, path + ":slices", o->CountSlices());
    if (o->insideTexture)
        Add(c, path + ":texin");
    if (o->outsideTexture)
        Add(c, path + ":texout");
    if (o->outline)
        Add(c, path + ":outline", o->outline->GetCount());
    if (o->meshVertices)
        Add(c, path + ":mesh", o->meshVertices->GetCount());
    if (o->meshFaces)
        Add(c, path + ":meshfaces", o->meshFaces->GetCount());
    for (int32_t i = 0; o->surfaces && i < o->surfaces->GetCount(); ++i) {
        const Surface* s = PtrAt<Surface>(o->surfaces, i);
        if (!s)
            continue;
        const std::string sp = path + ":s" + std::to_string(i);
        Add(c, sp);
        Add(c, sp + ":links", s->CountLinks());
        for (int side = 0; side < 3; side += 2)
            if (s->GetOwnTexture(side))
                Add(c, sp + ":tex" + std::to_string(side));
        if (s->HasAnchor())
            Add(c, sp + ":anchor");
        if (s->HasAttributes())
            Add(c, sp + ":attr");
        int n = 0;
        for (int side = 0; side < 3; ++side)
            for (int32_t k = 0; k < s->CountFeatures(side); ++k) {
                const SurfaceFeature* f = s->GetFeature(side, k);
                const std::string fp = sp + ":f" + std::to_string(n++);
                Add(c, fp);
                Add(c, fp + ":points", f->CountPoints());
                if (f->GetTexture())
                    Add(c, fp + ":tex");
                if (f->name)
                    Add(c, fp + ":name", f->name->GetCount());
                if (f->HasAttributes())
                    Add(c, fp + ":attr");
            }
    }
    for (int32_t i = 0; i < o->CountMembers(); ++i)
        Describe(c, o->GetMember(i), path + "/" + std::to_string(i));
}

Content Describe(const DesignDocument* d)
{
    Content c;
    for (int32_t i = 0; i < d->LayerCount(); ++i)
        Add(c, std::string("layer:") + d->LayerAt(i)->name);
    // Textures by their number (a name is a value damage may change), and none may be a
    // placeholder no table entry filled.
    Add(c, "textures", d->textures.GetCount());
    for (int32_t i = 0; i < d->textures.GetCount(); ++i)
        if (std::string(d->textures.Get(i)->name) != "<UNINITIALIZED>")
            Add(c, "named textures");
    Describe(c, d->world->root, "r");
    if (d->hasCreditsText)
        Add(c, "credits text", int64_t(d->creditsText.size()) + 1);
    if (d->creditsPicture)
        Add(c, "credits picture");
    // A record kept as it came holds what the document would have taken from it.
    auto kept = [d](const char* tag) {
        const int32_t t = int32_t(uint32_t(uint8_t(tag[0])) << 24 | uint32_t(uint8_t(tag[1])) << 16
            | uint32_t(uint8_t(tag[2])) << 8 | uint8_t(tag[3]));
        return d->FindKeptChunk(t) != nullptr;
    };
    Add(c, "path", kept("KPRF") ? 1000 : d->observer->PathLength());
    int64_t traces = int64_t(d->traceRecords.size());
    for (const auto& k : d->keptChunks)
        traces += k.tag == MakeTag("TRAC") ? 1 : 0;
    Add(c, "traces", traces);
    Add(c, "viewpoints", kept("VWPT") ? 1 : 0);
    Add(c, "markers", kept("PREF") ? 1000 : d->preferences->Defaults()->markerCount);
    Add(c, "model lights", kept("PREF") ? 1000 : d->preferences->Model()->LightCount());
    return c;
}

// Keys whose amount fell: what is missing.
std::vector<std::string> Missing(const Content& was, const Content& now)
{
    std::vector<std::string> gone;
    for (const auto& [k, v] : was) {
        auto it = now.find(k);
        if (it == now.end() || it->second < v)
            gone.push_back(k + "=" + std::to_string(v) + "->"
                + (it == now.end() ? std::string("none") : std::to_string(it->second)));
    }
    return gone;
}

struct Damaged {
    std::string name;
    Bytes bytes;
    // For damage the reader can only keep or name (a tag, a name, a link): the damaged chunk,
    // header and body, which a copy opened without a word must write back as it came.
    Bytes kept = {};
};

// A saved file taken apart, and its chunks: those of the file's own level (offsets in the file)
// and those of the unpacked body (offsets in it).
struct FilePlaces {
    DocumentParts parts;
    std::vector<ChunkPlace> top, body;
};

FilePlaces PlacesOf(const Bytes& good)
{
    FilePlaces p{TakeApart(good), {}, {}};
    EveryChunk(good, 12, good.size(), "", &p.top);
    if (p.parts.compressed)
        EveryChunk(p.parts.body, 0, p.parts.body.size(), "~", &p.body);
    return p;
}

// The chunk at `at` of b, header, body and pad byte.
Bytes ChunkAt(const Bytes& b, size_t at)
{
    const size_t n = GetBe32(b, at + 4);
    return Bytes(b.begin() + long(at), b.begin() + long(at + 8 + n + (n & 1)));
}

bool Holds(const Bytes& whole, const Bytes& part)
{
    return std::search(whole.begin(), whole.end(), part.begin(), part.end()) != whole.end();
}

// A tag with one character changed (`position` 0 to 3) into one no writer uses there: the
// first to lower case, the others to 'X' (or 'Q' where it was one).
std::string OneLetterChanged(const std::string& tag, size_t position)
{
    std::string t = tag;
    if (position == 0)
        t[0] = t[0] >= 'A' && t[0] <= 'Z' ? char(t[0] - 'A' + 'a') : 'q';
    else
        t[position] = t[position] == 'X' ? 'Q' : 'X';
    return t;
}

// Every damaged copy of one saved file that changes a chunk's tag by one letter, a name (a zero
// byte inside it, a texture given another's name) or a link between surfaces (one member's
// surface to itself or to another of its own), in the file and inside the compressed body: each
// chunk kind once, every one of them tried.
std::vector<Damaged> StructurallyDamagedCopies(const Bytes& good, const std::string& label)
{
    std::vector<Damaged> out;
    const auto [parts, top, body] = PlacesOf(good);
    std::map<std::string, int> seen;
    for (int pass = 0; pass < 2; ++pass) {
        const bool inBody = pass == 1;
        const std::vector<ChunkPlace>& places = inBody ? body : top;
        // The copy with the chunk at c changed by edit, and the changed chunk.
        auto damage = [&](const ChunkPlace& c, const std::string& what, auto edit) {
            Bytes changed = inBody ? parts.body : good;
            if (!edit(changed, c.at))
                return;
            Damaged d{label + " " + c.path + " " + what, {}, ChunkAt(changed, c.at)};
            if (inBody) {
                DocumentParts p = parts;
                p.body = changed;
                d.bytes = PutTogether(p);
            } else {
                d.bytes = std::move(changed);
            }
            out.push_back(std::move(d));
        };
        std::vector<size_t> names; // the texture names, in file order
        for (const ChunkPlace& c : places) {
            const std::string tag = c.path.substr(c.path.size() - 4);
            if (tag == "TXNM")
                names.push_back(c.at);
            if (seen[c.path]++ > 0)
                continue;
            for (size_t position : {size_t(0), size_t(3)}) {
                const std::string changed = OneLetterChanged(tag, position);
                damage(c, "tag " + changed, [&](Bytes& b, size_t at) {
                    std::copy(changed.begin(), changed.end(), b.begin() + long(at));
                    return true;
                });
            }
            const uint32_t n = GetBe32(inBody ? parts.body : good, c.at + 4);
            // A zero byte as the second character of a layer's name (after the count and the
            // name's length), an object's or feature's name, an address, the credits.
            const size_t second = tag == "LAYR" ? 4 : 1;
            if ((tag == "LAYR" || tag == "NAME" || tag == "VRAN" || tag == "TEXT") && n > second)
                damage(c, "zero byte in the name", [&](Bytes& b, size_t at) {
                    if (tag == "LAYR" && b[at + 8 + 2] < 2)
                        return false;
                    b[at + 8 + second] = 0;
                    return true;
                });
            // The first link: surfaces of one member linked among themselves.
            if (tag == "CONN" && n >= 10) {
                for (const auto& [what, other] :
                    {std::pair{"link to itself", 0}, std::pair{"link to another own face", 1}})
                    damage(c, what, [&, other = other](Bytes& b, size_t at) {
                        const size_t r = at + 8 + 2;
                        auto get = [&](size_t k) { return uint16_t(b[r + 2 * k] << 8 | b[r + 2 * k + 1]); };
                        // A link from the parent's surface names its member second.
                        const bool parent = get(0) == 0xFFFF;
                        const uint16_t m = parent ? get(2) : get(0), f = parent ? get(3) : get(1);
                        const uint16_t v[4] = {m, f, m, uint16_t(f + other)};
                        for (size_t k = 0; k < 4; ++k) {
                            b[r + 2 * k] = uint8_t(v[k] >> 8);
                            b[r + 2 * k + 1] = uint8_t(v[k]);
                        }
                        return true;
                    });
            }
        }
        // The second texture named as the first.
        if (names.size() >= 2) {
            const Bytes& from = inBody ? parts.body : good;
            const Bytes first(from.begin() + long(names[0] + 8), from.begin() + long(names[0] + 8 + 64));
            damage({names[1], "TXTB/TXTE/TXNM"}, "named as another texture", [&](Bytes& b, size_t at) {
                std::copy(first.begin(), first.end(), b.begin() + long(at + 8));
                return true;
            });
        }
    }
    return out;
}

// Every damaged copy of one saved file.
std::vector<Damaged> DamagedCopies(const Bytes& good, const std::string& label)
{
    std::vector<Damaged> out;
    const auto [parts, top, body] = PlacesOf(good);
    std::map<std::string, int> seenLength, seenField;
    const std::vector<std::pair<std::string, std::function<uint32_t(uint32_t)>>> lengths = {
        {"+1", [](uint32_t n) { return n + 1; }}, {"-1", [](uint32_t n) { return n - 1; }},
        {"+1000", [](uint32_t n) { return n + 1000; }}, {"0", [](uint32_t) { return 0u; }},
        {"huge", [](uint32_t) { return 0x7ffffff0u; }}};
    struct Field {
        const char* name;
        size_t offset;
        int bits;
        uint32_t value;
    };
    const Field fields[] = {{"i16@0=7FFF", 0, 16, 0x7fff}, {"i16@0=8000", 0, 16, 0x8000},
        {"i16@0=FFFF", 0, 16, 0xffff}, {"i16@0=0", 0, 16, 0}, {"i16@2=7FFF", 2, 16, 0x7fff},
        {"i16@2=8000", 2, 16, 0x8000}, {"i16@2=FFFF", 2, 16, 0xffff},
        {"i32@0=7FFFFFFF", 0, 32, 0x7fffffff}};
    auto damage = [&](bool inBody, const ChunkPlace& c, auto edit) {
        if (inBody) {
            DocumentParts p = parts;
            edit(p.body, c.at);
            return PutTogether(p);
        }
        Bytes b = good;
        edit(b, c.at);
        return b;
    };
    for (int pass = 0; pass < 2; ++pass) {
        const bool inBody = pass == 1;
        for (const ChunkPlace& c : inBody ? body : top) {
            const std::string where = label + " " + c.path;
            // Each kind of chunk twice at most, so that many objects do not crowd the rest out.
            if (seenLength[c.path]++ < 1)
                for (const auto& [lname, f] : lengths)
                    out.push_back({where + " length " + lname, damage(inBody, c, [&](Bytes& b, size_t at) {
                        PutBe32(b, at + 4, f(GetBe32(b, at + 4)));
                    })});
            const std::string tag = c.path.substr(c.path.size() - 4);
            if (seenField[c.path]++ < 1)
                for (const Field& fd : fields)
                    out.push_back({where + " " + fd.name, damage(inBody, c, [&](Bytes& b, size_t at) {
                        const uint32_t n = GetBe32(b, at + 4);
                        // Fields of the record only: the headers of chunks inside are no fields.
                        const int inner = InnerChunksAt(tag);
                        const size_t end = inner >= 0 ? size_t(inner) : n;
                        if (fd.offset + size_t(fd.bits / 8) > std::min<size_t>(n, end))
                            return;
                        for (int k = 0; k < fd.bits / 8; ++k)
                            b[at + 8 + fd.offset + size_t(k)] = uint8_t(fd.value >> (fd.bits - 8 - 8 * k));
                    })});
        }
    }
    // Cuts.
    for (int k = 1; k < 20; ++k) {
        const size_t cut = good.size() * size_t(k) / 20;
        out.push_back({label + " cut at " + std::to_string(cut), Bytes(good.begin(), good.begin() + long(cut))});
    }
    if (parts.compressed)
        for (int k = 1; k < 10; ++k) {
            DocumentParts p = parts;
            p.body.resize(parts.body.size() * size_t(k) / 10);
            out.push_back({label + " body cut at " + std::to_string(p.body.size()), PutTogether(p)});
        }
    // Junk: after the file, after the body, between top chunks, and over bytes of the body.
    std::mt19937 rng(5);
    for (int k = 0; k < 8; ++k) {
        Bytes junk(size_t(1 + rng() % 40));
        for (auto& x : junk)
            x = uint8_t(rng());
        Bytes after = good;
        after.insert(after.end(), junk.begin(), junk.end());
        out.push_back({label + " junk after the file", after});
        out.push_back({label + " junk after the body", WithBody(good, [&](Bytes& b) {
            b.insert(b.end(), junk.begin(), junk.end());
        })});
        out.push_back({label + " junk between chunks", WithBody(good, [&](Bytes& b) {
            const ChunkPlace& c = (parts.compressed ? body : top)[rng() % (parts.compressed ? body : top).size()];
            b.insert(b.begin() + long(std::min(c.at, b.size())), junk.begin(), junk.end());
        })});
        out.push_back({label + " junk over the body", WithBody(good, [&](Bytes& b) {
            const size_t at = rng() % (b.size() - junk.size());
            std::copy(junk.begin(), junk.end(), b.begin() + long(at));
        })});
    }
    return out;
}

} // namespace

// Damaged copies of levels the editor saved, opened with its reader: every chunk length +1, -1,
// +1,000, 0 and huge, in the file and inside the compressed body; cuts; junk; values inside
// records set to extremes. Each is refused, opened with a note of what was left out, or opened
// whole; none opens without a word with content gone, and none changes its file. The figures are
// printed. Every fifth copy of small levels is opened by default; KELBOR_DAMAGE_SURVEY=full opens
// every copy of larger ones.
TEST_F(DocumentFileTest, NoDamagedCopyOpensWithoutAWordWithContentGone)
{
    struct Base {
        std::string label;
        Bytes bytes;
        Content content;
    };
    const bool full = std::getenv("KELBOR_DAMAGE_SURVEY") != nullptr;
    std::vector<Base> bases;
    const struct {
        uint32_t seed;
        int objects;
        int compression;
        int embed;
    } made[] = {{3, full ? 14 : 5, 1, 0}, {4, full ? 8 : 3, 0, 0}, {5, full ? 10 : 4, 1, 1}};
    for (const auto& m : made) {
        DesignDocument* d = Generated(m.seed, m.objects);
        everyrecord::AddEveryRecord(d, d->textures.Get(0), WriteBmp("traced.bmp", 4, 4, 1));
        RulerMarkerData marker;
        marker.position = F(12);
        d->preferences->Defaults()->AddMarker(marker);
        d->preferences->Export()->SetSaveFileType(int16_t(m.embed));
        const std::string path = dir_ + "/saved" + std::to_string(m.seed) + ".GWX";
        ASSERT_EQ(SaveDocumentFile(d, path.c_str(), kSaveDocument, m.compression), 0);
        delete d;
        DesignDocument* back = nullptr;
        PortAlerts().clear();
        ASSERT_EQ(OpenDocumentFile(path.c_str(), &back), 0);
        EXPECT_TRUE(PortAlerts().empty());
        EXPECT_EQ(back->LeftOutNote("saved.GWX"), "");
        const std::string label = std::string(m.compression ? "compressed" : "plain")
            + (m.embed ? " embedded" : "") + " " + std::to_string(m.seed);
        bases.push_back({label, ReadAll(path), Describe(back)});
        delete back;
    }
    int tried = 0, refused = 0, noted = 0, whole = 0, lost = 0, touched = 0, copies = 0;
    int structural = 0, keptWhole = 0, refusedSampled = 0;
    for (const Base& base : bases) {
        std::vector<Damaged> all = DamagedCopies(base.bytes, base.label);
        const size_t sampled = all.size();
        for (Damaged& c : StructurallyDamagedCopies(base.bytes, base.label))
            all.push_back(std::move(c));
        for (size_t k = 0; k < all.size(); ++k) {
            const Damaged& c = all[k];
            // The sampled kinds every fifth by default; a changed tag, name or link always.
            if (c.bytes == base.bytes || (k < sampled && !full && copies++ % 5 != 0))
                continue;
            structural += k >= sampled ? 1 : 0;
            ++tried;
            const std::string path = dir_ + "/bad.GWX";
            WriteAll(path, c.bytes);
            PortAlerts().clear();
            DesignDocument* d = nullptr;
            const int r = OpenDocumentFile(path.c_str(), &d);
            if (ReadAll(path) != c.bytes) {
                ++touched;
                ADD_FAILURE() << c.name << ": the file was changed";
            }
            if (r != 0) {
                ++refused;
                refusedSampled += k < sampled ? 1 : 0;
                continue;
            }
            if (!d->LeftOutNote("bad.GWX").empty() || !PortAlerts().empty()) {
                ++noted;
                delete d;
                continue;
            }
            std::vector<std::string> gone = Missing(base.content, Describe(d));
            if (!c.kept.empty()) {
                // A chunk of the document's own sequence whose tag the reader does not know is
                // kept whole and written back as it came: what it held stays in the file.
                const int32_t tag = int32_t(GetBe32(c.kept, 0));
                const Document::KeptChunk* kept = d->FindKeptChunk(tag);
                const size_t n = GetBe32(c.kept, 4);
                const bool writtenBack = Holds(Save(d, 0), c.kept);
                if (writtenBack && kept
                    && kept->bytes == Bytes(c.kept.begin() + 8, c.kept.begin() + long(8 + n))) {
                    ++keptWhole;
                    delete d;
                    continue;
                }
                if (!writtenBack)
                    gone.push_back("the damaged chunk, not written back as it came");
            }
            delete d;
            if (gone.empty()) {
                ++whole;
                continue;
            }
            ++lost;
            std::string what;
            for (size_t g = 0; g < gone.size() && g < 4; ++g)
                what += " " + gone[g];
            ADD_FAILURE() << c.name << " opened without a word, with content gone:" << what;
        }
    }
    std::printf("damaged copies tried %d (%d with a tag, a name or a link damaged): refused %d, "
                "opened with a note %d, opened whole %d, opened with the damaged record kept as "
                "it came %d, lost %d; files changed %d\n",
        tried, structural, refused, noted, whole, keptWhole, lost, touched);
    EXPECT_GT(tried, full ? 3000 : 700);
    EXPECT_GT(structural, 400);
    EXPECT_GT(refusedSampled, (tried - structural) / 2);
    EXPECT_GT(noted, 0);
    EXPECT_EQ(lost, 0);
}

