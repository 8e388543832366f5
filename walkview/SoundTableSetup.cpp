#include "walkview/SoundTableSetup.h"

#include "framework/Shell.h"
#include "framework/SoundTable.h"
#include "model/AttributeList.h"
#include "walkview/Observer.h"

namespace {

void AddReadSound(const char* name, const char* path)
{
    if (SoundTable* table = GetSoundTable())
        table->AddSound(name, path);
}

void PlayObjectSound(const char* name, int32_t loop, uint8_t volume, uint8_t level, int32_t enable)
{
    if (SoundTable* table = GetSoundTable())
        table->Play(name, loop, volume, level, enable);
}

void StopObjectSound()
{
    if (SoundTable* table = GetSoundTable())
        table->Stop();
}

void StartSoundTable()
{
    if (GetSoundTable() != nullptr)
        return;
    SetSoundTable(new SoundTable());
    // Sounds met while documents are read are listed; the walk view plays through the table.
    AttributeSoundHook = AddReadSound;
    CollisionSoundHook = PlayObjectSound;
    StopObserverSoundHook = StopObjectSound;
}

void DestroySoundTable()
{
    if (AttributeSoundHook == AddReadSound)
        AttributeSoundHook = nullptr;
    if (CollisionSoundHook == PlayObjectSound)
        CollisionSoundHook = nullptr;
    if (StopObserverSoundHook == StopObjectSound)
        StopObserverSoundHook = nullptr;
    SoundTable* table = GetSoundTable();
    SetSoundTable(nullptr);
    if (table != nullptr) {
        table->Stop();
        table->Destroy(1);
    }
}

} // namespace

void InstallSoundTable()
{
    SoundTableStartHook = StartSoundTable;
    SoundTableDestroyHook = DestroySoundTable;
}
