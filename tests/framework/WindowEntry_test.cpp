// A window entry places, shows, fronts and lets go of its window for every kind of document
// window; what a kind does besides runs in its hooks, at the moment each hook promises.
#include "ShellFixture.h"

#include "framework/WindowEntry.h"

#include <string>
#include <vector>

namespace {

// Notes each hook with whether the window was still held ("+") and visible ("v") then.
class RecordingEntry : public WindowEntry {
public:
    explicit RecordingEntry(Window* window) { window_ = window; }
    ~RecordingEntry() override { DestroyWindow(); }
    std::vector<std::string> calls;

private:
    void WindowShown() override { Note("shown"); }
    void ComingToFront() override { Note("front"); }
    void ReleaseWindow() override { Note("release"); }
    void Note(const char* what)
    {
        std::string text = what;
        text += window_ != nullptr ? "+" : "-";
        if (window_ != nullptr && window_->IsVisible())
            text += "v";
        calls.push_back(text);
    }
};

class WindowEntryTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        ASSERT_EQ(Start(""), 0);
    }
    // A hidden document window of the front frame.
    Window* MakeWindow()
    {
        RECT r{20, 20, 220, 170};
        auto* w = new Window();
        w->Create(&r, "Entry", 40, 40, 4000, 4000, 0, 0,
            kWindowCaption | kWindowSizable | kWindowSysMenu, 2);
        Front()->AddWindow(w);
        w->Hide();
        return w;
    }
};

enum class Step {
    Show,
    Front,
    Place,
    Forget
};

void RunStep(WindowEntry* entry, Step step)
{
    switch (step) {
    case Step::Show:
        entry->ShowWindow();
        break;
    case Step::Front:
        entry->BringToFront();
        break;
    case Step::Place:
        entry->PlaceWindow(30, 40, 330, 290);
        break;
    case Step::Forget:
        entry->ForgetWindow();
        break;
    }
}

TEST_F(WindowEntryTest, WithoutAWindowOnlyLettingGoRunsItsHook)
{
    struct Case {
        Step step;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {Step::Show, {}},
        {Step::Front, {}},
        {Step::Place, {}},
        // An entry still lets go of what it holds when its window never came.
        {Step::Forget, {"release-"}},
    };
    for (const Case& c : cases) {
        RecordingEntry entry(nullptr);
        RunStep(&entry, c.step);
        EXPECT_EQ(entry.calls, c.calls) << int(c.step);
        EXPECT_EQ(entry.GetWindow(), nullptr);
    }
}

TEST_F(WindowEntryTest, HooksRunWhileTheWindowStands)
{
    struct Case {
        Step step;
        std::vector<std::string> calls;
        bool visibleAfter;
        bool heldAfter;
    };
    const Case cases[] = {
        // Shown first, then told.
        {Step::Show, {"shown+v"}, true, true},
        // Told before it comes forward: a hidden window comes forward by being shown.
        {Step::Front, {"front+"}, true, true},
        {Step::Place, {}, false, true},
        // What lives in the window goes while the window still stands, then the entry holds
        // none; the window is not the entry's to destroy.
        {Step::Forget, {"release+"}, false, false},
    };
    for (const Case& c : cases) {
        Window* window = MakeWindow();
        ASSERT_NE(window->GetHWND(), nullptr);
        ASSERT_FALSE(window->IsVisible());
        const size_t windows = Front()->Windows().size();
        auto* entry = new RecordingEntry(window);
        RunStep(entry, c.step);
        EXPECT_EQ(entry->calls, c.calls) << int(c.step);
        EXPECT_EQ(window->IsVisible() != 0, c.visibleAfter) << int(c.step);
        EXPECT_EQ(entry->GetWindow() == window, c.heldAfter) << int(c.step);
        EXPECT_EQ(Front()->Windows().size(), windows) << int(c.step);
        // The entry destroys a window it still holds; one it let go of is destroyed here.
        delete entry;
        if (!c.heldAfter)
            window->Destroy();
        EXPECT_EQ(Front()->Windows().size(), windows - 1) << int(c.step);
    }
}

TEST_F(WindowEntryTest, PlacingSetsTheWindowsBounds)
{
    Window* window = MakeWindow();
    RecordingEntry entry(window);
    // The rectangle is the client's, on the screen.
    for (const RECT& want : {RECT{30, 40, 330, 290}, RECT{5, 6, 405, 306}}) {
        entry.PlaceWindow(want.left, want.top, want.right, want.bottom);
        RECT got{};
        window->GetClientScreenRect(&got);
        EXPECT_TRUE(EqualRect(&got, &want))
            << got.left << "," << got.top << "," << got.right << "," << got.bottom;
    }
}

} // namespace
