// A small game installation for the workstation's tests: quake/id1 with pak0.pak, a WAD2, a
// maps folder with many files and a nested progs folder.
#pragma once
#include "workstation/formats/PakFile.h"
#include "workstation/formats/WadArchive.h"

#include <filesystem>
#include <string>

inline void BuildGameTree(const std::string& folder, int mapFiles = 200)
{
    namespace fs = std::filesystem;
    std::string root = folder + "/quake";
    fs::create_directories(root + "/id1/maps");
    fs::create_directories(root + "/id1/progs/sub");
    for (int i = 0; i < mapFiles; ++i) {
        std::string name = root + "/id1/maps/e" + std::to_string(i) + ".bsp";
        FILE* f = std::fopen(name.c_str(), "wb");
        std::fputs(("map " + std::to_string(i)).c_str(), f);
        std::fclose(f);
    }
    for (const char* name : {"/id1/progs/player.mdl", "/id1/progs/sub/s_light.spr"}) {
        FILE* f = std::fopen((root + name).c_str(), "wb");
        std::fputs(name, f);
        std::fclose(f);
    }
    CreateEmptyWad(root + "/id1/gfx.wad");
    // pak0.pak holds the progs folder.
    std::string pack = CreatePak(root + "/id1/progs", true);
    if (!pack.empty())
        fs::rename(pack, root + "/id1/pak0.pak");
}
