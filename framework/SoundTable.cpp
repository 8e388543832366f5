/*
 * Keeps a growing list of name and path pairs and plays a listed WAVE file by name through the
 * Windows PlaySoundA call. One table pointer is shared by the service methods, which do nothing
 * while it is null. StartSoundTable must therefore run before sounds are read or played, and
 * DestroySoundTable ends playback and frees the entries the table owns.
 */
#include "framework/SoundTable.h"

#include <cstring>
#include <new>

#include "framework/Framework.h"
#include "win32/windows.h"

namespace {

// A heap copy with two zero bytes of room after its terminator; null when out of memory.
char* CopyText(const char* text)
{
    const size_t n = std::strlen(text);
    // The trailing parentheses zero the block, so the copy needs no explicit terminator: "ab"
    // takes 5 bytes, two letters and three zeros.
    char* copy = new (std::nothrow) char[n + 3]();
    if (copy != nullptr)
        std::memcpy(copy, text, n);
    return copy;
}

bool Empty(const char* text) { return text == nullptr || *text == 0; }

// Returned by reference so that start-up and shut-down can assign the pointer itself.
SoundTable*& TheTable()
{
    static SoundTable* table = nullptr;
    return table;
}

} // namespace

SoundEntry::SoundEntry(const char* name, const char* path)
{
    // If either copy fails the entry stays invalid, and the destructor still frees the other one.
    if (name != nullptr && path != nullptr) {
        name_ = CopyText(name);
        path_ = CopyText(path);
    }
}

SoundEntry::~SoundEntry() { Destroy(0); }

void SoundEntry::Destroy(int free)
{
    delete[] name_;
    delete[] path_;
    // Destroy(1) runs the destructor, which calls Destroy(0); the nulled pointers make that second
    // pass harmless.
    name_ = path_ = nullptr;
    if (free)
        delete this;
}

SoundTable::~SoundTable() { Destroy(0); }

void SoundTable::Destroy(int free)
{
    for (int32_t i = 0; i < count_; i++)
        entries_[i]->Destroy(1);
    delete[] entries_;
    entries_ = nullptr;
    count_ = 0;
    if (free)
        delete this;
}

bool SoundTable::FileExists(const char* path)
{
    // A file that exists but cannot be opened for reading counts as missing too.
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(file);
    return true;
}

int SoundTable::AddSound(const char* name, const char* path)
{
    if (Empty(name) || Empty(path) || !FileExists(path))
        return 0;
    return Insert(name, path);
}

// Both texts must be non-null; AddSound checks that first. Matching is by exact bytes, so names
// differing only in case are separate sounds.
int SoundTable::Insert(const char* name, const char* path)
{
    for (int32_t i = 0; i < count_; i++) {
        const SoundEntry* entry = entries_[i];
        if (!entry->IsValid())
            continue;
        const bool sameName = std::strcmp(entry->GetName(), name) == 0;
        const bool samePath = std::strcmp(entry->GetPath(), path) == 0;
        // Known already, or one of the two taken by another sound: nothing is added.
        if (sameName || samePath)
            return 0;
    }
    auto* entry = new (std::nothrow) SoundEntry(name, path);
    if (entry == nullptr)
        return 0;
    if (!entry->IsValid()) {
        entry->Destroy(1);
        return 0;
    }
    // The new array is filled before the old one is released, so running out of memory leaves the
    // table unchanged.
    auto** grown = new (std::nothrow) SoundEntry*[size_t(count_) + 1];
    if (grown == nullptr) {
        entry->Destroy(1);
        return 0;
    }
    for (int32_t i = 0; i < count_; i++)
        grown[i] = entries_[i];
    grown[count_] = entry;
    delete[] entries_;
    entries_ = grown;
    count_++;
    return 1;
}

int SoundTable::Play(const char* name, int32_t loop, uint8_t volume, uint8_t level, int32_t enable)
{
    (void)volume, (void)level;
    const char* path = nullptr;
    // These checks come before the stop below, so a refused request leaves the current sound
    // playing.
    if (Empty(name) || enable == 0 || !GetPath(name, &path))
        return 0;
    // One sound at a time: a new one always ends the last.
    PlaySoundA(nullptr, nullptr, SND_SYNC);
    // Returns without waiting for the sound to end, and stays silent rather than playing the
    // system default if the file is gone. SND_LOOP needs SND_ASYNC.
    DWORD flags = SND_FILENAME | SND_NODEFAULT | SND_ASYNC;
    if (loop)
        flags |= SND_LOOP;
    return PlaySoundA(path, nullptr, flags);
}

int SoundTable::Stop()
{
    PlaySoundA(nullptr, nullptr, SND_SYNC);
    return 1;
}

bool SoundTable::GetCount(int32_t* count) const
{
    *count = count_;
    return entries_ != nullptr;
}

bool SoundTable::GetEntry(int32_t index, const char** name, const char** path) const
{
    // On failure the outputs are left untouched.
    if (index < 0 || index >= count_ || !entries_[index]->IsValid())
        return false;
    *name = entries_[index]->GetName();
    *path = entries_[index]->GetPath();
    return true;
}

bool SoundTable::GetPath(const char* name, const char** path) const
{
    if (name == nullptr)
        return false;
    for (int32_t i = 0; i < count_; i++) {
        const SoundEntry* entry = entries_[i];
        if (entry->IsValid() && std::strcmp(entry->GetName(), name) == 0) {
            *path = entry->GetPath();
            return true;
        }
    }
    return false;
}

SoundTable* GetSoundTable() { return TheTable(); }

void SoundTableServices::StartSoundTable()
{
    if (TheTable() == nullptr)
        TheTable() = new SoundTable();
}

void SoundTableServices::DestroySoundTable()
{
    SoundTable* table = TheTable();
    // Cleared first, so GetSoundTable already answers null while the table is being torn down.
    TheTable() = nullptr;
    if (table != nullptr) {
        table->Stop();
        table->Destroy(1);
    }
}

void SoundTableServices::SoundRead(const char* name, const char* path)
{
    if (SoundTable* table = TheTable())
        table->AddSound(name, path);
}

void SoundTableServices::PlayWalkSound(
    const char* name, int32_t loop, uint8_t volume, uint8_t level, int32_t enabled)
{
    if (SoundTable* table = TheTable())
        table->Play(name, loop, volume, level, enabled);
}

void SoundTableServices::StopWalkSound()
{
    if (SoundTable* table = TheTable())
        table->Stop();
}
