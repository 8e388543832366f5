#include "library/GalleryWindows.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "framework/Controls.h"
#include "framework/Dialogs.h"
#include "framework/Framework.h"
#include "framework/Palette.h"
#include "framework/TabControl.h"
#include "library/Galleries.h"
#include "library/IconCache.h"
#include "library/LibraryDocument.h"
#include "library/LibraryIndex.h"
#include "library/LibraryItemGrid.h"
#include "library/LibraryWindow.h"
#include "library/LibraryWindowShared.h"
#include "platform/File.h"
#include "platform/Path.h"
#include "platform/PortDrawing.h"
#include "platform/Services.h"

namespace {

constexpr RGB16 kGallerySelectorBlack{0, 0, 0};
constexpr const char* kGalleryFilter = "AmblerLibrary (*.AMZ)| *.AMZ|";

// 2 or 3: the kind the window shows (a library opened from File > Open shows as 2-D).
int WindowKind(const LibraryWindow* owner) { return owner && owner->threeD ? 3 : 2; }

GalleryList* ListOfKind(int kind) { return kind == 3 ? GalleryList3D() : GalleryList2D(); }
int32_t& CurrentOfKind(int kind) { return kind == 3 ? CurrentGallery3D() : CurrentGallery2D(); }
int32_t ShowCommandOfKind(int kind) { return kind == 3 ? kCommandShow3DGallery : kCommandShow2DGallery; }

// The pop-up's entry text for gallery i: "%s 3-D Gallery" with the base name as stored.
std::string EntryText(const GalleryList* list, int32_t i)
{
    char base[256] = {};
    if (File* file = list ? list->Get(i) : nullptr)
        file->GetBaseName(base);
    char text[300];
    std::snprintf(text, sizeof text, list && list->IsThreeD() ? "%s 3-D Gallery" : "%s 2-D Gallery",
        base);
    return text;
}

// The gallery pop-up: its menu holds the commands, then the galleries of the kind on show, built
// afresh at each click so that it follows the list; a choice is carried out for the window.
class GalleryPopupButton : public PopupMenuControl {
public:
    explicit GalleryPopupButton(LibraryWindow* owner) : owner_(owner) {}

    void BuildItems()
    {
        Menu* menu = GetMenu();
        while (menu->ItemCount() > 0)
            menu->DeleteItem(menu->ItemCount());
        const int kind = WindowKind(owner_);
        GalleryList* list = ListOfKind(kind);
        AppendItem("Add Gallery to List...");
        AppendItem("Remove Gallery from List...");
        AppendItem("Create New Gallery");
        AppendSeparator();
        // Only 3-D galleries are made here.
        menu->EnableItem(kGalleryEntryCreate, kind == 3);
        const int32_t count = list ? list->GetCount() : 0;
        for (int32_t i = 0; i < count; ++i)
            AppendItem(EntryText(list, i).c_str());
        const int shown = GallerySelectorShownEntry(owner_);
        SetValue(shown >= kGalleryEntryFirst ? shown : 0);
    }

    // The pane draws the button's face and text, which may be longer than a menu entry holds.
    void Draw() override {}
    // The whole pane is the button, whatever its text; the menu opens beside its right edge,
    // where the triangle points.
    void SetRect(const RECT* rect) override
    {
        rect_ = *rect;
        frame_ = *rect;
    }

    int Click(int x, int y, int flags) override
    {
        POINT p{x, y};
        if (!PtInRect(&rect_, p))
            return 0;
        BuildItems();
        return PopupMenuControl::Click(x, y, flags);
    }

    void Changed() override
    {
        // The show commands are posted, so this window may go only after the click is over.
        ChooseGalleryEntry(owner_, GetValue());
        if (owner_ && owner_->selector && owner_->selector->GetHWND())
            owner_->selector->Refresh(kDrawWhole);
    }

private:
    LibraryWindow* owner_;
};

class GallerySelectorPane : public Pane {
public:
    explicit GallerySelectorPane(LibraryWindow* owner) : Pane(0), owner_(owner)
    {
        button_ = new GalleryPopupButton(owner);
        AddControl(button_);
    }

    void ComputeLayout(RECT* rect, POINT*, int, int) override
    {
        owner_->LayoutPane(kLibraryPaneSelector, rect);
    }

    void MouseDown(int x, int y, int flags) override
    {
        GiveKeysToLibraryOf(this);
        Pane::MouseDown(x, y, flags);
    }

    void Draw(int kind, int, int) override
    {
        if (!IsScreenDrawKind(kind) || !hwnd_ || BeginDraw() != 0)
            return;
        const RECT all = visibleRect_;
        ToolButton face;
        face.Init(0);
        face.SetRect(&all);
        // Raised on screens of 4 or more bits per pixel, pressed on shallower ones.
        face.SetState(GetDepth() >= 4 ? 0 : 1);
        if (GetDepth() >= 4)
            face.Draw();
        else
            face.DrawFlat();
        const int entry = GallerySelectorShownEntry(owner_);
        GalleryList* list = ListOfKind(WindowKind(owner_));
        const std::string text = list && entry >= kGalleryEntryFirst
            ? FitText(EntryText(list, entry - kGalleryEntryFirst), int(all.right - all.left) - 30)
            : std::string();
        PortSelectFont(1, 9, 1);
        PortSetTextMode(1);
        PortSetForeColor(kGallerySelectorBlack);
        PortDrawText(text.c_str(), 0, int(text.size()), POINT{all.left + 6, all.top + 3});
        // The small triangle pointing right at the right edge.
        PortSetPenMode(7);
        for (int i = 0; i <= 5; ++i) {
            PortMoveTo(all.right - 8 - i, all.bottom - 11 + i);
            PortLineTo(all.right - 8 - i, all.bottom - 11 - i);
        }
        EndDraw();
        CopyFromOffscreen(&all);
    }

    // The button covers the whole pane.
    void LayoutChanged() override
    {
        const RECT all = visibleRect_;
        button_->SetRect(&all);
    }

    void MouseMoved(int x, int y, int) override
    {
        ShowInfoText(x, y, 0, "Click here for a pop-up list of available galleries.");
    }

private:
    LibraryWindow* owner_;
    GalleryPopupButton* button_ = nullptr;
};

// 3 while the 3-D gallery was the last brought to the front, else 2.
int& KindInFront()
{
    static int kind = 3;
    return kind;
}

// The gallery of the kind at index in its window, else gallery 0.
int ShowGalleryOfKind(int kind, int32_t index)
{
    GalleryList* list = ListOfKind(kind);
    if (!list)
        return -1;
    LibraryDocument* shown = ShownGallery(kind);
    File* wanted = list->Get(index);
    if (shown && wanted) {
        char path[1024] = {};
        wanted->GetFullPath(path);
        if (shown->GetFile()->MatchesPath(path)) {
            // Already shown: it comes to the front, serving the frame it is shown from now.
            shown->LinkTo(GetCurrentFrame());
            if (Window* w = shown->GetWindow()) {
                w->Show();
                w->BringToFront();
            }
            KindInFront() = kind;
            return 0;
        }
    }
    // The window of the previous gallery of this kind goes, and with it the icons of its cache.
    if (shown)
        CloseLibrary(shown);
    for (bool monochrome : {false, true})
        if (IconCache* cache = GetIconCache(kind, monochrome))
            cache->Reset();
    int r = wanted ? OpenGalleryDocument(wanted, kind) : -1;
    if (r != 0 && index != 0 && list->Get(0))
        r = OpenGalleryDocument(list->Get(0), kind);
    if (r == 0)
        KindInFront() = kind;
    if (r == 0 && kind == 2)
        for (bool monochrome : {false, true})
            if (IconCache* cache = GetIconCache(kind, monochrome))
                cache->Trim(20);
    return r;
}

int32_t InsertEntryFile(GalleryList* list, File* file, int kind)
{
    const int32_t i = list->InsertSorted(file);
    if (i < 0)
        return i;
    // The gallery on show keeps its place in the list.
    int32_t& current = CurrentOfKind(kind);
    if (current >= i && list->GetCount() > 1)
        ++current;
    return i;
}

// What a gallery's tab strip works for: it takes its place from its window's layout.
class GalleryTabClient : public TabbedWindoidClient {
public:
    explicit GalleryTabClient(LibraryWindow* owner) : owner_(owner) {}
    int ShowWindoid(int, int) override { return 0; }
    void GetControlRect(RECT* rect, int, int id) override
    {
        if (rect && id == 97 && owner_)
            owner_->LayoutPane(kLibraryPaneTabs, rect);
    }

private:
    LibraryWindow* owner_;
};

// The two rotate buttons under the preview: the left half turns the item's camera to the left,
// the right half to the right, by 4/256 of a turn a click.
class GalleryRotatePane : public Pane {
public:
    explicit GalleryRotatePane(LibraryWindow* owner) : Pane(0), owner_(owner) {}
    void ComputeLayout(RECT* rect, POINT*, int, int) override
    {
        owner_->LayoutPane(kLibraryPaneRotate, rect);
    }
    void Draw(int kind, int, int) override
    {
        if (!IsScreenDrawKind(kind) || !hwnd_ || BeginDraw() != 0)
            return;
        const RECT all = visibleRect_;
        const int middle = (all.left + all.right) / 2;
        for (int half = 0; half < 2; ++half) {
            const RECT r{half ? middle : all.left, all.top, half ? all.right : middle, all.bottom};
            ToolButton face;
            face.Init(0);
            face.SetRect(&r);
            face.SetState(pressed_ == half ? 1 : 0);
            face.Draw();
            // A small arrow pointing the way the camera turns.
            PortSetPenMode(7);
            PortSetForeColor(kGallerySelectorBlack);
            const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
            for (int i = 0; i <= 4; ++i) {
                const int x = half ? cx + 2 - i : cx - 2 + i;
                PortMoveTo(x, cy - i);
                PortLineTo(x, cy + i + 1);
            }
        }
        EndDraw();
        CopyFromOffscreen(&all);
    }
    void MouseDown(int x, int, int) override
    {
        GiveKeysToLibraryOf(this);
        pressed_ = x < (visibleRect_.left + visibleRect_.right) / 2 ? 0 : 1;
        Refresh(kDrawWhole);
        owner_->RotateItem(pressed_);
        // The button springs back up.
        pressed_ = -1;
        Refresh(kDrawWhole);
    }
    void MouseMoved(int x, int y, int) override
    {
        ShowInfoText(x, y, 0,
            x < (visibleRect_.left + visibleRect_.right) / 2
                ? "Press this button to rotate the selected gallery item to the left."
                : "Press this button to rotate the selected gallery item to the right.");
    }

private:
    LibraryWindow* owner_;
    int pressed_ = -1;
};

// A click on the tabs makes the library the Edit menu's target, as a click in its other panes.
class LibraryTabPane : public GalleryTabPane {
public:
    explicit LibraryTabPane(LibraryWindow* owner) : client_(owner) {}
    void MouseDown(int x, int y, int flags) override
    {
        GiveKeysToLibraryOf(this);
        GalleryTabPane::MouseDown(x, y, flags);
    }
    GalleryTabClient* Client() { return &client_; }

private:
    GalleryTabClient client_;
};

} // namespace

Pane* NewGalleryRotatePane(LibraryWindow* owner) { return new GalleryRotatePane(owner); }

Pane* NewGalleryTabPane(LibraryWindow* owner)
{
    auto* pane = new LibraryTabPane(owner);
    pane->InitGallery();
    pane->SetClient(pane->Client());
    return pane;
}

Pane* NewGallerySelectorPane(LibraryWindow* owner)
{
    auto* pane = new GallerySelectorPane(owner);
    return pane;
}

int GallerySelectorShownEntry(const LibraryWindow* owner)
{
    const int kind = WindowKind(owner);
    GalleryList* list = ListOfKind(kind);
    const int32_t current = CurrentOfKind(kind);
    return list && current >= 0 && current < list->GetCount() ? kGalleryEntryFirst + current : 0;
}

namespace {

int ChooseEntryOfKind(int kind, int entry);

// Window > 3-D or 2-D Galleries with no gallery of that kind listed: says where none was found
// and offers the pop-up's way to a first one (a new 3-D gallery; a library added to the 2-D list).
int OfferFirstGallery(int kind)
{
    const std::string folder = GalleryFolderPath(kind);
    // The folder on a line of its own, so the box widens to show it whole.
    const std::string text = kind == 3
        ? "No 3-D galleries were found in\n\"" + folder + "\".\nCreate a new gallery?"
        : "No 2-D galleries were found in\n\"" + folder + "\".\nAdd a gallery to the list?";
    const char* action = kind == 3 ? "Create" : "Add...";
    if (AskYesNo(text.c_str(), "Cancel", action, 0) != 1)
        return 1;
    return ChooseEntryOfKind(kind, kind == 3 ? kGalleryEntryCreate : kGalleryEntryAdd);
}

} // namespace

int ChooseGalleryEntry(LibraryWindow* owner, int entry)
{
    return ChooseEntryOfKind(WindowKind(owner), entry);
}

namespace {

int ChooseEntryOfKind(int kind, int entry)
{
    GalleryList* list = ListOfKind(kind);
    if (!list)
        return -1;
    int32_t& current = CurrentOfKind(kind);
    const int32_t show = ShowCommandOfKind(kind);
    if (entry >= kGalleryEntryFirst) {
        const int32_t i = entry - kGalleryEntryFirst;
        if (i >= list->GetCount())
            return -1;
        current = i;
        PostFrameCommand(show);
        return 0;
    }
    switch (entry) {
    case kGalleryEntryAdd: {
        const int32_t i = AddGalleryFile(
            list, kind == 3 ? "Add 3D Gallery To List" : "Add 2D Gallery to List");
        if (i < 0)
            return -1;
        current = i;
        PostFrameCommand(show);
        return 0;
    }
    case kGalleryEntryRemove:
        if (UnloadGalleriesDialog(list, &current) != 1)
            return -1;
        PostFrameCommand(show);
        return 0;
    case kGalleryEntryCreate: {
        if (kind != 3)
            return -1;
        // "Name the New Library": an empty library written under the chosen name.
        File chooser(kFileSaveDialog, kLibraryFileType, kFileCreator, kGalleryFilter,
            "Name the New Library");
        chooser.SetName("untitled");
        // The box starts in the galleries folder, made when missing: a gallery saved there is
        // found again at the next start.
        chooser.SetDirectory(GalleryFolderPath(3).c_str());
        chooser.CreateFolder();
        if (chooser.ChooseFile() != 0)
            return -1;
        char path[1024] = {};
        chooser.GetFullPath(path);
        if (int r = WriteNewLibraryFile(path); r != 0) {
            char name[256] = {};
            chooser.GetName(name);
            char text[400];
            std::snprintf(text, sizeof text, "Error in saving file \"%s.\"", name);
            AlertBox(text);
            return -1;
        }
        auto* file = new File(kFileNamed, kLibraryFileType, kFileCreator, nullptr, nullptr);
        PathRecord record;
        record.Set(path);
        file->SetPathRecord(&record);
        const int32_t i = InsertEntryFile(list, file, kind);
        if (i < 0) {
            delete file;
            return -1;
        }
        current = i;
        PostFrameCommand(show);
        return 0;
    }
    default:
        return -1;
    }
}

} // namespace

int AddGalleryFile(GalleryList* list, const char* title)
{
    if (!list)
        return -1;
    auto* file = new File(kFileOpen, kLibraryFileType, MakeTag("????"), kGalleryFilter, title);
    if (file->ChooseFile() != 0) {
        delete file;
        return -1;
    }
    // A gallery already in the list is not listed twice.
    char path[1024] = {};
    file->GetFullPath(path);
    for (int32_t i = 0; i < list->GetCount(); ++i)
        if (list->Get(i)->MatchesPath(path)) {
            delete file;
            return i;
        }
    const int32_t i = InsertEntryFile(list, file, list->IsThreeD() ? 3 : 2);
    if (i < 0)
        delete file;
    return i;
}

int UnloadGalleriesDialog(GalleryList* list, int32_t* current)
{
    if (!list || !current)
        return 0;
    RECT r;
    ModalDialog::FitRect(&r, 350, 250, 0);
    auto* dialog = new ModalDialog();
    dialog->Init(&r);
    dialog->SetTitle("Remove galleries from the list");
    dialog->AddText(RECT{15, 15, 330, 60},
        "Select which galleries to unload.  Use Shift and Ctrl to select multiple galleries.");
    auto* lines = new ListBoxControl(1);
    const FontSpec font = ModalDialog::BoxFont();
    lines->SetFont(&font);
    const RECT listRect{30, 65, 200, 180};
    lines->SetRect(&listRect);
    dialog->AddControl(lines);
    auto* group = new RadioButtonGroup();
    // The standard 61 x 28 buttons, 20 pixels apart about the middle, their bottom at
    // 250 - 0.75 x 28.
    DialogButton* ok = dialog->AddButton(RECT{104, 201, 165, 229}, "OK", 1, IDOK, group);
    dialog->AddButton(RECT{185, 201, 246, 229}, "Cancel", 0, IDCANCEL, group);
    dialog->SetFocusControl(ok);
    for (int32_t i = 0; i < list->GetCount(); ++i) {
        char label[300];
        list->GetLabel(i, label, sizeof label);
        lines->AddString(label);
    }
    dialog->SetBuilt(1);
    dialog->Show();
    const int result = dialog->Run();
    std::vector<int> selected;
    if (result == 1) {
        const int n = lines->GetSelCount();
        selected.resize(size_t(std::max(n, 0)));
        if (n > 0)
            selected.resize(size_t(std::max(0, lines->GetSelItems(n, selected.data()))));
    }
    dialog->CloseDialog();
    if (result != 1)
        return 0;
    std::sort(selected.begin(), selected.end());
    // From the last to the first, so that the indexes still to come stay valid.
    for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
        File* file = list->Remove(*it);
        if (!file)
            continue;
        // A window showing the removed gallery keeps its own file object; the show command
        // posted after the dialog replaces it.
        if (file->IsOpen())
            file->Close();
        file->Destroy();
        if (*it < *current)
            --*current;
    }
    *current = std::clamp<int32_t>(*current, 0, std::max<int32_t>(0, list->GetCount() - 1));
    return 1;
}

int OpenGalleryLibraryFile(File* file)
{
    if (!file)
        return -1;
    char path[1024] = {};
    file->GetFullPath(path);
    int kind = 0;
    int32_t index = -1;
    for (int k : {3, 2}) {
        GalleryList* list = ListOfKind(k);
        for (int32_t i = 0; list && kind == 0 && i < list->GetCount(); ++i)
            if (File* listed = list->Get(i); listed && listed->MatchesPath(path)) {
                kind = k;
                index = i;
            }
    }
    delete file;
    // A library that is none of the galleries is not opened: the document in front, and every
    // window, stay as they are. It can be shown once it is added to a gallery list.
    if (kind == 0)
        return -1;
    // With only the start-up frame in front, a new untitled document shows it.
    FrameWindow* front = FrontDocumentWindow();
    if (!front || !front->IsDocumentFrame()) {
        (kind == 3 ? CurrentGallery3D() : CurrentGallery2D()) = 0;
        if (!OpenDocumentFile(nullptr, kOpenUntitled))
            return 1;
    }
    (kind == 3 ? CurrentGallery3D() : CurrentGallery2D()) = index;
    return ShowGalleryOfKind(kind, index);
}

int Show3DGallery(int32_t index) { return ShowGalleryOfKind(3, index); }

int Show2DGallery(int32_t index)
{
    const int r = ShowGalleryOfKind(2, index);
    if (r != 0 && index != CurrentGallery2D())
        return ShowGalleryOfKind(2, CurrentGallery2D());
    return r;
}

int GalleryKindInFront()
{
    if (!ShownGallery(KindInFront()))
        return ShownGallery(2) ? 2 : 3;
    return KindInFront();
}

void ToggleMode()
{
    const int other = GalleryKindInFront() == 3 ? 2 : 3;
    if (LibraryDocument* shown = ShownGallery(other)) {
        shown->LinkTo(GetCurrentFrame());
        if (Window* w = shown->GetWindow()) {
            w->Show();
            w->BringToFront();
        }
        KindInFront() = other;
        return;
    }
    if (other == 3)
        Show3DGallery(CurrentGallery3D());
    else
        Show2DGallery(CurrentGallery2D());
}

int SelectTextureGallery(int32_t index) { return SelectGalleryTextureList(index); }

namespace {

// The library whose window holds the keyboard focus, or null.
LibraryWindow* LibraryWithFocus()
{
    // The focus's top-level window: up through the child windows only (a floating window's
    // parent is its owner).
    HWND top = GetFocus();
    while (top && (GetWindowLongA(top, GWL_STYLE) & WS_CHILD) && GetParent(top))
        top = GetParent(top);
    if (!top)
        return nullptr;
    for (LibraryDocument* open : OpenLibraries())
        if (open->GetWindow() && open->GetWindow()->GetHWND() == top && open->Controller()
            && open->Controller()->grid)
            return open->Controller();
    return nullptr;
}

} // namespace

int LibraryEditStates(int* selection, int* paste)
{
    LibraryWindow* library = LibraryWithFocus();
    if (!library)
        return 0;
    *selection = library->HasItems() && library->grid->GetSelected() >= 0;
    *paste = library->CanAcceptClipboard();
    return 1;
}

int DoGalleryCommand(FrameWindow*, int32_t code)
{
    // Edit > Copy, Cut, Paste, Duplicate and Delete act on the library whose window has the
    // keyboard focus, never on the design view behind it: Paste adds the objects copied in a
    // design view as a new item, Delete asks first.
    if (code == kCommandCopy || code == kCommandPaste || code == kCommandDuplicate
        || code == kCommandCut || code == kCommandDelete) {
        LibraryWindow* library = LibraryWithFocus();
        if (!library)
            return 0;
        library->grid->DoCommand(code, 0);
        return 1;
    }
    switch (code) {
    case kCommandSelectTextureGallery:
        SelectTextureGallery(0);
        return 1;
    case kCommandShow3DGallery:
        // A window still showing a gallery just taken off the list closes instead.
        if (GalleryList3D() && GalleryList3D()->GetCount() == 0 && !ShownGallery(3))
            OfferFirstGallery(3);
        else
            Show3DGallery(CurrentGallery3D());
        return 1;
    case kCommandShow2DGallery:
        if (GalleryList2D() && GalleryList2D()->GetCount() == 0 && !ShownGallery(2))
            OfferFirstGallery(2);
        else
            Show2DGallery(CurrentGallery2D());
        return 1;
    default:
        return 0;
    }
}
