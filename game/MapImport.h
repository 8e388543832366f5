// A Hexen II .map file read into a new design document: the progress window with its Cancel,
// the faces' textures from the WAD2 file the world names, and the report of what was read.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "game/MapReader.h"

class DesignDocument;
class ModelObject;

struct MapImportServices {
    // The progress window: opened with its message, first line and total; moved; asked for
    // Cancel (non-zero once pressed); closed.
    std::function<void(const char* message, const char* line, int64_t total)> open;
    std::function<void(int64_t value)> value;
    std::function<int()> cancelled;
    std::function<void()> close;
    // The open dialog for the WAD2 file, with its title; false when the user cancelled.
    std::function<bool(const char* title, std::string* path)> chooseWad;
    // The report dialog: title and counts.
    std::function<void(const char* title, const ImportCounts& counts)> report;
    // Each object the import adds, with code 3 and the notification 1011 (an object was added).
    std::function<void(ModelObject* object, int32_t code, int32_t notice)> objectAdded;
};

// The new document made from the map, or null when the file cannot be opened (the current
// document then stays as it is; nothing was made). A reading the user cancelled keeps what was
// read before, with its textures, and the report (through the services) says so.
DesignDocument* ImportMapDocument(
    const std::string& path, const MapImportServices& services, ImportCounts* counts);

// The WAD2 file the world record names, else "kelbor.wad" in the program folder; "Find %s:"
// or "Find kelbor.wad:" as the title of the dialog that asks for it when it is not there. A
// relative name is taken from the map's folder; of a list separated by ';' the first.
std::string ImportWadPath(
    DesignDocument* document, std::string* title, const std::string& mapPath = std::string());
// Every WAD2 file of the world record's "wad" value (a list separated by ';'), each relative
// name taken from the map's folder, '\' read as a folder separator.
std::vector<std::string> ImportWadPaths(DesignDocument* document, const std::string& mapPath);
// The same files for a document already open, by the same rule: relative names from the folder
// of the map it was imported from, else from the folder of its own file (`documentPath`, empty
// for an untitled one).
std::vector<std::string> DocumentWadPaths(
    DesignDocument* document, const std::string& documentPath);
