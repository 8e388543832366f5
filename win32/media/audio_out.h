// The sound output a backend gives PlaySound (SDL audio); absent on the headless desktop.
#pragma once
#include "win32/media/wave.h"

namespace media {

// Starts the sound (copied), stopping the one before; false when there is no audio device.
bool AudioPlay(const WaveSound& sound, bool loop);
void AudioStop();
// Returns when the sound playing now has ended (never for a looping one: callers do not ask).
void AudioWait();

} // namespace media
