// The tree view: a hierarchy of items with text, images, states and data, shown as the rows of
// its expanded branches with classic lines and buttons. The parent hears of every change the
// user makes (expansion, selection, label edits) before and after, and may refuse the first.
// Items are separate objects whose address is the HTREEITEM; a handle is checked against the
// live set before use, so a stale or made-up one fails instead of crashing.
#include "win32/controls/views.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

// Holds a tree of linked nodes and shows its expanded part as a flat list of rows. Changes to the
// tree mark the layout as stale through Changed; Settle, UpdateScroll and Rebuild work out rows
// and scroll bars when a later message or WM_PAINT needs them. TreeProc finds the node behind a
// handle and passes it to Expand, Select, DeleteNode or the edit functions, which notify the
// parent around the change. The parent may delete items or the whole control inside a
// notification, so these functions hold the Tree by shared_ptr and look nodes up in live again
// before going on.
struct _TREEITEM {}; // handles are only ever compared and looked up

namespace ctl {

namespace {

// Siblings form a doubly linked list under their parent. Top-level items have Tree::root as
// parent, not null, so linking and unlinking need no special case for them.
struct Node {
    Node* parent = nullptr;
    Node* first = nullptr;
    Node* last = nullptr;
    Node* next = nullptr;
    Node* prev = nullptr;
    std::string text;
    bool textCallback = false;
    int image = 0;
    int selImage = 0;
    UINT state = 0; // without TVIS_SELECTED: the selection is Tree::sel
    int children = 0; // cChildren as last set: 0, 1 or I_CHILDRENCALLBACK
    // Tells a child count of 0 that was set from one that was never given; without it Fetch
    // derives the answer from first.
    bool childrenSet = false;
    LPARAM param = 0;
    // Goes back to -1 when the text or the font changes.
    int width = -1; // the label's text width, measured when first needed
    // Can be left over from an earlier layout once the item is hidden, so Shown compares it with
    // rows.
    int row = -1; // index into Tree::rows while the item shows
    // Set by Rebuild along with row, 0 at the top level.
    int depth = 0;
    bool dying = false; // its TVN_DELETEITEM is on the way
};

HTREEITEM H(Node* n) { return reinterpret_cast<HTREEITEM>(n); }

const int kTreeTimerEdit = 0x7E1;

// One per window. sel, drop, editing and editDue point at nodes owned by live and are emptied by
// FreeSubtree when their node goes.
struct Tree : State {
    // Not in live, so Find does not return it; code that accepts the top level uses FindParent.
    Node root;
    // Owns the nodes and is at once the list of valid handles: erasing an entry frees the node.
    std::unordered_map<Node*, std::unique_ptr<Node>> live;
    std::vector<Node*> rows;
    // rows no longer matches the links or the expanded states.
    bool dirty = true;
    Node* sel = nullptr;
    Node* drop = nullptr;
    int top = 0; // first row shown
    int xoff = 0; // pixels scrolled to the right
    int indent = 19;
    int contentWidth = 0;
    HIMAGELIST normal = nullptr;
    HIMAGELIST stateImages = nullptr;
    HWND edit = nullptr;
    Node* editing = nullptr;
    // Keeps EndEdit from starting a second time while one is under way.
    bool ending = false;
    Node* editDue = nullptr; // label clicked again: edit once the double-click time is over
    int asking = 0; // inside TVN_GETDISPINFO
    bool scrollDue = true;
    bool allInvalid = false; // the whole view waits for WM_PAINT
};

DWORD TreeStyle(HWND hwnd) { return (DWORD)GetWindowLongA(hwnd, GWL_STYLE); }

// The handle is looked up by its value and not followed, so nothing is read from a node that is
// gone.
Node* Find(Tree* t, HTREEITEM h)
{
    Node* n = reinterpret_cast<Node*>(h);
    return n && t->live.count(n) ? n : nullptr;
}
// An item or the invisible root (TVI_ROOT or NULL where the caller means "the top level").
Node* FindParent(Tree* t, HTREEITEM h)
{
    if (!h || h == TVI_ROOT)
        return &t->root;
    return Find(t, h);
}

int ItemHeight(Tree* t)
{
    // 13 pixels of font give 16, and images of 16 pixels raise that to 17. The final minimum of 1
    // keeps the divisions by the height valid.
    int h = TextHeight(FontOf(t)) + 3;
    int cx = 0, cy = 0;
    if (t->normal && ImageList_GetIconSize(t->normal, &cx, &cy))
        h = std::max(h, cy + 1);
    return std::max(h, 1);
}

int PageRows(HWND hwnd, Tree* t)
{
    RECT rc;
    GetClientRect(hwnd, &rc);
    // Whole rows: 100 pixels at 16 a row make 6. The minimum of 1 keeps paging and scrolling going
    // in a very low window.
    return std::max((int)rc.bottom / ItemHeight(t), 1);
}

bool RootLines(HWND hwnd) { return (TreeStyle(hwnd) & TVS_LINESATROOT) != 0; }

// Asks the parent for what the item leaves to it (TVN_GETDISPINFO); `mask` says what.
void AskParent(HWND hwnd, Tree* t, Node* n, UINT mask, std::string* text, int* image, int* selImage,
    int* children)
{
    // Five nested questions get through; the next one returns with the caller's values unchanged.
    if (t->asking > 4)
        return; // a parent that asks the control back for the same item
    NMTVDISPINFOA di{};
    char buf[MAX_PATH + 1] = {0};
    di.item.mask = mask;
    di.item.hItem = H(n);
    di.item.state = n->state | (t->sel == n ? TVIS_SELECTED : 0);
    di.item.lParam = n->param;
    // The parent may write into buf or put its own pointer here; AnsweredText is given both.
    di.item.pszText = buf;
    di.item.cchTextMax = MAX_PATH;
    di.item.iImage = n->image;
    di.item.iSelectedImage = n->selImage;
    t->asking++;
    SendNotify(hwnd, &di.hdr, TVN_GETDISPINFOA);
    t->asking--;
    // The parent can delete the item or the control while it answers; n must not be touched then.
    if (!IsWindow(hwnd) || !t->live.count(n))
        return;
    // With this flag the answer is also stored in the item as its own value, so a text is not
    // asked for again.
    bool keep = (di.item.mask & TVIF_DI_SETITEM) != 0;
    if ((mask & TVIF_TEXT) && text) {
        *text = AnsweredText(di.item.pszText, buf);
        if (keep) {
            n->text = *text;
            n->textCallback = false;
            n->width = -1;
        }
    }
    if ((mask & TVIF_IMAGE) && image) {
        *image = di.item.iImage;
        if (keep)
            n->image = di.item.iImage;
    }
    if ((mask & TVIF_SELECTEDIMAGE) && selImage) {
        *selImage = di.item.iSelectedImage;
        if (keep)
            n->selImage = di.item.iSelectedImage;
    }
    if ((mask & TVIF_CHILDREN) && children) {
        *children = di.item.cChildren;
        if (keep)
            n->children = di.item.cChildren, n->childrenSet = true;
    }
}

std::string TextOf(HWND hwnd, Tree* t, Node* n)
{
    if (!n->textCallback)
        return n->text;
    std::string s;
    AskParent(hwnd, t, n, TVIF_TEXT, &s, nullptr, nullptr, nullptr);
    return s;
}

// Real children decide first, then the count the program set. A callback count costs a question to
// the parent, which can delete n, so callers test live afterwards if they go on with it.
bool HasKids(HWND hwnd, Tree* t, Node* n)
{
    if (n->first)
        return true;
    if (!n->childrenSet)
        return false;
    if (n->children != I_CHILDRENCALLBACK)
        return n->children != 0;
    int c = 0;
    AskParent(hwnd, t, n, TVIF_CHILDREN, nullptr, nullptr, nullptr, &c);
    return c != 0;
}

bool Expanded(Node* n) { return (n->state & TVIS_EXPANDED) != 0; }

// Numbers the rows from the links, top to bottom. With A expanded over B and followed by C, A gets
// row 0 at depth 0, B row 1 at depth 1 and C row 2 at depth 0. Hidden items keep their old
// numbers.
void Rebuild(Tree* t)
{
    if (!t->dirty)
        return;
    t->rows.clear();
    // Depth first over the expanded branches, without recursion (trees may be deep).
    Node* n = t->root.first;
    int depth = 0;
    while (n) {
        n->row = (int)t->rows.size();
        n->depth = depth;
        t->rows.push_back(n);
        if (n->first && Expanded(n)) {
            n = n->first;
            depth++;
            continue;
        }
        // At the end of a list it climbs until an ancestor has a next sibling; reaching root means
        // the walk is over.
        while (n && !n->next) {
            n = n->parent;
            depth--;
            if (n == &t->root)
                n = nullptr;
        }
        if (n)
            n = n->next;
    }
    t->dirty = false;
}

bool Shown(Tree* t, Node* n)
{
    Rebuild(t);
    // A stale row number is caught here, as another item or none stands at that place by now.
    return n && n->row >= 0 && n->row < (int)t->rows.size() && t->rows[(size_t)n->row] == n;
}

int LabelWidth(HWND hwnd, Tree* t, Node* n, HDC dc)
{
    // Callback text may differ at the next question, so its width is not kept. The caller must
    // have selected the control's font into dc.
    if (n->textCallback) {
        std::string s = TextOf(hwnd, t, n);
        SIZE sz{};
        GetTextExtentPoint32(dc, s.c_str(), (int)s.size(), &sz);
        return sz.cx;
    }
    if (n->width < 0) {
        SIZE sz{};
        GetTextExtentPoint32(dc, n->text.c_str(), (int)n->text.size(), &sz);
        n->width = sz.cx;
    }
    return n->width;
}

// Left edge of the item's icon (or label without images), before horizontal scrolling.
int ItemLeft(HWND hwnd, Tree* t, Node* n)
{
    // At an indent of 19, depth 2 starts at 38, or at 57 when lines at the root take a column of
    // their own.
    return (n->depth + (RootLines(hwnd) ? 1 : 0)) * t->indent;
}
// The state image (check boxes and the like) comes first, then the icon.
int StateWidth(Tree* t)
{
    int cx = 0, cy = 0;
    if (t->stateImages && ImageList_GetIconSize(t->stateImages, &cx, &cy))
        return cx;
    return 0;
}
int ImageWidth(Tree* t)
{
    int cx = 0, cy = 0;
    if (t->normal && ImageList_GetIconSize(t->normal, &cx, &cy))
        return StateWidth(t) + cx + 3;
    // 3 pixels separate the images from the label.
    return StateWidth(t) + (t->stateImages ? 3 : 0);
}

// The row's label rectangle in client coordinates (the row must be shown).
RECT LabelRect(HWND hwnd, Tree* t, Node* n, HDC dc)
{
    int h = ItemHeight(t);
    int x = ItemLeft(hwnd, t, n) + ImageWidth(t) - t->xoff;
    int y = (n->row - t->top) * h;
    // The 4 extra pixels are the margins of the label box PaintTree draws, 2 on each side of the
    // text.
    return RECT{x, y, x + LabelWidth(hwnd, t, n, dc) + 4, y + h};
}

void UpdateScroll(HWND hwnd, Tree* t)
{
    Rebuild(t);
    RECT rc;
    GetClientRect(hwnd, &rc);
    int page = PageRows(hwnd, t);
    int count = (int)t->rows.size();
    // The last page stays full: 50 rows with 10 to a page let top reach 40.
    t->top = std::clamp(t->top, 0, std::max(count - page, 0));
    // The range ends at the last row, and the page size makes the bar stop at count minus page by
    // itself.
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(count - 1, 0), (UINT)page,
        t->top, 0};
    SetScrollInfo(hwnd, SB_VERT, &si, TRUE);
    // The widest row sets the horizontal range.
    HDC dc = GetDC(hwnd);
    int widest = 0;
    if (dc) {
        HGDIOBJ old = SelectObject(dc, FontOf(t));
        // The loop measures the rows outside the window too, so the horizontal range does not
        // change while scrolling up and down.
        int img = ImageWidth(t);
        for (Node* n : t->rows)
            widest = std::max(widest, ItemLeft(hwnd, t, n) + img + LabelWidth(hwnd, t, n, dc) + 4);
        SelectObject(dc, old);
        ReleaseDC(hwnd, dc);
    }
    // Measured again, because setting the vertical bar can show or hide it and so change the
    // client width.
    GetClientRect(hwnd, &rc);
    t->contentWidth = widest;
    t->xoff = std::clamp(t->xoff, 0, std::max(widest - (int)rc.right, 0));
    SCROLLINFO hi{sizeof hi, SIF_RANGE | SIF_PAGE | SIF_POS, 0, std::max(widest - 1, 0),
        (UINT)std::max((int)rc.right, 1), t->xoff, 0};
    SetScrollInfo(hwnd, SB_HORZ, &hi, TRUE);
}

// The rows and scroll bars are worked out when next needed, so filling or emptying a tree
// costs no layout per item.
void Changed(HWND hwnd, Tree* t)
{
    t->dirty = true;
    t->scrollDue = true;
    // One invalidation covers the changes up to the next WM_PAINT, where PaintTree clears the
    // flag.
    if (!t->allInvalid)
        InvalidateRect(hwnd, nullptr, TRUE);
    t->allInvalid = true;
}

void Settle(HWND hwnd, Tree* t)
{
    if (!t->scrollDue)
        return;
    // Cleared first: measuring can ask the parent, whose messages to the control come through
    // Settle again.
    t->scrollDue = false;
    UpdateScroll(hwnd, t);
}

void SetTop(HWND hwnd, Tree* t, int top)
{
    Settle(hwnd, t);
    Rebuild(t);
    int maxTop = std::max((int)t->rows.size() - PageRows(hwnd, t), 0);
    top = std::clamp(top, 0, maxTop);
    // Nothing moved, so neither scroll bars nor a repaint are needed.
    if (top == t->top)
        return;
    t->top = top;
    UpdateScroll(hwnd, t);
    InvalidateRect(hwnd, nullptr, TRUE);
}

void ShowRow(HWND hwnd, Tree* t, Node* n)
{
    Settle(hwnd, t);
    if (!Shown(t, n))
        return;
    // Scrolls as little as possible. With top 5 and 10 rows to a page, row 20 gives 20 - 10 + 1 =
    // 11, which makes it the last whole row.
    int page = PageRows(hwnd, t);
    if (n->row < t->top)
        SetTop(hwnd, t, n->row);
    else if (n->row >= t->top + page)
        SetTop(hwnd, t, n->row - page + 1);
}

TVITEMA Describe(Tree* t, Node* n)
{
    TVITEMA it{};
    // No item is passed as a zeroed structure, whose mask says that nothing in it is valid.
    if (!n)
        return it;
    it.mask = TVIF_HANDLE | TVIF_STATE | TVIF_PARAM | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    it.hItem = H(n);
    // The selection is kept in Tree::sel, so its bit is added for the parent.
    it.state = n->state | (t->sel == n ? TVIS_SELECTED : 0);
    it.stateMask = 0xFFFF;
    it.lParam = n->param;
    it.iImage = n->image;
    it.iSelectedImage = n->selImage;
    return it;
}

LRESULT TellTree(HWND hwnd, Tree* t, UINT code, UINT action, Node* oldItem, Node* newItem)
{
    NMTREEVIEWA nm{};
    nm.action = action;
    nm.itemOld = Describe(t, oldItem);
    nm.itemNew = Describe(t, newItem);
    // The pointer's place at the last message fetched, in screen coordinates until converted
    // below.
    DWORD pos = GetMessagePos();
    nm.ptDrag = POINT{(short)LOWORD(pos), (short)HIWORD(pos)};
    ScreenToClient(hwnd, &nm.ptDrag);
    return SendNotify(hwnd, &nm.hdr, code);
}

void EndEdit(HWND hwnd, std::shared_ptr<Tree> t, bool keep);
bool DeleteNode(HWND hwnd, std::shared_ptr<Tree> t, Node* n);

// Makes `n` (NULL: none) the selection; `action` is TVC_*. False when the parent refused.
bool Select(HWND hwnd, std::shared_ptr<Tree> t, Node* n, UINT action, bool mayRefuse = true);

void ExpandAncestors(HWND hwnd, std::shared_ptr<Tree> t, Node* n);

// Expansion. `user` sends the notifications every time; a program's TVM_EXPAND only until the
// item has been expanded once. False when refused, or nothing to expand.
bool Expand(HWND hwnd, std::shared_ptr<Tree> t, Node* n, UINT how, bool user)
{
    // The low two bits hold the action, and TVE_COLLAPSERESET is a separate flag on top of a
    // collapse.
    UINT action = how & 3;
    bool reset = (how & TVE_COLLAPSERESET) != 0;
    if (action == TVE_TOGGLE)
        action = Expanded(n) ? TVE_COLLAPSE : TVE_EXPAND;
    if (action != TVE_EXPAND && action != TVE_COLLAPSE)
        return false;
    if (action == TVE_EXPAND && Expanded(n))
        return true;
    // A reset goes on even for a closed branch, since its children still have to be deleted.
    if (action == TVE_COLLAPSE && !Expanded(n) && !reset)
        return true;
    if (action == TVE_EXPAND && !HasKids(hwnd, t.get(), n))
        return false;
    // HasKids may have asked the parent, which can have deleted the item.
    if (!t->live.count(n))
        return false;
    // TVIS_EXPANDEDONCE is what silences later calls from the program; a reset clears it, so the
    // parent is asked to fill the branch again.
    bool tell = user || !(n->state & TVIS_EXPANDEDONCE);
    if (tell) {
        // A parent that fills branches on demand can insert the children here, before the item
        // opens.
        if (TellTree(hwnd, t.get(), TVN_ITEMEXPANDINGA, action, nullptr, n))
            return false;
        if (!IsWindow(hwnd) || !t->live.count(n))
            return false;
    }
    // The rows are about to move under the open editor. Its end also notifies the parent, hence
    // the next test.
    if (t->edit)
        EndEdit(hwnd, t, true);
    if (!t->live.count(n))
        return false;
    if (action == TVE_EXPAND) {
        n->state |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
        // Asked to expand an item that promised children and got none: no button any more.
        if (!n->first && n->childrenSet && n->children == 1)
            n->children = 0;
    } else {
        n->state &= ~TVIS_EXPANDED;
        if (reset)
            n->state &= ~TVIS_EXPANDEDONCE;
        // A selection inside the closed branch moves up to the branch.
        for (Node* p = t->sel ? t->sel->parent : nullptr; p; p = p->parent)
            if (p == n) {
                // The parent cannot refuse this one, or the selection would stay on an item that
                // is out of sight.
                Select(hwnd, t, n, TVC_UNKNOWN, false);
                break;
            }
    }
    if (!IsWindow(hwnd) || !t->live.count(n))
        return false;
    Changed(hwnd, t.get());
    if (tell)
        TellTree(hwnd, t.get(), TVN_ITEMEXPANDEDA, action, nullptr, n);
    if (reset && IsWindow(hwnd) && t->live.count(n)) {
        // Children go too: the next expansion asks for them again.
        while (Node* c = n->first) {
            if (!DeleteNode(hwnd, t, c))
                break;
        }
    }
    return true;
}

void ExpandAncestors(HWND hwnd, std::shared_ptr<Tree> t, Node* n)
{
    // The chain is collected first and then opened from the outermost branch inwards. An ancestor
    // deleted during a notification is skipped.
    std::vector<Node*> chain;
    for (Node* p = n->parent; p && p != &t->root; p = p->parent)
        chain.push_back(p);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        if (t->live.count(*it) && !Expanded(*it))
            Expand(hwnd, t, *it, TVE_EXPAND, false);
}

// The order matters: ask the parent, store the new selection, open its ancestors and scroll to it,
// then report. A handler for TVN_SELCHANGED therefore finds the item selected and its branch
// already dealt with.
bool Select(HWND hwnd, std::shared_ptr<Tree> t, Node* n, UINT action, bool mayRefuse)
{
    // No change and no notification, though the item is still scrolled into view.
    if (n == t->sel) {
        if (n)
            ShowRow(hwnd, t.get(), n);
        return true;
    }
    Node* old = t->sel;
    // Sent even when the answer will not count, so the parent hears of forced moves too.
    LRESULT refuse = TellTree(hwnd, t.get(), TVN_SELCHANGINGA, action, old, n);
    if (!IsWindow(hwnd))
        return false;
    if (refuse && mayRefuse)
        return false;
    if (n && !t->live.count(n))
        return false;
    // Describe would otherwise read the freed node for TVN_SELCHANGED.
    if (old && !t->live.count(old))
        old = nullptr;
    t->sel = n;
    if (n) {
        ExpandAncestors(hwnd, t, n);
        if (!IsWindow(hwnd))
            return false;
        // Opening the ancestors notifies the parent, which may have selected something else by
        // now.
        if (t->sel == n)
            ShowRow(hwnd, t.get(), n);
    }
    InvalidateRect(hwnd, nullptr, TRUE);
    TellTree(hwnd, t.get(), TVN_SELCHANGEDA, action, old, t->sel);
    return true;
}

void FreeSubtree(Tree* t, Node* n)
{
    // Children first, iteratively.
    std::vector<Node*> stack{n};
    // The nodes are listed before the first is freed, because the walk reads child links out of
    // them.
    std::vector<Node*> all;
    while (!stack.empty()) {
        Node* x = stack.back();
        stack.pop_back();
        all.push_back(x);
        for (Node* c = x->first; c; c = c->next)
            stack.push_back(c);
    }
    // sel, drop, editing and editDue are emptied before erase frees the node. rows is left to the
    // next Rebuild, which the caller has to bring about through Changed.
    for (Node* x : all) {
        if (t->sel == x)
            t->sel = nullptr;
        if (t->drop == x)
            t->drop = nullptr;
        if (t->editing == x)
            t->editing = nullptr;
        if (t->editDue == x)
            t->editDue = nullptr;
        t->live.erase(x);
    }
}

// Closes the gap in the sibling list and moves the parent's first or last when n stood at an end.
// n keeps its parent pointer and its own children.
void Unlink(Node* n)
{
    Node* p = n->parent;
    if (n->prev)
        n->prev->next = n->next;
    else if (p)
        p->first = n->next;
    if (n->next)
        n->next->prev = n->prev;
    else if (p)
        p->last = n->prev;
    n->next = n->prev = nullptr;
}

// Deletes an item and its branch, telling the parent of each (TVN_DELETEITEM) first. False for
// an item that is already gone.
bool DeleteNode(HWND hwnd, std::shared_ptr<Tree> t, Node* n)
{
    if (!t->live.count(n))
        return false;
    // A nested delete reports success and leaves the freeing to the outer call, which still works
    // with the node.
    if (n->dying)
        return true;
    std::vector<Node*> order; // children before their parents
    {
        // An item is met twice: the first time it pushes itself again and then its children, the
        // second time it goes into order. A branch A with children B and C comes out as B, C, A.
        std::vector<std::pair<Node*, bool>> stack{{n, false}};
        while (!stack.empty()) {
            auto [x, done] = stack.back();
            stack.pop_back();
            if (done) {
                order.push_back(x);
                continue;
            }
            stack.push_back({x, true});
            for (Node* c = x->last; c; c = c->prev)
                stack.push_back({c, false});
        }
    }
    if (t->editing && std::find(order.begin(), order.end(), t->editing) != order.end()) {
        t->editing = nullptr;
        // While EndEdit is running, the editor is its to close. Otherwise edit is cleared before
        // the window goes, so messages from the closing editor find no edit to finish.
        if (t->edit && !t->ending) {
            HWND e = t->edit;
            t->edit = nullptr;
            DestroyWindow(e);
        }
    }
    bool selGone = t->sel && std::find(order.begin(), order.end(), t->sel) != order.end();
    // Marked before the first notification, so that a handler deleting another item of the branch
    // does not free it under the loop.
    for (Node* x : order)
        x->dying = true;
    for (Node* x : order) {
        if (!t->live.count(x))
            continue;
        NMTREEVIEWA nm{};
        nm.action = TVC_UNKNOWN;
        nm.itemOld = Describe(t.get(), x);
        SendNotify(hwnd, &nm.hdr, TVN_DELETEITEMA);
        if (!IsWindow(hwnd))
            return true;
    }
    if (!t->live.count(n))
        return true; // the parent deleted it meanwhile
    // The selection moves to a neighbour: the next sibling, the previous one, or the parent.
    Node* after = nullptr;
    if (selGone && t->sel) {
        // Chosen while the links are intact; Unlink clears next and prev.
        after = n->next ? n->next : n->prev ? n->prev : n->parent;
        if (after == &t->root)
            after = nullptr;
    }
    Node* parent = n->parent;
    Unlink(n);
    FreeSubtree(t.get(), n);
    // A branch without children does not stay open; a child inserted later starts under a closed
    // item.
    if (parent && parent != &t->root && !parent->first)
        parent->state &= ~TVIS_EXPANDED;
    Changed(hwnd, t.get());
    if (selGone) {
        // Select then sees no old item, so the parent is not handed the freed one.
        t->sel = nullptr;
        if (after)
            Select(hwnd, t, after, TVC_UNKNOWN, false);
    }
    return true;
}

// Builds the node, links it among its siblings and hands it to live. The layout is left to the
// caller, which looks at dirty to see whether the rows changed.
Node* Insert(HWND hwnd, Tree* t, const TVINSERTSTRUCTA* ins)
{
    if (!ins)
        return nullptr;
    Node* parent = FindParent(t, ins->hParent);
    if (!parent)
        return nullptr;
    auto owned = std::make_unique<Node>();
    Node* n = owned.get();
    const TVITEMA& it = ins->item;
    if (it.mask & TVIF_TEXT) {
        if (it.pszText == LPSTR_TEXTCALLBACKA)
            n->textCallback = true;
        else if (it.pszText)
            n->text = it.pszText;
    }
    if (it.mask & TVIF_IMAGE)
        n->image = it.iImage;
    if (it.mask & TVIF_SELECTEDIMAGE)
        n->selImage = it.iSelectedImage;
    // The selected bit is dropped here, because sel holds the selection.
    if (it.mask & TVIF_STATE)
        n->state = it.state & it.stateMask & ~(UINT)TVIS_SELECTED;
    if (it.mask & TVIF_CHILDREN)
        n->children = it.cChildren, n->childrenSet = true;
    if (it.mask & TVIF_PARAM)
        n->param = it.lParam;
    n->parent = parent;
    // Where: first, last, sorted by text, or after a given sibling (else last).
    Node* after = nullptr;
    HTREEITEM where = ins->hInsertAfter;
    if (where == TVI_FIRST)
        after = nullptr;
    else if (where == TVI_SORT) {
        std::string key = TextOf(hwnd, t, n);
        after = nullptr;
        // Goes behind the items that do not sort after the new one, so equal texts stay in the
        // order of insertion. The search stops at the first greater text and thus relies on a list
        // already sorted.
        for (Node* c = parent->first; c; c = c->next) {
            if (lstrcmpiA(TextOf(hwnd, t, c).c_str(), key.c_str()) > 0)
                break;
            after = c;
        }
    } else if (where == TVI_LAST || !where) {
        after = parent->last;
    } else {
        Node* a = Find(t, where);
        // A sibling from another branch or a dead handle falls back to the end of the list.
        after = a && a->parent == parent ? a : parent->last;
    }
    // No predecessor means the front: TVI_FIRST, a sorted item smaller than the rest, or a list
    // still empty. An empty list with TVI_LAST comes to the next branch instead.
    if (where == TVI_FIRST || (!after && where != TVI_LAST)) {
        n->next = parent->first;
        if (parent->first)
            parent->first->prev = n;
        parent->first = n;
        if (!parent->last)
            parent->last = n;
    } else if (!after) {
        parent->first = parent->last = n;
    } else {
        n->prev = after;
        n->next = after->next;
        if (after->next)
            after->next->prev = n;
        else
            parent->last = n;
        after->next = n;
    }
    // From here on Find accepts the handle.
    t->live.emplace(n, std::move(owned));
    // Only a change in the shown rows needs a new layout.
    if (parent == &t->root || (Expanded(parent) && Shown(t, parent)))
        t->dirty = true;
    return n;
}

void Store(HWND hwnd, Tree* t, Node* n, const TVITEMA* it)
{
    (void)hwnd;
    if (it->mask & TVIF_TEXT) {
        if (it->pszText == LPSTR_TEXTCALLBACKA) {
            n->textCallback = true;
            n->text.clear();
        } else {
            n->textCallback = false;
            n->text = it->pszText ? it->pszText : "";
        }
        n->width = -1;
    }
    if (it->mask & TVIF_IMAGE)
        n->image = it->iImage;
    if (it->mask & TVIF_SELECTEDIMAGE)
        n->selImage = it->iSelectedImage;
    if (it->mask & TVIF_STATE) {
        UINT mask = it->stateMask & ~(UINT)TVIS_SELECTED;
        UINT before = n->state;
        // Bits outside the mask keep their value: with state 0x20, a mask of 0x40 and a new value
        // of 0x40 the result is 0x60.
        n->state = (n->state & ~mask) | (it->state & mask);
        // The expanded bit can be set this way without notifications, but the rows change all the
        // same.
        if ((before ^ n->state) & TVIS_EXPANDED)
            t->dirty = true;
    }
    if (it->mask & TVIF_CHILDREN)
        n->children = it->cChildren, n->childrenSet = true;
    if (it->mask & TVIF_PARAM)
        n->param = it->lParam;
}

// Fills in what the mask names. Text and images that were left to the parent are resolved by
// asking it, so the caller gets real values and not callback markers.
void Fetch(HWND hwnd, Tree* t, Node* n, TVITEMA* it)
{
    if (it->mask & TVIF_TEXT) {
        if (it->pszText && it->cchTextMax > 0)
            CopyOut(TextOf(hwnd, t, n), it->pszText, it->cchTextMax);
    }
    // The parent may have deleted the item while it was asked for the text.
    if (!t->live.count(n))
        return;
    if (it->mask & TVIF_IMAGE) {
        it->iImage = n->image;
        if (n->image == I_IMAGECALLBACK)
            AskParent(hwnd, t, n, TVIF_IMAGE, nullptr, &it->iImage, nullptr, nullptr);
    }
    if (it->mask & TVIF_SELECTEDIMAGE) {
        it->iSelectedImage = n->selImage;
        if (n->selImage == I_IMAGECALLBACK)
            AskParent(
                hwnd, t, n, TVIF_SELECTEDIMAGE, nullptr, nullptr, &it->iSelectedImage, nullptr);
    }
    if (it->mask & TVIF_STATE)
        it->state = (n->state | (t->sel == n ? TVIS_SELECTED : 0)) & it->stateMask;
    // Without a count from the program the links give the answer, 1 for at least one child.
    if (it->mask & TVIF_CHILDREN)
        it->cChildren = n->childrenSet ? n->children : (n->first ? 1 : 0);
    if (it->mask & TVIF_PARAM)
        it->lParam = n->param;
}

Node* Next(Tree* t, Node* n, UINT how)
{
    Rebuild(t);
    // These codes need no item to start from, so they are handled before the null test.
    switch (how) {
    case TVGN_ROOT:
        return t->root.first;
    case TVGN_CARET:
        return t->sel;
    case TVGN_DROPHILITE:
        return t->drop;
    case TVGN_FIRSTVISIBLE:
        // top may lie beyond rows that have just become fewer, hence the limit.
        return t->rows.empty() ? nullptr
                               : t->rows[(size_t)std::min(t->top, (int)t->rows.size() - 1)];
    case TVGN_LASTVISIBLE:
        // The last row of the expanded tree, which may lie below the window.
        return t->rows.empty() ? nullptr : t->rows.back();
    }
    if (!n)
        return nullptr;
    switch (how) {
    case TVGN_NEXT:
        return n == &t->root ? nullptr : n->next;
    case TVGN_PREVIOUS:
        return n == &t->root ? nullptr : n->prev;
    case TVGN_PARENT:
        // The root is internal and is handed out as null.
        return n->parent == &t->root ? nullptr : n->parent;
    case TVGN_CHILD:
        return n->first;
    case TVGN_NEXTVISIBLE:
        return Shown(t, n) && n->row + 1 < (int)t->rows.size() ? t->rows[(size_t)n->row + 1]
                                                               : nullptr;
    case TVGN_PREVIOUSVISIBLE:
        return Shown(t, n) && n->row > 0 ? t->rows[(size_t)n->row - 1] : nullptr;
    }
    return nullptr;
}

// The parts of a row under a client point.
Node* HitTest(HWND hwnd, Tree* t, POINT pt, UINT* flags)
{
    RECT rc;
    GetClientRect(hwnd, &rc);
    UINT f = 0;
    if (pt.y < 0)
        f |= TVHT_ABOVE;
    if (pt.y >= rc.bottom)
        f |= TVHT_BELOW;
    if (pt.x < 0)
        f |= TVHT_TOLEFT;
    if (pt.x >= rc.right)
        f |= TVHT_TORIGHT;
    Node* n = nullptr;
    // Outside the client area the direction flags are the whole answer, and two of them can be set
    // at a corner.
    if (!f) {
        Rebuild(t);
        // With top 5 and rows of 16 pixels, y = 40 gives row 7.
        int row = t->top + pt.y / ItemHeight(t);
        if (row < (int)t->rows.size())
            n = t->rows[(size_t)row];
        if (!n)
            f = TVHT_NOWHERE;
        else {
            int left = ItemLeft(hwnd, t, n) - t->xoff;
            int img = ImageWidth(t);
            HDC dc = GetDC(hwnd);
            HGDIOBJ old = dc ? SelectObject(dc, FontOf(t)) : nullptr;
            int labelRight = left + img + (dc ? LabelWidth(hwnd, t, n, dc) : 0) + 4;
            if (dc) {
                SelectObject(dc, old);
                ReleaseDC(hwnd, dc);
            }
            bool buttons = (TreeStyle(hwnd) & TVS_HASBUTTONS) && (n->depth > 0 || RootLines(hwnd));
            if (pt.x < left) {
                f = TVHT_ONITEMINDENT;
                // The whole indent column before the item counts as the button, not just the drawn
                // box.
                if (buttons && pt.x >= left - t->indent && HasKids(hwnd, t, n))
                    f = TVHT_ONITEMBUTTON;
            } else if (pt.x < left + StateWidth(t))
                f = TVHT_ONITEMSTATEICON;
            else if (img && pt.x < left + img)
                f = TVHT_ONITEMICON;
            else if (pt.x < labelRight)
                f = TVHT_ONITEMLABEL;
            else
                f = TVHT_ONITEMRIGHT;
        }
    }
    if (flags)
        *flags = f;
    return n;
}

void DottedLine(HDC dc, int x0, int y0, int x1, int y1)
{
    // Every other pixel, phase fixed to the client grid so rows line up.
    if (x0 == x1) {
        // Starting at x 10, y 3 the sum is odd and the first dot moves to y 4; dots fall where x +
        // y is even. The end itself is not drawn.
        for (int y = y0 + ((x0 + y0) & 1); y < y1; y += 2)
            FillSys(dc, RECT{x0, y, x0 + 1, y + 1}, COLOR_3DSHADOW);
    } else {
        for (int x = x0 + ((x0 + y0) & 1); x < x1; x += 2)
            FillSys(dc, RECT{x, y0, x + 1, y0 + 1}, COLOR_3DSHADOW);
    }
}

void PaintTree(HWND hwnd, Tree* t, HDC dc)
{
    // Cleared first, so a change made by the parent during painting invalidates the view again.
    t->allInvalid = false;
    Settle(hwnd, t);
    RECT rc;
    GetClientRect(hwnd, &rc);
    FillSys(dc, rc, COLOR_WINDOW);
    Rebuild(t);
    DWORD style = TreeStyle(hwnd);
    bool lines = style & TVS_HASLINES, buttons = style & TVS_HASBUTTONS;
    bool rootLines = RootLines(hwnd);
    bool focused = GetFocus() == hwnd;
    bool enabled = IsWindowEnabled(hwnd) != FALSE;
    int h = ItemHeight(t);
    int img = ImageWidth(t);
    int cx = 0, cy = 0;
    if (t->normal)
        ImageList_GetIconSize(t->normal, &cx, &cy);
    HFONT font = FontOf(t);
    HGDIOBJ oldFont = SelectObject(dc, font);
    // One more for the row cut off at the bottom.
    int page = (int)rc.bottom / h + 1;
    for (int r = t->top; r < (int)t->rows.size() && r < t->top + page; r++) {
        Node* n = t->rows[(size_t)r];
        int y = (r - t->top) * h, mid = y + h / 2;
        int left = ItemLeft(hwnd, t, n) - t->xoff;
        if (lines && (n->depth > 0 || rootLines)) {
            // The middle of the indent column, left - 10 at an indent of 19; the 9-pixel button
            // box below is centred on the same line.
            int x = left - t->indent / 2 - 1;
            bool firstRoot = n->parent == &t->root && !n->prev;
            // Starts at the middle for the very first item, which has nothing above it, and ends
            // there for a last sibling.
            DottedLine(dc, x, firstRoot ? mid : y, x, n->next ? y + h : mid + 1);
            DottedLine(dc, x, mid, left - 1, mid);
            // The lines of the ancestors that have more siblings below.
            int level = 1;
            for (Node* a = n->parent; a && a != &t->root; a = a->parent, level++) {
                if (!a->next || (a->parent == &t->root && !rootLines))
                    continue;
                // Ancestors lie one indent further left with each level.
                int ax = x - level * t->indent;
                DottedLine(dc, ax, y, ax, y + h);
            }
        }
        if (buttons && (n->depth > 0 || rootLines) && HasKids(hwnd, t, n)) {
            int bx = left - t->indent / 2 - 1 - 4, by = mid - 4;
            RECT box{bx, by, bx + 9, by + 9};
            FillSys(dc, box, COLOR_WINDOW);
            Frame(dc, box, COLOR_3DSHADOW);
            FillSys(dc, RECT{bx + 2, mid, bx + 7, mid + 1}, COLOR_WINDOWTEXT);
            if (!Expanded(n))
                FillSys(dc, RECT{bx + 4, by + 2, bx + 5, by + 7}, COLOR_WINDOWTEXT);
        }
        if (!t->live.count(n))
            break; // the parent deleted items while asked about children
        bool selected = t->sel == n || t->drop == n;
        // The index is stored from 1, with 0 for no image: 0x2000 gives 2 and draws image 1 of the
        // list.
        int stateIndex = (int)((n->state & TVIS_STATEIMAGEMASK) >> 12);
        if (t->stateImages && stateIndex > 0) {
            int sx = 0, sy = 0;
            ImageList_GetIconSize(t->stateImages, &sx, &sy);
            ImageList_Draw(
                t->stateImages, stateIndex - 1, dc, left, y + (h - sy) / 2, ILD_TRANSPARENT);
        }
        if (t->normal) {
            int index = selected && t->sel == n ? n->selImage : n->image;
            if (index == I_IMAGECALLBACK)
                AskParent(hwnd, t, n, selected ? TVIF_SELECTEDIMAGE : TVIF_IMAGE, nullptr,
                    selected ? nullptr : &index, selected ? &index : nullptr, nullptr);
            // The overlay index sits at the same bits in the item state and in the draw flags, so
            // it needs no shift.
            UINT overlay = n->state & TVIS_OVERLAYMASK;
            ImageList_Draw(t->normal, index, dc, left + StateWidth(t), y + (h - cy) / 2,
                ILD_TRANSPARENT | overlay);
        }
        std::string text = TextOf(hwnd, t, n);
        SIZE sz{};
        GetTextExtentPoint32(dc, text.c_str(), (int)text.size(), &sz);
        // No more characters than the view has pixels: a huge label draws as fast as a short one.
        if (text.size() > (size_t)rc.right + 2)
            text.resize((size_t)std::max((int)rc.right, 0) + 2);
        // Uses the width of the text before it was cut, so the highlight still spans the full
        // label.
        RECT label{left + img, y, left + img + sz.cx + 4, y + h};
        COLORREF color = GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
        // A drop target is marked without the focus. A selection needs the focus or
        // TVS_SHOWSELALWAYS, and without the focus it gets the face colour and not the highlight.
        bool showSel = selected && (focused || t->drop == n || (style & TVS_SHOWSELALWAYS));
        if (showSel && enabled && (focused || t->drop == n)) {
            FillSys(dc, label, COLOR_HIGHLIGHT);
            color = GetSysColor(COLOR_HIGHLIGHTTEXT);
        } else if (showSel) {
            FillSys(dc, label, COLOR_3DFACE);
        }
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, color);
        RECT tr{label.left + 2, y, label.right, y + h};
        DrawText(dc, text.c_str(), (int)text.size(), &tr, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        if (t->sel == n && focused)
            FocusFrame(dc, label);
    }
    SelectObject(dc, oldFont);
}

void EndEdit(HWND hwnd, std::shared_ptr<Tree> t, bool keep)
{
    if (!t->edit || t->ending)
        return;
    t->ending = true;
    HWND edit = t->edit;
    // Read before the parent is told, while the editor is still there.
    std::string text = WindowText(edit);
    Node* n = t->editing;
    if (n && t->live.count(n)) {
        NMTVDISPINFOA di{};
        di.item = Describe(t.get(), n);
        di.item.mask |= TVIF_TEXT;
        // Null tells the parent that the edit was cancelled.
        di.item.pszText = keep ? text.data() : nullptr;
        di.item.cchTextMax = (int)text.size() + 1;
        LRESULT ok = SendNotify(hwnd, &di.hdr, TVN_ENDLABELEDITA);
        if (!IsWindow(hwnd))
            return;
        // A nonzero answer accepts the text; the item may have been deleted while the parent
        // decided.
        if (keep && ok && t->live.count(n)) {
            n->text = text;
            n->textCallback = false;
            n->width = -1;
        }
    }
    t->edit = nullptr;
    t->editing = nullptr;
    if (CloseLabelEditor(hwnd, edit, &t->ending))
        Changed(hwnd, t.get());
}

// Asks the parent, selects the item, scrolls to it and then opens the editor over its label. These
// steps can run the parent's code, so the item is tested again between them, and null comes back
// when a test fails.
HWND BeginEdit(HWND hwnd, std::shared_ptr<Tree> t, Node* n)
{
    if (t->edit)
        EndEdit(hwnd, t, true);
    // Ending the old edit runs the parent's handler, which can even have opened another editor.
    if (!IsWindow(hwnd) || !t->live.count(n) || t->edit)
        return nullptr;
    NMTVDISPINFOA di{};
    di.item = Describe(t.get(), n);
    di.item.mask |= TVIF_TEXT;
    std::string text = TextOf(hwnd, t.get(), n);
    di.item.pszText = text.data();
    di.item.cchTextMax = (int)text.size() + 1;
    // A nonzero answer forbids the edit.
    if (SendNotify(hwnd, &di.hdr, TVN_BEGINLABELEDITA) || !IsWindow(hwnd) || !t->live.count(n)
        || t->edit)
        return nullptr;
    Select(hwnd, t, n, TVC_UNKNOWN, false);
    if (!IsWindow(hwnd) || !t->live.count(n))
        return nullptr;
    ShowRow(hwnd, t.get(), n);
    // The editor is placed over a row, so an item that is still hidden cannot be edited.
    if (!Shown(t.get(), n))
        return nullptr;
    HDC dc = GetDC(hwnd);
    HGDIOBJ old = SelectObject(dc, FontOf(t.get()));
    RECT r = LabelRect(hwnd, t.get(), n, dc);
    SelectObject(dc, old);
    ReleaseDC(hwnd, dc);
    RECT rc;
    GetClientRect(hwnd, &rc);
    // At least 20 pixels beyond the label, and 60 in all if the view has them: a label from 10 to
    // 40 in a view of 200 gives max(60, 70) = 70.
    r.right = std::max(r.right + 20, std::min((LONG)rc.right, r.left + 60));
    t->editing = n;
    t->edit = OpenLabelEditor(hwnd, r, TextOf(hwnd, t.get(), n), FontOf(t.get()));
    if (!t->edit)
        t->editing = nullptr;
    return t->edit;
}

// Sorts a list of the child pointers and then links the siblings anew. The comparison can run
// program code, so parent and children are looked up in live afterwards; deleted ones drop out.
void SortKids(HWND hwnd, Tree* t, Node* parent, bool recurse,
    const std::function<bool(Node* const&, Node* const&)>& less)
{
    std::vector<Node*> stack{parent};
    while (!stack.empty()) {
        Node* p = stack.back();
        stack.pop_back();
        std::vector<Node*> kids;
        for (Node* c = p->first; c; c = c->next)
            kids.push_back(c);
        MergeSort<Node*>(kids, less);
        if (!t->live.count(p) && p != &t->root)
            continue; // the comparison deleted it
        Node* prev = nullptr;
        p->first = nullptr;
        for (Node* c : kids) {
            if (!t->live.count(c))
                continue;
            c->prev = prev;
            c->next = nullptr;
            if (prev)
                prev->next = c;
            else
                p->first = c;
            prev = c;
        }
        p->last = prev;
        // Branches below are queued on the stack, so deep trees need no recursion.
        if (recurse)
            for (Node* c = p->first; c; c = c->next)
                stack.push_back(c);
    }
    (void)hwnd;
    t->dirty = true;
}

void Key(HWND hwnd, std::shared_ptr<Tree> t, int vk)
{
    Rebuild(t.get());
    if (t->rows.empty())
        return;
    // A selection inside a closed branch counts as none and gives row -1, from which VK_DOWN goes
    // to 0.
    Node* cur = t->sel && Shown(t.get(), t->sel) ? t->sel : nullptr;
    int row = cur ? cur->row : -1;
    int count = (int)t->rows.size();
    int page = PageRows(hwnd, t.get());
    auto go = [&](int r) {
        // The limits make keys at either end stay on the first or last row.
        r = std::clamp(r, 0, count - 1);
        Select(hwnd, t, t->rows[(size_t)r], TVC_BYKEYBOARD);
    };
    switch (vk) {
    case VK_UP:
        go(row < 0 ? 0 : row - 1);
        break;
    case VK_DOWN:
        go(row + 1);
        break;
    case VK_HOME:
        go(0);
        break;
    case VK_END:
        go(count - 1);
        break;
    case VK_PRIOR:
        // A page less one row keeps a line of the old view: 10 rows to a page move by 9.
        go(row < 0 ? 0 : row - std::max(page - 1, 1));
        break;
    case VK_NEXT:
        go(row + std::max(page - 1, 1));
        break;
    case VK_LEFT:
        // First closes an open branch, and on the next press goes to the parent.
        if (!cur)
            go(0);
        else if (Expanded(cur) && cur->first)
            Expand(hwnd, t, cur, TVE_COLLAPSE, true);
        else if (cur->parent != &t->root)
            Select(hwnd, t, cur->parent, TVC_BYKEYBOARD);
        break;
    case VK_RIGHT:
        // Opens a closed item first and then steps to its first child.
        if (!cur)
            go(0);
        else if (!Expanded(cur))
            Expand(hwnd, t, cur, TVE_EXPAND, true);
        else if (cur->first)
            Select(hwnd, t, cur->first, TVC_BYKEYBOARD);
        break;
    case VK_ADD:
    case VK_OEM_PLUS:
        if (cur)
            Expand(hwnd, t, cur, TVE_EXPAND, true);
        break;
    case VK_SUBTRACT:
    case VK_OEM_MINUS:
        if (cur)
            Expand(hwnd, t, cur, TVE_COLLAPSE, true);
        break;
    case VK_F1 + 1: // F2
        if (cur && (TreeStyle(hwnd) & TVS_EDITLABELS))
            BeginEdit(hwnd, t, cur);
        break;
    case VK_RETURN:
        TellPlain(hwnd, NM_RETURN);
        break;
    }
}

// Every top-level item but those already on their way out (a delete inside TVN_DELETEITEM).
void DeleteAll(HWND hwnd, std::shared_ptr<Tree> t)
{
    // Starts over at the first item each time, since the parent's handlers may have changed the
    // list.
    for (;;) {
        Node* n = t->root.first;
        while (n && n->dying)
            n = n->next;
        if (!n || !IsWindow(hwnd) || !DeleteNode(hwnd, t, n))
            break;
    }
}

LRESULT CALLBACK TreeProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto t = Get<Tree>(hwnd);
    if (!t) {
        if (msg == WM_NCCREATE)
            Attach(hwnd, std::make_shared<Tree>());
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
    if (msg == WM_SETFONT) {
        LRESULT r;
        // The result is kept for the return, because the cached label widths below were measured
        // in the old font and have to go.
        Common(t.get(), hwnd, msg, wParam, lParam, &r);
        for (auto& [n, owned] : t->live)
            n->width = -1;
        Changed(hwnd, t.get());
        return r;
    }
    LRESULT common;
    if (Common(t.get(), hwnd, msg, wParam, lParam, &common))
        return common;
    Tree* tp = t.get();
    // Layout is put off for messages that can come in long runs, such as insertions; others get
    // rows and scroll bars brought up to date first.
    switch (msg) {
    case TVM_INSERTITEMA:
    case TVM_DELETEITEM:
    case TVM_GETITEMA:
    case TVM_SETITEMA:
    case TVM_GETCOUNT:
    case TVM_GETITEMSTATE:
    case TVM_SORTCHILDREN:
    case TVM_SORTCHILDRENCB:
    case WM_DESTROY:
    case WM_PAINT:
        break; // cheap, or settles by itself
    default:
        Settle(hwnd, tp);
        break;
    }
    switch (msg) {
    case WM_CREATE:
        UpdateScroll(hwnd, tp);
        return 0;
    case WM_DESTROY:
        // The parent frees what the items' data point to as each goes.
        if (tp->edit)
            EndEdit(hwnd, t, false);
        // Done while the window can still send the notifications.
        DeleteAll(hwnd, t);
        return 0;
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        return PaintWith(hwnd, [&](HDC dc) { PaintTree(hwnd, tp, dc); });
    case WM_SIZE:
        UpdateScroll(hwnd, tp);
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_STYLECHANGED:
        Changed(hwnd, tp);
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ENABLE:
        LookChanged(hwnd, msg);
        return 0;
    case WM_VSCROLL: {
        // The editor sits at a fixed place in the client area and would not move along with the
        // rows.
        if (tp->edit)
            EndEdit(hwnd, t, true);
        int top = ScrollCodeTarget(LOWORD(wParam), tp->top, 1, PageRows(hwnd, tp),
            (int)tp->rows.size(), TrackPosition(hwnd, SB_VERT, (int)HIWORD(wParam)));
        SetTop(hwnd, tp, top);
        return 0;
    }
    case WM_HSCROLL: {
        if (tp->edit)
            EndEdit(hwnd, t, true);
        RECT rc;
        GetClientRect(hwnd, &rc);
        int x = ScrollCodeTarget(LOWORD(wParam), tp->xoff, 8, rc.right, tp->contentWidth,
            TrackPosition(hwnd, SB_HORZ, (int)HIWORD(wParam)));
        x = std::clamp(x, 0, std::max(tp->contentWidth - (int)rc.right, 0));
        if (x != tp->xoff) {
            tp->xoff = x;
            UpdateScroll(hwnd, tp);
            InvalidateRect(hwnd, nullptr, TRUE);
        }
        return 0;
    }
    case WM_MOUSEWHEEL:
        // A notch is 120 and moves 3 rows; a positive delta lowers top and so scrolls up.
        SetTop(hwnd, tp, tp->top - 3 * (short)HIWORD(wParam) / 120);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN: {
        if (tp->edit)
            EndEdit(hwnd, t, true);
        if (!IsWindow(hwnd))
            return 0;
        // Noted before SetFocus: the click that gives the control the focus must not start a label
        // edit.
        bool hadFocus = GetFocus() == hwnd;
        if (!hadFocus)
            SetFocus(hwnd);
        if (!IsWindow(hwnd))
            return 0;
        POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        UINT flags = 0;
        Node* n = HitTest(hwnd, tp, pt, &flags);
        if (msg == WM_RBUTTONDOWN) {
            // A nonzero answer keeps the context menu from being asked for.
            if (!TellPlain(hwnd, NM_RCLICK) && IsWindow(hwnd)) {
                POINT s = pt;
                ClientToScreen(hwnd, &s);
                SendMessageA(hwnd, WM_CONTEXTMENU, (WPARAM)hwnd, MAKELPARAM(s.x, s.y));
            }
            return 0;
        }
        // The second press of a double click cancels the edit the first one had scheduled.
        KillTimer(hwnd, kTreeTimerEdit);
        tp->editDue = nullptr;
        if (msg == WM_LBUTTONDBLCLK) {
            if (TellPlain(hwnd, NM_DBLCLK) || !IsWindow(hwnd))
                return 0;
            if (n && t->live.count(n) && (flags & (TVHT_ONITEM | TVHT_ONITEMBUTTON)))
                Expand(hwnd, t, n, TVE_TOGGLE, true);
            return 0;
        }
        // The parent hears of the click before the selection moves, and may take it over.
        if (TellPlain(hwnd, NM_CLICK) || !IsWindow(hwnd))
            return 0;
        if (!n || !t->live.count(n))
            return 0;
        if (flags & TVHT_ONITEMBUTTON) {
            Expand(hwnd, t, n, TVE_TOGGLE, true);
        } else if (flags & (TVHT_ONITEMICON | TVHT_ONITEMLABEL)) {
            // Noted before Select makes it true for a first click as well.
            bool again = tp->sel == n && hadFocus;
            Select(hwnd, t, n, TVC_BYMOUSE);
            if (again && (flags & TVHT_ONITEMLABEL) && (TreeStyle(hwnd) & TVS_EDITLABELS)
                && IsWindow(hwnd)) {
                tp->editDue = n;
                SetTimer(hwnd, kTreeTimerEdit, GetDoubleClickTime(), nullptr);
            }
        }
        return 0;
    }
    case WM_TIMER:
        if (wParam == kTreeTimerEdit) {
            // Timers repeat until they are killed.
            KillTimer(hwnd, kTreeTimerEdit);
            Node* n = tp->editDue;
            tp->editDue = nullptr;
            // In the meantime the item can have been deleted or the selection have moved on.
            if (n && t->live.count(n) && tp->sel == n)
                BeginEdit(hwnd, t, n);
            return 0;
        }
        break;
    case WM_KEYDOWN: {
        if (TellKeyDown<NMTVKEYDOWN>(hwnd, TVN_KEYDOWN, wParam, lParam))
            Key(hwnd, t, (int)wParam);
        return 0;
    }
    case KELBOR_LABEL_END:
        // A late message from an editor already replaced is ignored.
        if ((HWND)lParam == tp->edit)
            EndEdit(hwnd, t, wParam != 0);
        return 0;

    case TVM_INSERTITEMA: {
        Node* n = Insert(hwnd, tp, (const TVINSERTSTRUCTA*)lParam);
        // A new item in a closed branch changes no rows, so a repaint without a new layout is
        // enough for it.
        if (n && tp->dirty)
            Changed(hwnd, tp);
        else if (n && !tp->allInvalid) {
            InvalidateRect(hwnd, nullptr, TRUE); // a parent's button may show now
            tp->allInvalid = true;
        }
        return (LRESULT)H(n);
    }
    case TVM_DELETEITEM: {
        HTREEITEM h = (HTREEITEM)lParam;
        if (!h || h == TVI_ROOT) {
            DeleteAll(hwnd, t);
            return TRUE;
        }
        Node* n = Find(tp, h);
        return n && DeleteNode(hwnd, t, n);
    }
    case TVM_EXPAND: {
        Node* n = Find(tp, (HTREEITEM)lParam);
        return n && Expand(hwnd, t, n, (UINT)wParam, false);
    }
    case TVM_GETITEMRECT: {
        RECT* r = (RECT*)lParam;
        if (!r)
            return FALSE;
        // The caller stores the handle at the start of the rectangle, so it is read before the
        // result overwrites it.
        Node* n = Find(tp, *(HTREEITEM*)r);
        if (!n || !Shown(tp, n))
            return FALSE;
        HDC dc = GetDC(hwnd);
        HGDIOBJ old = SelectObject(dc, FontOf(tp));
        RECT label = LabelRect(hwnd, tp, n, dc);
        SelectObject(dc, old);
        ReleaseDC(hwnd, dc);
        if (wParam) {
            *r = label;
        } else {
            RECT rc;
            GetClientRect(hwnd, &rc);
            *r = RECT{0, label.top, rc.right, label.bottom};
        }
        return TRUE;
    }
    case TVM_GETCOUNT:
        return (LRESULT)tp->live.size();
    case TVM_GETINDENT:
        return tp->indent;
    case TVM_SETINDENT:
        tp->indent = std::max((int)wParam, 8);
        Changed(hwnd, tp);
        return 0;
    case TVM_GETIMAGELIST:
        return (LRESULT)(wParam == TVSIL_STATE ? tp->stateImages : tp->normal);
    case TVM_SETIMAGELIST: {
        HIMAGELIST old;
        if (wParam == TVSIL_STATE) {
            old = tp->stateImages;
            tp->stateImages = (HIMAGELIST)lParam;
        } else if (wParam == TVSIL_NORMAL) {
            old = tp->normal;
            tp->normal = (HIMAGELIST)lParam;
        } else
            return 0;
        Changed(hwnd, tp);
        return (LRESULT)old;
    }
    case TVM_GETNEXTITEM: {
        HTREEITEM h = (HTREEITEM)lParam;
        // FindParent lets null and TVI_ROOT ask for the first top-level item.
        Node* n = (wParam == TVGN_CHILD) ? FindParent(tp, h) : Find(tp, h);
        return (LRESULT)H(Next(tp, n, (UINT)wParam));
    }
    case TVM_SELECTITEM: {
        HTREEITEM h = (HTREEITEM)lParam;
        Node* n = Find(tp, h);
        // Null is accepted and clears the selection or the drop mark; an unknown handle fails.
        if (h && !n)
            return FALSE;
        switch (wParam) {
        case TVGN_CARET:
            return Select(hwnd, t, n, TVC_UNKNOWN);
        case TVGN_DROPHILITE:
            tp->drop = n;
            InvalidateRect(hwnd, nullptr, TRUE);
            return TRUE;
        case TVGN_FIRSTVISIBLE:
            if (!n)
                return FALSE;
            ExpandAncestors(hwnd, t, n);
            // Expansion may have been refused, in which case the item has no row.
            if (!IsWindow(hwnd) || !Shown(tp, n))
                return FALSE;
            SetTop(hwnd, tp, n->row);
            return TRUE;
        }
        return FALSE;
    }
    case TVM_GETITEMA: {
        TVITEMA* it = (TVITEMA*)lParam;
        Node* n = it ? Find(tp, it->hItem) : nullptr;
        if (!n)
            return FALSE;
        Fetch(hwnd, tp, n, it);
        return TRUE;
    }
    case TVM_SETITEMA: {
        const TVITEMA* it = (const TVITEMA*)lParam;
        Node* n = it ? Find(tp, it->hItem) : nullptr;
        if (!n)
            return FALSE;
        Store(hwnd, tp, n, it);
        Changed(hwnd, tp);
        return TRUE;
    }
    case TVM_GETITEMSTATE: {
        Node* n = Find(tp, (HTREEITEM)wParam);
        if (!n)
            return 0;
        return (LRESULT)((n->state | (tp->sel == n ? TVIS_SELECTED : 0)) & (UINT)lParam);
    }
    case TVM_EDITLABELA: {
        Node* n = Find(tp, (HTREEITEM)lParam);
        return n ? (LRESULT)BeginEdit(hwnd, t, n) : 0;
    }
    case TVM_GETEDITCONTROL:
        return (LRESULT)tp->edit;
    case TVM_ENDEDITLABELNOW:
        if (!tp->edit)
            return FALSE;
        // A nonzero wParam cancels the edit.
        EndEdit(hwnd, t, wParam == 0);
        return TRUE;
    case TVM_GETVISIBLECOUNT:
        return PageRows(hwnd, tp);
    case TVM_GETITEMHEIGHT:
        return ItemHeight(tp);
    case TVM_HITTEST: {
        TVHITTESTINFO* info = (TVHITTESTINFO*)lParam;
        if (!info)
            return 0;
        info->hItem = H(HitTest(hwnd, tp, info->pt, &info->flags));
        return (LRESULT)info->hItem;
    }
    case TVM_ENSUREVISIBLE: {
        Node* n = Find(tp, (HTREEITEM)lParam);
        if (!n)
            return FALSE;
        ExpandAncestors(hwnd, t, n);
        if (!IsWindow(hwnd) || !t->live.count(n))
            return FALSE;
        ShowRow(hwnd, tp, n);
        return TRUE;
    }
    case TVM_SORTCHILDREN: {
        Node* p = FindParent(tp, (HTREEITEM)lParam);
        if (!p)
            return FALSE;
        // Callback texts are asked for again in each comparison, which costs notifications on
        // large branches.
        SortKids(hwnd, tp, p, wParam != 0, [&](Node* const& a, Node* const& b) {
            return lstrcmpiA(TextOf(hwnd, tp, a).c_str(), TextOf(hwnd, tp, b).c_str()) < 0;
        });
        Changed(hwnd, tp);
        return TRUE;
    }
    case TVM_SORTCHILDRENCB: {
        const TVSORTCB* cb = (const TVSORTCB*)lParam;
        Node* p = cb ? FindParent(tp, cb->hParent) : nullptr;
        if (!p || !cb->lpfnCompare)
            return FALSE;
        SortKids(hwnd, tp, p, wParam != 0, [&](Node* const& a, Node* const& b) {
            // A node deleted by an earlier comparison keeps its place in the vector only.
            if (!tp->live.count(a) || !tp->live.count(b))
                return false;
            // The program compares the items' own data values; a negative result puts a first.
            return cb->lpfnCompare(a->param, b->param, cb->lParam) < 0;
        });
        // The program's comparison can have destroyed the control.
        if (IsWindow(hwnd))
            Changed(hwnd, tp);
        return TRUE;
    }
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

} // namespace

// Without CS_DBLCLKS the window gets two plain presses and WM_LBUTTONDBLCLK does not arrive.
void RegisterTreeView() { RegisterControlClass(WC_TREEVIEW, TreeProc, CS_DBLCLKS, nullptr); }

} // namespace ctl
