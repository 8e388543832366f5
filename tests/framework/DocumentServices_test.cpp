// The document's model-wide services: units, lights and the observer's home for new and read
// documents, preferences applied to the model and its windows, rescaling, and the child windows
// the document keeps and hears of.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "model/Document.h"
#include "model/ModelObject.h"
#include "model/World.h"
#include "platform/ChunkStream.h"
#include "platform/DynArray.h"
#include "platform/Light.h"
#include "platform/LightList.h"
#include "platform/PortFixture.h"
#include "platform/PreferenceGroups.h"
#include "platform/Preferences.h"
#include "platform/Services.h"
#include "tests/model/Tetrahedron.h"

namespace {

constexpr Fixed Fx(double v) { return Fixed(std::lround(v * 65536.0)); }

// What a document asks of one child, as a window's controller would see it.
struct Recorder : ViewEntry {
    std::vector<std::string>* log;
    int windowTag = 0;
    int scaleAnswer = 0;
    Fixed scaledBy = 0;
    FixedPoint3 at{};
    explicit Recorder(std::vector<std::string>* l) : log(l) {}
    ~Recorder() override { log->push_back("gone " + std::string(1, char(kind))); }
    void HandleEvent(int32_t k, int32_t e, void*, int32_t) override
    {
        log->push_back("event " + std::to_string(k) + " " + std::to_string(e));
    }
    void ApplyPreferences(Preferences*, int32_t force) override
    {
        log->push_back("preferences " + std::to_string(force));
    }
    int ScaleView(Fixed f) override
    {
        scaledBy = f;
        return scaleAnswer;
    }
    void PlaceObserver(const FixedPoint3& p, const FixedPoint3&) override { at = p; }
    void* GetWindow() const override { return const_cast<int*>(&windowTag); }
    void ShowWindow() override { log->push_back("show"); }
    void BringToFront() override { log->push_back("front"); }
};

std::vector<std::string>* g_log = nullptr;
ViewEntry* NewRecorder(Document*, int32_t kind)
{
    return kind == kWalkWindowKind || kind == kGalleryPanelKind ? new Recorder(g_log) : nullptr;
}

struct Host : DocumentHost {
    Document* document = nullptr;
    std::vector<int32_t> answers;
    void ChildWindowNotify(void* window, int32_t code) override
    {
        answers.push_back(document->WindowNotify(window, code));
    }
};

class DocumentServicesTest : public PortFixture {
protected:
    void SetUp() override
    {
        PortFixture::SetUp();
        g_log = &log;
        NewWindowControllerHook = NewRecorder;
        d = new DesignDocument;
        ASSERT_EQ(d->Init(), 0);
        host.document = d;
        d->SetHost(&host);
    }
    void TearDown() override
    {
        delete d;
        NewWindowControllerHook = nullptr;
        g_log = nullptr;
        PortFixture::TearDown();
    }
    // A tetrahedron with one corner at (x, 0, 0).
    ModelObject* AddTetrahedron(double x)
    {
        ModelObject* o = d->world->NewObject();
        o->Init(d->world);
        MakeTetrahedron(o, {Fx(x), 0, 0}, Fx(8));
        d->world->root->AddChild(o);
        return o;
    }
    static Fixed FirstX(ModelObject* o)
    {
        return static_cast<FixedPoint3*>(o->meshVertices->ItemPtr(0))->x;
    }
    Recorder* Open(int32_t kind)
    {
        return static_cast<Recorder*>(d->CreateChildWindow(nullptr, kind));
    }

    std::vector<std::string> log;
    DesignDocument* d = nullptr;
    Host host;
};

TEST_F(DocumentServicesTest, NewDocumentTakesUnitLightsLensAndHomeFromThePreferences)
{
    ModelObject* root = d->world->root;
    ASSERT_NE(root->unit, nullptr);
    EXPECT_DOUBLE_EQ(root->unit->GetScale(), 0.0254);
    // Copies of the model group's four lights, not the group's own.
    LightList* group = d->preferences->Model()->lights;
    ASSERT_NE(root->lights, nullptr);
    ASSERT_EQ(root->lights->GetCount(), 4);
    ASSERT_EQ(group->GetCount(), 4);
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_NE(root->lights->GetLight(i), group->GetLight(i));
        for (int a = 0; a < 3; ++a)
            EXPECT_EQ(root->lights->GetLight(i)->direction[a], group->GetLight(i)->direction[a]);
    }
    EXPECT_EQ(d->observer->GetLens(), 15);
    EXPECT_EQ(d->observer->GetFilm(), 35);

    // Another new document after the groups changed: the new values, the observer at home and
    // level, its path gone.
    d->preferences->Units()->metresPerUnit = 1.0;
    d->preferences->Defaults()->origin = FixedPoint3{Fx(1), Fx(2), Fx(3)};
    d->preferences->Navigation()->lens[0] = 20;
    d->preferences->Navigation()->lens[1] = 40;
    d->preferences->Model()->lights->DeleteAll();
    d->preferences->Model()->lights = LightList::Create();
    d->preferences->Model()->lights->Append(new Light());
    d->observer->SetAnglesFixed(Fx(5), Fx(6), Fx(7));
    d->observer->SetRecording(1, 1);
    d->observer->RecordPoint();
    d->observer->RecordPoint();
    ASSERT_EQ(d->observer->PathLength(), 2);
    d->HandleEvent(1, kDocumentNew);
    EXPECT_DOUBLE_EQ(root->unit->GetScale(), 1.0);
    EXPECT_EQ(root->lights->GetCount(), 1);
    EXPECT_EQ(d->observer->position.x, Fx(1));
    EXPECT_EQ(d->observer->position.y, Fx(2));
    EXPECT_EQ(d->observer->position.z, Fx(3));
    EXPECT_EQ(d->observer->orientation.x, 0);
    EXPECT_EQ(d->observer->orientation.z, 0);
    EXPECT_EQ(d->observer->PathLength(), 0);
    EXPECT_EQ(d->observer->recording, 0);
    EXPECT_EQ(d->observer->GetLens(), 20);
    EXPECT_EQ(d->observer->GetFilm(), 40);
}

TEST_F(DocumentServicesTest, ReadDocumentsWithoutAUnitAreInInches)
{
    // Written once with the root's unit of a metre, once with no unit stored at all.
    for (bool stored : {true, false}) {
        auto* source = new DesignDocument;
        ASSERT_EQ(source->Init(), 0);
        source->world->root->ClearUnit();
        if (stored) {
            ModelUnit metre;
            metre.SetScale(1.0);
            source->world->root->RescaleToUnit(&metre);
        }
        ChunkStream s(1);
        ASSERT_EQ(source->Transfer(&s), 0);
        delete source;

        auto* read = new DesignDocument;
        ASSERT_EQ(read->Init(), 0);
        // A new document's unit here would be 2 m: neither answer below.
        read->preferences->Units()->metresPerUnit = 2.0;
        read->HandleEvent(1, kDocumentNew);
        s.SetMode(0);
        s.Seek(0);
        ASSERT_EQ(read->Transfer(&s), 0);
        ASSERT_NE(read->world->root->unit, nullptr);
        EXPECT_DOUBLE_EQ(read->world->root->unit->GetScale(), stored ? 1.0 : 0.0254) << stored;
        // The lights are the file's.
        ASSERT_NE(read->world->root->lights, nullptr);
        EXPECT_EQ(read->world->root->lights->GetCount(), 4);
        delete read;
    }
}

TEST_F(DocumentServicesTest, ChangingTheUnitRescalesViewsObserverAndModel)
{
    ModelObject* o = AddTetrahedron(100);
    Recorder* walk = Open('P');
    ASSERT_NE(walk, nullptr);
    d->PlaceObserver(FixedPoint3{Fx(100), Fx(-50), Fx(10)}, FixedPoint3{0, 0, Fx(64)});
    log.clear();

    // An unchanged group is not applied.
    d->preferences->Units()->metresPerUnit = 1.0;
    d->preferences->Units()->change = -1;
    d->ApplyPreferences(d->preferences, 0);
    EXPECT_DOUBLE_EQ(d->world->root->unit->GetScale(), 0.0254);
    EXPECT_EQ(FirstX(o), Fx(100));
    EXPECT_EQ(log, std::vector<std::string>{"preferences 0"});

    // A child that cannot scale stops it: nothing moves.
    d->preferences->Units()->change = 1;
    walk->scaleAnswer = -1;
    d->ApplyPreferences(d->preferences, 0);
    EXPECT_DOUBLE_EQ(d->world->root->unit->GetScale(), 0.0254);
    EXPECT_EQ(FirstX(o), Fx(100));
    EXPECT_EQ(d->observer->position.x, Fx(100));

    // Inch to metre: views, observer and model all by 0.0254.
    walk->scaleAnswer = 0;
    d->ApplyPreferences(d->preferences, 0);
    const Fixed factor = DoubleToFixed(0.0254);
    EXPECT_EQ(walk->scaledBy, factor);
    EXPECT_DOUBLE_EQ(d->world->root->unit->GetScale(), 1.0);
    EXPECT_NEAR(FirstX(o), Fx(2.54), Fx(0.002));
    // The observer stands on whole units, rounded half up: 2.54 and -1.27; the galleries get
    // the placement as the document was given it.
    EXPECT_EQ(d->observer->position.x, Fx(3));
    EXPECT_EQ(d->observer->position.y, Fx(-1));
    EXPECT_EQ(d->observer->orientation.z, Fx(64));
    EXPECT_EQ(walk->at.x, FixMul(Fx(100), factor));

    // Applied again with force, the same unit changes nothing.
    d->ApplyPreferences(d->preferences, 1);
    EXPECT_NEAR(FirstX(o), Fx(2.54), Fx(0.002));
    // The lens follows a changed navigation group.
    d->preferences->Navigation()->lens[0] = 24;
    d->preferences->Navigation()->change = 1;
    d->ApplyPreferences(d->preferences, 0);
    EXPECT_EQ(d->observer->GetLens(), 24);
}

TEST_F(DocumentServicesTest, GalleryChildrenAreMadeOnceAndLeaveTheFrontKind)
{
    Recorder* p = Open('P');
    ASSERT_NE(p, nullptr);
    // Made: its first event, the frame told it is active, shown.
    EXPECT_EQ(log, (std::vector<std::string>{"event 1 1030", "show"}));
    EXPECT_EQ(host.answers, std::vector<int32_t>{'P'});
    EXPECT_EQ(p->state, 7);
    EXPECT_EQ(d->CurrentChild(), p);
    log.clear();
    // A second request brings the first to the front.
    EXPECT_EQ(Open('P'), p);
    EXPECT_EQ(log, std::vector<std::string>{"front"});
    EXPECT_EQ(d->Children().size(), 1u);
    log.clear();
    // The panel gallery is not shown.
    Recorder* s = Open('S');
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(log, std::vector<std::string>{"event 1 1030"});
    EXPECT_EQ(d->FindChildWindow(kGalleryPanelKind), s);
    // Kinds the document does not make.
    EXPECT_EQ(Open('M'), nullptr);

    // Events, preferences and the title reach every child.
    log.clear();
    d->HandleEvent(5, 1016);
    EXPECT_EQ(log, (std::vector<std::string>{"event 5 1016", "event 5 1016"}));

    // Activation and destruction as the frame reports them.
    EXPECT_EQ(d->WindowNotify(p->GetWindow(), 1), 'P');
    EXPECT_EQ(d->CurrentChild(), p);
    EXPECT_EQ(p->state, 7);
    int stranger = 0;
    EXPECT_EQ(d->WindowNotify(&stranger, 1), 'K');
    log.clear();
    // The current child gone, the document itself is in front.
    EXPECT_EQ(d->WindowNotify(p->GetWindow(), 5), 'K');
    EXPECT_EQ(log, std::vector<std::string>{"gone P"});
    EXPECT_EQ(d->CurrentChild(), nullptr);
    EXPECT_EQ(d->FindChildWindow(kWalkWindowKind), nullptr);
    EXPECT_EQ(d->WindowNotify(s->GetWindow(), 5), 'K');
    EXPECT_TRUE(d->Children().empty());
}

TEST_F(DocumentServicesTest, ANewDocumentIsEmptyUntilAnObjectWasAdded)
{
    EXPECT_TRUE(d->IsEmpty());
    ModelObject* o = AddTetrahedron(0);
    EXPECT_FALSE(d->IsEmpty());
    d->world->root->RemoveChild(o);
    o->Destroy();
    EXPECT_FALSE(d->IsEmpty());
}

} // namespace
