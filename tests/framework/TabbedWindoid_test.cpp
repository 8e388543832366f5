// Tabbed windoids of the running editor: a Textures windoid and gallery windoids whose tab panes
// show one shared set of pages, chosen by clicks, and what goes when a windoid closes.
#include "DesignShellFixture.h"

#include "framework/TabControl.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

// The document side of the windoids: records the windoids it is asked to bring up.
struct TabsWindoidClient : TabbedWindoidClient {
    std::vector<std::pair<int, int>> shown;
    int ShowWindoid(int kind, int how) override
    {
        shown.emplace_back(kind, how);
        return 1;
    }
    void GetControlRect(RECT* rect, int, int id) override
    {
        if (id == 97)
            rect->bottom = rect->top + 25;
    }
};

// Clicks the middle of tab i of the pane, as drawn, and lets the shell handle it.
void ClickTab(TabStripPane* p, int i)
{
    p->Refresh(kDrawWhole);
    const TabRecord& t = p->Tab(i);
    POINT at{(t.left + t.right) / 2, 12};
    ClientToScreen(p->GetHWND(), &at);
    TestClick(at.x, at.y);
    PumpShellMessages(400);
}

class TabbedWindoidTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        ASSERT_EQ(Start(""), 0);
    }
    void TearDown() override
    {
        for (Window* w : open)
            Close(w, false);
        open.clear();
        ShellTest::TearDown();
    }
    template <class P>
    P* OpenTabbed(int top, const char* title, void (P::*init)())
    {
        Window* w = AddWindoid(20, top, 420, top + 60, title);
        if (!w)
            return nullptr;
        auto* p = new P();
        (p->*init)();
        p->SetClient(&client);
        w->AddPane(p);
        w->Show();
        open.push_back(w);
        Pump();
        return p;
    }
    // Closes the windoid for good (the window frees itself and its pane).
    void Close(Window* w, bool forget = true)
    {
        if (forget)
            open.erase(std::find(open.begin(), open.end(), w));
        w->Destroy();
        Pump();
    }
    static std::vector<std::string> Names(const TabStripPane* p)
    {
        std::vector<std::string> names;
        for (int i = 0; i < p->TabCount(); ++i)
            names.push_back(p->Tab(i).name);
        return names;
    }

    TabsWindoidClient client;
    std::vector<Window*> open;
};

// A gallery windoid opened beside a Textures windoid: both show "Gallery" first and current;
// a click on "Textures" in the gallery's strip chooses it in both and brings the Textures
// windoid up; closing the Textures windoid takes its page away, the first page left current;
// the last windoid to close frees the shared set, and the next one's page ids carry on.
TEST_F(TabbedWindoidTest, WindoidsShareTheirPages)
{
    auto* textures = OpenTabbed<TexturesTabPane>(10, "Textures", &TexturesTabPane::InitTextures);
    ASSERT_NE(textures, nullptr);
    TabRegistry* registry = TabRegistry::Instance();
    ASSERT_NE(registry, nullptr);
    const int texturesPage = textures->OwnPage();
    EXPECT_EQ(Names(textures), std::vector<std::string>{"Textures"});
    EXPECT_EQ(registry->CurrentPage(), texturesPage);
    EXPECT_EQ(textures->WindoidKind(), 3);

    auto* gallery = OpenTabbed<GalleryTabPane>(100, "Gallery", &GalleryTabPane::InitGallery);
    ASSERT_NE(gallery, nullptr);
    EXPECT_EQ(TabRegistry::Instance(), registry);
    const std::vector<std::string> both{"Gallery", "Textures"};
    EXPECT_EQ(Names(textures), both);
    EXPECT_EQ(Names(gallery), both);
    EXPECT_EQ(gallery->OwnPage(), texturesPage + 1);
    EXPECT_EQ(textures->Current(), 0);
    EXPECT_EQ(gallery->Current(), 0);
    EXPECT_EQ(registry->CurrentPage(), gallery->OwnPage());

    // A second gallery windoid finds the "Gallery" page by its name.
    auto* second = OpenTabbed<GalleryTabPane>(190, "Gallery 2", &GalleryTabPane::InitGallery);
    EXPECT_EQ(second->OwnPage(), gallery->OwnPage());
    EXPECT_EQ(Names(second), both);
    EXPECT_EQ(registry->WindoidCount(), 3);

    ClickTab(gallery, 1);
    EXPECT_EQ(client.shown, (std::vector<std::pair<int, int>>{{'=', 3}}));
    for (TabStripPane* p : std::vector<TabStripPane*>{textures, gallery, second})
        EXPECT_EQ(p->Current(), 1);
    EXPECT_EQ(registry->CurrentPage(), texturesPage);
    // The current tab again: nothing more is asked.
    ClickTab(textures, 1);
    EXPECT_EQ(client.shown.size(), 1u);

    // A page with a long name: cut to fifty in every strip.
    const int longPage = gallery->AddPage(std::string(70, 'n').c_str());
    ASSERT_GE(longPage, 0);
    EXPECT_EQ(std::string(second->Tab(2).name), std::string(50, 'n'));
    EXPECT_EQ(std::string(registry->Pages().back().name), std::string(50, 'n'));
    EXPECT_EQ(textures->RemovePage(longPage), 1);
    EXPECT_EQ(Names(second), both);

    // Closing the Textures windoid, whose page is current: the first page left is.
    Close(textures->GetWindow());
    EXPECT_EQ(Names(gallery), std::vector<std::string>{"Gallery"});
    EXPECT_EQ(Names(second), std::vector<std::string>{"Gallery"});
    EXPECT_EQ(registry->CurrentPage(), gallery->OwnPage());
    EXPECT_EQ(gallery->Current(), 0);
    EXPECT_EQ(second->Current(), 0);

    const int galleryPage = gallery->OwnPage();
    Close(gallery->GetWindow());
    EXPECT_EQ(TabRegistry::Instance(), registry);
    Close(second->GetWindow());
    EXPECT_EQ(TabRegistry::Instance(), nullptr);

    auto* again = OpenTabbed<TexturesTabPane>(10, "Textures", &TexturesTabPane::InitTextures);
    ASSERT_NE(TabRegistry::Instance(), nullptr);
    EXPECT_EQ(Names(again), std::vector<std::string>{"Textures"});
    EXPECT_GT(again->OwnPage(), galleryPage);
    EXPECT_GT(again->OwnPage(), longPage);
}

// Choices that name no tab change nothing; a strip with no page left draws no tab in front.
TEST_F(TabbedWindoidTest, OutOfRangeChoicesChangeNothing)
{
    auto* textures = OpenTabbed<TexturesTabPane>(10, "Textures", &TexturesTabPane::InitTextures);
    ASSERT_NE(textures, nullptr);
    EXPECT_EQ(textures->SelectPage(1), 0);
    EXPECT_EQ(textures->SelectPage(-1), 0);
    EXPECT_EQ(textures->ShowPage(textures->OwnPage() + 1000), 0);
    EXPECT_EQ(textures->Current(), 0);
    // A second Textures windoid that could not have the tab of the current page: it shows its
    // own page's tab, none current, and draws none in front.
    tabrecords::FailNext(1);
    auto* other = OpenTabbed<TexturesTabPane>(100, "Textures 2", &TexturesTabPane::InitTextures);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(Names(other), std::vector<std::string>{"Textures"});
    EXPECT_EQ(other->Current(), -1);
    EXPECT_EQ(Names(textures), (std::vector<std::string>{"Textures", "Textures"}));
    other->Refresh(kDrawWhole);
    Close(other->GetWindow());
    EXPECT_EQ(Names(textures), std::vector<std::string>{"Textures"});
    // Its own page removed: no page is current and the strip still draws.
    EXPECT_EQ(textures->RemovePage(textures->OwnPage()), 1);
    EXPECT_EQ(TabRegistry::Instance()->CurrentPage(), -1);
    EXPECT_EQ(textures->TabCount(), 0);
    EXPECT_EQ(textures->Current(), -1);
    textures->Refresh(kDrawWhole);
    const int page = textures->AddPage("Notes");
    EXPECT_EQ(TabRegistry::Instance()->CurrentPage(), page);
    EXPECT_EQ(textures->Current(), 0);
    textures->Refresh(kDrawWhole);
    EXPECT_EQ(Names(textures), std::vector<std::string>{"Notes"});
}

} // namespace

namespace {

class TabbedWindoidPanelTest : public DesignShellTest {};

// The "Gallery" page stands for the document's gallery panel: choosing another page hides the
// panel, choosing "Gallery" again (in any windoid) shows it, hidden as it was.
TEST_F(TabbedWindoidPanelTest, TheGalleryPageShowsAndHidesThePanel)
{
    ASSERT_EQ(Start(""), 0);
    DocumentFrame* frame = Frame();
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(frame->OpenChildWindow(kGalleryPanelKind), 0);
    Window* panel = static_cast<Window*>(frame->GetDocument()->GetChildWindow(kGalleryPanelKind));
    ASSERT_NE(panel, nullptr);
    panel->Show();
    Pump();
    ASSERT_EQ(frame->GetPanelWindow(), panel);

    TabsWindoidClient client;
    std::vector<TabStripPane*> panes;
    auto open = [&](auto* pane, auto init, int top, const char* title) {
        Window* w = AddWindoid(20, top, 420, top + 60, title);
        (pane->*init)();
        pane->SetClient(&client);
        w->AddPane(pane);
        w->Show();
        Pump();
        panes.push_back(pane);
        return pane;
    };
    auto* textures = open(new TexturesTabPane(), &TexturesTabPane::InitTextures, 10, "Textures");
    auto* gallery = open(new GalleryTabPane(), &GalleryTabPane::InitGallery, 100, "Gallery");
    ASSERT_EQ(gallery->Current(), 0);
    ClickTab(textures, 1);
    EXPECT_EQ(gallery->Current(), 1);
    EXPECT_FALSE(panel->IsVisible());
    EXPECT_EQ(frame->GetPanelWindow(), nullptr);
    // Hiding the panel rearranges the frame, whose document area then lies over these test
    // windoids (see the report); they are brought back up before the next click.
    textures->GetWindow()->BringToFront();
    gallery->GetWindow()->BringToFront();
    Pump();
    ClickTab(textures, 0);
    EXPECT_EQ(gallery->Current(), 0);
    EXPECT_TRUE(panel->IsVisible());
    EXPECT_EQ(frame->GetPanelWindow(), panel);
    gallery->GetWindow()->BringToFront();
    Pump();
    ClickTab(gallery, 1);
    EXPECT_FALSE(panel->IsVisible());
    EXPECT_EQ(client.shown, (std::vector<std::pair<int, int>>{{'=', 3}, {'=', 3}}));
    for (TabStripPane* p : panes)
        p->GetWindow()->Destroy();
    Pump();
    EXPECT_EQ(TabRegistry::Instance(), nullptr);
}

} // namespace
