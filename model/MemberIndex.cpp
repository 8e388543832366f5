/*
 * Finds an object's members by bounds through a grid of several cell sizes. Place copies a
 * member's bounds into its Entry and files the entry by level, by cell and, for non-solids, in
 * others_; Unplace finds the cells again from that copy. Near collects entries from these lists
 * and sorts them by order, the key that Insert, Moved and Renumber keep in step with the owner's
 * list. The lists point into entries_, whose elements stay in place on a rehash. NearMembers
 * builds the index on demand, and until then the hooks do nothing.
 */
#include "model/MemberIndex.h"

#include <algorithm>

#include "model/ModelObject.h"
#include "platform/DynArray.h"

int32_t MemberIndexThreshold = 32;

namespace {

// Room between the order keys of neighbours, so that a member put back into the middle of the
// list usually finds a key between its new neighbours without renumbering the others.
constexpr int64_t kGap = int64_t(1) << 20;

// Cells of level L are 16 << 2L units wide: an object goes on the first level whose cells are
// wider than it is, so it lies in at most two cells along each axis.
int Shift(int level) { return 4 + 2 * level; }

// The offset makes the coordinate non-negative before the shift: -32768 falls in cell 0, and 100
// on level 0 in cell 32868 >> 4 = 2054.
int32_t CellOf(int16_t v, int level) { return (int32_t(v) + 32768) >> Shift(level); }

// The level takes the low 3 bits and each axis 16 bits above them. Cell numbers reach at most
// 4095, on level 0, so the fields cannot overlap.
uint64_t Key(int level, int32_t x, int32_t y, int32_t z)
{
    return uint64_t(level) | uint64_t(uint32_t(x)) << 3 | uint64_t(uint32_t(y)) << 19
        | uint64_t(uint32_t(z)) << 35;
}

bool Meet(const int16_t* a, const int16_t* b)
{
    for (int i = 0; i < 3; i++)
        if (a[i + 3] < b[i] || b[i + 3] < a[i])
            return false;
    return true;
}

// A flat box, with equal edges on an axis, still holds points.
bool HoldsNoPoint(const int16_t* b) { return b[0] > b[3] || b[1] > b[4] || b[2] > b[5]; }

// The longest side decides: 15 units stay on level 0 with its cells of 16, while 16 units go to
// level 1 with cells of 64. The last level's cells are 65536 wide, more than any 16-bit extent.
int LevelOf(const int16_t* b)
{
    int32_t extent = 0;
    for (int a = 0; a < 3; a++)
        extent = std::max(extent, int32_t(b[a + 3]) - b[a]);
    int level = 0;
    while (level < MemberIndex::kLevels - 1 && extent >= (int32_t(1) << Shift(level)))
        level++;
    return level;
}

bool IsSolidKind(uint16_t kind) { return kind == kKindExtrusion || kind == kKindPolyhedron; }

} // namespace

MemberIndex::MemberIndex(const ModelObject* owner)
{
    const int32_t n = owner->CountMembers();
    entries_.reserve(size_t(n));
    for (int32_t i = 0; i < n; i++)
        if (ModelObject* m = owner->GetMember(i))
            Insert(m);
}

template <typename Fn>
void MemberIndex::ForCells(const Entry* e, Fn fn) const
{
    // Works from the entry's own copy of the bounds. On level 0 a side from 10 to 20 covers cells
    // 2048 and 2049, so a member lies in eight cells at most.
    const int level = e->level;
    for (int32_t x = CellOf(e->bounds[0], level); x <= CellOf(e->bounds[3], level); x++)
        for (int32_t y = CellOf(e->bounds[1], level); y <= CellOf(e->bounds[4], level); y++)
            for (int32_t z = CellOf(e->bounds[2], level); z <= CellOf(e->bounds[5], level); z++)
                fn(Key(level, x, y, z));
}

void MemberIndex::Place(Entry* e)
{
    const ModelObject* o = e->object;
    std::copy(o->worldBounds, o->worldBounds + 6, e->bounds);
    e->nonSolid = !IsSolidKind(o->kind);
    if (e->nonSolid) {
        e->otherSlot = others_.size();
        others_.push_back(e);
    }
    e->level = -1;
    // Such a member is in no cell, but if it is non-solid others_ already has it, so a search with
    // nonSolids still returns it.
    if (HoldsNoPoint(e->bounds))
        return;
    const int level = LevelOf(e->bounds);
    e->level = level;
    e->levelSlot = levels_[level].size();
    levels_[level].push_back(e);
    ForCells(e, [&](uint64_t key) { cells_[key].push_back(e); });
}

void MemberIndex::Unplace(Entry* e)
{
    if (e->nonSolid) {
        // The last entry fills the hole and learns its new slot, which avoids a search. When e is
        // itself the last, the assignments change nothing.
        Entry* last = others_.back();
        others_[e->otherSlot] = last;
        last->otherSlot = e->otherSlot;
        others_.pop_back();
    }
    if (e->level < 0)
        return;
    std::vector<Entry*>& list = levels_[e->level];
    Entry* last = list.back();
    list[e->levelSlot] = last;
    last->levelSlot = e->levelSlot;
    list.pop_back();
    // Needs the level and bounds that Place used, so the level is reset only afterwards.
    ForCells(e, [&](uint64_t key) {
        auto it = cells_.find(key);
        if (it == cells_.end())
            return;
        std::vector<Entry*>& cell = it->second;
        auto at = std::find(cell.begin(), cell.end(), e);
        if (at != cell.end()) {
            *at = cell.back();
            cell.pop_back();
        }
        // Dropping empty cells keeps the map from growing as members move about.
        if (cell.empty())
            cells_.erase(it);
    });
    e->level = -1;
}

void MemberIndex::Insert(ModelObject* member)
{
    if (member == nullptr)
        return;
    auto [it, fresh] = entries_.try_emplace(member);
    // A member listed twice keeps its first place.
    if (!fresh)
        return;
    Entry* e = &it->second;
    e->object = member;
    last_ += kGap;
    e->order = last_;
    Place(e);
}

void MemberIndex::Remove(ModelObject* member)
{
    auto it = entries_.find(member);
    if (it == entries_.end())
        return;
    // Must precede the erase, since the lists hold pointers to this entry.
    Unplace(&it->second);
    entries_.erase(it);
}

void MemberIndex::Update(ModelObject* member)
{
    auto it = entries_.find(member);
    if (it == entries_.end())
        return;
    Entry* e = &it->second;
    const int16_t* now = member->worldBounds;
    if (e->nonSolid != !IsSolidKind(member->kind) || e->level < 0 || HoldsNoPoint(now)
        || LevelOf(now) != e->level) {
        // Unplace still sees the old bounds in the entry; Place then copies the new ones.
        Unplace(e);
        Place(e);
        return;
    }
    // A small move usually keeps the cells: only the bounds change.
    for (int a = 0; a < 6; a++)
        if (CellOf(now[a], e->level) != CellOf(e->bounds[a], e->level)) {
            Unplace(e);
            Place(e);
            return;
        }
    // Near tests against this copy, so it must follow even a small move: on level 0, 33 to 40
    // becoming 34 to 41 stays in cell 2050.
    std::copy(now, now + 6, e->bounds);
}

void MemberIndex::Renumber(const ModelObject* owner)
{
    int64_t order = 0;
    for (int32_t i = 0; i < owner->CountMembers(); i++) {
        auto it = entries_.find(owner->GetMember(i));
        if (it != entries_.end() && it->second.object == owner->GetMember(i)) {
            order += kGap;
            it->second.order = order;
        }
    }
    // The next Insert must sort after every renumbered member.
    last_ = order;
}

void MemberIndex::Moved(const ModelObject* owner, ModelObject* member, int32_t place)
{
    auto it = entries_.find(member);
    if (it == entries_.end())
        return;
    const int32_t n = owner->CountMembers();
    // Fails for a place outside the list and for a member without an entry.
    auto orderAt = [&](int32_t i, int64_t* order) {
        auto at = i >= 0 && i < n ? entries_.find(owner->GetMember(i)) : entries_.end();
        if (at == entries_.end())
            return false;
        *order = at->second.order;
        return true;
    };
    int64_t before = 0, after = 0;
    const bool hasBefore = orderAt(place - 1, &before), hasAfter = orderAt(place + 1, &after);
    // With no known neighbour after it, the member takes a fresh key past all others.
    if (!hasAfter) {
        last_ += kGap;
        it->second.order = last_;
    } else if (!hasBefore && place == 0) {
        // Keys may become zero or negative at the front; only their order counts.
        it->second.order = after - kGap;
    } else if (hasBefore && after - before >= 2) {
        // A difference of 2 or more leaves a key strictly between. Neighbours at 1048576 and
        // 2097152 give 1572864; the gap halves each time, so 20 moves into the same narrowing gap
        // fit before a renumbering.
        it->second.order = before + (after - before) / 2;
    } else {
        // Reads the owner's list, which must already show the member at its new place.
        Renumber(owner);
    }
}

void MemberIndex::Near(const int16_t bounds[6], bool nonSolids, std::vector<ModelObject*>* out) const
{
    // An entry whose seen equals the stamp was already taken in this search. When the counter
    // wraps to 0, the value of a fresh entry, all marks are cleared and counting restarts at 1.
    // These writes happen in a const method, so two searches of one index must not overlap.
    if (++stamp_ == 0) {
        for (const auto& [object, e] : entries_)
            e.seen = 0;
        stamp_ = 1;
    }
    std::vector<const Entry*> found;
    auto take = [&](const Entry* e) {
        if (e->seen != stamp_) {
            e->seen = stamp_;
            found.push_back(e);
        }
    };
    if (!HoldsNoPoint(bounds))
        for (int level = 0; level < kLevels; level++) {
            const std::vector<Entry*>& list = levels_[level];
            if (list.empty())
                continue;
            int32_t lo[3], hi[3];
            // 64 bits, because a search of the whole space covers 4096 cells per axis on level 0,
            // 2^36 in all.
            int64_t cells = 1;
            for (int a = 0; a < 3; a++) {
                lo[a] = CellOf(bounds[a], level);
                hi[a] = CellOf(bounds[a + 3], level);
                cells *= int64_t(hi[a]) - lo[a] + 1;
            }
            // A search wider than the level has members looks at the members instead.
            if (cells >= int64_t(list.size())) {
                // A search from 0 to 100 on each axis spans 7 cells per axis on level 0, 343 in
                // all; with 343 members or fewer there, the list is walked.
                for (const Entry* e : list)
                    if (Meet(e->bounds, bounds))
                        take(e);
                continue;
            }
            for (int32_t x = lo[0]; x <= hi[0]; x++)
                for (int32_t y = lo[1]; y <= hi[1]; y++)
                    for (int32_t z = lo[2]; z <= hi[2]; z++) {
                        auto it = cells_.find(Key(level, x, y, z));
                        if (it == cells_.end())
                            continue;
                        // Sharing a cell does not mean the bounds meet, so each entry is still
                        // tested.
                        for (const Entry* e : it->second)
                            if (Meet(e->bounds, bounds))
                                take(e);
                    }
        }
    if (nonSolids)
        for (const Entry* e : others_)
            take(e);
    // Cells, levels and the slot swaps of Unplace all disturb the order of the list; the keys
    // restore it.
    std::sort(found.begin(), found.end(),
        [](const Entry* a, const Entry* b) { return a->order < b->order; });
    for (const Entry* e : found)
        out->push_back(e->object);
}

void NearMembers(
    ModelObject* owner, const int16_t bounds[6], bool nonSolids, std::vector<ModelObject*>* out)
{
    if (owner == nullptr)
        return;
    if (owner->memberIndex == nullptr) {
        const int32_t n = owner->CountMembers();
        // Nothing is filtered here, so callers cannot take a returned member as meeting the
        // bounds.
        if (n < MemberIndexThreshold) {
            for (int32_t i = 0; i < n; i++)
                if (ModelObject* m = owner->GetMember(i))
                    out->push_back(m);
            return;
        }
        // The threshold matters only for building: an index once made stays in use when the list
        // shrinks below it.
        owner->memberIndex = new MemberIndex(owner);
    }
    owner->memberIndex->Near(bounds, nonSolids, out);
}

void MemberIndexBoundsChanged(ModelObject* object)
{
    // Update reads worldBounds and kind from the object, so both must be final before this call.
    if (object != nullptr && object->parent != nullptr && object->parent->memberIndex != nullptr)
        object->parent->memberIndex->Update(object);
}

void MemberIndexAdded(ModelObject* owner, ModelObject* member)
{
    if (owner != nullptr && owner->memberIndex != nullptr)
        owner->memberIndex->Insert(member);
}

void MemberIndexRemoved(ModelObject* owner, ModelObject* member)
{
    // Remove works from the pointer and the entry alone, whatever the member's bounds are by now.
    if (owner != nullptr && owner->memberIndex != nullptr)
        owner->memberIndex->Remove(member);
}

void MemberIndexMoved(ModelObject* owner, ModelObject* member, int32_t place)
{
    if (owner != nullptr && owner->memberIndex != nullptr)
        owner->memberIndex->Moved(owner, member, place);
}
