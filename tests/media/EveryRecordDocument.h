// What a generated level may lack of the records a document file holds, added to it: then every
// record kind the document reader takes stands in its file, for the tests that damage one at a
// time.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "model/Attribute.h"
#include "model/AttributeList.h"
#include "model/DesignObject.h"
#include "model/Document.h"
#include "model/Layer.h"
#include "model/ModelObject.h"
#include "model/SlicePlane.h"
#include "model/Surface.h"
#include "model/SurfaceFeature.h"
#include "model/TraceRecord.h"
#include "model/World.h"
#include "platform/DynArray.h"
#include "platform/File.h"
#include "platform/K_Offscreen.h"
#include "platform/Light.h"
#include "platform/LightList.h"
#include "platform/Services.h"

namespace everyrecord {

constexpr Fixed F(double v) { return Fixed(v * 65536.0); }

inline DesignObject* Box(DesignDocument* d, double x, double size)
{
    DynArray* outline = DynArray::Create(0, int32_t(sizeof(FixedPoint2)), 4);
    for (FixedPoint2 p : {FixedPoint2{0, 0}, FixedPoint2{F(size), 0}, FixedPoint2{F(size), F(size)},
             FixedPoint2{0, F(size)}})
        outline->Append(&p);
    auto* o = static_cast<DesignObject*>(d->world->NewObject());
    o->Init(d->world);
    o->MakeExtrusion(1, 1, outline, 0, F(size));
    outline->Destroy();
    o->SetTranslation(F(x), 0, 0);
    return o;
}

inline void Label(AttributeList* list, const char* text)
{
    ASSERT_NE(list, nullptr);
    const std::string data = std::string(text) + '\0';
    list->Add(
        kAttributeText, text, uint32_t(std::strlen(text)), data.data(), uint32_t(data.size()));
}

// A group of two linked boxes, the first with every record an object (the root holds the unit),
// its surface and a feature of it hold; a credits picture; a trace of `tracedBmp` (a file that is there); a viewpoint
// table kept from an earlier read. `texture` is put on the object, its surface and the feature.
inline void AddEveryRecord(DesignDocument* d, TextureEntry* texture, const std::string& tracedBmp)
{
    DesignObject* group = static_cast<DesignObject*>(d->world->NewObject());
    group->Init(d->world);
    group->MakeGroup();
    group->SetAnchorUrl("http://example.invalid/group");
    group->SetData("gd", 2);
    DesignObject* a = Box(d, 300, 16);
    DesignObject* b = Box(d, 316, 16);
    LightList* lights = LightList::Create();
    for (int i = 0; i < 2; ++i) {
        Light* light = new Light();
        light->SetDirection(int16_t(10 * i), 200, 30);
        light->SetGray(uint16_t(0x4000 + i));
        light->SetEnabled(int16_t(i));
        lights->Append(light);
    }
    a->SetLights(lights);
    SlicePlane* slice = a->NewSlice();
    slice->Init(0, 0, F(1), F(-12));
    a->ApplySlice(slice);
    a->SetName("sliced", 6);
    a->SetData("od", 2);
    a->SetAnchorUrl("http://example.invalid/object");
    Label(a->GetAttributes(), "object label");
    a->SetTexture(texture, 0);
    a->SetTexture(texture, 2);
    a->SetShading(3, 0);
    Surface* s = a->GetSurface(0);
    ASSERT_NE(s, nullptr);
    s->SetColor({0x1100, 0x2200, 0x3300}, 0xFF00, 0);
    s->SetColor({0x4400, 0x5500, 0x6600}, 0x8000, 2);
    s->SetShading(2, 0);
    s->SetShading(5, 2);
    s->SetTexture(texture, 0);
    s->SetTexture(texture, 2);
    s->SetAnchorUrl("http://example.invalid/surface");
    Label(s->GetAttributes(), "surface label");
    s->textureOffsetX = 7;
    DynArray* tri = DynArray::Create(0, int32_t(sizeof(FixedPoint2)), 4);
    for (FixedPoint2 p : {FixedPoint2{0, 0}, FixedPoint2{F(3), F(5)}, FixedPoint2{F(6), 0}})
        tri->Append(&p);
    SurfaceFeature* f = s->NewFeature();
    f->Init();
    f->MakePolygon(tri, F(2), F(2));
    tri->Destroy();
    f->SetName("window", 6);
    f->SetData("fd", 2);
    f->SetTexture(texture);
    f->SetAnchorUrl("http://example.invalid/feature");
    Label(f->attributes, "feature label");
    s->AddFeature(f, 2);
    group->AddChild(a);
    group->AddChild(b);
    a->ConnectSurfaces(2, b, 3);
    d->world->root->AddChild(group);
    group->SetLayer(d->LayerAt(0), 1);

    K_Offscreen* picture = new K_Offscreen;
    const RECT size = {0, 0, 6, 4};
    ASSERT_EQ(picture->Init(&size, 8, nullptr, 0, 0), 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            picture->SetPixel(x, y, RGB16{uint16_t(x * 0x2800), uint16_t(y * 0x3C00), 0x5A00});
    if (d->creditsPicture)
        d->creditsPicture->Dispose();
    d->creditsPicture = picture;

    TraceRecord* record = d->NewTraceRecord();
    ASSERT_NE(record, nullptr);
    record->traceFile = new File(kFileNamed, 0, 0, nullptr, nullptr);
    record->traceFile->InitFromPath(tracedBmp.c_str());
    record->placementValues[0] = F(2);
    record->traceGroup->SetTranslation(F(40), F(50), 0);
    d->AttachTraceObject(record);
    d->traceRecords.push_back(record);

    // Two viewpoints: a count, then each a name, a position and a turn.
    std::vector<uint8_t> viewpoints = {0, 2};
    for (const char* name : {"door", "hall"}) {
        viewpoints.push_back(uint8_t(std::strlen(name)));
        viewpoints.insert(viewpoints.end(), name, name + std::strlen(name));
        if ((std::strlen(name) + 1) & 1)
            viewpoints.push_back(0);
        viewpoints.insert(viewpoints.end(), 24, uint8_t(1));
    }
    d->keptChunks.push_back({MakeTag("VWPT"), viewpoints});
}

} // namespace everyrecord
