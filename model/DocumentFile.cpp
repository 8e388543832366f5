#include "model/DocumentFile.h"

#include <dirent.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "model/Document.h"
#include "model/DocumentEvents.h"
#include "model/SlabPool.h"
#include "platform/ChunkStream.h"
#include "platform/DynArray.h"
#include "platform/File.h"
#include "platform/Path.h"
#include "platform/Services.h"

int (*DocumentWriteFailHook)(int64_t written, int32_t bytes) = nullptr;

namespace {

// Most transfers are single values: those of 1, 2, 4 and 8 bytes are copied without a call to
// the library.
void CopyValue(void* to, const void* from, int64_t n)
{
    switch (n) {
    case 1:
        *static_cast<uint8_t*>(to) = *static_cast<const uint8_t*>(from);
        return;
    case 2:
        std::memcpy(to, from, 2);
        return;
    case 4:
        std::memcpy(to, from, 4);
        return;
    case 8:
        std::memcpy(to, from, 8);
        return;
    default:
        std::memcpy(to, from, size_t(n));
    }
}

// The save's file: its first failed write ends the writing, and the save itself says what went
// wrong, once (the file layer would otherwise report every failed block).
//
// The document's body is written straight into it, value by value. What is written collects in
// a buffer that is reused, and goes to the disk in large blocks; a chunk's length, patched in
// after its body, lands in the buffer, or, for the few chunks that span a block already on the
// disk, is written in place.
class SaveFile : public File {
public:
    SaveFile() : File(kFileSave, 0, 0, nullptr, nullptr) {}
    int32_t WriteRaw(const void* buffer, int32_t elementSize, int32_t count) override
    {
        if (elementSize != 1 || !DocumentWriteFailHook)
            return WriteChecked(buffer, elementSize, count);
        // The hook is asked block by block, as the file layer writes: in small blocks.
        const uint8_t* bytes = static_cast<const uint8_t*>(buffer);
        int32_t done = 0;
        while (done < count) {
            const int32_t block = std::min(count - done, kHookBlock);
            const int32_t n = WriteChecked(bytes + done, 1, block);
            done += n;
            if (n < block)
                break;
        }
        return done;
    }
    int TransferBytes(void* address, int32_t n) override
    {
        if (IsWriting() != 1)
            return File::TransferBytes(address, n);
        NoteBusy();
        if (failed_)
            return 1;
        // Most transfers are single values appended to what is held.
        if (started_ && n >= 0 && position_ == base_ + held_ && held_ + n <= kBufferBytes
            && int64_t(position_) + n <= INT32_MAX && IsOpen()) {
            CopyValue(pending_.data() + held_, address, n);
            held_ += n;
            position_ += n;
            if (held_ >= kFlushBytes)
                Flush();
            return 0;
        }
        if (!IsOpen() || n < 0 || position_ < 0)
            return -1;
        int64_t at = position_;
        const int64_t end = at + n;
        if (end > INT32_MAX)
            return kResultFailed;
        const uint8_t* bytes = static_cast<const uint8_t*>(address);
        const int64_t heldEnd = base_ + held_;
        if (!started_ && at == 0 && heldEnd == 0) {
            // The first bytes go to the disk at once: a file that takes nothing fails the save,
            // and the progress window is heard, before the model is written.
            WriteAt(0, bytes, n);
            base_ = end;
        } else if (at == heldEnd && n >= kFlushBytes) {
            // A large block at the end goes straight to the disk, after what is held.
            Flush();
            WriteAt(at, bytes, n);
            base_ = end;
        } else {
            if (at < base_) {
                const int64_t k = std::min(end, base_) - at;
                WriteAt(at, bytes, k);
                bytes += k;
                at += k;
            }
            if (at < end) {
                const size_t offset = size_t(at - base_);
                const size_t last = offset + size_t(end - at);
                if (last > pending_.size())
                    pending_.resize(last);
                // Bytes past the end leave a gap of zeros, as in a file.
                if (offset > size_t(held_))
                    std::memset(pending_.data() + held_, 0, offset - size_t(held_));
                std::memcpy(pending_.data() + offset, bytes, size_t(end - at));
                held_ = std::max<int64_t>(held_, int64_t(last));
            }
        }
        started_ = true;
        position_ = int32_t(end);
        if (held_ >= kFlushBytes && position_ == base_ + held_)
            Flush();
        return failed_ ? 1 : 0;
    }
    int Seek(int32_t position) override
    {
        if (IsWriting() != 1)
            return File::Seek(position);
        if (!IsOpen() || position < 0)
            return -1;
        position_ = position;
        return 0;
    }
    int SetMode(int32_t mode) override
    {
        if (mode != IsWriting())
            Flush();
        return File::SetMode(mode);
    }
    int GetSize(int32_t* size) override
    {
        Flush();
        return File::GetSize(size);
    }
    int InsertBytes(int32_t position, int32_t n) override
    {
        Flush();
        const int r = File::InsertBytes(position, n);
        FollowFileEnd();
        return r;
    }
    int DeleteBytes(int32_t position, int32_t n) override
    {
        Flush();
        const int r = File::DeleteBytes(position, n);
        FollowFileEnd();
        return r;
    }
    // Puts what is held in memory on the disk.
    void Flush()
    {
        if (held_ == 0)
            return;
        WriteAt(base_, pending_.data(), held_);
        base_ += held_;
        held_ = 0;
        // A buffer grown by a long patch past the end goes back to its usual size.
        if (pending_.size() > size_t(kBufferBytes))
            pending_.resize(size_t(kBufferBytes));
    }
    // Closing writes out what the file layer still holds; a refusal there is noted as a
    // write's.
    int Close()
    {
        Flush();
        errno = 0;
        const int r = File::Close();
        if (r != 0)
            NoteSystemError(errno);
        return r;
    }
    bool Failed() const { return failed_; }
    bool DiskFull() const { return diskFull_; }
    // What the system said of the first write it refused; 0 for none.
    int WriteError() const { return writeError_; }

private:
    // Held bytes go to the disk once there are this many; the buffer has room for a value more.
    static constexpr int64_t kFlushBytes = 1 << 17;
    static constexpr int64_t kBufferBytes = kFlushBytes + (1 << 12);
    static constexpr int32_t kWriteBlock = 1 << 20;
    static constexpr int32_t kHookBlock = 256;

    int32_t WriteChecked(const void* buffer, int32_t elementSize, int32_t count)
    {
        const int32_t bytes = elementSize * count;
        if (DocumentWriteFailHook) {
            if (const int fail = DocumentWriteFailHook(written_, bytes); fail != 0) {
                diskFull_ = diskFull_ || fail == kWriteFailDiskFull;
                return 0;
            }
        }
        errno = 0;
        const int32_t n = File::WriteRaw(buffer, elementSize, count);
        if (n < count)
            NoteSystemError(errno);
        written_ += int64_t(n) * elementSize;
        return n;
    }
    // What the system said of a write it refused: the first reason is kept.
    void NoteSystemError(int error)
    {
        diskFull_ = diskFull_ || error == ENOSPC;
        if (writeError_ == 0)
            writeError_ = error;
    }
    // Writes the bytes at a place of the file; the stream's position stays.
    void WriteAt(int64_t at, const uint8_t* bytes, int64_t n)
    {
        if (failed_ || n <= 0)
            return;
        const int32_t position = position_;
        // Moving first writes out what the file layer still holds of the last block: a full
        // disk refuses it here as it would a write.
        errno = 0;
        if (File::Seek(int32_t(at)) != 0) {
            failed_ = true;
            NoteSystemError(errno);
        }
        for (int64_t done = 0; !failed_ && done < n;) {
            const int32_t block = int32_t(std::min<int64_t>(n - done, kWriteBlock));
            if (WriteRaw(bytes + done, 1, block) < block)
                failed_ = true;
            done += block;
        }
        position_ = position;
    }
    // After the file changed its length under the stream, everything before its end is on disk.
    void FollowFileEnd()
    {
        int32_t size = 0;
        if (File::GetSize(&size) == 0)
            base_ = size;
    }

    // Taken once for the whole save and reused block after block.
    std::vector<uint8_t> pending_ = std::vector<uint8_t>(size_t(kBufferBytes));
    // The file position of the first byte held in memory, and how many are held.
    int64_t base_ = 0;
    int64_t held_ = 0;
    int writeError_ = 0;
    int64_t written_ = 0;
    bool started_ = false;
    bool failed_ = false;
    bool diskFull_ = false;
};

// The file system's own name of a path as the files see it.
std::string Native(const std::string& path)
{
    char native[1024];
    ResolveNativePath(path.c_str(), native, sizeof native);
    return native;
}

bool Exists(const std::string& path)
{
    struct stat st;
    return ::stat(Native(path).c_str(), &st) == 0;
}

int64_t SizeOf(const std::string& path)
{
    struct stat st;
    return ::stat(Native(path).c_str(), &st) == 0 ? int64_t(st.st_size) : -1;
}

std::string NameOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The pattern with the file's name, and after it what the system said, when it said something.
void Alert(const char* pattern, const std::string& path, const std::string& why = std::string())
{
    char text[1024];
    std::snprintf(text, sizeof text, pattern, NameOf(path).c_str());
    std::string whole = text;
    if (!why.empty())
        whole += "\n\n" + why;
    AlertBox(whole.c_str());
}

// How many backup names a save tries before it gives up.
constexpr int kBackupTries = 10000;
// What the file layer appends to the name of a copy it is writing (File::CopyContentTo).
constexpr char kCopyingTail[] = ".copying";

// Names of the save's own files beside the document start with a dot, so that file lists (the
// Open dialog's among them) do not show them.
std::string FolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The backup of the document named `document` (its name and extension, house.GWX) for try n:
// hidden beside it as .house.GWX.TMP, and for the tries after the first with n appended to
// that name as the file layer appends to names: .house.GWX1.TMP, .house.GWX2.TMP, ...
void NameBackup(File* backup, const std::string& document, int n)
{
    backup->SetName(("." + document + ".TMP").c_str());
    if (n > 0)
        backup->AppendToName(std::to_string(n).c_str());
}

File* NewBackupObject(const char* directory)
{
    auto* backup = new File(kFileNamed, MakeTag("TMP"), MakeTag("ZLM "), nullptr, nullptr);
    backup->SetDirectory(directory);
    return backup;
}

// The backup file object for the document file: the first of its names that no file has yet;
// null when every try is taken.
File* NewBackupFile(const File* document)
{
    char name[256];
    document->GetName(name);
    File* backup = NewBackupObject(document->GetDirectory());
    for (int n = 0; n < kBackupTries; ++n) {
        NameBackup(backup, name, n);
        if (backup->Exists() != 0)
            return backup;
    }
    backup->Destroy();
    return nullptr;
}

// The stem and extension of a document name: "house" and ".GWX".
void SplitName(const std::string& name, std::string* stem, std::string* extension)
{
    const size_t dot = name.find_last_of('.');
    const bool hasExtension = dot != std::string::npos && dot > 0;
    *stem = hasExtension ? name.substr(0, dot) : name;
    *extension = hasExtension ? name.substr(dot) : "";
}

// The longest name (without its extension) that the file layer writes whole; it cuts longer ones.
int32_t NameLimit()
{
    const int32_t m = g_fileSystem.maxNameLength;
    return m < 1 ? 1 : (m > 255 ? 255 : m);
}

// The temporary's name without folder or extension for try `n`: .house~1, .house~2, ...; the
// stem is shortened where the whole would pass the name limit (.househol~1 -> .house~1 at 8),
// since a name the file layer cut would be written under another name than the one checked.
// Empty when not even one character of the stem fits.
std::string TemporaryStem(const std::string& stem, int n)
{
    const std::string tail = "~" + std::to_string(n);
    const int32_t room = NameLimit() - 1 - int32_t(tail.size());
    if (room < 1 && !stem.empty())
        return std::string();
    return "." + stem.substr(0, size_t(std::max<int32_t>(room, 0))) + tail;
}

// A free name beside the document with its extension: .house~1.GWX, .house~2.GWX, ...; empty
// when the name limit leaves no room for one.
std::string TemporaryName(const std::string& path)
{
    std::string stem, extension;
    SplitName(NameOf(path), &stem, &extension);
    for (int n = 1;; ++n) {
        const std::string name = TemporaryStem(stem, n);
        if (name.empty())
            return name;
        const std::string candidate = FolderOf(path) + name + extension;
        if (!Exists(candidate))
            return candidate;
    }
}

bool IsDigits(const std::string& text)
{
    return text.find_first_not_of("0123456789") == std::string::npos;
}

// Whether `name` is one of the backups NameBackup gives the document `document`, or the copy
// the file layer writes on its way to one (the backup's name and ".copying").
bool IsBackupName(std::string name, const std::string& document)
{
    if (name.ends_with(kCopyingTail))
        name.resize(name.size() - (sizeof kCopyingTail - 1));
    if (name.size() < 2 || name[0] != '.' || !name.ends_with(".TMP"))
        return false;
    const std::string base = name.substr(0, name.size() - 4);
    // The counter is the digits at the end, whole or in part (the name may end in digits of its
    // own), or none.
    size_t digits = base.size();
    while (digits > 1 && std::isdigit(static_cast<unsigned char>(base[digits - 1])))
        --digits;
    File* probe = NewBackupObject("");
    bool found = false;
    for (size_t from = base.size(); !found && from >= digits && base.size() - from < 10; --from) {
        NameBackup(probe, document, from == base.size() ? 0 : std::stoi(base.substr(from)));
        char made[256];
        probe->GetBaseName(made);
        found = base == made;
    }
    probe->Destroy();
    return found;
}

// Whether `name` is one of the save's own files for the document named `document`: a temporary
// (.house~N.GWX, or its stem shortened as TemporaryStem does) or a backup (.house.GWX.TMP,
// .house.GWXN.TMP).
bool IsSaveLeftover(const std::string& name, const std::string& document)
{
    if (name.size() < 2 || name[0] != '.')
        return false;
    const std::string rest = name.substr(1);
    std::string stem, extension;
    SplitName(document, &stem, &extension);
    const size_t tilde = rest.find_last_of('~');
    if (tilde != std::string::npos && rest.size() > tilde + 1 + extension.size()
        && rest.compare(rest.size() - extension.size(), extension.size(), extension) == 0) {
        const std::string n
            = rest.substr(tilde + 1, rest.size() - tilde - 1 - extension.size());
        // Whole, as under long names, or shortened to the limit of this file system.
        const std::string head = name.substr(0, name.size() - extension.size());
        if (!n.empty() && n.size() < 9 && IsDigits(n)
            && (head == "." + stem + "~" + n || head == TemporaryStem(stem, std::stoi(n))))
            return true;
    }
    return IsBackupName(name, document);
}

// A save that was killed leaves its temporary and backup behind; the document file itself is
// always whole (it is only ever replaced by a rename), so they can go.
void ClearSaveLeftovers(const std::string& path)
{
    const std::string folder = FolderOf(path);
    const std::string document = NameOf(path);
    DIR* d = ::opendir(Native(folder.empty() ? "." : folder).c_str());
    if (!d)
        return;
    std::vector<std::string> stale;
    while (const dirent* e = ::readdir(d))
        if (IsSaveLeftover(e->d_name, document))
            stale.emplace_back(e->d_name);
    ::closedir(d);
    for (const std::string& name : stale)
        std::remove(Native(folder + name).c_str());
}

} // namespace

bool IsSaveFile(const ChunkStream* stream) { return dynamic_cast<const SaveFile*>(stream) != nullptr; }

int SaveDocumentFile(Document* document, File* file, int32_t kind, int32_t compression)
{
    char full[kPathCapacity];
    if (!document || !file || file->GetFullPath(full) != 0)
        return -1;
    const std::string target = full;
    const char* const kSaveError = "Error in saving file \"%s.\"";
    const char* const kDiskSpace = "Could not save file.  Not enough disk space.  Please free "
                                   "some disk space and try saving this file again.";
    // What the system said about the step that failed, for the message; empty when the failure
    // was not the system's (a write refused for a test, a short file).
    std::string why;
    const auto noteSystemError = [&why, &target](const char* what, int error = errno) {
        if (error != 0 && why.empty())
            why = std::string(what) + " \"" + target + "\": " + std::strerror(error) + ".";
    };
    ClearSaveLeftovers(target);
    // The old file is copied aside first, so that it survives whatever happens below; a file
    // that is gone is saved without one.
    File* backup = nullptr;
    if (kind == kSaveDocument && file->Exists() == 0) {
        errno = 0;
        backup = NewBackupFile(file);
        if (backup == nullptr || backup->CopyContentTo(file) != 0) {
            noteSystemError("Could not keep a copy of");
            Alert(kSaveError, target, why);
            if (backup != nullptr)
                backup->Destroy();
            return -1;
        }
    }
    const std::string temporary = TemporaryName(target);
    if (temporary.empty()) {
        Alert(kSaveError, target,
            "The file system's names are too short for a temporary file beside \"" + target
                + "\".");
        if (backup != nullptr) {
            backup->DeleteFile();
            backup->Destroy();
        }
        return -1;
    }
    auto* written = new SaveFile;
    PathRecord record;
    record.Set(temporary.c_str());
    written->SetPathRecord(&record);
    written->SetCompression(compression ? 1 : 0);
    errno = 0;
    int r = written->Open() == 0 ? 0 : -1;
    if (r != 0)
        noteSystemError("Could not write beside");
    int32_t end = 0;
    bool writeFailed = false;
    if (r == 0) {
        r = document->Transfer(written);
        written->Flush();
        // A cancel stays a cancel, whatever it cut short; any other failed write ends here.
        if (r != kResultStopped && written->Failed()) {
            r = written->DiskFull() ? kResultFailed : -1;
            writeFailed = true;
            noteSystemError("Could not write", written->WriteError());
        }
        end = written->GetPosition();
        if (written->Close() != 0 && r == 0) {
            AlertBox("Disk is full.  Save not completed");
            r = kResultFailed;
            noteSystemError("Could not write", written->WriteError());
        }
    }
    if (r == 0 && SizeOf(temporary) < 0) {
        // Written under another name than the one asked for: nothing to do with disk space.
        why = "Could not find the file written beside \"" + target + "\".";
        r = -1;
    } else if (r == 0 && (SizeOf(temporary) != end || end == 0)) {
        Alert(kDiskSpace, target);
        r = kResultFailed;
    }
    // The whole new file takes the document's name in one step: the document file is the old
    // one or the new one at every moment.
    errno = 0;
    if (r == 0 && written->MoveTo(NameOf(target).c_str()) != 0) {
        noteSystemError("Could not replace");
        r = -1;
    }
    if (r != 0) {
        written->DeleteFile();
        // A save the user stopped needs no message; a full disk says so first, then which file
        // was not saved and why.
        if (writeFailed && r == kResultFailed)
            Alert(kDiskSpace, target);
        if (r != kResultStopped)
            Alert(kSaveError, target, why);
    }
    written->Destroy();
    if (backup != nullptr) {
        // Nothing above writes to the document file, but should it be gone after a failure
        // (taken away meanwhile), the copy takes its place; otherwise the copy is not needed.
        char name[256];
        file->GetName(name);
        if (r != 0 && file->Exists() != 0)
            backup->MoveTo(name);
        else
            backup->DeleteFile();
        backup->Destroy();
    }
    if (r == 0 && kind == kSaveDocument)
        document->SetDirty(0);
    return r;
}

int SaveDocumentFile(Document* document, const char* path, int32_t kind, int32_t compression)
{
    if (!document || !path || !*path)
        return -1;
    File file(kFileNamed, MakeTag("GWX"), MakeTag("ZLM "), nullptr, nullptr);
    PathRecord record;
    record.Set(path);
    file.SetPathRecord(&record);
    // A path the file object cannot hold as given would name another file.
    char held[kPathCapacity];
    if (file.GetFullPath(held) != 0 || std::strcmp(held, path) != 0) {
        Alert("Error in saving file \"%s.\"", path, "The path \"" + std::string(path)
            + "\" cannot be held whole, so nothing was written.");
        return -1;
    }
    return SaveDocumentFile(document, &file, kind, compression);
}

namespace {

// The block the last open read into, kept for the next so that it finds its pages in place.
// One at most, and none larger than this.
constexpr size_t kKeptReadBytes = size_t(64) << 20;
std::mutex g_keptReadLock;
void* g_keptRead = nullptr;
size_t g_keptReadBytes = 0;

// The kept block when it holds `wanted` bytes; null otherwise.
void* TakeKeptRead(size_t wanted, size_t* bytes)
{
    std::lock_guard<std::mutex> l(g_keptReadLock);
    if (g_keptRead == nullptr || g_keptReadBytes < wanted)
        return nullptr;
    void* m = g_keptRead;
    *bytes = g_keptReadBytes;
    g_keptRead = nullptr;
    g_keptReadBytes = 0;
    return m;
}

// Keeps the larger of the block and the one kept, within the limit; the other goes back.
void GiveBackRead(void* mapping, size_t bytes)
{
    std::lock_guard<std::mutex> l(g_keptReadLock);
    if (bytes <= kKeptReadBytes && bytes > g_keptReadBytes) {
        std::swap(mapping, g_keptRead);
        std::swap(bytes, g_keptReadBytes);
    }
    if (mapping != nullptr)
        munmap(mapping, bytes);
}

// The bytes of a document being opened, read whole into memory of their own and parsed from
// there. Fresh memory costs most of all here (the system clears and maps it page by page), so
// the bytes go to a block that the system may back with large pages, one fault per 2 MB rather
// than per 4 KB, and that is kept for the next open when the open ends. Reading only: the
// stream takes the bytes of the file once and refuses to be written or resized.
class OpenedBytes : public ChunkStream {
public:
    OpenedBytes() : ChunkStream(kStreamReading) {}
    ~OpenedBytes() override
    {
        if (mapping_ != nullptr)
            GiveBackRead(mapping_, mappedBytes_);
    }
    OpenedBytes(const OpenedBytes&) = delete;
    OpenedBytes& operator=(const OpenedBytes&) = delete;

    // Reads size bytes of the file; 0, or -3 when the memory or the read fails.
    int Fill(File* file, int32_t size)
    {
        if (size <= 0)
            return size == 0 ? 0 : kResultIncomplete;
        // Whole large pages.
        constexpr size_t kLarge = slabpool::kBlockBytes;
        const size_t wanted = (size_t(size) + kLarge - 1) / kLarge * kLarge;
        if ((mapping_ = TakeKeptRead(wanted, &mappedBytes_)) != nullptr)
            return ReadInto(file, size);
        if ((mapping_ = slabpool::MapLarge(wanted)) == nullptr)
            return kResultIncomplete;
        mappedBytes_ = wanted;
        return ReadInto(file, size);
    }

    // As a memory stream reads: within the open chunk and the bytes, 1 for a short read.
    int TransferBytes(void* address, int32_t n) override
    {
        NoteBusy();
        if (mode_ != 0 || n < 0 || position_ < 0)
            return -1;
        int64_t count = 0;
        const int result = ReadableCount(size_, n, count);
        if (result < 0)
            return -1;
        if (count > 0) {
            CopyValue(address, bytes_ + position_, count);
            position_ += int32_t(count);
        }
        return result;
    }
    int GetSize(int32_t* size) override
    {
        *size = size_;
        return 0;
    }
    int SetMode(int32_t mode) override
    {
        return mode == kStreamReading ? ChunkStream::SetMode(kStreamReading) : -1;
    }
    int SetSize(int32_t) override { return -1; }
    int InsertBytes(int32_t, int32_t) override { return -1; }
    int DeleteBytes(int32_t, int32_t) override { return -1; }
    int TransferStream(ChunkStream*) override { return -1; }

private:
    int ReadInto(File* file, int32_t size)
    {
        bytes_ = static_cast<uint8_t*>(mapping_);
        if (file->TransferBytes(bytes_, size) != 0)
            return kResultIncomplete;
        size_ = size;
        SetReadWindow(bytes_, size_);
        return 0;
    }

    void* mapping_ = nullptr;
    size_t mappedBytes_ = 0;
    uint8_t* bytes_ = nullptr;
    int32_t size_ = 0;
};

} // namespace

int OpenDocumentFile(const char* path, DesignDocument** out)
{
    *out = nullptr;
    const std::string source = path ? path : "";
    auto* file = new File(kFileRead, 0, 0, nullptr, nullptr);
    PathRecord record;
    record.Set(source.c_str());
    file->SetPathRecord(&record);
    if (file->Open() != 0) {
        file->Destroy();
        Alert("Could not open file \"%s\".", source);
        return -1;
    }
    // The file is read whole and parsed from memory: many small reads of a disk file are slow.
    int32_t size = 0;
    auto* memory = new OpenedBytes;
    int r = file->GetSize(&size) == 0 && size >= 0 ? 0 : -3;
    if (r == 0) {
        slabpool::Prepare(size_t(size) * slabpool::kRecordBytesPerDocumentByte,
            size_t(size) * slabpool::kHeapBytesPerDocumentByte);
        r = memory->Fill(file, size);
    }
    auto* document = new DesignDocument;
    if (r == 0)
        r = document->Init();
    if (r == 0) {
        TextureIO::SetReferenceBase(file);
        r = document->Transfer(memory);
        TextureIO::SetReferenceBase(nullptr);
    }
    memory->Destroy();
    file->Close();
    file->Destroy();
    if (r != 0) {
        // Nothing of a document that did not read whole is kept.
        // A read the user stopped needs no message.
        const bool said = document->notDocument || r == kResultStopped;
        delete document;
        if (!said)
            Alert("Error in reading file \"%s.\"  The file is damaged or incomplete.", source);
        return r < 0 ? r : -1;
    }
    *out = document;
    return 0;
}
