// Cutting a convex opening out of a convex face: a slab decomposition along the sweep
// coordinate, bottom part, one side part per opening edge, top part.
#include "game/BrushBuilder.h"

namespace {

struct CutState {
    BrushBuilder* builder;
    PolygonRecord* face;
    const DynArray* faceIds;
    const DynArray* holeIds;
    int32_t nF;
    int32_t nH;
    int32_t axis;
    Point3d level;

    int16_t F(int32_t i) const
    {
        int16_t id = 0;
        faceIds->GetItem(i, &id);
        return id;
    }
    int16_t H(int32_t i) const
    {
        int16_t id = 0;
        holeIds->GetItem(i, &id);
        return id;
    }
    Point3d FP(int32_t i) const { return builder->PointById(F(i)); }
    Point3d HP(int32_t i) const { return builder->PointById(H(i)); }
    int32_t FwdF(int32_t i) const { return StepIndex(-axis, i, nF); }
    int32_t BwdF(int32_t i) const { return StepIndex(axis, i, nF); }
    int32_t FwdH(int32_t i) const { return StepIndex(-axis, i, nH); }
    // Sign of the face point against the current level, flipped for the upper half so that
    // "beyond" is below in the lower half and above in the upper half.
    int Beyond(int32_t i, int sense) const { return CompareLevels(axis, FP(i), level) == sense; }
    bool Level(int32_t i) const { return CompareLevels(axis, FP(i), level) == 0; }

    int16_t Crossing(int32_t a, int32_t b)
    {
        return builder->AddPoint(LevelCrossing(axis, FP(a), FP(b), level));
    }

    DynArray* NewSub() { return BrushBuilder::NewIdList(); }
    static void Put(DynArray* sub, int16_t id) { sub->Append(&id); }

    void Finish(DynArray* sub)
    {
        builder->CleanPolygon(sub, kSideTolerance);
        if (sub->GetCount() > 2 && builder->HasClockwiseCorner(sub)) {
            PolygonRecord child = *face;
            child.ids = sub;
            child.children = nullptr;
            if (face->children->Append(&child) >= 0)
                return;
        }
        sub->Destroy();
    }

    // The bottom (sense -1) or top (sense 1) part; f is on the first face point level with or
    // beyond the opening's extreme level. Returns U.
    int16_t EndPart(int32_t& f, int32_t stop, int sense)
    {
        DynArray* sub = NewSub();
        int16_t u;
        int32_t g;
        if (Level(f)) {
            u = F(f);
            Put(sub, u);
            g = BwdF(f);
            f = FwdF(f);
        } else {
            g = BwdF(f);
            u = Crossing(f, g);
            Put(sub, u);
        }
        int32_t appended = 0;
        while (Beyond(g, sense) && g != stop && appended < nF) {
            Put(sub, F(g));
            appended++;
            g = BwdF(g);
        }
        if (Level(g) || appended == 0)
            Put(sub, F(g));
        else
            Put(sub, Crossing(FwdF(g), g));
        if (axis > 0)
            sub->Reverse();
        Finish(sub);
        return u;
    }

    // The side parts from opening index h to the other extreme.
    void SideParts(int32_t& f, int32_t& h, int32_t hEnd, int32_t stop, int16_t u, int sense)
    {
        while (h != hEnd) {
            DynArray* sub = NewSub();
            Put(sub, H(FwdH(h)));
            Put(sub, H(h));
            h = FwdH(h);
            level = HP(h);
            Put(sub, u);
            // Bounded: each step moves f one place forward and ends at the stop index.
            int32_t moves = 0;
            while (Beyond(f, sense) && f != stop && moves < nF) {
                Put(sub, F(f));
                f = FwdF(f);
                moves++;
            }
            if (Level(f)) {
                u = F(f);
                Put(sub, u);
                if (f != stop)
                    f = FwdF(f);
            } else {
                u = Crossing(f, BwdF(f));
                Put(sub, u);
            }
            if (axis < 0)
                sub->Reverse();
            Finish(sub);
        }
    }
};

} // namespace

void BrushBuilder::CutOpening(PolygonRecord* face, const DynArray* opening)
{
    if (!face->ids || !HasClockwiseCorner(face->ids) || !HasClockwiseCorner(opening))
        return;
    face->children = DynArray::Create(0, int32_t(sizeof(PolygonRecord)), 4);
    if (!face->children)
        return;
    CutState s{
        this, face, face->ids, opening, face->ids->GetCount(), opening->GetCount(), axis, {}};

    int32_t fb = 0, ft = 0, hb = 0, ht = 0;
    for (int32_t i = 1; i < s.nF; i++) {
        if (CompareLevels(axis, s.FP(i), s.FP(fb)) < 0)
            fb = i;
        if (CompareLevels(axis, s.FP(i), s.FP(ft)) > 0)
            ft = i;
    }
    for (int32_t i = 1; i < s.nH; i++) {
        if (CompareLevels(axis, s.HP(i), s.HP(hb)) < 0)
            hb = i;
        if (CompareLevels(axis, s.HP(i), s.HP(ht)) > 0)
            ht = i;
    }

    // Lower half.
    int32_t f = fb;
    for (int32_t moves = 0; moves < s.nF && CompareLevels(axis, s.FP(s.FwdF(f)), s.FP(f)) == 0;
         moves++)
        f = s.FwdF(f);
    s.level = s.HP(hb);
    int32_t h = hb;
    for (int32_t moves = 0; moves < s.nF && s.Beyond(f, -1) && f != ft; moves++)
        f = s.FwdF(f);
    int16_t u = s.EndPart(f, ft, -1);
    s.SideParts(f, h, ht, ft, u, -1);

    // Upper half.
    f = ft;
    h = ht;
    for (int32_t moves = 0; moves < s.nF && CompareLevels(axis, s.FP(s.FwdF(f)), s.FP(f)) == 0;
         moves++)
        f = s.FwdF(f);
    s.level = s.HP(ht);
    for (int32_t moves = 0; moves < s.nF && s.Beyond(f, 1) && f != fb; moves++)
        f = s.FwdF(f);
    u = s.EndPart(f, fb, 1);
    s.SideParts(f, h, hb, fb, u, 1);

    face->ids->Destroy();
    face->ids = nullptr;
}
