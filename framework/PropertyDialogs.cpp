// The design views' way into the object dialogs: one selected object, captured into a snapshot
// for the dialog the higher layer installed.
#include "framework/PropertyDialogs.h"

#include "model/DesignObject.h"
#include "model/PropertySnapshot.h"
#include "model/PtrAt.h"

#include <new>

// Both hooks start out null, and RunOnSnapshot treats a null hook as nothing to open, so the two
// Edit calls answer 0 until a higher layer has assigned them.
int (*EntityPropertiesDialogHook)(PropertySnapshot*, Document*, int) = nullptr;
int (*ObjectPropertiesDialogHook)(PropertySnapshot*, Document*, int) = nullptr;

DesignObject* SingleSelectedObject(const DynArray* editList)
{
    if (editList == nullptr || editList->GetCount() != 1)
        return nullptr;
    return PtrAt<DesignObject>(editList, 0);
}

namespace {

int RunOnSnapshot(const DynArray* editList, Document* document,
    int (*hook)(PropertySnapshot*, Document*, int), int page)
{
    DesignObject* object = SingleSelectedObject(editList);
    if (object == nullptr || hook == nullptr)
        return 0;
    auto* snapshot = new (std::nothrow) ObjectSnapshot();
    if (snapshot == nullptr)
        return 0;
    snapshot->Init();
    snapshot->CaptureObject(object);
    // The hook borrows the snapshot only for this call: Destroy follows at once, so a dialog must
    // not keep the pointer. The answer is passed on unchanged, which for Object Properties makes a
    // Cancel of 0 look the same as nothing opened.
    const int answer = hook(snapshot, document, page);
    snapshot->Destroy();
    return answer;
}

} // namespace

int EditEntityProperties(const DynArray* editList, Document* document)
{
    return RunOnSnapshot(editList, document, EntityPropertiesDialogHook, 1);
}

int EditObjectProperties(const DynArray* editList, Document* document)
{
    return RunOnSnapshot(editList, document, ObjectPropertiesDialogHook, 3);
}
