/*
 * Wraps the common file dialogs and the shell's folder browser, so that callers get a plain path,
 * or an empty string when nothing was chosen. Opening and saving share AskForFile and differ in
 * the system function passed to it; ChooseDirectory settles where to start and leaves the rest to
 * PickDirectory.
 */
#include "workstation/app/Pickers.h"

#include "workstation/app/PathText.h"
#include "workstation/filedialogs/EditorSupport.h"

#include <win32/commdlg.h>
#include <win32/shell.h>

namespace {

// Descriptions and patterns alternate, each ended by a zero, and one more zero closes the list:
// "Maps" with "*.bsp" becomes Maps, zero, *.bsp, zero, zero.
std::string FilterText(const FileFilters& filters)
{
    std::string filter;
    for (const auto& [description, pattern] : filters)
        filter.append(description).append(1, '\0').append(pattern).append(1, '\0');
    filter.push_back('\0');
    return filter;
}

} // namespace

namespace {

// Both file dialogs hide the read-only box and prompt before a file is overwritten.
std::string AskForFile(BOOL (*ask)(LPOPENFILENAMEA), const FileFilters& filters,
    const std::string& defaultExtension, const std::string& initialName, HWND owner,
    const std::string& folder = std::string())
{
    std::string filter = FilterText(filters);
    char file[MAX_PATH] = "";
    // The buffer carries the suggested name in and the chosen path out; a longer suggestion is cut
    // to fit and still ends in a zero.
    lstrcpynA(file, initialName.c_str(), sizeof file);
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = filter.c_str();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrDefExt = defaultExtension.empty() ? nullptr : defaultExtension.c_str();
    ofn.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
    ofn.Flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
    // Cancelling and a failure of the dialog look the same to the caller.
    if (!ask(&ofn))
        return std::string();
    return file;
}

} // namespace

std::string PickOpenFile(const FileFilters& filters, HWND owner)
{
    return AskForFile(GetOpenFileNameA, filters, std::string(), std::string(), owner);
}

std::string PickOpenFile(const FileFilters& filters, const std::string& defaultExtension,
    const std::string& initialName, HWND owner, const std::string& folder)
{
    return AskForFile(GetOpenFileNameA, filters, defaultExtension, initialName, owner, folder);
}

std::string PickSaveFile(const FileFilters& filters, const std::string& defaultExtension,
    const std::string& initialName, HWND owner)
{
    // What is made goes beside the files the list shows, where it then appears.
    return AskForFile(
        GetSaveFileNameA, filters, defaultExtension, initialName, owner, EditorListedDirectory());
}

namespace {

// The browser can select a folder only once its window is ready, so the start directory travels in
// lParam until BFFM_INITIALIZED arrives. TRUE says that the data is a path, not an item list.
int CALLBACK SelectInitial(HWND hwnd, UINT message, LPARAM, LPARAM data)
{
    if (message == BFFM_INITIALIZED && data)
        SendMessageA(hwnd, BFFM_SETSELECTIONA, TRUE, data);
    return 0;
}

} // namespace

std::string PickDirectory(const std::string& initialIn, HWND owner)
{
    std::string initial = WithoutSeparator(initialIn);
    char name[MAX_PATH] = "";
    BROWSEINFOA info{};
    info.hwndOwner = owner;
    info.pszDisplayName = name;
    info.lpszTitle = "Choose a Directory:";
    info.lpfn = SelectInitial;
    // The callback reads this text while the browser is open, so `initial` must outlive the call
    // below.
    info.lParam = initial.empty() ? 0 : (LPARAM)initial.c_str();
    LPITEMIDLIST list = SHBrowseForFolderA(&info);
    if (!list)
        return std::string();
    char path[MAX_PATH] = "";
    BOOL ok = SHGetPathFromIDListA(list, path);
    // The item list belongs to the caller and is freed on both outcomes, before the result is
    // looked at.
    CoTaskMemFree(list);
    // A chosen item that is no file-system folder has no path and gives an empty string.
    return ok ? WithoutSeparator(path) : std::string();
}

std::string ChooseDirectory(const std::string& initial, const std::string& gameDirectory,
    const std::string& listedDirectory, HWND owner)
{
    std::string start = initial;
    if (start.empty())
        start = gameDirectory;
    if (start.empty())
        start = listedDirectory;
    return PickDirectory(start, owner);
}
