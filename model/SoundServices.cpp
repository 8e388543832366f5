/*
 * Gives the sound services bodies that do nothing, and reaches the installed services through one
 * slot that SoundService and InstallSoundServices share.
 */
#include "model/SoundServices.h"

void SoundServices::StartSoundTable() {}

void SoundServices::DestroySoundTable() {}

void SoundServices::SoundRead(const char*, const char*) {}

void SoundServices::PlayWalkSound(const char*, int32_t, uint8_t, uint8_t, int32_t) {}

void SoundServices::StopWalkSound() {}

SoundServices& SoundService() { return SlotOf<SoundServices>().Get(); }

SoundServices* InstallSoundServices(SoundServices* services)
{
    return SlotOf<SoundServices>().Install(services);
}
