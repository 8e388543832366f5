#include "game/Launcher.h"

#include "formats/GameFolder.h"
#include "game/GameSettings.h"

#include <sys/stat.h>

#include <cstdio>

#include "platform/Path.h"
#include "platform/ResStrings.h"
#include "platform/Services.h"
#include "win32/crt.h"
#include "win32/windows.h"

namespace {

// Any five printable characters: the front end does not read it.
constexpr const char* kMarker = "GWMAP";

std::string ProgramFolder(const LaunchServices& s)
{
    if (!s.programDirectory.empty())
        return s.programDirectory;
    char buffer[2048] = {};
    ProgramDirectory(buffer);
    return buffer;
}

bool IsLaunchFile(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

char SeparatorOf(const std::string& path)
{
    return path.find('/') != std::string::npos ? '/' : '\\';
}

// "Error: %d\n%s" with the system's text for the last error; `skipZero` for a start that only
// failed when an error number is set.
void ReportError(bool skipZero)
{
    const DWORD err = GetLastError();
    if (skipZero && err == 0)
        return;
    char text[512] = {};
    const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, err, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), text, sizeof text, nullptr);
    if (n == 0) {
        AlertBox("Cannot Launch Compilers.  Out of Memory ???");
        return;
    }
    char message[640];
    std::snprintf(message, sizeof message, "Error: %d\n%s", int(err), text);
    AlertBox(message);
}

std::vector<const char*> Pointers(const std::vector<std::string>& words)
{
    std::vector<const char*> p;
    for (const std::string& w : words)
        p.push_back(w.c_str());
    p.push_back(nullptr);
    return p;
}

std::string ShortPath(const std::string& path)
{
    char buffer[2048] = {};
    const DWORD n = GetShortPathNameA(path.c_str(), buffer, sizeof buffer);
    return n > 0 && n < sizeof buffer ? std::string(buffer) : path;
}

} // namespace

std::string LaunchMapName(const std::string& mapPath)
{
    const size_t slash = mapPath.find_last_of("\\/");
    std::string name = slash == std::string::npos ? mapPath : mapPath.substr(slash + 1);
    for (size_t i = 1; i < name.size(); i++)
        if (name[i] == '.' && name[i - 1] != '.')
            return name.substr(0, i);
    return name;
}

std::string GameDirectory(const std::string& programDirectory)
{
    const std::string folder = GameFolderSetting(programDirectory);
    return folder + SeparatorOf(folder);
}

std::vector<std::string> FrontEndArguments(
    const std::string& programDirectory, const std::string& mapPath)
{
    // The installed name; a build of the front end for this system carries its plain name, and
    // the build tree keeps each program in a folder of its own (apps/gridwork, apps/kilnset).
    std::string program = programDirectory + ResString(6419);
    if (!IsLaunchFile(program)) {
        for (const char* other : {"kilnset", "../kilnset/kilnset"})
            if (IsLaunchFile(programDirectory + other)) {
                program = programDirectory + other;
                break;
            }
    }
    return {program, kMarker, mapPath};
}

int LaunchGame(const std::string& mapPath, int32_t game, const LaunchServices& services)
{
    if (game != 22)
        return 0;
    const std::string folder = ProgramFolder(services);
    const std::vector<std::string> frontEnd = FrontEndArguments(folder, mapPath);
    std::vector<const char*> argv = Pointers(frontEnd);
    SetLastError(0);
    intptr_t result = _spawnv(_P_WAIT, frontEnd[0].c_str(), argv.data());
    if (result == kFrontEndDone)
        return 0;
    // A child's exit code reaches its parent as its low eight bits.
    if (result != kFrontEndLaunch && result != (kFrontEndLaunch & 0xFF)) {
        if (result == -1) {
            ReportError(false);
            return 0;
        }
        // The front end ran and answered: its own code says what happened, not the system's.
        const char* what = result == kFrontEndFailed ? " (the compile failed)"
            : result == kFrontEndStopped             ? " (the compile was stopped)"
                                                     : "";
        char message[256];
        std::snprintf(message, sizeof message,
            "Error: %d\nKilnset ended with exit code %d%s.", int(result), int(result), what);
        AlertBox(message);
        return 0;
    }
    const char* question = "Would you like to exit Gridwork before launching Hexen II ?";
    const int answer = services.ask
        ? services.ask(question, "Hexen II Launcher")
        : MessageBoxA(nullptr, question, "Hexen II Launcher", MB_YESNOCANCEL);
    if (answer != IDYES && answer != IDNO)
        return 0;
    const std::string batch = folder + ResString(6405);
    const std::string settings = GameSettingsFile(folder);
    const std::string gameFolder = GameDirectory(folder);
    char exe[2048] = {}, playerClass[2048] = {}, skill[2048] = {};
    const std::string section = ResString(6410);
    GetPrivateProfileStringA(section.c_str(), ResString(6412).c_str(),
        GameProgramIn(RegisteredGameFolder()).c_str(), exe, sizeof exe, settings.c_str());
    ReadIniString(section.c_str(), ResString(6414).c_str(), ResString(6416).c_str(),
        settings.c_str(), playerClass, sizeof playerClass);
    ReadIniString(section.c_str(), ResString(6413).c_str(), ResString(6417).c_str(),
        settings.c_str(), skill, sizeof skill);
    std::string shortFolder = ShortPath(gameFolder);
    if (!shortFolder.empty() && shortFolder.back() != '\\' && shortFolder.back() != '/')
        shortFolder += SeparatorOf(shortFolder);
    // Both answers ask about saving; the editor gives way to the game only when that question
    // was not cancelled, else unsaved work would go with it.
    const int mayClose = services.confirmClose ? services.confirmClose() : 1;
    if (answer == IDYES && !mayClose)
        return 0;
    const std::vector<std::string> words
        = {batch, shortFolder, ShortPath(exe), playerClass, skill, LaunchMapName(mapPath)};
    std::vector<const char*> args = Pointers(words);
    SetLastError(0);
    if (answer == IDNO) {
        if (_spawnv(_P_DETACH, batch.c_str(), args.data()) == -1)
            ReportError(true);
        return 0;
    }
    const intptr_t r = services.replace ? services.replace(batch.c_str(), args.data())
                                        : _execv(batch.c_str(), args.data());
    if (r == -1)
        ReportError(true);
    return 0;
}
