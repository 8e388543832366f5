// Strips of trapezoid tabs the editor draws itself: the tab control of dialogs (wrapped into rows,
// the current tab's row nearest the page), the strip that switches a tabbed dialog's pages, and
// the tab panes of the floating windoids, whose tabs are one set of pages shared by all of them.
#pragma once
#include "framework/Controls.h"
#include "framework/Framework.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

// A one-pixel polyline through the points, in the colour (the tab strips' edges).
void TabLine(HDC dc, COLORREF colour, std::initializer_list<POINT> points);

class TabbedDialog;
class DialogDriver;

// One tab: its name (at most 50 characters), the caller's value, its place after measuring.
struct TabRecord {
    char name[52] = {};
    int32_t value = 0;
    int32_t left = 0, right = 0;
    int32_t textHeight = 0;
    int32_t enabled = 1;
};
constexpr int kTabNameLength = 50;
constexpr int kTabMaxRows = 10;

// Where a tab record comes from; tests make it fail to see that nothing half-added remains.
namespace tabrecords {
// The next `count` tab records cannot be had (0: every one can).
void FailNext(int count);
// 1 when a record may be made now (counts a refusal down).
int Available();
} // namespace tabrecords

class TabControl : public Control {
public:
    TabControl();
    ~TabControl() override;

    void Destroy() override;
    void Detach() override;
    void Draw() override;
    int Click(int x, int y, int flags) override;
    void SetRect(const RECT* rect) override;
    void SetFont(const FontSpec* font) override;
    // Selects the tab at `index`: 1, or 0 when it is out of range, current or disabled.
    virtual int SelectTab(int index);

    // Appends a tab: its value, or -1 when no record could be had (nothing is added then).
    int AddTab(const char* name, int32_t value);
    void Clear();
    int GetCurrentPage() const;
    // Makes the tab with that value current without redrawing or telling anyone.
    void FindPageIndex(int32_t value);
    // The same by position (-1: none).
    void MarkCurrent(int index)
    {
        if (index >= -1 && index < TabCount())
            current_ = index;
    }
    int GetStripHeight();
    void GetLeftAndHeight(int32_t* left, int32_t* height) const;
    void MeasureTabs();
    void EnableTab(int index, int flag);

    // Keys while the strip has the keyboard: Left and Up the tab before, Right and Down the one
    // after, Home and End the first and last; Ctrl+Tab (Ctrl+PgDn) the next and Ctrl+Shift+Tab
    // (Ctrl+PgUp) the one before, round the ends. Disabled tabs are passed over. 1 when taken.
    int KeyDown(int key, int modifiers);
    // Whether the strip holds the keyboard (its pane's own window has the focus).
    int HasKeyFocus() const;

    int TabCount() const { return (int)tabs_.size(); }
    const TabRecord& Tab(int i) const { return tabs_[(size_t)i]; }
    int Current() const { return current_; }
    int RowCount() const { return rowCount_; }
    int TabHeight() const { return tabHeight_; }
    int Slant() const { return slant_; }
    int Changed() const { return changed_; }
    // The row (0 up) that holds tab `index`, -1 when none does.
    int RowOf(int index) const;
    // The row drawn at visual position v from the top.
    int RowAt(int v) const { return v >= 0 && v < rowCount_ ? rowOrder_[v] : -1; }
    // The tab's rectangle in pane coordinates as last drawn (empty before the first drawing).
    RECT TabRect(int index);

protected:
    void DrawRow(int row, int position, COLORREF text, COLORREF face);
    // parts: 1 the face, 2 the edges and the text, 3 both.
    void DrawTrapezoid(const RECT& r, const TabRecord& tab, int slant, COLORREF text,
        COLORREF face, bool focused, int parts = 3);
    void RedrawOwner();
    int StepFrom(int from, int step, bool wrap) const;

    std::vector<TabRecord> tabs_;
    int32_t current_ = 0;
    int32_t slant_ = 12;
    int32_t measured_ = 0;
    int32_t changed_ = 0;
    int32_t tabHeight_ = 25;
    int32_t rowCount_ = 1;
    int32_t currentRow_ = 0;
    int32_t rowFirst_[kTabMaxRows] = {};
    int32_t rowLast_[kTabMaxRows] = {};
    int32_t rowOrder_[kTabMaxRows] = {};
    int32_t rowSelected_[kTabMaxRows] = {};
    int32_t measuredWithDC_ = 0;
};

// The tab strip of a tabbed dialog: each tab owns one page driver (kept in tab order in the
// listener list); choosing a tab asks the page being left, then switches the dialog's page.
class TabPageStrip : public TabControl {
public:
    TabPageStrip(TabbedDialog* dialog, int framed);
    ~TabPageStrip() override;

    void Destroy() override;
    void Draw() override;
    void SetRect(const RECT* rect) override;
    int SelectTab(int index) override;

    // A tab with the driver as its page: the value, or -1 (the driver is then not kept).
    int AddPage(const char* name, int32_t value, DialogDriver* driver);
    void ClearPages();
    // Hands the pages and tabs over to another strip (a template's own replacing this one).
    void MovePagesTo(TabPageStrip* other);
    DialogDriver* PageAt(int index) const;
    int IndexOfPage(const DialogDriver* driver) const;
    TabbedDialog* GetDialog() const { return dialog_; }
    void SetDialog(TabbedDialog* dialog) { dialog_ = dialog; }
    const RECT& PageRect() const { return pageRect_; }
    int IsFramed() const { return framed_; }

private:
    TabbedDialog* dialog_ = nullptr;
    RECT pageRect_{};
    int framed_ = 0;
};

// ---- Tabbed windoids --------------------------------------------------------------------------

// What a tabbed windoid works for: the design document of the Textures windoid, the owner of a
// gallery windoid.
class TabbedWindoidClient {
public:
    virtual ~TabbedWindoidClient() = default;
    // Brings up the document's windoid of that kind ('=' the Textures windoid) the given way.
    virtual int ShowWindoid(int kind, int how) = 0;
    // The rectangle the client gives a control of its layout (97: a gallery's tab strip).
    virtual void GetControlRect(RECT* rect, int flag, int id) = 0;
};

// A pane with one row of tabs along its top.
class TabStripPane : public Pane {
public:
    TabStripPane();
    ~TabStripPane() override;

    void Init();
    void Draw(int kind, int hScroll, int vScroll) override;
    void MouseDown(int x, int y, int flags) override;

    // A tab with a new page id: the id (also when no record could be had).
    virtual int AddTab(const char* name);
    virtual int RemoveTab(int pageId);
    virtual int InsertTab(const char* name, int position);
    virtual int SelectTab(int index);

    int FindTab(int pageId) const;
    // The list operations with a given page id: 1, or 0 when no record could be had.
    int AddTabWithId(const char* name, int pageId);
    int InsertTabWithId(const char* name, int position, int pageId);
    int RemoveTabById(int pageId);
    void DestroyTabs();

    void SetClient(TabbedWindoidClient* client) { client_ = client; }
    TabbedWindoidClient* GetClient() const { return client_; }
    int TabCount() const { return (int)tabs_.size(); }
    const TabRecord& Tab(int i) const { return tabs_[(size_t)i]; }
    int Current() const { return current_; }
    void SetCurrentIndex(int index) { current_ = index; }
    int Slant() const { return slant_; }
    int Changed() const { return changed_; }
    void MarkChanged();

protected:
    void DrawTab(const RECT& r, const TabRecord& tab, COLORREF text, COLORREF face);
    void MeasureTabs(HDC dc);

    TabbedWindoidClient* client_ = nullptr;
    std::vector<TabRecord> tabs_;
    int32_t current_ = 0;
    int32_t slant_ = 0;
    int32_t changed_ = 1;
};

class TabRegistry;

// A tab pane whose tabs are the shared pages: choosing a tab in one windoid shows the page in
// every one of them.
class TabbedWindoid : public TabStripPane {
public:
    ~TabbedWindoid() override;

    // The page operations: a new page in every windoid (its id, or -1 when one refused it).
    int AddTab(const char* name) override { return AddPage(name); }
    int RemoveTab(int pageId) override { return RemovePage(pageId); }
    int InsertTab(const char* name, int position) override { return InsertPage(name, position); }
    int SelectTab(int index) override { return SelectPage(index); }
    virtual int AddPage(const char* name);
    virtual int RemovePage(int pageId);
    virtual int InsertPage(const char* name, int position);
    virtual int SelectPage(int index);
    // Makes the page's tab current here: 0 when no tab has the id.
    virtual int ShowPage(int pageId);

    int OwnPage() const { return ownPage_; }
    TabRegistry* Registry() const { return registry_; }

protected:
    // Joins the shared registry (made when there is none).
    void JoinRegistry();
    // Leaves it (the last to leave frees it); the tab list goes too.
    void LeaveRegistry();

    TabRegistry* registry_ = nullptr;
    int ownPage_ = -1;
};

// The tab pane of a document's Textures windoid: its "Textures" page brings that windoid up.
class TexturesTabPane : public TabbedWindoid {
public:
    // Its page goes with it, and so does its place in the registry.
    ~TexturesTabPane() override;
    // Sets the pane up: joins the registry and adds the "Textures" page.
    void InitTextures();
    void ComputeLayout(RECT* rect, POINT* scroll, int mode, int flag) override;
    int ShowPage(int pageId) override;
};

// The tab pane of a gallery windoid: its "Gallery" page (first, made once and found again by
// name) shows the front frame's gallery panel, and leaving it hides the panel again.
class GalleryTabPane : public TabbedWindoid {
public:
    // Leaves the registry; the "Gallery" page stays for the other gallery windoids.
    ~GalleryTabPane() override;
    void InitGallery();
    void ComputeLayout(RECT* rect, POINT* scroll, int mode, int flag) override;
    int ShowPage(int pageId) override;
};

// The pages every tabbed windoid shows; one at most, made by the first windoid and freed with
// the last.
class TabRegistry {
public:
    static TabRegistry* Instance();
    static TabRegistry* Init();

    void Register(TabbedWindoid* windoid);
    void Unregister(TabbedWindoid* windoid);
    int AddPage(const char* name, int pageId);
    int InsertPage(const char* name, int position, int pageId);
    int RemovePage(int pageId);
    int SelectPage(int pageId);
    int SetCurrent(int pageId);

    int CurrentPage() const { return currentPage_; }
    int WindoidCount() const { return (int)windoids_.size(); }
    const std::vector<TabRecord>& Pages() const { return pages_; }
    const std::vector<TabbedWindoid*>& Windoids() const { return windoids_; }

private:
    TabRegistry() = default;
    std::vector<TabbedWindoid*> windoids_;
    std::vector<TabRecord> pages_;
    int currentPage_ = -1;
};

// Page ids for tabbed windoids: 0, 1, 2, ... for the whole run of the program.
int NewTabPageId();
