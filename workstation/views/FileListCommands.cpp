/*
 * Carries out the file list's commands by changing the disk, the settings or the shared clipboard
 * object, then telling the host so that the tree and the list follow. Selections arrive as
 * pointers to the list's records; a null pointer is reported with a warning and not followed. The
 * object holds only references to its settings, clipboard and host, so all three must outlive it.
 * Directory records keep a trailing separator on their path, which the rename and new directory
 * commands preserve.
 */
#include "workstation/views/FileListCommands.h"

#include "workstation/app/Messages.h"
#include "workstation/app/PathText.h"
#include "workstation/filedialogs/PakDlg.h"
#include "workstation/formats/PakFile.h"
#include "workstation/formats/WadArchive.h"

#include <win32/mmsystem.h>

int FileListCommands::OnFileHide(
    const std::vector<const listiteminfo*>& selected, const std::string& currentDirectory)
{
    int hidden = 0;
    // A refusal ends the loop but undoes nothing: for a file, an option and another file, the
    // first is hidden, the option is refused, the last is not reached and the answer is 1.
    for (const listiteminfo* item : selected) {
        if (!item) {
            ShowWarning("Couldn't get listiteminfo!", "CFileView::OnFileHide");
            break;
        }
        if (item->kind == kConfigurationItem) {
            ShowMessage("You cannot hide a configuration. Try Removing it.", item->name);
            break;
        }
        if (item->kind == kOptionItem) {
            ShowMessage("You cannot hide an option.", item->name);
            break;
        }
        if (item->kind == kDirectoryItem) {
            if (currentDirectory.empty()) {
                ShowMessage(
                    "Use the Remove command for base directories and projects.", item->name);
                break;
            }
            // Directories go to the tree by name, resolved against its selection, while files are
            // recorded here by full path.
            m_host.HideDirectory(item->name);
        } else {
            HideFile(item->path);
        }
        ++hidden;
    }
    return hidden;
}

int FileListCommands::HideFile(const std::string& path)
{
    m_settings.m_FileExceptions.push_back({path});
    return 1;
}

void FileListCommands::OnDelete(const std::vector<const listiteminfo*>& selected)
{
    // A null record costs only its own turn here, unlike in OnFileHide, where it ends the loop.
    // Configurations and options match neither branch and are left alone.
    for (const listiteminfo* item : selected) {
        if (!item) {
            ShowWarning("Couldn't get listiteminfo!", "CFileView::OnDelete");
            continue;
        }
        if (item->kind == kDirectoryItem) {
            m_clipboard.DeleteDirectory(item->path);
            m_host.RemoveDirectory(item->name);
        } else if (item->kind == kFileItem) {
            m_clipboard.DeleteFile(item->path);
        }
    }
}

int FileListCommands::OnEndlabeledit(listiteminfo& item, const std::string& newText)
{
    if (newText.empty())
        return 0; // the edit was cancelled
    bool directory = item.kind == kDirectoryItem;
    std::string oldPath = WithoutSeparator(item.path);
    std::string newPath = ParentPart(oldPath) + newText;
    // The new text is a name, never a path: it may not lead out of the listed directory.
    if (!NameFitsPath(newText) || !MoveFileA(oldPath.c_str(), newPath.c_str())) {
        ShowMessage("failed to change name");
        return 0;
    }
    // Kept before the record is overwritten, because the tree still knows the child by its old
    // label.
    std::string oldName = item.name;
    item.path = directory ? WithSeparator(newPath) : newPath;
    item.name = newText;
    if (directory)
        m_host.DeleteChildren(oldName, newText);
    return 1;
}

std::string FileListCommands::OnCreatepak(const listiteminfo* item)
{
    if (!item) {
        ShowWarning("Couldn't get listiteminfo!", "CFileView::OnCreatepak");
        return std::string();
    }
    std::string pack
        = CreatePakWithProgress(item->path, m_settings.m_PakLower, "Failed to create pack file!");
    if (pack.empty())
        return pack;
    // Reached only with a non-empty path, so the list is not asked to show a pack that was not
    // made.
    m_host.CheckForFile(pack);
    return pack;
}

int FileListCommands::NewDirectory(const std::string& currentDirectory, listiteminfo* created)
{
    std::string directory = WithSeparator(currentDirectory);
    SetCurrentDirectoryA(directory.c_str());
    // Numbered names go on only while the name is taken, and not for ever.
    for (int n = 0; n < 10000; ++n) {
        std::string name = n == 0 ? "New Directory" : "New Directory" + std::to_string(n);
        std::string path = directory + name;
        if (CreateDirectoryA(path.c_str(), nullptr)) {
            if (created) {
                *created = listiteminfo{};
                created->kind = kDirectoryItem;
                created->name = name;
                created->type_name = "Directory";
                created->path = path + kPathSeparator;
            }
            return 1;
        }
        // Creation failed, so this tells a taken name from a hopeless directory. If "New
        // Directory" exists, n = 1 is tried next; if nothing has that name, another number would
        // not help.
        if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES)
            break; // not taken: the directory cannot be made at all
    }
    ShowMessage("Couldn't create a new directory in " + directory + ".");
    return 0;
}

std::string FileListCommands::NewWad(const std::string& currentDirectory)
{
    std::string directory = WithSeparator(currentDirectory);
    std::string path = directory + "NewWad.wad";
    // Probes before writing, so an existing archive is not overwritten. With NewWad.wad and
    // NewWad1.wad present the result is NewWad2.wad; once NewWad9999.wad is also taken, the answer
    // is empty without a message.
    for (int n = 1; GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; ++n) {
        if (n >= 10000)
            return std::string();
        path = directory + "NewWad" + std::to_string(n) + ".wad";
    }
    if (!CreateEmptyWad(path)) {
        ShowMessage("Couldn't create " + path + ".");
        return std::string();
    }
    m_host.CheckForFile(path);
    return path;
}

std::vector<std::string> FileListCommands::GatherFiles(
    const std::vector<const listiteminfo*>& selected)
{
    std::vector<std::string> paths;
    for (const listiteminfo* item : selected) {
        if (!item) {
            ShowWarning("Couldn't get listiteminfo!", "CFileView::GatherFiles");
            continue;
        }
        if (!item->path.empty())
            paths.push_back(item->path);
    }
    return paths;
}

int FileListCommands::OnEditCut(const std::vector<const listiteminfo*>& selected)
{
    // An empty selection still reaches the clipboard, as an empty list.
    return m_clipboard.SetCut(GatherFiles(selected));
}

int FileListCommands::OnEditCopy(const std::vector<const listiteminfo*>& selected)
{
    return m_clipboard.SetCopy(GatherFiles(selected));
}

int FileListCommands::OnEditPaste(const std::string& currentDirectory)
{
    // The host is not called here; the caller gets only the clipboard's answer.
    return m_clipboard.Paste(currentDirectory);
}

int FileListCommands::PlayWave(const listiteminfo& item)
{
    if (ExtensionOf(item.name) != "wav")
        return 0;
    // SND_ASYNC returns while the sound is still playing, and SND_NODEFAULT keeps Windows from
    // playing its default sound when the file cannot be found.
    return PlaySoundA(item.path.c_str(), nullptr, SND_FILENAME | SND_ASYNC | SND_NODEFAULT) ? 1 : 0;
}
