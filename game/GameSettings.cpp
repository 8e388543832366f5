#include "game/GameSettings.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "model/Document.h"
#include "model/EntityRecord.h"
#include "model/ModelObject.h"
#include "model/World.h"
#include "platform/Path.h"
#include "platform/RegistryValue.h"
#include "platform/Services.h"

void (*GameSettingsShownHook)(HWND dialog) = nullptr;

namespace {

std::string NativeOf(const std::string& path)
{
    char native[1024];
    ResolveNativePath(path.c_str(), native, sizeof native);
    return native;
}

bool IsFile(const std::string& path)
{
    struct stat st {};
    return ::stat(NativeOf(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool CanWriteIn(const std::string& folder)
{
    return ::access(NativeOf(folder.empty() ? "." : folder).c_str(), W_OK) == 0;
}

// Why a file cannot be written, in the system's words: its folder first, then the file itself;
// empty when neither says anything.
std::string WhyNotWritable(const std::string& path)
{
    const std::string native = NativeOf(path);
    const size_t slash = native.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : native.substr(0, slash + 1);
    if (::access(folder.c_str(), W_OK) != 0)
        return std::strerror(errno);
    if (::access(native.c_str(), F_OK) == 0 && ::access(native.c_str(), W_OK) != 0)
        return std::strerror(errno);
    return std::string();
}

// hx2.ini in the settings folder's Windows directory; empty when there is none.
std::string KeptGameSettingsFile()
{
    char windows[MAX_PATH] = {};
    const UINT n = GetWindowsDirectoryA(windows, sizeof windows);
    if (n == 0 || n >= sizeof windows)
        return std::string();
    return std::string(windows) + "/hx2.ini";
}

} // namespace

std::string GameSettingsFile(const std::string& programFolder)
{
    const std::string beside = programFolder + "hx2.ini";
    if (CanWriteIn(programFolder))
        return beside;
    const std::string kept = KeptGameSettingsFile();
    return !kept.empty() && IsFile(kept) ? kept : beside;
}

std::string GameSettingsFileToWrite(const std::string& programFolder)
{
    const std::string beside = programFolder + "hx2.ini";
    if (CanWriteIn(programFolder))
        return beside;
    const std::string kept = KeptGameSettingsFile();
    if (kept.empty())
        return beside;
    // What the file beside the editor holds beyond the dialog's keys (the game's folder) goes
    // along; a failed copy leaves the values the dialog writes.
    if (!IsFile(kept) && IsFile(beside))
        CopyFileA(beside.c_str(), kept.c_str(), TRUE);
    return kept;
}

namespace {

constexpr const char* kSection = "Hexen2Info";
constexpr UINT kShownMessage = WM_APP + 1;

const char* const kClasses[4] = {"Paladin", "Crusader", "Necromancer", "Assassin"};
const char* const kWorldTypes[4] = {"Medieval", "Egyptian", "Meso-American", "Greco-Roman"};
const char* const kTitles[4][4] = {{"Apprentice", "Squire", "Adept", "Lord"},
    {"Gallant", "Holy Avenger", "Divine Hero", "Legend"},
    {"Soccerer", "Dark Servant", "Warlock", "Lich King"},
    {"Rogue", "Cutthroat", "Executioner", "Widow Maker"}};
// The world type bits by World Type position.
constexpr uint32_t kWorldBits[4] = {0x8000, 0x20000, 0x10000, 0x40000};

// The template's bytes, field by field as the dialog manager reads them.
struct TemplateWriter {
    std::vector<uint8_t> bytes;
    void Word(uint16_t v)
    {
        bytes.push_back(uint8_t(v));
        bytes.push_back(uint8_t(v >> 8));
    }
    void Dword(uint32_t v)
    {
        Word(uint16_t(v));
        Word(uint16_t(v >> 16));
    }
    void Text(const char* s)
    {
        while (*s)
            Word(uint8_t(*s++));
        Word(0);
    }
    void Align()
    {
        while (bytes.size() % 4)
            bytes.push_back(0);
    }
    void Item(uint32_t style, int x, int y, int cx, int cy, int id, uint16_t atom, const char* text)
    {
        Align();
        Dword(style | WS_CHILD | WS_VISIBLE);
        Dword(0);
        for (int v : {x, y, cx, cy})
            Word(uint16_t(int16_t(v)));
        Word(uint16_t(id));
        Word(0xFFFF);
        Word(atom);
        Text(text);
        Word(0);
    }
};

constexpr uint16_t kButton = 0x80, kEdit = 0x81, kStatic = 0x82, kCombo = 0x85;

int ComboValue(HWND combo)
{
    const LRESULT n = SendMessageA(combo, CB_GETCURSEL, 0, 0);
    return n == CB_ERR ? 0 : int(n) + 1;
}

void SetComboValue(HWND combo, int value)
{
    const LRESULT count = SendMessageA(combo, CB_GETCOUNT, 0, 0);
    SendMessageA(
        combo, CB_SETCURSEL, value >= 1 && value <= count ? WPARAM(value - 1) : WPARAM(-1), 0);
}

std::string RecordText(const char* field, size_t size)
{
    return std::string(field, strnlen(field, size));
}

void SetRecordText(char* field, size_t size, const std::string& text)
{
    std::memset(field, 0, size);
    std::memcpy(field, text.data(), std::min(text.size(), size - 1));
}

// The leading decimal number of a text, as the integer field reads it.
int32_t LeadingNumber(const std::string& text)
{
    const long long v = std::strtoll(text.c_str(), nullptr, 10);
    return int32_t(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
}

INT_PTR CALLBACK GameSettingsProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* panel = reinterpret_cast<GameSettingsPanel*>(GetWindowLongPtrA(dialog, GWLP_USERDATA));
    switch (message) {
    case WM_INITDIALOG: {
        panel = reinterpret_cast<GameSettingsPanel*>(lParam);
        SetWindowLongPtrA(dialog, GWLP_USERDATA, LONG_PTR(panel));
        // Centred on the screen.
        RECT r{}, work{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        GetWindowRect(dialog, &r);
        const int w = r.right - r.left, h = r.bottom - r.top;
        MoveWindow(dialog, std::max(0, (int(work.right) - w) / 2),
            std::max(0, (int(work.bottom) - h) / 2), w, h, FALSE);
        panel->FindControls(dialog);
        panel->Load();
        PostMessageA(dialog, kShownMessage, 0, 0);
        return TRUE;
    }
    case kShownMessage:
        if (GameSettingsShownHook)
            GameSettingsShownHook(dialog);
        return TRUE;
    case WM_COMMAND: {
        const int item = LOWORD(wParam);
        if (panel && panel->ControlChanged(item, HIWORD(wParam)))
            return TRUE;
        if (item == kGameOk || item == IDOK) {
            panel->WriteIni();
            panel->WriteWorldRecord();
            EndDialog(dialog, 1);
            return TRUE;
        }
        if (item == kGameCancel || item == IDCANCEL) {
            EndDialog(dialog, 2);
            return TRUE;
        }
        return FALSE;
    }
    case WM_CLOSE:
        EndDialog(dialog, 2);
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace

const char* const* LevelTitles(int32_t playerClass)
{
    return playerClass >= 1 && playerClass <= 4 ? kTitles[playerClass - 1] : nullptr;
}

std::vector<uint8_t> GameSettingsTemplate()
{
    struct Row {
        uint32_t style;
        int x, y, cx, cy, id;
        uint16_t atom;
        const char* text;
    };
    constexpr uint32_t kList = CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
    constexpr uint32_t kPath = ES_AUTOHSCROLL | WS_HSCROLL | WS_BORDER | WS_TABSTOP;
    const Row rows[] = {
        {BS_GROUPBOX, 7, 6, 219, 58, -1, kButton, "Hexen II Load Options"},
        {SS_LEFT, 15, 22, 50, 8, -1, kStatic, "Class"},
        {kList, 70, 20, 146, 80, kGameClass, kCombo, ""},
        {SS_LEFT, 15, 42, 50, 8, -1, kStatic, "Skill Level"},
        {kList, 70, 40, 146, 80, kGameSkill, kCombo, ""},
        {BS_GROUPBOX, 7, 70, 219, 98, -1, kButton, "Level Options"},
        {SS_LEFT, 15, 86, 50, 8, -1, kStatic, "Level Title"},
        {ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 70, 84, 146, 12, kGameLevelTitle, kEdit, ""},
        {SS_LEFT, 15, 106, 50, 8, -1, kStatic, "World Type"},
        {kList, 70, 104, 146, 80, kGameWorldType, kCombo, ""},
        {SS_LEFT, 15, 126, 50, 8, -1, kStatic, "MIDI"},
        {kList, 70, 124, 146, 100, kGameMidi, kCombo, ""},
        {SS_LEFT, 15, 146, 50, 8, -1, kStatic, "CD Track"},
        {ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 70, 144, 40, 12, kGameCdTrack, kEdit, ""},
        {BS_GROUPBOX, 7, 174, 219, 104, -1, kButton, "Game Options"},
        {BS_PUSHBUTTON | WS_TABSTOP, 15, 188, 56, 14, kGameWadButton, kButton, "Wad Name"},
        {kPath, 76, 188, 140, 22, kGameWadPath, kEdit, ""},
        {BS_PUSHBUTTON | WS_TABSTOP, 15, 218, 56, 14, kGameExeButton, kButton, "Game Name"},
        {kPath, 76, 218, 140, 22, kGameExePath, kEdit, ""},
        {BS_PUSHBUTTON | WS_TABSTOP, 15, 248, 56, 14, kGameStringsButton, kButton, "Strings.txt"},
        {kPath, 76, 248, 140, 22, kGameStringsPath, kEdit, ""},
        {BS_DEFPUSHBUTTON | WS_TABSTOP, 58, 286, 50, 14, kGameOk, kButton, "OK"},
        {BS_PUSHBUTTON | WS_TABSTOP, 125, 286, 50, 14, kGameCancel, kButton, "Cancel"},
    };
    TemplateWriter t;
    t.Dword(DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU);
    t.Dword(0);
    t.Word(uint16_t(sizeof rows / sizeof rows[0]));
    for (int v : {0, 0, 233, 308})
        t.Word(uint16_t(v));
    t.Word(0); // no menu
    t.Word(0); // the dialog class
    t.Text("Game Options");
    t.Word(8);
    t.Text("MS Sans Serif");
    for (const Row& r : rows)
        t.Item(r.style, r.x, r.y, r.cx, r.cy, r.id, r.atom, r.text);
    return t.bytes;
}

std::string GameSettingsPanel::Folder() const
{
    if (!programDirectory_.empty())
        return programDirectory_;
    char folder[2048] = {};
    ProgramDirectory(folder);
    return folder;
}

std::string GameSettingsPanel::Text(HWND control) const
{
    char buffer[2048] = {};
    if (control)
        GetWindowTextA(control, buffer, sizeof buffer);
    return buffer;
}

int GameSettingsPanel::FindControls(HWND dialog)
{
    dialog_ = dialog;
    playerClass_ = GetDlgItem(dialog, kGameClass);
    skill_ = GetDlgItem(dialog, kGameSkill);
    worldType_ = GetDlgItem(dialog, kGameWorldType);
    title_ = GetDlgItem(dialog, kGameLevelTitle);
    midi_ = GetDlgItem(dialog, kGameMidi);
    cdTrack_ = GetDlgItem(dialog, kGameCdTrack);
    wad_ = GetDlgItem(dialog, kGameWadPath);
    exe_ = GetDlgItem(dialog, kGameExePath);
    strings_ = GetDlgItem(dialog, kGameStringsPath);
    for (const char* c : kClasses)
        SendMessageA(playerClass_, CB_ADDSTRING, 0, LPARAM(c));
    for (const char* w : kWorldTypes)
        SendMessageA(worldType_, CB_ADDSTRING, 0, LPARAM(w));
    return playerClass_ && skill_ && worldType_ && title_ && midi_ && cdTrack_ && wad_ && exe_
            && strings_
        ? 0
        : -1;
}

void GameSettingsPanel::Load()
{
    // The MIDI files of the game installation the registry names.
    char folder[129] = {};
    std::vector<std::string> names;
    if (ReadRegistryValue(HKEY_LOCAL_MACHINE,
            "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Hexen2_exe", "Path", folder,
            128)
        > 0) {
        const std::string pattern = std::string(folder) + "/data1/midi/*.mid";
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
    std::sort(names.begin(), names.end());
    SendMessageA(midi_, CB_RESETCONTENT, 0, 0);
    SendMessageA(midi_, CB_ADDSTRING, 0, LPARAM("None"));
    for (const std::string& n : names)
        SendMessageA(midi_, CB_ADDSTRING, 0, LPARAM(n.c_str()));
    ReadIni();
    ReadWorldRecord();
}

void GameSettingsPanel::ReadIni()
{
    const std::string settings = GameSettingsFile(Folder());
    int32_t playerClass = ReadIniInt(kSection, "PlayerClass", "1", settings.c_str());
    if (playerClass < 1 || playerClass > 4)
        playerClass = 1;
    SetComboValue(playerClass_, playerClass);
    const int32_t skill = ReadIniInt(kSection, "Skill", "0", settings.c_str());
    FillLevelTitles(playerClass);
    SetComboValue(skill_, skill >= 0 && skill <= 3 ? skill + 1 : 0);
    char text[2048] = {};
    ReadIniString(
        kSection, "ExeName", "C:\\hexen\\h2.exe", settings.c_str(), text, int(sizeof text));
    SetWindowTextA(exe_, text);
    ReadIniString(kSection, "Hexen2Path", "C:\\Hexen", settings.c_str(), text, int(sizeof text));
    SetWindowTextA(strings_, (std::string(text) + "/data1/strings.txt").c_str());
}

void GameSettingsPanel::ReadWorldRecord()
{
    uint32_t bits = 0x8000;
    std::string title = "Untitled Level", midi = "None";
    int32_t track = 0;
    std::string wad = Folder() + "Textures/kelbor.wad";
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
    int world = 4;
    for (int i = 0; i < 3; i++)
        if (bits & kWorldBits[i]) {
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
        if (SendMessageA(midi_, CB_GETLBTEXTLEN, WPARAM(i), 0) >= LRESULT(sizeof item))
            continue;
        SendMessageA(midi_, CB_GETLBTEXT, WPARAM(i), LPARAM(item));
        if (strncasecmp(item, midi.c_str(), midi.size()) == 0) {
            pick = int(i) + 1;
            break;
        }
    }
    SetComboValue(midi_, pick);
}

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

void GameSettingsPanel::WriteIni()
{
    const std::string settings = GameSettingsFileToWrite(Folder());
    const int playerClass = ComboValue(playerClass_);
    const std::string classText
        = std::to_string(playerClass >= 1 && playerClass <= 4 ? playerClass : 1);
    // The launcher hands Skill to the game: it stays within 0 to 3.
    const int skill = std::clamp(ComboValue(skill_) - 1, 0, 3);
    const bool written
        = WritePrivateProfileStringA(kSection, "PlayerClass", classText.c_str(), settings.c_str())
        && WritePrivateProfileStringA(
            kSection, "Skill", std::to_string(skill).c_str(), settings.c_str())
        && WritePrivateProfileStringA(kSection, "ExeName", Text(exe_).c_str(), settings.c_str());
    if (!written) {
        std::string text = "The game options could not be saved in \"" + settings + "\".";
        const std::string why = WhyNotWritable(settings);
        if (!why.empty())
            text += "\n\n" + why + ".";
        AlertBox(text.c_str());
    }
}

void GameSettingsPanel::WriteWorldRecord()
{
    ModelObject* root = document_ && document_->world ? document_->world->root : nullptr;
    AttributeList* list = root ? root->GetAttributes() : nullptr;
    if (!list)
        return;
    EntityRecord record;
    record.LoadFrom(list);
    const int world = ComboValue(worldType_);
    record.object_flags = world >= 2 && world <= 4 ? kWorldBits[world - 1] : kWorldBits[0];
    SetRecordText(record.message, sizeof record.message, Text(title_));
    SetRecordText(record.wad, sizeof record.wad, Text(wad_));
    SetRecordText(record.strings_file, sizeof record.strings_file, Text(strings_));
    record.soundtype = LeadingNumber(Text(cdTrack_));
    std::string midi;
    const int pick = ComboValue(midi_);
    if (pick > 0) {
        const LRESULT length = SendMessageA(midi_, CB_GETLBTEXTLEN, WPARAM(pick - 1), 0);
        std::vector<char> item(size_t(std::max<LRESULT>(length, 0)) + 1, 0);
        SendMessageA(midi_, CB_GETLBTEXT, WPARAM(pick - 1), LPARAM(item.data()));
        midi = item.data();
    }
    SetRecordText(record.midi, sizeof record.midi, midi == "None" ? "" : midi);
    if (record.StoreIn(list) == 1)
        document_->SetDirty(1);
}

int GameSettingsPanel::ControlChanged(int item, int notification)
{
    switch (item) {
    case kGameClass:
        if (notification == CBN_SELCHANGE)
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
        return 0;
    }
}

void GameSettingsPanel::Browse(
    HWND field, const char* filter, const char* title, const char* extension)
{
    // The field's folder is where the dialog starts, its file name the one proposed.
    const std::string current = Text(field);
    const size_t slash = current.find_last_of("\\/");
    const std::string folder = slash == std::string::npos ? current : current.substr(0, slash);
    const std::string name = slash == std::string::npos ? "" : current.substr(slash + 1);
    char filters[260] = {};
    std::snprintf(filters, sizeof filters - 1, "%s", filter);
    ReplaceChar(filters, '|', '\0', int(sizeof filters));
    char file[260] = {}, fileTitle[260] = {};
    std::snprintf(file, sizeof file, "%s", name.c_str());
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = GetFocus();
    ofn.lpstrFilter = filters;
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrFileTitle = fileTitle;
    ofn.nMaxFileTitle = sizeof fileTitle;
    ofn.lpstrInitialDir = folder.c_str();
    ofn.lpstrTitle = title;
    ofn.lpstrDefExt = extension;
    ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY;
    if (GetOpenFileNameA(&ofn))
        SetWindowTextA(field, file);
}

int GameSettingsDialog::Run(DesignDocument* document, const std::string& programDirectory)
{
    GameSettingsPanel panel;
    panel.SetDocument(document);
    panel.SetProgramDirectory(programDirectory);
    const std::vector<uint8_t> bytes = GameSettingsTemplate();
    const INT_PTR r = DialogBoxIndirectParamA(GetModuleHandleA(nullptr),
        reinterpret_cast<LPCDLGTEMPLATE>(bytes.data()), GetActiveWindow(), GameSettingsProc,
        LPARAM(&panel));
    return r == 1 ? 1 : r == 2 ? 2 : -1;
}
