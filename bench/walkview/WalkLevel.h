// A small level for the walk view's pictures, tests and benchmark: a textured room with a
// doorway into a second textured room, a decal on the first room's back wall and two lights.
// Needs a display (textures take its depth) and the texture-coordinate service.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <vector>

#include "model/DesignObject.h"
#include "model/Layer.h"
#include "model/ModelObject.h"
#include "model/RenderNode.h"
#include "model/Surface.h"
#include "model/SurfaceFeature.h"
#include "model/SurfaceRender.h"
#include "model/TextureEntry.h"
#include "model/TextureStore.h"
#include "platform/K_Offscreen.h"
#include "platform/Light.h"
#include "platform/LightList.h"
#include "platform/PreferenceGroups.h"
#include "tests/model/SceneParts.h"

namespace walklevel {

using ::FaceFacing;

constexpr Fixed Fx(double v) { return Fixed(v * 65536.0); }

// Drawn as the pipeline's reviewed frames are: fills, shades, textures, see-through sides, no
// smoothing or dither.
inline void DrawAsReviewed(RenderingPreferences* r)
{
    r->shading = 1 | 0x10;
    r->drawing = 4;
    r->options = 3;
    std::fill(std::begin(r->bytes), std::end(r->bytes), uint8_t(0));
}

inline DynArray* Rectangle(double w, double h)
{
    DynArray* list = DynArray::Create(0, int32_t(sizeof(FixedPoint2)), 4);
    for (auto [x, y] : {std::pair{0.0, 0.0}, {0.0, h}, {w, h}, {w, 0.0}}) {
        const FixedPoint2 p = {Fx(x), Fx(y)};
        list->Append(&p);
    }
    return list;
}

// A texture whose image is a picture the function paints; frame 0 at the display's depth.
inline TextureEntry* PaintedTexture(int size, const std::function<RGB16(int u, int v)>& texel)
{
    auto* entry = new TextureEntry();
    entry->image = new TextureImage(kImageMemory);
    auto* picture = new K_Offscreen;
    const RECT bounds = {0, 0, size, size};
    if (picture->Init(&bounds, 32, nullptr, 0, 0) == 0) {
        for (int v = 0; v < size; v++)
            for (int u = 0; u < size; u++)
                picture->SetPixel(u, v, texel(u, v));
        entry->image->source->SetPixelsFrom(picture);
    }
    picture->Dispose();
    entry->imageRects[0] = {0, 0, size, size};
    entry->imageRects[1] = {0, 0, size, size};
    return entry;
}

inline RGB16 Rgb(int r, int g, int b)
{
    return RGB16{uint16_t(r * 257), uint16_t(g * 257), uint16_t(b * 257)};
}

// Bricks: rows of 8 texels, joints offset every other row.
inline RGB16 Brick(int u, int v)
{
    const int row = v / 8;
    const int col = (u + (row % 2) * 8) / 16;
    if (v % 8 == 7 || (u + (row % 2) * 8) % 16 == 15)
        return Rgb(200, 195, 180);
    const int tint = ((row * 7 + col * 13) % 5) * 10;
    return Rgb(150 + tint, 60 + tint / 2, 40);
}

// Tiles: a blue and white checker with a dark border.
inline RGB16 Tile(int u, int v)
{
    if (u % 16 == 0 || v % 16 == 0)
        return Rgb(40, 40, 60);
    return ((u / 16 + v / 16) % 2) ? Rgb(60, 110, 190) : Rgb(230, 230, 240);
}

inline void Release(TextureEntry* t)
{
    delete t->image;
    t->image = nullptr;
    delete t;
}

inline SurfaceFeature* AddRectangle(
    Surface* s, int side, double u, double v, double w, double h, const ModelColor& c, uint16_t a)
{
    DynArray* outline = Rectangle(w, h);
    SurfaceFeature* f = s->NewFeature();
    f->Init();
    f->MakePolygon(outline, Fx(u), Fx(v));
    outline->Destroy();
    f->SetColor(c, a);
    s->AddFeature(f, side);
    return f;
}

// Room A: x 0..200, y 0..200, z 0..100. Room B: x 200..320, y 40..160, z 0..120, sharing
// part of A's +x wall, a doorway cut through both. A has a sun and a fill light, B a lamp and
// a glow, the sky lights the outsides.
struct Level {
    DesignWorld* world = nullptr;
    std::unique_ptr<Layer> layer;
    // The layer the rooms are on: the level's own, or the one of the world it furnishes.
    Layer* roomsLayer = nullptr;
    DesignObject* roomA = nullptr;
    DesignObject* roomB = nullptr;
    SurfaceFeature* decal = nullptr;
    SurfaceFeature* doorA = nullptr;
    SurfaceFeature* doorB = nullptr;
    TextureEntry* brick = PaintedTexture(64, Brick);
    TextureEntry* tile = PaintedTexture(64, Tile);

    // A world of its own.
    Level() : world(new DesignWorld()), layer(new Layer()), roomsLayer(layer.get())
    {
        world->layers.layers = DynArray::Create(0, int32_t(sizeof(Layer*)), 4);
        layer->SetName("Rooms");
        layer->SetNumber(0);
        Layer* p = layer.get();
        world->layers.layers->Append(&p);
        world->layers.current = 0;
        world->Attach(nullptr);
        Furnish();
    }
    // The rooms built into a document's world, on one of its layers; the document keeps them,
    // so it must be gone before the level (which frees the textures).
    Level(DesignWorld* into, Layer* onLayer) : world(into), roomsLayer(onLayer) { Furnish(); }

    void Furnish()
    {
        ModelObject* root = world->root;
        root->insideColor = {0x5000, 0x7000, 0xB000};
        // The sky lights the rooms' outsides, seen through the doorway at an angle.
        LightList* outside = LightList::Create();
        auto* sky = new Light();
        sky->ClearDirection();
        sky->SetGray(0xC000);
        outside->Append(sky);
        root->SetLights(outside);

        roomA = Box(0, 0, 0, 200, 100);
        roomA->SetColor({0xC000, 0xB000, 0x9000}, 0xFFFF, 1);
        root->AddChild(roomA);
        roomB = Box(200, 40, 0, 120, 120);
        roomB->SetColor({0xA000, 0xC000, 0xA000}, 0xFFFF, 1);
        root->AddChild(roomB);

        roomA->SetLights(SunAndFill(0x6000));
        LightList* lightsB = LightList::Create();
        auto* lamp = new Light();
        lamp->SetDirection(-120, 60, 200);
        lamp->SetColor(0xFFFFD000, 0x9000);
        lightsB->Append(lamp);
        auto* glow = new Light();
        glow->ClearDirection();
        glow->SetGray(0x5000);
        lightsB->Append(glow);
        roomB->SetLights(lightsB);

        for (DesignObject* room : {roomA, roomB})
            for (int32_t f = 0; f < room->CountSurfaces(); f++)
                room->GetSurface(f);
        roomA->SetTexture(brick, 0);
        roomB->SetTexture(tile, 0);

        Surface* back = FaceFacing(roomA, 0, 256, 0);
        if (back != nullptr)
            decal = AddRectangle(back, 0, 30, 30, 40, 30, {0x2000, 0x3000, 0xB000}, 0xFFFF);
        Surface* east = FaceFacing(roomA, 256, 0, 0);
        if (east != nullptr)
            doorA = AddRectangle(east, 1, 80, 0, 40, 70, {0, 0, 0}, 0);
        Surface* west = FaceFacing(roomB, -256, 0, 0);
        if (west != nullptr)
            doorB = AddRectangle(west, 1, 40, 0, 40, 70, {0, 0, 0}, 0);
    }
    ~Level()
    {
        if (layer) {
            DynArray* list = world->layers.layers;
            world->Release();
            list->Destroy();
        }
        Release(brick);
        Release(tile);
    }
    Level(const Level&) = delete;
    Level& operator=(const Level&) = delete;

    DesignObject* Box(double x, double y, double z, double size, double height) const
    {
        auto* o = static_cast<DesignObject*>(world->NewObject());
        o->Init(world);
        o->SetLayer(roomsLayer, 0);
        DynArray* outline = Rectangle(size, size);
        o->MakeExtrusion(3, 1, outline, 0, Fx(height));
        outline->Destroy();
        o->SetTranslation(Fx(x), Fx(y), Fx(z));
        return o;
    }
};

// A place on the benchmarks' walk and the way it faces.
struct Place {
    int16_t x, y, z, heading;
};

// The benchmarks' walk: across room A towards the doorway, turning to look at each wall, through
// the doorway into room B and round to look back.
inline std::vector<Place> Path()
{
    std::vector<Place> path;
    for (int i = 0; i < 40; i++)
        path.push_back({int16_t(30 + i * 3), int16_t(40 + i), 50, int16_t((i * 4) & 255)});
    for (int i = 0; i < 40; i++)
        path.push_back({int16_t(150 + i * 2), 100, 40, int16_t(192 + (i % 8) - 4)});
    for (int i = 0; i < 40; i++)
        path.push_back({270, 100, 40, int16_t((192 + i * 6) & 255)});
    return path;
}

} // namespace walklevel
