/*
 * Takes paths apart into directory, stem and extension, rebuilds them from stored folder lists,
 * and checks that they lead to a readable file. PathRecord::Set does the splitting once and keeps
 * the lengths, which the record's getters then use without searching again. Folder lists run from
 * the innermost folder out to the root or drive; SplitPathComponents makes them in that order and
 * BuildPathFromComponents walks them backwards. InitFileSystemInfo fills the shared g_fileSystem,
 * whose name limit PathFitsRecord uses.
 */
#include "platform/Path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/DynArray.h"
#include "platform/Services.h"
#include "win32/kernel_hooks.h"
#include "win32/windows.h"

FileSystemInfo g_fileSystem;

// Copies at most capacity - 1 characters and ends the text, so "abcde" with capacity 4 becomes
// "abc". Capacity must be at least 1, as 0 would wrap around. Null counts as empty text.
void CopyText(char* to, const char* from, size_t capacity)
{
    if (from == nullptr)
        from = "";
    size_t n = strnlen(from, capacity - 1);
    std::memmove(to, from, n);
    to[n] = 0;
}

void PathRecord::Set(const char* path)
{
    Clear();
    // A path the record cannot hold whole stays empty: cut, it would name another file.
    if (path != nullptr && std::strlen(path) >= sizeof text)
        return;
    CopyText(text, path ? path : "", sizeof text);
    int length = int(std::strlen(text));
    // For "/a/b.kvr" the extension offset is 5, so the stem ends at 4, the directory is 3 long,
    // the name 1, the extension 4 with its dot, and the file name 5.
    int p = PathExtensionOffset(text);
    int stem = length;
    // Without an extension the offset is the whole length, and after a final dot it is 0; in both
    // cases the stem runs to the end of the text.
    if (p > 0 && p < length && text[p - 1] == '.')
        stem = p - 1;
    directoryLength = int16_t(PathDirectoryLength(text, stem));
    stemEnd = int16_t(stem);
    nameLength = int16_t(stem - directoryLength);
    extensionLength = int16_t(length - stem);
    fileNameLength = int16_t(nameLength + extensionLength);
}

void PathRecord::Clear() { std::memset(this, 0, sizeof *this); }

void ClearPathRecord(PathRecord* record) { record->Clear(); }

void PathRecord::Copy(PathRecord* destination, const PathRecord* source)
{
    std::memcpy(destination, source, sizeof *destination);
}

// Leaves code untouched when there is no extension, so the caller must set it beforehand.
void PathRecord::GetTypeCode(int32_t* code) const
{
    if (extensionLength <= 1 || stemEnd < 0 || stemEnd >= kPathCapacity - 1)
        return;
    *code = TypeCodeFromExtension(text + stemEnd + 1);
}

// The buffer needs room for kPathCapacity characters. Lengths that do not fit the text give an
// empty name.
void PathRecord::GetFileName(char* buffer) const
{
    int start = directoryLength, n = fileNameLength;
    if (start < 0 || n < 0 || start + n >= kPathCapacity)
        n = 0, start = 0;
    std::memcpy(buffer, text + start, size_t(n));
    buffer[n] = 0;
}

// The result keeps its trailing separator, so a file name can be appended directly.
void PathRecord::GetDirectory(char* buffer) const
{
    int n = directoryLength;
    if (n < 0 || n >= kPathCapacity)
        n = 0;
    std::memcpy(buffer, text, size_t(n));
    buffer[n] = 0;
}

int PathRecord::Equals(const char* other) const { return std::strcmp(text, other) == 0 ? 1 : 0; }

// Returns where the extension starts, after its dot. Only the last four characters are searched,
// so an extension has one to three characters: "b.kvr" gives 2, while "a.html" gives its length,
// 6, meaning none.
int PathExtensionOffset(const char* path)
{
    int length = int(std::strlen(path));
    if (length > 0 && path[length - 1] == '.')
        return 0;
    for (int i = length - 1; i >= 0 && i >= length - 4; i--) {
        if (IsPathSeparator(path[i]))
            break;
        if (path[i] == '.')
            return length - i <= 4 && length - i >= 2 ? i + 1 : length;
    }
    return length;
}

// Counts the characters before end up to and including the last separator, or 0 without one:
// "/a/b" with end 4 gives 3.
int PathDirectoryLength(const char* path, int end)
{
    for (int i = end - 1; i >= 0; i--)
        if (IsPathSeparator(path[i]))
            return i + 1;
    return 0;
}

// Packs up to four characters, first one highest, in upper case and padded with zeros: "kvr" gives
// 0x4B565200. Nothing after the terminator is read.
int32_t TypeCodeFromExtension(const char* extension)
{
    uint32_t code = 0;
    bool ended = false;
    for (int i = 0; i < 4; i++) {
        char c = ended ? 0 : extension[i];
        if (c == 0)
            ended = true;
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
        code = (code << 8) | uint8_t(c);
    }
    return int32_t(code);
}

int IsRelatedDocumentType(const PathRecord* record)
{
    // A record without an extension leaves this 0, which matches none of the types below.
    int32_t code = 0;
    record->GetTypeCode(&code);
    static const char* const kTypes[] = {"KVR", "AMK", "RCB", "AMQ"};
    for (const char* t : kTypes)
        if (code == TypeCodeFromExtension(t))
            return 1;
    return 0;
}

namespace {

int AppendComponent(DynArray* list, const char* start, int length)
{
    // An element is a length byte followed by the characters, in a block of the list's fixed
    // element size with the rest zero.
    uint8_t element[kPathCapacity] = {};
    // A length byte cannot say more than 255.
    if (length > 255)
        length = 255;
    element[0] = uint8_t(length);
    std::memcpy(element + 1, start, size_t(length));
    return list->Append(element) < 0 ? -1 : 0;
}

} // namespace

// "/a/b/" gives "b", "a" and an empty last entry that stands for the root. The list belongs to the
// caller, and may be incomplete if an append failed.
DynArray* SplitPathComponents(const char* folder)
{
    DynArray* list = DynArray::Create(0, kPathCapacity, 4);
    if (list == nullptr || folder == nullptr)
        return list;
    int length = int(std::strlen(folder));
    if (length == 0)
        return list;
    int end = length - 1;
    // A folder given without its trailing separator still ends in a component.
    if (!IsPathSeparator(folder[end]))
        end = length;
    for (int i = end - 1; i >= 0; i--) {
        if (IsPathSeparator(folder[i])) {
            if (AppendComponent(list, folder + i + 1, end - i - 1) != 0)
                return list;
            end = i;
        } else if (folder[i] == ':') {
            // Leaves the colon out, so the last component is the bare drive letter.
            end = i;
        }
    }
    if (length > 1)
        AppendComponent(list, folder, end);
    return list;
}

int BuildPathFromComponents(DynArray* components, const char* fileName, PathRecord* record)
{
    std::string path;
    int32_t count = components ? components->GetCount() : 0;
    char separator = '/';
    if (count > 0) {
        // The last entry is the root: empty for a path from "/", otherwise the drive. The entries
        // "b", "a", "C" become "C:\a\b\" before the file name is added.
        const uint8_t* drive = static_cast<const uint8_t*>(components->ItemPtr(count - 1));
        // A stored Windows reference keeps its own form; the kernel drops the drive prefix.
        if (drive[0] > 0) {
            separator = '\\';
            path.assign(reinterpret_cast<const char*>(drive + 1), drive[0]);
            path += ':';
        }
        path += separator;
        for (int32_t i = count - 2; i >= 0; i--) {
            const uint8_t* c = static_cast<const uint8_t*>(components->ItemPtr(i));
            path.append(reinterpret_cast<const char*>(c + 1), c[0]);
            path += separator;
        }
    }
    path += fileName ? fileName : "";
    if (path.size() >= size_t(kPathCapacity)) {
        record->Clear();
        return -1;
    }
    record->Set(path.c_str());
    // The record keeps the built path even when no readable file is there, so -1 alone does not
    // mean it is empty.
    return PathExists(record->text) ? 0 : -1;
}

// Adds the entries of a from index k on to b, skipping the k innermost folders. With a holding
// "b", "a", "" and k = 1, a list b of "c" leads to "/a/c/". The additions to b remain even when
// this fails.
int AppendComponentsAndBuild(
    DynArray* a, DynArray* b, int32_t k, const char* fileName, PathRecord* record)
{
    for (int32_t i = k < 0 ? 0 : k; i < a->GetCount(); i++)
        if (b->Append(a->ItemPtr(i)) < 0)
            return -1;
    return BuildPathFromComponents(b, fileName, record);
}

void ProgramDirectory(char* buffer)
{
    char path[kPathCapacity] = {};
    DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    // A result that fills the buffer means the path was cut, so it is treated like a failure and
    // the directory is left empty.
    if (n == 0 || n >= sizeof path) {
        buffer[0] = 0;
        return;
    }
    int d = PathDirectoryLength(path, int(n));
    std::memcpy(buffer, path, size_t(d));
    buffer[d] = 0;
}

void InitFileSystemInfo()
{
    DWORD maxComponent = 0;
    // If a query fails, the fields it would have set keep their earlier values.
    if (GetVolumeInformationA(nullptr, nullptr, 0, nullptr, &maxComponent, nullptr, nullptr, 0)
        && maxComponent > 0) {
        // The name fields hold 255 characters.
        int32_t m = maxComponent > 255 ? 255 : int32_t(maxComponent);
        g_fileSystem.maxNameLength = m;
        g_fileSystem.maxAppendLength = m;
    }
    OSVERSIONINFOA info{};
    // GetVersionExA needs the structure's size set before the call.
    info.dwOSVersionInfoSize = sizeof info;
    if (GetVersionExA(&info)) {
        g_fileSystem.platform = int32_t(info.dwPlatformId);
        g_fileSystem.newShell = info.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS
            || (info.dwPlatformId == VER_PLATFORM_WIN32_NT && info.dwMajorVersion >= 4);
    }
}

void ResolveNativePath(const char* path, char* buffer, int size)
{
    std::string native = kelbor::ResolvePath(path);
    CopyText(buffer, native.c_str(), size_t(size));
}

// Returns 1 for a readable file; a directory, an empty path or null gives 0.
int PathExists(const char* path)
{
    if (path == nullptr || path[0] == 0)
        return 0;
    // The name as spelt, else as the system spells it in another case, then its kind and
    // whether it can be read: asked twice for each texture as a document opens, the check made
    // ten system calls.
    std::string native = kelbor::NativePath(path);
    struct stat st {};
    if (stat(native.c_str(), &st) != 0) {
        native = kelbor::ResolvePath(path);
        if (stat(native.c_str(), &st) != 0)
            return 0;
    }
    if (S_ISDIR(st.st_mode))
        return 0;
    return access(native.c_str(), R_OK) == 0 ? 1 : 0;
}

// Returns false after it has told the user why, so the caller needs no message of its own. Null
// passes as fitting. The name is measured with its extension.
bool PathFitsRecord(const char* path)
{
    if (path == nullptr)
        return true;
    const int length = int(std::strlen(path));
    const int nameLength = length - PathDirectoryLength(path, length);
    // Keeps the limit usable even if g_fileSystem holds 0 or an odd value.
    const int maxName = std::clamp(int(g_fileSystem.maxNameLength), 1, 255);
    std::string text;
    if (length >= kPathCapacity)
        text = "The path \"" + std::string(path) + "\" is too long: a path of at most "
            + std::to_string(kPathCapacity - 1) + " characters can be used here.";
    else if (nameLength > maxName)
        text = "The name \"" + std::string(path + length - nameLength)
            + "\" is too long: a file name of at most " + std::to_string(maxName)
            + " characters can be used here.";
    else
        return true;
    text += "  Nothing was read or written through it.";
    AlertBox(text.c_str());
    return false;
}
