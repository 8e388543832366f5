// hx2.ini sits beside the editor where anyone may edit it: the game folder the map export reads
// from it (to find the game's strings file) is the one the launcher and the Game Options dialog
// read, and saving the Game Options leaves it as it was.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/formats/FuzzFile.h"
#include "game/MapWriter.h"
#include "win32/windows.h"

namespace {

constexpr const char* kSection = "Hexen2Info";
constexpr const char* kKey = "Hexen2Path";
constexpr const char* kDefault = "C:\\Hexen";
constexpr size_t kLimit = 259;

// The folder as the launcher and the dialog read it, to the export's length.
std::string ProfileValue(const std::string& path)
{
    char value[2048];
    GetPrivateProfileStringA(kSection, kKey, kDefault, value, sizeof value, path.c_str());
    return std::string(value).substr(0, kLimit);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzFolder folder;
    const std::string path = folder.Write("hx2.ini", data, size);
    const std::string exported = ReadIniValue(path, kSection, kKey, kDefault, kLimit);
    if (exported.size() > kLimit || exported != ProfileValue(path))
        std::abort();
    // The keys the Game Options dialog writes.
    if (WritePrivateProfileStringA(kSection, "PlayerClass", "2", path.c_str())
        && WritePrivateProfileStringA(kSection, "Skill", "1", path.c_str())
        && WritePrivateProfileStringA(kSection, "ExeName", "/games/h2/h2", path.c_str())
        && ReadIniValue(path, kSection, kKey, kDefault, kLimit) != exported)
        std::abort();
    return 0;
}
