// The record attached to each item of the file list.
#pragma once
#include <cstdint>
#include <string>

enum ListItemKind {
    kConfigurationItem = 0,
    kOptionItem = 1,
    kDirectoryItem = 2,
    kFileItem = 3,
};

struct listiteminfo {
    int kind = kFileItem;
    std::string type_name; // the Type column; empty for options
    std::string path; // full path, a directory's ending in a separator; empty for the others
    std::string name; // the Name column
    int64_t size = 0; // bytes, files only
    int64_t modified = 0; // last-write time in seconds, files only
    int number = 0; // option number or configuration position
};
