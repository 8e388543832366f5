// The file and folder pickers the workstation asks with.
#pragma once
#include <win32/windows.h>

#include <string>
#include <utility>
#include <vector>

using FileFilters = std::vector<std::pair<std::string, std::string>>; // description, pattern

// The open-file dialog with the read-only box hidden and the overwrite prompt; answers the
// chosen path, or the empty text on Cancel.
std::string PickOpenFile(const FileFilters& filters, HWND owner = nullptr);
// The same, offering `initialName` and adding `defaultExtension` to a name typed without one;
// it opens in `folder` when one is given.
std::string PickOpenFile(const FileFilters& filters, const std::string& defaultExtension,
    const std::string& initialName, HWND owner = nullptr, const std::string& folder = {});

// The save-file dialog with the read-only box hidden and the overwrite prompt, offering
// `initialName` and adding `defaultExtension` to a name without one. It opens in the folder the
// file list shows, when it shows one.
std::string PickSaveFile(const FileFilters& filters, const std::string& defaultExtension,
    const std::string& initialName, HWND owner = nullptr);

// The folder picker ("Choose a Directory:"), opened on `initial` (a trailing separator is
// dropped). Answers the chosen directory without a trailing separator, or the empty text when
// the user cancels or the choice has no file-system path.
std::string PickDirectory(const std::string& initial, HWND owner = nullptr);

// The frame's folder question: opens on `initial`, or when that is empty on the game directory,
// or when that is empty too on the directory the file list shows.
std::string ChooseDirectory(const std::string& initial, const std::string& gameDirectory,
    const std::string& listedDirectory, HWND owner = nullptr);
