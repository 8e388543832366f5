// The tab control and the page strip of tabbed dialogs: tabs sized to their names, wrapped into
// at most ten rows, the current tab's row drawn nearest the page.
#include "framework/TabControl.h"

#include "framework/Dialogs.h"
#include "platform/Port.h"
#include "platform/PortDrawing.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace tabrecords {
namespace {
int g_failing = 0;
}
// Negative counts are stored as 0, so nothing is refused. A new call replaces the count still
// pending instead of adding to it.
void FailNext(int count) { g_failing = std::max(0, count); }
int Available()
{
    // Each refusal uses up one of the count: after FailNext(2) the next two calls return 0 and the
    // third returns 1.
    if (g_failing > 0) {
        --g_failing;
        return 0;
    }
    return 1;
}
} // namespace tabrecords

namespace {

const char kMeasureText[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr COLORREF kDisabledText = RGB(0x6E, 0x6E, 0x6E);
constexpr COLORREF kHighlight = RGB(0xFF, 0xFF, 0xFF);

void TabColours(COLORREF* text, COLORREF* face)
{
    if (GetScreenDepth() > 3) {
        *face = GetSysColor(COLOR_BTNFACE);
        *text = GetSysColor(COLOR_BTNTEXT);
    } else {
        *face = RGB(0xFF, 0xFF, 0xFF);
        *text = RGB(0, 0, 0);
    }
}

// Tab names are drawn and measured in font 1 at size 9.
HFONT TabFont() { return GetCachedFont(1, 9, 0); }

// A drawing context to measure with: the current one, else one of the screen for the while.
struct MeasureDC {
    // dc can stay null when no context is to be had; Measure then reports a size of 0 by 0.
    HDC dc = nullptr;
    // Set only when the context was got here, so the destructor releases that one and leaves the
    // current drawing context alone.
    bool own = false;
    HGDIOBJ oldFont = nullptr;
    MeasureDC()
    {
        dc = GetCurrentDC();
        if (!dc) {
            dc = ::GetDC(nullptr);
            own = true;
        }
        if (dc)
            if (HFONT f = TabFont())
                oldFont = SelectObject(dc, f);
    }
    ~MeasureDC()
    {
        // The old font goes back before the release, because a borrowed context is still in use by
        // whoever is drawing.
        if (dc && oldFont)
            SelectObject(dc, oldFont);
        if (own && dc)
            ::ReleaseDC(nullptr, dc);
    }
    SIZE Measure(const char* text) const
    {
        SIZE s{0, 0};
        if (dc)
            GetTextExtentPoint32A(dc, text, (int)strlen(text), &s);
        return s;
    }
};

void CopyTabName(char (&to)[52], const char* name)
{
    std::memset(to, 0, sizeof to);
    // The limit of kTabNameLength + 1 is 51 bytes, that is 50 characters and the ending zero,
    // which fits the 52 byte array. A longer name is cut and a null one gives an empty name.
    if (name)
        std::snprintf(to, kTabNameLength + 1, "%s", name);
}


} // namespace

void TabLine(HDC dc, COLORREF colour, std::initializer_list<POINT> points)
{
    HPEN pen = CreatePen(PS_SOLID, 1, colour);
    HGDIOBJ old = SelectObject(dc, pen);
    bool first = true;
    for (POINT p : points) {
        // The first point only places the pen, so n points give n - 1 segments. LineTo leaves out
        // the end point of a segment, so the last point given is not painted; callers allow for
        // that by going one pixel further.
        if (first)
            MoveToEx(dc, p.x, p.y, nullptr);
        else
            LineTo(dc, p.x, p.y);
        first = false;
    }
    // The pen has to be out of the context before it is deleted, as GDI does not delete an object
    // that is still selected.
    SelectObject(dc, old);
    DeleteObject(pen);
}

// ---- TabControl -------------------------------------------------------------------------------

TabControl::TabControl() = default;
TabControl::~TabControl() = default;

void TabControl::Destroy()
{
    tabs_.clear();
    Control::Destroy();
}

void TabControl::Detach()
{
    // Every control of a pane is detached when the pane leaves its window, and a pane may be
    // given another: the tabs stay until the control is destroyed.
    Control::Detach();
}

void TabControl::Clear()
{
    // current_ is kept, so it may point past the end of the list until tabs are added again;
    // GetCurrentPage and RowOf check the range and answer -1 meanwhile.
    tabs_.clear();
    measured_ = 0;
}

int TabControl::AddTab(const char* name, int32_t value)
{
    if (!tabrecords::Available())
        return -1;
    TabRecord tab;
    CopyTabName(tab.name, name);
    tab.value = value;
    tab.enabled = 1;
    tabs_.push_back(tab);
    // A new tab can change the rows, so the next MeasureTabs must work them out afresh. current_
    // stays as it was: with its starting value of 0, the first tab of a plain TabControl is
    // current as soon as it is added.
    measured_ = 0;
    RedrawOwner();
    return value;
}

void TabControl::EnableTab(int index, int flag)
{
    if (index < 0 || index >= TabCount())
        return;
    tabs_[(size_t)index].enabled = flag ? 1 : 0;
    RedrawOwner();
}

int TabControl::GetCurrentPage() const
{
    return current_ >= 0 && current_ < TabCount() ? tabs_[(size_t)current_].value : -1;
}

void TabControl::FindPageIndex(int32_t value)
{
    // With duplicate values the first tab wins. When no tab has the value, the current one stays.
    for (int i = 0; i < TabCount(); ++i)
        if (tabs_[(size_t)i].value == value) {
            current_ = i;
            return;
        }
}

int TabControl::GetStripHeight()
{
    MeasureTabs();
    return rowCount_ * tabHeight_;
}

void TabControl::GetLeftAndHeight(int32_t* left, int32_t* height) const
{
    if (left)
        *left = rect_.left;
    if (height)
        *height = rect_.bottom - rect_.top;
}

void TabControl::SetRect(const RECT* rect)
{
    // An unchanged rectangle keeps the measurement. MeasureTabs cuts rect_ down to the height of
    // the rows, so the comparison is with that shorter rectangle and not with the one last passed
    // in.
    if (!rect || EqualRect(rect, &rect_))
        return;
    measured_ = 0;
    Control::SetRect(rect);
}

void TabControl::SetFont(const FontSpec* font)
{
    Control::SetFont(font);
    MeasureDC m;
    const SIZE s = m.Measure(kMeasureText);
    // The height only grows, and only when the text no longer fits: from 25, a text height of 30
    // gives 38, while one of 20 leaves 25.
    if (tabHeight_ < s.cy) {
        tabHeight_ = s.cy + 8;
        measured_ = 0;
    }
}

// Lays the tabs out in rows and fits the control's height to them. The result is kept until
// measured_ is cleared, so whatever alters names, width or tab height must clear it.
void TabControl::MeasureTabs()
{
    if (measured_)
        return;
    const bool withDC = GetCurrentDC() != nullptr;
    MeasureDC m;
    const int width = rect_.right - rect_.left;
    slant_ = tabHeight_ / 2;
    rowCount_ = 1;
    rowFirst_[0] = 0;
    int x = 0;
    for (int i = 0; i < TabCount(); ++i) {
        TabRecord& tab = tabs_[(size_t)i];
        const SIZE s = m.Measure(tab.name);
        // Ten pixels more than the text, which leaves five on either side, since DrawTrapezoid
        // starts the name at slant + 5.
        const int w = s.cx + 10;
        tab.textHeight = s.cy;
        // A row holds at least one tab; past the tenth row the tabs stay on the last one.
        if (x + slant_ + w > width && i > rowFirst_[rowCount_ - 1] && rowCount_ < kTabMaxRows) {
            rowLast_[rowCount_ - 1] = i - 1;
            rowFirst_[rowCount_] = i;
            // Until a measurement has been made with a drawing context, each further row starts
            // with its first tab in front. After that a row keeps the front tab it had, as long as
            // that tab is still in it.
            if (!measuredWithDC_)
                rowSelected_[rowCount_] = i;
            x = 0;
            ++rowCount_;
        }
        tab.left = x;
        // A tab has a slant at both ends, but x moves on by only one, so neighbours overlap by a
        // slant. With a slant of 12 and two names 40 wide, w is 50 and the tabs span 0 to 74 and
        // 62 to 136.
        tab.right = x + 2 * slant_ + w;
        x += slant_ + w;
    }
    // Without tabs this is -1 while rowFirst_[0] is 0, so the one row is empty: loops over it do
    // nothing and RowOf finds no tab there.
    rowLast_[rowCount_ - 1] = TabCount() - 1;
    // A row's front tab is one of its own, whatever the rows were before.
    for (int r = 0; r < rowCount_; ++r)
        if (rowSelected_[r] < rowFirst_[r] || rowSelected_[r] > rowLast_[r])
            rowSelected_[r] = rowFirst_[r];
    if (withDC)
        measuredWithDC_ = 1;
    RECT r = rect_;
    r.bottom = r.top + rowCount_ * tabHeight_;
    // The base method is named on purpose: a virtual call would reach TabPageStrip::SetRect, which
    // would overwrite pageRect_ with the height of the tabs alone.
    Control::SetRect(&r);
    measured_ = 1;
    // The rows from the top: the others in order, the current tab's row last.
    currentRow_ = RowOf(current_);
    // With three rows and the current tab in row 0 the order becomes 1, 2, 0. With no current tab,
    // all rows stay in their own order.
    int v = 0;
    for (int row = 0; row < rowCount_; ++row)
        if (row != currentRow_)
            rowOrder_[v++] = row;
    if (currentRow_ >= 0)
        rowOrder_[v] = currentRow_;
}

int TabControl::RowOf(int index) const
{
    if (index < 0 || index >= TabCount())
        return -1;
    for (int r = 0; r < rowCount_; ++r)
        if (rowFirst_[r] <= index && index <= rowLast_[r])
            return r;
    return -1;
}

namespace {
// The band of visual position v: the control's rectangle, widened by 4 towards its neighbours
// when there are several rows, cut into equal rows.
RECT RowBand(const RECT& control, int rowCount, int v)
{
    // Two rows in a control from 0 to 50: position 0 is stretched to 0..54, h is 27 and the band
    // is 2..27; position 1 is stretched to -4..50 and gives 25..50. The bands thus overlap by two
    // pixels.
    RECT c = control;
    if (rowCount > 1) {
        if (v != 0)
            c.top -= 4;
        if (v != rowCount - 1)
            c.bottom += 4;
    }
    const int h = (c.bottom - c.top) / std::max(rowCount, 1);
    return RECT{c.left, c.top + h * v + 2, c.right, c.top + h * (v + 1)};
}
} // namespace

RECT TabControl::TabRect(int index)
{
    MeasureTabs();
    const int row = RowOf(index);
    if (row < 0)
        return RECT{};
    int v = 0;
    // rowOrder_ holds each row once, so the search ends at the position where this row was last
    // placed.
    while (v < rowCount_ && rowOrder_[v] != row)
        ++v;
    const RECT band = RowBand(rect_, rowCount_, v);
    const TabRecord& tab = tabs_[(size_t)index];
    return RECT{rect_.left + tab.left, band.top, rect_.left + tab.right, band.bottom};
}

void TabControl::Draw()
{
    HDC dc = GetCurrentDC();
    if (!dc || !owner_ || !visible_)
        return;
    COLORREF text, face;
    TabColours(&text, &face);
    // Measuring comes before the fill, because it may change the height of rect_.
    MeasureTabs();
    HBRUSH brush = CreateSolidBrush(face);
    FillRect(dc, &rect_, brush);
    DeleteObject(brush);
    // MeasureTabs ordered the rows; the current tab is its row's front one.
    currentRow_ = RowOf(current_);
    // The order is built again here because SelectTab, FindPageIndex and MarkCurrent change
    // current_ without clearing measured_, in which case MeasureTabs returns at once and leaves
    // the earlier order.
    int v = 0;
    for (int row = 0; row < rowCount_; ++row)
        if (row != currentRow_)
            rowOrder_[v++] = row;
    if (currentRow_ >= 0) {
        rowSelected_[currentRow_] = current_;
        rowOrder_[v] = currentRow_;
    }
    for (int position = 0; position < rowCount_; ++position)
        DrawRow(rowOrder_[position], position, text, face);
}

void TabControl::DrawRow(int row, int position, COLORREF text, COLORREF face)
{
    HDC dc = GetCurrentDC();
    const RECT band = RowBand(rect_, rowCount_, position);
    const int front = rowSelected_[row];
    const bool frontInRow = front >= rowFirst_[row] && front <= rowLast_[row];
    auto tabBox = [&](const TabRecord& tab) {
        return RECT{rect_.left + tab.left, band.top, rect_.left + tab.right, band.bottom};
    };
    COLORREF last = text;
    // Without a front tab in the row, every face goes down first and every tab's edges over
    // them: no tab covers its neighbours as the one in front would.
    if (!frontInRow)
        for (int i = rowLast_[row]; i >= rowFirst_[row]; --i)
            DrawTrapezoid(tabBox(tabs_[(size_t)i]), tabs_[(size_t)i], slant_, text, face, false, 1);
    // From right to left, so that each tab lies over the overlapping slant of its right neighbour.
    // The front tab is left for the end.
    for (int i = rowLast_[row]; i >= rowFirst_[row]; --i) {
        if (i == front)
            continue;
        const TabRecord& tab = tabs_[(size_t)i];
        last = tab.enabled ? text : kDisabledText;
        DrawTrapezoid(tabBox(tab), tab, slant_, last, face, false, frontInRow ? 3 : 2);
    }
    const int y = band.bottom - 1;
    // The base line takes the colour of the leftmost tab that is not in front, the last one the
    // loop drew, or the plain text colour when there is none.
    TabLine(dc, last, {POINT{rect_.left, y}, POINT{rect_.right, y}});
    TabLine(dc, kHighlight, {POINT{rect_.left, y + 1}, POINT{rect_.right, y + 1}});
    if (frontInRow) {
        const TabRecord& tab = tabs_[(size_t)front];
        // Drawn after the two base lines so that its face, which reaches below the band, covers
        // them and the tab looks open at the bottom.
        DrawTrapezoid(tabBox(tab), tab, slant_, tab.enabled ? text : kDisabledText, face,
            front == current_ && HasKeyFocus());
    }
}

void TabControl::DrawTrapezoid(const RECT& r, const TabRecord& tab, int slant, COLORREF text,
    COLORREF face, bool focused, int parts)
{
    HDC dc = GetCurrentDC();
    if (!dc)
        return;
    // parts is a set of bits, so 3 passes both this test and the one for the edges and text below.
    if (parts & 1) {
        POINT corners[4] = {{r.left, r.bottom + 1}, {r.left + slant, r.top},
            {r.right - slant, r.top}, {r.right, r.bottom + 1}};
        HRGN region = CreatePolygonRgn(corners, 4, ALTERNATE);
        HBRUSH brush = CreateSolidBrush(face);
        if (region)
            FillRgn(dc, region, brush);
        DeleteObject(brush);
        if (region)
            DeleteObject(region);
    }
    if (!(parts & 2))
        return;
    TabLine(dc, text,
        {POINT{r.left, r.bottom - 1}, POINT{r.left + slant, r.top}, POINT{r.right - slant, r.top},
            POINT{r.right, r.bottom}});
    TabLine(dc, kHighlight,
        {POINT{r.left + 1, r.bottom}, POINT{r.left + slant + 1, r.top + 1},
            POINT{r.right - slant + 1, r.top + 1}});
    RECT clip = r;
    clip.left = r.left + slant + 5;
    // textHeight comes from MeasureTabs, so tabs must be measured before they are drawn. In a band
    // 23 high, a text height of 13 starts the name 5 pixels down.
    clip.top += ((r.bottom - r.top) - tab.textHeight) / 2;
    HGDIOBJ oldFont = nullptr;
    if (HFONT f = TabFont())
        oldFont = SelectObject(dc, f);
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    const COLORREF oldColour = SetTextColor(dc, text);
    ExtTextOutA(dc, clip.left, clip.top, ETO_CLIPPED, &clip, tab.name, (UINT)strlen(tab.name),
        nullptr);
    if (focused) {
        SIZE s{0, 0};
        GetTextExtentPoint32A(dc, tab.name, (int)strlen(tab.name), &s);
        // The ring goes round the text but stops at the tab's right top corner and above its
        // bottom edge, however long the name is.
        RECT ring{clip.left - 2, clip.top - 1, std::min(clip.left + s.cx + 2, (LONG)r.right - slant),
            std::min(clip.top + s.cy + 1, (LONG)r.bottom - 1)};
        DrawFocusRect(dc, &ring);
    }
    SetTextColor(dc, oldColour);
    SetBkMode(dc, oldMode);
    if (oldFont)
        SelectObject(dc, oldFont);
}

int TabControl::Click(int x, int y, int)
{
    // Cleared before any return, so that Changed() afterwards tells whether this click switched
    // tabs.
    changed_ = 0;
    if (!enabled_ || !visible_)
        return 0;
    // This also cuts rect_ to the tab rows, so a click on the page below them is not taken.
    MeasureTabs();
    if (!(y > rect_.top && y < rect_.bottom) || x < rect_.left || x >= rect_.right)
        return 0;
    const int rowHeight = (rect_.bottom - rect_.top) / std::max(rowCount_, 1);
    if (rowHeight <= 0)
        return 1;
    // The division may leave a few pixels over at the bottom; the limit gives them to the last row
    // instead of reading past the order.
    const int v = std::min((y - rect_.top) / rowHeight, rowCount_ - 1);
    const int row = rowOrder_[v];
    int hit = -1;
    for (int i = rowFirst_[row]; i <= rowLast_[row]; ++i) {
        const TabRecord& tab = tabs_[(size_t)i];
        // The last match wins where tabs overlap. With tabs at 0..74 and 62..136 and a slant of
        // 12, x = 66 hits the first, while x = 70 is past 68 and so hits the second.
        if (rect_.left + tab.left + slant_ / 2 < x && x < rect_.left + tab.right)
            hit = i;
    }
    if (hit < 0)
        return 1;
    const int saved = rowSelected_[row];
    // The clicked tab is put in front before SelectTab, which asks the owner to redraw. If the
    // choice is refused, the row gets its earlier front tab back.
    rowSelected_[row] = hit;
    if (!SelectTab(hit)) {
        rowSelected_[row] = saved;
        return 1;
    }
    // Like any tab strip, a clicked one takes the keyboard: the arrows then move along it.
    if (owner_ && owner_->GetHWND() && IsWindow(owner_->GetHWND())) {
        ::SetFocus(owner_->GetHWND());
        // A second redraw, since the focus ring depends on HasKeyFocus, which could still be false
        // during the one made by SelectTab.
        RedrawOwner();
    }
    return 1;
}

int TabControl::SelectTab(int index)
{
    if (index < 0 || index >= TabCount() || index == current_ || !tabs_[(size_t)index].enabled)
        return 0;
    current_ = index;
    changed_ = 1;
    RedrawOwner();
    return 1;
}

void TabControl::RedrawOwner()
{
    if (owner_)
        owner_->Refresh(kDrawWhole);
}

int TabControl::HasKeyFocus() const
{
    return owner_ && owner_->GetHWND() && ::GetFocus() == owner_->GetHWND();
}

// from may lie just outside the list: -1 with step 1 finds the first enabled tab, TabCount() with
// step -1 the last. The answer is -1 when no other enabled tab is found.
int TabControl::StepFrom(int from, int step, bool wrap) const
{
    const int n = TabCount();
    int i = from;
    for (int k = 0; k < n; ++k) {
        i += step;
        if (i < 0 || i >= n) {
            if (!wrap)
                return -1;
            // Adding n first keeps the remainder from being negative: with four tabs, -1 becomes 3
            // and 4 becomes 0.
            i = (i + n) % n;
        }
        if (tabs_[(size_t)i].enabled)
            return i == from ? -1 : i;
    }
    return -1;
}

int TabControl::KeyDown(int key, int modifiers)
{
    if (!enabled_ || TabCount() == 0)
        return 0;
    const bool control = (modifiers & kModifierControl) != 0;
    const bool shift = (modifiers & kModifierShift) != 0;
    int target = -1;
    switch (key) {
    case VK_TAB:
        if (!control)
            return 0;
        // With no current tab, Ctrl+Shift+Tab starts from 0 so that one step back wraps round to
        // the last tab, and Ctrl+Tab starts from -1 to reach the first.
        target = StepFrom(current_ < 0 ? (shift ? 0 : -1) : current_, shift ? -1 : 1, true);
        break;
    case VK_NEXT:
    case VK_PRIOR:
        if (!control)
            return 0;
        target = StepFrom(current_ < 0 ? -1 : current_, key == VK_PRIOR ? -1 : 1, true);
        break;
    case VK_LEFT:
    case VK_UP:
        target = current_ < 0 ? StepFrom(-1, 1, false) : StepFrom(current_, -1, false);
        break;
    case VK_RIGHT:
    case VK_DOWN:
        target = StepFrom(current_ < 0 ? -1 : current_, 1, false);
        break;
    case VK_HOME:
        target = StepFrom(-1, 1, false);
        break;
    case VK_END:
        target = StepFrom(TabCount(), -1, false);
        break;
    default:
        return 0;
    }
    // A key the strip knows counts as taken even when there is nowhere to go, such as Right on the
    // last tab, or when SelectTab refuses.
    if (target >= 0 && target != current_)
        SelectTab(target);
    return 1;
}

// ---- TabPageStrip -----------------------------------------------------------------------------

TabPageStrip::TabPageStrip(TabbedDialog* dialog, int framed) : dialog_(dialog), framed_(framed)
{
    // No page is current at first. The base class starts at 0, and SelectTab(0) would then refuse
    // the first page as already chosen.
    current_ = -1;
}

TabPageStrip::~TabPageStrip() = default;

void TabPageStrip::Destroy()
{
    ClearPages();
    TabControl::Destroy();
}

void TabPageStrip::ClearPages()
{
    // The list is copied and emptied, and the dialog told to forget the pages, before any is
    // destroyed. A call that comes back to the strip meanwhile finds no page through PageAt or
    // IndexOfPage.
    std::vector<void*> pages = listeners_;
    listeners_.clear();
    if (dialog_)
        dialog_->ForgetPages(this);
    for (void* p : pages)
        static_cast<DialogDriver*>(p)->Destroy();
    Clear();
    current_ = -1;
}

void TabPageStrip::MovePagesTo(TabPageStrip* other)
{
    if (!other || other == this)
        return;
    // Tab i and listener i belong together, so they move as pairs. The drivers are handed over and
    // not destroyed.
    for (size_t i = 0; i < tabs_.size() && i < listeners_.size(); ++i) {
        other->tabs_.push_back(tabs_[i]);
        other->listeners_.push_back(listeners_[i]);
    }
    other->measured_ = 0;
    if (other->current_ < 0)
        other->current_ = current_;
    listeners_.clear();
    tabs_.clear();
    current_ = -1;
}

int TabPageStrip::AddPage(const char* name, int32_t value, DialogDriver* driver)
{
    // The count is compared because AddTab's -1 could also be the caller's own value. The driver
    // is added only after its tab, which keeps both lists in step.
    const int before = TabCount();
    AddTab(name, value);
    if (TabCount() == before)
        return -1;
    AddListener(driver);
    return value;
}

DialogDriver* TabPageStrip::PageAt(int index) const
{
    return index >= 0 && index < (int)listeners_.size()
        ? static_cast<DialogDriver*>(listeners_[(size_t)index])
        : nullptr;
}

int TabPageStrip::IndexOfPage(const DialogDriver* driver) const
{
    for (size_t i = 0; i < listeners_.size(); ++i)
        if (listeners_[i] == driver)
            return (int)i;
    return -1;
}

void TabPageStrip::SetRect(const RECT* rect)
{
    if (!rect)
        return;
    // The whole rectangle is kept for the frame, as rect_ shrinks to the tab rows when they are
    // measured.
    pageRect_ = *rect;
    TabControl::SetRect(rect);
}

int TabPageStrip::SelectTab(int index)
{
    if (index < 0 || index >= TabCount() || index == current_ || !tabs_[(size_t)index].enabled)
        return 0;
    if (dialog_) {
        DialogDriver* driver = PageAt(index);
        if (dialog_->CurrentPage()) {
            // The page being left may keep the dialog on it, and so may a field of it whose
            // value it refuses (having said why): a page is never left holding a bad value.
            if (dialog_->ControlChanged(this, tabs_[(size_t)index].value, 0, 0) != 4)
                return 0;
            if (!dialog_->CheckPageValues())
                return 0;
        }
        dialog_->SelectPage(driver);
    }
    current_ = index;
    changed_ = 1;
    RedrawOwner();
    return 1;
}

void TabPageStrip::Draw()
{
    TabControl::Draw();
    HDC dc = GetCurrentDC();
    if (!framed_ || !dc || !owner_ || !visible_)
        return;
    // The frame begins under the tab rows: a page top of 10 and two rows of 25 put y0 at 60.
    const int y0 = pageRect_.top + GetStripHeight();
    const int bottom = pageRect_.bottom - 1, right = pageRect_.right - 1;
    TabLine(dc, GetSysColor(COLOR_BTNHIGHLIGHT),
        {POINT{pageRect_.left, y0}, POINT{pageRect_.left, bottom}});
    // The right side runs to y0 - 1 because the end point is not painted, so the last pixel drawn
    // is at y0.
    TabLine(dc, GetSysColor(COLOR_BTNSHADOW),
        {POINT{pageRect_.left, bottom}, POINT{right, bottom}, POINT{right, y0 - 1}});
}
