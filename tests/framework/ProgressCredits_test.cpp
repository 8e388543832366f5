// Opening a document shows its credits in the progress window; Cancel there leaves the current
// document, and a finished load waits for OK under "Finished loading.".
#include "DesignShellFixture.h"
#define KELBOR_GOLDEN_DIR KELBOR_FRAMEWORK_TEST_DIR "/golden"
#include "win32/golden_util.h"

#include "framework/Progress.h"
#include "platform/K_Offscreen.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "support/DocumentChunks.h"

namespace {

// The credits window at its first showing, and then the person's Cancel.
TestImage g_shot;
bool g_cancel = false;
void (*g_shellCredits)(K_Offscreen*, const char*, int32_t) = nullptr;
void CreditsThenCancel(K_Offscreen* picture, const char* text, int32_t length)
{
    g_shellCredits(picture, text, length);
    ProgressDialog* p = GetProgressDialog();
    if (!p)
        return;
    PaintNow();
    if (g_shot.width == 0)
        TestCaptureWindow(p->GetWindow()->GetHWND(), &g_shot);
    if (g_cancel) {
        RECT r;
        GetWindowRect(p->GetButton(), &r);
        TestClick((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
}

class ProgressCreditsTest : public DesignShellTest {
protected:
    void TearDown() override
    {
        if (g_shellCredits)
            DocumentCreditsHook = g_shellCredits;
        g_shellCredits = nullptr;
        DesignShellTest::TearDown();
    }
    // A document with a picture of stripes and a line of text as its credits, saved.
    std::string SaveWithCredits()
    {
        DesignDocument* d = Model();
        EXPECT_NE(d, nullptr);
        if (!d)
            return "";
        auto* picture = new K_Offscreen();
        const RECT bounds{0, 0, 180, 60};
        EXPECT_EQ(picture->Init(&bounds, -1, nullptr, 0, 0), 0);
        if (HDC dc = picture->AcquireDC(nullptr)) {
            const COLORREF colours[] = {RGB(200, 40, 40), RGB(40, 160, 40), RGB(40, 40, 200)};
            for (int i = 0; i < 3; ++i) {
                RECT r{i * 60, 0, i * 60 + 60, 60};
                HBRUSH b = CreateSolidBrush(colours[i]);
                FillRect(dc, &r, b);
                DeleteObject(b);
            }
        }
        d->creditsPicture = picture;
        const std::string text = "Castle of the Seven Winds, built for the test suite.";
        d->creditsText.assign(text.begin(), text.end());
        d->hasCreditsText = true;
        AddTetrahedron(0, 8);
        const std::string path = (dir / "credits.GWX").string();
        TestScriptFileName(path.c_str());
        Chord(VK_CONTROL, 'S');
        EXPECT_EQ(Caption(GetFrameHWND()), "Kelbor Gridwork - credits.GWX");
        return path;
    }
};

TEST_F(ProgressCreditsTest, CancelDuringAnOpenLeavesTheCurrentDocument)
{
    ASSERT_EQ(Start(""), 0);
    const std::string path = SaveWithCredits();
    // A new, changed document in front; the open is cancelled at the credits.
    Chord(VK_CONTROL, 'N');
    AddTetrahedron(20, 8);
    AddTetrahedron(40, 8);
    ASSERT_EQ(Model()->CountObjects(), 3); // its own object and two tetrahedra
    g_shot = TestImage();
    g_cancel = true;
    g_shellCredits = DocumentCreditsHook;
    DocumentCreditsHook = CreditsThenCancel;
    ClearBoxLog();
    TestScriptFileName(path.c_str());
    Chord(VK_CONTROL, 'O');
    EXPECT_GT(g_shot.width, 0) << "the credits never showed";
    EXPECT_EQ(GetProgressDialog(), nullptr);
    ASSERT_NE(Model(), nullptr);
    EXPECT_EQ(Model()->CountObjects(), 3);
    EXPECT_EQ(Caption(GetFrameHWND()), "Kelbor Gridwork - Untitled");
    EXPECT_TRUE(Alerts().empty());
    // The window as it showed the credits: the picture, the text and the bar with Cancel.
    golden::Compare(g_shot, "progress_credits.png");
}

TEST_F(ProgressCreditsTest, AFinishedOpenWaitsForOk)
{
    ASSERT_EQ(Start(""), 0);
    const std::string path = SaveWithCredits();
    Chord(VK_CONTROL, 'N');
    ASSERT_EQ(Caption(GetFrameHWND()), "Kelbor Gridwork - Untitled");
    const int32_t saved = 2; // a new document's own object and the tetrahedron
    static std::string line;
    static std::string button;
    OnNextBox([](ModalDialog* d) {
        line = GetProgressDialog()->GetLine1()->StoredText();
        button = Caption(GetProgressDialog()->GetButton());
        (void)d;
        TestKeyPress(VK_RETURN);
    });
    TestScriptFileName(path.c_str());
    Chord(VK_CONTROL, 'O');
    EXPECT_EQ(line, "Finished loading.");
    EXPECT_EQ(button, "OK");
    EXPECT_EQ(GetProgressDialog(), nullptr);
    ASSERT_NE(Model(), nullptr);
    EXPECT_EQ(Model()->CountObjects(), saved);
    EXPECT_EQ(Caption(GetFrameHWND()), "Kelbor Gridwork - credits.GWX");
    // The credits came back as they were written.
    ASSERT_NE(Model()->creditsPicture, nullptr);
    EXPECT_EQ(Model()->creditsPicture->GetWidth(), 180);
    EXPECT_EQ(std::string(Model()->creditsText.begin(), Model()->creditsText.end()),
        "Castle of the Seven Winds, built for the test suite.");
}

// A document refused as damaged after its credits were shown says only that: no box waiting for
// OK under "Finished loading." comes between the reader's error and the loading error, and the
// document in front stays.
TEST_F(ProgressCreditsTest, ARefusedOpenShowsOnlyTheError)
{
    ASSERT_EQ(Start(""), 0);
    const std::string path = SaveWithCredits();
    std::ifstream in(path, std::ios::binary);
    const documentchunks::Bytes saved(
        (std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The model's length made 0: the credits before it read whole, and show.
    const documentchunks::Bytes damaged = documentchunks::WithBodyLength(saved, "ROOT", 0);
    const std::string bad = (dir / "damaged.GWX").string();
    std::ofstream(bad, std::ios::binary)
        .write(reinterpret_cast<const char*>(damaged.data()), std::streamsize(damaged.size()));
    Chord(VK_CONTROL, 'N');
    AddTetrahedron(20, 8);
    static bool shown;
    shown = false;
    g_shellCredits = DocumentCreditsHook;
    DocumentCreditsHook = [](K_Offscreen* picture, const char* text, int32_t length) {
        shown = true;
        g_shellCredits(picture, text, length);
    };
    ClearBoxLog();
    TestScriptFileName(bad.c_str());
    Chord(VK_CONTROL, 'O');
    EXPECT_TRUE(shown) << "the credits were read before the damage";
    EXPECT_EQ(Alerts(),
        (std::vector<std::string>{
            "Error in reading file \"damaged.GWX.\"  The file is damaged or incomplete.",
            "Error in loading file \"damaged.GWX.\""}));
    EXPECT_EQ(GetProgressDialog(), nullptr);
    ASSERT_NE(Model(), nullptr);
    EXPECT_EQ(Model()->CountObjects(), 2) << "the document in front stays";
}

} // namespace
