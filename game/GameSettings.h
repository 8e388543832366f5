// The Game Options dialog: the game installation's settings in hx2.ini beside the editor
// (player class, skill, game executable) and the level's settings in the world record of the
// model root (world type, title, MIDI music, CD track, texture WAD file, strings file).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "win32/windows.h"

class DesignDocument;

// hx2.ini of the editor in `programFolder` (with its trailing separator) as it is read: beside
// the editor, or the copy in the settings folder's Windows directory when the editor's folder
// cannot be written and options were saved there.
std::string GameSettingsFile(const std::string& programFolder);
// Where options are saved: beside the editor when its folder can be written, else in the
// settings folder's Windows directory, which starts as a copy of the file beside the editor.
std::string GameSettingsFileToWrite(const std::string& programFolder);

// The items of the dialog.
enum : int {
    kGameClass = 1057,
    kGameSkill = 1004,
    kGameLevelTitle = 1008,
    kGameWorldType = 1006,
    kGameMidi = 1014,
    kGameCdTrack = 1065,
    kGameWadPath = 1012,
    kGameExePath = 1011,
    kGameStringsPath = 1017,
    kGameWadButton = 1015,
    kGameExeButton = 1013,
    kGameStringsButton = 1016,
    kGameOk = 1291,
    kGameCancel = 1292,
};

// The four titles of a player class (1 to 4), in the order of the Skill Level list.
const char* const* LevelTitles(int32_t playerClass);

// The page of the dialog: finds its controls, fills them from the settings and stores them.
class GameSettingsPanel {
public:
    void SetDocument(DesignDocument* document) { document_ = document; }
    // The editor's folder with its trailing separator; empty: the running program's.
    void SetProgramDirectory(const std::string& folder) { programDirectory_ = folder; }

    // After the dialog's controls exist: finds them and fills the Class and World Type lists.
    int FindControls(HWND dialog);
    // The MIDI list, then hx2.ini, then the world record.
    void Load();
    // 1 when the item was handled here (class changed, a browse button).
    int ControlChanged(int item, int notification);

    void ReadIni();
    void WriteIni();
    void ReadWorldRecord();
    void WriteWorldRecord();
    void FillLevelTitles(int32_t playerClass);

private:
    std::string Folder() const;
    std::string Text(HWND control) const;
    void Browse(HWND field, const char* filter, const char* title, const char* extension);

    DesignDocument* document_ = nullptr;
    std::string programDirectory_;
    HWND dialog_ = nullptr;
    HWND playerClass_ = nullptr, skill_ = nullptr, worldType_ = nullptr, title_ = nullptr;
    HWND midi_ = nullptr, cdTrack_ = nullptr, wad_ = nullptr, exe_ = nullptr, strings_ = nullptr;
};

class GameSettingsDialog {
public:
    // Shows the dialog for the document and returns when it has ended: OK writes hx2.ini, then
    // the world record; Cancel writes nothing. 1 for OK, 2 for Cancel, negative when the
    // dialog could not be made.
    static int Run(DesignDocument* document, const std::string& programDirectory = "");
};

// Told when the dialog is on screen, before it waits for the user.
extern void (*GameSettingsShownHook)(HWND dialog);

// The dialog's template (233 x 308 dialog units, 8-point "MS Sans Serif"), built in code.
std::vector<uint8_t> GameSettingsTemplate();
