// Pakbench's settings file as it is found at start-up: any bytes are judged without a fault, a
// damaged file or one of a later version is kept aside exactly as it was, and the one-step save
// that follows leaves a file that passes the check and that a second save leaves as it is.
#include "fuzz/formats/FuzzFile.h"
#include "win32/testing.h"
#include "workstation/app/SettingsFile.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzFolder folder;
    // Copies kept by an earlier input would change the names the next one keeps under.
    std::error_code ignored;
    for (const auto& e : std::filesystem::directory_iterator(folder.Path(""), ignored))
        std::filesystem::remove_all(e.path(), ignored);
    std::string path = folder.Write("Pakbench.INI", data, size);
    std::string input(reinterpret_cast<const char*>(data), size);
    std::string kept;
    int state = CheckSettingsFile(path, &kept);
    if (state != kSettingsGood && state != kSettingsDamaged && state != kSettingsLater)
        __builtin_trap(); // the file is there and readable
    if (state == kSettingsGood && !kept.empty())
        __builtin_trap();
    if (state != kSettingsGood && (kept.empty() || ReadAll(kept) != input))
        __builtin_trap(); // what was put aside is the file as it was
    if (ReadAll(path) != input)
        __builtin_trap(); // the check itself changes nothing
    // The save at exit: lines that are no setting are left out of the file it writes.
    SettingsProfile profile(path);
    if (profile.Begin()) {
        profile.Write("Misc", "ThingData", kSettingsVersion);
        profile.Write("Paths", "DefaultPath", "/games/quake/");
        if (profile.Commit()) {
            if (CheckSettingsFile(path) != kSettingsGood)
                __builtin_trap();
            if (profile.Read("Misc", "ThingData") != kSettingsVersion)
                __builtin_trap();
            // A clean file is saved as it is: nothing left to drop, and nothing added.
            const std::string saved = ReadAll(path);
            if (profile.Begin() && profile.Commit() && ReadAll(path) != saved)
                __builtin_trap();
        }
    }
    TestClearMessageBoxLog();
    return 0;
}
