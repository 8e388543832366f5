// The editor's own boxes, reached as a person reaches them: the save question on closing a
// changed document, the alert of a damaged file, the questions and text boxes the commands ask
// through, each answered by keys and clicks from inside its loop.
#include "ShellFixture.h"
#define KELBOR_GOLDEN_DIR KELBOR_FRAMEWORK_TEST_DIR "/golden"
#include "win32/golden_util.h"

#include "apps/gridwork/TextureReaders.h"
#include "framework/Dialogs.h"
#include "framework/FileMenu.h"
#include "framework/Progress.h"
#include "framework/Splash.h"
#include "model/Document.h"
#include "platform/ChunkStream.h"
#include "platform/Services.h"
#include "model/TextureStore.h"
#include "platform/PortDrawing.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

HWND Top(ModalDialog* d) { return d->GetWindow() ? d->GetWindow()->GetHWND() : nullptr; }

std::string ClassOf(HWND h)
{
    char cls[32] = {};
    GetClassNameA(h, cls, sizeof cls);
    std::string s = cls;
    for (char& c : s)
        c = (char)tolower((unsigned char)c);
    return s;
}

std::vector<HWND> Buttons(ModalDialog* d)
{
    std::vector<HWND> list;
    for (HWND h : d->Controls())
        if (ClassOf(h) == "button")
            list.push_back(h);
    return list;
}

std::vector<std::string> ButtonCaptions(ModalDialog* d)
{
    std::vector<std::string> list;
    for (HWND h : Buttons(d))
        list.push_back(Caption(h));
    return list;
}

HWND ButtonNamed(ModalDialog* d, const std::string& caption)
{
    for (HWND h : Buttons(d))
        if (Caption(h) == caption)
            return h;
    return nullptr;
}

HWND Edit(ModalDialog* d)
{
    for (HWND h : d->Controls())
        if (ClassOf(h) == "edit")
            return h;
    return nullptr;
}

std::string DefaultCaption(ModalDialog* d)
{
    for (HWND h : Buttons(d))
        if ((GetWindowLongA(h, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
            return Caption(h);
    return "";
}

void ClickOn(HWND h)
{
    RECT r;
    ASSERT_TRUE(GetWindowRect(h, &r));
    TestClick((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

SIZE ClientSize(ModalDialog* d)
{
    RECT r{};
    GetClientRect(d->GetHWND(), &r);
    return SIZE{r.right, r.bottom};
}

void Keys(std::initializer_list<int> keys)
{
    for (int k : keys)
        TestKeyPress(k);
}

// What the box showed when it came up.
struct Seen {
    bool shown = false;
    std::string title, text, defaultButton;
    std::vector<std::string> buttons;
    SIZE size{};
    bool hasIcon = false;
};

void Look(ModalDialog* d, Seen* seen)
{
    seen->shown = true;
    seen->title = d->GetTitle();
    seen->text = shelltest::DialogText(d);
    seen->defaultButton = DefaultCaption(d);
    seen->buttons = ButtonCaptions(d);
    seen->size = ClientSize(d);
    for (int i = 0; i < d->GetControls()->GetCount(); ++i)
        if (auto* icon = dynamic_cast<IconControl*>(d->GetControls()->At(i)))
            seen->hasIcon = seen->hasIcon || icon->GetIcon() != nullptr;
}
// The next box looked at, then left by Esc: what it showed, once it has run.
const Seen& LookThenEscape()
{
    static Seen seen;
    seen = Seen();
    OnNextBox([](ModalDialog* d) {
        Look(d, &seen);
        Keys({VK_ESCAPE});
    });
    return seen;
}

class DialogsTest : public ShellTest {
protected:
    void Chord(int modifier, int vk)
    {
        TestKeyDown(modifier);
        TestKeyPress(vk);
        TestKeyUp(modifier);
        Pump();
    }
    bool HasDocumentFrame()
    {
        FrameWindow* f = Front();
        return f && f->IsDocumentFrame();
    }
};

// Closing a changed document asks first; each answer, given by keys or by the mouse, does what
// it says: Yes saves (here through Save As, the document being untitled) and closes, No closes
// without saving, Cancel keeps the document as it was.
TEST_F(DialogsTest, SaveQuestionOnClosingAChangedDocument)
{
    struct Case {
        const char* how;
        std::function<void(ModalDialog*)> answer;
        size_t saves;
        bool kept;
    };
    const std::vector<Case> cases = {
        {"Alt+Y", [](ModalDialog*) { shelltest::AltKey('Y'); }, 1, false},
        {"Enter presses the default", [](ModalDialog*) { Keys({VK_RETURN}); }, 1, false},
        {"Alt+N", [](ModalDialog*) { shelltest::AltKey('N'); }, 0, false},
        {"a click on No", [](ModalDialog* d) { ClickOn(ButtonNamed(d, "&No")); }, 0, false},
        {"Esc", [](ModalDialog*) { Keys({VK_ESCAPE}); }, 0, true},
        {"Tab twice to Cancel, then Enter",
            [](ModalDialog*) { Keys({VK_TAB, VK_TAB, VK_RETURN}); }, 0, true},
        {"a click on Cancel", [](ModalDialog* d) { ClickOn(ButtonNamed(d, "Cancel")); }, 0,
            true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        ASSERT_EQ(Start(""), 0);
        ASSERT_TRUE(HasDocumentFrame());
        services.last->dirty = 1;
        TestScriptFileName((dir / "saved.GWX").string().c_str());
        static Seen seen;
        seen = Seen();
        static const Case* now;
        now = &c;
        OnNextBox([](ModalDialog* d) {
            PaintNow();
            Look(d, &seen);
            now->answer(d);
        });
        Chord(VK_CONTROL, 'W');
        EXPECT_TRUE(seen.shown);
        EXPECT_EQ(seen.text, "Save changes to \"Untitled\"?");
        EXPECT_EQ(seen.title, "Kelbor Gridwork");
        EXPECT_EQ(seen.buttons, (std::vector<std::string>{"&Yes", "&No", "Cancel"}));
        EXPECT_EQ(seen.defaultButton, "&Yes");
        EXPECT_TRUE(seen.hasIcon);
        EXPECT_EQ(services.saves.size(), c.saves);
        EXPECT_EQ(HasDocumentFrame(), c.kept);
        if (c.kept) {
            EXPECT_EQ(services.last->dirty, 1);
        }
        // The box is gone and the frame takes input again.
        EXPECT_EQ(ModalDialog::Current(), nullptr);
        if (GetFrameHWND()) {
            EXPECT_TRUE(IsWindowEnabled(GetFrameHWND()));
        }
        Stop();
        TestClearScripts();
        services.saves.clear();
    }
}

// A file that is no document says so in the program's alert, with OK as its default; a new
// untitled document takes the place of the one in front.
TEST_F(DialogsTest, DamagedFileAlertComesWithANewUntitledDocument)
{
    ASSERT_EQ(Start(""), 0);
    const int made = services.made;
    const std::string junk = MakeFile("junk.GWX", "JUNK");
    static Seen seen;
    seen = Seen();
    OnNextBox([](ModalDialog* d) {
        PaintNow();
        Look(d, &seen);
        Keys({VK_RETURN});
    });
    TestScriptFileName(junk.c_str());
    Chord(VK_CONTROL, 'O');
    EXPECT_TRUE(seen.shown);
    EXPECT_EQ(seen.text, "Cannot load \"" + junk + ".\"");
    EXPECT_EQ(seen.title, "Kelbor Gridwork");
    EXPECT_EQ(seen.buttons, std::vector<std::string>{"OK"});
    EXPECT_EQ(seen.defaultButton, "OK");
    EXPECT_TRUE(seen.hasIcon);
    EXPECT_EQ(services.made, made + 1);
    EXPECT_TRUE(HasDocumentFrame());
}

// Widths and lines of the alert: a short text gives the narrowest alert, a long one the widest
// with more lines.
TEST_F(DialogsTest, AlertWidthAndLinesFollowTheText)
{
    ASSERT_EQ(Start(""), 0);
    struct Case {
        std::string text;
        int width;
        bool taller;
    };
    const std::vector<Case> cases = {
        {"Disk is full.", 319, false},
        {std::string(60, 'x') + " " + std::string(60, 'y') + " " + std::string(60, 'z'), 400,
            true},
    };
    for (const Case& c : cases) {
        const Seen& seen = LookThenEscape();
        EXPECT_EQ((new AlertDialog())->Run(c.text.c_str()), 1);
        EXPECT_TRUE(seen.shown);
        EXPECT_EQ(seen.size.cx, c.width) << c.text;
        // One line: 110 and 4 more; every further line adds its height.
        if (c.taller) {
            EXPECT_GT(seen.size.cy, 114);
        } else {
            EXPECT_EQ(seen.size.cy, 114);
        }
    }
}

// Centring and the line rule of every box.
TEST_F(DialogsTest, FitRectClampsOnlyWithTextAndCountsLines)
{
    struct Case {
        int screenW, width, textWidth;
        int expectWidth, expectLines;
    };
    // The usable line of a 400-wide dialog: 331 less a tenth, 298.
    const std::vector<Case> cases = {
        {1024, 500, 0, 500, 1},
        {1024, 500, 10, 400, 1},
        {1024, 400, 298, 400, 1},
        {1024, 400, 299, 400, 2},
        {1024, 400, 298 * 3 + 1, 400, 4},
        {540, 500, 10, 360, 1},
    };
    for (const Case& c : cases) {
        TestResetDesktop(c.screenW, 600);
        RECT r{};
        const int lines = ModalDialog::FitRect(&r, c.width, 100, c.textWidth);
        RECT work;
        GetScreenWorkRect(&work);
        EXPECT_EQ(r.right - r.left, c.expectWidth) << c.screenW << " " << c.textWidth;
        EXPECT_EQ(lines, c.expectLines) << c.textWidth;
        EXPECT_EQ(r.left, (work.right - work.left) / 2 - c.expectWidth / 2);
        EXPECT_EQ(r.bottom - r.top, 100);
    }
}

// The two-button question: which button answers what, and which is the default.
TEST_F(DialogsTest, AskYesNoAnswersByFlags)
{
    ASSERT_EQ(Start(""), 0);
    struct Case {
        int flags;
        bool clickRight; // else Enter
        const char* defaultButton;
        int result;
    };
    const std::vector<Case> cases = {
        {0, false, "OK", 1},
        {0, true, "OK", 0},
        {1, false, "Cancel", 0},
        {2, false, "OK", 0},
        {3, false, "Cancel", 1},
        {3, true, "Cancel", 1},
    };
    for (const Case& c : cases) {
        static Seen seen;
        static bool right;
        seen = Seen();
        right = c.clickRight;
        OnNextBox([](ModalDialog* d) {
            Look(d, &seen);
            if (right)
                ClickOn(ButtonNamed(d, "Cancel"));
            else
                Keys({VK_RETURN});
        });
        EXPECT_EQ(AskYesNo("Move selected objects to this layer?", "Cancel", "OK", c.flags),
            c.result)
            << c.flags;
        EXPECT_EQ(seen.buttons, (std::vector<std::string>{"OK", "Cancel"}));
        EXPECT_EQ(seen.defaultButton, c.defaultButton) << c.flags;
        EXPECT_EQ(seen.text, "Move selected objects to this layer?");
        EXPECT_TRUE(seen.hasIcon);
    }
}

// The choice boxes answer the number of the button pressed; button 2 is the default unless a
// later flag names another. The texture store asks through them.
TEST_F(DialogsTest, ChoiceBoxesAnswerTheButtonNumber)
{
    ASSERT_EQ(Start(""), 0);
    struct Case {
        int buttons;
        int flags;
        const char* click; // null: Enter
        const char* defaultButton;
        int result;
    };
    const std::vector<Case> cases = {
        {3, 3, nullptr, "Use Old", 2},
        {3, 4, nullptr, "Rename New", 3},
        {3, 0, "Use New", "Use Old", 1},
        {6, 3, nullptr, "Use Old", 2},
        {6, 0x80, nullptr, "Rename All New", 6},
        {6, 8, "Use All Old", "Use All New", 5},
    };
    for (const Case& c : cases) {
        static Seen seen;
        static const char* click;
        seen = Seen();
        click = c.click;
        OnNextBox([](ModalDialog* d) {
            Look(d, &seen);
            if (click)
                ClickOn(ButtonNamed(d, click));
            else
                Keys({VK_RETURN});
        });
        const char* message = "Texture \"w\" already exists in this model. Use the old or new "
                              "texture?";
        const int got = c.buttons == 3
            ? ChoiceBox3(message, "Use New", "Use Old", "Rename New", c.flags)
            : ChoiceBox6(message, "Use New", "Use Old", "Rename New", "Use All New",
                  "Use All Old", "Rename All New", c.flags);
        EXPECT_EQ(got, c.result) << c.buttons << " " << c.flags;
        EXPECT_EQ(seen.defaultButton, c.defaultButton);
        EXPECT_EQ(seen.buttons.size(), (size_t)c.buttons);
        EXPECT_FALSE(seen.hasIcon);
        EXPECT_EQ(seen.title, "");
    }
    // Gridwork's texture store asks its conflict question in the six-button box.
    GridworkTextures gridwork;
    ScopedService<TextureServices> textures(InstallTextureServices, &gridwork);
    static Seen seen;
    seen = Seen();
    OnNextBox([](ModalDialog* d) {
        Look(d, &seen);
        ClickOn(ButtonNamed(d, "Use All New"));
    });
    EXPECT_EQ(Textures().AskTextureConflict("Texture \"w\" already exists.", 6), kTextureUseAllNew);
    EXPECT_EQ(seen.buttons.size(), 6u);
}

// The text boxes: OK copies the field into the caller's buffer, cut to its size and never past
// it; Cancel leaves the buffer as it was.
TEST_F(DialogsTest, AskTextFillsTheBufferWithinItsSize)
{
    ASSERT_EQ(Start(""), 0);
    struct Case {
        const char* how;
        bool wider;
        const char* typed; // replaces the selected text
        int key;
        int result;
        std::string buffer; // afterwards
    };
    const std::vector<Case> cases = {
        {"typed and Enter", false, "Walls", VK_RETURN, 1, "Walls"},
        {"Esc keeps the buffer", false, "Walls", VK_ESCAPE, 0, "Layer 1"},
        {"long input is cut", false, "ABCDEFGHIJKLMNOP", VK_RETURN, 1, "ABCDEFG"},
        {"the wider box too", true, "http://a.b/c/d/e/f", VK_RETURN, 1, "http://"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        // The buffer is the first 8 bytes of a larger block whose rest must stay untouched.
        char block[32];
        std::memset(block, '#', sizeof block);
        std::strcpy(block, "Layer 1");
        static Seen seen;
        static const Case* now;
        static std::string selected;
        seen = Seen();
        now = &c;
        OnNextBox([](ModalDialog* d) {
            Look(d, &seen);
            HWND edit = Edit(d);
            DWORD from = 0, to = 0;
            SendMessageA(edit, EM_GETSEL, (WPARAM)&from, (LPARAM)&to);
            selected = GetFocus() == edit ? std::to_string(from) + "-" + std::to_string(to) : "";
            TestTypeText(now->typed);
            Keys({now->key});
        });
        const int got = c.wider ? AskTextWithValue("Anchor URL", "Anchor URL:", block, 8, 1)
                                : AskText("New Layer", "Layer Name", block, 8, 1);
        EXPECT_EQ(got, c.result);
        EXPECT_EQ(std::string(block), c.buffer);
        for (size_t i = 8; i < sizeof block; ++i)
            ASSERT_EQ(block[i], '#') << i;
        EXPECT_EQ(selected, "0-7"); // the field has the focus with its text selected
        EXPECT_EQ(seen.size.cx, c.wider ? 400 : 200);
        EXPECT_EQ(seen.title, c.wider ? "Anchor URL" : "New Layer");
        EXPECT_EQ(seen.defaultButton, "OK");
    }
    // A character is never cut in half.
    char small[6];
    std::strcpy(small, "x");
    OnNextBox([](ModalDialog* d) {
        SetWindowTextA(Edit(d), "ab\xc3\xa9\xc3\xa9");
        Keys({VK_RETURN});
    });
    EXPECT_EQ(AskText("Sides", "Sides", small, 6, 2), 1);
    EXPECT_STREQ(small, "ab\xc3\xa9");
}

// A document name too long for the screen switches the save question to its tall layout.
TEST_F(DialogsTest, LongNamesWidenOrTurnTheQuestionsTall)
{
    ASSERT_EQ(Start(""), 0);
    struct Case {
        std::string name;
        bool discard;
        int width, height;
    };
    const std::vector<Case> cases = {
        {"a.GWX", false, 308, 105},
        {"a.GWX", true, -1, 105},
        {std::string(60, 'w') + ".GWX", false, -1, 105},
        {std::string(400, 'w') + ".GWX", false, 370, 165},
        {std::string(400, 'w') + ".GWX", true, 370, 165},
    };
    for (const Case& c : cases) {
        const Seen& seen = LookThenEscape();
        const int got = c.discard ? AskDiscardChanges(c.name.c_str()) : AskSaveChanges(c.name.c_str());
        EXPECT_EQ(got, c.discard ? 0 : 3);
        if (c.width > 0) {
            EXPECT_EQ(seen.size.cx, c.width) << c.name.size();
        } else {
            EXPECT_GT(seen.size.cx, c.discard ? 208 : 308);
        }
        EXPECT_EQ(seen.size.cy, c.height);
        EXPECT_EQ(seen.buttons.size(), c.discard ? 2u : 3u);
    }
}

// Each standard box as a person sees it, against its reviewed picture.
TEST_F(DialogsTest, StandardBoxesAsAPersonSeesThem)
{
    ASSERT_EQ(Start(""), 0);
    struct Case {
        const char* golden;
        std::function<void()> open;
        int key;
    };
    static char text[64];
    const std::vector<Case> cases = {
        {"box_alert.png",
            [] { AlertBox("The model is empty.  You cannot export an empty model."); }, VK_RETURN},
        // A path with no blank in it wraps after its separators inside the box.
        {"box_alert_long_path.png",
            [] {
                AlertBox("The path \"/home/mapper/hexen2/levels/castle/keep/tower/upper/rooms/"
                         "north/with/a/name/far/longer/than/the/box/is/wide/Castle.GWX\" is too "
                         "long: a path of at most 259 characters can be used here.  Nothing was "
                         "read or written through it.");
            },
            VK_RETURN},
        {"box_save.png", [] { AskSaveChanges("Castle.GWX"); }, VK_ESCAPE},
        {"box_discard.png", [] { AskDiscardChanges("Castle.GWX"); }, VK_ESCAPE},
        {"box_yes_no.png",
            [] { AskYesNo("Move selected objects to this layer?", "Cancel", "OK", 0); }, VK_ESCAPE},
        {"box_choice3.png",
            [] {
                ChoiceBox3("Texture \"brick1\" already exists in this model. Use the old or "
                           "new texture?",
                    "Use New", "Use Old", "Rename New", 3);
            },
            VK_RETURN},
        {"box_choice6.png",
            [] {
                ChoiceBox6("Texture \"brick1\" already exists in this model. Use the old or "
                           "new texture?",
                    "Use New", "Use Old", "Rename New", "Use All New", "Use All Old",
                    "Rename All New", 3);
            },
            VK_RETURN},
        {"box_ask_text.png",
            [] {
                std::strcpy(text, "Layer 2");
                AskText("New Layer", "Layer Name", text, sizeof text, 1);
            },
            VK_ESCAPE},
        {"box_ask_value.png",
            [] {
                std::strcpy(text, "");
                AskTextWithValue("Anchor URL", "Anchor URL:", text, sizeof text, 1);
            },
            VK_ESCAPE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.golden);
        static TestImage shot;
        static int key;
        shot = TestImage();
        key = c.key;
        OnNextBox([](ModalDialog* d) {
            PaintNow();
            TestCaptureWindow(Top(d), &shot);
            Keys({key});
        });
        c.open();
        ASSERT_GT(shot.width, 0);
        golden::Compare(shot, c.golden);
    }
}

// The progress window's calls: one window at a time, the bar's scale and fill, a stop that
// sticks, lines cut with dots.
TEST_F(DialogsTest, ProgressWindowBarLinesAndStop)
{
    ASSERT_EQ(Start(""), 0);
    // Without a window every call is harmless.
    EXPECT_EQ(Progress_Step(1), 0);
    Progress_SetLine1("nothing");
    EXPECT_EQ(Progress_GetValue(), 0);
    Progress_Close();

    ASSERT_EQ(Progress_Open(), 0);
    EXPECT_EQ(Progress_Open(), -1);
    EXPECT_EQ(Progress_OpenNoButton(), -1);
    ProgressDialog* p = GetProgressDialog();
    ASSERT_NE(p, nullptr);
    Progress_SetMessage("Kelbor Gridwork");
    Progress_SetLine1("Reading: a file whose name is far too long to be shown on one line.GWX");
    Progress_SetLine2("abc");
    Progress_SetTotal(100);
    Progress_SetValue(0);
    Progress_Show();
    HWND top = p->GetWindow()->GetHWND();
    EXPECT_EQ(Caption(top), "Kelbor Gridwork");
    EXPECT_EQ(Caption(p->GetButton()), "Cancel");
    const std::string line1 = p->GetLine1()->StoredText();
    EXPECT_EQ(line1.substr(line1.size() - 3), "...");
    EXPECT_LT(line1.size(), 70u);
    EXPECT_EQ(p->GetLine2()->StoredText(), "abc");
    RECT client;
    GetClientRect(p->GetHWND(), &client);
    EXPECT_EQ(client.right, 297);
    EXPECT_EQ(client.bottom, 98);
    const RECT bar = p->GetBarRect();
    EXPECT_EQ(bar.left, 13);
    EXPECT_EQ(bar.right, 297 - 87);
    EXPECT_DOUBLE_EQ(p->GetScale(), (bar.right - bar.left) / 100.0);
    // The filled part grows with the value.
    auto filled = [&](int x) {
        TestImage shot;
        TestCaptureWindow(p->GetHWND(), &shot);
        POINT at{x, (bar.top + bar.bottom) / 2};
        return shot.At(at.x, at.y) == 0x454545;
    };
    Progress_SetValue(50);
    EXPECT_EQ(Progress_Step(0), 0);
    const int half = bar.left + (bar.right - bar.left) / 2;
    EXPECT_TRUE(filled(half - 3));
    EXPECT_FALSE(filled(half + 3));
    // Beyond the total, and with no total, the bar is full.
    struct Case {
        int32_t total, value;
        bool full;
    };
    // (A step draws only the filled part: the bar is never emptied between steps.)
    for (const Case& c : {Case{100, 99, false}, Case{100, 101, true}, Case{-1, 3, true},
             Case{0, 1, true}}) {
        Progress_SetTotal(c.total);
        Progress_SetValue(c.total == -1 ? 0 : c.value);
        EXPECT_EQ(Progress_Step(c.total == -1 ? c.value : 0), 0);
        EXPECT_EQ(Progress_GetValue(), c.value);
        EXPECT_EQ(filled(bar.right - 2), c.full) << c.total << " " << c.value;
    }
    // Cancel: the next step and every later one answer the stop.
    ClickOn(p->GetButton());
    EXPECT_NE(Progress_Step(1), 0);
    EXPECT_NE(Progress_Step(1), 0);
    EXPECT_EQ(ProgressStopped(), 1);
    // No frame command ran meanwhile: the program goes on.
    int quit = -1;
    Progress_Close();
    Pump(50, &quit);
    EXPECT_EQ(quit, -1);
    EXPECT_EQ(GetProgressDialog(), nullptr);
    EXPECT_TRUE(IsWindowEnabled(GetFrameHWND()));
}

namespace {

// WM_PAINTs served to each window of the class "PaintCounted".
std::vector<std::pair<HWND, int>> g_paintCounts;

LRESULT CALLBACK CountedProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_PAINT)
        for (auto& [h, n] : g_paintCounts)
            if (h == hwnd)
                n++;
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

int PaintsOf(HWND hwnd)
{
    for (auto& [h, n] : g_paintCounts)
        if (h == hwnd)
            return n;
    return -1;
}

} // namespace

// The next stage of the same work keeps the window: its title and line change and the bar starts
// again; another kind of window, or one the person stopped, is opened anew.
TEST_F(DialogsTest, ProgressWindowGoesOnToTheNextStageInPlace)
{
    ASSERT_EQ(Start(""), 0);
    OpenProgressWindow("Kelbor Gridwork", "Reading: castle.map", 100, "Cancel");
    ProgressDialog* p = GetProgressDialog();
    ASSERT_NE(p, nullptr);
    HWND top = p->GetWindow()->GetHWND();
    const RECT bar = p->GetBarRect();
    auto filled = [&](int x) {
        TestImage shot;
        TestCaptureWindow(p->GetHWND(), &shot);
        return shot.At(x, (bar.top + bar.bottom) / 2) == 0x454545;
    };
    SetProgressValue(90);
    EXPECT_TRUE(filled(bar.left + 2));
    ContinueProgressWindow("Kelbor Gridwork - textures", "Adding WAD2 textures", 4, "Cancel");
    ASSERT_EQ(GetProgressDialog(), p);
    EXPECT_EQ(p->GetWindow()->GetHWND(), top);
    EXPECT_TRUE(IsWindowVisible(top));
    EXPECT_EQ(Caption(top), "Kelbor Gridwork - textures");
    EXPECT_EQ(p->GetLine1()->StoredText(), "Adding WAD2 textures");
    EXPECT_EQ(p->GetValue(), 0);
    EXPECT_EQ(p->GetTotal(), 4);
    Pump();
    EXPECT_FALSE(filled(bar.left + 2));
    SetProgressValue(2);
    const int half = bar.left + (bar.right - bar.left) / 2;
    EXPECT_TRUE(filled(half - 3));
    EXPECT_FALSE(filled(half + 3));

    // Without a button it is another window.
    ContinueProgressWindow("Kelbor Gridwork", "Saving", 10, nullptr);
    ASSERT_NE(GetProgressDialog(), nullptr);
    EXPECT_EQ(GetProgressDialog()->GetButton(), nullptr);
    CloseProgressWindow();

    // Stopped, the work's next stage starts in a window that has not been.
    OpenProgressWindow("Kelbor Gridwork", "Reading: castle.map", 100, "Cancel");
    ClickOn(GetProgressDialog()->GetButton());
    EXPECT_NE(Progress_Step(0), 0);
    ContinueProgressWindow("Kelbor Gridwork", "Adding WAD2 textures", 4, "Cancel");
    ASSERT_NE(GetProgressDialog(), nullptr);
    EXPECT_EQ(ProgressStopped(), 0);
    EXPECT_EQ(Caption(GetProgressDialog()->GetButton()), "Cancel");
    CloseProgressWindow();
    EXPECT_EQ(GetProgressDialog(), nullptr);
}

// As the progress window opens, the windows under it are not drawn where it hides them; once it
// closes they are.
TEST_F(DialogsTest, ProgressWindowLeavesWhatItHidesUndrawnUntilItCloses)
{
    ASSERT_EQ(Start(""), 0);
    WNDCLASSA wc{};
    wc.lpfnWndProc = CountedProc;
    wc.hbrBackground = (HBRUSH)(uintptr_t)(COLOR_WINDOW + 1);
    wc.lpszClassName = "PaintCounted";
    RegisterClassA(&wc);
    RECT work;
    GetScreenWorkRect(&work);
    const int cx = (work.left + work.right) / 2, cy = (work.top + work.bottom) / 2;
    // One well inside where the window comes, one reaching out of it.
    HWND hidden = CreateWindowExA(0, "PaintCounted", "", WS_POPUP | WS_VISIBLE, cx - 40, cy - 15,
        80, 30, nullptr, nullptr, nullptr, nullptr);
    HWND across = CreateWindowExA(0, "PaintCounted", "", WS_POPUP | WS_VISIBLE, cx - 60, cy - 10,
        40, 300, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(hidden && across);
    Pump();
    g_paintCounts = {{hidden, 0}, {across, 0}};
    // Both to be drawn again, as a window closed over them just before would leave them.
    InvalidateRect(hidden, nullptr, TRUE);
    InvalidateRect(across, nullptr, TRUE);
    OpenProgressWindow("Kelbor Gridwork", "Reading: castle.map", 100, "Cancel");
    RECT shown;
    GetWindowRect(GetProgressWindow(), &shown);
    RECT inside;
    GetWindowRect(hidden, &inside);
    ASSERT_TRUE(IntersectRect(&inside, &inside, &shown) && inside.left == cx - 40
        && inside.right == cx + 40 && inside.top == cy - 15 && inside.bottom == cy + 15);
    for (int i = 1; i <= 5; i++)
        SetProgressValue(i);
    EXPECT_EQ(PaintsOf(hidden), 0);
    EXPECT_GT(PaintsOf(across), 0);
    CloseProgressWindow();
    Pump();
    EXPECT_GT(PaintsOf(hidden), 0);
    g_paintCounts.clear();
    DestroyWindow(hidden);
    DestroyWindow(across);
}

// After a picture, closing waits for OK under "Finished loading."; a window without a button
// closes at once.
TEST_F(DialogsTest, ProgressPictureWaitsForOkOnlyWithAButton)
{
    ASSERT_EQ(Start(""), 0);
    for (int mode : {0, 2}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(mode == 0 ? Progress_Open() : Progress_OpenNoButton(), 0);
        Progress_SetMessage("Kelbor Gridwork");
        Progress_SetLine1("Reading: castle.GWX");
        Progress_SetTotal(10);
        Progress_Show();
        const char credits[] = "Built by the test.";
        Progress_ShowPicture(nullptr, credits, (int)sizeof credits - 1);
        ProgressDialog* p = GetProgressDialog();
        ASSERT_NE(p->GetTextBlock(), nullptr);
        EXPECT_EQ(p->GetTextBlock()->StoredText(), "Built by the test.");
        static Seen seen;
        seen = Seen();
        OnNextBox([](ModalDialog* d) {
            Look(d, &seen);
            Keys({VK_RETURN});
        });
        Progress_Close();
        EXPECT_EQ(seen.shown, mode == 0);
        if (mode == 0) {
            EXPECT_EQ(seen.buttons, std::vector<std::string>{"OK"});
            EXPECT_NE(seen.text.find("Finished loading."), std::string::npos);
        }
        EXPECT_EQ(GetProgressDialog(), nullptr);
        ClearBoxScripts();
    }
}

// The start-up step shows the splash and the shell installs the services the lower layers
// call: the busy cursor, the alert, the about box and the credits.
TEST_F(DialogsTest, StartUpInstallsTheBoxesAndTheSplash)
{
    ASSERT_EQ(Start(""), 0);
    bool splash = false;
    for (const SubsystemStep& s : StartupSteps())
        if (std::strcmp(s.name, "ShowSplash") == 0)
            splash = s.run == ShowSplash;
    EXPECT_TRUE(splash);
    EXPECT_NE(StreamBusyHook, nullptr);
    EXPECT_NE(AlertBoxHook, nullptr);
    EXPECT_NE(DocumentCreditsHook, nullptr);
    WNDCLASSA wc{};
    EXPECT_TRUE(GetClassInfoA(GetModuleHandleA(nullptr), "KelborVToolTipsWindow", &wc));
    EXPECT_EQ(wc.hbrBackground, (HBRUSH)(uintptr_t)(COLOR_INFOBK + 1));
    // Long stream work shows the busy cursor once it has run about half a second.
    TestSetTickCount(100000);
    SetCursorKind(0);
    HCURSOR arrow = GetCursor();
    StreamBusyHook(128);
    EXPECT_EQ(GetCursor(), arrow);
    TestAdvanceClock(600);
    StreamBusyHook(128);
    EXPECT_NE(GetCursor(), arrow);
    SetCursorKind(0);
    Stop();
    EXPECT_EQ(StreamBusyHook, nullptr);
    EXPECT_EQ(AlertBoxHook, nullptr);
}

} // namespace

namespace {

// A page that records what its dialog asks of it and can refuse to be left.
struct RecordingPage : DialogDriver {
    std::vector<std::string>* calls;
    int refuse = 0;
    std::string name;
    RecordingPage(std::vector<std::string>* c, std::string n) : calls(c), name(std::move(n)) {}
    int Run(int id) override
    {
        calls->push_back(name + ".Run");
        return DialogDriver::Run(id);
    }
    int EnterPage(int32_t context) override
    {
        calls->push_back(name + ".Enter" + std::to_string(context));
        return 4;
    }
    int LeavePage(int32_t context) override
    {
        calls->push_back(name + ".Leave" + std::to_string(context));
        return 4;
    }
    int ControlChanged(Control*, int value, int, int) override
    {
        calls->push_back(name + ".Changed" + std::to_string(value));
        return refuse ? 2 : 4;
    }
};

// Pages switch at the next draw, in the order leave, run, enter; the page being left may refuse;
// selecting the current page changes nothing; a page without its resource is empty.
TEST_F(DialogsTest, TabbedDialogSwitchesPagesAtTheNextDraw)
{
    ASSERT_EQ(Start(""), 0);
    std::vector<std::string> calls;
    auto* dialog = new TabbedDialog();
    dialog->InitPages();
    RECT r;
    ModalDialog::FitRect(&r, 300, 200, 0);
    dialog->Init(&r);
    dialog->SetTitle("Pages");
    dialog->SetPageContext(7);
    auto* first = new RecordingPage(&calls, "A");
    auto* second = new RecordingPage(&calls, "B");
    // No such dialog resource: the pages are empty, with empty titles.
    EXPECT_EQ(dialog->AddPage(31001, first), 1);
    EXPECT_EQ(dialog->AddPage(31002, second), 1);
    char title[16] = "x";
    first->GetTitle(title, sizeof title);
    EXPECT_STREQ(title, "");
    dialog->SelectPage(first);
    EXPECT_TRUE(dialog->SwitchIsPending());
    EXPECT_EQ(dialog->CurrentPage(), nullptr);
    dialog->SetBuilt(1);
    dialog->Show();
    dialog->Draw(1, 0, 0);
    EXPECT_EQ(dialog->CurrentPage(), first);
    EXPECT_FALSE(dialog->SwitchIsPending());
    EXPECT_EQ(calls, (std::vector<std::string>{"A.Run", "A.Enter7"}));
    // The current page again: nothing pending.
    dialog->SelectPage(first);
    EXPECT_FALSE(dialog->SwitchIsPending());
    // The current page refuses: nothing changes.
    calls.clear();
    first->refuse = 1;
    EXPECT_EQ(dialog->SelectPageByNumber(2), 0);
    dialog->Draw(1, 0, 0);
    EXPECT_EQ(dialog->CurrentPage(), first);
    EXPECT_EQ(calls, std::vector<std::string>{"A.Changed1"});
    // It lets go: the strip's tab redraws the dialog, and the draw switches.
    calls.clear();
    first->refuse = 0;
    EXPECT_EQ(dialog->SelectPageByNumber(2), 1);
    EXPECT_EQ(dialog->CurrentPage(), second);
    EXPECT_EQ(dialog->PreviousPage(), first);
    EXPECT_EQ(calls,
        (std::vector<std::string>{"A.Changed1", "A.Leave7", "B.Run", "B.Enter7"}));
    // A page asked for directly waits for the next draw.
    calls.clear();
    dialog->SelectPage(first);
    EXPECT_EQ(dialog->PendingPage(), first);
    EXPECT_EQ(dialog->CurrentPage(), second);
    dialog->Draw(1, 0, 0);
    EXPECT_EQ(dialog->CurrentPage(), first);
    EXPECT_EQ(dialog->PreviousPage(), second);
    EXPECT_EQ(calls, (std::vector<std::string>{"B.Leave7", "A.Run", "A.Enter7"}));
    EXPECT_EQ(dialog->SelectPageByNumber(3), 0);
    dialog->CloseDialog();
}

} // namespace

namespace {

HWND g_movedWindoid = nullptr;
int g_moves = 0;

// Work run from the queue that moves, sizes and raises a windoid.
LRESULT CALLBACK DialogsWindoidMover(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_USER + 7 && g_movedWindoid) {
        ++g_moves;
        SetWindowPos(g_movedWindoid, HWND_TOP, 321, 222, 90, 70, SWP_NOACTIVATE);
        return 0;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// While the progress window serves the queue the windoids keep their places, sizes and
// stacking; once it is done the same request moves them.
TEST_F(DialogsTest, WindoidsStayPutWhileTheProgressWindowServesTheQueue)
{
    ASSERT_EQ(Start(""), 0);
    Pump();
    auto* windoid = new Window();
    RECT r{100, 120, 200, 220};
    windoid->Create(&r, "W", 40, 40, 4000, 4000, 0, 0, kWindowCaption | kWindowFloating, 1);
    Front()->AddWindow(windoid);
    WNDCLASSA wc{};
    wc.lpfnWndProc = DialogsWindoidMover;
    wc.lpszClassName = "DialogsWindoidMover";
    RegisterClassA(&wc);
    HWND mover = CreateWindowA(
        "DialogsWindoidMover", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(mover, nullptr);
    g_movedWindoid = windoid->GetHWND();
    RECT before;
    GetWindowRect(windoid->GetHWND(), &before);

    ASSERT_EQ(Progress_Open(), 0);
    ProgressDialog* p = GetProgressDialog();
    ASSERT_NE(p, nullptr);
    HWND above = GetWindow(windoid->GetHWND(), GW_HWNDPREV);
    PostMessageA(mover, WM_USER + 7, 0, 0);
    // A step serves what is waiting at once.
    g_moves = 0;
    EXPECT_EQ(Progress_Step(1), 0);
    ASSERT_EQ(g_moves, 1) << "the request was served by the step";
    RECT during;
    GetWindowRect(windoid->GetHWND(), &during);
    EXPECT_TRUE(EqualRect(&during, &before)) << "moved to " << during.left << "," << during.top;
    EXPECT_EQ(GetWindow(windoid->GetHWND(), GW_HWNDPREV), above) << "raised";
    EXPECT_EQ(Window::IsPlacementFrozen(), 0);
    Progress_Close();

    PostMessageA(mover, WM_USER + 7, 0, 0);
    Pump();
    RECT after;
    GetWindowRect(windoid->GetHWND(), &after);
    EXPECT_EQ(after.left, 321);
    EXPECT_EQ(after.top, 222);
    g_movedWindoid = nullptr;
    DestroyWindow(mover);
    windoid->Destroy();
}

} // namespace
