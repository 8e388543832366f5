/*
 * Looks up the game folder in the registry store and finds a game program in a folder, answering
 * an empty string when either search fails.
 */
#include "formats/GameFolder.h"

#include <sys/stat.h>

#include <vector>

#include "win32/windows.h"

const char* const kGameFolderKey
    = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Hexen2_exe";
const char* const kGameFolderValue = "Path";

std::string RegisteredGameFolder()
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kGameFolderKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return std::string();
    DWORD type = 0, size = 0;
    std::vector<char> buffer;
    // The first query asks only for the size and the second fetches that many bytes. The extra
    // zero byte in the buffer ends the string even when the stored data has no terminator.
    LONG r = RegQueryValueExA(key, kGameFolderValue, nullptr, &type, nullptr, &size);
    if (r == ERROR_SUCCESS) {
        buffer.assign(size_t(size) + 1, '\0');
        r = RegQueryValueExA(
            key, kGameFolderValue, nullptr, &type, reinterpret_cast<LPBYTE>(buffer.data()), &size);
    }
    RegCloseKey(key);
    if (r != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
        return std::string();
    std::string folder = buffer.data();
    // A lone separator stays, so "/" is not cut down to an empty string.
    while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\'))
        folder.pop_back();
    return folder;
}

std::string GameProgramIn(const std::string& folder)
{
    if (folder.empty())
        return std::string();
    for (const char* name : {"glhexen2", "hexen2"}) {
        const std::string path = folder + "/" + name;
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            return path;
    }
    return std::string();
}
