/*
 * Builds the Help and Edit menus, decides which Edit items can be chosen, and turns a choice into
 * a frame command. Item numbers tie this together: a row's place in the constructor's table,
 * separators counted, is its Position value, its bit in DocumentEditStates and its index in
 * DoCommand's code table, so these must change together. The start-up menu reads a document handed
 * to it, while the document menu asks its frame each time and also follows the current undo group
 * and, through a hook, the gallery's own edit states.
 */
#include "framework/EditMenus.h"

#include "framework/DocumentServices.h"
#include "framework/GallerySteps.h"
#include "model/ChangeGroup.h"

#include <cstdio>
#include <cstring>

void (*ShowAboutHook)(int picture) = nullptr;
int (*ShowPreferencesHook)(FrameWindow* frame) = nullptr;

namespace {

// The mnemonic's position: the first `letter` in the text at or after `from`.
int MnemonicAt(const char* text, char letter, int from = 0)
{
    const char* at = std::strchr(text + from, letter);
    // A letter that is not found gives 0, the first character. Case counts: 'A' in "Unselect All"
    // gives 9.
    return at ? int(at - text) : 0;
}

} // namespace

// ---- Help ------------------------------------------------------------------------------------

HelpMenu::HelpMenu(FrameWindow* frame) : Menu("About", frame)
{
    SetSortOrder(7);
    SetTitleMnemonic(0);
    SetContinuation(kEmptyContinuation);
    Menu::Item(AppendItem("About Kelbor Gridwork..."))->letter = 'A';
    AppendItem("Help...");
}

int HelpMenu::DoCommand(int item, int)
{
    FrameWindow* frame = GetOwner();
    HWND hwnd = frame ? frame->GetHWND() : nullptr;
    if (item == kAbout) {
        if (!ShowAboutHook) {
            MessageBoxA(hwnd, "Kelbor Gridwork", "About Kelbor Gridwork", MB_OK);
            return 1;
        }
        // Caps Lock shows the other picture first.
        if (GetKeyState(VK_CAPITAL) & 1)
            ShowAboutHook(-1);
        ShowAboutHook(1);
        return 1;
    }
    if (item == kHelp) {
        // The help file beside the program; the help viewer shows its text, or says that
        // there is none.
        if (!hwnd)
            return 0;
        char path[MAX_PATH] = {};
        GetModuleFileNameA(nullptr, path, sizeof path);
        char* cut = std::strrchr(path, '/');
        if (!cut)
            cut = std::strrchr(path, '\\');
        // Cutting after the separator keeps it, so "C:\Apps\x.exe" becomes "C:\Apps\"; with no
        // separator the path is emptied and the bare help file name is used.
        if (cut)
            cut[1] = 0;
        else
            path[0] = 0;
        // strncat's limit does not count the terminator, hence the -1: with 8 characters in the
        // 260-byte buffer, up to 251 more fit.
        strncat(path, "GRIDWORK.HLP", sizeof path - std::strlen(path) - 1);
        WinHelpA(hwnd, path, HELP_FINDER, 0);
        return 1;
    }
    return 0;
}

// ---- Edit ------------------------------------------------------------------------------------

EditMenu::EditMenu(FrameWindow* frame, int documentVariant)
    : Menu("Edit", frame), documentVariant_(documentVariant)
{
    SetSortOrder(2);
    struct Entry {
        const char* text;
        int startKey, startMnemonic, startLetter;
        int documentKey, documentMnemonic, documentLetter;
    };
    const int semicolon = kMenuKeyCtrl | ';';
    // Rows must stay in the order of Position, null rows included: Undo is 1, the first separator
    // 2, Cut 3. Each row carries key, mnemonic position and letter twice, for the start-up menu
    // and then for the document menu.
    const Entry entries[] = {
        {"Undo", kMenuKeyCtrl | 'Z', 0, 'U', kMenuKeyCtrl | 'Z', 0, 'U'},
        {nullptr, 0, 0, 0, 0, 0, 0},
        {"Cut", kMenuKeyCtrl | 'X', 2, 'T', kMenuKeyCtrl | 'X', 2, 'T'},
        {"Copy", kMenuKeyCtrl | 'C', 0, 'C', kMenuKeyCtrl | 'C', 0, 'C'},
        {"Duplicate", kMenuKeyCtrl | 'D', 0, 'D', kMenuKeyCtrl | 'D', 0, 'D'},
        {"Paste", kMenuKeyCtrl | 'V', 0, 'P', kMenuKeyCtrl | 'V', 0, 'P'},
        {"Delete", kMenuKeyDel, 1, 'E', kMenuKeyDel, 1, 'E'},
        {nullptr, 0, 0, 0, 0, 0, 0},
        {"Select All", kMenuKeyCtrl | 'A', 0, 'A', kMenuKeyCtrl | 'A', 0, 'A'},
        {"Unselect All", kMenuKeyCtrl | 'U', 0, 'N', 0, MnemonicAt("Unselect All", 'A'), 'N'},
        {"Hide Selected", kMenuKeyCtrl | 'H', 0, 0, kMenuKeyCtrl | 'H', 0, 'H'},
        {"Unhide All", kMenuKeyCtrl | 'A', 0, 0, 0, MnemonicAt("Unhide All", 'i'), 'W'},
        {"Increase Grid Size", 0, 0, 0, 0, MnemonicAt("Increase Grid Size", 'n'), 0},
        {"Decrease Grid Size", 0, 0, 0, 0, MnemonicAt("Decrease Grid Size", 'z'), 0},
        {"Lock Selected", kMenuKeyCtrl | 'J', 0, 0, kMenuKeyCtrl | 'J', 0, 'L'},
        {"Unlock All", kMenuKeyCtrl | 'K', 0, 0, 0, MnemonicAt("Unlock All", 'k'), 'K'},
        {nullptr, 0, 0, 0, 0, 0, 0},
        {"Preferences...", kMenuKeyCtrl | 'F', 0, 'F', semicolon, MnemonicAt("Preferences...", 'f'),
            'F'},
    };
    for (const Entry& e : entries) {
        if (!e.text) {
            AppendSeparator();
            continue;
        }
        const int n = AppendItem(e.text);
        SetItemKey(n, documentVariant ? e.documentKey : e.startKey);
        SetItemMnemonic(n, documentVariant ? e.documentMnemonic : e.startMnemonic);
        Menu::Item(n)->letter = documentVariant ? e.documentLetter : e.startLetter;
    }
    // The start-up menu is never updated while it has no document to follow: what it would
    // disable starts disabled.
    if (!documentVariant)
        for (int n : {kUndo, kCut, kCopy, kDuplicate, kPaste, kDelete, kSelectAll, kUnselectAll,
                 kPreferences})
            EnableItem(n, 0);
}

FrameDocument* EditMenu::GetOwnerData() const
{
    if (!documentVariant_)
        return document_;
    // An owner that is not a DocumentFrame gives null, which CurrentKind turns into
    // kNoDocumentKind.
    auto* frame = dynamic_cast<DocumentFrame*>(GetOwner());
    return frame ? frame->GetDocument() : nullptr;
}

int32_t EditMenu::CurrentKind() const
{
    FrameDocument* document = GetOwnerData();
    return document ? document->CurrentViewKind() : kNoDocumentKind;
}

void EditMenu::UpdateItems()
{
    const int32_t kind = CurrentKind();
    // Leaving here keeps the items the constructor disabled. It also lets the code below use
    // document_, since in the start-up variant a null document gives this kind.
    if (kind == kNoDocumentKind)
        return;
    SetCursor(LoadCursorA(nullptr, IDC_ARROW));
    // In this variant the editing items answer only to the walk window and the gallery panel;
    // other views turn them off.
    const bool gallery = kind == kWalkWindowKind || kind == kGalleryPanelKind;
    const bool selection = document_->CurrentViewHasSelection() != 0;
    const bool paste = document_->CurrentViewCanPaste() != 0;
    EnableItem(kUndo, 0);
    for (int n : {kCut, kCopy, kDelete, kDuplicate})
        EnableItem(n, gallery && selection);
    EnableItem(kPaste, gallery && paste);
    EnableItem(kSelectAll, gallery);
    EnableItem(kUnselectAll, gallery);
    EnableItem(kPreferences, 1);
}

int (*GalleryEditStatesHook)(int* selection, int* paste) = nullptr;

uint32_t DocumentEditStates(int32_t kind, int32_t undoKind, int selection, int paste, int owner)
{
    // The undo kind is tested as bits, and each editor accepts its own: 2 passes in the surface
    // editor (2 & 6) but not in the design view (2 & 5), while 4 passes in all three.
    bool undo = false;
    if (kind == kDesignViewKind)
        undo = (undoKind & (1 | 4)) != 0;
    else if (kind == kSurfaceEditorKind)
        undo = (undoKind & (2 | 4)) != 0;
    else if (kind == kTumbleEditorKind)
        undo = (undoKind & (1 | 2 | 4)) != 0;
    // For these kinds even Cut and Paste go off, whatever the selection or clipboard;
    // DocumentEditMenu may turn them on again from the gallery hook's answers.
    const bool none = kind == kNoViewKind || kind == kNoDocumentKind || kind == kWalkWindowKind
        || kind == kGalleryPanelKind;
    const bool editing = !none;
    const bool selecting = kind == kDesignViewKind || kind == kSurfaceEditorKind;
    uint32_t on = 0;
    auto set = [&](int n, bool flag) {
        if (flag)
            on |= 1u << n;
    };
    set(EditMenu::kUndo, undo);
    for (int n : {EditMenu::kCut, EditMenu::kCopy, EditMenu::kDelete, EditMenu::kDuplicate})
        set(n, editing && selection);
    set(EditMenu::kPaste, editing && paste);
    for (int n : {EditMenu::kSelectAll, EditMenu::kUnhideAll, EditMenu::kUnlockAll})
        set(n, selecting);
    for (int n : {EditMenu::kUnselectAll, EditMenu::kHideSelected, EditMenu::kLockSelected})
        set(n, selecting && selection);
    set(EditMenu::kIncreaseGrid, editing);
    set(EditMenu::kDecreaseGrid, editing);
    set(EditMenu::kPreferences, owner != 0);
    return on;
}

void DocumentEditMenu::UpdateItems()
{
    const int32_t kind = CurrentKind();
    ChangeGroup* group = Undo_CurrentGroup();
    FrameDocument* document = GetOwnerData();
    int selection = 0, paste = 0;
    if (document) {
        SetCursor(LoadCursorA(nullptr, IDC_ARROW));
        selection = document->CurrentViewHasSelection();
        paste = document->CurrentViewCanPaste();
    }
    // A step that holds no change (grouping makes one) leaves nothing to undo.
    const int32_t undoKind = group != nullptr && group->CountLists() > 0 ? group->GetKind() : 0;
    uint32_t on = DocumentEditStates(kind, undoKind, selection, paste, document != nullptr);
    int itemSelected = 0, itemPaste = 0;
    if (GalleryEditStatesHook && GalleryEditStatesHook(&itemSelected, &itemPaste) == 1) {
        // The library's edits are written at once and have no undo.
        const uint32_t items = 1u << kCut | 1u << kCopy | 1u << kDelete | 1u << kDuplicate;
        // The bits for Cut, Copy, Duplicate and Delete (3, 4, 5, 7), Paste (6) and Undo (1) are
        // cleared before the hook's answers go in, so the view's own selection cannot show
        // through. Select All and the rest keep the view's state.
        on &= ~(items | 1u << kPaste | 1u << kUndo);
        on |= (itemSelected ? items : 0) | (itemPaste ? 1u << kPaste : 0);
    }
    // Separators hold numbers too, here 2, 8 and 17, and are passed over.
    for (int n = kUndo; n <= kPreferences; ++n)
        if (!Menu::Item(n)->separator)
            EnableItem(n, (on >> n) & 1);
    char text[64];
    // The group is passed on only while Undo is enabled, so a disabled item reads plain "Undo"
    // rather than naming a change the current view cannot undo.
    UndoItemText(((on >> kUndo) & 1) ? group : nullptr, text, sizeof text);
    if (std::strcmp(Menu::Item(kUndo)->text, text) != 0)
        SetItemText(kUndo, text);
}

void UndoItemText(const ChangeGroup* group, char* out, size_t size)
{
    // An empty name also stands for a missing group, so IsUndone is asked only of a real one. An
    // undone group named "Move" gives "Redo Move".
    const char* name = group != nullptr && group->CountLists() > 0 ? group->GetName() : "";
    if (name[0] == 0)
        snprintf(out, size, "Undo");
    else
        snprintf(out, size, "%s %s", group->IsUndone() ? "Redo" : "Undo", name);
}

int EditMenu::DoCommand(int item, int)
{
    // Indexed by item number; the zeros stand for no item (0) and the separators (2 and 8). The
    // table ends at 16, so the range test below has to come before codes[item] is read.
    static const int32_t codes[] = {0, kCommandUndo, 0, kCommandCut, kCommandCopy,
        kCommandDuplicate, kCommandPaste, kCommandDelete, 0, kCommandSelectAll, kCommandUnselectAll,
        kCommandHideSelected, kCommandUnhideAll, kCommandIncreaseGrid, kCommandDecreaseGrid,
        kCommandLockSelected, kCommandUnlockAll};
    // Preferences is item 18, beyond the table, so it is handled first, by a direct call to the
    // frame.
    if (item == kPreferences) {
        auto* frame = dynamic_cast<DocumentFrame*>(GetOwner());
        if (frame)
            frame->ShowPreferences();
        return frame ? 1 : 0;
    }
    // The start-up menu's Hide Selected to Unlock All do nothing.
    if (!documentVariant_ && item >= kHideSelected && item <= kUnlockAll)
        return 0;
    if (item < 1 || item > kUnlockAll || codes[item] == 0)
        return 0;
    return PostFrameCommand(codes[item]);
}
