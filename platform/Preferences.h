// The document's preferences: eleven numbered groups read everywhere through one accessor,
// stored as a 'KPRF' form (in documents and in the preferences file), as the per-document
// 'CPRF' settings and, for the flash-graphics switch, in the registry.
#pragma once

#include <cstdint>

#include "platform/ObserverRecord.h"
#include "platform/Persistent.h"
#include "platform/PreferenceGroups.h"

class ChunkStream;
class WindowPreferences;

class Preferences : public Persistent {
public:
    Preferences();
    ~Preferences() override;
    void Destroy() { delete this; }

    // Groups 1 to 11; null for any other number.
    PreferenceGroup* GetGroup(int number) const;
    EditorPreferences* Editor() const;
    NavigationPreferences* Navigation() const;
    RenderingPreferences* Rendering() const;
    DefaultPreferences* Defaults() const;
    UnitPreferences* Units() const;
    WindowPreferences* Windows() const;
    ModelPreferences* Model() const;
    ExportPreferences* Export() const;
    ConfigPreferences* Config() const;
    PreferenceGroup11* PageLayout() const;

    // The 'FORM' of type 'KPRF'.
    int Transfer(ChunkStream* stream) override { return TransferForm(stream); }
    int TransferForm(ChunkStream* stream);
    // The form's body: the type word and the chunks.
    int TransferBody(ChunkStream* stream);
    // Kind 1 saves, 5 loads the preferences file; then the registry value.
    int TransferFile(int32_t kind);
    int TransferDocumentSettings(ChunkStream* stream);
    int ReadConfigFromRegistry();
    int WriteConfigToRegistry();

    // A document body's compression: writing deflates inner into outer, reading inflates
    // outer's current chunk into inner, by outer's compression kind (-1 for a kind that is
    // neither).
    static int CompressStream(ChunkStream* inner, ChunkStream* outer);
    // A document's marker chunk sets its stream's compression kind; both answer 0.
    static int SetCompressionDeflate(ChunkStream* stream);
    static int SetCompressionGzip(ChunkStream* stream);

    int32_t word = 1;

private:
    PreferenceGroup* groups_[11] = {};
};
