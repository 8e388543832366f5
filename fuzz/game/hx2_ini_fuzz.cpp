// hx2.ini sits beside the editor where anyone may edit it: the game folder read from it (by the
// export, to find the game's strings file, and by the launcher) stays what it was when the Game
// Options dialog saves its keys into the same file.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/formats/FuzzFile.h"
#include "win32/windows.h"

namespace {

constexpr const char* kSection = "Hexen2Info";
constexpr const char* kKey = "Hexen2Path";
constexpr const char* kDefault = "C:\\Hexen";

// The folder as the game settings read it.
std::string ProfileValue(const std::string& path)
{
    char value[2048];
    GetPrivateProfileStringA(kSection, kKey, kDefault, value, sizeof value, path.c_str());
    return value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzFolder folder;
    const std::string path = folder.Write("hx2.ini", data, size);
    const std::string before = ProfileValue(path);
    // The keys the Game Options dialog writes.
    if (WritePrivateProfileStringA(kSection, "PlayerClass", "2", path.c_str())
        && WritePrivateProfileStringA(kSection, "Skill", "1", path.c_str())
        && WritePrivateProfileStringA(kSection, "ExeName", "/games/h2/h2", path.c_str())
        && ProfileValue(path) != before)
        std::abort();
    return 0;
}
