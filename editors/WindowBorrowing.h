// Window borrowing: the surface editor ('N'), the tumble editor ('O') and the lighting window
// ('Q') open in a window the document already shows instead of one of their own, and give it
// back to the view it came from.
//
// How an editor uses it:
//  - on open it asks `CreateWindowByKind` (document, its kind) for its window. The front design
//    or tumble window is lent (its own panes wait aside, in their order), or an open surface
//    editor is closed and its window taken over. Null: there is nothing to borrow, and the
//    editor makes nothing (the document then drops it).
//  - it adds its panes to that window, its column starting with a `ReturnPalettePane`.
//  - the return button (204) posts 'VRGB'; the return pane answers it with
//    `ReturnBorrowedWindow` (document, its window): the editor is closed (`ForgetWindow`, then
//    deleted), its panes are destroyed, and the lender's panes come back.
//  - closing the window while it is lent gives it back first (the hook the document calls), so
//    what closes is the lender's own view, with nothing left aside.
#pragma once
#include <cstdint>

#include "framework/Palette.h"

class Document;
class Window;

// Borrow modes.
enum : int32_t {
    kBorrowNone = -1,
    kBorrowDesign = 0, // the design window is lent
    kBorrowTumble = 1, // the tumble editor's window is lent
    kBorrowBoth = 2, // a return gives back the tumble window and then the design window
};

// The window of a new editor of kind 78, 79 or 81 (surface, tumble, lighting), borrowed as above;
// null for other kinds, for a document that is not a design document, or with nothing to borrow.
Window* CreateWindowByKind(Document* document, int32_t kind);
// How the next return gives windows back.
void SetBorrowMode(Document* document, int32_t mode);
int32_t GetBorrowMode(const Document* document);
// The window of the front controller of the kind (the current one first, then the newest), or
// null.
Window* FindPaneWindow(const Document* document, int32_t kind);
// Gives the borrowed window back, by the borrow mode: the editor in it closes and the lender's
// panes return in their order. A null window means the one borrowed.
void ReturnBorrowedWindow(Document* document, Window* window);
// Whether the window is lent now.
bool IsBorrowedWindow(const Document* document, const Window* window);

// The top of a borrowing editor's column: the return group (button 204, "Return to the previous
// editor."), owned by the editor, which gives the window back on 'VRGB'.
class ReturnPalettePane : public ToolPalettePane {
public:
    ReturnPalettePane(Document* document, PaletteOwner* owner, int cellWidth);
    // The return button was pressed: it springs back and 'VRGB' is posted.
    void Pressed();
    // 'VRGB': the window goes back to its lender. This pane is destroyed with the editor's other
    // panes before the answer comes back.
    int DoCommand(int32_t code, int32_t arg) override;
    ReturnButtonGroup* GetGroup() const { return group_; }
    // The window the editor borrowed, when the pane stands elsewhere (in the tool windoid).
    void SetLentWindow(Window* window) { lent_ = window; }

private:
    Document* document_;
    Window* lent_ = nullptr;
    ReturnButtonGroup* group_ = nullptr;
};

