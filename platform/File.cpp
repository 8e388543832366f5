/*
 * Keeps a file's path as directory, base name and extension, has the person pick it through the
 * system dialogs, and moves bytes between memory and a C stream opened on that path. A caller sets
 * purpose and name, lets ChooseFile settle the name or ask for it, then calls Open, the transfers
 * and Close. The direction must be set before Open, because Open picks a truncating or a
 * preserving stream by it. During transfers position_ is the authority and the C stream follows
 * it: lastOp_ at 0 means the stream may stand elsewhere, so the next transfer seeks first. Most
 * operations answer 0 for success and nonzero for failure, a missing file or a cancelled dialog.
 */
#include "platform/File.h"

#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <string>
#include <unistd.h>

#include "platform/DynArray.h"
#include "platform/Services.h"
#include "win32/commdlg.h"
#include "win32/windows.h"

namespace {

// Bytes move between memory and the C stream in pieces of this many, straight from or to the
// caller's memory: a document of megabytes read 260 bytes at a time through a copy spent a
// tenth of its open there.
constexpr int32_t kPieceBytes = 1 << 20;
// The buffer size of CopyContentTo and the most it moves in one round.
constexpr int32_t kCopyBlock = 1024;
// OpenDialog compares rebuilt pairs with this exact text, so a pair worded differently is not
// recognised as the catch-all.
constexpr char kAllFilesPair[] = "All Files (*.*)|*.*|";

// The type code's four bytes from the most significant, up to the first zero.
void ExtensionFromType(int32_t type, char* extension)
{
    // For 0x4D415000 the bytes are 0x4D, 0x41, 0x50 and 0, which gives "MAP". Four nonzero bytes
    // fill four places and the terminator a fifth, so the buffer must hold five.
    int n = 0;
    for (int shift = 24; shift >= 0; shift -= 8) {
        char c = char((uint32_t(type) >> shift) & 0xFF);
        if (c == 0)
            break;
        extension[n++] = c;
    }
    extension[n] = 0;
}

// Joins the parts and cuts the result to the buffer's capacity.
void Join(char* buffer, size_t capacity, std::initializer_list<const char*> parts)
{
    std::string text;
    for (const char* p : parts)
        text += p;
    CopyText(buffer, text.c_str(), capacity);
}

// The limit is held to 1..255 because baseName_ has 256 bytes and needs one for its zero: a
// configured 0 becomes 1, and 300 becomes 255.
int32_t MaxName()
{
    int32_t m = g_fileSystem.maxNameLength;
    return m < 1 ? 1 : (m > 255 ? 255 : m);
}

// The hook when one is installed, else the system's common dialog.
int RunFileDialog(FileDialogRequest* request)
{
    // A hook works on the request directly, so its answer skips the length check below. The
    // dialogs put a zero in the last byte of fileName themselves afterwards.
    if (FileDialogHook != nullptr)
        return FileDialogHook(request);
    // The dialog answers into a buffer roomy enough for any Linux path, so that one too long
    // for the document's records is refused with a word instead of dropped without one.
    std::string chosen(4096, '\0');
    // The name or pattern the caller proposes is the dialog's starting text.
    CopyText(chosen.data(), request->fileName, chosen.size());
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.lpstrFilter = request->filter;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = chosen.data();
    ofn.nMaxFile = DWORD(chosen.size());
    ofn.lpstrInitialDir = request->initialDir;
    ofn.lpstrTitle = request->title;
    ofn.lpstrDefExt = request->defaultExtension;
    // The explorer flag is left out for a request with short names, which SaveDialog makes for the
    // MAP type.
    ofn.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | (request->shortNames ? 0 : OFN_EXPLORER);
    BOOL taken;
    if (request->save) {
        ofn.Flags |= OFN_OVERWRITEPROMPT;
        taken = GetSaveFileNameA(&ofn);
    } else {
        ofn.Flags |= OFN_FILEMUSTEXIST;
        taken = GetOpenFileNameA(&ofn);
    }
    if (!taken)
        return kDialogCancel;
    // A path that does not fit counts as a cancel, and request->fileName keeps its old text.
    if (!PathFitsRecord(chosen.c_str()))
        return kDialogCancel;
    CopyText(request->fileName, chosen.c_str(), kPathCapacity);
    return kDialogOk;
}

} // namespace

// The low four bits of kind are the purpose and bit 0x10 is the "new" option: 0x16 means
// kFileOpenDialog with that option. Purposes 1 to 3 start the stream in write mode. The other
// writing purposes, such as kFileWrite, get it from SetMode(kind, title).
File::File(int32_t kind, int32_t type, int32_t creator, const char* filter, const char* title)
    : ChunkStream((kind & 0xF) >= kFileSave && (kind & 0xF) <= kFileSaveCopyDialog ? 1 : 0)
{
    kind_ = kind & 0xF;
    option_ = kind & kFileOptionNew;
    type_ = type;
    creator_ = creator;
    // The default name does not set flag 2, so AppendToName leaves it alone and SaveDialog
    // proposes a pattern instead of it.
    CopyText(baseName_, "Untitled", sizeof baseName_);
    // extension_ follows the name the person picks, while typeExtension_ stays with the type and
    // serves the dialogs' patterns and default extension.
    ExtensionFromType(type, extension_);
    ExtensionFromType(type, typeExtension_);
    if (type != 0)
        nameFlags_ |= 1;
    CopyText(title_, title, sizeof title_);
    SetFilterText(filter);
    SetCursorKind(kCursorBusy);
}

// The result of Close is dropped here, so a writer that must know whether the last bytes reached
// the file calls Close itself beforehand.
File::~File()
{
    if (open_)
        Close();
    if (filters_ != nullptr)
        filters_->Destroy();
}

// The object must have come from new, and no pointer to it may be used afterwards.
void File::Destroy() { delete this; }

// SetPathRecord marks the name as chosen, so a later ChooseFile checks that the file exists
// instead of asking. type_ is left alone; CheckExists derives it from the extension if it is still
// 0.
void File::InitFromPath(const char* path)
{
    kind_ = kFileFromPath;
    mode_ = 0;
    option_ = kFileOptionNew;
    creator_ = MakeTag("ZLM ");
    PathRecord record;
    record.Set(path);
    SetPathRecord(&record);
    SetFilterText(nullptr);
    firstFilterLength_ = 0;
}

// Replaces the stored text. A null filter leaves just the terminator, so GetFilterText answers an
// empty string. firstFilterLength_ excludes the terminator and tells SaveDialog how much of the
// front to offer.
void File::SetFilterText(const char* filter)
{
    if (filters_ == nullptr)
        filters_ = DynArray::Create(0, 1, 32);
    if (filters_ == nullptr)
        return;
    filters_->SetCount(0);
    int32_t length = filter ? int32_t(std::strlen(filter)) : 0;
    for (int32_t i = 0; i < length; i++)
        filters_->Append(&filter[i]);
    char zero = 0;
    filters_->Append(&zero);
    firstFilterLength_ = length;
}

// The pointer leads into the array's own storage, so take a copy before calling anything that
// changes the filter text.
const char* File::GetFilterText() const
{
    if (filters_ == nullptr || filters_->GetCount() == 0)
        return "";
    return static_cast<const char*>(filters_->ItemPtr(0));
}

// Sets purpose and title and derives the stream direction from the purpose. On an open file this
// does not reopen the handle.
void File::SetMode(int32_t kind, const char* title)
{
    kind_ = kind;
    CopyText(title_, title, sizeof title_);
    switch (kind) {
    case kFileSave:
    case kFileSaveDialog:
    case kFileSaveCopyDialog:
    case kFileWriteTemporary:
    case kFileWrite:
        SetMode(1);
        break;
    // This purpose covers reading and writing uses, so the direction set earlier stands.
    case kFileNamed:
        break;
    default:
        SetMode(0);
        break;
    }
}

// Mode 1 writes, other values read. On a change lastOp_ is cleared so that the next transfer
// seeks, which C requires between reading and writing on one stream.
int File::SetMode(int32_t mode)
{
    if (mode != mode_) {
        mode_ = mode;
        lastOp_ = 0;
    }
    return 0;
}

void File::SetTypeAndFilter(int32_t type, const char* filter)
{
    ExtensionFromType(type, extension_);
    ExtensionFromType(type, typeExtension_);
    if (type != 0)
        nameFlags_ |= 1;
    type_ = type;
    SetFilterText(filter);
}

// The first nonzero type wins: later calls add their filter text but leave type and extension
// alone. With "A|*.a|" stored, adding "B|*.b|" gives "A|*.a|B|*.b|" while firstFilterLength_ stays
// 6, so the save dialog offers the first pair and the open dialog both.
void File::AddFilter(int32_t type, const char* filter)
{
    if (!(nameFlags_ & 1)) {
        ExtensionFromType(type, extension_);
        ExtensionFromType(type, typeExtension_);
        type_ = type;
        if (type != 0)
            nameFlags_ |= 1;
    }
    if (filters_ == nullptr && (filters_ = DynArray::Create(0, 1, 32)) == nullptr)
        return;
    // The new text goes over the previous terminator.
    int32_t count = filters_->GetCount();
    // A zero left in the middle would end the text there for GetFilterText, hiding the added
    // pairs.
    if (count > 0 && *static_cast<char*>(filters_->ItemPtr(count - 1)) == 0)
        filters_->SetCount(count - 1);
    int32_t length = filter ? int32_t(std::strlen(filter)) : 0;
    for (int32_t i = 0; i < length; i++)
        filters_->Append(&filter[i]);
    char zero = 0;
    filters_->Append(&zero);
    if (firstFilterLength_ == 0)
        firstFilterLength_ = length;
}

// Stores the name without its extension. If PathExtensionOffset answers 6 for "Level.map", the dot
// is at 5 and "Level" is kept. The text cut off is not taken into extension_, which keeps its
// value. Null acts as an empty name.
void File::SetName(const char* name)
{
    if (name == nullptr)
        name = "";
    int p = PathExtensionOffset(name);
    int length = int(std::strlen(name));
    int end = length;
    if (p > 0 && name[p - 1] == '.')
        end = p - 1;
    int32_t max = MaxName();
    if (end > max)
        end = max;
    std::memcpy(baseName_, name, size_t(end));
    baseName_[end] = 0;
    nameFlags_ |= 2;
    nameChosen_ = 1;
}

// Adds a suffix within the name limit, overwriting the end of the name when there is no room. With
// a limit of 8, "Document" and "_1" give 8 - 2 = 6, so the result is "Docume_1". A suffix longer
// than the limits is ignored, as is a call before a name was set.
void File::AppendToName(const char* text)
{
    if (!(nameFlags_ & 2) || text == nullptr)
        return;
    int n = int(std::strlen(text));
    int32_t max = MaxName();
    if (n == 0 || n > g_fileSystem.maxAppendLength || n > max)
        return;
    int length = int(std::strlen(baseName_));
    int at = length + n < max ? length : max - n;
    std::memcpy(baseName_ + at, text, size_t(n));
    baseName_[at + n] = 0;
}

// The buffer must hold 256 bytes; a longer result is cut to fit, unlike in GetFullPath.
void File::GetName(char* buffer) const
{
    if (!(nameFlags_ & 2) && baseName_[0] == 0) {
        buffer[0] = 0;
        return;
    }
    if ((nameFlags_ & 1) && extension_[0] != 0)
        Join(buffer, 256, {baseName_, ".", extension_});
    else
        Join(buffer, 256, {baseName_});
}

void File::GetBaseName(char* buffer) const { std::snprintf(buffer, 256, "%s", baseName_); }

// The buffer must hold kPathCapacity bytes. With an empty base name the answer is -1 but the
// directory part is still written, which GetPathRecord makes use of by ignoring the answer.
int File::GetFullPath(char* buffer) const
{
    const bool extension = (nameFlags_ & 1) && extension_[0] != 0;
    const size_t length = std::strlen(directory_) + std::strlen(baseName_)
        + (extension ? 1 + std::strlen(extension_) : 0);
    // A path the buffer cannot hold whole is no path: cut, it would name another file.
    if (length >= size_t(kPathCapacity)) {
        buffer[0] = 0;
        return -1;
    }
    if (extension)
        Join(buffer, kPathCapacity, {directory_, baseName_, ".", extension_});
    else
        Join(buffer, kPathCapacity, {directory_, baseName_});
    return baseName_[0] == 0 ? -1 : 0;
}

void File::GetPathRecord(PathRecord* record) const
{
    char path[kPathCapacity];
    GetFullPath(path);
    record->Set(path);
}

// Takes the three parts out of the record by its lengths. For "/m/a.map" with directoryLength 3,
// nameLength 1, stemEnd 4 and extensionLength 4, it copies "/m/", then "a" from offset 3, then
// "map" from offset 5. Lengths out of range leave the part concerned empty.
void File::SetPathRecord(const PathRecord* record)
{
    int d = record->directoryLength;
    if (d < 0 || d >= kPathCapacity)
        d = 0;
    std::memcpy(directory_, record->text, size_t(d));
    directory_[d] = 0;
    int n = record->nameLength;
    // A name longer than the file system holds is left out, never cut: cut, it would name
    // another file.
    if (n < 0 || d + n >= kPathCapacity || n > MaxName())
        n = 0;
    std::memcpy(baseName_, record->text + d, size_t(n));
    baseName_[n] = 0;
    // The record's extension length counts the dot, which extension_ does not store.
    int e = record->extensionLength - 1;
    int stem = record->stemEnd;
    if (e > 0 && e <= 4 && stem >= 0 && stem + 1 + e < kPathCapacity) {
        std::memcpy(extension_, record->text + stem + 1, size_t(e));
        extension_[e] = 0;
        nameFlags_ |= 1;
    } else {
        extension_[0] = 0;
        nameFlags_ &= ~1;
    }
    // The flag is set even when the name was left out; GetFullPath then reports the empty name as
    // a failure.
    nameFlags_ |= 2;
    nameChosen_ = 1;
}

// The comparison goes through a record, so what counts as the same path is decided by
// PathRecord::Equals.
int File::MatchesPath(const char* path) const
{
    PathRecord record;
    GetPathRecord(&record);
    return record.Equals(path);
}

// The directory must end in a separator, since GetFullPath joins the name straight onto it.
void File::SetDirectory(const char* directory)
{
    CopyText(directory_, directory, sizeof directory_);
}

// 0 means the file is there and -1 that it is not, so the answer must not be used as a plain truth
// value.
int File::Exists() const
{
    char path[kPathCapacity];
    if (GetFullPath(path) != 0)
        return -1;
    return PathExists(path) ? 0 : -1;
}

// A type given by the caller outranks the extension; the extension decides only while the type is
// 0.
int File::CheckExists()
{
    if ((nameFlags_ & 1) && extension_[0] != 0 && type_ == 0)
        type_ = TypeCodeFromExtension(extension_);
    return Exists();
}

// ---------------------------------------------------------------------------------------------
// Byte transfer

int File::Reposition()
{
    if (handle_ == nullptr)
        return -1;
    return std::fseek(handle_, position_, SEEK_SET) == 0 ? 0 : -1;
}

// Counts whole elements, not bytes. The transfers here pass an element size of 1, so that the
// answer is a byte count they can compare with what they asked for.
int32_t File::ReadRaw(void* buffer, int32_t elementSize, int32_t count)
{
    if (handle_ == nullptr || elementSize <= 0 || count <= 0)
        return 0;
    return int32_t(std::fread(buffer, size_t(elementSize), size_t(count), handle_));
}

int32_t File::WriteRaw(const void* buffer, int32_t elementSize, int32_t count)
{
    if (handle_ == nullptr || elementSize <= 0 || count <= 0)
        return 0;
    return int32_t(std::fwrite(buffer, size_t(elementSize), size_t(count), handle_));
}

// Answers 0 when the full count moved, 1 when it fell short, -1 when nothing could be tried or the
// position lies past the end, and -4 when a write would carry the position beyond 32 bits.
int File::TransferBytes(void* address, int32_t n)
{
    NoteBusy();
    if (handle_ == nullptr || n < 0 || position_ < 0)
        return -1;
    uint8_t* bytes = static_cast<uint8_t*>(address);
    // 1 stands for a read and 2 for a write; lastOp_ holds 0 when the stream's place is not to be
    // relied on.
    int op = mode_ == 1 ? 2 : 1;
    // One C stream may not switch between reading and writing without a seek.
    if (lastOp_ != op) {
        if (Reposition() != 0)
            return -1;
        lastOp_ = op;
    }
    if (mode_ == 1) {
        // The sum is made in 64 bits and tested before writing: position 2147483000 plus 1000
        // bytes exceeds 2147483647 and is refused with nothing written.
        if (int64_t(position_) + n > INT32_MAX)
            return -4;
        int64_t done = 0;
        while (done < n) {
            int32_t block = int32_t(n - done < kPieceBytes ? n - done : kPieceBytes);
            int32_t written = WriteRaw(bytes + done, 1, block);
            done += written;
            if (written < block) {
                AlertBox("File Save Failed.  Not enough disk space available.");
                break;
            }
        }
        if (done != n) {
            // The handle moved by what was done; the next transfer seeks back to the position.
            lastOp_ = 0;
            // position_ has not moved, so repeating the transfer starts again at the same place.
            return 1;
        }
        position_ += n;
        return 0;
    }
    // Reading answers as the memory stream does: a read cut short by the chunk or the file end
    // delivers the bytes there are, moves past them and answers 1; a position already past the
    // end answers -1.
    int result = 0;
    int64_t count = n;
    // A negative chunkLength_ means no chunk limits the read. With a chunk at 100 of length 50,
    // reading 20 bytes at 140 is cut to 10 and answers 1. At 150 the count is 0 and the answer
    // still 1; at 151 it is negative and the answer -1.
    if (chunkLength_ >= 0 && int64_t(position_) + count > int64_t(chunkStart_) + chunkLength_) {
        count = int64_t(chunkStart_) + chunkLength_ - position_;
        if (count < 0)
            return -1;
        result = 1;
    }
    int64_t done = 0;
    while (done < count) {
        int32_t block = int32_t(count - done < kPieceBytes ? count - done : kPieceBytes);
        int32_t got = ReadRaw(bytes + done, 1, block);
        done += got;
        if (got < block)
            break;
    }
    if (done < count) {
        lastOp_ = 0;
        // When nothing came, the size tells the two cases apart: a position exactly at the end
        // answers 1, one beyond it -1.
        int32_t size = 0;
        if (done == 0 && GetSize(&size) == 0 && position_ > size)
            return -1;
        result = 1;
    }
    position_ += int32_t(done);
    return result;
}

// The position is kept even when the seek fails, and TransferBytes refuses a negative one.
// Clearing lastOp_ makes the next transfer seek again.
int File::Seek(int32_t position)
{
    position_ = position;
    lastOp_ = 0;
    if (handle_ == nullptr || position < 0)
        return -1;
    return Reposition();
}

// Measures by going to the end and back, so position_ is untouched. Sizes beyond 32 bits are
// reported as INT32_MAX, and a failed measurement leaves *size unchanged.
int File::GetSize(int32_t* size)
{
    if (handle_ == nullptr)
        return -1;
    long old = std::ftell(handle_);
    if (old < 0 || std::fseek(handle_, 0, SEEK_END) != 0)
        return -1;
    long end = std::ftell(handle_);
    int r = std::fseek(handle_, old, SEEK_SET) == 0 ? 0 : -1;
    lastOp_ = 0;
    if (end < 0)
        return -1;
    *size = end > INT32_MAX ? INT32_MAX : int32_t(end);
    return r;
}

// Copies n bytes from one place of the file to another through an n-byte array.
int File::MoveBlock(int32_t from, int32_t to, int32_t n)
{
    // The whole block is in memory before the first byte is written, so source and target may
    // overlap.
    DynArray* block = DynArray::Create(n, 1, 1);
    if (block == nullptr)
        return -4;
    void* bytes = block->Lock();
    // A short read counts as a failure, because a partly filled block would write wrong bytes at
    // the target.
    int r = std::fseek(handle_, from, SEEK_SET) == 0 && ReadRaw(bytes, 1, n) == n ? 0 : -1;
    if (r == 0)
        r = std::fseek(handle_, to, SEEK_SET) == 0 && WriteRaw(bytes, 1, n) == n ? 0 : -1;
    block->Unlock();
    block->Destroy();
    lastOp_ = 0;
    return r;
}

// Opens a gap of n bytes by moving the tail from its end backwards. With size 10, position 4 and n
// 3, bytes 7-9 go to 10, then 4-6 go to 7. Front to back would overwrite bytes not yet moved. The
// gap keeps its old bytes until the caller writes there, and at the very end of the file nothing
// moves or grows.
int File::InsertBytes(int32_t position, int32_t n)
{
    if (n == 0)
        return 0;
    int32_t size = 0;
    if (handle_ == nullptr || n < 0 || position < 0 || GetSize(&size) != 0 || position > size
        || int64_t(size) + n > INT32_MAX)
        return -1;
    int r = 0;
    for (int32_t end = size; end > position && r == 0;) {
        int32_t start = end - n > position ? end - n : position;
        r = MoveBlock(start, start + n, end - start);
        end = start;
    }
    return r;
}

// Closes the gap front to back, since targets lie before their sources. With size 10, position 2
// and n 3, bytes 5-7 go to 2, then 8-9 go to 5, and the file is cut to 7. A count reaching past
// the end is reduced to what is there.
int File::DeleteBytes(int32_t position, int32_t n)
{
    if (n == 0)
        return 0;
    int32_t size = 0;
    if (handle_ == nullptr || n < 0 || position < 0 || GetSize(&size) != 0 || position > size)
        return -1;
    if (n > size - position)
        n = size - position;
    int r = 0;
    for (int32_t from = position + n; from < size && r == 0;) {
        int32_t block = size - from < n ? size - from : n;
        r = MoveBlock(from, from - n, block);
        from += block;
    }
    // The file shrinks by what was deleted; stale bytes must not stay behind the end.
    if (r == 0 && (std::fflush(handle_) != 0 || ftruncate(fileno(handle_), off_t(size - n)) != 0))
        r = -1;
    lastOp_ = 0;
    return r;
}

// ---------------------------------------------------------------------------------------------
// Open and close

int File::Open()
{
    if (open_ || handle_ != nullptr) {
        AlertBox("This file is already open!");
        // Opening again must not leak the earlier handle.
        if (handle_ != nullptr)
            std::fclose(handle_);
        handle_ = nullptr;
        open_ = 0;
    }
    char path[kPathCapacity];
    if (GetFullPath(path) != 0)
        return 1;
    char native[1024];
    ResolveNativePath(path, native, sizeof native);
    readOnly_ = 0;
    // Write mode creates the file or empties an existing one. The plus also permits reading, which
    // MoveBlock needs when bytes are inserted or deleted.
    if (mode_ == 1) {
        handle_ = std::fopen(native, "wb+");
    } else {
        // Update access is tried first so that the file can be changed in place after a switch to
        // write mode without losing its content. If that is refused, plain reading is tried and
        // readOnly_ records it.
        handle_ = std::fopen(native, "rb+");
        if (handle_ == nullptr) {
            handle_ = std::fopen(native, "rb");
            if (handle_ != nullptr)
                readOnly_ = 1;
        }
    }
    if (handle_ == nullptr)
        return 1;
    position_ = 0;
    // -1 lifts the chunk limit, so reads are bounded by the file's end alone until a chunk is
    // entered.
    chunkLength_ = -1;
    chunkStart_ = 0;
    lastOp_ = 0;
    open_ = 1;
    return 0;
}

// Calling it without an open handle answers 0. fclose writes out what is still buffered, so a full
// disk may show up only in this result.
int File::Close()
{
    int r = 0;
    if (handle_ != nullptr) {
        // A write that failed while the buffer was flushed earlier leaves only the error flag.
        bool failed = std::ferror(handle_) != 0;
        r = std::fclose(handle_) == 0 && !failed ? 0 : -1;
    }
    handle_ = nullptr;
    // ChooseFile will now go back to the same name without turning a plain save or open into a
    // dialog.
    nameChosen_ = 1;
    open_ = 0;
    lastOp_ = 0;
    return r;
}

// ---------------------------------------------------------------------------------------------
// Dialogs

void File::TakeChosenPath(const char* path)
{
    // For "/maps/e1m1.map" with a directory length of 6, the parts become "/maps/", "e1m1" and
    // "map".
    int length = int(std::strlen(path));
    int d = PathDirectoryLength(path, length);
    std::memcpy(directory_, path, size_t(d < kPathCapacity ? d : kPathCapacity - 1));
    directory_[d < kPathCapacity ? d : kPathCapacity - 1] = 0;
    const char* name = path + d;
    int32_t max = MaxName();
    // An extension is the one to three characters after the last dot, as SetName takes it: a
    // longer one stays in the base name, so that the file is the one chosen (Level.data is not
    // written as Level.dat).
    const int p = PathExtensionOffset(name);
    const char* dot = p > 0 && name[p - 1] == '.' && name[p] != 0 ? name + p - 1 : nullptr;
    if (dot != nullptr) {
        int n = int(dot - name);
        if (n > max)
            n = max;
        std::memcpy(baseName_, name, size_t(n));
        baseName_[n] = 0;
        // The capacity of 4 counts the terminator, so three characters are kept.
        CopyText(extension_, dot + 1, 4);
        nameFlags_ |= 1;
    } else {
        CopyText(baseName_, name, size_t(max) + 1);
        extension_[0] = 0;
        nameFlags_ &= ~1;
    }
    nameFlags_ |= 2;
    nameChosen_ = 1;
}

// Answers 0 when a path was taken and 1 otherwise, leaving the name parts as they were.
// displayName_ must be current, which ChooseFile sees to before calling.
int File::SaveDialog()
{
    SetCursorKind(kCursorArrow);
    // Just the first filter is offered for saving. The dialog wants zero-separated strings with an
    // extra zero at the end, so "Map|*.map|" has its bars turned into zeros and one more appended.
    std::string filter(GetFilterText(), size_t(firstFilterLength_));
    for (char& c : filter)
        if (c == '|')
            c = 0;
    filter.push_back(0);
    char fileName[kPathCapacity] = {};
    bool shortNames = std::strcmp(typeExtension_, "MAP") == 0;
    // The proposed name is reduced to eight characters without blanks, up to the first dot: "my
    // big level" becomes "mybiglev.MAP". Without a name the proposal is "*.MAP".
    if (shortNames) {
        int n = 0;
        const char* source = (nameFlags_ & 2) ? displayName_ : "*";
        for (int i = 0; source[i] != 0 && source[i] != '.' && n < 8; i++)
            if (source[i] != ' ')
                fileName[n++] = source[i];
        std::snprintf(fileName + n, sizeof fileName - size_t(n), ".MAP");
    } else if (nameFlags_ & 2) {
        CopyText(fileName, displayName_, sizeof fileName);
    } else {
        std::snprintf(fileName, sizeof fileName, "*.%s", typeExtension_);
    }
    FileDialogRequest request;
    request.save = 1;
    request.filter = filter.c_str();
    request.initialDir = directory_[0] != 0 ? directory_ : nullptr;
    request.fileName = fileName;
    request.defaultExtension = typeExtension_;
    request.title = title_;
    request.shortNames = shortNames;
    int answer = RunFileDialog(&request);
    if (answer != kDialogOk)
        return 1;
    // A hook may have filled the buffer to its end, and TakeChosenPath measures the text with
    // strlen.
    fileName[kPathCapacity - 1] = 0;
    TakeChosenPath(fileName);
    return 0;
}

// Answers 0 when the chosen file exists, -1 when it does not, and 1 when none was chosen.
int File::OpenDialog()
{
    SetCursorKind(kCursorArrow);
    // Pairs of description and pattern from the stored text.
    std::string text = GetFilterText();
    std::string descriptions[64], patterns[64];
    int pairs = 0;
    size_t at = 0;
    // In "Maps|*.map|" the bars at 4 and 10 enclose the pattern, and the next pair starts at 11. A
    // last piece lacking its second bar is ignored, and reading stops after 64 pairs.
    while (pairs < 64 && at < text.size()) {
        size_t bar = text.find('|', at);
        if (bar == std::string::npos)
            break;
        size_t bar2 = text.find('|', bar + 1);
        if (bar2 == std::string::npos)
            break;
        descriptions[pairs] = text.substr(at, bar - at);
        patterns[pairs] = text.substr(bar + 1, bar2 - bar - 1);
        pairs++;
        at = bar2 + 1;
    }
    // Without a filter text the type's own extension is the one type offered.
    if (pairs == 0 && typeExtension_[0] != 0) {
        descriptions[0] = std::string(typeExtension_) + " files (*." + typeExtension_ + ")";
        patterns[0] = std::string("*.") + typeExtension_;
        pairs = 1;
    }
    std::string filter;
    char fileName[kPathCapacity] = {};
    // With several pairs a combined entry goes first, its patterns joined as in "*.map;*.wad".
    // Joining stops at the catch-all pair, whose pattern would make the combined entry show every
    // file.
    if (pairs > 1) {
        std::string joined;
        for (int i = 0; i < pairs; i++) {
            if (descriptions[i] + "|" + patterns[i] + "|" == kAllFilesPair)
                break;
            if (!joined.empty())
                joined += ';';
            joined += patterns[i];
        }
        filter += "All Supported File Types";
        filter.push_back(0);
        filter += joined;
        filter.push_back(0);
        CopyText(fileName, joined.c_str(), sizeof fileName);
    } else {
        std::snprintf(fileName, sizeof fileName, "*.%s", typeExtension_);
    }
    for (int i = 0; i < pairs; i++) {
        filter += descriptions[i];
        filter.push_back(0);
        filter += patterns[i];
        filter.push_back(0);
    }
    // The list ends with an empty string, hence one zero more than the last pattern's own.
    filter.push_back(0);
    FileDialogRequest request;
    request.filter = filter.c_str();
    request.initialDir = directory_[0] != 0 ? directory_ : nullptr;
    request.fileName = fileName;
    request.defaultExtension = typeExtension_;
    request.title = title_;
    request.offerNew = option_ != 0;
    int answer = RunFileDialog(&request);
    // On this answer option_ stays set, while the other answers clear it, so GetOptionFlag lets
    // the caller tell "new" from a cancel although both return 1.
    if (option_ != 0 && answer == kDialogNew)
        return 1;
    option_ = 0;
    if (answer != kDialogOk)
        return 1;
    fileName[kPathCapacity - 1] = 0;
    TakeChosenPath(fileName);
    return CheckExists();
}

// Settles which file is meant. 0 lets the caller go on to Open, 1 means cancelled, "new" or
// already open, and -1 means a file to be read is missing.
int File::ChooseFile()
{
    if (open_) {
        AlertBox("File problem! File already open!");
        return 1;
    }
    if ((nameFlags_ & 1) && extension_[0] != 0)
        Join(displayName_, sizeof displayName_, {baseName_, ".", extension_});
    else
        CopyText(displayName_, baseName_, sizeof displayName_);
    // A plain save or open without a chosen name turns into its dialog form. The change to kind_
    // stays for later calls, so they show the dialog again.
    if (!nameChosen_) {
        if (kind_ == kFileSave)
            kind_ = kFileSaveDialog;
        else if (kind_ == kFileOpen)
            kind_ = kFileOpenDialog;
    }
    switch (kind_) {
    case kFileSaveDialog:
    case kFileSaveCopyDialog:
        return SaveDialog();
    case kFileOpenDialog:
        return OpenDialog();
    case kFileOpen:
    case kFileFromPath:
    case kFileRead:
    case kFileNamed:
        return CheckExists();
    // The remaining purposes write, so the file need not exist yet.
    default:
        return 0;
    }
}

// ---------------------------------------------------------------------------------------------
// Whole-file operations

namespace {

// Goes by the extension text alone and cuts nothing, unlike GetName, which also asks for flag 1.
std::string NameOf(const char* base, const char* extension)
{
    std::string name = base;
    if (extension[0] != 0)
        name += std::string(".") + extension;
    return name;
}

} // namespace

// Both act on the file's full path, never on a same-named file in the current directory.
int File::DeleteFile()
{
    return DeleteFileA((directory_ + NameOf(baseName_, extension_)).c_str()) ? 0 : -1;
}

int File::MoveTo(const char* newPath)
{
    // A relative new name stays in the file's folder.
    const bool rooted = IsPathSeparator(newPath[0]) || (newPath[0] != 0 && newPath[1] == ':');
    std::string target = rooted ? std::string(newPath) : directory_ + std::string(newPath);
    // As the C library's rename does here: a file already at the new path is replaced in the
    // same step, so a finished file can take an old one's place without a moment between.
    if (!MoveFileExA((directory_ + NameOf(baseName_, extension_)).c_str(), target.c_str(),
            MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED))
        return -1;
    // The name changes only after the move succeeded, so a failed move leaves the object naming
    // the old file.
    SetName(newPath);
    // The text after the last dot that has characters after it; the field holds four.
    const char* after = nullptr;
    for (const char* p = newPath; *p != 0; p++)
        if (*p == '.' && p[1] != 0)
            after = p + 1;
    if (after != nullptr) {
        CopyText(extension_, after, sizeof extension_);
        nameFlags_ |= 1;
    }
    return 0;
}

// Replaces this file's content with the source's and answers 0 on success. On failure errno holds
// the reason. Both streams are closed afterwards and the source gets its former direction back.
int File::CopyContentTo(File* source)
{
    int32_t sourceMode = source->IsWriting();
    SetMode(1);
    // This must come before source->Open: in write mode Open would empty the file about to be
    // copied.
    source->SetMode(0);
    // The copy goes to a temporary file beside this one and replaces it only when complete, so
    // a failed copy keeps the old file.
    char target[kPathCapacity] = {};
    int r = GetFullPath(target) != 0 ? 1 : 0;
    File temporary(kFileWrite, 0, 0, nullptr, nullptr);
    temporary.SetMode(kFileWrite, nullptr);
    CopyText(temporary.directory_, directory_, sizeof temporary.directory_);
    std::string name = NameOf(baseName_, extension_) + ".copying";
    CopyText(temporary.baseName_, name.c_str(), sizeof temporary.baseName_);
    // Flag 2 alone, because the base name already contains the extension, as in
    // "level.map.copying".
    temporary.nameFlags_ = 2;
    char path[kPathCapacity] = {};
    if (r == 0 && (temporary.GetFullPath(path) != 0 || std::strcmp(path, target) == 0))
        r = 1;
    DynArray* buffer = DynArray::Create(kCopyBlock, 1, 1);
    if (r == 0 && buffer == nullptr)
        r = -1;
    if (r == 0)
        r = temporary.Open() != 0 ? 1 : 0;
    if (r == 0)
        r = source->Open() != 0 ? 1 : 0;
    int32_t size = 0;
    if (r == 0)
        r = source->GetSize(&size);
    if (r == 0) {
        void* bytes = buffer->Lock();
        // A source of 2500 bytes goes in rounds of 1024, 1024 and 452. A read or write that falls
        // short answers nonzero and ends the loop.
        for (int32_t done = 0; done < size && r == 0;) {
            int32_t n = size - done < kCopyBlock ? size - done : kCopyBlock;
            r = source->TransferBytes(bytes, n);
            if (r == 0)
                r = temporary.TransferBytes(bytes, n);
            done += n;
        }
        buffer->Unlock();
    }
    // The system's reason for the first step that failed is what the caller hears, not that of
    // the clearing up after it.
    int failure = r != 0 ? errno : 0;
    // Both files are closed before the replacement, so a write error that appears only at the
    // final flush still prevents it.
    int closeThis = temporary.Close();
    int closeSource = source->Close();
    if (r == 0) {
        r = closeThis != 0 ? closeThis : closeSource;
        failure = errno;
    }
    if (r == 0 && !MoveFileExA(path, target, MOVEFILE_REPLACE_EXISTING)) {
        r = -1;
        failure = errno;
    }
    if (r != 0 && path[0] != 0)
        DeleteFileA(path);
    nameChosen_ = 1;
    source->SetMode(sourceMode);
    if (buffer != nullptr)
        buffer->Destroy();
    if (r != 0)
        errno = failure;
    return r;
}

int File::SetWindowsDirectory()
{
    char path[kPathCapacity] = {};
    UINT n = GetWindowsDirectoryA(path, sizeof path - 1);
    // n is at most two below the buffer size here, which leaves room for the separator and the
    // zero added below.
    if (n == 0 || n >= sizeof path - 1)
        return -1;
    if (!IsPathSeparator(path[n - 1])) {
        path[n] = '/';
        path[n + 1] = 0;
    }
    CopyText(directory_, path, sizeof directory_);
    return 0;
}

// Makes the base name part of the directory, then finds out whether that folder can be entered.
// The directory stays extended even when the answer is -1. The extension takes no part in the
// folder's name.
int File::EnterFolder()
{
    if (nameFlags_ & 2 && baseName_[0] != 0) {
        std::string folder = std::string(directory_) + baseName_ + "/";
        if (folder.size() >= size_t(kPathCapacity))
            return -1;
        CopyText(directory_, folder.c_str(), sizeof directory_);
        baseName_[0] = 0;
        nameFlags_ &= ~2;
    }
    char saved[1024] = {};
    if (_getcwd(saved, sizeof saved) == nullptr)
        saved[0] = 0;
    std::string folder = directory_;
    // The trailing separator is dropped, except from a lone "/", which would otherwise become
    // empty.
    if (!folder.empty() && IsPathSeparator(folder.back()) && folder.size() > 1)
        folder.pop_back();
    // The folder is tested by really entering it. The current directory belongs to the whole
    // process, so it is put back afterwards.
    int r = _chdir(folder.c_str()) == 0 ? 0 : -1;
    if (saved[0] != 0)
        _chdir(saved);
    return r;
}

// Makes the folder in directory_ together with missing parents. If it can be entered at once,
// nothing is created. On failure, parents made so far remain.
int File::CreateFolder()
{
    char saved[1024] = {};
    if (_getcwd(saved, sizeof saved) == nullptr)
        saved[0] = 0;
    int savedDrive = _getdrive();
    std::string folder = directory_;
    if (!folder.empty() && IsPathSeparator(folder.back()) && folder.size() > 1)
        folder.pop_back();
    int r = 0;
    if (folder.empty() || _chdir(folder.c_str()) != 0) {
        DynArray* components = SplitPathComponents(directory_);
        int32_t count = components ? components->GetCount() : 0;
        // The components are used from the last item to the first, the last being the outermost
        // folder or the drive.
        int32_t first = count - 1;
        bool absolute = !folder.empty() && IsPathSeparator(folder[0]);
        bool driveForm = folder.size() > 1 && folder[1] == ':';
        if (count == 0) {
            r = -1;
        } else if (driveForm || absolute) {
            // Each component is a length byte followed by its characters. A drive must have length
            // 1, and a path starting with a separator has an empty outermost component.
            const uint8_t* drive = static_cast<const uint8_t*>(components->ItemPtr(first));
            if (driveForm) {
                // Clearing bit 0x20 makes the letter a capital: 'c' is 0x63 and becomes 0x43, 'C'.
                // _chdrive counts from 1 for A, so C is 3.
                char letter = char(drive[1] & ~0x20);
                if (drive[0] != 1 || letter < 'A' || letter > 'Z'
                    || _chdrive(letter - 'A' + 1) != 0)
                    r = -1;
            } else if (drive[0] != 0) {
                r = -1;
            }
            if (r == 0 && _chdir("/") != 0)
                r = -1;
            first--;
        }
        // A relative folder starts from the current directory with its first component.
        for (int32_t i = first; i >= 0 && r == 0; i--) {
            const uint8_t* c = static_cast<const uint8_t*>(components->ItemPtr(i));
            std::string name(reinterpret_cast<const char*>(c + 1), c[0]);
            if (name.empty())
                continue;
            // Entering is tried before creating, so folders that already exist are passed through.
            // Each step is relative to the one before, which is why a created folder must be
            // entered too.
            if (_chdir(name.c_str()) != 0
                && (_mkdir(name.c_str()) != 0 || _chdir(name.c_str()) != 0))
                r = -1;
        }
        if (components != nullptr)
            components->Destroy();
    }
    // Drive and directory are put back on failure as well, since other code in the process
    // resolves relative paths by them.
    _chdrive(savedDrive);
    if (saved[0] != 0)
        _chdir(saved);
    return r;
}
