/*
 * Keeps textures as plain pointers in an ordered vector; the list finds, sorts and drops entries,
 * but an entry ends only through its own Destroy, once its references are used up.
 */
#include "model/TextureStore.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "model/TextureEntry.h"

TextureEntry* TextureList::FindByName(const char* name) const
{
    for (TextureEntry* e : entries_)
        if (std::strncmp(e->name, name, sizeof e->name) == 0)
            return e;
    return nullptr;
}

void TextureList::Remove(TextureEntry* entry)
{
    auto it = std::find(entries_.begin(), entries_.end(), entry);
    if (it != entries_.end())
        entries_.erase(it);
}

void TextureList::DeleteAll(int dropReference)
{
    // Works on a copy, since destroying an entry may take it out of entries_ meanwhile.
    const std::vector<TextureEntry*> copy = entries_;
    for (TextureEntry* e : copy) {
        if (dropReference == 1)
            --e->referenceCount;
        if (e->referenceCount < 1)
            e->Destroy();
    }
}

void TextureList::Init()
{
    entries_.clear();
    owner = nullptr;
}

void TextureList::Destroy()
{
    std::vector<TextureEntry*>().swap(entries_);
}

namespace {
TextureList* g_globalTextures = nullptr;
}

TextureList* GlobalTextureList() { return g_globalTextures; }
void SetGlobalTextureList(TextureList* list) { g_globalTextures = list; }

void TextureList::Sort()
{
    // Compares the whole fixed-size name field byte by byte, so capitals sort before small
    // letters.
    std::stable_sort(entries_.begin(), entries_.end(), [](TextureEntry* a, TextureEntry* b) {
        return std::memcmp(a->name, b->name, sizeof a->name) < 0;
    });
}
