// A design document's world for the model tests: named layers, one of them current, and builders
// for the objects the tests place in it.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>

#include "ModelTestSupport.h"
#include "model/DesignObject.h"
#include "model/Layer.h"

struct DesignLayersWorld {
    DesignWorld* world = new DesignWorld();
    std::unique_ptr<Layer[]> layers;

    // `unrendered`, where not -1, is a layer that is not drawn.
    DesignLayersWorld(
        std::initializer_list<const char*> names, int32_t current, int unrendered = -1)
        : layers(new Layer[names.size()])
    {
        world->layers.layers = DynArray::Create(0, int32_t(sizeof(Layer*)), 4);
        int i = 0;
        for (const char* name : names) {
            layers[i].SetName(name);
            layers[i].SetNumber(uint16_t(i));
            Layer* p = &layers[i];
            world->layers.layers->Append(&p);
            ++i;
        }
        if (unrendered >= 0)
            layers[unrendered].SetFlag(kLayerRendered, 0);
        world->layers.current = current;
        world->Attach(nullptr);
    }
    ~DesignLayersWorld()
    {
        DynArray* list = world->layers.layers;
        world->Release();
        list->Destroy();
    }
    DesignLayersWorld(const DesignLayersWorld&) = delete;
    DesignLayersWorld& operator=(const DesignLayersWorld&) = delete;

    DesignObject* Root() const { return static_cast<DesignObject*>(world->root); }
    // A new object on the first layer, not yet in the tree.
    DesignObject* New() const
    {
        auto* o = static_cast<DesignObject*>(world->NewObject());
        o->Init(world);
        o->SetLayer(&layers[0], 0);
        return o;
    }
    DesignObject* Box(double x, double y, double z, double size, double height) const
    {
        DesignObject* o = New();
        DynArray* outline = OutlineList({{0, 0}, {0, size}, {size, size}, {size, 0}});
        o->MakeExtrusion(3, 1, outline, 0, F(height));
        outline->Destroy();
        o->SetTranslation(F(x), F(y), F(z));
        return o;
    }
    DesignObject* Group() const
    {
        DesignObject* g = New();
        g->MakeGroup();
        return g;
    }
};
