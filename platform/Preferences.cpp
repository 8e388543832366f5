/*
 * Holds the preference groups and moves them between memory and storage. A save or load runs from
 * TransferFile through TransferForm, which handles the outer 'FORM' chunk, to TransferBody, which
 * walks the tagged chunks and hands each to its group. The transfer functions serve both
 * directions, with the stream's IsWriting choosing, so the order of fields in them is the stored
 * format. They answer 0 for success, and the first error stops the remaining steps. Document
 * settings and body compression have entry points of their own.
 */
#include "platform/Preferences.h"

#include <cstring>

#include "platform/ChunkStream.h"
#include "platform/File.h"
#include "platform/PreferenceFields.h"
#include "platform/StreamCompression.h"
#include "platform/WindowPlacement.h"
#include "win32/windows.h"

using namespace preference_fields;

// Group n has to sit in slot n - 1: the typed accessors cast a slot without checking, so a group
// moved elsewhere would be read as the wrong type. Loading a form does not reset the groups again,
// so one whose chunk is absent keeps the values it had.
Preferences::Preferences()
{
    groups_[0] = new EditorPreferences;
    groups_[1] = new NavigationPreferences;
    groups_[2] = new RenderingPreferences;
    groups_[3] = new DefaultPreferences;
    groups_[4] = new UnitPreferences;
    groups_[5] = new WindowPreferences;
    groups_[6] = new ModelPreferences;
    groups_[7] = new ExportPreferences;
    groups_[8] = new PreferenceGroup9;
    groups_[9] = new ConfigPreferences;
    groups_[10] = new PreferenceGroup11;
    for (PreferenceGroup* g : groups_)
        g->Reset();
}

Preferences::~Preferences()
{
    for (PreferenceGroup*& g : groups_) {
        g->Destroy();
        g = nullptr;
    }
}

PreferenceGroup* Preferences::GetGroup(int number) const
{
    int16_t n = int16_t(number);
    return n >= 1 && n <= 11 ? groups_[n - 1] : nullptr;
}

EditorPreferences* Preferences::Editor() const
{
    return static_cast<EditorPreferences*>(groups_[0]);
}
NavigationPreferences* Preferences::Navigation() const
{
    return static_cast<NavigationPreferences*>(groups_[1]);
}
RenderingPreferences* Preferences::Rendering() const
{
    return static_cast<RenderingPreferences*>(groups_[2]);
}
DefaultPreferences* Preferences::Defaults() const
{
    return static_cast<DefaultPreferences*>(groups_[3]);
}
UnitPreferences* Preferences::Units() const { return static_cast<UnitPreferences*>(groups_[4]); }
WindowPreferences* Preferences::Windows() const
{
    return static_cast<WindowPreferences*>(groups_[5]);
}
ModelPreferences* Preferences::Model() const { return static_cast<ModelPreferences*>(groups_[6]); }
ExportPreferences* Preferences::Export() const
{
    return static_cast<ExportPreferences*>(groups_[7]);
}
ConfigPreferences* Preferences::Config() const
{
    return static_cast<ConfigPreferences*>(groups_[9]);
}
PreferenceGroup11* Preferences::PageLayout() const
{
    return static_cast<PreferenceGroup11*>(groups_[10]);
}

namespace {

struct FormChunk {
    int32_t tag;
    int group; // 0 for the version
};

// Writing follows this order; reading takes the chunks in any order and uses the table only to
// find the group for a tag. The version leads so that it is known before the groups are read.
// Groups 9 and 11 have no tag here, so the form does not carry them.
constexpr FormChunk kFormOrder[] = {
    {MakeTag("VERS"), 0},
    {MakeTag("PRND"), 3},
    {MakeTag("PNAV"), 2},
    {MakeTag("PDEF"), 4},
    {MakeTag("PEDT"), 1},
    {MakeTag("PUNT"), 5},
    {MakeTag("TRNS"), 8},
    {MakeTag("PMOD"), 7},
    {MakeTag("PWIN"), 6},
    {MakeTag("CNFG"), 10},
};

} // namespace

// Writing emits the type word and then a chunk per table row. Reading loops until NextChunk
// answers 0 or something fails; a type word other than 'KPRF' answers 0 and leaves the groups
// untouched.
int Preferences::TransferBody(ChunkStream* s)
{
    int32_t type = MakeTag("KPRF");
    if (s->IsWriting() == 1) {
        int r = TransferInt32(s, &type);
        for (const FormChunk& c : kFormOrder) {
            if (r != 0)
                break;
            // The switch is kept in the registry when the form goes to a disk file.
            if (c.group == 10 && s->GetKind() == 2)
                continue;
            r = s->BeginChunk(c.tag);
            if (r != 0)
                break;
            r = c.group == 0 ? TransferVersion1(s) : GetGroup(c.group)->Transfer(s);
            // Runs after a failed transfer too, so an opened chunk is closed before the loop stops
            // on r.
            s->EndChunk();
        }
        return r;
    }
    int r = TransferInt32(s, &type);
    if (r != 0 || type != MakeTag("KPRF"))
        return 0;
    // Cleared first, so that a version left from earlier use of the stream is not taken for this
    // form's.
    s->SetVersion(0);
    int32_t tag = 0;
    while (r == 0 && (tag = s->NextChunk()) != 0) {
        if (tag == MakeTag("VERS")) {
            r = TransferVersion1(s);
            int32_t v = s->GetVersion();
            // Only versions with a top byte of 1 are accepted: 0x01020000 passes, 0x02000000 ends
            // the load.
            if (r == 0 && (v < 0x01000000 || v > 0x01FFFFFF))
                r = 1;
        } else {
            bool taken = false;
            for (const FormChunk& c : kFormOrder)
                if (c.tag == tag && c.group != 0) {
                    PreferenceGroup* group = GetGroup(c.group);
                    r = group->Transfer(s);
                    taken = true;
                    // Each group is written whole in its chunk: one whose record ends before
                    // the chunk had a count or a length damaged, and the rest would be lost.
                    if (r == 0 && s->ChunkBytesLeft() > 0 && !group->LastReadStoppedEarly())
                        r = kStreamBadChunk;
                }
            if (!taken)
                NoteUnknownRecord(MakeTag("PREF"), tag);
        }
        // The chunk is closed after a failure as well; its own error counts only when nothing
        // failed before, which keeps the first cause.
        if (s->EndChunkChecked() != 0 && r == 0)
            r = kStreamBadChunk;
    }
    // A damaged chunk header ends the form as a failure, not as its end.
    if (r == 0 && s->GetChunkError() != 0) {
        s->ClearChunkError();
        r = kStreamBadChunk;
    }
    return r;
}

// When reading, an empty stream answers 0 with nothing changed, a damaged header is cleared from
// the stream and answered as kStreamBadChunk, and a leading chunk other than 'FORM' is noted,
// skipped and answered as 0.
int Preferences::TransferForm(ChunkStream* s)
{
    if (s->IsWriting() == 1) {
        int r = s->BeginChunk(MakeTag("FORM"));
        if (r != 0)
            return r;
        r = TransferBody(s);
        s->EndChunk();
        return r;
    }
    int32_t tag = s->NextChunk();
    if (tag == 0) {
        if (s->GetChunkError() != 0) {
            s->ClearChunkError();
            return kStreamBadChunk;
        }
        return 0;
    }
    int r = 0;
    if (tag == MakeTag("FORM"))
        r = TransferBody(s);
    else
        NoteUnknownRecord(MakeTag("PREF"), tag);
    s->EndChunk();
    return r;
}

// Works on GridWork in the KELBOR folder. Saving creates the folder when it cannot be entered,
// while loading needs it to exist. Once the base directory is set, the registry step runs whether
// or not the file step succeeded, and its result is not part of the answer.
int Preferences::TransferFile(int32_t kind)
{
    File* file = new File(kind, MakeTag("DAT"), MakeTag("ZLM "), "Preference file (*.INI)|*.INI|",
        "Gridwork Defaults:");
    if (file->SetWindowsDirectory() != 0) {
        file->Destroy();
        return -1;
    }
    int r = 0;
    file->SetName("KELBOR");
    if (kind == kFileSave) {
        if (file->EnterFolder() != 0) {
            r = file->CreateFolder();
            if (r == 0)
                r = file->EnterFolder();
        }
        if (r == 0) {
            // Written beside the old file and renamed over it, so a failed save keeps it.
            file->SetName("GridWork");
            char target[kPathCapacity];
            file->GetFullPath(target);
            // SetName keeps the type's extension, so the temporary differs by its type.
            File* temporary
                = new File(kFileWrite, MakeTag("TMP"), MakeTag("ZLM "), nullptr, nullptr);
            temporary->SetDirectory(file->GetDirectory());
            temporary->SetName("GridWork");
            temporary->SetMode(kFileWrite, nullptr);
            char path[kPathCapacity];
            temporary->GetFullPath(path);
            r = temporary->Open();
            if (r == 0) {
                r = TransferForm(temporary);
                int closed = temporary->Close();
                // Close's result counts before the rename, so a file that could not be finished
                // never replaces the old one.
                if (r == 0)
                    r = closed;
                if (r == 0 && !MoveFileExA(path, target, MOVEFILE_REPLACE_EXISTING))
                    r = -1;
            }
            // After success the rename has already taken the temporary away, so only a failure
            // leaves one to delete.
            if (r != 0)
                DeleteFileA(path);
            temporary->Destroy();
        }
        WriteConfigToRegistry();
    } else {
        r = file->EnterFolder();
        if (r == 0) {
            file->SetName("GridWork");
            r = file->Exists();
        }
        if (r == 0)
            r = file->Open() != 0 ? -1 : 0;
        if (r == 0) {
            r = TransferForm(file);
            file->Close();
        }
        // Comes after the form, so that a switch found in the registry replaces one read from the
        // file.
        ReadConfigFromRegistry();
    }
    file->Destroy();
    return r;
}

namespace {

// The document's scene defaults and colours, carried alike both ways between the version and the
// flags.
int TransferDocumentLook(ChunkStream* s, EditorPreferences* g1, DefaultPreferences* g4)
{
    int r = TransferTriple(s, &g4->to);
    if (r == 0)
        r = TransferTriple(s, &g4->from);
    if (r == 0)
        r = TransferColour(s, &g1->background);
    if (r == 0)
        r = TransferColour(s, &g1->ruler);
    if (r == 0)
        r = TransferColour(s, &g1->grid);
    if (r == 0)
        r = TransferInt16(s, &g4->sides);
    if (r == 0)
        r = TransferInt16(s, &g4->levels);
    return r;
}

} // namespace

// Stores a version, the look, two flag words and the palette. With snap and ruler on and mode 1,
// flags is 1 | 4 | 0x20 = 0x25. The second word exists only from version 2, so reading version 1
// leaves value3 and value4 alone.
int Preferences::TransferDocumentSettings(ChunkStream* s)
{
    EditorPreferences* g1 = Editor();
    DefaultPreferences* g4 = Defaults();
    ExportPreferences* g8 = Export();
    if (s->IsWriting() == 1) {
        int16_t version = 2;
        int16_t flags = int16_t(((g1->flags & kSnapToGrid) ? 1 : 0)
            | ((g1->flags & kShowGrid) ? 2 : 0) | ((g1->flags & kShowRuler) ? 4 : 0)
            | ((g1->flags & kShowDepth) ? 8 : 0) | (g1->mode == 1 ? 0x20 : 0));
        int16_t second = int16_t((g8->value3 != 0 ? 1 : 0) | (g8->value4 != 0 ? 2 : 0));
        int r = TransferInt16(s, &version);
        if (r == 0)
            r = TransferDocumentLook(s, g1, g4);
        if (r == 0)
            r = TransferInt16(s, &flags);
        if (r == 0)
            r = TransferInt16(s, &second);
        if (r == 0)
            r = g4->palette.TransferEntries(s);
        return r;
    }
    int16_t version = 2;
    int r = TransferInt16(s, &version);
    if (r == 0 && version <= 2) {
        r = TransferDocumentLook(s, g1, g4);
        int16_t flags = 0, second = 0;
        if (r == 0)
            r = TransferInt16(s, &flags);
        if (r == 0 && version > 1)
            r = TransferInt16(s, &second);
        if (r == 0) {
            // Only the four stored switches are replaced; the other bits of g1->flags keep their
            // values.
            int32_t kept = g1->flags & ~(kSnapToGrid | kShowGrid | kShowRuler | kShowDepth);
            g1->flags = kept | ((flags & 1) ? kSnapToGrid : 0) | ((flags & 2) ? kShowGrid : 0)
                | ((flags & 4) ? kShowRuler : 0) | ((flags & 8) ? kShowDepth : 0);
            // One bit holds two states, so a mode other than 1 comes back as 2.
            g1->mode = (flags & 0x20) ? 1 : 2;
            if (version > 1) {
                g8->value3 = int16_t(second & 1);
                // A set bit leaves 2 here, not 1; writing tests for nonzero, so the value still
                // survives a round trip.
                g8->value4 = int16_t(second & 2);
            }
        }
    }
    if (r == 0)
        r = g4->palette.TransferEntries(s);
    return r;
}

int Preferences::ReadConfigFromRegistry() { return Config()->ReadFromRegistry(); }

int Preferences::WriteConfigToRegistry() { return Config()->WriteToRegistry(); }

int Preferences::CompressStream(ChunkStream* inner, ChunkStream* outer)
{
    const int32_t kind = outer->GetCompression();
    if (kind != kCompressionZlib && kind != kCompressionGzip)
        return -1;
    // Both kinds write the zlib format, so a body written for a 'GZIP' document stays readable.
    if (outer->IsWriting() == 1)
        return DeflateStream(inner, outer);
    return InflateStream(inner, outer);
}

int Preferences::SetCompressionDeflate(ChunkStream* stream)
{
    stream->SetCompression(kCompressionZlib);
    return 0;
}

int Preferences::SetCompressionGzip(ChunkStream* stream)
{
    stream->SetCompression(kCompressionGzip);
    return 0;
}
