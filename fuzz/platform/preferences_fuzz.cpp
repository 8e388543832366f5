// Reads arbitrary bytes as a preferences form (as from the preferences file or a document),
// as the per-document settings, as the observer record and as a file reference, then writes what was read again.
#include <cstdint>
#include <cstring>

#include "platform/ChunkStream.h"
#include "platform/File.h"
#include "platform/Preferences.h"

namespace {

void Load(ChunkStream& s, const uint8_t* data, size_t size)
{
    s.SetMode(1);
    if (size > 0)
        s.TransferBytes(const_cast<uint8_t*>(data), int32_t(size > 1 << 20 ? 1 << 20 : size));
    s.SetMode(0);
    s.Seek(0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Preferences prefs;
    {
        ChunkStream s(1);
        Load(s, data, size);
        prefs.TransferForm(&s);
    }
    {
        ChunkStream s(1);
        Load(s, data, size);
        prefs.TransferDocumentSettings(&s);
    }
    {
        // A reference without a base file never asks the user.
        ChunkStream s(1);
        Load(s, data, size);
        File reference(kFileNamed, 0, 0, nullptr, nullptr);
        reference.Transfer(&s);
    }
    ObserverRecord observer;
    {
        ChunkStream s(1);
        Load(s, data, size);
        observer.Transfer(&s);
    }
    ChunkStream out(1);
    observer.Transfer(&out);
    prefs.TransferForm(&out);
    prefs.TransferDocumentSettings(&out);
    // What was written reads back.
    out.SetMode(0);
    out.Seek(0);
    Preferences again;
    again.TransferForm(&out);
    return 0;
}
