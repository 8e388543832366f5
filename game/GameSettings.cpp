/*
 * Chooses the ini file that holds the game options, reads the game folder from it and saves the
 * dialog's options to it; the name and bit tables for that dialog stand at the end. Reading and
 * saving choose separately: both take the file beside the editor while its folder is writable, and
 * otherwise look to the Windows directory, where reading accepts a copy only once it exists and
 * saving creates one. Section, key and file names come from the string table. Paths become native
 * ones only for direct system calls.
 */
#include "game/GameSettings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "formats/GameFolder.h"
#include "platform/Path.h"
#include "platform/ResStrings.h"
#include "platform/Services.h"
#include "win32/windows.h"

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
    // The slash stays on the folder, so a file right under the root gives "/" and not an empty
    // name; a bare file name is checked in ".".
    const size_t slash = native.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : native.substr(0, slash + 1);
    if (::access(folder.c_str(), W_OK) != 0)
        return std::strerror(errno);
    // A file that does not exist yet is no obstacle, so only one that exists and refuses writing
    // gives a reason.
    if (::access(native.c_str(), F_OK) == 0 && ::access(native.c_str(), W_OK) != 0)
        return std::strerror(errno);
    return std::string();
}

// hx2.ini in the settings folder's Windows directory; empty when there is none.
std::string KeptGameSettingsFile()
{
    char windows[MAX_PATH] = {};
    const UINT n = GetWindowsDirectoryA(windows, sizeof windows);
    // A result as large as the buffer is the size the call would have needed, so the buffer then
    // holds no usable path.
    if (n == 0 || n >= sizeof windows)
        return std::string();
    return std::string(windows) + "/" + ResString(6404);
}

} // namespace

std::string GameFolderSetting(const std::string& programFolder)
{
    char buffer[2048] = {};
    // The registered folder is passed as the call's default, so it comes back when the ini file or
    // the key is missing.
    GetPrivateProfileStringA(ResString(6410).c_str(), ResString(6411).c_str(),
        RegisteredGameFolder().c_str(), buffer, sizeof buffer,
        GameSettingsFile(programFolder).c_str());
    return buffer;
}

std::string GameStringsFile(const std::string& folder)
{
    return folder.empty() ? std::string() : folder + "/" + ResPath(6407);
}

std::string GameSettingsFile(const std::string& programFolder)
{
    const std::string beside = programFolder + ResString(6404);
    if (CanWriteIn(programFolder))
        return beside;
    const std::string kept = KeptGameSettingsFile();
    // Until a save has made the kept copy, reading stays with the file beside the editor, which
    // may be readable although its folder is not writable.
    return !kept.empty() && IsFile(kept) ? kept : beside;
}

std::string GameSettingsFileToWrite(const std::string& programFolder)
{
    const std::string beside = programFolder + ResString(6404);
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

int SaveGameSettings(
    const std::string& programFolder, int playerClass, int skill, const std::string& exe)
{
    const std::string section = ResString(6410);
    const char* kSection = section.c_str();
    const std::string settings = GameSettingsFileToWrite(programFolder);
    // An unknown class falls back to 1, so 5 gives 1 and not 4, while skill goes to the nearest
    // end: 7 gives 3 and -2 gives 0.
    const std::string classText = std::to_string(playerClass >= 1 && playerClass <= 4 ? playerClass : 1);
    // The launcher hands Skill to the game: it stays within 0 to 3.
    const std::string skillText = std::to_string(skill < 0 ? 0 : skill > 3 ? 3 : skill);
    // The chain stops at the first write that fails; values written before it stay in the file.
    const bool written = WritePrivateProfileStringA(
                             kSection, ResString(6414).c_str(), classText.c_str(), settings.c_str())
        && WritePrivateProfileStringA(
            kSection, ResString(6413).c_str(), skillText.c_str(), settings.c_str())
        && WritePrivateProfileStringA(kSection, ResString(6412).c_str(), exe.c_str(), settings.c_str());
    if (written)
        return 1;
    std::string text = "The game options could not be saved in \"" + settings + "\".";
    const std::string why = WhyNotWritable(settings);
    if (!why.empty())
        text += "\n\n" + why + ".";
    AlertBox(text.c_str());
    return 0;
}

const char* const kGameClassNames[4] = {"Paladin", "Crusader", "Necromancer", "Assassin"};
const char* const kGameWorldTypeNames[4] = {"Medieval", "Egyptian", "Meso-American", "Greco-Roman"};
// The bits do not rise with the position: Egyptian is 0x20000 and Meso-American 0x10000, so a
// position must be looked up here, not shifted.
const uint32_t kGameWorldBits[4] = {0x8000, 0x20000, 0x10000, 0x40000};

int (*GameSettingsDialogHook)(DesignDocument* document) = nullptr;

namespace {
const char* const kTitles[4][4] = {{"Apprentice", "Squire", "Adept", "Lord"},
    {"Gallant", "Holy Avenger", "Divine Hero", "Legend"},
    {"Soccerer", "Dark Servant", "Warlock", "Lich King"},
    {"Rogue", "Cutthroat", "Executioner", "Widow Maker"}};
} // namespace

const char* const* LevelTitles(int32_t playerClass)
{
    // Class 1 is row 0; any other number outside 1 to 4 gives null, which the caller has to check.
    return playerClass >= 1 && playerClass <= 4 ? kTitles[playerClass - 1] : nullptr;
}
