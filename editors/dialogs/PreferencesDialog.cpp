/*
 * Runs the modal Preferences dialog on a working copy, so page edits reach the document's own
 * preferences only through OK or Default. Run makes the copy, builds the buttons and tabs, and
 * loops until HandleResult answers nonzero. One page exists at a time: choosing a tab records a
 * number and asks for a redraw, and Draw then stores and destroys the old page before the new one
 * is built and loaded. Store moves values from controls to the copy and Load moves them back. A
 * busy flag shared by page switching and re-reading keeps either from starting inside the other.
 */
#include "editors/dialogs/PreferencesDialog.h"
#include "editors/dialogs/PreferencesPages.h"

#include <new>

#include "framework/ColorPalette.h"
#include "framework/DesignDocumentServices.h"
#include "editors/DesignEditing.h"
#include "framework/EditMenus.h"
#include "model/Document.h"
#include "model/DocumentEvents.h"
#include "platform/ChunkStream.h"
#include "platform/File.h"
#include "platform/Preferences.h"
#include "platform/Services.h"

namespace {

// Answers 0 unless the frame is a document frame whose document holds a model; a null frame fails
// the first cast and ends the same way. Page 0 asks Run for the remembered page.
int RunOnFrame(FrameWindow* frame)
{
    auto* documentFrame = dynamic_cast<DocumentFrame*>(frame);
    auto* holder
        = documentFrame ? dynamic_cast<DesignFrameDocument*>(documentFrame->GetDocument()) : nullptr;
    Document* document = holder ? holder->Model() : nullptr;
    if (!document)
        return 0;
    return PreferencesDialog::Run(document, 0);
}

int RunOnPage(Document* document, int32_t page)
{
    return document ? PreferencesDialog::Run(document, page) : 0;
}

} // namespace

// Copies by writing one object into a memory stream, rewinding it and reading it into the other.
// Answers -1 for a null argument, otherwise the first nonzero transfer result; if the reading half
// fails, the target may be partly filled.
int CopyPreferences(Preferences* from, Preferences* to)
{
    if (!from || !to)
        return -1;
    ChunkStream stream(1);
    stream.SetMode(1);
    int r = from->TransferForm(&stream);
    if (r != 0)
        return r;
    stream.SetMode(0);
    stream.Seek(0);
    return to->TransferForm(&stream);
}

// ---------------------------------------------------------------------------------------------
// Pages

PreferencesPage::~PreferencesPage() { DropAll(); }

// Everything placed here is recorded in controls_, the list Drop and DropAll work from; a control
// added to the dialog by another route would not be taken out with the page.
void PreferencesPage::PlaceControl(Control* control, const RECT& rect, bool tabStop)
{
    dialog_->AddBoxControl(control, rect);
    if (tabStop)
        dialog_->GetControls()->AddTabStop(control);
    controls_.push_back(control);
}

TextControl* PreferencesPage::Label(const RECT& rect, const char* text)
{
    auto* label = new TextControl();
    label->SetText(text);
    return Place(label, rect);
}

void PreferencesPage::Drop(Control* control)
{
    for (auto it = controls_.begin(); it != controls_.end(); ++it)
        if (*it == control) {
            // The entry goes before the control is destroyed, so the list holds no dead pointer.
            // The erase invalidates the iterator, hence the return straight after. A control not
            // in the list is left alone.
            controls_.erase(it);
            if (dialog_)
                dialog_->RemoveControl(control);
            control->Destroy();
            return;
        }
}

void PreferencesPage::DropAll()
{
    while (!controls_.empty())
        Drop(controls_.back());
}

// ---------------------------------------------------------------------------------------------
// Controls

int PreferencesTabs::SelectTab(int index)
{
    if (index < 0 || index >= TabCount())
        return 0;
    // From a page without a tab any tab is a change.
    if (index == current_ && dialog_->GetShownPage() == index + 1)
        return 0;
    // Tabs count from 0 and pages from 1, so tab 2 selects page 3. The current tab is cleared
    // before the base class is asked to select.
    current_ = -1;
    if (!TabControl::SelectTab(index))
        return 0;
    dialog_->SelectPage(index + 1);
    return 1;
}

void PreferencesTabs::Draw()
{
    MeasureTabs();
    // With no current tab, as on a page without one, each row's selection is cleared between
    // measuring and drawing so that no tab looks chosen.
    if (current_ < 0)
        for (int row = 0; row < rowCount_; ++row)
            rowSelected_[row] = -1;
    TabControl::Draw();
}

int PrefsField::KeyDown(int key, int modifiers)
{
    // The plus key is consumed and never typed into the field; it stores and reloads the page
    // instead.
    if (key == '+') {
        if (auto* dialog = dynamic_cast<PreferencesDialog*>(owner_))
            dialog->Reread();
        return 1;
    }
    return EditControl::KeyDown(key, modifiers);
}

// ---------------------------------------------------------------------------------------------
// The dialog

PreferencesDialog::~PreferencesDialog()
{
    // A window closed while the loop ran takes the shown page with it.
    if (page_)
        page_->Destroy();
}

int PreferencesDialog::Run(Document* document, int32_t page)
{
    Preferences* preferences = document ? document->GetPreferences() : nullptr;
    if (!preferences)
        return 0;
    // Read before the copy is made, so the working values include the registry's.
    preferences->ReadConfigFromRegistry();
    auto* working = new (std::nothrow) Preferences();
    if (!working)
        return 0;
    if (CopyPreferences(preferences, working) != 0) {
        // A copy cut short would show half the document's values: start from them whole or not
        // at all.
        working->Destroy();
        return 0;
    }
    auto* dialog = new PreferencesDialog();
    dialog->document_ = document;
    dialog->working_ = working;
    dialog->SetTitle("Preferences");
    RECT bounds;
    FitRect(&bounds, 306, 265, 0);
    dialog->Init(&bounds);
    if (!dialog->GetHWND()) {
        working->Destroy();
        delete dialog;
        return 0;
    }
    auto* tabs = new PreferencesTabs(dialog);
    const FontSpec font = BoxFont();
    tabs->SetFont(&font);
    const RECT strip{0, 5, 306, 24};
    tabs->SetRect(&strip);
    tabs->AddTab("Editor", 1);
    tabs->AddTab("Rendering", 2);
    tabs->AddTab("Navigation", 3);
    dialog->AddControl(tabs);
    dialog->tabs_ = tabs;
    auto* group = new RadioButtonGroup();
    dialog->ok_ = dialog->AddButton(RECT{11, 224, 72, 252}, "OK", kPreferencesOk, IDOK, group);
    dialog->AddButton(RECT{81, 224, 142, 252}, "Cancel", kPreferencesCancel, IDCANCEL, group);
    // &Revert and &Default act inside the dialog's loop, which goes on.
    const struct {
        RECT rect;
        const char* caption;
        int id;
    } actions[] = {
        {{165, 224, 226, 252}, "&Revert", kPreferencesRevertId},
        {{235, 224, 296, 252}, "&Default", kPreferencesDefaultId},
    };
    for (const auto& a : actions)
        dialog->AddPushButton(a.rect, a.caption, a.id, group);
    dialog->SetFocusControl(dialog->ok_);

    // A nonzero page wins over the remembered one. Pages 1 to 3 mark tabs 0 to 2; another number,
    // such as 7, gives -1 and marks none.
    const int32_t initial = page != 0 ? page : preferences->word;
    dialog->selected_ = initial;
    tabs->MarkCurrent(initial >= 1 && initial <= 3 ? initial - 1 : -1);
    dialog->SwitchPage();
    dialog->SetBuilt(1);
    dialog->Show();

    int result = 0;
    if (!dialog->RunUntil(
            [dialog](int answer) { return dialog->HandleResult(answer) != 0; }, &result)) {
        // The window went while the loop ran (the program is ending): nothing is applied.
        ReleaseDocumentColorPalette(working);
        working->Destroy();
        return 0;
    }
    // The page goes while the dialog still exists, because dropping its controls calls back into
    // the dialog.
    if (dialog->page_) {
        dialog->page_->Destroy();
        dialog->page_ = nullptr;
    }
    dialog->working_ = nullptr;
    ReleaseDocumentColorPalette(working);
    working->Destroy();
    dialog->CloseDialog();
    return result;
}

// Saves the number Run uses when asked for page 0. It goes straight into the document's
// preferences, so after Revert or Default it stays there even if Cancel follows.
void PreferencesDialog::RememberPage()
{
    // In the copy too, which is copied over the document's preferences after.
    if (Preferences* preferences = document_->GetPreferences())
        preferences->word = shownNumber_;
    working_->word = shownNumber_;
}

int PreferencesDialog::HandleResult(int result)
{
    Preferences* preferences = document_->GetPreferences();
    switch (result) {
    case kPreferencesOk:
        RememberPage();
        if (page_)
            page_->Store(working_);
        CopyPreferences(working_, preferences);
        preferences->WriteConfigToRegistry();
        // The document's own copy is applied, so its views show exactly what it now holds
        // (stored colours keep 8 bits a channel); the pages' marks of what changed go with it.
        for (int group = 1; group <= 11; ++group)
            if (PreferenceGroup* to = preferences->GetGroup(group))
                if (PreferenceGroup* from = working_->GetGroup(group))
                    to->change = from->change;
        document_->ApplyPreferences(preferences, 0);
        document_->HandleEvent(kEventEdit, kCodePreferences);
        return 1;
    case kPreferencesRevert: {
        RememberPage();
        // A file that cannot be read whole gives the defaults.
        auto* fromFile = new Preferences();
        if (fromFile->TransferFile(kFileOpen) != 0) {
            fromFile->Destroy();
            fromFile = new Preferences();
        }
        CopyPreferences(fromFile, working_);
        fromFile->Destroy();
        // Loaded without a Store first, so what was typed on the page is discarded.
        if (page_)
            page_->Load(working_);
        if (hwnd_)
            InvalidateRect(hwnd_, nullptr, TRUE);
        return 0;
    }
    case kPreferencesDefault:
        RememberPage();
        if (page_)
            page_->Store(working_);
        document_->StoreWindowLayout(working_);
        // The document's preferences are the object saved to file, so they take the working values
        // first; a later Cancel does not undo this.
        CopyPreferences(working_, preferences);
        if (preferences->TransferFile(kFileSave) != 0)
            AlertBox("The preferences file could not be saved.");
        if (hwnd_)
            InvalidateRect(hwnd_, nullptr, TRUE);
        return 0;
    case kPreferencesReread:
        Reread();
        return 0;
    // Cancel and unknown results end the loop with nothing copied; Run then discards the working
    // copy.
    default:
        return 1;
    }
}

// Storing and loading can change controls and so lead back here through ControlChanged; the flag
// stops that recursion.
void PreferencesDialog::Reread()
{
    if (busy_ || !page_)
        return;
    busy_ = 1;
    page_->Store(working_);
    page_->Load(working_);
    busy_ = 0;
    if (hwnd_)
        InvalidateRect(hwnd_, nullptr, TRUE);
}

void PreferencesDialog::SelectPage(int32_t page)
{
    selected_ = page;
    if (hwnd_)
        InvalidateRect(hwnd_, nullptr, TRUE);
}

void PreferencesDialog::SwitchPage()
{
    // A switch refused here is not lost: selected_ still differs from shownNumber_, so the next
    // Draw tries again.
    if (busy_)
        return;
    busy_ = 1;
    // The keyboard leaves the page's fields (what they hold is stored just below).
    if (ok_ && ok_->GetWindow() && GetFocus() != ok_->GetWindow())
        ::SetFocus(ok_->GetWindow());
    if (page_) {
        page_->Store(working_);
        page_->Destroy();
        page_ = nullptr;
    }
    // Set even if no page can be made for the number, otherwise each Draw would try the switch
    // again.
    shownNumber_ = selected_;
    page_ = NewPreferencesPage(selected_);
    if (page_) {
        page_->Init();
        // Attached before Build because placing controls needs the dialog; Load comes last, when
        // there are controls to fill.
        page_->AttachTo(this);
        page_->Build(this);
        page_->Load(working_);
    }
    busy_ = 0;
    if (hwnd_)
        InvalidateRect(hwnd_, nullptr, TRUE);
}

void PreferencesDialog::Draw(int kind, int hScroll, int vScroll)
{
    if (selected_ != shownNumber_)
        SwitchPage();
    ModalDialog::Draw(kind, hScroll, vScroll);
}

int PreferencesDialog::ControlChanged(Control* control, int value, int flag, int extra)
{
    // The unit list re-reads the page (its custom controls come and go).
    if (dynamic_cast<ComboControl*>(control) && control->GetId() == kPrefsUnitList)
        Reread();
    else if (dynamic_cast<PushButton*>(control) && !dynamic_cast<DialogButton*>(control)) {
        // The answer is ignored because both results return 0 and keep the dialog open.
        if (control->GetId() == kPreferencesRevertId)
            HandleResult(kPreferencesRevert);
        else if (control->GetId() == kPreferencesDefaultId)
            HandleResult(kPreferencesDefault);
    }
    return ModalDialog::ControlChanged(control, value, flag, extra);
}

void InstallPreferencesDialog()
{
    ShowPreferencesHook = RunOnFrame;
    ShowPreferencesPageHook = RunOnPage;
}

void RemovePreferencesDialog()
{
    // A hook is cleared only while it still points here, so one installed later by other code
    // survives.
    if (ShowPreferencesHook == RunOnFrame)
        ShowPreferencesHook = nullptr;
    if (ShowPreferencesPageHook == RunOnPage)
        ShowPreferencesPageHook = nullptr;
}
