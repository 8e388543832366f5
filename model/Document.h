// The open model of a document and its file: preferences, observer, world with the model root,
// textures, and for the design document its layers, traces and credits.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "model/TextureStore.h"
#include "platform/ObserverRecord.h"
#include "platform/Persistent.h"

class ChunkStream;
class DynArray;
class K_Offscreen;
class Layer;
class Preferences;
class World;

// Document events.
enum : int32_t {
    kDocumentRead = 1029, // kind 4: reading begins; kind 1: read
    kDocumentNew = 1030, // kind 1: a new document, also after a failed read
};

class Document : public Persistent {
public:
    Document() = default;
    ~Document() override;
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // Preferences with their defaults, a world with its root, an empty texture list. 0 or -4.
    virtual int Init();
    virtual void Destroy() { delete this; }

    // The whole document file, as the stream's direction says.
    int Transfer(ChunkStream* stream) override;
    int TransferBody(ChunkStream* stream);
    int ReadChunks(ChunkStream* stream, bool preferencesUnread);

    virtual int ReadExtraChunk(ChunkStream*, int32_t) { return 0; }
    virtual int WriteLeadingChunks(ChunkStream*) { return 0; }
    virtual int WriteModelChunks(ChunkStream*) { return 0; }
    virtual void StoreWindowLayout(Preferences*) {}
    virtual void HandleEvent(int32_t kind, int32_t event);
    virtual World* NewWorld();

    Preferences* GetPreferences() const { return preferences; }
    bool IsDirty() const { return dirty != 0; }
    void SetDirty(int32_t value) { dirty = value; }
    // No object was ever added to the root.
    bool IsEmpty() const;
    // The number of objects under the root, groups and the root included.
    int32_t CountObjects() const;
    // The Add Textures command: refused with a message at 300 textures, else the files the user
    // picks are added. 1 when files were picked, else 0.
    int AddTextures();

    Preferences* preferences = nullptr;
    World* world = nullptr;
    ObserverRecord observer;
    TextureList textures;
    int32_t dirty = 0;
    // The last read found no document's outer chunk (and said so).
    bool notDocument = false;
};

class DesignDocument : public Document {
public:
    ~DesignDocument() override;
    int Init() override;

    int ReadExtraChunk(ChunkStream* stream, int32_t tag) override;
    int WriteLeadingChunks(ChunkStream* stream) override;
    int WriteModelChunks(ChunkStream* stream) override;
    World* NewWorld() override;

    int32_t LayerCount() const;
    Layer* LayerAt(int32_t i) const;
    // A new layer at the end of the list, with the new-layer defaults.
    Layer* AddLayer(const char* name);
    void ClearLayers();

    // Layer pointers, owned.
    DynArray* layers = nullptr;
    // Trace records are kept as read and written back unchanged.
    std::vector<std::vector<uint8_t>> traceBodies;
    K_Offscreen* creditsPicture = nullptr;
    std::vector<uint8_t> creditsText;
    bool hasCreditsText = false;
};

// The Add Textures dialog: the paths picked; non-zero when cancelled.
extern int (*AddTexturesDialogHook)(std::vector<std::string>* paths);

// The progress window while a document is read: answers non-zero when the user cancels.
extern int (*DocumentProgressHook)(int32_t position);
