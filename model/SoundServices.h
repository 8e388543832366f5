// The program's one sound table and what reaches it: the sounds a document names as it is read,
// and the walk view's sounds. The defaults make no table and play nothing.
#pragma once
#include "platform/ServiceSlot.h"

#include <cstdint>

class SoundServices {
public:
    virtual ~SoundServices() = default;

    // The table is made with the program's other subsystems and freed with them.
    virtual void StartSoundTable();
    virtual void DestroySoundTable();
    // Told of every sound an attribute list reads ('@wav', '@snd'): the record's name and the
    // payload's path.
    virtual void SoundRead(const char* name, const char* path);
    // Plays a named sound for the walk view (loop flag, the record's two bytes, enable flag).
    virtual void PlayWalkSound(
        const char* name, int32_t loop, uint8_t a, uint8_t b, int32_t enabled);
    // Stops the walk view's sound playing.
    virtual void StopWalkSound();
};

// The installed sound services, or the defaults.
SoundServices& SoundService();
// Null puts the defaults back; answers the services installed before.
SoundServices* InstallSoundServices(SoundServices* services);
