// Reads arbitrary bytes as the editor's clipboard (check word and a design view's record) into a
// design document; whatever reads whole is copied to the clipboard again and must read back as
// the same number of objects.
#include <cstdint>
#include <vector>

#include "editors/DesignClipboard.h"
#include "fuzz/editors/ClipboardRoundTrip.h"
#include "model/DesignObject.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    FuzzDesignDocument run;
    DesignDocument* document = run.document;
    CheckClipboardRoundTrip<DesignObject>(
        data, size,
        [&](ChunkStream* s, std::vector<DesignObject*>* out) {
            return ReadObjectsFromClipboard(s, document, out);
        },
        [&](ChunkStream* s, const std::vector<DesignObject*>& objects) {
            return CopyObjectsToClipboard(s, document, objects);
        },
        [](const DesignObject&, const DesignObject&) { return true; });
    return 0;
}
