// The anchor URL of a design view's selection: the "Anchor URL" box and the one undoable step that
// gives the selected objects (and the members of selected groups that followed the group's
// anchor) the typed anchor.
#include "editors/dialogs/AnchorDialog.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "editors/DesignCanvas.h"
#include "editors/DesignEditing.h"
#include "framework/Dialogs.h"
#include "model/AttributeList.h"
#include "model/ChangeGroup.h"
#include "model/DesignObject.h"
#include "model/ObjectChange.h"
#include "platform/DynArray.h"

namespace {

// An object's anchor as text; empty when it has none.
std::string AnchorText(DesignObject* object)
{
    DynArray* anchor = object->HasAnchor() ? object->GetAnchor() : nullptr;
    if (anchor == nullptr || anchor->GetCount() <= 0)
        return std::string();
    return std::string(static_cast<const char*>(anchor->ItemPtr(0)), size_t(anchor->GetCount()));
}

// The anchor change of one selected object. The first apply sets the anchor (through the group's
// members for a group) and keeps every changed object's attribute list as it was; each later
// apply swaps the kept lists with the objects' own, so undo gives back the very records and redo
// the new ones.
class AnchorChange : public ObjectChange {
public:
    void Destroy() override
    {
        for (auto& kept : kept_)
            delete kept.second;
        kept_.clear();
        ObjectChange::Destroy();
    }
    int Apply() override
    {
        if (target == nullptr)
            return 0;
        if (!applied_) {
            applied_ = true;
            SetAnchors(target);
            return 0;
        }
        for (auto& kept : kept_)
            std::swap(kept.first->attributes, kept.second);
        return 0;
    }
    // The anchor says nothing about rooms or links.
    int AfterApply() override { return 0; }
    ChangeRecord* Clone() const override
    {
        auto* r = new AnchorChange();
        r->Init();
        CopyObjectFieldsTo(r, true);
        r->text = text;
        return r;
    }

    std::string text;

private:
    void Keep(DesignObject* object)
    {
        for (const auto& kept : kept_)
            if (kept.first == object)
                return;
        auto* copy = new AttributeList(*object->attributes);
        kept_.emplace_back(object, copy);
    }
    void SetOne(DesignObject* object)
    {
        if (object->attributes == nullptr)
            return;
        Keep(object);
        object->SetAnchorUrl(text.c_str());
    }
    // Members with no anchor, an empty one or the group's previous one follow the group; those
    // with an anchor of their own keep it, and their members are looked at all the same.
    void SetAnchorRecursive(DesignObject* object, const std::string& previous)
    {
        const std::string own = AnchorText(object);
        if (own.empty() || own == previous)
            SetOne(object);
        for (int32_t i = 0; i < object->CountMembers(); i++)
            if (auto* member = dynamic_cast<DesignObject*>(object->GetMember(i)))
                SetAnchorRecursive(member, previous);
    }
    void SetAnchors(DesignObject* object)
    {
        if (object->CountMembers() == 0) {
            SetOne(object);
            return;
        }
        const std::string previous = AnchorText(object);
        SetOne(object);
        SetAnchorRecursive(object, previous);
    }

    bool applied_ = false;
    std::vector<std::pair<DesignObject*, AttributeList*>> kept_;
};

} // namespace

int SetSelectionAnchor(DesignCanvas* canvas, const char* text)
{
    const std::vector<DesignObject*> selected = SelectedObjects(canvas);
    if (selected.empty() || text == nullptr)
        return 1;
    return RecordObjectEdit(canvas, "Anchor URL", selected, [&](ChangeGroup* group) {
        auto* record = new AnchorChange();
        record->Init();
        record->text = text;
        group->AddPrototype(record);
        return 0;
    });
}

void AskSelectionAnchor(DesignCanvas* canvas)
{
    const std::vector<DesignObject*> selected = SelectedObjects(canvas);
    if (selected.empty())
        return;
    char text[kAnchorTextCapacity] = {};
    if (selected.size() == 1) {
        const std::string own = AnchorText(selected.front());
        std::strncpy(text, own.c_str(), sizeof text - 1);
    }
    if (AskTextWithValue("Anchor URL", "Anchor URL:", text, int(sizeof text), 1) != 1)
        return;
    SetSelectionAnchor(canvas, text);
}
