// A view pane as far as its rulers see it, for the ruler tests.
#pragma once
#include "framework/Ruler.h"
#include "platform/DynArray.h"

#include <utility>
#include <vector>

// A view pane as far as its rulers see it: it owns the guides and rebuilds its rulers' guide
// references whenever a marker changes, as the view panes do.
struct RulerView : RulerOwner {
    DynArray* guides = DynArray::Create(0, int32_t(sizeof(RulerMarker*)), 4);
    std::vector<Ruler*> rulers;
    std::vector<std::pair<int32_t, RulerMarker*>> changed;
    std::vector<std::pair<int, int>> scrolls;
    std::vector<RulerLine> lineStyles;
    int kind = 0;
    int viewOrientation = 1;
    RGB16 guideColour{0x1200, 0x3400, 0x5600};

    ~RulerView() override
    {
        for (int32_t i = 0; i < guides->GetCount(); i++) {
            RulerMarker* m = nullptr;
            guides->GetItem(i, &m);
            delete m;
        }
        guides->Destroy();
    }
    int OwnerKind() override { return kind; }
    int ViewOrientation() override { return viewOrientation; }
    DynArray* GuideList() override { return guides; }
    RGB16 GuideColor() override { return guideColour; }
    void ScrollCanvas(int x, int y) override { scrolls.emplace_back(x, y); }
    void DrawRulerLine(int, int, RulerLine style) override { lineStyles.push_back(style); }
    void RulerMarkerChanged(int32_t k, RulerMarker* m) override
    {
        changed.emplace_back(k, m);
        for (Ruler* r : rulers) {
            r->ClearGuides();
            for (int32_t i = 0; i < guides->GetCount(); i++) {
                RulerMarker* g = nullptr;
                guides->GetItem(i, &g);
                if (g->axis == r->GetAxis())
                    r->AddGuide(g);
            }
            r->ComputeTicks();
        }
    }
    RulerMarker* Guide(int32_t i) const
    {
        RulerMarker* m = nullptr;
        guides->GetItem(i, &m);
        return m;
    }
};

