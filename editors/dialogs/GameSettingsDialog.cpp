// File > Game Options on the editor's own tabbed dialog: one page made from the dialog resource,
// filled from hx2.ini and the level's world record, stored by OK.
#include "editors/dialogs/GameSettingsDialog.h"

#include "framework/DialogTemplate.h"
#include "framework/TabControl.h"
#include "formats/GameFolder.h"
#include "model/Document.h"
#include "model/EntityRecord.h"
#include "model/ModelObject.h"
#include "model/World.h"
#include "platform/Path.h"
#include "platform/RegistryValue.h"
#include "platform/ResStrings.h"
#include "platform/Services.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

// Runs a modal tabbed dialog whose single page edits two stores at once: an ini file and the
// record held in the level's root object. Run makes the dialog and hands the page its document and
// folder before the page is shown, since making the page also loads it. Loading goes from the MIDI
// list to the ini file to the world record, and each step relies on the one before. OK checks the
// fields first and then writes the ini file and the record; Cancel writes neither. Combo choices
// pass between the methods as positions counted from 1, with 0 for no choice.
void (*GameSettingsShownHook)(HWND dialog) = nullptr;

namespace {

// Windows counts list items from 0 and answers CB_ERR when none is chosen; adding 1 leaves 0 free
// to mean no choice. The third item, index 2, comes back as 3.
int ComboValue(HWND combo)
{
    const LRESULT n = SendMessageA(combo, CB_GETCURSEL, 0, 0);
    return n == CB_ERR ? 0 : int(n) + 1;
}

// The inverse of ComboValue. A value outside 1 to the item count becomes index -1, which clears
// the selection, so the list has to be filled before a value is set.
void SetComboValue(HWND combo, int value)
{
    const LRESULT count = SendMessageA(combo, CB_GETCOUNT, 0, 0);
    SendMessageA(
        combo, CB_SETCURSEL, value >= 1 && value <= count ? WPARAM(value - 1) : WPARAM(-1), 0);
}

// A record field filled to its last byte has no terminating zero, so the length is bounded by the
// field's size.
std::string RecordText(const char* field, size_t size)
{
    return std::string(field, strnlen(field, size));
}

// Clearing the whole field first leaves no remains of a longer old text and supplies the
// terminator. At most size - 1 bytes are copied: a 40-character text in a 32-byte field keeps its
// first 31. The size must be at least 1.
void SetRecordText(char* field, size_t size, const std::string& text)
{
    std::memset(field, 0, size);
    std::memcpy(field, text.data(), std::min(text.size(), size - 1));
}

// The leading decimal number of a text, as the integer field reads it.
int32_t LeadingNumber(const std::string& text)
{
    // Text without a leading number gives 0, and "12abc" gives 12. Reading into 64 bits before
    // clamping makes 9999999999 come out as 2147483647 and not as a wrapped value.
    const long long v = std::strtoll(text.c_str(), nullptr, 10);
    return int32_t(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
}

// The dialog whose page was just made, for the shown hook's timer.
HWND g_shownWindow = nullptr;

// A timer repeats until it is killed, so killing it first makes this a single call. The window is
// taken out of the shared variable before the hook runs, so nothing the hook starts finds it still
// pending.
void CALLBACK TellShown(HWND, UINT, UINT_PTR id, DWORD)
{
    KillTimer(nullptr, id);
    HWND window = g_shownWindow;
    g_shownWindow = nullptr;
    if (GameSettingsShownHook && window && IsWindow(window))
        GameSettingsShownHook(window);
}

// The dispatch hook takes one argument, while Run has a second with a default value. Defaults do
// not apply through a function pointer, so this function supplies the call.
int RunForDispatch(DesignDocument* document) { return GameSettingsDialog::Run(document); }

// The game folder the registry names, without trailing separators; empty when none is set.
std::string GameFolder()
{
    // The buffer starts as zeros and the read is offered one byte less than its size, so the text
    // stays terminated.
    char path[kPathCapacity] = {};
    if (ReadRegistryValue(HKEY_LOCAL_MACHINE, kGameFolderKey, kGameFolderValue, path,
            int32_t(sizeof path - 1))
        <= 0)
        return std::string();
    std::string folder = path;
    // The last character is kept even when it is a separator, so a path of just "/" does not
    // become empty and pass for an unset folder.
    while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\'))
        folder.pop_back();
    return folder;
}

} // namespace

// A directory set by the caller wins over the running program's own. The ini file and the default
// WAD path both start from this result.
std::string GameSettingsPanel::Folder() const
{
    if (!programDirectory_.empty())
        return programDirectory_;
    char folder[2048] = {};
    ProgramDirectory(folder);
    return folder;
}

std::string GameSettingsPanel::Text(HWND control)
{
    // The window's own text: paths keep every character, quotes included.
    if (!control)
        return std::string();
    // The reported length leaves out the terminator, hence the extra byte. The final resize cuts
    // the string at the first zero, because the text copied may be shorter than the length
    // announced.
    const int n = GetWindowTextLengthA(control);
    std::string text(size_t(std::max(n, 0)) + 1, '\0');
    GetWindowTextA(control, text.data(), int(text.size()));
    text.resize(std::strlen(text.c_str()));
    return text;
}

// The driver has to make the controls before FindControls can look for them. Once loaded_ is set,
// later runs only repeat the driver's part, so values the user has typed are not overwritten by a
// fresh load. When a control is missing the answer is 2 and loaded_ stays 0.
int GameSettingsPanel::Run(int templateId)
{
    const int made = DialogDriver::Run(templateId);
    if (loaded_)
        return made;
    if (FindControls() != 0)
        return 2;
    Load();
    loaded_ = 1;
    return made;
}

// Allocation does not throw here, so a failed one returns null, the same answer as for an item
// that gets no special control.
Control* GameSettingsPanel::CreateItemControl(int item)
{
    if (item == kGameWadPath || item == kGameExePath || item == kGameStringsPath)
        return new (std::nothrow) EditControl(kEditMultiLineHScroll);
    // A class chosen with the keys refills the level titles at once.
    if (item == kGameClass)
        return new (std::nothrow) KeyedComboControl();
    if (item == kGameOk || item == kGameCancel) {
        // Their windows answer to the items' ids, by which Enter finds the default button.
        auto* button = new (std::nothrow) PushButton();
        if (button)
            button->SetRefValue(item);
        return button;
    }
    return nullptr;
}

// All windows are looked up before any list is filled, so a failure leaves the lists untouched.
// The skill list is not filled here because its titles depend on the class; FillLevelTitles does
// that.
int GameSettingsPanel::FindControls()
{
    auto window = [this](int id) {
        Control* c = ControlWithId(id);
        return c ? c->GetWindow() : nullptr;
    };
    playerClass_ = window(kGameClass);
    skill_ = window(kGameSkill);
    worldType_ = window(kGameWorldType);
    title_ = window(kGameLevelTitle);
    midi_ = window(kGameMidi);
    cdTrack_ = window(kGameCdTrack);
    wad_ = window(kGameWadPath);
    exe_ = window(kGameExePath);
    strings_ = window(kGameStringsPath);
    if (!(playerClass_ && skill_ && worldType_ && title_ && midi_ && cdTrack_ && wad_ && exe_
            && strings_))
        return -1;
    // The track's alert names the field it speaks of.
    if (auto* track = dynamic_cast<IntegerField*>(ControlWithId(kGameCdTrack)))
        track->SetLimits(kCdTrackFirst, kCdTrackLast, "CD Track");
    for (const char* c : kGameClassNames)
        SendMessageA(playerClass_, CB_ADDSTRING, 0, LPARAM(c));
    for (const char* w : kGameWorldTypeNames)
        SendMessageA(worldType_, CB_ADDSTRING, 0, LPARAM(w));
    return 0;
}

void GameSettingsPanel::Load()
{
    // The MIDI files of the game installation the registry names.
    std::vector<std::string> names;
    // With no game folder set the search is skipped, and the list holds "None" alone.
    if (const std::string folder = GameFolder(); !folder.empty()) {
        const std::string pattern = std::string(folder) + ResPath(6422);
        WIN32_FIND_DATAA found;
        HANDLE h = FindFirstFileA(pattern.c_str(), &found);
        if (h != INVALID_HANDLE_VALUE) {
            do {
                if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                    names.push_back(found.cFileName);
            } while (FindNextFileA(h, &found));
            FindClose(h);
        }
    }
    // FindFirstFileA promises no order. This sort compares bytes, so names in capitals come before
    // names in lower case.
    std::sort(names.begin(), names.end());
    SendMessageA(midi_, CB_RESETCONTENT, 0, 0);
    // "None" is added ahead of the files because ReadWorldRecord falls back to position 1 when the
    // record's file is not in the list.
    SendMessageA(midi_, CB_ADDSTRING, 0, LPARAM("None"));
    for (const std::string& n : names)
        SendMessageA(midi_, CB_ADDSTRING, 0, LPARAM(n.c_str()));
    // The ini file comes first because the strings path it puts in the field is the default that
    // ReadWorldRecord reads back. The MIDI list has to be complete by then too, as the record's
    // name is searched for in it.
    ReadIni();
    ReadWorldRecord();
}

void GameSettingsPanel::ReadIni()
{
    const std::string settings = GameSettingsFile(Folder());
    const std::string section = ResString(6410);
    const char* kSection = section.c_str();
    int32_t playerClass
        = ReadIniInt(kSection, ResString(6414).c_str(), ResString(6416).c_str(), settings.c_str());
    // A missing or odd setting must still give a class with titles, so anything outside 1 to 4
    // becomes 1.
    if (playerClass < 1 || playerClass > 4)
        playerClass = 1;
    SetComboValue(playerClass_, playerClass);
    const int32_t skill
        = ReadIniInt(kSection, ResString(6413).c_str(), ResString(6417).c_str(), settings.c_str());
    // The titles have to be in the skill list before a skill is chosen, since SetComboValue checks
    // against the item count and an empty list would accept nothing. Stored skills run from 0 to 3
    // and positions from 1 to 4, so skill 2 selects position 3; a skill out of range clears the
    // choice.
    FillLevelTitles(playerClass);
    SetComboValue(skill_, skill >= 0 && skill <= 3 ? skill + 1 : 0);
    char text[2048] = {};
    // Without a setting, the game folder kilnset --set-game-folder stored; with none set either,
    // an empty field says so better than a warning about the missing key.
    const std::string game = GameFolder();
    auto read = [&](const char* key, const std::string& fallback) {
        if (fallback.empty())
            GetPrivateProfileStringA(kSection, key, "", text, DWORD(sizeof text), settings.c_str());
        else
            ReadIniString(
                kSection, key, fallback.c_str(), settings.c_str(), text, int(sizeof text));
    };
    // Both reads share the one text buffer, so each result goes into its field before the next
    // read overwrites it.
    read(ResString(6412).c_str(), GameProgramIn(game));
    SetWindowTextA(exe_, text);
    read(ResString(6411).c_str(), game);
    SetWindowTextA(strings_, GameStringsFile(text).c_str());
}

void GameSettingsPanel::ReadWorldRecord()
{
    // These are the values shown when there is no document, no root or no readable record. A
    // loaded record replaces the flags and the track outright, but its text fields replace a
    // default only when they are not empty.
    uint32_t bits = 0x8000;
    std::string title = "Untitled Level", midi = "None";
    int32_t track = 0;
    std::string wad = Folder() + ResPath(6418);
    std::string strings = Text(strings_);
    EntityRecord record;
    ModelObject* root = document_ && document_->world ? document_->world->root : nullptr;
    if (root && record.LoadFrom(root->GetAttributes()) == 1) {
        bits = record.object_flags;
        track = record.soundtype;
        auto take = [](std::string* to, const char* field, size_t size) {
            if (field[0])
                *to = RecordText(field, size);
        };
        take(&title, record.message, sizeof record.message);
        take(&wad, record.wad, sizeof record.wad);
        take(&midi, record.midi, sizeof record.midi);
        take(&strings, record.strings_file, sizeof record.strings_file);
    }
    // The first of the first three bits found set decides. With none of them set the choice is the
    // fourth type, so that type's own bit need not be tested.
    int world = 4;
    for (int i = 0; i < 3; i++)
        if (bits & kGameWorldBits[i]) {
            world = i + 1;
            break;
        }
    SetComboValue(worldType_, world);
    SetWindowTextA(title_, title.c_str());
    SetWindowTextA(cdTrack_, std::to_string(track).c_str());
    SetWindowTextA(wad_, wad.c_str());
    SetWindowTextA(strings_, strings.c_str());
    // The first item that begins with the name, whatever its case; else "None".
    int pick = 1;
    const LRESULT count = SendMessageA(midi_, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; i++) {
        char item[512] = {};
        // An item that would not fit the buffer with its terminator is passed over, because
        // CB_GETLBTEXT copies without knowing the buffer's size.
        if (SendMessageA(midi_, CB_GETLBTEXTLEN, WPARAM(i), 0) >= LRESULT(sizeof item))
            continue;
        SendMessageA(midi_, CB_GETLBTEXT, WPARAM(i), LPARAM(item));
        // Comparing only as many characters as the record holds lets a name that was cut to the
        // field's size still find its full file name. The name is never empty here: an empty field
        // leaves "None" in place, which matches the first item.
        if (strncasecmp(item, midi.c_str(), midi.size()) == 0) {
            pick = int(i) + 1;
            break;
        }
    }
    SetComboValue(midi_, pick);
}

// The chosen skill is kept by position across the change of class: position 3 stays position 3
// under its new title. A class without titles leaves the list as it is.
void GameSettingsPanel::FillLevelTitles(int32_t playerClass)
{
    const char* const* titles = LevelTitles(playerClass);
    if (!titles)
        return;
    const int selected = ComboValue(skill_);
    SendMessageA(skill_, CB_RESETCONTENT, 0, 0);
    for (int i = 0; i < 4; i++)
        SendMessageA(skill_, CB_ADDSTRING, 0, LPARAM(titles[i]));
    SetComboValue(skill_, selected);
}

int GameSettingsPanel::WriteIni()
{
    // Takes 1 off the skill's position to get back to the stored range of 0 to 3, the reverse of
    // ReadIni. The class is stored as its position.
    return SaveGameSettings(Folder(), ComboValue(playerClass_), ComboValue(skill_) - 1, Text(exe_));
}

void GameSettingsPanel::WriteWorldRecord()
{
    ModelObject* root = document_ && document_->world ? document_->world->root : nullptr;
    AttributeList* list = root ? root->GetAttributes() : nullptr;
    if (!list)
        return;
    EntityRecord record;
    // The existing record is read first, so that fields the page does not show go back as they
    // were read.
    record.LoadFrom(list);
    const int world = ComboValue(worldType_);
    // Position 1 and no choice at all both store the first type's bit. Positions 2 to 4 take the
    // bit one index lower, so 3 takes kGameWorldBits[2].
    record.object_flags = world >= 2 && world <= 4 ? kGameWorldBits[world - 1] : kGameWorldBits[0];
    SetRecordText(record.message, sizeof record.message, Text(title_));
    SetRecordText(record.wad, sizeof record.wad, Text(wad_));
    SetRecordText(record.strings_file, sizeof record.strings_file, Text(strings_));
    record.soundtype = LeadingNumber(Text(cdTrack_));
    std::string midi;
    const int pick = ComboValue(midi_);
    if (pick > 0) {
        const LRESULT length = SendMessageA(midi_, CB_GETLBTEXTLEN, WPARAM(pick - 1), 0);
        // The buffer is sized from the item's own length, so long file names are read whole. They
        // are cut only when they are put into the record.
        std::vector<char> item(size_t(std::max<LRESULT>(length, 0)) + 1, 0);
        SendMessageA(midi_, CB_GETLBTEXT, WPARAM(pick - 1), LPARAM(item.data()));
        midi = item.data();
    }
    // "None" is stored as an empty field, which ReadWorldRecord shows as "None" again.
    SetRecordText(record.midi, sizeof record.midi, midi == "None" ? "" : midi);
    // The document is marked changed only when the record was really stored. A list exists only
    // when document_ does, so the pointer needs no further test here.
    if (record.StoreIn(list) == 1)
        document_->SetDirty(1);
}

// A null control counts as item 0 and falls to the default. Answering 4 for OK and Cancel matters:
// the dialog's own ControlChanged acts on those two only when it gets 4 back.
int GameSettingsPanel::ControlChanged(Control* control, int, int, int)
{
    switch (control ? control->GetId() : 0) {
    case kGameClass:
        FillLevelTitles(ComboValue(playerClass_));
        return 1;
    case kGameExeButton:
        Browse(exe_, "Exe Files (*.exe)|*.exe|", "Choose EXE File", ".exe");
        return 1;
    case kGameWadButton:
        Browse(wad_, "Wad Files (*.wad)|*.wad|", "Choose WAD File", ".wad");
        return 1;
    case kGameStringsButton:
        Browse(strings_, "TXT Files (*.txt)|*.txt|", "Choose Strings.txt File", ".txt");
        return 1;
    default:
        return 4;
    }
}

void GameSettingsPanel::Browse(
    HWND field, const char* filter, const char* title, const char* extension)
{
    // The field's folder is where the dialog starts, its file name the one proposed.
    const std::string current = Text(field);
    // "C:\Games\a.wad" gives the folder "C:\Games" and the name "a.wad". Text without a separator
    // is taken as a folder, and no name is proposed.
    const size_t slash = current.find_last_of("\\/");
    const std::string folder = slash == std::string::npos ? current : current.substr(0, slash);
    const std::string name = slash == std::string::npos ? "" : current.substr(slash + 1);
    char file[260] = {}, fileTitle[260] = {};
    std::snprintf(file, sizeof file, "%s", name.c_str());
    // The file buffer works both ways: it goes in with the proposed name and comes back with the
    // chosen path. When the user cancels, the field keeps its text.
    if (AskOpenFile(filter, title, extension, folder.c_str(), file, fileTitle))
        SetWindowTextA(field, file);
}

int GameSettingsDialog::ControlChanged(Control* control, int value, int flag, int extra)
{
    // The page gets the event first through the base class. Only an event answered with 4, and
    // only while the page is attached, is looked at for OK or Cancel.
    const int handled = TabbedDialog::ControlChanged(control, value, flag, extra);
    if (handled != 4 || !control || !panel_)
        return handled;
    if (control->GetId() == kGameOk) {
        // A field refusing its value keeps the dialog open, having said why.
        if (!CheckPageValues())
            return handled;
        panel_->WriteIni();
        panel_->WriteWorldRecord();
        EndWith(1);
    } else if (control->GetId() == kGameCancel) {
        EndWith(2);
    }
    return handled;
}

int GameSettingsDialog::Run(DesignDocument* document, const std::string& programDirectory)
{
    auto* dialog = new GameSettingsDialog();
    // The order matters from here on: the page's document and directory are set before
    // ShowSinglePage, because showing makes the page and its Load reads both.
    dialog->InitPages(0);
    auto* panel = new GameSettingsPanel();
    panel->SetDocument(document);
    panel->SetProgramDirectory(programDirectory);
    dialog->panel_ = panel;
    if (!dialog->ShowSinglePage(kGameSettingsTemplate, panel))
        return -1;
    // The page is made at the first draw (above); the hook hears of it once that is done.
    g_shownWindow = dialog->GetWindow()->GetHWND();
    // A timer without a window is served by the message loop, so TellShown runs after the modal
    // loop below has started and not during this call.
    const UINT_PTR shown = SetTimer(nullptr, 0, 0, TellShown);
    // The class name is needed because this class's static Run hides the base method that waits
    // for the user.
    const int answer = dialog->ModalDialog::Run();
    // Ended before it was told: the hook hears of no window that is gone.
    KillTimer(nullptr, shown);
    g_shownWindow = nullptr;
    // Clearing the pointer before closing makes Item answer null and stops ControlChanged from
    // reaching the page while the dialog is taken down.
    dialog->panel_ = nullptr;
    dialog->CloseDialog();
    return answer == 1 ? 1 : answer == 2 ? 2 : -1;
}

void InstallGameSettingsDialog() { GameSettingsDialogHook = RunForDispatch; }

void RemoveGameSettingsDialog()
{
    // A hook that someone else has installed since is left in place.
    if (GameSettingsDialogHook == RunForDispatch)
        GameSettingsDialogHook = nullptr;
}
