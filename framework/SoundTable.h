// The program's table of known sounds: each a name and the WAVE file it plays. Sound attributes
// read with a document add theirs, the Object Properties dialog lists them, and the walk view
// plays them by name through PlaySound.
#pragma once

#include <cstdint>

#include "model/SoundServices.h"

class SoundEntry {
public:
    SoundEntry(const char* name, const char* path);
    virtual ~SoundEntry();
    SoundEntry(const SoundEntry&) = delete;
    SoundEntry& operator=(const SoundEntry&) = delete;

    // Frees the texts, and the entry itself when `free` is set.
    virtual void Destroy(int free);
    // An entry is valid only with both texts.
    bool IsValid() const { return name_ != nullptr && path_ != nullptr; }
    const char* GetName() const { return IsValid() ? name_ : nullptr; }
    const char* GetPath() const { return IsValid() ? path_ : nullptr; }

private:
    char* name_ = nullptr;
    char* path_ = nullptr;
};

class SoundTable {
public:
    SoundTable() = default;
    virtual ~SoundTable();
    SoundTable(const SoundTable&) = delete;
    SoundTable& operator=(const SoundTable&) = delete;

    // Destroys every entry and the array, and the table itself when `free` is set.
    virtual void Destroy(int free);

    // 1 when a new entry was added: both texts non-empty, the file readable, and neither the name
    // nor the path known with another partner.
    int AddSound(const char* name, const char* path);
    int Insert(const char* name, const char* path);
    // Plays the named sound (looping when asked); the volume and level are not used. Answers
    // PlaySound's result, or 0 for no name, a disabled sound or an unknown name.
    int Play(const char* name, int32_t loop, uint8_t volume, uint8_t level, int32_t enable);
    // Stops any sound playing; answers 1.
    int Stop();
    // False when the table never had an entry.
    bool GetCount(int32_t* count) const;
    bool GetEntry(int32_t index, const char** name, const char** path) const;
    bool GetPath(const char* name, const char** path) const;

    static bool FileExists(const char* path);

private:
    int32_t count_ = 0;
    SoundEntry** entries_ = nullptr;
};

// The one table of the program, while it runs; null before start-up and after shut-down.
SoundTable* GetSoundTable();
// The sound services of the table: the shell's steps make and free it; while it stands, the
// sounds documents name are listed in it and the walk view's sounds play through it.
class SoundTableServices : public SoundServices {
public:
    void StartSoundTable() override;
    void DestroySoundTable() override;
    void SoundRead(const char* name, const char* path) override;
    void PlayWalkSound(
        const char* name, int32_t loop, uint8_t a, uint8_t b, int32_t enabled) override;
    void StopWalkSound() override;
};
