#include "model/Document.h"

#include <algorithm>
#include <utility>
#include <climits>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "model/ChunkRead.h"
#include "model/DesignObject.h"
#include "model/DocumentFile.h"
#include "model/Layer.h"
#include "model/ModelObject.h"
#include "model/SlabPool.h"
#include "model/TextureEntry.h"
#include "model/TextureServices.h"
#include "model/TextureTags.h"
#include "model/TraceRecord.h"
#include "model/World.h"
#include "model/WindowLayoutServices.h"
#include "platform/ChunkStream.h"
#include "platform/DynArray.h"
#include "platform/File.h"
#include "platform/K_Offscreen.h"
#include "platform/LightList.h"
#include "platform/PreferenceGroups.h"
#include "platform/Preferences.h"
#include "platform/Services.h"
#include "platform/StreamCompression.h"

int (*DocumentProgressHook)(int32_t position) = nullptr;
void (*DocumentCreditsHook)(K_Offscreen* picture, const char* text, int32_t length) = nullptr;

namespace {

constexpr int32_t kTagOuter = MakeTag("ZLM ");
constexpr int32_t kTagMarker = MakeTag("KMDL");
constexpr int32_t kTagVersion = MakeTag("VERS");
constexpr int32_t kTagCompressed = MakeTag("CMPR");
constexpr int32_t kTagZlib = MakeTag("ZLIB");
constexpr int32_t kTagGzip = MakeTag("GZIP");
constexpr int32_t kTagCompressedData = MakeTag("CMPD");
constexpr int32_t kTagPreferences = MakeTag("PREF");
constexpr int32_t kDocumentTagSettings = MakeTag("CPRF");
constexpr int32_t kTagObserver = MakeTag("KPRF");
constexpr int32_t kTagRoot = MakeTag("ROOT");
constexpr int32_t kDocumentTagTable = MakeTag("TXTB");
constexpr int32_t kTagLayers = MakeTag("LAYR");
constexpr int32_t kTagTrace = MakeTag("TRAC");
constexpr int32_t kTagCredits = MakeTag("CRED");
constexpr int32_t kTagPicture = MakeTag("BMAP");
constexpr int32_t kTagText = MakeTag("TEXT");
constexpr int32_t kTagObject = MakeTag("PRSM");
constexpr int32_t kTagGroup = MakeTag("PGRP");

// The version word that starts a record's chunk, read without taking it; -1 when the chunk is
// too short for one.
int16_t ChunkVersion(ChunkStream* s)
{
    const int32_t at = s->GetPosition();
    int16_t version = -1;
    if (s->TransferValue(&version, kValueInt16) != 0)
        version = -1;
    s->Seek(at);
    return version;
}

constexpr int32_t kVersionPlain = 0x01000000;
constexpr int32_t kVersionCompressed = 0x02000000;

// A plain body built in memory for a disk file: it answers as the file would, so that what goes
// into it is what would have gone straight to the file.
class BodyStream : public ChunkStream {
public:
    explicit BodyStream(int32_t kind) : ChunkStream(kStreamWriting), kind_(kind) {}
    int GetKind() override { return kind_; }

private:
    int32_t kind_;
};

int Chunk(ChunkStream* s, int32_t tag, int (*body)(ChunkStream*, void*), void* context)
{
    int r = s->BeginChunk(tag);
    if (r != 0)
        return r;
    r = body(s, context);
    s->EndChunk();
    return r;
}

int WriteKept(ChunkStream* s, const Document::KeptChunk& kept)
{
    int r = s->BeginChunk(kept.tag);
    if (r != 0)
        return r;
    if (!kept.bytes.empty())
        r = s->TransferBytes(const_cast<uint8_t*>(kept.bytes.data()), int32_t(kept.bytes.size()));
    s->EndChunk();
    return r;
}

// The record as the document holds it, or as it came when it was kept.
int OwnOrKept(
    const Document* d, ChunkStream* s, int32_t tag, int (*body)(ChunkStream*, void*), void* context)
{
    if (const Document::KeptChunk* kept = d->FindKeptChunk(tag))
        return WriteKept(s, *kept);
    return Chunk(s, tag, body, context);
}

// Records that take the place of the document's own when kept; any other kept chunk is written
// after the layers and traces.
bool ReplacesOwnRecord(int32_t tag)
{
    return tag == kTagPreferences || tag == kDocumentTagSettings || tag == kTagObserver;
}

// The last versions of the records this reader takes.
constexpr int32_t kPreferencesVersionLast = 0x01FFFFFF;
constexpr int16_t kSettingsVersionLast = 2;
constexpr int16_t kObserverVersionLast = 1;

// The version word of a preferences form ('FORM', its length, 'KPRF', then 'VERS' with its
// word), read without taking it; -1 when the chunk does not start so.
int32_t PreferencesFormVersion(ChunkStream* s)
{
    const int32_t at = s->GetPosition();
    int32_t words[6] = {};
    int r = 0;
    for (int32_t& w : words)
        if (r == 0)
            r = s->TransferValue(&w, kValueInt32);
    s->Seek(at);
    if (r != 0 || words[0] != MakeTag("FORM") || words[2] != MakeTag("KPRF")
        || words[3] != kTagVersion || words[4] != 4)
        return -1;
    return words[5];
}

// Tags that stand only inside another chunk: met in the document's own sequence, a length
// around them was damaged.
bool IsInnerTag(int32_t tag)
{
    using namespace texture_tags;
    for (int32_t inner :
        {kTagEntry, kTagIndex, kTagName, kTagReference, kTagPixels, kTagSettings, kTagDrop,
            kTagObject, kTagGroup, MakeTag("CONN"), kTagPicture, kTagText, MakeTag("FORM"),
            kTagZlib, kTagGzip, kTagCompressedData, MakeTag("POSN"), MakeTag("FILE")})
        if (tag == inner)
            return true;
    return false;
}

} // namespace

const Document::KeptChunk* Document::FindKeptChunk(int32_t tag) const
{
    for (const KeptChunk& kept : keptChunks)
        if (kept.tag == tag)
            return &kept;
    return nullptr;
}

int Document::KeepChunk(ChunkStream* s, int32_t tag)
{
    KeptChunk kept{tag, {}};
    if (!KeepChunkBytes(s, &kept.bytes))
        return kResultIncomplete;
    keptChunks.push_back(std::move(kept));
    return 0;
}

namespace {

// A tag as its four characters, each one that cannot be shown as '?'.
std::string TagText(int32_t tag)
{
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = char(uint32_t(tag) >> shift & 0xFF);
        text += c >= 0x20 && c <= 0x7E ? c : '?';
    }
    return text;
}

// "a surface", "2 surfaces": the records of a tag as the note names them.
std::string RecordWords(int32_t record, int32_t n)
{
    static const struct {
        int32_t tag;
        const char* one;
        const char* many;
    } kWords[] = {
        {MakeTag("ROOT"), "the model", "the model"},
        {MakeTag("PGRP"), "a group", "groups"},
        {MakeTag("PRSM"), "an object", "objects"},
        {MakeTag("SURF"), "a surface", "surfaces"},
        {MakeTag("FEAT"), "a surface feature", "surface features"},
        {MakeTag("PLTX"), "an object's textures", "objects' textures"},
        {MakeTag("SUTX"), "a surface's textures", "surfaces' textures"},
        {MakeTag("SFTX"), "a surface feature's texture", "surface features' textures"},
        {MakeTag("TXTE"), "a texture", "textures"},
        {MakeTag("CRED"), "the credits", "the credits"},
        {MakeTag("TRAC"), "a trace", "traces"},
        {MakeTag("PREF"), "the preferences", "the preferences"},
        {MakeTag("CMPR"), "the compressed body", "the compressed body"},
        {kPictureRecord, "a picture", "pictures"},
    };
    for (const auto& w : kWords)
        if (w.tag == record) {
            if (n == 1 || std::strncmp(w.one, "the ", 4) == 0)
                return w.one;
            return std::to_string(n) + " " + w.many;
        }
    return n == 1 ? "a " + TagText(record) + " record"
                  : std::to_string(n) + " " + TagText(record) + " records";
}

} // namespace

std::string Document::LeftOutNote(const char* name) const
{
    if (!world || !world->leftOut.Any())
        return std::string();
    const World::LeftOut& out = world->leftOut;
    auto count = [](int32_t n, const char* one, const char* many) {
        return std::to_string(n) + " " + (n == 1 ? one : many);
    };
    // "a", "a and b", "a, b and c".
    std::vector<std::string> items;
    if (out.objects > 0)
        items.push_back(count(out.objects, "object", "objects"));
    if (out.surfaces > 0)
        items.push_back(count(out.surfaces, "surface", "surfaces"));
    if (out.features > 0)
        items.push_back(count(out.features, "surface feature", "surface features"));
    if (out.links > 0)
        items.push_back(count(out.links, "link between surfaces", "links between surfaces"));
    if (out.traces > 0)
        items.push_back(count(out.traces, "trace", "traces"));
    if (out.textures > 0)
        items.push_back(count(out.textures, "texture", "textures"));
    std::string text = "\"" + std::string(name ? name : "") + "\" is damaged.";
    if (!items.empty()) {
        std::string list;
        for (size_t i = 0; i < items.size(); ++i)
            list += (i == 0 ? "" : i + 1 == items.size() ? " and " : ", ") + items[i];
        const bool one = items.size() == 1
            && out.objects + out.surfaces + out.features + out.links + out.traces + out.textures
                == 1;
        text += " " + list
            + (one ? " could not be read and was left out."
                   : " could not be read and were left out.");
    }
    if (out.layers > 0)
        text += " " + count(out.layers, "object", "objects")
            + " named a layer the file does not have" + (out.layers == 1 ? " and was" : " and were")
            + " put in the current layer.";
    if (out.cutNames > 0)
        text += " " + count(out.cutNames, "name", "names")
            + (out.cutNames == 1 ? " held a zero byte and was" : " held zero bytes and were")
            + " cut short at it.";
    if (out.renamedTextures > 0)
        text += " " + count(out.renamedTextures, "texture", "textures")
            + (out.renamedTextures == 1
                    ? " had the name of another and was given a name of its own."
                    : " had the names of others and were given names of their own.");
    if (!out.records.empty()) {
        int32_t parts = 0;
        std::string list;
        for (size_t i = 0; i < out.records.size(); ++i) {
            const World::LeftOut::Record& r = out.records[i];
            parts += r.count;
            list += (i == 0 ? "" : i + 1 == out.records.size() ? " and " : ", ")
                + TagText(r.tag) + " in " + RecordWords(r.record, r.count);
        }
        text += " " + count(parts, "part", "parts")
            + (parts == 1 ? " of a record that this editor does not take was"
                          : " of records that this editor does not take were")
            + " left out: " + list + ".";
    }
    return text + " Save the level under a new name to keep the file as it is.";
}

// Documents.

ViewEntry* (*NewWindowControllerHook)(Document* document, int32_t kind) = nullptr;

namespace {

bool Lends(const Document* document, const ViewEntry* child)
{
    return WindowLayout().LendsWindow(document, child);
}

} // namespace

void Document::DestroyChildren()
{
    WindowLayout().GiveBackBorrowedWindows(this, nullptr);
    std::vector<ViewEntry*> gone;
    gone.swap(children);
    current = nullptr;
    for (ViewEntry* child : gone)
        delete child;
}

Document::~Document()
{
    // The windows go before the model they show.
    DestroyChildren();
    DestroyObserver();
    if (world) {
        world->Release(); // frees the world with its model
        world = nullptr;
    }
    textures.DeleteAll(1);
    textures.DeleteAll(0);
    if (preferences)
        preferences->Destroy();
}

World* Document::NewWorld() { return new World(); }

ObserverPlacement* Document::NewObserver()
{
    return NewObserverHook ? NewObserverHook() : new ObserverPlacement();
}

void Document::DestroyObserver()
{
    if (observer)
        observer->Destroy();
    observer = nullptr;
}

ViewEntry* Document::NewWindowController(int32_t kind)
{
    return NewWindowControllerHook ? NewWindowControllerHook(this, kind) : nullptr;
}

namespace {

// The user's preferences file over the defaults. A missing or damaged file gives the defaults
// (with the registry's value) and stays on disk as it was.
Preferences* UserPreferences()
{
    auto* loaded = new Preferences();
    if (loaded->TransferFile(kFileOpen) == 0)
        return loaded;
    loaded->Destroy();
    auto* defaults = new Preferences();
    defaults->ReadConfigFromRegistry();
    return defaults;
}

} // namespace

int Document::Init()
{
    dirty = 0;
    preferences = UserPreferences();
    world = NewWorld();
    if (!world || world->Attach(this) != 0)
        return kResultFailed;
    observer = NewObserver();
    if (!observer || observer->Init(world) != 0)
        return kResultFailed;
    observer->notifyTarget = this;
    textures.owner = this;
    ApplyPreferences(preferences, 1);
    HandleEvent(kEventDone, kDocumentNew);
    return 0;
}

namespace {

constexpr double kInch = 0.0254;

bool UsableScale(double metres) { return std::isfinite(metres) && metres > 0; }

void ClearLights(ModelObject* root)
{
    // The list goes with its lights.
    if (root->lights)
        root->lights->DeleteAll();
    root->lights = nullptr;
}

} // namespace

void Document::HandleEvent(int32_t kind, int32_t event, void* sender, int32_t value)
{
    ModelObject* root = world ? world->root : nullptr;
    if (kind == kEventDone && event == kDocumentRead && root && !root->GetUnit()) {
        // Documents from before units were stored are in inches.
        ModelUnit inch;
        inch.SetScale(kInch);
        root->RescaleToUnit(&inch);
    }
    if (kind == kEventDone && event == kDocumentNew) {
        if (root && preferences) {
            root->ClearUnit();
            ModelUnit unit;
            const double metres = preferences->Units()->metresPerUnit;
            unit.SetScale(UsableScale(metres) ? metres : kInch);
            root->RescaleToUnit(&unit);
        }
        const FixedPoint3 level{};
        PlaceObserver(preferences ? preferences->Defaults()->origin : FixedPoint3{}, level);
        if (observer)
            observer->SetRecording(0, 1);
        if (preferences)
            SetLens(preferences->Navigation()->lens[0], preferences->Navigation()->lens[1]);
        if (root) {
            ClearLights(root);
            LightList* model = preferences ? preferences->Model()->lights : nullptr;
            if (model) {
                if (!root->lights)
                    root->lights = LightList::Create();
                if (root->lights)
                    model->CopyTo(root->lights);
            }
            root->RelightTree();
        }
    }
    if (kind == kEventRemove && event == kDocumentRead && root) {
        ClearLights(root);
        root->ClearUnit();
    }
    // The model read (or what of it was read) holds the observer anew.
    if (kind == kEventDone && (event == kDocumentRead || event == kDocumentNew) && observer)
        observer->Relocate();
    // A child may close another on its way (a view that takes back a lent window closes the
    // editor in it): only those still here hear the event.
    for (ViewEntry* child : std::vector<ViewEntry*>(children))
        if (std::find(children.begin(), children.end(), child) != children.end())
            child->HandleEvent(kind, event, sender, value);
}

void Document::ApplyPreferences(Preferences* from, int32_t force)
{
    if (!from)
        return;
    NavigationPreferences* navigation = from->Navigation();
    if ((navigation->change != -1 || force)
        && (!observer || navigation->lens[0] != observer->GetLens()
            || navigation->lens[1] != observer->GetFilm()))
        SetLens(navigation->lens[0], navigation->lens[1]);
    UnitPreferences* units = from->Units();
    ModelObject* root = world ? world->root : nullptr;
    if ((units->change != -1 || force) && root && UsableScale(units->metresPerUnit)) {
        ModelUnit* old = root->unit;
        if (!old || old->GetScale() != units->metresPerUnit) {
            ModelUnit fresh;
            fresh.SetScale(units->metresPerUnit);
            int r = 0;
            // The views and the observer follow the model into the new unit.
            if (old && UsableScale(old->GetScale()))
                r = ScaleModel(DoubleToFixed(old->GetScale() / units->metresPerUnit));
            if (r == 0) {
                root->RescaleToUnit(&fresh);
            } else if (r == 1) {
                // The model keeps its unit: the one asked for would have put the model outside
                // the world or shrunk it to nothing.
                AlertBox("The model cannot be changed to this unit: at the new size it would "
                         "not fit in the world, or would be too small to edit.");
            }
        }
    }
    for (ViewEntry* child : std::vector<ViewEntry*>(children))
        child->ApplyPreferences(from, force);
}

int Document::ScaleModel(Fixed factor)
{
    for (ViewEntry* child : children)
        if (int r = child->ScaleView(factor); r != 0)
            return r;
    if (!observer)
        return 0;
    FixedPoint3 at = observer->position;
    at.x = FixMul(at.x, factor);
    at.y = FixMul(at.y, factor);
    at.z = FixMul(at.z, factor);
    PlaceObserverEverywhere(at, observer->orientation);
    return 0;
}

namespace {

bool IsGallery(int32_t kind) { return kind == kWalkWindowKind || kind == kGalleryPanelKind; }
// The kinds of window a document makes itself: the galleries, the design window and the surface,
// tumble and lighting editors (those only once the program can make them).
bool IsChildWindowKind(int32_t kind)
{
    return IsGallery(kind) || kind == kDesignViewKind || kind == kSurfaceEditorKind
        || kind == kTumbleEditorKind || kind == kLightingWindowKind;
}

} // namespace

ViewEntry* Document::CreateChildWindow(const int32_t rect[4], int32_t kind)
{
    if (!IsChildWindowKind(kind))
        return nullptr;
    if (ViewEntry* there = FindChildWindow(kind)) {
        there->BringToFront();
        if (observer)
            there->PlaceObserver(observer->position, observer->orientation);
        return there;
    }
    ViewEntry* child = NewWindowController(kind);
    if (!child)
        return nullptr;
    // A controller that got no window could never be shown, activated or closed: it is not kept.
    if (!child->GetWindow()) {
        delete child;
        return nullptr;
    }
    child->kind = kind;
    child->state = 3;
    child->SetTitle(title.c_str());
    if (observer)
        child->PlaceObserver(observer->position, observer->orientation);
    if (rect)
        child->PlaceWindow(rect[0], rect[1], rect[2], rect[3]);
    children.push_back(child);
    child->HandleEvent(kEventDone, kDocumentNew);
    if (void* window = child->GetWindow()) {
        if (host)
            host->ChildWindowNotify(window, kWindowActivated);
        else
            WindowNotify(window, kWindowActivated);
        if (kind != kGalleryPanelKind)
            child->ShowWindow();
    }
    return child;
}

int32_t Document::WindowNotify(void* window, int32_t code)
{
    // A windoid going away takes along only the panes that are its own.
    if (code == kWindowClosing && window)
        for (ViewEntry* child : std::vector<ViewEntry*>(children))
            if (child->GetWindow() != window)
                child->OtherWindowClosing(window);
    // A lent window going away is first given back: what closes is then its lender's own view.
    if (code == kWindowClosing && window
        && std::any_of(children.begin(), children.end(), [&](const ViewEntry* child) {
               return child->GetWindow() == window && Lends(this, child);
           }))
        WindowLayout().GiveBackBorrowedWindows(this, window);
    auto it = children.begin();
    while (it != children.end()
        && (!window || (*it)->GetWindow() != window || Lends(this, *it)))
        ++it;
    if (it == children.end())
        return kNoViewKind;
    ViewEntry* child = *it;
    if (!IsChildWindowKind(child->kind))
        return -1;
    if (code == kWindowActivated || code == kWindowDeactivated)
        child->WindowActivated(code == kWindowActivated ? 1 : 0);
    if (code == kWindowActivated || code == kWindowHiding) {
        if (current != child) {
            child->state = current && current->kind == child->kind ? 1 : 7;
            current = child;
        }
    } else if (code == kWindowClosing) {
        // The design window is the document's own: closing it as the last one closes the
        // document. A gallery or walk window closed last leaves the document in front.
        const bool last = children.size() == 1 && child->kind == kDesignViewKind;
        // The last window's place is kept while it still stands, for a save that follows; a
        // moved window alone is no change.
        if (last && preferences) {
            WindowLayout().StoreWindowLayout(this, preferences);
        }
        children.erase(it);
        if (current == child)
            current = nullptr;
        child->ForgetWindow();
        delete child;
        if (last && host)
            host->ChildWindowNotify(nullptr, kLastChildWindowClosed);
        return children.empty() ? kNoViewKind : (current ? current->kind : kNoViewKind);
    }
    return child->kind;
}

void Document::SetTitle(const char* text)
{
    title = text ? text : "";
    for (ViewEntry* child : children)
        child->SetTitle(title.c_str());
}

int Document::SetChildWindowMode(ViewEntry* child, int32_t floating)
{
    floatingMode = floating;
    if (!child || std::find(children.begin(), children.end(), child) == children.end())
        return -1;
    return child->ReplaceWindow(floating, windowRect, &wasMaximised);
}

ViewEntry* Document::FindChildWindow(int32_t kind) const
{
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if ((*it)->kind == kind)
            return *it;
    return nullptr;
}

void Document::PlaceObserver(const FixedPoint3& position, const FixedPoint3& orientation)
{
    if (observer)
        observer->PlaceAt(
            position.x, position.y, position.z, orientation.x, orientation.y, orientation.z);
}

void Document::GetObserverPlacement(FixedPoint3* position, FixedPoint3* orientation) const
{
    if (observer)
        observer->GetPlacement(position, orientation);
    else
        *position = *orientation = FixedPoint3{};
}

void Document::PlaceObserverEverywhere(const FixedPoint3& position, const FixedPoint3& orientation)
{
    PlaceObserver(position, orientation);
    for (ViewEntry* child : children)
        if (IsGallery(child->kind))
            child->PlaceObserver(position, orientation);
}

void Document::SetLens(int16_t lens, int16_t film)
{
    if (observer)
        observer->SetLensPair(lens, film);
}

void Document::PlayPath()
{
    if (!observer)
        return;
    observer->SetRecording(0, 0);
    if (observer->GoToPoint(0) != 0)
        return;
    HandleEvent(kEventRedraw, kDocumentRedraw);
    observer->PlayPath();
}

void Document::SetPathRecording(int32_t on)
{
    if (observer)
        observer->SetRecording(on ? 1 : 0, on ? 1 : 0);
}

int Document::AddTextures()
{
    if (textures.GetCount() > kMaxTextures - 1) {
        char text[200];
        std::snprintf(text, sizeof text,
            "You already have %d textures loaded.  This is the maximum allowed.  Please remove "
            "some textures before trying to add more textures.",
            int(kMaxTextures));
        AlertBox(text);
        return 0;
    }
    std::vector<std::string> paths;
    if (Textures().ChooseTextureFiles(&paths) != 0)
        return 0;
    std::vector<const char*> list;
    for (const std::string& p : paths)
        list.push_back(p.c_str());
    AddTextureFiles(&textures, list);
    return 1;
}

bool Document::IsEmpty() const { return world && world->root && world->root->members == nullptr; }

namespace {

int32_t CountUnder(const ModelObject* o)
{
    int32_t n = 1;
    if (o->members)
        for (int32_t i = 0; i < o->members->GetCount(); ++i)
            n += CountUnder(*static_cast<ModelObject**>(o->members->ItemPtr(i)));
    return n;
}

} // namespace

int32_t Document::CountObjects() const
{
    return world && world->root ? CountUnder(world->root) : 0;
}

namespace {

// The world whose document is being read, which takes the notes of its records' readers.
World* g_notedWorld = nullptr;
void NoteInWorld(int32_t record, int32_t tag)
{
    if (g_notedWorld != nullptr)
        g_notedWorld->leftOut.NoteRecord(record, tag);
}

} // namespace

void NoteNameCutShort()
{
    if (g_notedWorld != nullptr)
        g_notedWorld->leftOut.cutNames++;
}

int Document::Transfer(ChunkStream* s)
{
    if (s->IsWriting() == 1)
        return Chunk(
            s, kTagOuter,
            [](ChunkStream* st, void* d) { return static_cast<Document*>(d)->TransferBody(st); },
            this);
    const int32_t start = s->GetPosition();
    const int32_t tag = s->NextChunk();
    if (tag == 0 && s->GetChunkError() != 0) {
        // A document's own tag whose length runs past the file: a cut or damaged document.
        int32_t first = 0;
        s->ClearChunkError();
        s->Seek(start);
        if (s->TransferValue(&first, kValueInt32) == 0 && first == kTagOuter) {
            notDocument = false;
            return kResultIncomplete;
        }
    }
    notDocument = tag != kTagOuter;
    if (tag != kTagOuter) {
        if (tag != 0)
            s->EndChunk();
        AlertBox("This is not a Gridwork file.");
        return -1;
    }
    // The outer chunk holds the whole file: bytes after it mean its length is wrong.
    const int64_t outerEnd
        = int64_t(s->GetPosition()) + s->GetChunkLength() + (s->GetChunkLength() & 1);
    HandleEvent(kEventRemove, kDocumentRead);
    keptChunks.clear();
    if (world)
        world->leftOut = World::LeftOut();
    // The records' readers name here what they pass over, for the note.
    World* const outerWorld = std::exchange(g_notedWorld, world);
    void (*const outerHook)(int32_t, int32_t)
        = std::exchange(UnknownRecordHook, world ? NoteInWorld : nullptr);
    int r = TransferBody(s);
    UnknownRecordHook = outerHook;
    g_notedWorld = outerWorld;
    int32_t size = 0;
    if (r == 0 && s->GetSize(&size) == 0 && size > outerEnd)
        r = kResultIncomplete;
    HandleEvent(kEventDone, r == 0 ? kDocumentRead : kDocumentNew);
    s->EndChunk();
    return r;
}

int Document::TransferBody(ChunkStream* s)
{
    const int16_t saveType = preferences ? preferences->Export()->GetSaveFileType() : 0;
    TextureIO::SetEmbedFlag(saveType);
    TextureIO::BeginTransfer(s, &textures);
    int r = 0;
    if (s->IsWriting() == 1) {
        int32_t marker = kTagMarker;
        r = s->TransferValue(&marker, kValueInt32);
        const int32_t kind = s->GetCompression();
        if (r == 0 && (r = s->BeginChunk(kTagVersion)) == 0) {
            r = kind != 0 ? TransferVersion2(s) : TransferVersion1(s);
            s->EndChunk();
        }
        ChunkStream* memory = nullptr;
        ChunkStream* body = s;
        // The body is built in memory, since a disk file takes it far quicker in one block
        // than in the many small writes and length patches of its chunks; a save's own file
        // gathers its blocks and patches itself, and takes a plain body directly.
        if (r == 0 && (kind != 0 || !IsSaveFile(s))) {
            memory = kind != 0 ? new ChunkStream(kStreamWriting) : new BodyStream(s->GetKind());
            body = memory;
            memory->SetCompression(kind);
            // Room for a little more than last time, taken before anything is written; a
            // refusal only means the buffer grows as it goes.
            const int64_t room = std::min<int64_t>(
                int64_t(lastBodyBytes) + lastBodyBytes / 8, int64_t(INT32_MAX) / 2);
            if (room > 0 && memory->SetSize(int32_t(room)) == 0)
                memory->SetSize(0);
        }
        if (r == 0 && kind != 0) {
            r = s->BeginChunk(kTagCompressed);
            if (r == 0 && (r = s->BeginChunk(kind == kCompressionGzip ? kTagGzip : kTagZlib)) == 0)
                s->EndChunk();
            if (r == 0)
                r = s->BeginChunk(kTagCompressedData);
        }
        const int32_t bodyStart = body->GetPosition();
        if (r == 0) {
            WriteLeadingChunks(body);
            StoreWindowLayout(preferences);
            WindowLayout().StoreWindowLayout(this, preferences);
            r = OwnOrKept(
                this, body, kTagPreferences,
                [](ChunkStream* st, void* d) {
                    return static_cast<Preferences*>(d)->TransferForm(st);
                },
                preferences);
            if (r == 0)
                r = OwnOrKept(
                    this, body, kDocumentTagSettings,
                    [](ChunkStream* st, void* d) {
                        return static_cast<Preferences*>(d)->TransferDocumentSettings(st);
                    },
                    preferences);
            if (r == 0)
                r = OwnOrKept(
                    this, body, kTagObserver,
                    [](ChunkStream* st, void* d) {
                        return d ? static_cast<ObserverPlacement*>(d)->Serialize(st) : 0;
                    },
                    observer);
            if (r == 0)
                WriteModelChunks(body);
            for (const KeptChunk& kept : keptChunks)
                if (r == 0 && !ReplacesOwnRecord(kept.tag))
                    r = WriteKept(body, kept);
            if (r == 0)
                r = Chunk(
                    body, kTagRoot,
                    [](ChunkStream* st, void* d) {
                        return static_cast<ModelObject*>(d)->TransferRoot(st);
                    },
                    world->root);
        }
        // A body written directly measures itself too: a compressed save after it takes its
        // room at once.
        if (r == 0 && !memory && body->GetPosition() > bodyStart)
            lastBodyBytes = body->GetPosition() - bodyStart;
        if (memory) {
            if (r == 0) {
                int32_t built = 0;
                memory->GetSize(&built);
                lastBodyBytes = built;
            }
            if (r == 0 && kind != 0) {
                r = Preferences::CompressStream(memory, s);
                s->EndChunk(); // CMPD
                s->EndChunk(); // CMPR
            } else if (r == 0) {
                int32_t size = 0;
                memory->GetSize(&size);
                if (size > 0)
                    r = s->TransferBytes(memory->GetBuffer()->ItemPtr(0), size);
            }
            memory->Destroy();
        }
        // A texture the user added stays with the document even while nothing uses it yet:
        // it is numbered after the used ones, so the table holds it too.
        for (int32_t i = 0; r == 0 && i < textures.GetCount(); ++i)
            TextureIO::IndexForEntry(textures.Get(i));
        if (r == 0)
            r = TextureIO::TransferTableChunk(s);
    } else {
        // An outer chunk too short for the marker is damage, never an empty document.
        int32_t marker = 0;
        if (s->TransferValue(&marker, kValueInt32) != 0)
            r = kResultIncomplete;
        else if (marker == kTagMarker) {
            s->SetVersion(0);
            rootsRead = 0;
            r = ReadChunks(s, true);
            // Every document is written with its model: none, or a second, means a length that
            // swallowed it or chunks that are not the document's.
            if (r == 0 && rootsRead != 1)
                r = kResultIncomplete;
            // A texture the model names by a number no entry of the table has is left out:
            // its users lose it, and the reader is told.
            if (r == 0 && world) {
                world->leftOut.textures += TextureIO::DropUnfilledPlaceholders();
                world->leftOut.renamedTextures += TextureIO::TakeRenamedEntries();
            }
        }
    }
    TextureIO::EndTransfer(s);
    TextureIO::SetEmbedFlag(saveType);
    return r;
}

namespace {
// While the unpacked body of a compressed document is read, its positions are mapped back onto
// the packed bytes in the file, so the progress bar measures against the file's size.
struct PackedProgress {
    int32_t start = 0;
    int64_t packed = 0;
    int64_t unpacked = 0;
    int (*outer)(int32_t) = nullptr;
};
PackedProgress g_packedProgress;
int ReportPackedProgress(int32_t position)
{
    const PackedProgress& p = g_packedProgress;
    const int64_t at = p.unpacked > 0 ? p.start + int64_t(position) * p.packed / p.unpacked : p.start;
    return p.outer ? p.outer(int32_t(at)) : 0;
}
} // namespace

int Document::ReadChunks(ChunkStream* s, bool preferencesUnread)
{
    int r = 0;
    bool damaged = false;
    while (r == 0) {
        const int32_t tag = NextBodyChunk(s, &damaged);
        if (tag == 0)
            break;
        switch (tag) {
        case kTagVersion: {
            // Either version routine reads the word into the stream's version.
            r = TransferVersion2(s);
            if (r == 0) {
                const int32_t version = s->GetVersion();
                if (version < kVersionPlain || version > kVersionCompressed)
                    r = 1;
                else if (ChunkRunsOn(s))
                    r = kResultIncomplete;
            }
            break;
        }
        case kTagCompressed: {
            // Written with its method and data always: an empty one had its length damaged,
            // and its data would be read as chunks of their own.
            if (BodyBytesLeft(s) <= 0) {
                r = kResultIncomplete;
                break;
            }
            bool inner = false;
            while (r == 0) {
                const int32_t sub = NextBodyChunk(s, &inner);
                if (sub == 0)
                    break;
                if (sub == kTagZlib)
                    Preferences::SetCompressionDeflate(s);
                else if (sub == kTagGzip)
                    Preferences::SetCompressionGzip(s);
                else if (sub == kTagCompressedData) {
                    auto* memory = new ChunkStream(kStreamWriting);
                    const int32_t start = s->GetPosition();
                    r = Preferences::CompressStream(memory, s);
                    if (r == 0) {
                        const PackedProgress saved = g_packedProgress;
                        int (*hook)(int32_t) = DocumentProgressHook;
                        int32_t unpacked = 0;
                        memory->GetSize(&unpacked);
                        if (unpacked > 0)
                            slabpool::Prepare(
                                size_t(unpacked) * slabpool::kRecordBytesPerDocumentByte,
                                size_t(unpacked) * slabpool::kHeapBytesPerDocumentByte);
                        if (hook) {
                            g_packedProgress = {start, s->GetPosition() - start, unpacked, hook};
                            DocumentProgressHook = ReportPackedProgress;
                        }
                        // The body is never written empty: an empty one lost everything.
                        r = unpacked > 0 ? ReadChunks(memory, preferencesUnread)
                                         : kResultIncomplete;
                        DocumentProgressHook = hook;
                        g_packedProgress = saved;
                    }
                    memory->Destroy();
                } else {
                    NoteUnknownRecord(kTagCompressed, sub);
                    s->EndChunk();
                    break;
                }
                EndBodyChunk(s, &inner);
            }
            if (r == 0 && inner)
                r = kResultIncomplete;
            break;
        }
        // A record of a later version is not ours to read: it is kept as it came and written
        // back so. Any other that fails, or whose chunk runs past it or on into the chunks
        // after it, is damage: what it held would be lost.
        case kTagPreferences: {
            const int32_t version = PreferencesFormVersion(s);
            if (version > kPreferencesVersionLast) {
                r = KeepChunk(s, tag);
                break;
            }
            if (version < 0 || preferences->TransferForm(s) != 0 || ChunkRunsOn(s))
                r = kResultIncomplete;
            preferencesUnread = false;
            break;
        }
        case kDocumentTagSettings: {
            const int16_t version = ChunkVersion(s);
            if (version > kSettingsVersionLast) {
                r = KeepChunk(s, tag);
                break;
            }
            // Read even when the preferences came before, to know where the record ends.
            Preferences unused;
            if (version < 1
                || (preferencesUnread ? preferences : &unused)->TransferDocumentSettings(s) != 0
                || ChunkRunsOn(s))
                r = kResultIncomplete;
            break;
        }
        case kTagObserver: {
            const int16_t version = ChunkVersion(s);
            if (version > kObserverVersionLast)
                r = KeepChunk(s, tag);
            else if (observer && (version < 1 || observer->Serialize(s) != 0 || ChunkRunsOn(s)))
                r = kResultIncomplete;
            break;
        }
        case kTagRoot:
            // A root always holds its colours at least: an empty one had its length damaged.
            r = BodyBytesLeft(s) > 0 ? ReadRootBody(s, world) : kResultIncomplete;
            ++rootsRead;
            break;
        case kDocumentTagTable:
            r = TextureIO::StreamTable(s);
            break;
        default:
            r = IsInnerTag(tag) ? kResultIncomplete : ReadExtraChunk(s, tag);
        }
        EndBodyChunk(s, &damaged);
        // The progress window moves with each chunk, and can stop the read.
        if (r == 0 && DocumentProgressHook && DocumentProgressHook(s->GetPosition()) != 0)
            r = kResultStopped;
    }
    // Bytes that make no whole chunk are a cut or damaged file.
    if (r == 0 && damaged)
        r = kResultIncomplete;
    return r;
}

// Design documents.

namespace {

// Whether the trace root holds the object (compared by address alone).
bool TraceRootHolds(const DesignObject* root, const DesignObject* object)
{
    for (int32_t i = 0; root != nullptr && i < root->CountMembers(); i++)
        if (root->GetMember(i) == object)
            return true;
    return false;
}

// The records and the root with its groups; a group never put into the root is its record's.
void DestroyTraces(DesignDocument* d)
{
    for (TraceRecord* record : d->traceRecords) {
        if (!record->attached && record->traceGroup != nullptr)
            record->traceGroup->Destroy();
        record->Destroy();
    }
    d->traceRecords.clear();
    if (d->traceRoot != nullptr)
        d->traceRoot->Destroy();
    d->traceRoot = nullptr;
}

} // namespace

DesignDocument::~DesignDocument()
{
    DestroyChildren();
    DestroyObserver();
    DestroyTraces(this);
    // The objects go before the layers they name.
    if (world) {
        world->Release(); // frees the world with its model
        world = nullptr;
    }
    ClearLayers();
    if (layers)
        layers->Destroy();
    if (creditsPicture)
        creditsPicture->Dispose();
}

World* DesignDocument::NewWorld()
{
    auto* w = new DesignWorld();
    if (!layers)
        layers = DynArray::Create(0, int32_t(sizeof(Layer*)), 4);
    w->layers.layers = layers;
    return w;
}

int DesignDocument::Init()
{
    int r = Document::Init();
    if (r == 0 && LayerCount() == 0 && !AddLayer("Layer 1"))
        r = kResultFailed;
    if (r == 0 && traceRoot == nullptr) {
        traceRoot = static_cast<DesignObject*>(world->NewObject());
        if (traceRoot == nullptr)
            return kResultFailed;
        traceRoot->Init(world);
        traceRoot->MakeRoot();
        UpdateModelBounds(world->root);
    }
    return r;
}

int32_t DesignDocument::LayerCount() const { return layers ? layers->GetCount() : 0; }

Layer* DesignDocument::LayerAt(int32_t i) const
{
    return i >= 0 && i < LayerCount() ? *static_cast<Layer**>(layers->ItemPtr(i)) : nullptr;
}

Layer* DesignDocument::AddLayer(const char* name)
{
    if (!layers)
        layers = DynArray::Create(0, int32_t(sizeof(Layer*)), 4);
    if (!layers)
        return nullptr;
    auto* layer = new Layer();
    layer->SetName(name);
    layer->SetDocument(this);
    layer->SetNumber(uint16_t(LayerCount()));
    if (layers->Append(&layer) < 0) {
        delete layer;
        return nullptr;
    }
    return layer;
}

void DesignDocument::ClearLayers()
{
    for (int32_t i = 0; i < LayerCount(); ++i)
        delete LayerAt(i);
    if (layers)
        layers->SetCount(0);
    if (world)
        static_cast<DesignWorld*>(world)->layers.current = 0;
}

int DesignDocument::WritePicture(File* file, int32_t format)
{
    if (format == 4 || format == 5 || format == 26 || format == 28) {
        for (ViewEntry* child : children)
            if (child && child->kind == kWalkWindowKind)
                return child->Export(file, format);
        return -1;
    }
    // The window in front is the one written: the last one activated may have been hidden since,
    // or given way to another.
    ViewEntry* front = nullptr;
    if (void* window = host ? host->FrontChildWindow() : nullptr)
        for (ViewEntry* child : children)
            if (child && child->GetWindow() == window && !Lends(this, child))
                front = child;
    if (!front)
        front = current;
    return front ? front->Export(file, format) : -1;
}

int DesignDocument::ReadExtraChunk(ChunkStream* s, int32_t tag)
{
    if (tag == kTagLayers) {
        // A count below 0 or more records than the chunk holds, and a chunk longer than its
        // records, are damage: read on, the objects would lose their layers.
        int16_t count = 0;
        if (s->TransferValue(&count, kValueInt16) != 0 || count < 0)
            return kResultIncomplete;
        ClearLayers();
        int r = 0;
        for (int16_t i = 0; r == 0 && i < count; ++i) {
            Layer* layer = AddLayer("");
            if (!layer)
                return kResultFailed;
            // The name's stored length, to tell a name cut at a zero byte inside it.
            const int32_t at = s->GetPosition();
            uint8_t stored = 0;
            if (s->TransferValue(&stored, kValueByte) != 0 || s->Seek(at) != 0
                || layer->Transfer(s) != 0)
                r = kResultIncomplete;
            else if (std::strlen(layer->name) < std::min<size_t>(stored, sizeof layer->name - 1))
                NoteNameCutShort();
            layer->SetNumber(uint16_t(i));
        }
        if (world)
            static_cast<DesignWorld*>(world)->layers.current = 0;
        return r == 0 && ChunkRunsOn(s) ? kResultIncomplete : r;
    }
    if (tag == kTagTrace) {
        // A record whose chunks do not add up is damage. One whose file cannot be taken is
        // dropped: after its alert, for a file of a type that cannot be traced; else it is left
        // out, and the reader told.
        TraceRecord* record = NewTraceRecord();
        if (record == nullptr)
            return kResultFailed;
        const int r = record->Transfer(s);
        if (r != 0) {
            const bool said = record->typeRefused;
            record->traceGroup->Destroy();
            record->Destroy();
            if (r == kStreamBadChunk)
                return kResultIncomplete;
            if (!said && world)
                world->leftOut.traces++;
            return 0;
        }
        PrepareTraceObject(record);
        traceRecords.push_back(record);
        return 0;
    }
    if (tag == kTagCredits) {
        if (DocumentProgressHook && DocumentProgressHook(s->GetPosition()) != 0)
            return kResultStopped;
        // Credits are written with a picture or a text always: an empty chunk had its length
        // damaged, and a picture that cannot be read would be lost.
        if (BodyBytesLeft(s) <= 0)
            return kResultIncomplete;
        bool damaged = false;
        const int r = ReadChunkList(s, &damaged, [&](int32_t sub) -> int {
            if (sub == kTagPicture) {
                if (creditsPicture)
                    creditsPicture->Dispose();
                creditsPicture = new K_Offscreen;
                const RECT one = {0, 0, 1, 1};
                const bool made = creditsPicture->Init(&one, -1, nullptr, 0, 0) == 0;
                if (!made || creditsPicture->StreamImage(s, nullptr, 0) != 0) {
                    creditsPicture->Dispose();
                    creditsPicture = nullptr;
                    return made ? kResultIncomplete : kResultFailed;
                }
            } else if (sub == kTagText) {
                const int32_t n = s->ChunkBytesLeft();
                creditsText.assign(size_t(n > 0 ? n : 0), 0);
                hasCreditsText = true;
                if (n > 0 && s->TransferBytes(creditsText.data(), n) != 0)
                    return kResultIncomplete;
            } else {
                NoteUnknownRecord(kTagCredits, sub);
            }
            return 0;
        });
        if (r == 0 && DocumentProgressHook && DocumentProgressHook(s->GetPosition()) != 0)
            return kResultStopped;
        if (r != 0 || damaged)
            return r != 0 ? r : kResultIncomplete;
        if (DocumentCreditsHook && (creditsPicture || hasCreditsText))
            DocumentCreditsHook(creditsPicture,
                hasCreditsText ? reinterpret_cast<const char*>(creditsText.data()) : nullptr,
                hasCreditsText ? int32_t(creditsText.size()) : 0);
        return 0;
    }
    // No viewpoints are used ('VWPT'), and a chunk of a kind this reader does not know is not
    // its own: both are kept as they came and written back so.
    return KeepChunk(s, tag);
}

int DesignDocument::WriteLeadingChunks(ChunkStream* s)
{
    if (!creditsPicture && !hasCreditsText)
        return 0;
    int r = s->BeginChunk(kTagCredits);
    if (r != 0)
        return r;
    if (creditsPicture && (r = s->BeginChunk(kTagPicture)) == 0) {
        r = creditsPicture->StreamImage(s, nullptr, 0);
        s->EndChunk();
    }
    if (r == 0 && hasCreditsText && (r = s->BeginChunk(kTagText)) == 0) {
        if (!creditsText.empty())
            r = s->TransferBytes(creditsText.data(), int32_t(creditsText.size()));
        s->EndChunk();
    }
    s->EndChunk();
    return r;
}

int DesignDocument::WriteModelChunks(ChunkStream* s)
{
    int r = s->BeginChunk(kTagLayers);
    if (r != 0)
        return r;
    int16_t count = 0;
    for (int32_t i = 0; i < LayerCount(); ++i)
        if (!(LayerAt(i)->flags & kLayerTrace))
            ++count;
    r = s->TransferValue(&count, kValueInt16);
    uint16_t number = 0;
    for (int32_t i = 0; i < LayerCount() && r == 0; ++i) {
        Layer* layer = LayerAt(i);
        if (layer->flags & kLayerTrace)
            continue;
        layer->SetNumber(number++);
        r = layer->Transfer(s);
    }
    s->EndChunk();
    if (r != 0)
        return r;
    // The traces' own results are not taken: a trace that cannot be written is left out.
    for (TraceRecord* record : traceRecords)
        if (TraceRootHolds(traceRoot, record->traceGroup) && s->BeginChunk(kTagTrace) == 0) {
            record->Transfer(s);
            s->EndChunk();
        }
    return 0;
}

TraceRecord* DesignDocument::NewTraceRecord()
{
    if (world == nullptr)
        return nullptr;
    auto* record = new TraceRecord();
    record->Init();
    auto* group = static_cast<DesignObject*>(world->NewObject());
    if (group == nullptr) {
        record->Destroy();
        return nullptr;
    }
    group->Init(world);
    group->MakeGroup();
    record->traceGroup = group;
    return record;
}

void DesignDocument::PrepareTraceObject(TraceRecord* record)
{
    DesignObject* group = record != nullptr ? record->traceGroup : nullptr;
    if (group == nullptr)
        return;
    group->RebuildOutlines(1);
    group->Recenter();
    if (group->members != nullptr)
        group->members->Reverse();
}

void DesignDocument::AttachTraceObject(TraceRecord* record)
{
    if (record == nullptr || record->traceGroup == nullptr || traceRoot == nullptr
        || TraceRootHolds(traceRoot, record->traceGroup))
        return;
    traceRoot->AddChild(record->traceGroup);
    record->attached = true;
}

void DesignDocument::HandleEvent(int32_t kind, int32_t event, void* sender, int32_t value)
{
    if (kind == kEventRemove && event == kDocumentRead) {
        // A document read again starts without the traces of the last one.
        DestroyTraces(this);
        if (world != nullptr) {
            traceRoot = static_cast<DesignObject*>(world->NewObject());
            if (traceRoot != nullptr) {
                traceRoot->Init(world);
                traceRoot->MakeRoot();
            }
        }
    }
    if (kind == kEventDone && event == kDocumentRead) {
        for (TraceRecord* record : traceRecords) {
            if (record->traceFile != nullptr)
                record->traceFile->ChooseFile();
            LoadTrace(record, record->traceFile, nullptr);
            PrepareTraceObject(record);
            AttachTraceObject(record);
        }
    }
    if (kind == kEventDone && (event == kDocumentRead || event == kDocumentNew) && world != nullptr)
        UpdateModelBounds(world->root);
    Document::HandleEvent(kind, event, sender, value);
}

void DesignDocument::GetModelBounds(FixedPoint3* minimum, FixedPoint3* maximum) const
{
    *minimum = boundsMin;
    *maximum = boundsMax;
}

int DesignDocument::ScaleModel(Fixed factor)
{
    DefaultPreferences* box = preferences != nullptr ? preferences->Defaults() : nullptr;
    ModelObject* root = world != nullptr ? world->root : nullptr;
    if (box == nullptr)
        return Document::ScaleModel(factor);
    if (auto* model = dynamic_cast<DesignObject*>(root))
        model->EncloseChildren(&box->from, &box->to);
    const double f = FixedToDouble(factor);
    Fixed* corner[6]
        = {&box->from.x, &box->from.y, &box->from.z, &box->to.x, &box->to.y, &box->to.z};
    bool tooLarge = false, tooSmall = true;
    for (int i = 0; i < 6; i++) {
        // Whole units, halves upwards.
        const double whole
            = double(std::clamp<int64_t>((int64_t(*corner[i]) + 0x8000) >> 16, -32768, 32767));
        const double scaled = whole * f;
        if (i < 3) {
            tooLarge = tooLarge || scaled < -4800.0;
            tooSmall = tooSmall && scaled >= -1.0;
        } else {
            tooLarge = tooLarge || scaled > 4800.0;
            tooSmall = tooSmall && scaled <= 1.0;
        }
    }
    if (tooLarge || tooSmall)
        return 1;
    for (Fixed* c : corner)
        *c = FixMul(*c, factor);
    return Document::ScaleModel(factor);
}

bool DesignDocument::UpdateModelBounds(ModelObject* object)
{
    ModelObject* root = world != nullptr ? world->root : nullptr;
    if (object == nullptr || root == nullptr || (object != root && object->parent != root))
        return false;
    FixedPoint3 lo = boundsMin, hi = boundsMax;
    if (auto* model = dynamic_cast<DesignObject*>(root))
        model->EncloseChildren(&lo, &hi);
    if (traceRoot != nullptr)
        traceRoot->EncloseChildren(&lo, &hi);
    const DefaultPreferences* box = preferences != nullptr ? preferences->Defaults() : nullptr;
    Fixed* low[3] = {&lo.x, &lo.y, &lo.z};
    Fixed* high[3] = {&hi.x, &hi.y, &hi.z};
    for (int a = 0; a < 3; a++) {
        if (box != nullptr) {
            const Fixed from[3] = {box->from.x, box->from.y, box->from.z};
            const Fixed to[3] = {box->to.x, box->to.y, box->to.z};
            const Fixed l = std::min(from[a], to[a]), h = std::max(from[a], to[a]);
            *low[a] = std::min(*low[a], l);
            *high[a] = std::max(*high[a], h);
        }
        // The bounds always hold the cube from -300 to 300.
        *low[a] = std::min(*low[a], Fixed(-300 * 65536));
        *high[a] = std::max(*high[a], Fixed(300 * 65536));
    }
    if (lo == boundsMin && hi == boundsMax)
        return false;
    boundsMin = lo;
    boundsMax = hi;
    return true;
}
