// Whole-file reads and safe whole-file writes. Outside files are read whole after a size check;
// every rewrite goes to a temporary file beside the target and is renamed over it, so a failure
// leaves the old file as it was. The temporaries are hidden (".name.tmpXXXXXX") and locked while
// written; those a killed run left are removed at the first write into their folder.
#pragma once
#include "formats/ByteIO.h"

#include <memory>
#include <string>

// Largest file the workstation loads whole (game files are far smaller).
constexpr uint64_t kMaxGameFileSize = uint64_t(1) << 31;

enum FileResult {
    kFileOk = 0,
    kFileCannotOpen = -1,
    kFileTooLarge = -2,
    kFileReadError = -3,
    kFileCannotCreate = -4,
    kFileWriteError = -5,
};

// A message the caller shows: the text and the caption (empty for the program's title).
struct FileMessage {
    std::string text;
    std::string caption;
    void Set(std::string t, std::string c = {})
    {
        text = std::move(t);
        caption = std::move(c);
    }
};

inline void Report(FileMessage* msg, std::string text, std::string caption = {})
{
    if (msg)
        msg->Set(std::move(text), std::move(caption));
}

// A file opened for reading at offsets, as the readers take a pack's or a WAD's entries. The
// path follows the kernel's rules (either separator, letter case matched where it is off); a
// folder does not open.
class InputFile {
public:
    InputFile() = default;
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    bool Open(const std::string& path);
    uint64_t Length() const { return length_; }
    // Reads `count` bytes at `offset`: true when all of them were there.
    bool ReadAt(uint64_t offset, void* buffer, size_t count) const;
    // Reads up to `count` bytes from the start: the count read, or -1 on an error.
    int64_t ReadHead(void* buffer, size_t count) const;

private:
    int fd_ = -1;
    uint64_t length_ = 0;
};

int ReadWholeFile(const std::string& path, Bytes& out, uint64_t maxSize = kMaxGameFileSize);
// Reads up to `count` bytes from the start of the file; answers the count read or a FileResult.
int64_t ReadFileHead(const std::string& path, uint8_t* buffer, size_t count);
int64_t FileLength(const std::string& path);

// Writes the block to a temporary file in the target's folder, syncs it and renames it over
// the target. The target is untouched on any failure. A target that is a symbolic link is
// replaced by a regular file rather than written through. `sync` makes the contents durable
// before the rename (every rewrite of an existing file); extracting many new files skips it.
int WriteFileReplacing(const std::string& path, const void* data, size_t size, bool sync = true);
// The same for a path taken exactly as given: a file whose name differs only in letter case is
// another file, never the target.
int WriteFileExactName(const std::string& path, const void* data, size_t size, bool sync = true);

// The file's bytes (read whole) with `size` bytes at `offset` made those of `part`, put in place
// of the file as above; bytes that were so already leave the file as it is (kFileOk).
int RewriteFilePart(
    const std::string& path, Bytes& data, uint64_t offset, const void* part, size_t size);

// The same for a file written piece by piece: the pieces go to a temporary file beside the
// target, and Commit renames it over the target. Destroying an uncommitted writer removes the
// temporary file, so the target stays as it was.
class ReplacingFileWriter {
public:
    ReplacingFileWriter() = default;
    ~ReplacingFileWriter();
    ReplacingFileWriter(const ReplacingFileWriter&) = delete;
    ReplacingFileWriter& operator=(const ReplacingFileWriter&) = delete;

    // `exactName`: the path as given, letter case and all (see WriteFileExactName).
    int Open(const std::string& path, bool exactName = false);
    int Write(const void* data, size_t size);
    // Appends up to `count` bytes read from the open file `fd` at its position, read straight
    // into the writer's buffer. Answers the bytes copied (fewer when the source ended early), or
    // kFileReadError with nothing appended when the source cannot be read, or kFileWriteError.
    // With `offset` 0 or more the source is read from there (its own position stays).
    int64_t CopyFrom(int fd, uint64_t count, int64_t offset = -1);
    // Drops what was appended from `position` on (a source copied in parts that failed part
    // way); kFileOk, or kFileWriteError when the file cannot be cut back.
    int TakeBack(uint64_t position);
    // Writes over bytes already written (a header filled in at the end).
    int WriteAt(uint64_t offset, const void* data, size_t size);
    uint64_t Position() const { return m_position; }
    int Commit(bool sync = true);
    void Abort();

private:
    int Flush();

    static constexpr size_t kBufferSize = size_t(1) << 20;

    int m_fd = -1;
    int m_lockFd = -1; // keeps the temporary locked until it is renamed or removed
    bool m_failed = false;
    uint64_t m_position = 0; // bytes written so far, the buffered ones included
    std::string m_target;
    std::string m_temp;
    // Allocated once and never cleared: small pieces gather here and reach the file in large
    // writes.
    std::unique_ptr<uint8_t[]> m_buffer;
    size_t m_buffered = 0;
};
inline int WriteFileReplacing(const std::string& path, const Bytes& data, bool sync = true)
{
    return WriteFileReplacing(path, data.data(), data.size(), sync);
}
