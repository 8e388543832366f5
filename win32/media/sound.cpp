// PlaySound and MessageBeep: one sound at a time, played through the backend's audio output
// when there is one and kept as "playing" on the test clock otherwise.
#include "win32/media/audio_out.h"
#include "win32/media/wave.h"
#include "win32/user/caret_internal.h"
#include "win32/desktop.h"
#include "win32/kernel_hooks.h"
#include "win32/testing_media.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>

namespace media {

namespace {

// Turns a play request into wave bytes held in memory, taken from a resource, the caller's block,
// a file or a built-in beep, and makes them the current sound. PlaySoundA picks and parses the
// source, Start replaces the current sound and logs the new one, and Playing works out from the
// tick count and the length whether it is still running. The Player holds the current sound and
// the log under one mutex; the helpers that are handed the Player expect it to be locked already.
const size_t kLargestFile = 256u << 20;

// Passed around by unique_ptr, so the bytes stay where they are and `sound` remains valid. A copy
// would have its `sound` pointing into the original's bytes.
struct Current {
    std::vector<uint8_t> bytes; // the whole file, which `sound` points into
    WaveSound sound;
    TestSoundInfo info;
    DWORD start = 0;
    bool audible = false; // handed to the backend's output
};

struct Player {
    std::mutex lock;
    std::unique_ptr<Current> current;
    std::vector<TestSoundInfo> log;
};

Player& P()
{
    static Player* p = new Player();
    return *p;
}

#ifdef KELBOR_HAVE_SDL
// A build with SDL can still run on another backend, so the name decides at run time.
bool HaveOutput() { return std::strcmp(KelborBackendName(), "sdl") == 0; }
bool OutPlay(const WaveSound& s, bool loop) { return AudioPlay(s, loop); }
void OutStop() { AudioStop(); }
void OutWait() { AudioWait(); }
#else
bool HaveOutput() { return false; }
bool OutPlay(const WaveSound&, bool) { return false; }
void OutStop() {}
void OutWait() {}
#endif

// The default beep: a short, quiet 880 Hz square wave, 8-bit mono.
const std::vector<uint8_t>& DefaultBeep()
{
    static const std::vector<uint8_t> wave = [] {
        // 22050 * 15 / 100 gives 3307 frames, about 150 ms; with the 44 header bytes the wave
        // takes 3351.
        const uint32_t rate = 22050, frames = rate * 15 / 100;
        std::vector<uint8_t> w(44 + frames);
        auto put32 = [&](size_t at, uint32_t v) {
            for (int i = 0; i < 4; i++)
                w[at + i] = (uint8_t)(v >> (8 * i));
        };
        auto put16 = [&](size_t at, uint16_t v) {
            w[at] = (uint8_t)v;
            w[at + 1] = (uint8_t)(v >> 8);
        };
        memcpy(w.data(), "RIFF", 4);
        put32(4, 36 + frames);
        memcpy(w.data() + 8, "WAVEfmt ", 8);
        put32(16, 16);
        put16(20, 1);
        put16(22, 1);
        put32(24, rate);
        put32(28, rate);
        put16(32, 1);
        put16(34, 8);
        memcpy(w.data() + 36, "data", 4);
        put32(40, frames);
        // A half wave lasts 22050 / 1760, about 12.5 samples: i = 12 gives 0 and so 0x90, i = 13
        // gives 1 and so 0x70. Samples of 8 bits are unsigned around 0x80, so the swing is 16 each
        // way.
        for (uint32_t i = 0; i < frames; i++)
            w[44 + i] = (i * 880 * 2 / rate) % 2 ? 0x70 : 0x90;
        return w;
    }();
    return wave;
}

bool ReadFile(const char* name, std::vector<uint8_t>* out)
{
    std::string path = kelbor::ResolvePath(name);
    std::ifstream f(path, std::ios::binary);
    if (!f)
        return false;
    f.seekg(0, std::ios::end);
    std::streamoff size = f.tellg();
    if (size < 0 || (uint64_t)size > kLargestFile)
        return false;
    f.seekg(0);
    out->resize((size_t)size);
    return (bool)f.read(reinterpret_cast<char*>(out->data()), size);
}

bool Playing(const Current& c)
{
    if (c.info.loop)
        return true;
    // Worked out in 64 bits so that the product cannot overflow; the rate must not be zero. The
    // beep comes to 3307 * 1000 / 22050 = 149 ms.
    uint64_t ms = (uint64_t)c.sound.Frames() * 1000 / (uint64_t)c.sound.rate;
    // The unsigned difference survives the tick count wrapping: from 0xFFFFFF00 to 0x100 is 0x200,
    // or 512 ms.
    return (uint64_t)(DWORD)(GetTickCount() - c.start) < ms;
}

void StopLocked(Player& p)
{
    if (p.current && p.current->audible)
        OutStop();
    p.current.reset();
}

// Answers whether the caller should wait for the sound (after letting go of the lock).
bool Start(Player& p, std::unique_ptr<Current> c, bool loop, bool wait)
{
    StopLocked(p);
    c->info.loop = loop;
    c->info.channels = c->sound.channels;
    c->info.rate = c->sound.rate;
    c->info.bits = c->sound.bits;
    c->info.frames = c->sound.Frames();
    c->info.playing = true;
    c->start = GetTickCount();
    // Without an output, or when it refuses, the sound still becomes current and is timed by the
    // clock alone.
    if (HaveOutput())
        c->audible = OutPlay(c->sound, loop);
    p.log.push_back(c->info);
    // Read before the move below leaves `c` empty.
    bool audible = c->audible;
    p.current = std::move(c);
    return wait && audible;
}

std::unique_ptr<Current> DefaultSound(const std::string& source)
{
    auto c = std::make_unique<Current>();
    c->bytes = DefaultBeep();
    // Parsed from this object's own copy, so `sound` points into bytes that live as long as it
    // does.
    ParseWave(c->bytes.data(), c->bytes.size(), &c->sound);
    c->info.source = source;
    c->info.isDefault = true;
    return c;
}

bool KnownAlias(const char* name)
{
    static const char* const aliases[] = {"SystemDefault", "SystemAsterisk", "SystemExclamation",
        "SystemHand", "SystemQuestion", "SystemStart", "SystemExit", ".Default"};
    for (const char* a : aliases)
        if (strcasecmp(a, name) == 0)
            return true;
    return false;
}

} // namespace

} // namespace media

using namespace media;

BOOL PlaySoundA(LPCSTR sound, HMODULE module, DWORD flags)
{
    Player& p = P();
    std::unique_lock<std::mutex> g(p.lock);
    if (!sound || (flags & SND_PURGE)) {
        StopLocked(p);
        return TRUE;
    }
    // A looping sound has no end to wait for, so it has to be asynchronous.
    if ((flags & SND_LOOP) && !(flags & SND_ASYNC)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if ((flags & SND_NOSTOP) && p.current && Playing(*p.current))
        return FALSE;
    auto c = std::make_unique<Current>();
    bool found = false, alias = false;
    // SND_RESOURCE contains the SND_MEMORY bit, so the whole mask is compared and tested first;
    // otherwise a resource name would be read as a wave in memory. SND_ALIAS_ID stands before
    // SND_ALIAS below for the same reason.
    if ((flags & SND_RESOURCE) == SND_RESOURCE) {
        c->info.source = IS_INTRESOURCE(sound) ? "#" + std::to_string((uintptr_t)sound) : sound;
        if (HRSRC r = FindResourceA(module, sound, "WAVE")) {
            const uint8_t* d = static_cast<const uint8_t*>(LockResource(LoadResource(module, r)));
            DWORD n = SizeofResource(module, r);
            if (d) {
                c->bytes.assign(d, d + n);
                found = true;
            }
        }
    } else if (flags & SND_MEMORY) {
        // The caller's block: as long as its RIFF header says.
        const uint8_t* d = reinterpret_cast<const uint8_t*>(sound);
        c->info.source = "memory";
        if (memcmp(d, "RIFF", 4) == 0) {
            // The size field is little-endian and leaves out the first eight bytes: 3343 there
            // means 3351 bytes to copy.
            uint32_t n = d[4] | d[5] << 8 | d[6] << 16 | (uint32_t)d[7] << 24;
            if (n <= kLargestFile) {
                c->bytes.assign(d, d + 8 + n);
                found = true;
            }
        }
    } else if ((flags & SND_ALIAS_ID) == SND_ALIAS_ID) {
        c->info.source = "alias";
        alias = true;
    } else if (IS_INTRESOURCE(sound)) {
        // A number where a name belongs names nothing (and must not be read as text).
        c->info.source = "#" + std::to_string((uintptr_t)sound);
    } else if ((flags & SND_ALIAS) && !(flags & SND_FILENAME)) {
        c->info.source = sound;
        alias = KnownAlias(sound);
    } else {
        c->info.source = sound;
        // A name given without a kind is tried as a file first and as an alias second;
        // SND_FILENAME rules out the second try.
        found = ReadFile(sound, &c->bytes);
        if (!found && !(flags & SND_FILENAME))
            alias = KnownAlias(sound);
    }
    bool wait = !(flags & SND_ASYNC);
    bool loop = (flags & SND_LOOP) != 0;
    // An alias is never playable in itself: it goes on to the default beep below.
    bool playable = !alias && found
        && ParseWave(c->bytes.data(), c->bytes.size(), &c->sound) == WaveError::None;
    // SND_NODEFAULT does not stop a known alias. The error tells a sound that was found but could
    // not be parsed from one that was not found.
    if (!playable && (flags & SND_NODEFAULT) && !alias) {
        SetLastError(found ? ERROR_BAD_FORMAT : ERROR_FILE_NOT_FOUND);
        return FALSE;
    }
    // The requested name is carried over, so the log shows what was asked for even though the beep
    // is played.
    if (!playable)
        c = DefaultSound(c->info.source);
    // The beep does not loop even if asked to. The lock is let go before waiting, or no other
    // thread could stop or replace the sound until it had ended.
    if (Start(p, std::move(c), playable && loop, wait)) {
        g.unlock();
        OutWait();
    }
    return TRUE;
}

BOOL sndPlaySoundA(LPCSTR sound, UINT flags)
{
    return PlaySoundA(sound, nullptr, (flags & ~(DWORD)SND_RESOURCE) | SND_FILENAME);
}

BOOL MessageBeep(UINT type)
{
    Player& p = P();
    std::lock_guard<std::mutex> g(p.lock);
    std::string source = "MessageBeep " + std::to_string(type);
    if (p.current && Playing(*p.current)) {
        // A beep does not cut a sound short; it is still noted.
        auto beep = DefaultSound(source);
        // Start is what fills in channels, rate and length, so this entry carries just the name
        // and the default mark.
        p.log.push_back(beep->info);
        return TRUE;
    }
    Start(p, DefaultSound(source), false, false);
    return TRUE;
}

BOOL TestCurrentSound(TestSoundInfo* out)
{
    Player& p = P();
    std::lock_guard<std::mutex> g(p.lock);
    if (!out)
        return FALSE;
    if (!p.current) {
        *out = TestSoundInfo{};
        return FALSE;
    }
    *out = p.current->info;
    // The stored flag is set when the sound starts and not updated, so it is worked out anew. A
    // sound that has ended stays current: the answer is then TRUE with `playing` false.
    out->playing = Playing(*p.current);
    return TRUE;
}

std::vector<TestSoundInfo> TestSoundLog(void)
{
    Player& p = P();
    std::lock_guard<std::mutex> g(p.lock);
    return p.log;
}

void TestClearSoundLog(void)
{
    Player& p = P();
    std::lock_guard<std::mutex> g(p.lock);
    // The current sound goes too, so a following MessageBeep is not held back by it.
    p.log.clear();
    StopLocked(p);
}

void TestResetShellAndMedia(void)
{
    TestClearSoundLog();
    TestClearFolderScripts();
    TestResetShellOpener();
    user::ResetClipboard();
    user::ResetCaret();
}
