// The one Hexen II game folder the three programs share: the registry store's value that
// `kilnset --set-game-folder` writes, so a folder set once is where each program starts from.
#pragma once

#include <string>

// The key and value that hold the folder (the one holding data1).
extern const char* const kGameFolderKey;
extern const char* const kGameFolderValue;

// The folder the registry store names, without trailing separators; empty when none is set.
std::string RegisteredGameFolder();

// The game program in the folder: the first of the usual Linux engines' names found there
// (glhexen2, hexen2), else empty. An empty folder gives empty.
std::string GameProgramIn(const std::string& folder);
