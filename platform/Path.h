// Parsed paths, folder component lists and the file-system facts read at start-up.
// Paths are native; '\' and '/' both separate wherever a path is parsed.
#pragma once

#include <cstddef>
#include <cstdint>

class DynArray;

constexpr int kPathCapacity = 260;

inline bool IsPathSeparator(char c) { return c == '\\' || c == '/'; }

// Copies the text (null reads as empty) into a buffer of the given capacity (at least 1), cut
// to capacity - 1 characters; the text may overlap the buffer.
void CopyText(char* to, const char* from, size_t capacity);

struct PathRecord {
    char text[kPathCapacity];
    int16_t directoryLength; // with the trailing separator
    int16_t stemEnd; // index of the extension's dot
    int16_t nameLength;
    int16_t extensionLength; // with the dot; 0 when none
    int16_t fileNameLength;

    // Fills the text and computes every length.
    void Set(const char* path);
    void Clear();
    static void Copy(PathRecord* destination, const PathRecord* source);
    // Nothing is stored when there is no extension.
    void GetTypeCode(int32_t* code) const;
    void GetFileName(char* buffer) const;
    void GetDirectory(char* buffer) const;
    int Equals(const char* text) const;
};

void ClearPathRecord(PathRecord* record);

// Index just behind the extension's dot (1 to 3 characters after it in the last component);
// 0 when the text ends in a dot; the text's length otherwise.
int PathExtensionOffset(const char* path);
// Index just behind the last separator before end; 0 when there is none.
int PathDirectoryLength(const char* path, int end);

// A type code from up to four characters, letters upper-cased, first in the high byte.
int32_t TypeCodeFromExtension(const char* extension);
// 1 for the documents of related products ('KVR', 'AMK', 'RCB', 'AMQ').
int IsRelatedDocumentType(const PathRecord* record);

// Component lists: 260-byte elements holding a length byte and the characters, deepest folder
// first, the drive last (empty for the root of a POSIX path).
DynArray* SplitPathComponents(const char* folder);
int BuildPathFromComponents(DynArray* components, const char* fileName, PathRecord* record);
int AppendComponentsAndBuild(
    DynArray* a, DynArray* b, int32_t k, const char* fileName, PathRecord* record);

// The program file's folder with its trailing separator.
void ProgramDirectory(char* buffer);

// File-system facts.
struct FileSystemInfo {
    // Linux names hold 255 characters whatever the volume says later: a name cut before the
    // volume was read would name another file.
    int32_t maxNameLength = 255;
    int32_t maxAppendLength = 255;
    int32_t platform = 0;
    int32_t newShell = 0;
};
extern FileSystemInfo g_fileSystem;
void InitFileSystemInfo();

// True when the path fits a path record whole; else an alert names it and says nothing is read
// or written through it, and false.
bool PathFitsRecord(const char* path);

// The native path for a C-runtime open, with the case-insensitive fallback of the stand-in.
void ResolveNativePath(const char* path, char* buffer, int size);
// 1 when the path names a file that can be opened for reading.
int PathExists(const char* path);
