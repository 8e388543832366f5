/*
 * Checks a Win32 kernel interface that works on POSIX files, threads and clocks. The file tests
 * plant content straight on the disk with WriteBytes, symlink or chmod, run calls on it, and
 * compare the results with ReadBytes or with what other calls report. Failures are judged by
 * return value and then by GetLastError, which has to be read before another call can replace it.
 * The later tests need no folder and cover path folding, threads and waits, time conversion, the
 * tick count and memory blocks. The current directory and the tick count belong to the whole
 * process, so the tests that change them also put them back.
 */
#include "kernel_fixture.h"
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstring>
#include <map>
#include <vector>
#include "win32/kernel_hooks.h"

namespace {

class FilesTest : public KernelFolder {};

TEST_F(FilesTest, CreateWriteSeekReadRoundTrip)
{
    std::string p = Path("data.bin");
    // CREATE_NEW succeeds only while the name is free, which the empty folder guarantees here. The
    // same path is used again below, where the file already exists.
    HANDLE f = CreateFileA(p.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
        FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    ASSERT_TRUE(WriteFile(f, "hello world", 11, &n, nullptr));
    EXPECT_EQ(n, 11u);
    EXPECT_EQ(GetFileSize(f, nullptr), 11u);
    // Offset 6 skips "hello ", so the 16-byte read that follows is cut short at the 5 bytes of
    // "world". The buffer starts out zeroed, which is what ends the string for the comparison.
    EXPECT_EQ(SetFilePointer(f, 6, nullptr, FILE_BEGIN), 6u);
    char buffer[16] = {};
    ASSERT_TRUE(ReadFile(f, buffer, sizeof buffer, &n, nullptr));
    EXPECT_EQ(n, 5u);
    EXPECT_STREQ(buffer, "world");
    ASSERT_TRUE(
        ReadFile(f, buffer, sizeof buffer, &n, nullptr)); // end of file: success, nothing read
    EXPECT_EQ(n, 0u);
    // The position is 11 after the reads, so moving back 20 would land at -9. The move has to be
    // refused with its own error code.
    EXPECT_EQ(SetFilePointer(f, -20, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NEGATIVE_SEEK));
    // SetEndOfFile cuts at the current position, so this seek must come first: the file goes from
    // 11 bytes to 5.
    EXPECT_EQ(SetFilePointer(f, 5, nullptr, FILE_BEGIN), 5u);
    ASSERT_TRUE(SetEndOfFile(f));
    EXPECT_EQ(GetFileSize(f, nullptr), 5u);
    ASSERT_TRUE(CloseHandle(f));
    // The first close used up the handle, so a second one must be refused and not reach some other
    // open object.
    EXPECT_FALSE(CloseHandle(f));

    EXPECT_EQ(CreateFileA(p.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr),
        INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_EXISTS));
    // OPEN_ALWAYS succeeds whether or not the file was there, and the last error tells the two
    // apart. This is a case where the code matters after a success, so it is read before anything
    // else is called.
    f = CreateFileA(p.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, 0, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
    CloseHandle(f);
}

TEST_F(FilesTest, MissingFilesAndFoldersFailLikeWin32)
{
    // Two kinds of absence have two codes: a missing last part gives ERROR_FILE_NOT_FOUND, while a
    // missing folder on the way to it gives ERROR_PATH_NOT_FOUND.
    EXPECT_EQ(
        CreateFileA(Path("none.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
        INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(CreateFileA(Path("nodir/none.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                  0, nullptr),
        INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
    EXPECT_FALSE(DeleteFileA(Path("none.txt").c_str()));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(GetFileAttributesA(Path("none.txt").c_str()), INVALID_FILE_ATTRIBUTES);
    char buffer[MAX_PATH];
    // A short path exists only for something on the disk, so the answer is 0 characters and an
    // error, not a copy of the input.
    EXPECT_EQ(GetShortPathNameA(Path("castle.map").c_str(), buffer, sizeof buffer), 0u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    // The value 0x99 did not come from an open call. It must be looked up and refused, not
    // followed as an address.
    EXPECT_FALSE(ReadFile(reinterpret_cast<HANDLE>(0x99), buffer, 1, nullptr, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

TEST_F(FilesTest, PathsFromOutsideResolve)
{
    // The folders and the file are made in mixed case so that the lower-case path below matches
    // only if each part is looked up without regard to case.
    ASSERT_TRUE(CreateDirectoryA(Path("DATA1").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA(Path("DATA1/Maps").c_str(), nullptr));
    WriteBytes("DATA1/Maps/CASTLE.BSP", "bsp");
    // With a folder of /t this gives "D:/t\data1\maps\castle.bsp": a drive letter, both kinds of
    // slash and the wrong case in one path. The answer must be the spelling found on the disk,
    // /t/DATA1/Maps/CASTLE.BSP.
    std::string windowsStyle = "D:" + folder + "\\data1\\maps\\castle.bsp";
    char shortPath[MAX_PATH];
    ASSERT_GT(GetShortPathNameA(windowsStyle.c_str(), shortPath, sizeof shortPath), 0u);
    EXPECT_EQ(std::string(shortPath), Path("DATA1/Maps/CASTLE.BSP"));
    // Too small a buffer answers the size needed.
    EXPECT_EQ(GetShortPathNameA(windowsStyle.c_str(), shortPath, 4),
        DWORD(Path("DATA1/Maps/CASTLE.BSP").size() + 1));
    // A new file lands in the existing folders; the name stays as spelled.
    ASSERT_TRUE(
        CopyFileA(windowsStyle.c_str(), (folder + "\\data1\\MAPS\\castle.pts").c_str(), FALSE));
    EXPECT_EQ(ReadBytes("DATA1/Maps/castle.pts"), "bsp");
    // The drive goes and the backslashes turn, but the letters keep the case they were given.
    EXPECT_EQ(kelbor::NativePath("C:\\Hexen\\data1"), "/Hexen/data1");
}

TEST_F(FilesTest, CopyMoveDeleteAndFolders)
{
    WriteBytes("a.txt", "one");
    WriteBytes("b.txt", "two");
    // The last argument means "fail if the target exists". With TRUE the target must keep its old
    // content, "two"; with FALSE it is overwritten.
    EXPECT_FALSE(CopyFileA(Path("a.txt").c_str(), Path("b.txt").c_str(), TRUE));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_EXISTS));
    EXPECT_EQ(ReadBytes("b.txt"), "two");
    ASSERT_TRUE(CopyFileA(Path("a.txt").c_str(), Path("b.txt").c_str(), FALSE));
    EXPECT_EQ(ReadBytes("b.txt"), "one");
    EXPECT_FALSE(CopyFileA(Path("none.txt").c_str(), Path("c.txt").c_str(), FALSE));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    // A plain move does not replace a target, and it reports ERROR_ALREADY_EXISTS where the copy
    // above reports ERROR_FILE_EXISTS. Replacing needs MOVEFILE_REPLACE_EXISTING, as used further
    // down.
    EXPECT_FALSE(MoveFileA(Path("a.txt").c_str(), Path("b.txt").c_str()));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
    ASSERT_TRUE(MoveFileA(Path("a.txt").c_str(), Path("c.txt").c_str()));
    EXPECT_EQ(ReadBytes("c.txt"), "one");
    ASSERT_TRUE(
        MoveFileExA(Path("c.txt").c_str(), Path("b.txt").c_str(), MOVEFILE_REPLACE_EXISTING));
    ASSERT_TRUE(CreateDirectoryA(Path("sub").c_str(), nullptr));
    EXPECT_FALSE(CreateDirectoryA(Path("sub").c_str(), nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
    // Only the last folder of a path is created. Since "x" is missing, "x/y" fails instead of
    // making both.
    EXPECT_FALSE(CreateDirectoryA(Path("x/y").c_str(), nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
    // An empty file is enough to make the folder count as not empty.
    WriteBytes("sub/f", "");
    EXPECT_FALSE(RemoveDirectoryA(Path("sub").c_str()));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_DIR_NOT_EMPTY));
    // DeleteFileA is for files, so a folder is refused with ERROR_ACCESS_DENIED even though it
    // exists.
    EXPECT_FALSE(DeleteFileA(Path("sub").c_str()));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    // Only the read-only bit is set, yet the query also answers FILE_ATTRIBUTE_ARCHIVE, which
    // ordinary files carry here.
    ASSERT_TRUE(SetFileAttributesA(Path("sub/f").c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(GetFileAttributesA(Path("sub/f").c_str()),
        DWORD(FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY));
    // POSIX lets a file be unlinked whatever its own write bits say, because the permission of the
    // folder decides. The refusal of a read-only file therefore has to come from DeleteFileA
    // itself.
    EXPECT_FALSE(DeleteFileA(Path("sub/f").c_str()));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    // FILE_ATTRIBUTE_NORMAL clears the read-only state. Without this step the delete would fail,
    // and the folder could not be removed after it.
    ASSERT_TRUE(SetFileAttributesA(Path("sub/f").c_str(), FILE_ATTRIBUTE_NORMAL));
    ASSERT_TRUE(DeleteFileA(Path("sub/f").c_str()));
    ASSERT_TRUE(RemoveDirectoryA(Path("sub").c_str()));
    HANDLE reading
        = CreateFileA(Path("b.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    DWORD n = 0;
    // The access asked for at opening sticks to the handle: it was opened with GENERIC_READ alone,
    // so writing is denied whatever the file's permissions allow.
    EXPECT_FALSE(WriteFile(reading, "x", 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    CloseHandle(reading);
}

TEST_F(FilesTest, FindListsWithAttributesInOrder)
{
    // The files are made out of order and with mixed case, so the sorted list and the match of
    // "b.MAP" against "*.map" must both come from the search. "c.txt" is there to be left out.
    WriteBytes("b.MAP", "12345");
    WriteBytes("A.map", "");
    WriteBytes("c.txt", "");
    WriteBytes(".hidden.map", "");
    ASSERT_TRUE(CreateDirectoryA(Path("Maps").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryA(Path("locked").c_str(), nullptr));
    // Mode 0555 takes away the write bits, which the listing must show as FILE_ATTRIBUTE_READONLY.
    chmod(Path("locked").c_str(), 0555);
    ASSERT_EQ(symlink(Path("Maps").c_str(), Path("link").c_str()), 0);

    WIN32_FIND_DATAA d;
    HANDLE h = FindFirstFileA((folder + "\\*.map").c_str(), &d);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    std::vector<std::string> names;
    // FindFirstFileA has already filled in the first entry, so it is stored before the next one is
    // asked for. A plain while loop would lose it.
    do
        names.push_back(d.cFileName);
    while (FindNextFileA(h, &d));
    // The end of the list shows as a failed call, and this code tells it from a real error. It is
    // read before FindClose, which could change it.
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_MORE_FILES));
    EXPECT_TRUE(FindClose(h));
    EXPECT_EQ(names, (std::vector<std::string>{".hidden.map", "A.map", "b.MAP"}));

    h = FindFirstFileA((folder + "/*.*").c_str(), &d);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    std::vector<std::pair<std::string, DWORD>> all;
    do
        all.emplace_back(d.cFileName, d.dwFileAttributes);
    while (FindNextFileA(h, &d));
    FindClose(h);
    // Both entries are indexed next, so a shorter list has to stop the test here.
    ASSERT_GE(all.size(), 2u);
    EXPECT_EQ(all[0].first, ".");
    EXPECT_EQ(all[1].first, "..");
    for (auto& [name, attributes] : all) {
        if (name == "Maps") {
            EXPECT_EQ(attributes, DWORD(FILE_ATTRIBUTE_DIRECTORY));
        }
        if (name == "locked") {
            EXPECT_EQ(attributes, DWORD(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY));
        }
        // A link to a folder carries both bits: the folder bit comes from the target, the reparse
        // bit from the link itself.
        if (name == "link") {
            EXPECT_EQ(attributes, DWORD(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
        }
        // Hidden has no POSIX attribute to come from, so the leading dot of the name stands in for
        // it.
        if (name == ".hidden.map") {
            EXPECT_EQ(attributes, DWORD(FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN));
        }
        if (name == "b.MAP") {
            EXPECT_EQ(attributes, DWORD(FILE_ATTRIBUTE_ARCHIVE));
        }
    }
    // Removing the link removes only the link.
    EXPECT_TRUE(RemoveDirectoryA(Path("link").c_str()));
    EXPECT_EQ(GetFileAttributesA(Path("Maps").c_str()), DWORD(FILE_ATTRIBUTE_DIRECTORY));
    chmod(Path("locked").c_str(), 0755);

    // A pattern without a match in an existing folder and a pattern in a missing folder both give
    // INVALID_HANDLE_VALUE. Only the error code tells them apart.
    EXPECT_EQ(FindFirstFileA(Path("*.wad").c_str(), &d), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(FindFirstFileA(Path("nodir/*.*").c_str(), &d), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
}

// A link to a file shows its target's size and write time; one whose target is gone is still
// listed, as a link and not a folder; a read-only file carries the read-only attribute.
TEST_F(FilesTest, FindTakesLinksFromTheirTargetsAndKeepsBrokenOnes)
{
    // The size is chosen to differ from that of a link, which on POSIX is the length of the path
    // it holds. Seeing 3000 for "to.wad" means that the target was measured.
    WriteBytes("data.wad", std::string(3000, 'w'));
    WriteBytes("fixed.wad", "1");
    chmod(Path("fixed.wad").c_str(), 0444);
    // The second entry is the write time, in seconds since 1970, and lies in 2001. The link made
    // below has a current time of its own, so equal times can only come from the target.
    struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, Path("data.wad").c_str(), times, 0), 0);
    ASSERT_EQ(symlink(Path("data.wad").c_str(), Path("to.wad").c_str()), 0);
    ASSERT_EQ(symlink(Path("gone.wad").c_str(), Path("broken.wad").c_str()), 0);
    std::map<std::string, WIN32_FIND_DATAA> found;
    WIN32_FIND_DATAA d;
    HANDLE h = FindFirstFileA(Path("*.wad").c_str(), &d);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    do
        found[d.cFileName] = d;
    while (FindNextFileA(h, &d));
    FindClose(h);
    // The four are data.wad, fixed.wad, to.wad and broken.wad. The broken link counts, although
    // following it fails.
    ASSERT_EQ(found.size(), 4u);
    // The reference stays valid through the lookups below, because a std::map does not move its
    // entries when it is searched or grows.
    const WIN32_FIND_DATAA& to = found["to.wad"];
    EXPECT_EQ(to.dwFileAttributes, DWORD(FILE_ATTRIBUTE_REPARSE_POINT));
    EXPECT_EQ(to.nFileSizeLow, 3000u);
    EXPECT_EQ(
        std::memcmp(&to.ftLastWriteTime, &found["data.wad"].ftLastWriteTime, sizeof(FILETIME)), 0);
    EXPECT_EQ(found["broken.wad"].dwFileAttributes, DWORD(FILE_ATTRIBUTE_REPARSE_POINT));
    EXPECT_EQ(found["fixed.wad"].dwFileAttributes,
        DWORD(FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(found["data.wad"].dwFileAttributes, DWORD(FILE_ATTRIBUTE_ARCHIVE));
    chmod(Path("fixed.wad").c_str(), 0644);
}

TEST_F(FilesTest, CurrentDirectoryAndFolders)
{
    // The current directory is shared by the whole process, so the old one is kept and set again
    // before the checks that no longer need the change.
    char old[MAX_PATH];
    ASSERT_GT(GetCurrentDirectoryA(sizeof old, old), 0u);
    ASSERT_TRUE(SetCurrentDirectoryA(folder.c_str()));
    char now[MAX_PATH];
    ASSERT_GT(GetCurrentDirectoryA(sizeof now, now), 0u);
    // The system reports the current directory with links resolved, so the expected text is the
    // real path of the folder and not its given spelling.
    char real[MAX_PATH];
    ASSERT_NE(realpath(folder.c_str(), real), nullptr);
    EXPECT_STREQ(now, real);
    // With too little room the answer is the size needed including the closing zero, while a
    // success counts the characters without it. That is why 1 is added.
    EXPECT_EQ(GetCurrentDirectoryA(2, now), DWORD(std::strlen(real) + 1));
    char full[MAX_PATH];
    LPSTR part = nullptr;
    // "sub" does not exist: the ".." removes it from the text alone, without asking the disk. The
    // part pointer is set to the last name, "x.txt".
    ASSERT_GT(GetFullPathNameA("sub\\..\\x.txt", sizeof full, full, &part), 0u);
    EXPECT_EQ(std::string(full), std::string(real) + "/x.txt");
    EXPECT_STREQ(part, "x.txt");
    ASSERT_TRUE(SetCurrentDirectoryA(old));
    EXPECT_FALSE(SetCurrentDirectoryA(Path("none").c_str()));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));

    char module[MAX_PATH];
    ASSERT_GT(GetModuleFileNameA(nullptr, module, sizeof module), 0u);
    EXPECT_NE(std::string(module).find("win32_tests"), std::string::npos);
    char tiny[4];
    // Here a short buffer is filled as far as it goes and the buffer size itself is returned: 3
    // characters and a closing zero make 4.
    EXPECT_EQ(GetModuleFileNameA(nullptr, tiny, sizeof tiny), 4u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(tiny[3], 0);

    // KELBOR_HOME must be set before this test runs, since a std::string cannot be built from a
    // null pointer.
    std::string home = std::getenv("KELBOR_HOME");
    char windows[MAX_PATH], temp[MAX_PATH];
    ASSERT_GT(GetWindowsDirectoryA(windows, sizeof windows), 0u);
    EXPECT_EQ(std::string(windows), home + "/windows");
    // The temp path ends in a slash, so that a name can be added directly; the windows path above
    // does not.
    ASSERT_GT(GetTempPathA(sizeof temp, temp), 0u);
    EXPECT_EQ(std::string(temp), home + "/temp/");
    char name[MAX_PATH];
    // Only three letters of the prefix are used, so "KVRX" gives a name starting with "KVR". The 0
    // asks the call to choose the number and to create the file; the rfind at position 0 is a test
    // for how the name begins.
    UINT unique = GetTempFileNameA(temp, "KVRX", 0, name);
    ASSERT_NE(unique, 0u);
    EXPECT_EQ(std::string(name).rfind(home + "/temp/KVR", 0), 0u);
    EXPECT_NE(GetFileAttributesA(name), INVALID_FILE_ATTRIBUTES); // made, so the name is taken
    EXPECT_TRUE(DeleteFileA(name));
    EXPECT_EQ(GetTempFileNameA(Path("none").c_str(), "KVR", 0, name), 0u);
}

TEST(Paths, DotComponentsFoldWithoutTheDisk)
{
    // The less obvious rows: ".." at the root stays at the root, a closing slash is dropped except
    // for "/" itself, and a folder that does not exist still folds away.
    const struct {
        const char* path;
        const char* folded;
    } cases[] = {
        {"/", "/"},
        {"/a/./b//c", "/a/b/c"},
        {"/a/b/../c", "/a/c"},
        {"/../../a", "/a"},
        {"/a/..", "/"},
        {"/a/b/", "/a/b"},
        {"/no such/../x.txt", "/x.txt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kelbor::FoldDotComponents(c.path), c.folded) << c.path;
}

TEST(Threads, ThreadsEventsAndCriticalSections)
{
    struct Shared {
        CRITICAL_SECTION lock;
        HANDLE go;
        LONG count = 0;
    } shared;
    InitializeCriticalSection(&shared.lock);
    // A manual-reset event that starts unset holds the workers back, and one SetEvent then lets
    // all four through. An auto-reset event would release just one of them, and the wait for all
    // would hang.
    shared.go = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    auto worker = [](LPVOID p) -> DWORD {
        auto* s = static_cast<Shared*>(p);
        if (WaitForSingleObject(s->go, INFINITE) != WAIT_OBJECT_0)
            return 1;
        // The increment is a read, an add and a write, so without the lock two threads could lose
        // counts. Four workers with 1000 rounds each must give exactly 4000.
        for (int i = 0; i < 1000; ++i) {
            EnterCriticalSection(&s->lock);
            ++s->count;
            LeaveCriticalSection(&s->lock);
        }
        return 99;
    };
    HANDLE threads[4];
    for (HANDLE& t : threads)
        t = CreateThread(nullptr, 50000, worker, &shared, 0, nullptr);
    DWORD code = 0;
    // The workers still wait for the event, so the thread is certain to be running and its exit
    // code must read STILL_ACTIVE.
    ASSERT_TRUE(GetExitCodeThread(threads[0], &code));
    EXPECT_EQ(code, DWORD(STILL_ACTIVE));
    EXPECT_EQ(WaitForMultipleObjects(4, threads, FALSE, 20), DWORD(WAIT_TIMEOUT));
    ASSERT_TRUE(SetEvent(shared.go));
    // TRUE waits for all threads, not just one. After it no worker touches the shared data, so the
    // count can be read without the lock, and the lock can later be deleted.
    EXPECT_EQ(WaitForMultipleObjects(4, threads, TRUE, INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(shared.count, 4000);
    for (HANDLE t : threads) {
        ASSERT_TRUE(GetExitCodeThread(t, &code));
        EXPECT_EQ(code, 99u);
        CloseHandle(t);
    }
    // The loop closed this handle, so the call must refuse it.
    EXPECT_FALSE(TerminateThread(threads[0], 777));
    CloseHandle(shared.go);
    DeleteCriticalSection(&shared.lock);

    HANDLE automatic = CreateEventA(nullptr, FALSE, TRUE, nullptr);
    EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(automatic, 0), DWORD(WAIT_TIMEOUT)); // reset by the first wait
    CloseHandle(automatic);
    // ExitThread does not return, so its argument 7 becomes the exit code and the lambda needs no
    // return.
    HANDLE exiting = CreateThread(
        nullptr, 0, [](LPVOID) -> DWORD { ExitThread(7); }, nullptr, 0, nullptr);
    EXPECT_EQ(WaitForSingleObject(exiting, INFINITE), WAIT_OBJECT_0);
    ASSERT_TRUE(GetExitCodeThread(exiting, &code));
    EXPECT_EQ(code, 7u);
    CloseHandle(exiting);
}

TEST(Threads, MutexesAndSemaphores)
{
    // TRUE makes this thread the owner at once. The wait below takes the mutex a second time, so
    // two releases are needed before it is free, and a third is refused.
    HANDLE mutex = CreateMutexA(nullptr, TRUE, nullptr);
    ASSERT_NE(mutex, nullptr);
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0); // the owner may enter again
    // The wait's result travels back as the thread's exit code. Ownership belongs to a thread, so
    // this must run on another one to see the mutex as taken.
    auto tryTake = [](LPVOID p) -> DWORD { return WaitForSingleObject(static_cast<HANDLE>(p), 0); };
    HANDLE other = CreateThread(nullptr, 0, tryTake, mutex, 0, nullptr);
    WaitForSingleObject(other, INFINITE);
    DWORD code = 0;
    GetExitCodeThread(other, &code);
    EXPECT_EQ(code, DWORD(WAIT_TIMEOUT));
    CloseHandle(other);
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_TRUE(ReleaseMutex(mutex));
    EXPECT_FALSE(ReleaseMutex(mutex)); // no longer owned
    CloseHandle(mutex);

    // The count starts at 1 with a maximum of 2. One wait brings it to 0 and the next times out;
    // releasing 2 reports the old count 0 and fills it up, so one more would make 3.
    HANDLE semaphore = CreateSemaphoreA(nullptr, 1, 2, nullptr);
    EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(semaphore, 0), DWORD(WAIT_TIMEOUT));
    LONG previous = -1;
    EXPECT_TRUE(ReleaseSemaphore(semaphore, 2, &previous));
    EXPECT_EQ(previous, 0);
    EXPECT_FALSE(ReleaseSemaphore(semaphore, 1, nullptr)); // above the maximum
    CloseHandle(semaphore);
    EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

TEST(Clock, FileTimesConvert)
{
    SYSTEMTIME st{};
    st.wYear = 1997;
    st.wMonth = 3;
    st.wDay = 14;
    st.wHour = 21;
    st.wMinute = 5;
    st.wSecond = 7;
    st.wMilliseconds = 250;
    FILETIME ft{};
    ASSERT_TRUE(SystemTimeToFileTime(&st, &ft));
    // 100 ns units since 1601: 1997-03-14 21:05:07.25 UTC.
    unsigned long long v = ((unsigned long long)ft.dwHighDateTime << 32) | ft.dwLowDateTime;
    // The first number is the moment in seconds since 1970, the second the seconds from 1601 to
    // 1970. Ten million units make a second, and 250 ms add 2,500,000.
    EXPECT_EQ(v, (858373507ULL + 11644473600ULL) * 10000000ULL + 2500000ULL);
    SYSTEMTIME back{};
    ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
    EXPECT_EQ(back.wYear, 1997);
    EXPECT_EQ(back.wMonth, 3);
    EXPECT_EQ(back.wDay, 14);
    // The day of the week was left at 0 in the input, so 5 shows that it is worked out from the
    // date. Sunday counts as 0.
    EXPECT_EQ(back.wDayOfWeek, 5); // a Friday
    EXPECT_EQ(back.wHour, 21);
    EXPECT_EQ(back.wMinute, 5);
    EXPECT_EQ(back.wSecond, 7);
    EXPECT_EQ(back.wMilliseconds, 250);
    FILETIME local{}, utc{};
    ASSERT_TRUE(FileTimeToLocalFileTime(&ft, &local));
    ASSERT_TRUE(LocalFileTimeToFileTime(&local, &utc));
    // The two conversions must cancel out, so the check holds in whatever time zone the machine
    // uses.
    EXPECT_EQ(CompareFileTime(&utc, &ft), 0);
    st.wMonth = 13;
    EXPECT_FALSE(SystemTimeToFileTime(&st, &ft));
}

TEST(Clock, TestsDriveTheTickCount)
{
    // Once frozen, the count moves only by AdvanceTickCount: 1000 plus 480 gives exactly 1480.
    // Releasing it hands the clock back, or later code would see time stand still.
    kelbor::FreezeTickCount(1000);
    EXPECT_EQ(GetTickCount(), 1000u);
    kelbor::AdvanceTickCount(480);
    EXPECT_EQ(GetTickCount(), 1480u);
    kelbor::ReleaseTickCount();
    DWORD a = GetTickCount();
    Sleep(5);
    // The unsigned difference stays right even if the count wraps between the two reads. One tick
    // of slack is left below the 5 ms sleep.
    EXPECT_GE(GetTickCount() - a, 4u);
}

TEST(Memory, GlobalBlocksAndStatus)
{
    // GHND asks for a movable block filled with zeros. It therefore has to be locked to get an
    // address, and its last byte, p[9], must read 0.
    HGLOBAL block = GlobalAlloc(GHND, 10);
    ASSERT_NE(block, nullptr);
    auto* p = static_cast<char*>(GlobalLock(block));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[9], 0);
    EXPECT_EQ(GlobalSize(block), 10u);
    GlobalUnlock(block);
    // GlobalFree answers null on success and gives the handle back on failure, the reverse of most
    // calls here.
    EXPECT_EQ(GlobalFree(block), nullptr);
    EXPECT_EQ(GlobalFree(block), block); // a freed block is refused, not freed twice
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    MEMORYSTATUS status{};
    GlobalMemoryStatus(&status);
    EXPECT_GT(status.dwTotalPhys, 0u);
    EXPECT_GE(status.dwTotalPageFile, status.dwTotalPhys);
    EXPECT_LE(status.dwAvailPhys, status.dwTotalPhys);
    // 8 * 96 / 72 is 10.67, which MulDiv rounds to 11 where integer division would give 10. A zero
    // divisor gives -1 instead of a crash.
    EXPECT_EQ(MulDiv(8, 96, 72), 11);
    EXPECT_EQ(MulDiv(1, 1, 0), -1);
}

} // namespace
