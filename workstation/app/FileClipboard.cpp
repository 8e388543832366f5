/*
 * Holds a list of paths with a copy or cut mode and turns a paste into one shell operation. Paste
 * walks the entries, expands plain directories into pairs of source and target files, and hands
 * the two parallel lists to the shell; after a cut it prunes the source directories that were
 * emptied. Deleting does not use the held entries: it walks a tree from the bottom up. Both gather
 * names that cannot be put into a path in one shared list, which is reported once at the end.
 */
#include "workstation/app/FileClipboard.h"

#include "workstation/app/Messages.h"
#include "workstation/app/PathText.h"

#include <sys/stat.h>

#include <cstring>

namespace {

bool IsLink(const std::string& path)
{
    // With a trailing separator lstat would follow the link to its directory, so the separator is
    // dropped first. A path that cannot be read counts as no link.
    struct stat st {};
    return lstat(WithoutSeparator(path).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool IsDirectory(const std::string& path)
{
    DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsDot(const char* name) { return !std::strcmp(name, ".") || !std::strcmp(name, ".."); }

// Each entry of the directory except "." and "..", with its attribute word.
template <typename F>
void ForEachEntry(const std::string& directory, F visit)
{
    WIN32_FIND_DATAA data;
    // The directory must already end in a separator. In Win32 matching, "*.*" also finds names
    // without a dot.
    HANDLE find = FindFirstFileA((directory + "*.*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        if (!IsDot(data.cFileName))
            visit(std::string(data.cFileName), data.dwFileAttributes);
    } while (FindNextFileA(find, &data));
    FindClose(find);
}

} // namespace

int FileClipboard::SetCopy(std::vector<std::string> entries)
{
    m_entries = std::move(entries);
    m_mode = kCopy;
    return 1;
}

int FileClipboard::SetCut(std::vector<std::string> entries)
{
    m_entries = std::move(entries);
    m_mode = kCut;
    return 1;
}

HWND FileClipboard::Owner() const { return m_host ? m_host->OwnerWindow() : nullptr; }

// Extends both lists together, so the nth source belongs to the nth target, as FOF_MULTIDESTFILES
// expects. Each path gets one zero here; Paste adds the one that closes the list.
void FileClipboard::AddPair(const std::string& source, const std::string& target)
{
    m_source.append(source).push_back('\0');
    m_target.append(target).push_back('\0');
    ++m_pairs;
}

int FileClipboard::Paste(const std::string& destinationIn)
{
    if (m_mode == kEmpty)
        return 1;
    // A refused paste returns with these half built, so they are reset here before the next try.
    m_source.clear();
    m_target.clear();
    m_pairs = 0;
    m_unnamed.clear();
    WaitCursor wait;
    std::string destination = WithSeparator(destinationIn);
    std::vector<std::pair<std::string, std::string>> directories;
    for (const std::string& entry : m_entries) {
        std::string name = LastComponent(entry);
        if (!NameFitsPath(name)) {
            m_unnamed.push_back(entry);
            continue;
        }
        if (EndsWithSeparator(entry)) {
            // Both texts end in a separator, so the prefix test compares whole components: cutting
            // "/a/b/" into "/a/b/c/" is refused, into "/a/bc/" it is not.
            if (m_mode == kCut && LowerText(destination).rfind(LowerText(entry), 0) == 0) {
                ShowMessage("Can't move a directory to one of its childern!");
                return 0;
            }
            std::string target = destination + name + kPathSeparator;
            // Pasting "/a/b/" into "/a/" makes the target "/a/b/", which is the entry itself.
            if (LowerText(entry) == LowerText(target)) {
                ShowMessage("Source and destination directories are the same.");
                return 0;
            }
            directories.emplace_back(entry, target);
            if (IsLink(entry))
                AddPair(WithoutSeparator(entry), WithoutSeparator(target)); // the link itself
            else
                GatherDirectory(entry, target);
        } else {
            AddPair(entry, destination + name);
        }
    }
    bool done = false;
    // When nothing was gathered, as with a single empty directory, the shell is not called and
    // `done` stays false, so a cut removes no source directory either.
    if (m_pairs > 0) {
        m_source.push_back('\0');
        m_target.push_back('\0');
        done = DoFileOperation();
    }
    // A cut removes from the source only the directories the move emptied; whatever it left
    // behind (skipped, failed or unnamed files, empty directories it did not reproduce) stays.
    if (m_mode == kCut && done)
        for (const auto& [source, target] : directories)
            if (!IsLink(source))
                RemoveMovedDirectories(source, target);
    ReportUnnamed("copied or moved");
    // A copy is emptied too, so entries can be pasted once; this also holds when the user aborted
    // the shell operation.
    m_entries.clear();
    m_mode = kEmpty;
    if (m_host)
        m_host->OnUpdateViews();
    return 1;
}

// Adds pairs for what lies below the source and descends only where the attribute word is exactly
// FILE_ATTRIBUTE_DIRECTORY. No target directory is created here: the shell makes those that the
// target paths need, so an empty directory yields no pair and is not reproduced.
void FileClipboard::GatherDirectory(std::string source, std::string target)
{
    source = WithSeparator(source);
    target = WithSeparator(target);
    ForEachEntry(source, [&](const std::string& name, DWORD attributes) {
        if (!NameFitsPath(name)) {
            m_unnamed.push_back(source + name);
        } else if (attributes == FILE_ATTRIBUTE_DIRECTORY) {
            GatherDirectory(source + name + kPathSeparator, target + name + kPathSeparator);
        } else {
            // Files, links and directories with further attributes go to the shell whole; it
            // copies a link as a link.
            AddPair(source + name, target + name);
        }
    });
}

bool FileClipboard::DoFileOperation()
{
    SHFILEOPSTRUCTA op{};
    op.hwnd = Owner();
    op.wFunc = m_mode == kCut ? FO_MOVE : FO_COPY;
    op.pFrom = m_source.c_str();
    op.pTo = m_target.c_str();
    // FOF_MULTIDESTFILES matches the lists entry by entry; without it the shell would take the
    // target as one directory for all sources. FOF_NOCONFIRMMKDIR spares a question for each
    // directory it has to make.
    op.fFlags = FOF_MULTIDESTFILES | FOF_NOCONFIRMMKDIR;
    SHFileOperationA(&op);
    return !op.fAnyOperationsAborted;
}

// Walks source and target in step and removes children before their parent, since only an empty
// directory can go. RemoveDirectoryA fails on one that still holds a file, and that failure is
// expected, so its result is not used.
void FileClipboard::RemoveMovedDirectories(const std::string& source, const std::string& target)
{
    ForEachEntry(source, [&](const std::string& name, DWORD attributes) {
        if (attributes == FILE_ATTRIBUTE_DIRECTORY && NameFitsPath(name))
            RemoveMovedDirectories(source + name + kPathSeparator, target + name + kPathSeparator);
    });
    // Only a directory that now stands at the target was moved; an empty one that never got
    // there stays, and one that still holds something cannot be removed.
    if (IsDirectory(target) && !IsLink(source))
        RemoveDirectoryA(source.c_str());
}

// Clears the shared list and reports it once around the whole recursion; DeleteTree calls itself
// for each subdirectory and so cannot do either.
int FileClipboard::DeleteDirectory(const std::string& path)
{
    WaitCursor wait;
    m_unnamed.clear();
    int r = DeleteTree(WithSeparator(path));
    ReportUnnamed("deleted");
    return r;
}

int FileClipboard::DeleteTree(const std::string& path)
{
    if (IsLink(path))
        return DeleteFile(WithoutSeparator(path)); // the link, never what it points at
    // Results of the nested deletions are not collected. Whatever survives keeps its directory
    // from being removed, so a file left in "/a/b/" brings a message for "/a/b/" and then one for
    // "/a/", and the top call answers 0.
    ForEachEntry(path, [&](const std::string& name, DWORD attributes) {
        if (!NameFitsPath(name))
            m_unnamed.push_back(path + name);
        else if (attributes == FILE_ATTRIBUTE_DIRECTORY)
            DeleteTree(path + name + kPathSeparator);
        else
            DeleteFile(path + name);
    });
    if (!RemoveDirectoryA(path.c_str())) {
        ShowMessage("Couldn't delete directory!", path);
        return 0;
    }
    return 1;
}

int FileClipboard::DeleteFile(const std::string& path)
{
    // A wildcard in the name would make the shell delete every file it matches.
    if (!NameFitsPath(LastComponent(path))) {
        ShowMessage("Couldn't delete file!", path);
        return 0;
    }
    // The shell reads pFrom as a list closed by an empty string, so even a single path needs two
    // zeros after it.
    std::string from = WithoutSeparator(path);
    from.push_back('\0');
    from.push_back('\0');
    SHFILEOPSTRUCTA op{};
    op.hwnd = Owner();
    op.wFunc = FO_DELETE;
    op.pFrom = from.data();
    op.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_ALLOWUNDO;
    if (SHFileOperationA(&op) != 0 || op.fAnyOperationsAborted) {
        ShowMessage("Couldn't delete file!", path);
        return 0;
    }
    return 1;
}

void FileClipboard::ReportUnnamed(const char* what)
{
    if (m_unnamed.empty())
        return;
    std::string text = std::string("These names hold characters Windows paths do not allow "
                                   "(\\ * ?), so they were not ")
        + what + ":";
    size_t shown = 0;
    for (const std::string& path : m_unnamed) {
        // The count rises before the test: of 25 names, 20 are listed and the 21st becomes the
        // dots, which keeps the box to a bounded number of lines.
        if (++shown > 20) {
            text += "\n...";
            break;
        }
        text += "\n" + path;
    }
    ShowMessage(text);
    m_unnamed.clear();
}
