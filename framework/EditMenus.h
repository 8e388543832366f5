// The Help ("About") and Edit menus of the editor's frames. The start-up frame gets the plain
// Edit menu, a document frame the document's, which follows the current view and the undo.
#pragma once
#include "framework/Commands.h"
#include "framework/Framework.h"

class ChangeGroup;
class FrameDocument;

class HelpMenu : public Menu {
public:
    enum Position {
        kAbout = 1,
        kHelp = 2
    };
    explicit HelpMenu(FrameWindow* frame);
    int DoCommand(int item, int modifiers) override;
};

class EditMenu : public Menu {
public:
    enum Position {
        kUndo = 1,
        kCut = 3,
        kCopy = 4,
        kDuplicate = 5,
        kPaste = 6,
        kDelete = 7,
        kSelectAll = 9,
        kUnselectAll = 10,
        kHideSelected = 11,
        kUnhideAll = 12,
        kIncreaseGrid = 13,
        kDecreaseGrid = 14,
        kLockSelected = 15,
        kUnlockAll = 16,
        kPreferences = 18,
    };
    // The start-up variant; the document variant is DocumentEditMenu.
    explicit EditMenu(FrameWindow* frame) : EditMenu(frame, 0) {}
    int DoCommand(int item, int modifiers) override;
    void UpdateItems() override;
    void SetOwnerData(FrameDocument* document) { document_ = document; }
    // The document variant follows its frame's document, whichever it holds now.
    FrameDocument* GetOwnerData() const;

protected:
    EditMenu(FrameWindow* frame, int documentVariant);
    // The kind letter of the current view: 'L' without a document.
    int32_t CurrentKind() const;
    FrameDocument* document_ = nullptr;
    int documentVariant_ = 0;
};

class DocumentEditMenu : public EditMenu {
public:
    explicit DocumentEditMenu(FrameWindow* frame) : EditMenu(frame, 1) {}
    void UpdateItems() override;
};

// Which document Edit items are enabled for a current view of kind `kind`, an undo group of
// kind `undoKind` (0 without one), a selection and a clipboard the view can take; bit n for
// item n.
uint32_t DocumentEditStates(int32_t kind, int32_t undoKind, int selection, int paste, int owner);

// The Undo item's text: "Undo" and the change's name, "Redo" and it once the change stands
// undone, plain "Undo" for no group (or one that holds nothing to undo).
void UndoItemText(const ChangeGroup* group, char* out, size_t size);

// The about box: shown with -1 for the alternative picture (first, while Caps Lock is on), 1 for
// the usual one. Without one the menu shows the program's name in a message box.
extern void (*ShowAboutHook)(int picture);
// The preferences dialog of a document frame's document; 0 when it was shown.
extern int (*ShowPreferencesHook)(FrameWindow* frame);
