// What File > Game Options edits: the game installation's settings in hx2.ini beside the editor
// (player class, skill, game executable) and the level's settings in the world record of the
// model root (world type, title, MIDI music, CD track, texture WAD file, strings file). The
// dialog itself is the editor's own (editors/dialogs/GameSettingsDialog.h).
#pragma once

#include <cstdint>
#include <string>

class DesignDocument;

// hx2.ini of the editor in `programFolder` (with its trailing separator) as it is read: beside
// the editor, or the copy in the settings folder's Windows directory when the editor's folder
// cannot be written and options were saved there.
std::string GameSettingsFile(const std::string& programFolder);
// Where options are saved: beside the editor when its folder can be written, else in the
// settings folder's Windows directory, which starts as a copy of the file beside the editor.
std::string GameSettingsFileToWrite(const std::string& programFolder);
// The game folder the level's export and the launcher use: Hexen2Path in the editor's hx2.ini,
// else the folder `kilnset --set-game-folder` stored; as written, no separator added.
std::string GameFolderSetting(const std::string& programFolder);
// The strings file of the game in the folder, named below it by the string table
// (data1/strings.txt); empty for an empty folder.
std::string GameStringsFile(const std::string& folder);
// Writes PlayerClass (1 to 4; anything else 1), Skill (kept within 0 to 3) and ExeName, in that
// order, where options are saved: 1, or 0 after saying which file could not be written and why.
int SaveGameSettings(
    const std::string& programFolder, int playerClass, int skill, const std::string& exe);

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
// The four classes and the four world types, in the order of their lists, and the world type
// bits by World Type position.
extern const char* const kGameClassNames[4];
extern const char* const kGameWorldTypeNames[4];
extern const uint32_t kGameWorldBits[4];

// The Game Options dialog of the running editor for the document (framework/'s
// `GameSettingsDialog::Run`, installed at start-up): 1 for OK, 2 for Cancel, negative when it
// could not be shown. Without it the export dispatch answers -1.
extern int (*GameSettingsDialogHook)(DesignDocument* document);
