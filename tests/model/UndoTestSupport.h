// A small design model for the undo tests, and its saved form: the object chunks of the whole
// tree plus the editing state that files do not keep (flags and hidden words; selection marks are
// not model state: undo selects what it brings back).
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "DesignTestWorld.h"
#include "ModelTestSupport.h"
#include "model/DesignObject.h"
#include "model/ChangeGroup.h"
#include "model/DesignSurface.h"
#include "model/PtrAt.h"
#include "model/Surface.h"
#include "model/SurfaceFeature.h"
#include "model/TextureEntry.h"
#include "platform/ChunkStream.h"

using Bytes = std::vector<uint8_t>;

// Two layers, the first current.
struct UndoWorld : DesignLayersWorld {
    UndoWorld() : DesignLayersWorld({"Walls", "Props"}, 0) {}
};

// Two texture entries that saved models name by index 0 and 1, through the texture hooks, for
// as long as the value lives.
struct UndoTextures {
    inline static TextureEntry entries[2];
    UndoTextures()
    {
        TextureIndexForEntryHook = IndexFor;
        TextureEntryForIndexHook = EntryFor;
    }
    ~UndoTextures()
    {
        TextureIndexForEntryHook = nullptr;
        TextureEntryForIndexHook = nullptr;
    }
    UndoTextures(const UndoTextures&) = delete;
    UndoTextures& operator=(const UndoTextures&) = delete;

    static int32_t IndexFor(TextureEntry* e)
    {
        for (int32_t i = 0; i < 2; i++)
            if (e == &entries[i])
                return i;
        return -1;
    }
    static TextureEntry* EntryFor(int32_t i) { return i >= 0 && i < 2 ? &entries[i] : nullptr; }
};

inline void AppendWord(Bytes& out, int32_t v)
{
    for (int i = 0; i < 4; i++)
        out.push_back(uint8_t(uint32_t(v) >> (24 - 8 * i)));
}

inline void AppendEditState(Bytes& out, const ModelObject* o)
{
    if (const auto* d = dynamic_cast<const DesignObject*>(o)) {
        AppendWord(out, d->flags);
    }
    AppendWord(out, o->hidden);
    for (int32_t f = 0; o->surfaces != nullptr && f < o->surfaces->GetCount(); f++) {
        const Surface* s = PtrAt<Surface>(o->surfaces, f);
        for (int side = 0; s != nullptr && side < 3; side++)
            for (int32_t k = 0; k < s->CountFeatures(side); k++) {
                const SurfaceFeature* sf = s->GetFeature(side, k);
                AppendWord(out, sf->hidden3D);
                if (const auto* df = dynamic_cast<const DesignFeature*>(sf))
                    AppendWord(out, df->editFlags);
            }
    }
    for (int32_t i = 0; i < o->CountMembers(); i++)
        AppendEditState(out, o->GetMember(i));
}

// The whole model as the object chunk format writes it, then the editing state.
inline Bytes SaveModel(ModelObject* root)
{
    ChunkStream s(1);
    s.BeginChunk(int32_t(0x524F4F54)); // 'ROOT'
    EXPECT_EQ(root->TransferRoot(&s), 0);
    s.EndChunk();
    int32_t size = 0;
    s.GetSize(&size);
    Bytes out(static_cast<size_t>(size));
    if (size > 0) {
        DynArray* buffer = s.GetBuffer();
        std::memcpy(out.data(), buffer->Lock(), size_t(size));
        buffer->Unlock();
    }
    AppendEditState(out, root);
    return out;
}

// Where two saved models part, for failure messages.
inline std::string FirstDifference(const Bytes& a, const Bytes& b)
{
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        i++;
    if (i == a.size() && i == b.size())
        return "same";
    char text[256];
    size_t from = i >= 24 ? i - 24 : 0;
    std::string near;
    for (const Bytes* x : {&a, &b}) {
        for (size_t k = from; k < i + 8 && k < x->size(); k++) {
            char t[8];
            std::snprintf(t, sizeof t, "%02X", (*x)[k]);
            near += t;
        }
        near += " / ";
    }
    std::snprintf(
        text, sizeof text, "sizes %zu/%zu, first difference at %zu: ", a.size(), b.size(), i);
    return text + near;
}

#define EXPECT_SAME_MODEL(a, b, what)                                                              \
    EXPECT_TRUE((a) == (b)) << (what) << ": " << FirstDifference(a, b)

// Edit > Undo on the current group: inverted and applied (the same again redoes it).
inline void UndoCurrent()
{
    ChangeGroup* g = Undo_CurrentGroup();
    ASSERT_NE(g, nullptr);
    g->Invert();
    g->Apply();
}

// The current group undone, redone and undone again: the model saved by `save` is `before`,
// `after`, then `before` again.
template <class Save>
void ExpectUndoRedoUndo(Save save, const Bytes& before, const Bytes& after)
{
    UndoCurrent();
    EXPECT_SAME_MODEL(save(), before, "undo");
    UndoCurrent();
    EXPECT_SAME_MODEL(save(), after, "redo");
    UndoCurrent();
    EXPECT_SAME_MODEL(save(), before, "second undo");
}

// The group's first record.
inline ChangeRecord* FirstCopy(ChangeGroup* g) { return PtrAt<ChangeRecord>(g->GetList(0), 0); }
