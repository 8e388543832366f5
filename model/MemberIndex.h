// The members of one object found by their world bounds, so that the room and contact searches
// of a large space look only at the members near an object instead of at every member. The
// owner builds it when a search first needs it and keeps it in step with its member list and
// with its members' bounds and kinds from then on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

class ModelObject;

class MemberIndex {
public:
    // The index of the owner's present member list.
    explicit MemberIndex(const ModelObject* owner);
    MemberIndex(const MemberIndex&) = delete;
    MemberIndex& operator=(const MemberIndex&) = delete;

    // A member appended to the end of the list.
    void Insert(ModelObject* member);
    void Remove(ModelObject* member);
    // A member's bounds or kind changed.
    void Update(ModelObject* member);
    // A member now stands at `place` of the owner's list, the others keeping their order.
    void Moved(const ModelObject* owner, ModelObject* member, int32_t place);

    // Appends the members whose bounds meet `bounds` (edges included) and, with `nonSolids`,
    // every member that is not an extruded outline or polyhedron, in the order of the list.
    void Near(const int16_t bounds[6], bool nonSolids, std::vector<ModelObject*>* out) const;

    int32_t Count() const { return int32_t(entries_.size()); }

    // Levels of cells, each four times as wide as the one before.
    static constexpr int kLevels = 7;

private:
    struct Entry {
        ModelObject* object = nullptr;
        int64_t order = 0;
        int16_t bounds[6] = {0, 0, 0, 0, 0, 0};
        int level = -1; // -1: bounds that hold no point (an empty group), in no cell
        bool nonSolid = false;
        size_t levelSlot = 0;
        size_t otherSlot = 0;
        mutable uint32_t seen = 0;
    };
    void Place(Entry* e);
    void Unplace(Entry* e);
    void Renumber(const ModelObject* owner);
    template <typename Fn>
    void ForCells(const Entry* e, Fn fn) const;

    std::unordered_map<const ModelObject*, Entry> entries_;
    std::unordered_map<uint64_t, std::vector<Entry*>> cells_;
    std::vector<Entry*> levels_[kLevels];
    std::vector<Entry*> others_;
    int64_t last_ = 0;
    mutable uint32_t stamp_ = 0;
};

// Spaces with at least this many members search through an index; smaller ones look at every
// member. Tests lower it to 0 to check the index on small spaces.
extern int32_t MemberIndexThreshold;

// The members of `owner` that a search for `bounds` must look at, in the order of the list:
// those whose bounds meet `bounds` and, with `nonSolids`, every member that is not an extruded
// outline or polyhedron; or every member, when the space is small.
void NearMembers(ModelObject* owner, const int16_t bounds[6], bool nonSolids,
    std::vector<ModelObject*>* out);

// Hooks of the model's own edits: the object's bounds or kind changed; it joined the end of its
// owner's list; it left it; it was moved to `place` of the list.
void MemberIndexBoundsChanged(ModelObject* object);
void MemberIndexAdded(ModelObject* owner, ModelObject* member);
void MemberIndexRemoved(ModelObject* owner, ModelObject* member);
void MemberIndexMoved(ModelObject* owner, ModelObject* member, int32_t place);
