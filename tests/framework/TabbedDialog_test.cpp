// A tabbed dialog of the running editor, its pages made from dialog resources, driven by clicks
// and keys from inside its own loop: switching keeps what each page holds, a page holding a value
// its field refuses is not left, OK asks the fields, and the dialog as a person sees it.
#include "DialogSteps.h"
#include "ShellFixture.h"
#define KELBOR_GOLDEN_DIR KELBOR_FRAMEWORK_TEST_DIR "/golden"
#include "win32/golden_util.h"

#include "framework/Controls.h"
#include "framework/DialogTemplate.h"
#include "framework/TabControl.h"
#include "platform/Services.h"

#include <functional>
#include <string>
#include <vector>

namespace {

enum : int {
    kTabsGeneral = 7101,
    kTabsSurfaces = 7102,
    kTabsLighting = 7103,
    kTabsExport = 7104,
};

// A page that gives its number fields their limits once they are made, as every page of the
// editor's dialogs does, and counts its drivers going.
struct TabsLimitedPage : DialogDriver {
    struct Limit {
        int id, min, max;
        const char* label;
    };
    std::vector<Limit> limits;
    int* gone = nullptr;
    explicit TabsLimitedPage(std::vector<Limit> l = {}, int* goneCount = nullptr)
        : limits(std::move(l)), gone(goneCount)
    {
    }
    ~TabsLimitedPage() override
    {
        if (gone)
            ++*gone;
    }
    int Run(int id) override
    {
        const int r = DialogDriver::Run(id);
        for (const Limit& l : limits)
            if (auto* field = dynamic_cast<IntegerField*>(ControlWithId(l.id)))
                field->SetLimits(l.min, l.max, l.label);
        return r;
    }
};

class TabbedDialogTest : public ShellTest {
protected:
    static std::vector<std::string>& Alerts() { return KeptAlerts(); }
    static void RecordAlert(const char* text) { KeepAlert(text); }

    void SetUp() override
    {
        ShellTest::SetUp();
        ASSERT_EQ(Start(""), 0);
        Alerts().clear();
        savedAlert = AlertBoxHook;
        AlertBoxHook = RecordAlert;
        dialogsteps::Clear();
    }
    void TearDown() override
    {
        AlertBoxHook = savedAlert;
        dialogsteps::Clear();
        ShellTest::TearDown();
    }

    // The dialog with its four pages, OK and Cancel below the page; not yet shown.
    TabbedDialog* Build(int* gone = nullptr)
    {
        auto* d = new TabbedDialog();
        d->InitPages(1);
        RECT r;
        ModalDialog::FitRect(&r, 320, 250, 0);
        d->Init(&r);
        d->SetTitle("Level Settings");
        RECT strip{8, 6, 312, 206};
        d->GetStrip()->SetRect(&strip);
        general = new TabsLimitedPage({{204, 1, 256, "Grid size"}}, gone);
        surfaces = new TabsLimitedPage({}, gone);
        lighting = new TabsLimitedPage({{222, 0, 255, "Ambient light"}}, gone);
        exporting = new TabsLimitedPage({}, gone);
        EXPECT_EQ(d->AddPage(kTabsGeneral, general), 1);
        EXPECT_EQ(d->AddPage(kTabsSurfaces, surfaces), 1);
        EXPECT_EQ(d->AddPage(kTabsLighting, lighting), 1);
        EXPECT_EQ(d->AddPage(kTabsExport, exporting), 1);
        ok = AddButton(d, RECT{144, 214, 224, 238}, "OK", IDOK);
        cancel = AddButton(d, RECT{232, 214, 312, 238}, "Cancel", IDCANCEL);
        ok->SetDefault(1);
        d->SetFocusControl(ok->GetWindow());
        d->FitToTabs();
        d->SelectPage(general);
        d->SetBuilt(1);
        return d;
    }
    DialogButton* AddButton(TabbedDialog* d, RECT r, const char* caption, int result)
    {
        auto* b = new DialogButton();
        b->SetRect(&r);
        b->SetCaption(caption);
        b->SetRefValue(result);
        b->SetResult(result);
        d->AddControl(b);
        return b;
    }
    // Runs the dialog with the steps; its answer.
    int RunWithSteps(TabbedDialog* d, std::vector<std::function<void()>> steps)
    {
        // Should a step fail before it queued what ends the dialog, this one ends it.
        steps.push_back([] {
            ADD_FAILURE() << "the dialog was still open after the last step";
            if (ModalDialog* open = ModalDialog::Current())
                open->EndWith(-99);
        });
        dialogsteps::Steps() = std::move(steps);
        OnNextBox([](ModalDialog*) { dialogsteps::Begin(); });
        d->Show();
        const int answer = d->Run();
        EXPECT_EQ(dialogsteps::Next(), dialogsteps::Steps().size() - 1)
            << "the dialog ended before every step ran";
        dialogsteps::Clear();
        return answer;
    }

    // Screen point at the middle of tab i.
    static POINT TabPoint(TabbedDialog* d, int i)
    {
        RECT t = d->GetStrip()->TabRect(i);
        POINT p{(t.left + t.right) / 2, (t.top + t.bottom) / 2};
        ClientToScreen(d->GetHWND(), &p);
        return p;
    }
    static void ClickTab(TabbedDialog* d, int i)
    {
        POINT p = TabPoint(d, i);
        TestClick(p.x, p.y);
    }
    static void ClickOn(HWND w)
    {
        RECT r;
        GetClientRect(w, &r);
        POINT p{r.right / 2, r.bottom / 2};
        ClientToScreen(w, &p);
        TestClick(p.x, p.y);
    }
    static void TypeInto(Control* field, const char* text)
    {
        ASSERT_NE(field, nullptr);
        ClickOn(field->GetWindow());
        TypeOverField(text);
    }
    static void CtrlKey(int key, bool shift = false)
    {
        TestKeyDown(VK_CONTROL);
        if (shift)
            TestKeyDown(VK_SHIFT);
        TestKeyPress(key);
        if (shift)
            TestKeyUp(VK_SHIFT);
        TestKeyUp(VK_CONTROL);
    }
    static std::string TextOf(const DialogDriver* page, int id)
    {
        char buffer[256] = {};
        page->ReadText(id, buffer, sizeof buffer);
        return buffer;
    }

    TabsLimitedPage *general = nullptr, *surfaces = nullptr, *lighting = nullptr,
                    *exporting = nullptr;
    DialogButton *ok = nullptr, *cancel = nullptr;
    void (*savedAlert)(const char*) = nullptr;
};

// The tabs are the templates' captions, in two rows in this width; the first page is built at
// the first draw below the strip, with the template's controls at the page offset.
TEST_F(TabbedDialogTest, PagesComeFromTheirTemplates)
{
    TabbedDialog* d = Build();
    TabPageStrip* strip = d->GetStrip();
    ASSERT_EQ(strip->TabCount(), 4);
    const char* names[] = {"General", "Surfaces and Textures", "Lighting", "Export to Hexen II"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_STREQ(strip->Tab(i).name, names[i]);
        EXPECT_EQ(strip->Tab(i).value, i);
        const DialogDriver* pages[] = {general, surfaces, lighting, exporting};
        EXPECT_EQ(strip->PageAt(i), pages[i]);
    }
    EXPECT_EQ(strip->RowCount(), 2);
    EXPECT_EQ(d->PageTop(), 2 * strip->TabHeight());
    EXPECT_EQ(d->PageLeft(), 8);
    const int answer = RunWithSteps(d, {
        [&] {
            EXPECT_EQ(d->CurrentPage(), general);
            Control* name = general->ControlWithId(202);
            ASSERT_NE(name, nullptr);
            RECT r;
            name->GetRect(&r);
            RECT item;
            DialogItem* entry = nullptr;
            ASSERT_EQ(general->GetTemplate()->GetItem(1, &entry), 0);
            item = entry->rect;
            EXPECT_EQ(r.left, item.left + 8);
            EXPECT_EQ(r.top, item.top + 2 * strip->TabHeight());
            EXPECT_NE(dynamic_cast<IntegerField*>(general->ControlWithId(204)), nullptr);
            EXPECT_EQ(surfaces->ControlWithId(212), nullptr);
            TestKeyPress(VK_ESCAPE);
        },
    });
    EXPECT_EQ(answer, IDCANCEL);
    d->CloseDialog();
}

// What was typed, ticked and chosen on a page is there again when the page comes back; a page
// whose field refuses its value keeps the dialog on it; OK asks the shown page's fields and the
// pages left before read back what they held.
TEST_F(TabbedDialogTest, SwitchingKeepsEachPagesValuesAndOkChecksTheFields)
{
    int gone = 0;
    TabbedDialog* d = Build(&gone);
    const int answer = RunWithSteps(d, {
        [&] {
            ASSERT_EQ(d->CurrentPage(), general);
            TypeInto(general->ControlWithId(202), "Cellar");
            TypeInto(general->ControlWithId(204), "32");
            ClickOn(general->ControlWithId(205)->GetWindow());
            ClickTab(d, 2);
        },
        [&] {
            EXPECT_EQ(d->CurrentPage(), lighting);
            EXPECT_EQ(d->GetStrip()->Current(), 2);
            EXPECT_EQ(general->ControlWithId(202), nullptr);
            EXPECT_EQ(TextOf(general, 202), "Cellar");
            EXPECT_EQ(TextOf(general, 204), "32");
            EXPECT_EQ(general->ReadValue(205, -1), 1);
            EXPECT_TRUE(Alerts().empty());
            TypeInto(lighting->ControlWithId(222), "500");
            ClickTab(d, 0);
        },
        [&] {
            // Refused: said once, and the page stays.
            EXPECT_EQ(Alerts(), std::vector<std::string>{"Ambient light out of range. (0 to 255)"});
            EXPECT_EQ(d->CurrentPage(), lighting);
            EXPECT_EQ(d->GetStrip()->Current(), 2);
            TypeInto(lighting->ControlWithId(222), "40");
            CtrlKey(VK_TAB);
        },
        [&] {
            EXPECT_EQ(d->CurrentPage(), exporting);
            TypeInto(exporting->ControlWithId(232), "cellar.map");
            CtrlKey(VK_TAB, true);
        },
        [&] {
            EXPECT_EQ(d->CurrentPage(), lighting);
            EXPECT_EQ(TextOf(lighting, 222), "40");
            ClickTab(d, 0);
        },
        [&] {
            ASSERT_EQ(d->CurrentPage(), general);
            EXPECT_EQ(TextOf(general, 202), "Cellar");
            EXPECT_EQ(TextOf(general, 204), "32");
            EXPECT_EQ(general->ControlWithId(205)->GetValue(), 1);
            Alerts().clear();
            TypeInto(general->ControlWithId(204), "999");
            ClickOn(ok->GetWindow());
        },
        [&] {
            EXPECT_EQ(Alerts(), std::vector<std::string>{"Grid size out of range. (1 to 256)"});
            EXPECT_TRUE(d->IsRunning());
            TypeInto(general->ControlWithId(204), "64");
            ClickOn(ok->GetWindow());
        },
    });
    EXPECT_EQ(answer, IDOK);
    EXPECT_EQ(TextOf(general, 204), "64");
    EXPECT_EQ(TextOf(lighting, 222), "40");
    EXPECT_EQ(TextOf(exporting, 232), "cellar.map");
    EXPECT_EQ(exporting->ReadValue(233, -1), 0);
    EXPECT_EQ(gone, 0);
    d->CloseDialog();
    // The strip's pages went with the dialog.
    EXPECT_EQ(gone, 4);
}

// Keys on the strip once a tab was clicked: each row is (key, Ctrl, Shift, tab expected after);
// the second tab is disabled and passed over; the ends stop the arrows and wrap Ctrl+Tab.
TEST_F(TabbedDialogTest, KeysMoveAlongTheStrip)
{
    TabbedDialog* d = Build();
    d->GetStrip()->EnableTab(1, 0);
    struct Case {
        int key;
        bool control, shift;
        int expected;
    };
    const Case cases[] = {
        {VK_RIGHT, false, false, 2},
        {VK_RIGHT, false, false, 3},
        {VK_RIGHT, false, false, 3},
        {VK_LEFT, false, false, 2},
        {VK_LEFT, false, false, 0},
        {VK_LEFT, false, false, 0},
        {VK_END, false, false, 3},
        {VK_HOME, false, false, 0},
        {VK_DOWN, false, false, 2},
        {VK_UP, false, false, 0},
        {VK_TAB, true, true, 3},
        {VK_TAB, true, false, 0},
        {VK_NEXT, true, false, 2},
        {VK_PRIOR, true, false, 0},
    };
    std::vector<std::function<void()>> steps;
    steps.push_back([&] {
        EXPECT_EQ(d->CurrentPage(), general);
        ClickTab(d, 0); // the current tab: nothing changes, and the strip does not take the keys
        ClickTab(d, 2);
    });
    steps.push_back([&] {
        EXPECT_EQ(d->GetStrip()->Current(), 2);
        EXPECT_TRUE(d->GetStrip()->HasKeyFocus());
        ClickTab(d, 0);
    });
    for (size_t i = 0; i < std::size(cases); ++i) {
        steps.push_back([&, i] {
            if (i > 0)
                EXPECT_EQ(d->GetStrip()->Current(), cases[i - 1].expected)
                    << "after case " << i - 1;
            else
                EXPECT_EQ(d->GetStrip()->Current(), 0);
            const Case& c = cases[i];
            if (c.control)
                CtrlKey(c.key, c.shift);
            else
                TestKeyPress(c.key);
        });
    }
    steps.push_back([&] {
        EXPECT_EQ(d->GetStrip()->Current(), cases[std::size(cases) - 1].expected);
        EXPECT_EQ(d->CurrentPage(), general);
        // A click on the disabled tab changes nothing.
        ClickTab(d, 1);
    });
    steps.push_back([&] {
        EXPECT_EQ(d->GetStrip()->Current(), 0);
        TestKeyPress(VK_ESCAPE);
    });
    EXPECT_EQ(RunWithSteps(d, std::move(steps)), IDCANCEL);
    d->CloseDialog();
}

// The page being left may refuse (its ControlChanged answers anything but 4): tab and page stay.
TEST_F(TabbedDialogTest, APageThatRefusesKeepsItsTab)
{
    struct TabsStubbornPage : TabsLimitedPage {
        int asked = 0;
        int ControlChanged(Control* c, int value, int, int) override
        {
            if (dynamic_cast<TabPageStrip*>(c))
                asked = value + 100;
            return 2;
        }
    };
    auto* d = new TabbedDialog();
    d->InitPages(0);
    RECT r;
    ModalDialog::FitRect(&r, 372, 200, 0);
    d->Init(&r);
    RECT strip{8, 6, 364, 190};
    d->GetStrip()->SetRect(&strip);
    auto* stubborn = new TabsStubbornPage();
    ASSERT_EQ(d->AddPage(kTabsLighting, stubborn, 40), 1);
    ASSERT_EQ(d->AddPage(kTabsExport, new TabsLimitedPage(), 41), 1);
    d->FitToTabs();
    d->SetEscapeResult(77);
    const int answer = RunWithSteps(d, {
        [&] {
            EXPECT_EQ(d->CurrentPage(), stubborn);
            ClickTab(d, 1);
        },
        [&] {
            EXPECT_EQ(stubborn->asked, 141);
            EXPECT_EQ(d->CurrentPage(), stubborn);
            EXPECT_EQ(d->GetStrip()->Current(), 0);
            EXPECT_EQ(d->SelectPageByNumber(2), 0);
            EXPECT_EQ(d->CurrentPage(), stubborn);
            TestKeyPress(VK_ESCAPE);
        },
    });
    // No Cancel button: Esc gives the dialog's own answer.
    EXPECT_EQ(answer, 77);
    EXPECT_EQ(d->CurrentPage(), stubborn);
    d->CloseDialog();
}

// A tab that cannot be had adds no page, and the driver offered for it is not left behind.
TEST_F(TabbedDialogTest, APageWhoseTabCannotBeHadIsNotAdded)
{
    int gone = 0;
    auto* d = new TabbedDialog();
    d->InitPages(1);
    RECT r;
    ModalDialog::FitRect(&r, 300, 200, 0);
    d->Init(&r);
    ASSERT_EQ(d->AddPage(kTabsGeneral, new TabsLimitedPage({}, &gone)), 1);
    tabrecords::FailNext(1);
    EXPECT_EQ(d->AddPage(kTabsLighting, new TabsLimitedPage({}, &gone)), 0);
    EXPECT_EQ(gone, 1);
    EXPECT_EQ(d->GetStrip()->TabCount(), 1);
    ASSERT_EQ(d->AddPage(kTabsExport, new TabsLimitedPage({}, &gone)), 1);
    EXPECT_EQ(d->GetStrip()->TabCount(), 2);
    EXPECT_STREQ(d->GetStrip()->Tab(1).name, "Export to Hexen II");
    d->CloseDialog();
    EXPECT_EQ(gone, 3);
}

// A single-page dialog's driver outlives the dialog: destroyed after the dialog has closed, it
// does not touch the controls that went with the dialog.
TEST_F(TabbedDialogTest, ADriverDestroyedAfterItsDialogClosed)
{
    int gone = 0;
    auto* d = new ModalDialog();
    RECT r;
    ModalDialog::FitRect(&r, 320, 160, 0);
    d->Init(&r);
    auto* page = new TabsLimitedPage({{222, 0, 255, "Ambient light"}}, &gone);
    ASSERT_EQ(page->Init(d, kTabsLighting), 0);
    EXPECT_EQ(page->Run(kTabsLighting), 4);
    ASSERT_NE(page->ControlWithId(222), nullptr);
    d->CloseDialog();
    Pump();
    page->Destroy();
    EXPECT_EQ(gone, 1);
}

// The window grows by twice what the strip grew when its tabs need more rows than the strip
// was given; a strip that keeps its height moves nothing.
TEST_F(TabbedDialogTest, FitToTabsGrowsTheWindowByTheNewRows)
{
    for (int wide : {1, 0}) {
        auto* d = new TabbedDialog();
        d->InitPages(0);
        RECT r;
        ModalDialog::FitRect(&r, 372, 200, 0);
        d->Init(&r);
        RECT strip{8, 0, wide ? 364 : 200, 25};
        d->GetStrip()->SetRect(&strip);
        d->AddPage(kTabsGeneral, new TabsLimitedPage());
        d->AddPage(kTabsLighting, new TabsLimitedPage());
        if (!wide)
            d->AddPage(kTabsSurfaces, new TabsLimitedPage());
        HWND top = d->GetWindow()->GetHWND();
        RECT before;
        GetWindowRect(top, &before);
        d->FitToTabs();
        RECT after;
        GetWindowRect(top, &after);
        const int rows = d->GetStrip()->RowCount();
        EXPECT_EQ(rows, wide ? 1 : 2);
        EXPECT_EQ(after.bottom - after.top, before.bottom - before.top + (rows - 1) * 50)
            << "wide " << wide;
        EXPECT_EQ(d->PageTop(), rows * 25);
        d->CloseDialog();
    }
}

// The dialog as a person sees it, the Lighting page chosen: its row comes down to the page.
TEST_F(TabbedDialogTest, LooksAsReviewed)
{
    TabbedDialog* d = Build();
    TestImage shot;
    const int answer = RunWithSteps(d, {
        [&] { ClickTab(d, 2); },
        [&] {
            TypeInto(lighting->ControlWithId(222), "48");
            ClickOn(lighting->ControlWithId(223)->GetWindow());
        },
        [&] {
            // The focus rests on OK, so no caret blinks in the picture.
            ok->SetFocus();
            EXPECT_EQ(GetFocus(), ok->GetWindow());
            PaintNow();
            EXPECT_TRUE(TestCaptureWindow(d->GetWindow()->GetHWND(), &shot));
            TestKeyPress(VK_ESCAPE);
        },
    });
    EXPECT_EQ(answer, IDCANCEL);
    d->CloseDialog();
    golden::Compare(shot, "tabbed_dialog.png");
}

} // namespace

namespace {
// Hears what its template's strip tells it.
struct StripWatchingDialog : TabbedDialog {
    std::vector<std::pair<Control*, int>> selected;
    int ControlSelected(Control* control, int value) override
    {
        selected.push_back({control, value});
        return TabbedDialog::ControlSelected(control, value);
    }
};
} // namespace

TEST_F(TabbedDialogTest, ATemplatesTabStripItemBecomesTheStripAndWhatFollowsStandsBelowIt)
{
    auto* d = new StripWatchingDialog();
    d->InitPages(1);
    RECT r;
    ModalDialog::FitRect(&r, 320, 250, 0);
    d->Init(&r);
    TabPageStrip* made = d->GetStrip();
    DialogTemplate t;
    ASSERT_EQ(t.Load(MAKEINTRESOURCE(7003), nullptr), 0);
    ASSERT_EQ(t.CreateControls(d, 0, 0), 1);
    DialogItem* stripItem = nullptr;
    DialogItem* applyItem = nullptr;
    t.GetItem(0, &stripItem);
    t.GetItem(1, &applyItem);
    ASSERT_NE(stripItem, nullptr);
    ASSERT_EQ(stripItem->kind, kItemTabPageStrip);
    TabPageStrip* strip = d->GetStrip();
    ASSERT_NE(strip, nullptr);
    EXPECT_NE(strip, made);
    // At the item's own place, no origin added; the dialog told of it by the item's id.
    RECT sr;
    strip->GetRect(&sr);
    EXPECT_EQ(sr.left, stripItem->rect.left);
    EXPECT_EQ(sr.top, stripItem->rect.top);
    EXPECT_EQ(d->selected, (std::vector<std::pair<Control*, int>>{{strip, 140}}));
    // The button after it stands below the strip.
    const int height = strip->GetStripHeight();
    EXPECT_GT(height, 0);
    Control* apply = nullptr;
    for (Control* c : t.controls)
        if (c->GetId() == 141)
            apply = c;
    ASSERT_NE(apply, nullptr);
    RECT ar;
    apply->GetRect(&ar);
    EXPECT_EQ(ar.left, applyItem->rect.left + stripItem->rect.left);
    EXPECT_EQ(ar.top, applyItem->rect.top + height);
    // Its pages are the dialog's.
    EXPECT_EQ(d->AddPage(kTabsGeneral, new TabsLimitedPage()), 1);
    EXPECT_EQ(strip->PageAt(0) != nullptr, true);
    // Taken away with the template's controls, the dialog holds no strip that has gone.
    EXPECT_EQ(t.RemoveControls(d), 1);
    EXPECT_EQ(d->GetStrip(), nullptr);
    d->CloseDialog();
    t.Free();
}
