// The texture dialogs, built in code on the editor's modal dialog class.
#include "editors/dialogs/TextureDialogs.h"

#include "framework/DocumentFrame.h"
#include "game/MapImport.h"
#include "model/Document.h"
#include "model/DocumentEvents.h"
#include "model/EntityRecord.h"
#include "model/ModelObject.h"
#include "model/World.h"
#include "platform/File.h"
#include "platform/Services.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

RECT TextureRect(int l, int t, int r, int b) { return RECT{l, t, r, b}; }

// The dialogs are titled with the frame's title prefix, as the standard boxes are.
void TitleFromFrame(ModalDialog* dialog)
{
    // Without a current frame, or while that frame has no window, the dialog keeps the title it
    // has.
    FrameWindow* frame = GetCurrentFrame();
    if (frame && frame->GetHWND())
        dialog->SetTitle(frame->GetTitlePrefix());
}

// The folder the program file lies in, with its closing separator.
std::string ProgramFolder()
{
    char path[MAX_PATH] = {};
    const DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    // GetModuleFileNameA answers 0 on failure and the full buffer size when the path was cut off.
    // Both leave the string empty, so the function answers an empty folder instead of part of a
    // path.
    std::string full(path, n < sizeof path ? n : 0);
    const size_t cut = full.find_last_of("/\\");
    return cut == std::string::npos ? std::string() : full.substr(0, cut + 1);
}

// The WAD2 files the world record names, found as the map import finds them; empty when it
// names none.
std::vector<std::string> LevelWadPaths()
{
    FrameWindow* frame = GetCurrentFrame();
    // The current frame is tried first, then the front document window. The frame variable follows
    // the document found, because the path below must come from the same window.
    DesignDocument* document = ExportableDocument(frame);
    if (!document) {
        frame = FrontDocumentWindow();
        document = ExportableDocument(frame);
    }
    if (!document)
        return {};
    // Stays empty for an untitled document or when the path cannot be had; the WAD names are
    // looked up even so.
    std::string own;
    auto* documentFrame = dynamic_cast<DocumentFrameBase*>(frame);
    if (documentFrame && documentFrame->GetFile() && !frame->IsUntitled()) {
        char path[2048] = {};
        if (documentFrame->GetFile()->GetFullPath(path) == 0)
            own = path;
    }
    return DocumentWadPaths(document, own);
}

SelectTexturesDialog*& ShownSelectDialog()
{
    // Handed out by reference so that SelectTexturesDialog::Run can set and clear it. It only
    // points at the dialog and does not keep it alive.
    static SelectTexturesDialog* shown = nullptr;
    return shown;
}

RadioButton* AddRadio(
    ModalDialog* dialog, const RECT& rect, const char* caption, int id, RadioButtonGroup* group)
{
    // The identifier doubles as the reference value; ControlChanged tells the two radios apart by
    // the identifier.
    auto* radio = new RadioButton();
    radio->SetCaption(caption);
    radio->SetRefValue(id);
    radio->SetId(id);
    radio->SetGroup(group);
    return dialog->AddBoxControl(radio, rect);
}

// A path as shown: whole, at most 254 characters; its text control wraps it at separators.
std::string ShownPath(const char* path) { return std::string(path).substr(0, 254); }

} // namespace

// Entries already in the list stay, and new ones go after them. The program folder and string
// resource 6418 make up a path only when the level names no WAD2 file.
int AddTexturesDialog(std::vector<std::string>* paths)
{
    SetCursorKind(kCursorArrow);
    std::vector<std::string> named = LevelWadPaths();
    if (named.empty()) {
        char resource[MAX_PATH] = {};
        LoadResString(6418, resource, int(sizeof resource));
        std::string path = ProgramFolder() + resource;
        // The names are written the Windows way; the files are looked for under Linux names.
        std::replace(path.begin(), path.end(), '\\', '/');
        named.push_back(path);
    }
    paths->insert(paths->end(), named.begin(), named.end());
    return 0;
}

SelectTexturesDialog* SelectTexturesDialog::Shown() { return ShownSelectDialog(); }

// Rows are added in the order of the lumps, so a row number is also an index into them. The picked
// list is emptied first and is therefore empty after Cancel or when the window could not be made,
// both of which answer false.
bool SelectTexturesDialog::Run(
    const std::vector<WadLumpChoice>& lumps, std::vector<int32_t>* picked)
{
    picked->clear();
    constexpr int kListWidth = 350, kMargin = 13;
    const int screenW = GetSystemMetrics(SM_CXSCREEN);
    // Normally 350 + 2 * 13 = 376 pixels. On a screen narrower than 564 pixels two thirds of its
    // width is less and wins, for example 320 on a screen of 480.
    const int width = std::min({kListWidth + 2 * kMargin, 400, screenW * 2 / 3});
    RECT r;
    ModalDialog::FitRect(&r, width, 300 + 4, 0);
    auto* dialog = new SelectTexturesDialog();
    dialog->Init(&r);
    if (!dialog->GetHWND()) {
        dialog->CloseDialog();
        return false;
    }
    TitleFromFrame(dialog);
    // The controls are placed by the rectangle as it stands after FitRect and Init, not by the
    // size asked for.
    const int w = r.right - r.left, h = r.bottom - r.top;
    dialog->AddText(TextureRect(kMargin, 8, w - kMargin, 24), "Select textures");
    dialog->list_ = new ListBoxControl(1);
    const RECT listRect = TextureRect(kMargin, 28, w - kMargin, h - 44);
    const FontSpec font = ModalDialog::BoxFont();
    dialog->list_->SetFont(&font);
    dialog->list_->SetRect(&listRect);
    dialog->list_->SetId(100);
    dialog->AddControl(dialog->list_);
    dialog->GetControls()->AddTabStop(dialog->list_);
    for (const WadLumpChoice& lump : lumps) {
        // One byte longer than the lump's name field and zeroed, so a name that fills the whole
        // field still ends in a zero.
        char name[sizeof lump.name + 1] = {};
        std::memcpy(name, lump.name, sizeof lump.name);
        dialog->list_->AddString(name);
    }
    const int cx = w / 2;
    DialogButton* ok
        = dialog->AddButton(TextureRect(cx - 5 - 70, h - 36, cx - 5, h - 12), "OK", 1, IDOK);
    dialog->AddButton(TextureRect(cx + 5, h - 36, cx + 75, h - 12), "Cancel", 0, IDCANCEL);
    dialog->SetFocusControl(ok);
    dialog->SetBuilt(1);
    dialog->Show();
    // Shown() answers the dialog only during the modal loop. The pointer is cleared before
    // CloseDialog, so no caller can get a dialog that has been closed.
    ShownSelectDialog() = dialog;
    // The base class is named because the static Run of this class hides its Run. Any result but 1
    // counts as cancelled.
    dialog->accepted_ = dialog->ModalDialog::Run() == 1;
    ShownSelectDialog() = nullptr;
    const bool accepted = dialog->accepted_ != 0;
    if (accepted) {
        // The selection has to be read before CloseDialog, while the list still exists.
        const int count = dialog->list_->GetSelCount();
        if (count > 0) {
            std::vector<int> chosen(size_t(count), 0);
            const int got = dialog->list_->GetSelItems(count, chosen.data());
            // The list may give fewer rows than it counted, or a negative error value; the vector
            // is cut to what really arrived.
            chosen.resize(size_t(std::max(0, got)));
            // Sorting gives list order whatever order the rows came in: 4, 1 becomes 1, 4.
            std::sort(chosen.begin(), chosen.end());
            for (int i : chosen)
                if (i >= 0 && size_t(i) < lumps.size())
                    picked->push_back(i);
        }
    }
    dialog->CloseDialog();
    return accepted;
}

// Texture Options.

Control* TextureOptionsDialog::Item(int id) const
{
    // The list is only searched here. Labels that nobody looks up share the identifier 0, so only
    // the named identifiers lead to one particular control.
    ControlList* list = const_cast<TextureOptionsDialog*>(this)->GetControls();
    for (int i = 0; list && i < list->GetCount(); ++i)
        if (list->At(i)->GetId() == id)
            return list->At(i);
    return nullptr;
}

// Needs the window made and both texture_ and working_ filled, since the texts come from them.
// ShowWorking at the end sets the radios.
void TextureOptionsDialog::Build()
{
    auto label = [this](const RECT& r, const char* text, int id) {
        TextControl* t = AddText(r, text);
        t->SetId(id);
        return t;
    };
    ImageSource* source = texture_->image ? texture_->image->source : nullptr;
    // Decides the wording of the labels: the same size text stands under "Dimensions:" for a file
    // and under "Channel:" for any other source.
    const bool hasFile = source && source->IsFileBased() && source->GetPath()[0];
    label(TextureRect(26, 5, 68, 20), "Name:", 0);
    // As tall as the program's other one-line fields: a name is never cut at the bottom.
    EditControl* name = AddEdit(TextureRect(68, 3, 277, 22), working_.name);
    name->SetId(kTextureOptionsName);
    // In use: some object, surface or feature shows it.
    const int users = texture_->CountObjectUsers() + texture_->CountSurfaceUsers()
        + texture_->CountFeatureUsers();
    label(
        TextureRect(277, 5, 360, 20), users > 0 ? "(in use)" : "(not in use)", kTextureOptionsUse);
    label(TextureRect(26, 26, 68, 40), "Source:", 0);
    std::string sourceText;
    if (hasFile)
        sourceText = ShownPath(source->GetPath());
    else
        sourceText = std::string("VDIG ") + (source ? source->GetSizeText() : "");
    label(TextureRect(68, 26, 360, 70), sourceText.c_str(), kTextureOptionsSource)
        ->SetBreakAtSeparators(1);
    label(TextureRect(26, 70, 69, 85), hasFile ? "Format:" : "Type:", 0);
    label(TextureRect(68, 70, 277, 85), source ? source->GetTypeText() : "", kTextureOptionsFormat);
    label(TextureRect(26, 86, 85, 100), hasFile ? "Dimensions:" : "Channel:", 0);
    label(TextureRect(86, 86, 277, 100), source ? source->GetSizeText() : "", kTextureOptionsSize);
    // Both radios join one group, as tiling and fitting exclude each other.
    auto* group = new RadioButtonGroup();
    AddRadio(
        this, TextureRect(26, 105, 360, 117), "Tile this texture.", kTextureOptionsTile, group);
    AddRadio(this, TextureRect(26, 120, 360, 132), "Fit this texture to each side.",
        kTextureOptionsFit, group);
    AddPushButton(TextureRect(58, 140, 122, 165), "Apply", kTextureOptionsApply);
    AddPushButton(TextureRect(128, 140, 192, 165), "&Revert", kTextureOptionsRevert);
    AddButton(TextureRect(198, 140, 262, 165), "Cancel", 0, IDCANCEL);
    // OK is handled in ControlChanged, which can refuse the name and keep the dialog open; Cancel
    // has no case there.
    PushButton* ok = AddPushButton(TextureRect(268, 140, 332, 165), "OK", IDOK);
    SetFocusControl(ok);
    ShowWorking();
}

void TextureOptionsDialog::ShowWorking()
{
    if (auto* name = dynamic_cast<EditControl*>(Item(kTextureOptionsName)))
        name->SetText(working_.name);
    // tileX alone decides, because ControlChanged sets tileX and tileY alike.
    const int tiled = working_.tileX != 0;
    if (Control* tile = Item(kTextureOptionsTile))
        tile->SetValue(tiled);
    if (Control* fit = Item(kTextureOptionsFit))
        fit->SetValue(!tiled);
}

// Typing in the name field does not touch working_; the text gets there only through this method.
// Apply and OK therefore call it before they use the working name.
void TextureOptionsDialog::TakeName()
{
    if (auto* name = dynamic_cast<EditControl*>(Item(kTextureOptionsName))) {
        char text[64] = {};
        name->GetText(text, sizeof text);
        working_.SetName(text);
    }
}

// The name and the other properties travel by separate calls, here as in Run and Revert, so code
// that copies a texture's state needs both.
void TextureOptionsDialog::ApplyWorking()
{
    texture_->SetName(working_.name);
    texture_->CopyPropertiesFrom(working_);
}

// Both callers run ReloadUsers first, so the owner redraws with the users already reloaded.
void TextureOptionsDialog::Events()
{
    owner_->TextureEvent(kEventRedraw, kCodeObjects);
    owner_->TextureEvent(kEventTextureApplied, kCodeTextureList);
    owner_->TextureEvent(kEventRedraw, kCodeApply);
    owner_->TextureEvent(kEventRedraw, kCodeGeometry);
}

// The radios change working_ alone; the texture itself waits for Apply or OK. A null control is
// treated as identifier 0 and falls to the default case.
int TextureOptionsDialog::ControlChanged(Control* control, int, int, int)
{
    switch (control ? control->GetId() : 0) {
    case kTextureOptionsTile:
        // The mapping mode goes with the tiling flags: 5 when tiled, 0 when fitted. All three must
        // change together.
        working_.tileX = working_.tileY = 1;
        working_.mappingMode = 5;
        break;
    case kTextureOptionsFit:
        working_.tileX = working_.tileY = 0;
        working_.mappingMode = 0;
        break;
    case kTextureOptionsApply:
        // Changes the live texture while the dialog stays open. saved_ is left alone, so Revert
        // and Cancel can still go back to the opening values.
        TakeName();
        ApplyWorking();
        texture_->ReloadUsers();
        Events();
        Invalidate();
        break;
    case kTextureOptionsRevert:
        // Resets the working copy and the controls only. A texture already changed by Apply keeps
        // those values until the next Apply, OK or Cancel.
        working_.SetName(saved_.name);
        working_.CopyPropertiesFrom(saved_);
        ShowWorking();
        break;
    case IDOK: {
        TakeName();
        // The lookup finds this very texture when its name is unchanged, which is fine; only a
        // different entry blocks OK. A texture without an owner has no names to clash with.
        TextureEntry* other
            = texture_->owner ? texture_->owner->FindByName(working_.name) : nullptr;
        if (other && other != texture_) {
            AlertBox("That name is already used by another texture.  Please choose another.");
            break;
        }
        // Only ends the modal loop; Run then writes the working values to the texture.
        EndWith(1);
        break;
    }
    default:
        break;
    }
    return 4;
}

int TextureOptionsDialog::Run(TextureOptionsOwner* owner)
{
    TextureEntry* texture = owner ? owner->CurrentTexture() : nullptr;
    if (!texture)
        return 0;
    RECT r;
    ModalDialog::FitRect(&r, 378, 170, 0);
    auto* dialog = new TextureOptionsDialog();
    dialog->owner_ = owner;
    dialog->texture_ = texture;
    // Two copies are taken: saved_ keeps the opening state, and working_ takes the edits.
    dialog->saved_.SetName(texture->name);
    dialog->saved_.CopyPropertiesFrom(*texture);
    dialog->working_.SetName(texture->name);
    dialog->working_.CopyPropertiesFrom(*texture);
    dialog->SetTitle("Texture Options");
    dialog->Init(&r);
    if (!dialog->GetHWND()) {
        dialog->CloseDialog();
        return 0;
    }
    dialog->Build();
    // Makes Esc end with the same result as Cancel, so the loop below undoes applied changes for
    // both.
    dialog->SetEscapeResult(0);
    dialog->SetBuilt(1);
    dialog->Show();
    int result;
    // Only 1 and 0 leave the loop; after any other result the dialog runs again.
    for (;;) {
        result = dialog->ModalDialog::Run();
        if (result == 1) {
            dialog->ApplyWorking();
            owner->TextureChanged(1);
            break;
        }
        if (result == 0) {
            // Cancel undoes what Apply changed, the name among it.
            texture->SetName(dialog->saved_.name);
            texture->CopyPropertiesFrom(dialog->saved_);
            texture->ReloadFromSource();
            break;
        }
    }
    // Done after OK and Cancel alike, since both may have changed the texture. Events uses the
    // dialog's owner_, so it has to come before CloseDialog.
    texture->ReloadUsers();
    dialog->Events();
    dialog->CloseDialog();
    return result;
}
