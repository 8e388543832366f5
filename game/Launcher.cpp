#include "game/Launcher.h"

#include "formats/GameFolder.h"
#include "game/GameSettings.h"

#include <sys/stat.h>

#include <cstdio>
#include <string>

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

// Whether the thread has been asked to close or quit: a queued close (the close box's, or the
// one a signal posts) or a quit. Asking the queue also shows the program still answers it.
bool CloseAsked()
{
    MSG m;
    if (PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE))
        return true;
    return PeekMessageA(&m, nullptr, WM_SYSCOMMAND, WM_SYSCOMMAND, PM_NOREMOVE)
        && (m.wParam & 0xFFF0) == SC_CLOSE;
}

// What WaitForFrontEnd answers when a close came before the front end ended.
constexpr intptr_t kFrontEndLeft = -2;

// Starts the front end and waits for its exit code (-1 when it could not start). The wait looks
// at the queue every tenth of a second: a close asked for meanwhile ends it (kFrontEndLeft),
// rather than the program standing deaf until the compile is over.
intptr_t WaitForFrontEnd(const std::vector<std::string>& frontEnd)
{
    std::vector<const char*> argv = Pointers(frontEnd);
    SetLastError(0);
    const intptr_t started = _spawnv(_P_NOWAIT, frontEnd[0].c_str(), argv.data());
    if (started == -1)
        return -1;
    HANDLE process = reinterpret_cast<HANDLE>(started);
    while (WaitForSingleObject(process, 100) == WAIT_TIMEOUT)
        if (CloseAsked()) {
            CloseHandle(process);
            return kFrontEndLeft;
        }
    DWORD code = 0;
    const BOOL known = GetExitCodeProcess(process, &code);
    CloseHandle(process);
    return known ? intptr_t(code) : -1;
}

// What the front end's answer tells, after "Kilnset ended with exit code N".
std::string FrontEndAnswerText(intptr_t result)
{
    if (result == kFrontEndFailed)
        return " (the compile failed).";
    if (result == kFrontEndStopped)
        return " (the compile was stopped).";
    if (result != kFrontEndNotCopied)
        return ".";
    const std::string folder = RegisteredGameFolder();
    if (folder.empty())
        return ": the map was compiled, but not copied into the game, because no Hexen II game "
               "folder is set.\nSet it with: kilnset --set-game-folder FOLDER";
    return ": the map was compiled, but could not be copied into the game folder " + folder
        + " (Kilnset's output says why).";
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
    const intptr_t result = WaitForFrontEnd(frontEnd);
    if (result == kFrontEndDone || result == kFrontEndLeft)
        return 0;
    // A child's exit code reaches its parent as its low eight bits.
    if (result != kFrontEndLaunch && result != (kFrontEndLaunch & 0xFF)) {
        if (result == -1) {
            ReportError(false);
            return 0;
        }
        // The front end ran and answered: its own code says what happened, not the system's.
        const std::string message = "Error: " + std::to_string(result)
            + "\nKilnset ended with exit code " + std::to_string(result)
            + FrontEndAnswerText(result);
        AlertBox(message.c_str());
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
