// INI profile files and the registry store are read from outside: any bytes must be read
// without a fault, and a write over them must leave a file that reads back.
#include <sys/stat.h>
#include <unistd.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include "win32/kernel_hooks.h"
#include "win32/windows.h"

namespace {

std::string Home()
{
    // Never the user's own settings: a private folder for the whole run.
    static std::string home = [] {
        char folder[] = "/tmp/kelbor-fuzz-XXXXXX";
        const char* made = mkdtemp(folder);
        std::string h = made ? made : "/tmp/kelbor-fuzz";
        setenv("KELBOR_HOME", h.c_str(), 1);
        static char made_path[64];
        std::snprintf(made_path, sizeof made_path, "%s", h.c_str());
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(made_path, ignored);
        });
        return h;
    }();
    return home;
}

void WriteAll(const std::string& path, const uint8_t* data, size_t size)
{
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        if (size)
            std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string home = Home();
    // A first byte 'R' makes the rest a registry store; anything else is an INI file.
    bool registry = size > 0 && data[0] == 'R';
    if (registry) {
        ++data;
        --size;
    }
    if (!registry) {
        std::string ini = home + "/fuzz.ini";
        WriteAll(ini, data, size);
        char buffer[64];
        GetPrivateProfileStringA(nullptr, nullptr, "", buffer, sizeof buffer, ini.c_str());
        GetPrivateProfileStringA("a", nullptr, "", buffer, sizeof buffer, ini.c_str());
        GetPrivateProfileStringA("a", "k", "d", buffer, sizeof buffer, ini.c_str());
        GetPrivateProfileIntA("a", "n", 7, ini.c_str());
        GetPrivateProfileSectionA("a", buffer, sizeof buffer, ini.c_str());
        if (WritePrivateProfileStringA("a", "k", "value", ini.c_str())) {
            GetPrivateProfileStringA("a", "k", "", buffer, sizeof buffer, ini.c_str());
            if (std::string(buffer) != "value")
                std::abort();
        }
        return 0;
    }
    WriteAll(home + "/registry.ini", data, size);
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Test", 0, KEY_READ, &key) == ERROR_SUCCESS) {
        char name[64];
        BYTE value[64];
        for (DWORD i = 0; i < 8; ++i) {
            DWORD nameSize = sizeof name, valueSize = sizeof value, type = 0;
            if (RegEnumValueA(key, i, name, &nameSize, nullptr, &type, value, &valueSize)
                != ERROR_SUCCESS)
                break;
        }
        RegCloseKey(key);
    }
    if (RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Fuzz", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
            &key, nullptr)
        == ERROR_SUCCESS) {
        const BYTE text[] = "a\\b\"c";
        RegSetValueExA(key, "V", 0, REG_SZ, text, sizeof text);
        BYTE back[16];
        DWORD size2 = sizeof back;
        if (RegQueryValueExA(key, "v", nullptr, nullptr, back, &size2) != ERROR_SUCCESS
            || size2 != sizeof text)
            std::abort();
        RegCloseKey(key);
    }
    return 0;
}
