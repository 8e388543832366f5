// SHFileOperation: copy, move, delete and rename of files and folder trees. Links are handled as
// links and never followed; copies go through a temporary file beside the target; every
// question goes through MessageBox, so tests answer it from the script. A delete that may be
// undone moves to the desktop's trash (the freedesktop.org layout under $XDG_DATA_HOME/Trash).
#include "win32/kernel_hooks.h"
#include "win32/shell.h"
#include "win32/user.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

// Carries out one shell file request from its zero-separated source list to a return code. The
// sources are first turned into paths that exist, and only then does the delete, rename or
// transfer routine start changing the disk. One Operation goes by reference through the helpers
// and carries the flags, the error code and the note that something was left behind. Loops over
// folder entries record a skipped item there and go on, while a failure or a cancel stops the
// request and leaves earlier work as it is. Failures are shown where they are found, so callers
// pass them up without a second message.
enum class Step {
    Done,
    Skipped,
    Failed,
    Cancelled
};

struct Operation {
    HWND hwnd = nullptr;
    UINT func = 0;
    FILEOP_FLAGS flags = 0;
    bool notDone = false; // an item stayed where it was (skipped, or left by a move)
    // Written by Fail and handed back as the call's result; while it is 0, a failed request falls
    // back to ERROR_ACCESS_DENIED.
    int error = 0;
};

// Splits a list in which each string ends in a zero byte and an empty string ends the whole:
// "a\0b\0\0" gives "a" and "b". The caller must supply that extra zero, or the loop reads past the
// buffer. Null gives an empty list.
std::vector<std::string> List(LPCSTR list)
{
    std::vector<std::string> out;
    if (!list)
        return out;
    for (const char* p = list; *p; p += strlen(p) + 1)
        out.emplace_back(p);
    return out;
}

// "/a/b//" becomes "/a/b", but "/" stays as it is. BaseName and Parent cut at the last slash, so a
// path left with a trailing slash would give them an empty name and the wrong folder.
std::string Trimmed(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string BaseName(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "/a/b" gives "/a", "/a" gives "/", and a bare "a" gives ".", so the result can always be used as
// a folder.
std::string Parent(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool Lstat(const std::string& path, struct stat* st) { return lstat(path.c_str(), st) == 0; }

// A link to a folder is not a folder here, which keeps the recursive routines from walking through
// it.
bool IsDir(const std::string& path)
{
    struct stat st {};
    return Lstat(path, &st) && S_ISDIR(st.st_mode);
}

// A link whose target is gone still counts as existing, because its name is taken in the folder.
bool Exists(const std::string& path)
{
    struct stat st {};
    return Lstat(path, &st);
}

// The entries of a folder that is really a folder (a link in its place is not opened).
bool Entries(const std::string& dir, std::vector<std::string>* out)
{
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    // On success the stream owns the descriptor and closedir closes it too; only when fdopendir
    // fails must it be closed by hand.
    DIR* d = fdopendir(fd);
    if (!d) {
        close(fd);
        return false;
    }
    // All names are collected before the folder is closed, so callers may delete or move entries
    // while going through the list, and deep trees do not hold one open descriptor per level.
    while (dirent* e = readdir(d))
        if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0)
            out->emplace_back(e->d_name);
    closedir(d);
    return true;
}

// Codes with no case of their own, such as EIO, also come back as ERROR_ACCESS_DENIED; the message
// shown to the user still has the exact text, since FailErrno takes it from strerror.
int ErrorOf(int err)
{
    switch (err) {
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
        return ERROR_ACCESS_DENIED;
    case ENOSPC:
        return ERROR_DISK_FULL;
    case EEXIST:
        return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY:
        return ERROR_DIR_NOT_EMPTY;
    default:
        return ERROR_ACCESS_DENIED;
    }
}

const char* Verb(const Operation& op)
{
    switch (op.func) {
    case FO_MOVE:
        return "move";
    case FO_COPY:
        return "copy";
    case FO_DELETE:
        return "delete";
    default:
        return "rename";
    }
}

// The error is recorded even when FOF_NOERRORUI keeps the message box away. It always returns
// Step::Failed, so a caller can report and leave in one statement.
Step Fail(Operation& op, const std::string& path, int error, const char* why)
{
    op.error = error;
    if (!(op.flags & FOF_NOERRORUI)) {
        std::string text = std::string("Cannot ") + Verb(op) + " " + BaseName(path) + ": " + why;
        MessageBoxA(op.hwnd, text.c_str(), "Error", MB_OK | MB_ICONERROR);
    }
    return Step::Failed;
}

Step FailErrno(Operation& op, const std::string& path, int err)
{
    return Fail(op, path, ErrorOf(err), strerror(err));
}

// Asks whatever the flags say; each caller tests the flags that suppress its own question first.
int Ask(Operation& op, const std::string& text, const char* caption, UINT type)
{
    return MessageBoxA(op.hwnd, text.c_str(), caption, type | MB_ICONQUESTION);
}

// ---------------------------------------------------------------------------------------------
// Deleting.

Step DeleteTree(Operation& op, const std::string& path)
{
    // Works depth first, because rmdir removes only an empty folder. The first failure ends the
    // walk: entries already removed stay removed, and the folders above the failing entry remain.
    struct stat st {};
    if (!Lstat(path, &st))
        return FailErrno(op, path, errno);
    if (S_ISDIR(st.st_mode)) {
        std::vector<std::string> names;
        if (!Entries(path, &names))
            return FailErrno(op, path, errno);
        for (const std::string& n : names)
            if (Step s = DeleteTree(op, path + "/" + n); s != Step::Done)
                return s;
        if (rmdir(path.c_str()) != 0)
            return FailErrno(op, path, errno);
        return Step::Done;
    }
    // Links arrive here even when they lead to a folder, and unlink removes the link itself.
    if (unlink(path.c_str()) != 0)
        return FailErrno(op, path, errno);
    return Step::Done;
}

// ---------------------------------------------------------------------------------------------
// Copying and moving.

// "Copy of name", "Copy (2) of name", ... in the target's folder.
std::string FreeName(const std::string& target)
{
    // For "/d/a.txt" the candidates are "/d/Copy of a.txt", then "/d/Copy (2) of a.txt", up to
    // 9999. An empty result means all are taken, and callers must test for it. The name is only
    // looked up, not reserved.
    std::string folder = Parent(target), name = BaseName(target);
    for (int n = 1; n < 10000; n++) {
        std::string candidate
            = folder + "/" + (n == 1 ? "Copy of " : "Copy (" + std::to_string(n) + ") of ") + name;
        if (!Exists(candidate))
            return candidate;
    }
    return std::string();
}

Step CopyLink(Operation& op, const std::string& from, const std::string& to)
{
    // readlink adds no terminating zero, so one byte of the buffer is held back for it. The link's
    // text is copied unchanged, so a relative link is then read from its new folder.
    std::vector<char> target(4096);
    ssize_t n = readlink(from.c_str(), target.data(), target.size() - 1);
    if (n < 0)
        return FailErrno(op, from, errno);
    target[(size_t)n] = 0;
    // symlink fails on a name that exists, so the old entry must go first. The source link has
    // been read by then, so an unreadable one costs the target nothing.
    if (Exists(to) && unlink(to.c_str()) != 0)
        return FailErrno(op, to, errno);
    if (symlink(target.data(), to.c_str()) != 0)
        return FailErrno(op, to, errno);
    return Step::Done;
}

// Whether an existing target may be replaced: asks unless told not to.
Step MayReplace(Operation& op, const std::string& target)
{
    // Step::Done here means "go ahead", not that anything was replaced. No skips just this file,
    // while any answer other than Yes or No cancels the whole request.
    if (op.flags & FOF_NOCONFIRMATION)
        return Step::Done;
    std::string text = "This folder already contains a file named \"" + BaseName(target)
        + "\".\n\nDo you want to replace the existing file?";
    switch (Ask(op, text, "Confirm File Replace", MB_YESNOCANCEL)) {
    case IDYES:
        return Step::Done;
    case IDNO:
        return Step::Skipped;
    default:
        return Step::Cancelled;
    }
}

Step CopyTree(Operation& op, const std::string& from, const std::string& to)
{
    struct stat st {
    }, tt{};
    if (!Lstat(from, &st))
        return FailErrno(op, from, errno);
    bool targetThere = Lstat(to, &tt);
    if (S_ISDIR(st.st_mode)) {
        // A file never replaces a folder, nor a folder a file. Two folders of the same name are
        // merged without a question; only the files inside them are asked about.
        if (targetThere && !S_ISDIR(tt.st_mode))
            return Fail(op, to, DE_FLDDESTISFILE, "a file with that name is in the way");
        // The new folder takes the source's mode plus full owner rights, less the umask: a
        // read-only 0555 is requested as 0755. Without the added rights the entries could not be
        // written into it.
        if (!targetThere && mkdir(to.c_str(), (st.st_mode & 07777) | S_IRWXU) != 0)
            return FailErrno(op, to, errno);
        std::vector<std::string> names;
        if (!Entries(from, &names))
            return FailErrno(op, from, errno);
        for (const std::string& n : names) {
            Step s = CopyTree(op, from + "/" + n, to + "/" + n);
            // Turned into a note here, so that one refused file does not stop its neighbours. The
            // folder itself still reports Done, so callers must look at notDone as well.
            if (s == Step::Skipped)
                op.notDone = true;
            else if (s != Step::Done)
                return s;
        }
        return Step::Done;
    }
    if (targetThere) {
        if (S_ISDIR(tt.st_mode))
            return Fail(op, to, DE_FILEDESTISFLD, "a folder with that name is in the way");
        if (Step s = MayReplace(op, to); s != Step::Done)
            return s;
    }
    if (S_ISLNK(st.st_mode))
        return CopyLink(op, from, to);
    // Pipes, sockets and devices are refused, since reading one as a file could block or never
    // end.
    if (!S_ISREG(st.st_mode))
        return Fail(op, from, ERROR_ACCESS_DENIED, "not a file or folder");
    if (targetThere && S_ISLNK(tt.st_mode) && unlink(to.c_str()) != 0)
        return FailErrno(op, to, errno); // replace the link, not what it points at
    // FALSE allows an existing file to be overwritten; MayReplace has already given consent for it
    // above.
    if (!CopyFileA(from.c_str(), to.c_str(), FALSE))
        return Fail(op, from, (int)GetLastError(), "the copy failed");
    return Step::Done;
}

Step MoveTree(Operation& op, const std::string& from, const std::string& to)
{
    struct stat st {
    }, tt{};
    if (!Lstat(from, &st))
        return FailErrno(op, from, errno);
    if (Lstat(to, &tt)) {
        // Both must be folders or both must be something else; the message depends on which side
        // is the folder.
        if (S_ISDIR(st.st_mode) != S_ISDIR(tt.st_mode))
            return S_ISDIR(st.st_mode)
                ? Fail(op, to, DE_FLDDESTISFILE, "a file with that name is in the way")
                : Fail(op, to, DE_FILEDESTISFLD, "a folder with that name is in the way");
        if (S_ISDIR(st.st_mode)) {
            // Into an existing folder: entry by entry, the source folder goes once empty.
            std::vector<std::string> names;
            if (!Entries(from, &names))
                return FailErrno(op, from, errno);
            for (const std::string& n : names) {
                Step s = MoveTree(op, from + "/" + n, to + "/" + n);
                if (s == Step::Skipped)
                    op.notDone = true;
                else if (s != Step::Done)
                    return s;
            }
            // Fails when a skipped entry is still inside, so this is noted as something left
            // behind and not reported as an error.
            if (rmdir(from.c_str()) != 0)
                op.notDone = true;
            return Step::Done;
        }
        if (Step s = MayReplace(op, to); s != Step::Done)
            return s;
    }
    // Within one file system this moves a whole tree at once and replaces an existing target file
    // in the same step.
    if (rename(from.c_str(), to.c_str()) == 0)
        return Step::Done;
    if (errno != EXDEV)
        return FailErrno(op, from, errno);
    // Another file system: copy, then remove the source only when the copy is whole.
    Operation copy = op;
    // The copy gets its own Operation so that messages say "copy", and a cleared notDone so that
    // the test below speaks of this item alone. Had an earlier item been skipped, the old value
    // would wrongly keep this source.
    copy.func = FO_COPY;
    copy.notDone = false;
    Step s = CopyTree(copy, from, to);
    op.error = copy.error;
    // One skipped file inside the tree is enough to keep the whole source; what was copied so far
    // stays at the target.
    if (s != Step::Done || copy.notDone) {
        op.notDone = true;
        return s == Step::Done ? Step::Done : s;
    }
    return DeleteTree(op, from);
}

bool HasWildcard(const std::string& name) { return name.find_first_of("*?") != std::string::npos; }

// Sources as paths on this system; wildcards in the last component match without regard to case.
bool Sources(Operation& op, const std::vector<std::string>& spelled, std::vector<std::string>* out)
{
    // The first source that is missing ends the request, and since nothing has been changed by
    // then, a bad list leaves the disk untouched.
    for (const std::string& s : spelled) {
        std::string native = Trimmed(kelbor::NativePath(s.c_str()));
        std::string name = BaseName(native);
        if (HasWildcard(name)) {
            std::string dir = Trimmed(kelbor::ResolvePath(Parent(native).c_str()));
            std::vector<std::string> names;
            if (!Entries(dir, &names)) {
                Fail(op, s, ERROR_PATH_NOT_FOUND, "the folder does not exist");
                return false;
            }
            for (const std::string& n : names) {
                // "*.TXT" takes "a.txt", and "*" also takes names that start with a dot, as no
                // flag singles those out. A pattern that matches nothing adds no path and is not
                // an error.
                if (fnmatch(name.c_str(), n.c_str(), FNM_CASEFOLD) != 0)
                    continue;
                // FOF_FILESONLY filters wildcard matches only; a folder named outright is still
                // taken.
                if ((op.flags & FOF_FILESONLY) && IsDir(dir + "/" + n))
                    continue;
                out->push_back(dir + "/" + n);
            }
            continue;
        }
        std::string path = Trimmed(kelbor::ResolvePath(native.c_str()));
        if (!Exists(path)) {
            Fail(op, s, ERROR_FILE_NOT_FOUND, "the file or folder does not exist");
            return false;
        }
        out->push_back(path);
    }
    return true;
}

// Compares text, so both paths should be trimmed. The slash test keeps "/a/bc" from counting as
// inside "/a/b", and a path is not inside itself.
bool Inside(const std::string& path, const std::string& dir)
{
    return path.size() > dir.size() && path.compare(0, dir.size(), dir) == 0
        && path[dir.size()] == '/';
}

// Creates the folder and the folders above it, asking first unless told not to.
Step MakeFolder(Operation& op, const std::string& dir)
{
    if (IsDir(dir))
        return Step::Done;
    if (!(op.flags & (FOF_NOCONFIRMMKDIR | FOF_NOCONFIRMATION))) {
        std::string text
            = "The folder \"" + dir + "\" does not exist.\n\nDo you want to create it?";
        // A refusal cancels the whole request, not just the item that needed the folder.
        if (Ask(op, text, "Confirm Folder Create", MB_YESNO) != IDYES)
            return Step::Cancelled;
    }
    std::string at;
    size_t i = 0;
    // Makes one level per pass. For "/a/b" the first piece is empty and skipped, then come "/a"
    // and "/a/b", after which i is 5, past the length of 4, and the loop ends.
    while (i <= dir.size()) {
        size_t j = dir.find('/', i);
        if (j == std::string::npos)
            j = dir.size();
        at = dir.substr(0, j);
        if (!at.empty() && !IsDir(at) && mkdir(at.c_str(), 0777) != 0)
            return FailErrno(op, at, errno);
        i = j + 1;
    }
    return Step::Done;
}

Step Transfer(
    Operation& op, const std::vector<std::string>& from, const std::vector<std::string>& toSpelled)
{
    std::vector<std::string> to;
    for (const std::string& t : toSpelled)
        to.push_back(Trimmed(kelbor::ResolvePath(t.c_str())));
    std::vector<std::pair<std::string, std::string>> pairs;
    if (op.flags & FOF_MULTIDESTFILES) {
        if (to.size() != from.size())
            return Fail(op, from.empty() ? "" : from[0], DE_INVALIDFILES,
                "the lists of sources and targets differ in length");
        // Source and target are matched by position, which is why the two lists must have equal
        // length.
        for (size_t i = 0; i < from.size(); i++)
            pairs.emplace_back(from[i], to[i]);
    } else {
        if (to.empty())
            return Fail(op, "", DE_INVALIDFILES, "no target was given");
        const std::string& dest = to[0];
        struct stat dt {};
        bool there = stat(dest.c_str(), &dt) == 0;
        // Into an existing folder each source keeps its name: "/a/x" to "/d" becomes "/d/x". If
        // "/d" is not there, a single source takes "/d" as its own new name, while several sources
        // make it a folder to hold them.
        if (there && S_ISDIR(dt.st_mode)) {
            for (const std::string& f : from)
                pairs.emplace_back(f, dest + "/" + BaseName(f));
        } else if (from.size() == 1) {
            pairs.emplace_back(from[0], dest);
        } else if (there) {
            return Fail(op, dest, DE_FLDDESTISFILE, "the target is a file");
        } else {
            if (Step s = MakeFolder(op, dest); s != Step::Done)
                return s;
            for (const std::string& f : from)
                pairs.emplace_back(f, dest + "/" + BaseName(f));
        }
    }
    for (auto& [src, dst] : pairs) {
        // Copying a folder into itself would keep finding its own output. The test comes before
        // MakeFolder, so that a refused request does not first create folders inside the source.
        if (IsDir(src) && Inside(Trimmed(dst), src))
            return Fail(op, src, DE_DESTSUBTREE, "the target folder is inside the source folder");
        if (Step s = MakeFolder(op, Parent(dst)); s != Step::Done)
            return s;
        struct stat ss {
        }, ds{};
        // Compares device and inode, not text, so two spellings of one file are recognised as the
        // same.
        bool same = Lstat(src, &ss) && Lstat(dst, &ds) && ss.st_ino == ds.st_ino
            && ss.st_dev == ds.st_dev;
        if (same) {
            if (op.func == FO_MOVE)
                continue; // already where it should go
            if (!(op.flags & FOF_RENAMEONCOLLISION))
                return Fail(op, src, DE_SAMEFILE, "the source and the target are the same");
            // dst refers into pairs, so the new name is the one the later steps use.
            dst = FreeName(dst);
            if (dst.empty())
                return Fail(op, src, ERROR_ALREADY_EXISTS, "no free name for the copy");
        } else if ((op.flags & FOF_RENAMEONCOLLISION) && Exists(dst)) {
            dst = FreeName(dst);
            if (dst.empty())
                return Fail(op, src, ERROR_ALREADY_EXISTS, "no free name for the copy");
        }
        if (IsDir(src) && Inside(dst, src))
            return Fail(op, src, DE_DESTSUBTREE, "the target folder is inside the source folder");
        Step s = op.func == FO_MOVE ? MoveTree(op, src, dst) : CopyTree(op, src, dst);
        if (s == Step::Skipped)
            op.notDone = true;
        else if (s != Step::Done)
            return s;
    }
    return Step::Done;
}

// ---------------------------------------------------------------------------------------------
// The trash: $XDG_DATA_HOME/Trash (default ~/.local/share/Trash), each item in files/ under a
// name free there, with info/<name>.trashinfo saying where it came from and when.

std::string TrashFolder()
{
    // A relative value is ignored and the home folder is used instead.
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && x[0] == '/')
        return Trimmed(x) + "/Trash";
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
        passwd* pw = getpwuid(getuid());
        home = pw ? pw->pw_dir : nullptr;
    }
    // An empty result tells Trash that there is no place for one.
    if (!home || home[0] != '/')
        return std::string();
    return Trimmed(home) + "/.local/share/Trash";
}

// Makes the folder and those above it, new ones private to the user as the trash wants them.
bool MakePrivateFolders(const std::string& dir)
{
    // For "/a/b" it stops at i = 2 for "/a" and at i = 4 for the whole path. Folders already there
    // keep their mode.
    for (size_t i = 1; i <= dir.size(); i++) {
        if (i < dir.size() && dir[i] != '/')
            continue;
        std::string at = dir.substr(0, i);
        if (mkdir(at.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    // EEXIST above also comes from a file or a link with that name, so the last component is
    // checked to be a real folder.
    return IsDir(dir);
}

// The path as a URL path: every byte but the unreserved ones and '/' as %XX.
std::string UrlEncoded(const std::string& path)
{
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // The byte must be unsigned: a negative char would be out of range for isalnum and for the
    // index into hex. A space, 0x20, gives digits 2 and 0 and becomes "%20".
    for (unsigned char c : path) {
        if (isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            out += (char)c;
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// "name", "name.2", "name.3", ... before the extension: the first whose info file this call
// creates, which reserves the name against others trashing at the same time.
std::string ReserveTrashName(const std::string& trash, const std::string& name, int* infoFd)
{
    // The number goes before the last dot: "a.txt" gives "a.2.txt". A name whose only dot comes
    // first, such as ".profile", counts as having no extension and gives ".profile.2".
    size_t dot = name.find_last_of('.');
    if (dot == 0 || dot == std::string::npos)
        dot = name.size();
    for (int n = 1; n < 100000; n++) {
        std::string candidate
            = n == 1 ? name : name.substr(0, dot) + "." + std::to_string(n) + name.substr(dot);
        // An item may lie in files/ without its info file, and a later rename could overwrite it,
        // so both places must be free.
        if (Exists(trash + "/files/" + candidate))
            continue;
        std::string info = trash + "/info/" + candidate + ".trashinfo";
        // O_EXCL makes creating the file the test itself: of two callers wanting one name only one
        // succeeds, and the other gets EEXIST and tries the next number. The open descriptor
        // passes to the caller, who must close it.
        int fd = open(info.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            *infoFd = fd;
            return candidate;
        }
        if (errno != EEXIST)
            return std::string();
    }
    return std::string();
}

bool WriteAll(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        // Short writes go round again from where they stopped. A result of 0 counts as failure,
        // since retrying it could loop forever.
        if (n <= 0)
            return false;
        done += (size_t)n;
    }
    return true;
}

Step Trash(Operation& op, const std::string& path)
{
    std::string trash = TrashFolder();
    if (trash.empty() || !MakePrivateFolders(trash + "/files")
        || !MakePrivateFolders(trash + "/info"))
        return Fail(op, path, ERROR_ACCESS_DENIED, "the trash folder cannot be made");
    // Moving a folder that contains the trash would mean moving it into itself.
    if (path == trash || Inside(trash, path))
        return Fail(op, path, ERROR_ACCESS_DENIED, "it holds the trash itself");
    int fd = -1;
    std::string name = ReserveTrashName(trash, BaseName(path), &fd);
    if (name.empty())
        return FailErrno(op, path, errno ? errno : EEXIST);
    // The info file is completed before the item moves, so nothing arrives in files/ without a
    // record of its origin. Each failure up to the move removes the info file again, which also
    // frees the name.
    std::string info = trash + "/info/" + name + ".trashinfo";
    std::string target = trash + "/files/" + name;
    time_t now = time(nullptr);
    tm local{};
    localtime_r(&now, &local);
    char date[32];
    strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
    std::string absolute = path;
    if (absolute[0] != '/') {
        char here[4096];
        if (!getcwd(here, sizeof here)) {
            // Saved first, because close and unlink may change errno.
            int err = errno;
            close(fd);
            unlink(info.c_str());
            return FailErrno(op, path, err);
        }
        absolute = Trimmed(here) + "/" + path;
    }
    std::string text = "[Trash Info]\nPath=" + UrlEncoded(absolute) + "\nDeletionDate=" + date + "\n";
    bool written = WriteAll(fd, text);
    // close comes first in the condition so that it runs even after a failed write; it can also
    // report a write error that only shows up late.
    written = close(fd) == 0 && written;
    if (!written) {
        int err = errno;
        unlink(info.c_str());
        return FailErrno(op, path, err ? err : EIO);
    }
    if (rename(path.c_str(), target.c_str()) == 0)
        return Step::Done;
    if (errno != EXDEV) {
        int err = errno;
        unlink(info.c_str());
        return FailErrno(op, path, err);
    }
    // Another file system: copy into the trash, and remove the original only once the copy is
    // whole; a failed copy leaves the original and takes its part copy back out of the trash.
    Operation copy = op;
    copy.func = FO_COPY;
    // The name was reserved for this item, so there is nothing the user should be asked about
    // replacing.
    copy.flags |= FOF_NOCONFIRMATION;
    copy.notDone = false;
    Step s = CopyTree(copy, path, target);
    if (s != Step::Done || copy.notDone) {
        // Cleaning up uses its own Operation, so that an error in it neither opens a message box
        // nor overwrites the error already recorded in op.
        Operation quiet = op;
        quiet.flags |= FOF_NOERRORUI;
        if (Exists(target))
            DeleteTree(quiet, target);
        unlink(info.c_str());
        if (s != Step::Done)
            return s;
        return Fail(op, path, copy.error ? copy.error : ERROR_ACCESS_DENIED,
            "its copy in the trash is not whole");
    }
    // If this fails, the trash keeps its whole copy and the info file, so nothing is lost.
    return DeleteTree(op, path);
}

Step Delete(Operation& op, const std::vector<std::string>& paths)
{
    // A wildcard that matched nothing ends up here and succeeds without a question.
    if (paths.empty())
        return Step::Done;
    if (!(op.flags & FOF_NOCONFIRMATION)) {
        std::string text = paths.size() == 1
            ? "Are you sure you want to delete \"" + BaseName(paths[0]) + "\"?"
            : "Are you sure you want to delete these " + std::to_string(paths.size()) + " items?";
        const char* caption = paths.size() > 1 ? "Confirm Multiple File Delete"
            : IsDir(paths[0])                  ? "Confirm Folder Delete"
                                               : "Confirm File Delete";
        if (Ask(op, text, caption, MB_YESNO) != IDYES)
            return Step::Cancelled;
    }
    // With FOF_ALLOWUNDO an item that cannot go to the trash is a failure; it is never deleted for
    // good instead.
    for (const std::string& p : paths)
        if (Step s = (op.flags & FOF_ALLOWUNDO) ? Trash(op, p) : DeleteTree(op, p); s != Step::Done)
            return s;
    return Step::Done;
}

Step Rename(Operation& op, const std::vector<std::string>& from, const std::vector<std::string>& to)
{
    if (from.size() != 1 || to.size() != 1)
        return Fail(op, from.empty() ? "" : from[0], DE_INVALIDFILES, "rename takes one name");
    std::string native = Trimmed(kelbor::NativePath(to[0].c_str()));
    // A bare name is placed beside the source: "/a/x" renamed to "y" becomes "/a/y".
    std::string target = native.find('/') == std::string::npos
        ? Parent(from[0]) + "/" + native
        : Trimmed(kelbor::ResolvePath(native.c_str()));
    if (Parent(target) != Parent(from[0]))
        return Fail(op, from[0], DE_DIFFDIR, "the new name is in another folder");
    // Must come before the existence test, which would otherwise find the source itself and report
    // a collision.
    if (target == from[0])
        return Step::Done;
    // rename would silently replace an existing file, so a taken name is refused here.
    if (Exists(target))
        return Fail(op, target, ERROR_ALREADY_EXISTS, "a file or folder with that name exists");
    if (rename(from[0].c_str(), target.c_str()) != 0)
        return FailErrno(op, from[0], errno);
    return Step::Done;
}

} // namespace

int SHFileOperationA(LPSHFILEOPSTRUCTA info)
{
    // The range test relies on the four function codes being consecutive, from FO_MOVE to
    // FO_RENAME.
    if (!info || !info->pFrom || info->wFunc < FO_MOVE || info->wFunc > FO_RENAME) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return ERROR_INVALID_PARAMETER;
    }
    info->fAnyOperationsAborted = FALSE;
    info->hNameMappings = nullptr; // no name mappings are kept
    Operation op;
    // A window handle that is no longer valid is dropped, and the message boxes then have no
    // owner.
    op.hwnd = info->hwnd && IsWindow(info->hwnd) ? info->hwnd : nullptr;
    op.func = info->wFunc;
    op.flags = info->fFlags;
    std::vector<std::string> from;
    // Keeps this value when Sources fails, so that case leaves through the failure branch with the
    // code Fail stored.
    Step s = Step::Failed;
    if (Sources(op, List(info->pFrom), &from)) {
        // A null pTo gives an empty list, which delete does not look at and the other functions
        // report as an error.
        std::vector<std::string> to = List(info->pTo);
        switch (op.func) {
        case FO_DELETE:
            s = Delete(op, from);
            break;
        case FO_RENAME:
            s = Rename(op, from, to);
            break;
        default:
            s = Transfer(op, from, to);
            break;
        }
    }
    if (s == Step::Cancelled) {
        info->fAnyOperationsAborted = TRUE;
        return ERROR_CANCELLED;
    }
    if (s == Step::Failed) {
        info->fAnyOperationsAborted = TRUE;
        return op.error ? op.error : ERROR_ACCESS_DENIED;
    }
    // Skipped items do not make the call fail: it returns 0, and only this flag tells the caller
    // that something stayed where it was.
    if (s == Step::Skipped || op.notDone)
        info->fAnyOperationsAborted = TRUE;
    return 0;
}
