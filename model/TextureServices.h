// What the texture store needs from the layers above it: reading pictures and WAD2 files, the
// dialogs that choose textures, the box that settles a taken name, the Textures windoid and the
// progress window of an add. The defaults read nothing, choose nothing and show nothing.
#pragma once
#include "platform/ServiceSlot.h"

#include <cstdint>
#include <string>
#include <vector>

class DesignDocument;
class K_Offscreen;
class TextureEntry;

// One texture lump of a WAD2 file as the chooser lists it: its name and the 80-byte record the
// WAD2 reader keeps for it.
struct WadLumpChoice {
    char name[64] = {};
    uint8_t record[80] = {};
};

class TextureServices {
public:
    virtual ~TextureServices() = default;

    // Reads the picture of a file-based source (kind, path, lump bytes or null) into a new
    // offscreen; 0, or an error (-1: file-based sources cannot load).
    virtual int ReadPicture(
        int32_t kind, const char* path, const uint8_t* lump, int32_t lumpSize, K_Offscreen** out);
    // The texture lumps of a WAD2 file sorted by name; 0, or 666 (after its alert) for a file
    // that is not a WAD2 file (-1: none can be listed).
    virtual int ListWadTextures(const char* path, std::vector<WadLumpChoice>* out);
    // The "Select textures" dialog: the indexes picked, in order; non-zero when cancelled.
    virtual int SelectTextures(
        const std::vector<WadLumpChoice>& lumps, std::vector<int32_t>* picked);
    // The Add Textures dialog: the paths picked; non-zero when cancelled.
    virtual int ChooseTextureFiles(std::vector<std::string>* paths);
    // The choice box for a texture whose name is taken: the message and 3 or 6 buttons; answers
    // the button (1 to 6), or 0 when the box was closed.
    virtual int AskTextureConflict(const char* message, int buttons);
    // Each texture of a document's list at the end of a document's table transfer, and each one
    // an add gives it (the document's Textures windoid lists it).
    virtual void TextureAnnounced(void* owner, TextureEntry* entry);
    // The document's current texture, the one new objects take: the texture selected in its
    // Textures windoid, or null (objects have none).
    virtual TextureEntry* CurrentTexture(DesignDocument* document);
    // The same choice where "none" must be told from "no choice": true with the texture of the
    // selected cell (null for the "no texture" cell), false when the document has no Textures
    // list or no cell of it is selected.
    virtual bool ChosenTexture(DesignDocument* document, TextureEntry** texture);
    // The progress window while texture files are added: opened with a Stop button, message and
    // total; a line of text; a value; one step; closed.
    virtual void OpenProgress(const char* message, int32_t total);
    virtual void ProgressLine(const char* text);
    virtual void ProgressValue(int32_t value);
    virtual void ProgressStep();
    virtual void CloseProgress();
};

// The installed texture services, or the defaults.
TextureServices& Textures();
// Null puts the defaults back; answers the services installed before.
TextureServices* InstallTextureServices(TextureServices* services);
