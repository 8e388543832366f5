// Tab panes of the floating windoids: one row of tabs whose pages are shared by every tabbed
// windoid of the program, so that choosing a page in one of them chooses it in all.
#include "framework/TabControl.h"

#include "framework/DocumentServices.h"

#include "platform/Port.h"
#include "platform/PortDrawing.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Keeps rows of tabs in step across several windoids. A strip holds its own tab records, measures
// and draws them and finds the tab under a click; a windoid passes page changes to the one
// registry, which calls back each windoid it knows and keeps the master list of pages and the
// current one. Pages are known by id, since an index shifts when tabs come and go. The registry is
// made when the first windoid joins and deletes itself when the last one leaves, so a windoid must
// leave before it is destroyed.
TabRegistry* g_registry = nullptr;
// Only counts up, so the id of a removed page is not given out again. Ids start at 0, which leaves
// -1 free to mean no page.
int g_nextPageId = 0;

const COLORREF kStripHighlight = RGB(0xFF, 0xFF, 0xFF);

void StripColours(COLORREF* text, COLORREF* face)
{
    // A depth of 4 takes the system's button colours, a depth of 3 plain black on white.
    if (GetScreenDepth() > 3) {
        *face = GetSysColor(COLOR_BTNFACE);
        *text = GetSysColor(COLOR_BTNTEXT);
    } else {
        *face = RGB(0xFF, 0xFF, 0xFF);
        *text = RGB(0, 0, 0);
    }
}

TabRecord PageRecord(const char* name, int pageId)
{
    TabRecord tab;
    // The name is cut to kTabNameLength characters and always terminated; a null name leaves the
    // one the new record starts with.
    if (name)
        std::snprintf(tab.name, kTabNameLength + 1, "%s", name);
    tab.value = pageId;
    return tab;
}


} // namespace

int NewTabPageId() { return g_nextPageId++; }

// ---- TabStripPane -----------------------------------------------------------------------------

TabStripPane::TabStripPane() : Pane(0) { windoidKind_ = 3; }
TabStripPane::~TabStripPane() = default;

// Must run before JoinRegistry, which fills tabs_ with the shared pages; run afterwards, it would
// empty them here while the registry still counted them as present.
void TabStripPane::Init()
{
    tabs_.clear();
    current_ = 0;
    client_ = nullptr;
    changed_ = 1;
    windoidKind_ = 3;
}

void TabStripPane::MarkChanged()
{
    // The mark is kept even without a window; only the repaint needs one.
    changed_ = 1;
    if (hwnd_)
        Invalidate();
}

int TabStripPane::AddTab(const char* name)
{
    const int id = NewTabPageId();
    AddTabWithId(name, id);
    return id;
}

int TabStripPane::InsertTab(const char* name, int position)
{
    const int id = NewTabPageId();
    InsertTabWithId(name, position, id);
    return id;
}

int TabStripPane::RemoveTab(int pageId) { return RemoveTabById(pageId); }

int TabStripPane::AddTabWithId(const char* name, int pageId)
{
    return InsertTabWithId(name, TabCount(), pageId);
}

int TabStripPane::InsertTabWithId(const char* name, int position, int pageId)
{
    // A tab that cannot be had is said so: the caller's page is then missing here.
    if (!tabrecords::Available())
        return 0;
    // Any position outside the row means the end, the rule TabRegistry::InsertPage follows too, so
    // that both lists keep the same order.
    if (position < 0 || position >= TabCount())
        position = TabCount();
    // With tabs A, B, C and B current at 1, a tab put in at 0 moves B to 2, and current_ follows
    // it. The upper bound below keeps the first tab of an empty strip from pushing current_ from 0
    // to 1, where there is no tab.
    tabs_.insert(tabs_.begin() + position, PageRecord(name, pageId));
    // The current tab stays the same page when one is put before it.
    if (current_ >= position && current_ < TabCount() - 1 && TabCount() > 1)
        ++current_;
    MarkChanged();
    return 1;
}

// current_ is not moved here; TabRegistry::RemovePage sets it right after this call.
int TabStripPane::RemoveTabById(int pageId)
{
    const int at = FindTab(pageId);
    if (at < 0)
        return 0;
    tabs_.erase(tabs_.begin() + at);
    MarkChanged();
    return 1;
}

// Selecting the tab that is already current succeeds without a repaint.
int TabStripPane::SelectTab(int index)
{
    if (index < 0 || index >= TabCount())
        return 0;
    if (index != current_) {
        current_ = index;
        MarkChanged();
    }
    return 1;
}

int TabStripPane::FindTab(int pageId) const
{
    for (int i = 0; i < TabCount(); ++i)
        if (tabs_[(size_t)i].value == pageId)
            return i;
    return -1;
}

void TabStripPane::DestroyTabs() { tabs_.clear(); }

// Needs slant_ set beforehand, as Draw and MouseDown do, and the same font as DrawTab, or the text
// would not fit its tab.
void TabStripPane::MeasureTabs(HDC dc)
{
    HGDIOBJ old = nullptr;
    if (HFONT f = GetCachedFont(1, 9, 0))
        old = SelectObject(dc, f);
    int x = 0;
    for (TabRecord& tab : tabs_) {
        SIZE s{0, 0};
        GetTextExtentPoint32A(dc, tab.name, (int)strlen(tab.name), &s);
        // Neighbours overlap by one slant. With slant_ 10 and a text 40 wide, w is 50: the first
        // tab runs from 0 to 70 and the next starts at 60.
        const int w = s.cx + 10;
        tab.textHeight = s.cy;
        tab.left = x;
        tab.right = x + 2 * slant_ + w;
        x += slant_ + w;
    }
    if (old)
        SelectObject(dc, old);
}

void TabStripPane::DrawTab(const RECT& r, const TabRecord& tab, COLORREF text, COLORREF face)
{
    HDC dc = GetCurrentDC();
    POINT corners[4] = {{r.left, r.bottom + 1}, {r.left + slant_, r.top},
        {r.right - slant_, r.top}, {r.right, r.bottom + 1}};
    // The fill reaches down over the strip's base line, so the tab drawn after that line looks
    // open towards the page below.
    HRGN region = CreatePolygonRgn(corners, 4, ALTERNATE);
    HBRUSH brush = CreateSolidBrush(face);
    if (region) {
        FillRgn(dc, region, brush);
        DeleteObject(region);
    }
    DeleteObject(brush);
    TabLine(dc, text,
        {POINT{r.left, r.bottom}, POINT{r.left + slant_, r.top}, POINT{r.right - slant_, r.top},
            POINT{r.right, r.bottom}});
    TabLine(dc, kStripHighlight,
        {POINT{r.left + 1, r.bottom + 1}, POINT{r.left + slant_ + 1, r.top + 1},
            POINT{r.right - slant_, r.top + 1}});
    HGDIOBJ old = nullptr;
    if (HFONT f = GetCachedFont(1, 9, 0))
        old = SelectObject(dc, f);
    const int mode = SetBkMode(dc, TRANSPARENT);
    const COLORREF colour = SetTextColor(dc, text);
    const int y = r.top + ((r.bottom - r.top) - tab.textHeight) / 2;
    // The 5 is half of the 10 that MeasureTabs adds to the text width, which centres the name
    // between the slants.
    TextOutA(dc, r.left + slant_ + 5, y, tab.name, (int)strlen(tab.name));
    SetTextColor(dc, colour);
    SetBkMode(dc, mode);
    if (old)
        SelectObject(dc, old);
}

void TabStripPane::Draw(int, int, int)
{
    HDC dc = GetCurrentDC();
    if (!dc || !hwnd_)
        return;
    COLORREF text, face;
    StripColours(&text, &face);
    RECT area;
    GetClientRect(hwnd_, &area);
    // The tabs start 2 below the top, and the slant is half of the height left: an area 22 high
    // gives 10.
    slant_ = (area.bottom - 2) / 2;
    MeasureTabs(dc);
    HBRUSH brush = CreateSolidBrush(face);
    FillRect(dc, &area, brush);
    DeleteObject(brush);
    auto box = [&](const TabRecord& tab) { return RECT{tab.left, 2, tab.right, area.bottom}; };
    // Drawn from right to left so that each tab lies over its right neighbour. The base line comes
    // next and the current tab last, in front of both.
    for (int i = TabCount() - 1; i >= 0; --i)
        if (i != current_)
            DrawTab(box(tabs_[(size_t)i]), tabs_[(size_t)i], text, face);
    TabLine(dc, text, {POINT{0, area.bottom - 1}, POINT{area.right, area.bottom - 1}});
    // No current tab (none left, or none chosen yet) draws none in front.
    if (current_ >= 0 && current_ < TabCount())
        DrawTab(box(tabs_[(size_t)current_]), tabs_[(size_t)current_], text, face);
}

void TabStripPane::MouseDown(int x, int y, int)
{
    if (!hwnd_)
        return;
    RECT area;
    GetClientRect(hwnd_, &area);
    if (!(y > area.top && y < area.bottom))
        return;
    // Worked out again as in Draw, so that the hit test uses the slant for the present height.
    slant_ = (area.bottom - 2) / 2;
    if (HDC dc = GetCurrentDC())
        MeasureTabs(dc);
    int hit = -1;
    // Where two tabs overlap, the later match wins, from half a slant into it. With slant_ 10 and
    // tabs at 0 to 70 and from 60, x = 63 hits the first and x = 67 the second.
    for (int i = 0; i < TabCount(); ++i)
        if (tabs_[(size_t)i].left + slant_ / 2 < x && x < tabs_[(size_t)i].right)
            hit = i;
    if (hit >= 0)
        SelectTab(hit);
}

// ---- TabbedWindoid ----------------------------------------------------------------------------

TabbedWindoid::~TabbedWindoid()
{
    // However the windoid goes (its window closing deletes it), it leaves the shared set.
    if (registry_)
        LeaveRegistry();
}

void TabbedWindoid::JoinRegistry()
{
    registry_ = TabRegistry::Instance() ? TabRegistry::Instance() : TabRegistry::Init();
    // Registering also gives this windoid the pages the others already share.
    registry_->Register(this);
}

void TabbedWindoid::LeaveRegistry()
{
    if (registry_)
        registry_->Unregister(this);
    // Unregister may have deleted the registry, so the pointer is dropped at once. A derived
    // destructor that has already left makes the base destructor's test fail, and nothing is done
    // twice.
    registry_ = nullptr;
    DestroyTabs();
}

int TabbedWindoid::AddPage(const char* name)
{
    const int id = NewTabPageId();
    if (!registry_)
        return -1;
    // -1 is also the answer when just one of the windoids could not take the tab.
    return registry_->AddPage(name, id) ? id : -1;
}

int TabbedWindoid::InsertPage(const char* name, int position)
{
    const int id = NewTabPageId();
    if (!registry_)
        return -1;
    return registry_->InsertPage(name, position, id) ? id : -1;
}

int TabbedWindoid::RemovePage(int pageId) { return registry_ ? registry_->RemovePage(pageId) : 0; }

int TabbedWindoid::SelectPage(int index)
{
    if (index < 0 || index >= TabCount() || !registry_)
        return 0;
    // The index holds only for this row, so the registry is given the page's id.
    return registry_->SelectPage(tabs_[(size_t)index].value);
}

// The registry calls this for each windoid, so it changes this one only. Going back to the
// registry's SelectPage from here would never end.
int TabbedWindoid::ShowPage(int pageId)
{
    const int at = FindTab(pageId);
    if (at < 0)
        return 0;
    if (at != current_) {
        current_ = at;
        MarkChanged();
    }
    return 1;
}

// ---- The Textures and gallery windoids' panes -------------------------------------------------

void TexturesTabPane::InitTextures()
{
    Init();
    JoinRegistry();
    // Each pane adds a page of its own, which its destructor takes away again.
    ownPage_ = AddPage("Textures");
    windoidKind_ = 3;
}

int TexturesTabPane::ShowPage(int pageId)
{
    const int at = FindTab(pageId);
    if (at < 0)
        return 0;
    // A page already in front returns here, so the client is not called again for it.
    if (at == current_)
        return 1;
    if (pageId == ownPage_ && client_)
        client_->ShowWindoid('=', 3);
    current_ = at;
    MarkChanged();
    return 1;
}

void TexturesTabPane::ComputeLayout(RECT* rect, POINT*, int, int)
{
    if (rect)
        rect->bottom = rect->top + 25;
}

TexturesTabPane::~TexturesTabPane()
{
    // The page goes while this pane is still registered; after LeaveRegistry registry_ is null and
    // the registry itself may be gone.
    if (registry_)
        registry_->RemovePage(ownPage_);
    LeaveRegistry();
}

void GalleryTabPane::InitGallery()
{
    Init();
    JoinRegistry();
    ownPage_ = -1;
    // A second gallery pane finds the page the first one made and uses its id.
    for (const TabRecord& page : registry_->Pages())
        if (std::strcmp(page.name, "Gallery") == 0) {
            ownPage_ = page.value;
            break;
        }
    // The Gallery tab comes first, and is made once for every gallery windoid.
    if (ownPage_ < 0)
        ownPage_ = InsertPage("Gallery", 0);
    // Only the indexes are set; ShowPage is not called, so no panel is shown or hidden here.
    registry_->SetCurrent(ownPage_);
    windoidKind_ = 3;
}

namespace {
// The front frame's gallery panel. The frame names it only while it is shown; hidden, its
// document still knows it.
Window* GalleryPanelOf(FrameWindow* frame)
{
    if (!frame)
        return nullptr;
    if (Window* shown = frame->GetPanelWindow())
        return shown;
    if (auto* documentFrame = dynamic_cast<DocumentFrame*>(frame))
        if (FrameDocument* document = documentFrame->GetDocument())
            return static_cast<Window*>(document->GetChildWindow(kGalleryPanelKind));
    return nullptr;
}
} // namespace

int GalleryTabPane::ShowPage(int pageId)
{
    const int at = FindTab(pageId);
    if (at < 0)
        return 0;
    if (at == current_)
        return 1;
    // Read before current_ changes below. The range test is needed because current_ is -1 when no
    // tab is in front.
    const bool leavingOwn = current_ >= 0 && current_ < TabCount()
        && tabs_[(size_t)current_].value == ownPage_;
    FrameWindow* frame = FrontDocumentWindow();
    Window* panel = GalleryPanelOf(frame);
    // A gallery in a floating window of its own is its own panel.
    if (!panel)
        panel = window_;
    // A change between two pages that are not the gallery's touches neither the panel nor the
    // focus.
    if (pageId == ownPage_ || leavingOwn) {
        if (panel) {
            if (pageId == ownPage_)
                panel->Show();
            else
                panel->Hide();
        }
        if (frame && frame->GetHWND())
            SetFocus(frame->GetHWND());
    }
    current_ = at;
    MarkChanged();
    return 1;
}

void GalleryTabPane::ComputeLayout(RECT* rect, POINT*, int, int flag)
{
    if (client_ && rect)
        client_->GetControlRect(rect, flag, 97);
}

// The Gallery page stays in the registry for the windoids that remain, since they share it.
GalleryTabPane::~GalleryTabPane() { LeaveRegistry(); }

// ---- TabRegistry ------------------------------------------------------------------------------

TabRegistry* TabRegistry::Instance() { return g_registry; }

TabRegistry* TabRegistry::Init()
{
    if (!g_registry)
        g_registry = new TabRegistry();
    return g_registry;
}

void TabRegistry::Register(TabbedWindoid* windoid)
{
    if (!windoid)
        return;
    // The newcomer gets the pages in the shared order. With currentPage_ at -1, FindTab gives -1
    // and no tab is in front.
    windoids_.push_back(windoid);
    for (const TabRecord& page : pages_)
        windoid->AddTabWithId(page.name, page.value);
    windoid->SetCurrentIndex(windoid->FindTab(currentPage_));
}

// Deletes the registry when the last windoid leaves, so the caller must not use its pointer
// afterwards. The shared pages go with it, and the next Init starts with none.
void TabRegistry::Unregister(TabbedWindoid* windoid)
{
    auto it = std::find(windoids_.begin(), windoids_.end(), windoid);
    if (it != windoids_.end())
        windoids_.erase(it);
    if (windoids_.empty()) {
        if (g_registry == this)
            g_registry = nullptr;
        delete this;
    }
}

int TabRegistry::AddPage(const char* name, int pageId)
{
    int ok = 1;
    // Runs over a copy, so a windoid that joins or leaves during the calls does not upset the
    // loop.
    for (TabbedWindoid* w : std::vector<TabbedWindoid*>(windoids_))
        if (!w->AddTabWithId(name, pageId))
            ok = 0;
    // The page is recorded even if a windoid refused its tab, and a windoid registered later gets
    // it too.
    pages_.push_back(PageRecord(name, pageId));
    // The first page becomes the current one; this comes after the loop because SetCurrent looks
    // for the tab in each windoid.
    if (currentPage_ == -1)
        SetCurrent(pageId);
    return ok;
}

int TabRegistry::InsertPage(const char* name, int position, int pageId)
{
    int ok = 1;
    for (TabbedWindoid* w : std::vector<TabbedWindoid*>(windoids_))
        if (!w->InsertTabWithId(name, position, pageId))
            ok = 0;
    if (position < 0 || position >= (int)pages_.size())
        pages_.push_back(PageRecord(name, pageId));
    else
        pages_.insert(pages_.begin() + position, PageRecord(name, pageId));
    return ok;
}

int TabRegistry::RemovePage(int pageId)
{
    const bool wasCurrent = pageId == currentPage_;
    if (wasCurrent) {
        currentPage_ = -1;
        // The first other page in shared order follows: with pages 5, 7, 9 and 7 removed, 5
        // becomes current.
        for (const TabRecord& page : pages_)
            if (page.value != pageId) {
                currentPage_ = page.value;
                break;
            }
    }
    for (TabbedWindoid* w : std::vector<TabbedWindoid*>(windoids_)) {
        if (!w->RemoveTabById(pageId))
            return 0;
        // The current page stays, but its index may shift: with pages 4, 5, 6 and 6 current at 2,
        // removing 4 leaves it at 1.
        if (!wasCurrent) {
            w->SetCurrentIndex(w->FindTab(currentPage_));
        } else {
            // The tab that was current is gone: the new current page is shown afresh.
            w->SetCurrentIndex(-1);
            // Works only because the index was set to -1 first. When tab 0 is removed, the new
            // page also sits at 0, and ShowPage would otherwise take it for already shown.
            w->ShowPage(currentPage_);
        }
    }
    for (auto it = pages_.begin(); it != pages_.end(); ++it)
        if (it->value == pageId) {
            pages_.erase(it);
            return 1;
        }
    return 0;
}

int TabRegistry::SelectPage(int pageId)
{
    int ok = 1;
    for (TabbedWindoid* w : std::vector<TabbedWindoid*>(windoids_))
        if (!w->ShowPage(pageId))
            ok = 0;
    currentPage_ = pageId;
    return ok;
}

// Unlike SelectPage, this moves only the indexes and leaves ShowPage and its effects on panels
// out. A windoid without the page gets -1, no tab in front.
int TabRegistry::SetCurrent(int pageId)
{
    int ok = 1;
    for (TabbedWindoid* w : windoids_) {
        const int at = w->FindTab(pageId);
        if (at < 0)
            ok = 0;
        w->SetCurrentIndex(at);
    }
    currentPage_ = pageId;
    return ok;
}
