// Sound output through SDL audio for PlaySound: one sound at a time, looped on request. SDL
// converts from the sound's own format to the device's.
#include "win32/media/audio_out.h"

#include <SDL.h>
#include <atomic>
#include <mutex>
#include <vector>

namespace media {

namespace {

struct Output {
    std::mutex lock;
    SDL_AudioDeviceID device = 0;
    std::vector<uint8_t> pcm;
    size_t pos = 0; // guarded by the device lock while the device runs
    bool loop = false;
    bool ending = false; // the last samples are in the device's buffer
    std::atomic<bool> done{true};
    int silence = 0;
};

Output& Out()
{
    static Output* o = new Output();
    return *o;
}

void Feed(void* user, Uint8* stream, int len)
{
    Output& o = *static_cast<Output*>(user);
    size_t want = (size_t)len, at = 0;
    if (o.ending) {
        // The buffer that held the end has been taken: the sound has been heard.
        SDL_memset(stream, o.silence, want);
        o.done = true;
        return;
    }
    while (at < want) {
        if (o.pos >= o.pcm.size()) {
            if (!o.loop || o.pcm.empty()) {
                SDL_memset(stream + at, o.silence, want - at);
                o.ending = true;
                return;
            }
            o.pos = 0;
        }
        size_t n = std::min(want - at, o.pcm.size() - o.pos);
        SDL_memcpy(stream + at, o.pcm.data() + o.pos, n);
        o.pos += n;
        at += n;
    }
}

void CloseLocked(Output& o)
{
    if (o.device && SDL_WasInit(SDL_INIT_AUDIO))
        SDL_CloseAudioDevice(o.device);
    o.device = 0;
    o.done = true;
}

} // namespace

bool AudioPlay(const WaveSound& sound, bool loop)
{
    Output& o = Out();
    std::lock_guard<std::mutex> g(o.lock);
    CloseLocked(o);
    if (!SDL_WasInit(SDL_INIT_AUDIO) && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return false;
    o.pcm.assign(sound.samples, sound.samples + sound.bytes);
    o.pos = 0;
    o.loop = loop;
    o.ending = false;
    o.done = false;
    SDL_AudioSpec want{}, have{};
    want.freq = sound.rate;
    want.format = sound.bits == 8 ? AUDIO_U8 : AUDIO_S16LSB;
    want.channels = (Uint8)sound.channels;
    want.samples = 2048;
    want.callback = Feed;
    want.userdata = &o;
    o.silence = sound.bits == 8 ? 0x80 : 0;
    o.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!o.device) {
        o.done = true;
        return false;
    }
    SDL_PauseAudioDevice(o.device, 0);
    return true;
}

void AudioStop()
{
    Output& o = Out();
    std::lock_guard<std::mutex> g(o.lock);
    CloseLocked(o);
}

void AudioWait()
{
    Output& o = Out();
    while (!o.done && SDL_WasInit(SDL_INIT_AUDIO))
        SDL_Delay(10);
}

} // namespace media
