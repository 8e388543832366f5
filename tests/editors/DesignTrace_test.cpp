// The running editor's traces and model bounds: a document with trace records opens through
// File > Open with its traces in the trace root and saves them back byte for byte; a trace that
// names a file of the wrong type is refused with its alert and the rest of the document stays;
// the model bounds hold the model, the preferences' world box and the cube of 300 units, and
// grow with the edits.
#include "tests/editors/DesignWindowFixture.h"

#include "editors/DesignCanvas.h"
#include "editors/DesignEditing.h"
#include "model/DesignObject.h"
#include "model/Document.h"
#include "model/DocumentFile.h"
#include "model/Layer.h"
#include "model/TraceRecord.h"
#include "model/World.h"
#include "platform/ChunkStream.h"
#include "platform/File.h"
#include "platform/PreferenceGroups.h"
#include "platform/Preferences.h"
#include "platform/Transform.h"
#include "tests/model/ModelTestSupport.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using TraceBytes = std::vector<char>;

TraceBytes TraceReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return TraceBytes(std::istreambuf_iterator<char>(in), {});
}

// The bodies of every 'TRAC' chunk of a plain (uncompressed) document file, in order.
std::vector<TraceBytes> TraceChunks(const TraceBytes& file)
{
    std::vector<TraceBytes> found;
    const std::string tag = "TRAC";
    for (auto at = std::search(file.begin(), file.end(), tag.begin(), tag.end()); at != file.end();
         at = std::search(at + 1, file.end(), tag.begin(), tag.end())) {
        if (file.end() - at < 8)
            break;
        uint32_t n = 0;
        for (int i = 4; i < 8; i++)
            n = (n << 8) | uint8_t(at[i]);
        if (size_t(file.end() - at - 8) < n)
            break;
        found.emplace_back(at + 8, at + 8 + n);
    }
    return found;
}

bool TraceContains(const TraceBytes& bytes, const std::string& text)
{
    return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
}

class DesignTraceTest : public DesignWindowShellTest {
protected:
    DesignObject* TraceAddBox(double x, double width)
    {
        return AddBox(x, 0, width, 20, 10);
    }
    // A trace of the file in the front document, its group placed at (x, y).
    TraceRecord* TraceAdd(const std::string& fileName, double x, double y)
    {
        DesignDocument* doc = Model();
        TraceRecord* record = doc->NewTraceRecord();
        if (record == nullptr)
            return nullptr;
        record->traceFile = new File(kFileNamed, 0, 0, nullptr, nullptr);
        record->traceFile->InitFromPath((dir / fileName).string().c_str());
        record->placementValues[0] = F(2);
        record->traceGroup->SetTranslation(F(x), F(y), 0);
        doc->AttachTraceObject(record);
        record->traceGroup->Update();
        doc->traceRecords.push_back(record);
        return record;
    }
    void TraceMakeFile(const std::string& name)
    {
        std::ofstream out(dir / name, std::ios::binary);
        out << "BM";
    }
    std::string TraceSave(const char* name)
    {
        const std::string path = (dir / name).string();
        EXPECT_EQ(SaveDocumentFile(Model(), path.c_str(), kSaveCopy, 0), 0);
        return path;
    }
    // File > Open (Ctrl+O) of the file: the front document is the one read.
    void TraceOpen(const std::string& path)
    {
        DesignDocument* before = Model();
        TestScriptFileName(path.c_str());
        Chord(VK_CONTROL, 'O');
        Pump();
        ASSERT_NE(Model(), nullptr);
        ASSERT_NE(Model(), before);
    }
};

TEST_F(DesignTraceTest, ATraceOpensIntoTheTraceRootAndSavesBackByteForByte)
{
    StartUntitled();
    TraceAddBox(40, 60);
    TraceMakeFile("plan.bmp");
    ASSERT_NE(TraceAdd("plan.bmp", 64, -32), nullptr);
    ASSERT_NE(TraceAdd("site.DXF", -16, 8), nullptr); // not on this machine: kept all the same
    const std::string first = TraceSave("traced.GWX");
    const std::vector<TraceBytes> written = TraceChunks(TraceReadAll(first));
    ASSERT_EQ(written.size(), 2u);
    // Placement values 2, 0 and 1.0, then the group's placement and the file's reference.
    const char head[12] = {0, 2, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0};
    ASSERT_GE(written[0].size(), sizeof head);
    EXPECT_EQ(std::memcmp(written[0].data(), head, sizeof head), 0);
    EXPECT_TRUE(TraceContains(written[0], "POSN"));
    EXPECT_TRUE(TraceContains(written[0], "FILE"));
    EXPECT_TRUE(TraceContains(written[0], "plan.bmp"));
    EXPECT_TRUE(TraceContains(written[1], "site.DXF"));

    TraceOpen(first);
    DesignDocument* doc = Model();
    EXPECT_TRUE(Alerts().empty());
    ASSERT_EQ(doc->traceRecords.size(), 2u);
    ASSERT_NE(doc->traceRoot, nullptr);
    ASSERT_EQ(doc->traceRoot->CountMembers(), 2);
    TraceRecord* plan = doc->traceRecords[0];
    EXPECT_EQ(doc->traceRoot->GetMember(0), plan->traceGroup);
    EXPECT_TRUE(plan->traceGroup->IsGroup());
    EXPECT_EQ(plan->placementValues[0], F(2));
    EXPECT_EQ(plan->placementValues[2], kFixedOne);
    const FixedPoint3 at = plan->traceGroup->worldTransform->GetTranslation();
    EXPECT_EQ(at.x, F(64));
    EXPECT_EQ(at.y, F(-32));
    ASSERT_NE(plan->traceFile, nullptr);
    char name[256] = {};
    plan->traceFile->GetName(name);
    EXPECT_STREQ(name, "plan.bmp");
    EXPECT_EQ(plan->traceFile->GetType(), MakeTag("BMP"));
    // The traces are no objects of the model, and the document is as read.
    EXPECT_EQ(doc->world->root->CountMembers(), 1);
    EXPECT_FALSE(doc->IsDirty());
    // The view draws with the traces in it.
    canvas = nullptr;
    Attach();
    canvas->Invalidate();
    Pump();

    const std::string second = TraceSave("again.GWX");
    EXPECT_EQ(TraceChunks(TraceReadAll(second)), written);
    TraceOpen(second);
    EXPECT_EQ(Model()->traceRecords.size(), 2u);
    EXPECT_EQ(TraceChunks(TraceReadAll(TraceSave("third.GWX"))), written);
}

TEST_F(DesignTraceTest, ATraceTakenOutOfTheTraceRootIsNotWritten)
{
    StartUntitled();
    TraceMakeFile("plan.bmp");
    TraceRecord* gone = TraceAdd("plan.bmp", 0, 0);
    ASSERT_NE(gone, nullptr);
    ASSERT_NE(TraceAdd("kept.tif", 0, 0), nullptr);
    Model()->traceRoot->RemoveChild(gone->traceGroup);
    const std::vector<TraceBytes> written = TraceChunks(TraceReadAll(TraceSave("one.GWX")));
    ASSERT_EQ(written.size(), 1u);
    EXPECT_TRUE(TraceContains(written[0], "kept.tif"));
    EXPECT_FALSE(TraceContains(written[0], "plan.bmp"));
    // The group left the root: it is the test's to free.
    gone->traceGroup->Destroy();
}

struct TraceTypeCase {
    const char* file;
    bool kept;
};

TEST_F(DesignTraceTest, OnlyBmpDxfAndTiffTracesAreTakenTheOthersAreRefusedWithTheAlert)
{
    const TraceTypeCase cases[] = {
        {"plan.bmp", true},
        {"site.dxf", true},
        {"scan.tif", true},
        {"notes.txt", false},
        {"scan.tiff", false}, // the type is the extension's first four letters: 'TIFF'
        {"noextension", false},
    };
    StartUntitled();
    for (const TraceTypeCase& c : cases) {
        SCOPED_TRACE(c.file);
        Chord(VK_CONTROL, 'N');
        ASSERT_NE(Model(), nullptr);
        TraceAddBox(10, 30);
        TraceAddBox(200, 20);
        TraceMakeFile(c.file);
        ASSERT_NE(TraceAdd(c.file, 5, 5), nullptr);
        const std::string path = TraceSave((std::string(c.file) + ".GWX").c_str());
        ClearBoxLog();
        TraceOpen(path);
        DesignDocument* doc = Model();
        const std::vector<std::string> alerts = Alerts();
        if (c.kept) {
            EXPECT_TRUE(alerts.empty());
            EXPECT_EQ(doc->traceRecords.size(), 1u);
            EXPECT_EQ(doc->traceRoot->CountMembers(), 1);
        } else {
            ASSERT_EQ(alerts.size(), 1u);
            EXPECT_EQ(alerts[0],
                "\"" + std::string(c.file) + "\" does not have a valid filetype and cannot be loaded.");
            EXPECT_TRUE(doc->traceRecords.empty());
            EXPECT_EQ(doc->traceRoot->CountMembers(), 0);
            EXPECT_TRUE(TraceChunks(TraceReadAll(TraceSave("refused.GWX"))).empty());
        }
        // Whatever became of the trace, the rest of the document was read.
        EXPECT_EQ(doc->world->root->CountMembers(), 2);
        EXPECT_EQ(doc->LayerCount(), 1);
        EXPECT_FALSE(doc->IsDirty());
    }
}

TEST_F(DesignTraceTest, TheModelBoundsHoldTheCubeTheWorldBoxAndTheModelAndGrowWithEdits)
{
    StartUntitled();
    DesignDocument* doc = Model();
    DefaultPreferences* box = doc->GetPreferences()->Defaults();
    box->from = {F(-50), F(-50), F(-50)};
    box->to = {F(50), F(50), F(50)};
    DesignObject* small = TraceAddBox(10, 40);
    DesignObject* other = TraceAddBox(-60, 20);
    // From the empty box of a new document.
    doc->boundsMin = {F(9600), F(9600), F(9600)};
    doc->boundsMax = {F(-9600), F(-9600), F(-9600)};
    EXPECT_TRUE(doc->UpdateModelBounds(doc->world->root));
    FixedPoint3 lo, hi;
    doc->GetModelBounds(&lo, &hi);
    // A small model still has bounds of the whole cube.
    EXPECT_EQ(lo, (FixedPoint3{F(-300), F(-300), F(-300)}));
    EXPECT_EQ(hi, (FixedPoint3{F(300), F(300), F(300)}));
    EXPECT_FALSE(doc->UpdateModelBounds(doc->world->root));

    // A world box whose low corner lies inside and whose high corner beyond raises the maximum.
    box->from = {F(-20), F(-20), F(-20)};
    box->to = {F(900), F(20), F(-700)};
    EXPECT_TRUE(doc->UpdateModelBounds(small));
    doc->GetModelBounds(&lo, &hi);
    EXPECT_EQ(hi.x, F(900));
    EXPECT_EQ(lo.z, F(-700)); // the corners are taken per axis, lower and higher
    EXPECT_EQ(lo.x, F(-300));

    // An object deeper than a member of the root is no reason to look.
    SelectObjects(canvas, {small, other});
    GroupSelection(canvas, 1);
    ASSERT_TRUE(small->parent != nullptr && small->parent->IsGroup());
    box->to = {F(2000), F(20), F(20)};
    EXPECT_FALSE(doc->UpdateModelBounds(small));
    doc->GetModelBounds(&lo, &hi);
    EXPECT_EQ(hi.x, F(900));
    box->from = box->to = {0, 0, 0};

    // An edit in the view carries the bounds along; undoing it leaves them grown.
    DesignObject* group = SelectedObjects(canvas).front();
    ASSERT_EQ(MoveObjects(canvas, {group}, {F(3000), 0, 0}), 0);
    doc->GetModelBounds(&lo, &hi);
    EXPECT_GE(hi.x, F(3040));
    const Fixed grown = hi.x;
    Chord(VK_CONTROL, 'Z');
    doc->GetModelBounds(&lo, &hi);
    EXPECT_EQ(hi.x, grown);
}

TEST_F(DesignTraceTest, AnOpenedDocumentsBoundsHoldItsModelAndItsTraces)
{
    StartUntitled();
    TraceAddBox(-4000, 100);
    TraceMakeFile("far.bmp");
    TraceAdd("far.bmp", 0, 0);
    const std::string path = TraceSave("far.GWX");
    TraceOpen(path);
    FixedPoint3 lo, hi;
    Model()->GetModelBounds(&lo, &hi);
    EXPECT_LE(lo.x, F(-4000));
    EXPECT_GE(hi.x, F(300));
}


struct TraceCraftCase {
    const char* what;
    // Patches the saved file's first trace chunk in place; false when it found nothing to patch.
    bool (*patch)(TraceBytes* file);
    // The damage reaches the document's own chunks, or the trace's (its placement would be
    // lost): the file is refused whole, with the alert. Else the trace is left out with a note.
    bool refusedWhole;
};

// The position of the text within the first trace chunk, or npos.
size_t TraceFind(const TraceBytes& file, const std::string& text)
{
    const std::string tag = "TRAC";
    auto trac = std::search(file.begin(), file.end(), tag.begin(), tag.end());
    auto at = std::search(trac, file.end(), text.begin(), text.end());
    return at == file.end() ? std::string::npos : size_t(at - file.begin());
}

TEST_F(DesignTraceTest, ACraftedTraceIsDroppedOrADamagedFileRefusedWhole)
{
    const TraceCraftCase cases[] = {
        {"a name that climbs out of its folder",
            [](TraceBytes* f) {
                const size_t at = TraceFind(*f, "plan.bmp");
                if (at == std::string::npos)
                    return false;
                std::memcpy(f->data() + at, "../p.bmp", 8);
                return true;
            },
            false},
        {"a file chunk longer than the trace",
            [](TraceBytes* f) {
                const size_t at = TraceFind(*f, "FILE");
                if (at == std::string::npos)
                    return false;
                const char huge[4] = {0x7f, char(0xff), char(0xff), 0x00};
                std::memcpy(f->data() + at + 4, huge, 4);
                return true;
            },
            true},
        {"a placement chunk cut to a few bytes",
            [](TraceBytes* f) {
                const size_t at = TraceFind(*f, "POSN");
                if (at == std::string::npos)
                    return false;
                // The chunk says it holds 2 bytes: the rest of its values read as chunks.
                const char two[4] = {0, 0, 0, 2};
                std::memcpy(f->data() + at + 4, two, 4);
                return true;
            },
            true},
    };
    StartUntitled();
    TraceAddBox(10, 30);
    TraceMakeFile("plan.bmp");
    ASSERT_NE(TraceAdd("plan.bmp", 5, 5), nullptr);
    const TraceBytes good = TraceReadAll(TraceSave("good.GWX"));
    int made = 0;
    for (const TraceCraftCase& c : cases) {
        SCOPED_TRACE(c.what);
        TraceBytes crafted = good;
        ASSERT_TRUE(c.patch(&crafted));
        const std::string path = (dir / ("crafted" + std::to_string(made++) + ".GWX")).string();
        {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(crafted.data(), std::streamsize(crafted.size()));
        }
        ClearBoxLog();
        DesignDocument* before = Model();
        TestScriptFileName(path.c_str());
        Chord(VK_CONTROL, 'O');
        Pump();
        if (c.refusedWhole) {
            EXPECT_EQ(Model(), before);
            const std::vector<std::string> alerts = Alerts();
            ASSERT_EQ(alerts.size(), 2u);
            EXPECT_NE(alerts[0].find("damaged"), std::string::npos);
            const std::string name = std::filesystem::path(path).filename().string();
            EXPECT_EQ(alerts[1], "Error in loading file \"" + name + ".\"");
            continue;
        }
        DesignDocument* doc = Model();
        ASSERT_NE(doc, nullptr);
        ASSERT_NE(doc, before);
        // The trace is left out, and the person told once the document has loaded.
        const std::string name = std::filesystem::path(path).filename().string();
        EXPECT_EQ(Alerts(),
            std::vector<std::string>{"\"" + name
                + "\" is damaged. 1 trace could not be read and was left out. Save the level under "
                  "a new name to keep the file as it is."});
        EXPECT_TRUE(doc->traceRecords.empty());
        EXPECT_EQ(doc->traceRoot->CountMembers(), 0);
        EXPECT_EQ(doc->world->root->CountMembers(), 1);
        EXPECT_EQ(doc->LayerCount(), 1);
        EXPECT_TRUE(TraceChunks(TraceReadAll(TraceSave("crafted-again.GWX"))).empty());
    }
}


// A memory stream that refuses every write reaching past its limit, and keeps what it took.
class TraceLimitedStream : public ChunkStream {
public:
    explicit TraceLimitedStream(int32_t limit) : ChunkStream(1), limit_(limit) {}
    int TransferBytes(void* address, int32_t n) override
    {
        if (IsWriting() == 1 && GetPosition() + n > limit_)
            return -4;
        const int r = ChunkStream::TransferBytes(address, n);
        if (r == 0 && IsWriting() == 1)
            taken.append(static_cast<const char*>(address), size_t(n));
        return r;
    }
    std::string taken;

private:
    int32_t limit_;
};

TEST_F(DesignTraceTest, TheModelChunksAnswerTheLayerTablesResultAndWriteNoTraceAfterAFailure)
{
    StartUntitled();
    TraceMakeFile("plan.bmp");
    ASSERT_NE(TraceAdd("plan.bmp", 0, 0), nullptr);
    // Whole, the layer table and the trace are written and the answer is 0.
    TraceLimitedStream roomy(1 << 20);
    EXPECT_EQ(Model()->WriteModelChunks(&roomy), 0);
    EXPECT_NE(roomy.taken.find("LAYR"), std::string::npos);
    EXPECT_NE(roomy.taken.find("TRAC"), std::string::npos);
    // A layer count that cannot be written is the answer, and no trace follows it.
    TraceLimitedStream tight(9);
    EXPECT_NE(Model()->WriteModelChunks(&tight), 0);
    EXPECT_EQ(tight.taken.find("TRAC"), std::string::npos);
}

} // namespace
