/*
 * Stores a file's location in an 'FPTH' chunk, finds the file again when the chunk is read back,
 * and builds name-sorted lists of a folder's files. Both halves of TransferReference depend on one
 * field order: name, absolute folders, then the way from the base file's folder. Names and folders
 * read from the stream pass the checks at the top before a path is built from them. The listing
 * code allocates File objects, which stay in the list until DestroyFileList frees them.
 */
#include "platform/FileRef.h"

#include <cstring>
#include <string>

#include "platform/DynArray.h"
#include "platform/File.h"
#include "win32/windows.h"

namespace {

constexpr int32_t kReferenceTag = MakeTag("FPTH");

// A name that comes from a stored reference must stay a plain name.
bool IsPlainName(const uint8_t* p)
{
    // The length comes from the first byte, not from a terminator, so a zero byte inside the name
    // stays in the string and is refused below; c_str() would otherwise cut the name short later.
    std::string name(reinterpret_cast<const char*>(p + 1), p[0]);
    if (name.empty() || name == "." || name == "..")
        return false;
    for (char c : name)
        if (IsPathSeparator(c) || c == ':' || c == 0)
            return false;
    return true;
}

// Looser than IsPlainName: an empty component and a colon pass. Separators and dot names are
// refused because one component must stand for exactly one folder level.
bool IsFolderComponent(const uint8_t* p)
{
    std::string name(reinterpret_cast<const char*>(p + 1), p[0]);
    if (name == "." || name == "..")
        return false;
    for (char c : name)
        if (IsPathSeparator(c) || c == 0)
            return false;
    return true;
}

bool SameComponent(const uint8_t* a, const uint8_t* b)
{
    // The comparison is byte for byte, so "Maps" and "maps" count as different folders.
    return a[0] == b[0] && std::memcmp(a + 1, b + 1, a[0]) == 0;
}

// Reads a count and that many components; the count must fit what is left of the chunk.
int ReadComponents(ChunkStream* s, DynArray* list, int16_t* count)
{
    int r = s->TransferValue(count, kValueInt16);
    if (r != 0)
        return r;
    // A component takes at least its length byte, so a count above the bytes left cannot be
    // honest: 30000 in a chunk with 100 bytes left is refused before anything is appended.
    if (*count < 0 || *count > s->ChunkBytesLeft())
        return -1;
    for (int i = 0; i < *count; i++) {
        // Cleared on each turn, so a short component carries no bytes of a longer one before it.
        uint8_t element[kPathCapacity] = {};
        if ((r = s->TransferValue(element, kValuePString)) != 0)
            return r;
        if (!IsFolderComponent(element))
            return -1;
        if (list->Append(element) < 0)
            return -4;
    }
    return 0;
}

DynArray* NewList() { return DynArray::Create(0, kPathCapacity, 4); }

void Free(DynArray* list)
{
    if (list != nullptr)
        list->Destroy();
}

} // namespace

// On reading, 0 does not promise that the file exists: when the whole search fails, the bare name
// is set and the answer is still 0. A malformed reference gives -1, a list that cannot be made or
// extended -4, and stream errors pass through.
int File::TransferReference(ChunkStream* s)
{
    if (s->IsWriting() == 1) {
        PathRecord record;
        GetPathRecord(&record);
        uint8_t name[kPathCapacity] = {};
        // The length has to fit the string's single length byte, so a name of 300 characters is
        // cut to 255.
        int16_t length = record.fileNameLength > 255 ? 255 : record.fileNameLength;
        name[0] = uint8_t(length < 0 ? 0 : length);
        std::memcpy(name + 1, record.text + record.directoryLength, name[0]);
        // Split before the chunk is opened, so a failure here leaves no chunk to close.
        DynArray* own = SplitPathComponents(directory_);
        if (own == nullptr)
            return -4;
        int r = s->BeginChunk(kReferenceTag);
        if (r != 0) {
            Free(own);
            return r;
        }
        r = s->TransferValue(name, kValuePString);
        int16_t n = int16_t(own->GetCount());
        if (r == 0)
            r = s->TransferValue(&n, kValueInt16);
        for (int i = 0; i < n && r == 0; i++)
            r = s->TransferValue(own->ItemPtr(i), kValuePString);
        if (r == 0 && baseFile_ == nullptr) {
            int16_t zero = 0;
            r = s->TransferValue(&zero, kValueInt16);
        } else if (r == 0) {
            DynArray* base = SplitPathComponents(baseFile_->GetDirectory());
            if (base == nullptr) {
                r = -4;
            } else {
                int32_t a = own->GetCount(), b = base->GetCount(), same = 0;
                // Both lists are compared from their ends, where the shared outer folders lie; the
                // innermost folder comes first.
                while (same < a && same < b
                    && SameComponent(static_cast<uint8_t*>(own->ItemPtr(a - 1 - same)),
                        static_cast<uint8_t*>(base->ItemPtr(b - 1 - same))))
                    same++;
                // With own folders {a, maps, game} and base folders {levels, game}, same is 1, so
                // up is 1 and m is 2: climb out of levels, then enter maps and a. Only the first m
                // items of own are written.
                int16_t up = int16_t(b - same), m = int16_t(a - same);
                r = s->TransferValue(&up, kValueInt16);
                if (r == 0)
                    r = s->TransferValue(&m, kValueInt16);
                for (int i = 0; i < m && r == 0; i++)
                    r = s->TransferValue(own->ItemPtr(i), kValuePString);
                Free(base);
            }
        }
        s->EndChunk();
        Free(own);
        return r;
    }

    kind_ = kFileNamed;
    int result = 0;
    // A path the user has picked outranks the stored reference, so the chunk is not even read.
    if (!userChosen_) {
        int32_t tag = 0;
        // Chunks with other tags are closed unread; running out of chunks leaves the path as it
        // was.
        while ((tag = s->NextChunk()) != 0 && tag != kReferenceTag)
            s->EndChunk();
        if (tag == 0)
            return 0;
        uint8_t name[kPathCapacity] = {};
        DynArray* absolute = NewList();
        int16_t n = 0;
        int r = absolute == nullptr ? -4 : s->TransferValue(name, kValuePString);
        if (r == 0)
            r = ReadComponents(s, absolute, &n);
        if (r == 0 && !IsPlainName(name))
            r = -1;
        if (r != 0) {
            // A damaged reference names nothing; the file keeps what it had.
            s->EndChunk();
            Free(absolute);
            return r;
        }
        std::string fileName(reinterpret_cast<const char*>(name + 1), name[0]);
        PathRecord found;
        found.Clear();
        bool ok = BuildPathFromComponents(absolute, fileName.c_str(), &found) == 0;
        // The missing file as the reference named it, for the answers shared by its readers.
        const std::string named = found.text[0] != 0 ? found.text : fileName;
        if (!ok && baseFile_ != nullptr) {
            DynArray* relative = NewList();
            DynArray* base = SplitPathComponents(baseFile_->GetDirectory());
            int16_t up = 0, m = 0;
            int rr
                = relative == nullptr || base == nullptr ? -4 : s->TransferValue(&up, kValueInt16);
            if (rr == 0)
                rr = ReadComponents(s, relative, &m);
            // up is the number of base folders to drop, so it may not exceed the folders there
            // are.
            if (rr == 0 && up >= 0 && up <= base->GetCount())
                ok = AppendComponentsAndBuild(base, relative, up, fileName.c_str(), &found) == 0;
            Free(relative);
            Free(base);
        }
        if (!ok && baseFile_ != nullptr) {
            // No separator is added, so the base directory must already end in one.
            std::string path = std::string(baseFile_->GetDirectory()) + fileName;
            if (path.size() < size_t(kPathCapacity) && PathExists(path.c_str())) {
                found.Set(path.c_str());
                ok = true;
            }
        }
        const auto answered = answers_ != nullptr ? answers_->find(named)
                                                  : MissingFileAnswers::iterator();
        // The null test must come before the iterator comparison, since without a map the iterator
        // belongs to no container.
        if (!ok && baseFile_ != nullptr && answers_ != nullptr && answered != answers_->end()) {
            // An empty answer records that the user cancelled for this file; the dialog is skipped
            // and the search moves on to the textures folder.
            if (!answered->second.empty() && answered->second.size() < size_t(kPathCapacity)) {
                found.Set(answered->second.c_str());
                ok = true;
                userChosen_ = 1;
            }
        } else if (!ok && baseFile_ != nullptr) {
            // The user is told which file went missing; the box opens in the folder of the file
            // being read, where a moved file is most often found.
            const std::string title = "Where is \"" + fileName + "\"?";
            File dialog(kFileOpenDialog, MakeTag("WAD"), MakeTag("WAD"), nullptr, title.c_str());
            dialog.SetDirectory(baseFile_->GetDirectory());
            std::string chosen;
            if (dialog.ChooseFile() == 0) {
                dialog.GetPathRecord(&found);
                ok = true;
                userChosen_ = 1;
                chosen = found.text;
            }
            // Stored after a cancel too, as an empty string, so that readers sharing the map ask
            // once per missing file.
            if (answers_ != nullptr)
                (*answers_)[named] = chosen;
        }
        if (!ok) {
            char program[kPathCapacity] = {};
            ProgramDirectory(program);
            std::string path = std::string(program) + "textures/" + fileName;
            if (path.size() < size_t(kPathCapacity) && PathExists(path.c_str()))
                found.Set(path.c_str());
            else
                found.Set(fileName.c_str());
        }
        SetPathRecord(&found);
        s->EndChunk();
        Free(absolute);
    }
    if (type_ == 0 && (nameFlags_ & 1) && extension_[0] != 0)
        type_ = TypeCodeFromExtension(extension_);
    return result;
}

int FindSortedInsertPos(DynArray* list, File** file, int32_t lo)
{
    char name[256], other[256];
    (*file)->GetBaseName(name);
    int32_t hi = list->GetCount() - 1;
    list->Lock();
    int32_t place = -1;
    // Nothing to compare with at or above lo, as when the list holds just the pinned first file
    // and lo is 1; the file is appended.
    if (hi < lo || hi < 0 || lo < 0) {
        place = -1;
    } else {
        (*static_cast<File**>(list->ItemPtr(hi)))->GetBaseName(other);
        if (std::strcmp(name, other) > 0) {
            place = -1;
        } else {
            // Strictly greater, so a name equal but for case goes behind the ones already there.
            // Each call overwrites other.
            auto after = [&](int32_t i) {
                (*static_cast<File**>(list->ItemPtr(i)))->GetBaseName(other);
                return lstrcmpiA(other, name) > 0;
            };
            // Halving stops at three candidates or fewer and the scan below finishes. From lo 0
            // and hi 9, mid is 4: hi becomes 4 if that item sorts after the name, otherwise lo
            // becomes 5.
            while (hi - lo > 2) {
                int32_t mid = lo + (hi - lo) / 2;
                if (after(mid))
                    hi = mid;
                else
                    lo = mid + 1;
            }
            // The case-sensitive test above may let through a name that sorts after the last
            // one without regard to case; it then goes behind it.
            place = after(hi) ? hi : hi + 1;
            for (int32_t i = lo; i < hi; i++)
                if (after(i)) {
                    place = i;
                    break;
                }
        }
    }
    list->Unlock();
    if (place < 0 || place >= list->GetCount()) {
        int r = list->Append(file);
        return r < 0 ? r : list->GetCount() - 1;
    }
    int r = list->InsertAt(place, file);
    return r < 0 ? r : place;
}

int ListFilesOfType(const PathRecord* folder, const char* firstName, int32_t type, DynArray* list)
{
    if (list == nullptr)
        return -1;
    std::string directory = folder->text;
    if (!directory.empty() && !IsPathSeparator(directory.back()))
        directory += '/';
    std::string pattern = directory + "*.";
    // The type packs its extension from the high byte down and a zero byte ends it: 0x57414400
    // gives "*.WAD".
    for (int shift = 24; shift >= 0; shift -= 8) {
        char c = char((uint32_t(type) >> shift) & 0xFF);
        if (c == 0)
            break;
        pattern += c;
    }
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA(pattern.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return list->GetCount();
    bool firstTaken = false;
    do {
        // In a do-while, continue still runs the FindNextFileA condition, so skipped entries
        // advance the search.
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        std::string path = directory + data.cFileName;
        if (path.size() >= size_t(kPathCapacity))
            continue;
        File* file = new File(kFileNamed, 0, 0, nullptr, nullptr);
        PathRecord record;
        record.Set(path.c_str());
        file->SetPathRecord(&record);
        int exists = file->ChooseFile();
        char base[256];
        file->GetBaseName(base);
        // Only this copy is upper-cased, so firstName must be given in capitals to match; sorting
        // fetches the name afresh.
        for (char* p = base; *p != 0; p++)
            if (*p >= 'a' && *p <= 'z')
                *p = char(*p - 'a' + 'A');
        if (firstName != nullptr && std::strcmp(base, firstName) == 0) {
            list->InsertAt(0, &file);
            firstTaken = true;
        } else if (list->GetCount() == 0) {
            list->Append(&file);
        } else {
            // Once the first file is pinned at index 0, a lower bound of 1 keeps later names from
            // sorting ahead of it.
            FindSortedInsertPos(list, &file, firstTaken ? 1 : 0);
        }
        if (exists != 0)
            break;
    } while (FindNextFileA(find, &data));
    FindClose(find);
    return list->GetCount();
}

void DestroyFileList(DynArray* list)
{
    if (list == nullptr)
        return;
    for (int32_t i = 0; i < list->GetCount(); i++) {
        // Read through the item's own storage: a copy into one pointer is what the list holds,
        // but an optimiser that inlines the copy cannot see that every item is one pointer.
        auto* item = static_cast<File**>(list->ItemPtr(i));
        File* file = item != nullptr ? *item : nullptr;
        if (file != nullptr)
            file->Destroy();
    }
    // Drops the freed pointers; the list object itself remains the caller's.
    list->SetCount(0);
}
