// Export and import of a generated level of 5,000 brushes, each against writing or parsing the
// same text with plain printf-style formatting and strtod in the same run; and the editor's
// import of a level of 5,000 or 10,000 brushes in rooms (a new document from the file, then every
// object placed in the room that holds it), against strtod over the same text.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "game/MapFileSink.h"
#include "game/MapImport.h"
#include "game/MapReader.h"
#include "game/MapWriter.h"
#include "model/DesignObject.h"
#include "model/Document.h"
#include "model/ModelObject.h"
#include "model/SurfaceRender.h"
#include "model/World.h"

namespace {

constexpr int kBrushes = 5000;

struct Level {
    std::vector<FixedPoint3> corners; // 8 per box
    int Count() const { return int(corners.size() / 8); }
};

void AddBox(Level* level, int x, int y, int z, int sx, int sy, int sz)
{
    for (int c = 0; c < 8; c++) {
        int k = c & 3;
        FixedPoint3 p = {(x + ((k == 1 || k == 2) ? sx : 0)) * kFixedOne,
            (y + ((k == 2 || k == 3) ? sy : 0)) * kFixedOne, (z + (c >= 4 ? sz : 0)) * kFixedOne};
        level->corners.push_back(p);
    }
}

Level MakeLevel()
{
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> pos(-2000, 2000), size(2, 40);
    Level level;
    for (int b = 0; b < kBrushes; b++) {
        int x = pos(rng) * 6, y = pos(rng) * 6, z = pos(rng) * 6;
        int sx = size(rng) * 6, sy = size(rng) * 6, sz = size(rng) * 6;
        AddBox(&level, x, y, z, sx, sy, sz);
    }
    return level;
}

// Rooms of 50 brushes, in rows of 20 rooms: 49 small boxes on a 7 x 7 floor plan and then the
// box of 600 units that holds them, so that each small box is placed while the root still
// holds every brush made before it.
Level MakeRoomLevel(int brushes)
{
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> size(2, 10);
    Level level;
    for (int b = 0; level.Count() < brushes; b++) {
        const int x = (b % 20) * 720 - 7200, y = (b / 20) * 720 - 7200;
        for (int i = 0; i < 49 && level.Count() < brushes - 1; i++)
            AddBox(&level, x + 30 + (i % 7) * 78, y + 30 + (i / 7) * 78, 30 + 6 * size(rng),
                6 * size(rng), 6 * size(rng), 6 * size(rng));
        AddBox(&level, x, y, 0, 600, 600, 300);
    }
    return level;
}

// Box faces clockwise in the frame of their axis, with their normals.
const int16_t kFaces[6][4]
    = {{4, 7, 6, 5}, {0, 1, 2, 3}, {0, 4, 5, 1}, {3, 2, 6, 7}, {0, 3, 7, 4}, {1, 5, 6, 2}};
const int kNormals[6][3] = {{0, 0, 1}, {0, 0, -1}, {0, -1, 0}, {0, 1, 0}, {-1, 0, 0}, {1, 0, 0}};

std::string Export(const Level& level, World* world, ModelObject* object)
{
    MapStringSink sink;
    MapWriter w;
    w.Init();
    w.Begin(&sink, 1, 2.54);
    MapExportSetup setup;
    w.WriteWorldSpawn(nullptr, setup);
    DynArray* points = DynArray::Create(8, int32_t(sizeof(FixedPoint3)), 8);
    DynArray* idx = DynArray::Create(0, 2, 4);
    SurfaceRender face;
    face.object = object;
    for (int pass = 0; pass < 2; pass++) {
        for (int b = 0; b < level.Count(); b++) {
            for (int c = 0; c < 8; c++)
                points->SetItem(c, &level.corners[size_t(b) * 8 + c]);
            w.SetCurrentGroup(object);
            w.BeginGroup(points, {}, {}, 0);
            for (int f = 0; f < 6; f++) {
                idx->SetCount(0);
                for (int16_t i : kFaces[f])
                    idx->Append(&i);
                w.SetCurrentSurface(&face);
                w.BeginSurface(idx, {0, 0x20000000}, {0, 0x20000000}, kNormals[f][0] * kFixedOne,
                    kNormals[f][1] * kFixedOne, kNormals[f][2] * kFixedOne);
                w.EndSurface();
            }
            w.EndGroup();
        }
        if (pass == 0) {
            w.EndFirstPass();
            w.pass = 1;
        }
    }
    w.End();
    points->Destroy();
    idx->Destroy();
    return sink.text;
}

// The same face lines formatted directly.
std::string PlainWrite(const Level& level)
{
    std::string out;
    char line[256];
    for (int b = 0; b < kBrushes; b++) {
        out += "{\r\n";
        for (int f = 0; f < 6; f++) {
            int n = 0;
            for (int k = 3; k >= 1; k--) {
                const FixedPoint3& p = level.corners[size_t(b) * 8 + kFaces[f][k]];
                n += std::snprintf(line + n, sizeof line - n, " ( %.0f %.0f %.0f )",
                    p.x / 65536.0 * 5 / 6, p.y / 65536.0 * 5 / 6, p.z / 65536.0 * 5 / 6);
            }
            std::snprintf(line + n, sizeof line - n, " %s %d %d %0.1f %0.3f %0.3f -1\r\n", "None",
                0, 0, 0.0, 1.0, 1.0);
            out += line;
        }
        out += "}\r\n";
    }
    return out;
}

// Every number of the text through strtod.
double PlainParse(const std::string& text)
{
    double sum = 0;
    const char* p = text.c_str();
    while (*p) {
        char* end = nullptr;
        double v = std::strtod(p, &end);
        if (end != p) {
            sum += v;
            p = end;
        } else {
            p++;
        }
    }
    return sum;
}

struct Shared {
    Level level = MakeLevel();
    World* world = new World();
    ModelObject* object = nullptr;
    std::string text;
    double plainWriteRate = 0;
    double plainParseRate = 0;
    Shared()
    {
        world->Attach(nullptr);
        object = world->NewObject();
        object->Init(world);
        text = Export(level, world, object);
    }
};

Shared& Data()
{
    static Shared shared;
    return shared;
}

template <typename Fn>
double Time(benchmark::State& state, Fn fn)
{
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        fn();
    double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetItemsProcessed(state.iterations() * kBrushes);
    return secs > 0 ? double(state.iterations()) * kBrushes / secs : 0;
}

void BM_PlainWrite(benchmark::State& state)
{
    Shared& d = Data();
    Data().plainWriteRate = Time(state, [&] { benchmark::DoNotOptimize(PlainWrite(d.level)); });
}
BENCHMARK(BM_PlainWrite)->Unit(benchmark::kMillisecond);

void BM_Export(benchmark::State& state)
{
    Shared& d = Data();
    double rate
        = Time(state, [&] { benchmark::DoNotOptimize(Export(d.level, d.world, d.object)); });
    if (d.plainWriteRate > 0)
        state.counters["ratio_to_printf"] = rate / d.plainWriteRate;
}
BENCHMARK(BM_Export)->Unit(benchmark::kMillisecond);

void BM_PlainParse(benchmark::State& state)
{
    Shared& d = Data();
    d.plainParseRate = Time(state, [&] { benchmark::DoNotOptimize(PlainParse(d.text)); });
}
BENCHMARK(BM_PlainParse)->Unit(benchmark::kMillisecond);

void BM_Import(benchmark::State& state)
{
    Shared& d = Data();
    double rate = Time(state, [&] {
        World* world = new World();
        world->Attach(nullptr);
        {
            MapReader reader(world);
            reader.ReadMapText(d.text.data(), d.text.size());
            benchmark::DoNotOptimize(reader.Counts());
        }
        world->Release();
    });
    if (d.plainParseRate > 0)
        state.counters["ratio_to_strtod"] = rate / d.plainParseRate;
}
BENCHMARK(BM_Import)->Unit(benchmark::kMillisecond);

// A new document from the map file as File > Hexen Import makes it, then the room pass over
// the imported objects in the order the import made them. Closing the document is not timed.
struct ImportTimes {
    double import = 0;
    double rooms = 0;
    int inRooms = 0;
};

ImportTimes ImportWithRooms(const std::string& path)
{
    using Clock = std::chrono::steady_clock;
    ImportTimes t;
    Clock::time_point start = Clock::now();
    ImportCounts counts;
    DesignDocument* d = ImportMapDocument(path, MapImportServices(), &counts);
    if (d == nullptr)
        return t;
    t.import = std::chrono::duration<double>(Clock::now() - start).count();
    start = Clock::now();
    ModelObject* root = d->world->root;
    std::vector<DesignObject*> order;
    for (int32_t i = 0; i < root->CountMembers(); i++)
        if (auto* o = dynamic_cast<DesignObject*>(root->GetMember(i)))
            order.push_back(o);
    for (DesignObject* o : order)
        o->AssignToRoom();
    t.rooms = std::chrono::duration<double>(Clock::now() - start).count();
    t.inRooms = int(order.size()) - root->CountMembers();
    d->Destroy();
    return t;
}

void BM_ImportWithRooms(benchmark::State& state)
{
    const int brushes = int(state.range(0));
    World* world = new World();
    world->Attach(nullptr);
    ModelObject* object = world->NewObject();
    object->Init(world);
    const std::string text = Export(MakeRoomLevel(brushes), world, object);
    object->Destroy();
    world->Release();
    char path[] = "/tmp/kelbor-rooms-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) {
        state.SkipWithError("no temporary file");
        return;
    }
    close(fd);
    std::ofstream(path, std::ios::binary) << text;
    // The reference: every number of the same text through strtod, in this run.
    auto start = std::chrono::steady_clock::now();
    int parses = 0;
    double seconds = 0;
    while (parses < 3 || seconds < 0.2) {
        benchmark::DoNotOptimize(PlainParse(text));
        parses++;
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double parse = seconds / parses;
    ImportTimes sum;
    // The first import of the run, what a person opening one map waits for: later ones find
    // the allocator's memory already taken from the system.
    double first = -1;
    for (auto _ : state) {
        ImportTimes t = ImportWithRooms(path);
        state.SetIterationTime(t.import + t.rooms);
        if (first < 0)
            first = t.import + t.rooms;
        sum.import += t.import;
        sum.rooms += t.rooms;
        sum.inRooms = t.inRooms;
    }
    unlink(path);
    const double n = double(state.iterations());
    const double each = (sum.import + sum.rooms) / n;
    state.counters["brushes"] = brushes;
    state.counters["in_rooms"] = sum.inRooms;
    state.counters["import_s"] = sum.import / n;
    state.counters["rooms_s"] = sum.rooms / n;
    state.counters["first_s"] = first;
    state.counters["strtod_s"] = parse;
    state.counters["ratio_to_strtod"] = each > 0 ? parse / each : 0;
}
BENCHMARK(BM_ImportWithRooms)
    ->Arg(5000)
    ->Arg(10000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
