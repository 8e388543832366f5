// The file list's commands on its selected items and its listed directory: hide, delete,
// rename, create pack, new directory, new wad archive, cut, copy, paste and the sound preview.
// The list window keeps its items and selection; it hands the selected records here in list
// order and takes the items out or adds them afterwards as the answers say.
#pragma once
#include "workstation/app/FileClipboard.h"
#include "workstation/views/ListItemInfo.h"
#include "workstation/views/WorkstationSettings.h"

#include <string>
#include <vector>

// The services of the directory tree and the list the commands keep in step.
class FileListHost {
public:
    virtual ~FileListHost() = default;
    // The tree hides the child of its selection with this name (mode 0).
    virtual void HideDirectory(const std::string& name) {}
    // The tree drops the child of its selection with this name after it was deleted.
    virtual void RemoveDirectory(const std::string& name) {}
    // The tree relabels the child `oldName` of its selection after a rename.
    virtual void DeleteChildren(const std::string& oldName, const std::string& newName) {}
    // The list shows a file that was just written into the listed directory.
    virtual void CheckForFile(const std::string& path) {}
};

class FileListCommands {
public:
    FileListCommands(WorkstationSettings& settings, FileClipboard& clipboard, FileListHost& host)
        : m_settings(settings), m_clipboard(clipboard), m_host(host)
    {}

    // Hides the selected items one by one until one is refused (configurations, options, and
    // directories of the Projects listing, where `currentDirectory` is empty). Every selected
    // item then leaves the list. Answers the number hidden.
    int OnFileHide(
        const std::vector<const listiteminfo*>& selected, const std::string& currentDirectory);
    // The path joins the hidden files exactly as given.
    int HideFile(const std::string& path);
    // Deletes each selected directory (with everything in it) and file, without asking.
    void OnDelete(const std::vector<const listiteminfo*>& selected);
    // The label edit's end: renames the item on disk to `newText` in its own directory and
    // updates its record. A new name that is empty, holds a separator or a wildcard, or is
    // taken is refused with "failed to change name". Answers 1 when renamed.
    int OnEndlabeledit(listiteminfo& item, const std::string& newText);
    // A pack of the selected directory in the directory that holds it. Answers its path or "".
    std::string OnCreatepak(const listiteminfo* item);
    // Creates "New Directory" (or "New Directory1", 2, ...) in the listed directory and fills
    // `created` with its record. Answers 1, or 0 when no directory could be made.
    int NewDirectory(const std::string& currentDirectory, listiteminfo* created);
    // Writes an empty wad archive "NewWad.wad" (or "NewWad1.wad", ...). Answers its path or "".
    std::string NewWad(const std::string& currentDirectory);
    // The paths of the selected items in list order, directories with their separator.
    static std::vector<std::string> GatherFiles(const std::vector<const listiteminfo*>& selected);
    int OnEditCut(const std::vector<const listiteminfo*>& selected);
    int OnEditCopy(const std::vector<const listiteminfo*>& selected);
    int OnEditPaste(const std::string& currentDirectory);
    // Plays a .wav item asynchronously; any other item does nothing. Answers 1 when started.
    int PlayWave(const listiteminfo& item);

private:
    WorkstationSettings& m_settings;
    FileClipboard& m_clipboard;
    FileListHost& m_host;
};
