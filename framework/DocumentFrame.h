// Document frames: the start-up frame without a document and the frame that shows one, with
// the exports and the import that go through a frame.
#pragma once
#include "framework/FileMenu.h"
#include "framework/FrameWindow.h"
#include "model/Document.h"

// How a read or write through a frame's file ended.
enum : int {
    kTransferDone = 1,
    kTransferCancelled = 2,
    kTransferNoMemory = 4,
    kTransferError = 5,
    kTransferReadOnly = 7, // read, but the file cannot be written back
    kTransferDiskFull = 8,
};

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
    void* FrontChildWindow() const override;
    // A child window of the document by kind letter ('P', 'S': the galleries). 0 or negative.
    int OpenChildWindow(int kind);
    // The kind letter of the document's front child window, 'K' when none.
    int GetFrontKind() const { return frontKind_; }
    // The document's gallery panel while it is shown, else null.
    Window* GetPanelWindow() override;
    // The document area gives the shown gallery panel its width at the left.
    void Arrange(int, int) override;
    int DocumentAreaLeft() const override;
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
    // The document read from or written to the frame's file: a transfer state.
    int TransferThroughFile(int kind);
    int IsDirty() override;
    void SettleEdits() override;
    int IsEmpty() const;
    // The preferences dialog of the document.
    void ShowPreferences();
    // The shown galleries go back to the start-up frame first: they outlive the document.
    void Destroy() override;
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
    // The save dialog (or none, for a named file in mode 1) with the file's filter index taken
    // from the document's save type and stored back into it; 0 chosen, else cancelled.
    int ChooseSaveFile(int mode);
    int SendByMail(const char* title, int wasUntitled);

    DocumentServices* services_;
    FrameDocument* document_ = nullptr;
    FrameDocument* preloaded_ = nullptr;
    int frontKind_ = kNoViewKind;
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
// Open kinds beside the file kinds: the open dialog where a cancel answers 0, and the kinds of a
// frame whose document comes from a Hexen II .map file (kOpenMapImport: read before the frame).
constexpr int kOpenOrZero = 500;
constexpr int kOpenMapFirst = 502;
constexpr int kOpenMapImport = 504;
