// The editor's shell: application state, command routing, frames, windows, windoids, panes and
// menus. Everything here lives on the one UI thread.
#pragma once
#include "model/Document.h"
#include "platform/Port.h"
#include "win32/windows.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class PrintPort;
struct PictureExportSeries;

class File;
class K_Offscreen;
class FrameWindow;
class Window;
class Pane;
class Menu;
class DocumentServices;
class FrameDocument;

constexpr UINT kCommandMessage = WM_USER + 100; // 1124: lParam carries the command code
constexpr UINT kHoverRepeatMessage = WM_USER + 42; // 1066: held-button repeat of a pane
constexpr UINT kWindoidHandBack = WM_USER + 2001; // 3025: a palette hands activation back
constexpr int kFirstMenuCommand = 5012;
constexpr int32_t FourCC(char a, char b, char c, char d)
{
    return (int32_t)(((uint32_t)(uint8_t)a << 24) | ((uint32_t)(uint8_t)b << 16)
        | ((uint32_t)(uint8_t)c << 8) | (uint32_t)(uint8_t)d);
}

// ---------------------------------------------------------------------------------------------
// Menus
struct MenuItem {
    Menu* submenu = nullptr;
    char text[64] = {};
    int flags = 1; // bit 0 enabled, bit 1 checked
    int mnemonic = 0;
    int letter = 0;
    int accelerator = 0;
    int separator = 0;
};

using MenuList = std::vector<Menu*>;

class Menu {
public:
    static Menu* const kEmptyContinuation;
    Menu(const char* title, FrameWindow* owner);
    virtual ~Menu();

    int AppendItem(const char* text);
    int AppendSeparator();
    int InsertItem(int position, const char* text);
    void DeleteItem(int position);
    void SetItemKey(int n, int word);
    void SetItemMnemonic(int n, int index);
    void SetItemText(int n, const char* text);
    void GetItemText(int n, char* buffer) const;
    void CheckItem(int n, int flag);
    void EnableItem(int n, int flag);
    void SetSubmenu(int n, Menu* submenu);
    MenuItem* Item(int n) const;
    int ItemCount() const { return (int)items_.size(); }

    void SetSortOrder(int order) { sortOrder_ = order; }
    int GetSortOrder() const { return sortOrder_; }
    void SetUseMnemonics(int flag) { useMnemonics_ = flag; }
    int UsesMnemonics() const { return useMnemonics_; }
    void SetTitleMnemonic(int index) { titleMnemonic_ = index; }
    int GetTitleMnemonic() const { return titleMnemonic_; }
    const char* GetTitle() const { return title_; }
    void SetContinuation(Menu* menu);
    Menu* GetContinuation() const { return continuation_; }
    int GetNumber() const { return number_; }
    HMENU GetPopup() const { return popup_; }
    int IsBuilt() const { return built_; }
    FrameWindow* GetOwner() const { return owner_; }

    void ItemText(char* buffer, int n) const;
    int ItemPosition(int n) const;
    int CommandId(int n) const { return kFirstMenuCommand + 64 * number_ + ItemPosition(n); }
    HMENU BuildPopup();
    void TearDown();
    void UpdateAll();
    int FindCommandForKey(int key, int modifiers);
    int PopUpAt(Pane* pane, int x, int y);

    virtual int DoCommand(int item, int modifiers);
    virtual void UpdateItems() {}

private:
    std::vector<MenuItem*> items_;
    int built_ = 0;
    char title_[64] = {};
    int titleMnemonic_ = 0;
    int useMnemonics_ = 1;
    HMENU popup_ = nullptr;
    int number_ = 0;
    int sortOrder_ = 0;
    FrameWindow* owner_ = nullptr;
    Menu* continuation_ = nullptr;
    Menu* continuedFrom_ = nullptr;
};

// The installed menus of the frame, its active window and that window's panes, in bar order.
namespace MenuBar {
std::vector<Menu*>& Menus();
// Every installed menu updates its items first; the first enabled item that answers the key.
int FindCommandForKey(int key, int modifiers);
// Bar order: smaller sort order first; equal ones keep the order they were gathered in.
bool CompareMenus(const Menu* a, const Menu* b);
} // namespace MenuBar
void ResetMenuNumbers();

// ---------------------------------------------------------------------------------------------
// Panes
class Control;
class ControlList;
class ScrollBarControl;
class EditControl;
class Preferences;

// A pop-up placement: a point in the caller's pane coordinates, a margin and, when given, a
// rectangle (screen coordinates) to place the pop-up beside.
struct PopUpPlacement {
    int x = 0, y = 0;
    int margin = 0;
    const RECT* beside = nullptr;
};

// A rectangular area of a window with its own child window, scroll bars, controls and menus.
// While it draws (between Focus and Unfocus) it is the current drawing port.
class Pane : public Port {
public:
    // flags: 1 vertical bar, 2 horizontal bar, 4 greyed while inactive.
    explicit Pane(int flags = 0);
    ~Pane() override;

    // Port: a pane's bounds are its place in the window; its DC is the one Focus took.
    void GetBounds(RECT* out) const override;
    HDC AcquireDC(RECT* bounds) override { return AcquireOwnDC(bounds); }
    int BeginDraw() override;
    void EndDraw() override;

    // Removes the pane from its window and frees it (made with new).
    virtual void Destroy();
    virtual void Draw(int kind, int hScroll, int vScroll);
    virtual void ComputeLayout(RECT* rect, POINT* scroll, int mode, int flag);
    virtual void LayoutChanged() {}
    virtual void MouseDown(int x, int y, int flags);
    virtual void MouseUp(int x, int y, int flags);
    virtual void MouseMoved(int x, int y, int flags);
    virtual int KeyDown(int key, int modifiers);
    virtual int KeyUp(int key, int modifiers);
    virtual int DoCommand(int32_t code, int32_t arg);
    virtual void TrackControls(int x, int y, int flags, int inside);
    virtual void GetContentRect(RECT* out);
    virtual void VScrollAttached() {}
    virtual void HScrollAttached() {}
    virtual int WantsRepeat() { return 0; }
    virtual void Activate();
    virtual void AdjustToWindow();
    virtual int AcceptsDrop(Pane*) { return 0; }
    virtual void DragOver(int, int, void*) {}
    virtual void Drop(int, int, Pane*, int) {}
    virtual Preferences* GetPreferences() { return nullptr; }
    virtual void DrawDragFeedback(int x, int y);
    virtual Control* CreateItemControl(void*) { return nullptr; }
    virtual int ControlChanged(Control*, int, int, int) { return 4; }
    virtual int ControlSelected(Control*, int) { return 4; }
    // A dialog button ends the dialog this pane is the body of with this result.
    virtual void SetDialogResult(int) {}
    void Deactivate();

    int ScrollBy(int dx, int dy);
    void ScrollTo(int h, int v, int kind);
    // Scroll panes map their bars onto a world of their own.
    virtual void ComputeScrollLimits();
    void UpdateScrollBars(int redraw);
    void Refresh(int kind);
    void Invalidate();
    void Relayout(int flag);
    int MouseDownEvent(int x, int y, int flags);
    void MouseUpEvent(int x, int y, int flags);
    void HoverEvent(int x, int y, int flags);
    void AttachToWindow(Window* window);
    void DetachFromWindow();
    void SaveScrollPositions();
    void RestoreScrollPositions();
    void TrackScrollDrag(int x, int y);
    void SetLayoutMargin(int margin);
    int GetLayoutMargin() const { return layoutMargin_; }

    // Drawing: only one pane is focused at a time; focusing one ends the previous one.
    void Focus();
    void Unfocus();
    void ResetDrawingState();
    void FocusEditControl(EditControl* edit);
    void ShowInfoText(int x, int y, int flags, const char* text);

    // Controls.
    void AddControl(Control* control);
    void RemoveControl(Control* control);
    ControlList* GetControls() { return controls_; }
    int ControlNotify(HWND controlWindow, int code);
    Control* FindControlWithStyle(int32_t bits);
    void DrawControls();

    int GetVScrollValue() const;
    int GetHScrollValue() const;
    void SetVScrollValue(int v);
    void SetHScrollValue(int v);
    void GetVScrollRange(int* min, int* max) const;
    void GetHScrollRange(int* min, int* max) const;
    void SetVScrollRange(int min, int max);
    void SetHScrollRange(int min, int max);
    void SetVScrollUnit(int u);
    void SetHScrollUnit(int u);
    void SetVScrollPage(int p);
    void SetHScrollPage(int p);
    void SetVScrollLine(int l);
    void SetHScrollLine(int l);
    ScrollBarControl* GetVScrollBar() const { return vScrollBar_; }
    ScrollBarControl* GetHScrollBar() const { return hScrollBar_; }

    // Pop-ups, drag and drop, drawing into another port.
    void PopUp(const PopUpPlacement* placement);
    void DragItem(void* item, int flags);
    int DrawIntoPort(Port* port);
    void DrawForPort(Port* port);
    void SetPrintRect(const RECT* rect) { printRect_ = *rect; }
    void GetPrintRect(RECT* out) const { *out = printRect_; }
    Port* GetRedirectPort() const { return redirectPort_; }

    HWND GetHWND() const { return hwnd_; }
    Window* GetWindow() const { return window_; }
    MenuList* GetMenuList() { return &menus_; }
    const RECT& FrameRect() const { return frameRect_; }
    const RECT& VisibleRect() const { return visibleRect_; }
    int IsAttached() const { return attached_; }
    int IsActive() const { return active_; }
    int IsPainting() const { return painting_; }
    int GetPaneDepth() const { return depth_; }
    void SetPopUpFlags(int flags) { popUpFlags_ = flags; }
    int PopUpFlags() const { return popUpFlags_; }
    void SetWindoidKind(int kind) { windoidKind_ = kind; }
    int WindoidKind() const { return windoidKind_; }
    void SetOwnedGdiObject(HGDIOBJ object) { ownedGdiObject_ = object; }
    // The shared double buffer that every pane draws through: BeginDraw sizes it to the pane and
    // makes it the drawing port, EndDraw ends that, CopyFromOffscreen puts a rectangle of it on
    // the pane (only when this pane drew it last).
    static K_Offscreen* Buffer();
    // The pane that drew into the shared buffer last (null once it is gone).
    static Pane* BufferOwner();
    void CopyFromOffscreen(const RECT* rect);

    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

protected:
    void RefreshDepth();
    Window* window_ = nullptr;
    RECT frameRect_{}, layoutRect_{}, visibleRect_{}, contentRect_{};
    int hScrollMin_ = 0, vScrollMin_ = 0, hScrollMax_ = 0, vScrollMax_ = 0;
    RECT printRect_{};
    ScrollBarControl* hScrollBar_ = nullptr;
    ScrollBarControl* vScrollBar_ = nullptr;
    HWND hwnd_ = nullptr;
    PAINTSTRUCT paint_{};
    HGDIOBJ ownedGdiObject_ = nullptr;
    int painting_ = 0;
    int lastDownX_ = 0, lastDownY_ = 0;
    int active_ = 0;
    int centreX_ = 0, centreY_ = 0;
    int layoutMargin_ = 16;
    ControlList* controls_ = nullptr;
    int popUpFlags_ = 0;
    int dimInactive_ = 0;
    MenuList menus_;
    Port* redirectPort_ = nullptr;
    int creationFlags_ = 0;
    int savedH_ = 0, savedV_ = 0;
    int attached_ = 0;
    int windoidKind_ = 0;
};

Pane* GetHoverPane();
// The pane that is the current drawing port, or null.
Pane* GetFocusedPane();
void SetFocusedPane(Pane* pane);
int IsButtonHeld();
int IsPopUpActive();
void SetButtonHeld(int flag);
void SetPopUpActive(int flag);

// ---------------------------------------------------------------------------------------------
// Windows and windoids
enum WindowFlags : int {
    kWindowCaption = 0x1,
    kWindowSizable = 0x2,
    kWindowSysMenu = 0x4,
    kWindowFloating = 0x8,
    kWindowDialogLike = 0x10,
    kWindowPopUp = 0x40,
    kWindowStartsActive = 0x100,
    kWindowModalPopUp = 0x200,
    kWindowTopLevel = 0x400,
    kWindowMaxBox = 0x800,
    kWindowToolCaption = 0x1000,
    kWindowNoFrame = 0x4000,
};

class Window {
public:
    Window() = default;
    virtual ~Window() = default;

    void Create(const RECT* rect, const char* title, int minW, int minH, int maxW, int maxH,
        int layoutW, int layoutH, int flags, int closeMode);
    void Destroy();
    void Close();
    virtual void Show();
    virtual void Hide();

    void AddPane(Pane* pane);
    void RemovePane(Pane* pane);
    Pane* FindPaneAt(int x, int y) const;
    void RelayoutPanes(int tooSmall);
    void Resized();
    int KeyDown(int key, int modifiers);
    int KeyUp(int key, int modifiers);
    int DoCommand(int32_t code, int32_t arg);
    void Activated();
    void Deactivated();
    void BringToFront();
    void AppActivated(int active);
    void SetTitle(const char* text);
    void OuterFromClient(RECT* rect) const;
    void ClientFromOuter(RECT* rect) const;
    void GetClientScreenRect(RECT* out) const;
    void GetScreenRect(RECT* out) const;
    void KeepOnScreen();
    void GetBounds(RECT* out) const;
    void SetBounds(const RECT* rect);

    HWND GetHWND() const { return hwnd_; }
    int IsVisible() const { return hwnd_ && IsWindowVisible(hwnd_); }
    int IsWindoid() const
    {
        return (flags_ & (kWindowFloating | kWindowDialogLike | kWindowPopUp | kWindowTopLevel))
            != 0;
    }
    int IsMinimised() const { return minimised_; }
    int Flags() const { return flags_; }
    MenuList* GetMenuList() { return &menus_; }
    FrameWindow* Owner() const { return owner_; }
    void SetOwner(FrameWindow* frame) { owner_ = frame; }
    const std::vector<Pane*>& Panes() const { return panes_; }
    // The owner frame's page-setup record, or null.
    PrintPort* GetPrintSettings();

    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK WindoidProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    static LRESULT Dispatch(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

private:
    FrameWindow* owner_ = nullptr;
    MenuList menus_;
    HWND hwnd_ = nullptr;
    int wasVisible_ = 0;
    int sizable_ = 0;
    SIZE minSize_{}, maxSize_{}, layoutMin_{};
    std::vector<Pane*> panes_;
    int minimised_ = 0;
    int flags_ = 0;
    int closeMode_ = 0;
    int active_ = 0;
    char title_[256] = {};
};

// The Window of the frame's active MDI child (the current frame when null).
Window* GetActiveWindowObject(FrameWindow* frame);

// ---------------------------------------------------------------------------------------------
// Frames
class FrameWindow {
public:
    FrameWindow() = default;
    virtual ~FrameWindow() = default;

    int Initialize(int mode, File* file, int create);

    virtual Window* GetPanelWindow() { return nullptr; }
    virtual void Arrange(int, int) {}
    virtual void ReleaseWindow() {}
    virtual void CreateFrameWindow(int showMode);
    virtual void ShowInfoLine();
    virtual void Destroy();
    virtual void SetTitle(const char* text);
    virtual void GetTitle(char* buffer) const;
    virtual void DoCommand(int32_t code, int32_t arg);
    virtual int Save(int) { return 0; }
    virtual int IsDirty() { return 0; }
    virtual int Open(int, File*) { return 1; }
    virtual void ReleaseDocument() {}
    virtual void WindowNotify(Window*, int) {}
    virtual int IsDocumentFrame() const { return 0; }

    HWND GetHWND() const { return hwnd_; }
    HWND GetMDIClient() const { return mdiClient_; }
    void AddWindow(Window* window);
    void RemoveWindow(Window* window);
    void ActivateWindow(Window* window);
    const std::vector<Window*>& Windows() const { return windows_; }
    MenuList* GetMenuList();
    MenuList* OwnMenus() { return &menus_; }

    int AskSaveChanges();
    int ConfirmClose();
    void Close(); // frees the frame when it closed
    static int CloseAll(FrameWindow* frame);

    void SetTitlePrefix(const char* text);
    const char* GetTitlePrefix() const { return prefix_; }
    int IsUntitled() const { return untitled_; }
    void GetContentRect(RECT* out) const;
    // Where its document windows are placed: the document area's client rectangle, else the
    // content rectangle.
    void GetDocumentAreaRect(RECT* out) const;
    void SetContentRect(int l, int t, int r, int b);
    void GetInfoLineRect(RECT* out) const;
    void GetToolWindoidRect(RECT* out) const;
    void GetTexturePanelRect(RECT* out) const;
    Window* GetTexturePanel() const { return texturePanel_; }
    void SetTexturePanel(Window* w) { texturePanel_ = w; }
    void Park();
    void Unpark();
    int IsParked() const { return parked_; }
    int IsDestroying() const { return destroying_; }
    int GetToolStripMode() const { return toolStripMode_; }
    void SetToolStripMode(int mode) { toolStripMode_ = mode; }
    Window* GetToolWindoid() const { return toolWindoid_; }
    void SetToolWindoid(Window* w) { toolWindoid_ = w; }

    void LinkTo(FrameWindow* other);
    void Unlink();
    FrameWindow* GetTarget() { return link_ ? link_ : this; }
    // The target's page-setup record (its print port), made when absent.
    PrintPort* GetPrintSettings();
    static void TakeOverWindow(FrameWindow* from, FrameWindow* to);

    void RebuildMenuBar();
    void UpdateMenus();
    int DispatchMenuItem(Menu* menu, int item, int modifiers);
    void SetInfoLineText(const char* text);
    const char* InfoLineText() const { return infoText_; }

    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

protected:
    void Layout();
    void DrawInfoLine();

    MenuList menus_;
    std::vector<Window*> windows_;
    FrameWindow* link_ = nullptr;
    PrintPort* printPort_ = nullptr;
    std::vector<FrameWindow*> linked_;
    char title_[256] = {};
    char prefix_[256] = {};
    int untitled_ = 0;
    int destroying_ = 0;
    Window* toolWindoid_ = nullptr;
    Window* texturePanel_ = nullptr;
    int toolStripMode_ = 3;
    HWND hwnd_ = nullptr;
    HWND mdiClient_ = nullptr;
    int parked_ = 0;
    RECT savedRect_{};
    char infoText_[256] = {};
};

// ---------------------------------------------------------------------------------------------
// File menu and progress window

// Commands the File menu posts to its frame; the frame may be gone once one has run.
constexpr int32_t kCommandNew = FourCC('N', 'E', 'W', 'D');
constexpr int32_t kCommandOpen = FourCC('O', 'P', 'E', 'N');
constexpr int32_t kCommandClose = FourCC('C', 'L', 'O', 'S');
constexpr int32_t kCommandSave = FourCC('S', 'A', 'V', 'E');
constexpr int32_t kCommandSaveAs = FourCC('S', 'A', 'V', 'A');
constexpr int32_t kCommandSaveCopy = FourCC('S', 'C', 'P', 'Y');
constexpr int32_t kCommandImportMap = FourCC('I', 'M', 'P', 'M');
constexpr int32_t kCommandSendMail = FourCC('M', 'A', 'I', 'L');
// The printer set-up of the frame, and printing the front view on one page.
constexpr int32_t kCommandPageSetup = -130;
constexpr int32_t kCommandPrint = FourCC('P', 'R', 'N', 'T');

class FileMenu : public Menu {
public:
    enum Item {
        kNew = 1,
        kOpen = 2,
        kClose = 3,
        kSave = 5,
        kSaveAs = 6,
        kSaveCopy = 7,
        kSendMail = 8,
        kGameOptions = 10,
        kWorldInfo = 11,
        kHexenExport = 12,
        kHexenImport = 13,
        kExportBmp = 14,
        kExportPng = 15,
        kExportJpeg = 16,
        kExportFlc = 17,
        kExportAvi = 18,
        kExportTiff = 19,
        kExportEps = 20,
        kExportIllustrator = 21,
        kPageSetup = 23,
        kPrint = 24,
        kExit = 26,
    };
    explicit FileMenu(FrameWindow* frame);
    int DoCommand(int item, int modifiers) override;
    void UpdateItems() override;
};

// One progress window at a time: a message as its title, a line of text, a bar and a button
// with the given caption ("Stop", "Cancel"; none for work that cannot be stopped).
void OpenProgressWindow(
    const char* message, const char* line, int32_t total, const char* button = "Stop");
void SetProgressLine(const char* text);
void SetProgressValue(int32_t value);
void StepProgress();
void CloseProgressWindow();
HWND GetProgressWindow();
// Non-zero once the person pressed the window's Stop button.
int ProgressStopped();
// A document read under the progress window, which can stop it (then -2).
int ReadDocumentWithProgress(FrameDocument* document, const char* path, const char* name);

// "Discard changes to ..." with Yes and No: 1 for Yes.
int AskDiscardChanges(const char* title);
// Sending a document by mail: the written file and the attachment's name; 0 when sent. Without
// one (no mail system) sending says it is not available and writes nothing.
extern int (*SendDocumentByMailHook)(const char* path, const char* attachment);

// The frame without a document: the start-up frame, with the File menu, holding the frame
// window while no document is open.
class DocumentFrameBase : public FrameWindow {
public:
    ~DocumentFrameBase() override;
    int Open(int mode, File* file) override;
    void DoCommand(int32_t code, int32_t arg) override;
    void ReleaseDocument() override { CloseMenus(); }
    // 1 for a frame with a document.
    virtual int GetMode() const { return 0; }
    File* GetFile() const { return file_; }

protected:
    // Help, File and Edit: the document's Edit menu for a document frame.
    void BuildMenus(int documentEdit = 0);
    void CloseMenus();
    Menu* helpMenu_ = nullptr;
    FileMenu* fileMenu_ = nullptr;
    class EditMenu* editMenu_ = nullptr;
    Menu* windowMenu_ = nullptr;
    File* file_ = nullptr;
};

// A frame that shows one document, reached through the document services.
class DocumentFrame : public DocumentFrameBase, public DocumentHost {
public:
    explicit DocumentFrame(DocumentServices* services);
    ~DocumentFrame() override;
    void SetTitle(const char* text) override;
    // The document hears of its windows; the kind letter it answers is the front kind.
    void WindowNotify(Window* window, int code) override;
    void ChildWindowNotify(void* window, int32_t code) override;
    // A child window of the document by kind letter ('P', 'S': the galleries). 0 or negative.
    int OpenChildWindow(int kind);
    // The kind letter of the document's front child window, 'K' when none.
    int GetFrontKind() const { return frontKind_; }
    // The document's gallery panel while it is shown, else null.
    Window* GetPanelWindow() override;
    // The document area gives the shown gallery panel its width at the left.
    void Arrange(int, int) override;
    // Builds the menus and a new document, then loads by the open kind (6 open dialog, 7 and 8
    // new, 9 the named file). 1 when the frame is kept.
    int Open(int mode, File* file) override;
    // 0 loaded or new; 1 cancelled or failed (the frame is then not kept). Kind 5 reads the
    // document's file again after the discard question: 0 also when the answer was No; 1 when
    // there was nothing to revert or the read failed, the changes then kept.
    int Load(int kind);
    // 1 Save, 2 Save As, 3 a copy under a chosen name, 4 send by mail, 12 Save a Copy. 0 saved;
    // 1 cancelled or failed, with the document, its file and its title as they were.
    int Save(int kind) override;
    // 1 done, 2 cancelled, 4 out of memory, 5 error, 7 done but read-only, 8 disk full.
    int TransferThroughFile(int kind);
    int IsDirty() override;
    int IsEmpty() const;
    // The preferences dialog of the document.
    void ShowPreferences();
    void ReleaseWindow() override;
    void ReleaseDocument() override;
    int IsDocumentFrame() const override { return 1; }
    int GetMode() const override { return 1; }
    FrameDocument* GetDocument() const { return document_; }
    // The numbered picture series of the frame's exports (format 0 writes its next picture).
    PictureExportSeries* GetExportSeries() { return exportSeries_.get(); }
    // A document already read from the frame's file; loading kind 9 takes it instead of reading.
    void SetPreloaded(FrameDocument* document) { preloaded_ = document; }

private:
    // Held apart so the frame's header needs nothing of the exports' layer.
    std::unique_ptr<PictureExportSeries> exportSeries_;
    void TakeDocument(FrameDocument* document);
    int SendByMail(const char* title, int wasUntitled);

    DocumentServices* services_;
    FrameDocument* document_ = nullptr;
    FrameDocument* preloaded_ = nullptr;
    int frontKind_ = 'K';
    int panelShown_ = 0;
};

// The design document a frame shows, or null; the Hexen Export command on it (the save dialog,
// the export, then the compile front end): 0, or negative without a design document or when
// the map was not written.
class DesignDocument* ExportableDocument(FrameWindow* frame);
int ExportHexenMap(FrameWindow* frame);
// The picture exports of the File menu (24 BMP, 29 PNG) and the rest of the dispatch's formats:
// the options panel, the save dialog, the front view's picture; the movies (26 FLI/FLC, 28 AVI)
// of the walk window's recorded path, under a progress window with Stop, or an alert saying
// what is missing.
int ExportFramePicture(FrameWindow* frame, int32_t format);
// The Hexen Import command: a .map file chosen in the open dialog is read into a new document
// (progress with Cancel, the texture WAD file, the report), which then takes the front
// document's place after its save question. 1 when a document was imported, else 0.
int ImportHexenMap();
// Open kind of a frame whose document comes from a Hexen II .map file.
constexpr int kOpenMapImport = 504;

std::vector<FrameWindow*>& FrameList();
FrameWindow* FrontDocumentWindow();
void SetStartupFrame(FrameWindow* frame);
FrameWindow* GetStartupFrame();
void SetCurrentFrame(FrameWindow* frame);
FrameWindow* GetCurrentFrame();
int ShowCommandIsVisible(int show);
void FramePlacement(const RECT& work, RECT* out);

// ---------------------------------------------------------------------------------------------
// Command routing
int PostFrameCommand(int32_t code);
int RouteMenuCommand(FrameWindow* frame, int number, int item, int modifiers);
int TranslateCommandKey(HWND frameWindow, MSG* msg);
void RebuildActiveMenuBar();

// ---------------------------------------------------------------------------------------------
// Application shell
HINSTANCE AppInstance();
void SetAppInstance(HINSTANCE instance);
int GetShowCommand();
void SetShowCommand(int show);
int IsApplicationStarted();
void SetCurrentFrameWindows(FrameWindow* frame);
HWND GetFrameHWND();
HWND GetMDIClientHWND();

// Runs right after the graphics layer starts: the program installs its media services here (the
// painters and codecs live in layers above this one).
extern void (*GraphicsStartedHook)();
int RegisterWindowClasses(HINSTANCE instance);
int InitApplication(HINSTANCE instance, HINSTANCE previous, const char* commandLine, int show);
int ShellWinMain(HINSTANCE instance, HINSTANCE previous, const char* commandLine, int show);
void RunMessageLoop(int flags);
// One message through the loop's key translation and dialog handling. Answers 1 when the loop
// must end here (the end-of-dialog command under flag bit 0).
int ProcessLoopMessage(MSG* msg, int flags);
// Dispatches what is queued now through the loop's steps, never waiting (for tests and nested
// work). Answers the number handled; stops on WM_QUIT (code to *quitCode).
int PumpShellMessages(int limit, int* quitCode = nullptr);
void InitSubsystems();
void ShutdownSubsystems();
void ExitApplication();
int OpenDocumentFile(File* file, int mode);
void SplitCommandLine(const char* text, std::vector<std::string>* list);
void CanonicalFileName(std::string* path);
int OpenCommandLineFiles(const std::vector<std::string>& list);
int IsProgramName(const std::string& name);

// Subsystem start-up and shut-down steps. Each entry is named; a subsystem that is not built yet
// keeps a hook that does nothing. `SetSubsystemObserver` lets tests record the order.
struct SubsystemStep {
    const char* name;
    void (*run)();
};
// The walk view's module tables live in a layer above this one: the program hands their
// routines over before start-up (`InstallWalkViewTables`, media/). Steps left null do nothing.
struct WalkViewTables {
    int (*initRenderTables)() = nullptr;
    void (*freeRenderTables)() = nullptr;
    int (*createClipScratch)() = nullptr;
    void (*freeClipScratch)() = nullptr;
    int (*initObserverLists)() = nullptr;
    void (*freeObserverLists)() = nullptr;
};
void SetWalkViewTables(const WalkViewTables& tables);
// The program's one sound table lives in media/ too: `InstallSoundTable` hands over its start-up
// and shut-down steps. Null steps do nothing.
extern void (*SoundTableStartHook)();
extern void (*SoundTableDestroyHook)();
const std::vector<SubsystemStep>& StartupSteps();
const std::vector<SubsystemStep>& ShutdownSteps();
void SetSubsystemObserver(void (*observer)(const char* name, int starting));
// The services documents are made through (the minimal untitled one unless replaced).
void SetDocumentServices(DocumentServices* services);
DocumentServices* GetDocumentServices();
