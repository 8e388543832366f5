// The File menu, the commands it posts and the progress window of its reads and writes.
#pragma once
#include "framework/Commands.h"
#include "framework/Menu.h"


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
// The next stage of the same work: the open window with the same button takes the new title,
// line and total and starts its bar again, so that nothing under it is uncovered and drawn
// between the stages; else as OpenProgressWindow.
void ContinueProgressWindow(
    const char* message, const char* line, int32_t total, const char* button = "Stop");
void SetProgressLine(const char* text);
void SetProgressValue(int32_t value);
void StepProgress();
// Closes the window; after a picture it first waits for OK under "Finished loading.".
void CloseProgressWindow();
// Closes the window at once, without that wait: the work it showed failed.
void AbandonProgressWindow();
HWND GetProgressWindow();
// Non-zero once the person pressed the window's Stop button.
int ProgressStopped();
// A document read under the progress window, which can stop it (then -2). A read that fails
// otherwise ends with the loading error after the reader's own alert.
int ReadDocumentWithProgress(FrameDocument* document, const char* path, const char* name);
// "Error in loading file" with the file's name and extension.
void AlertLoadError(const char* name);

// "Discard changes to ..." with Yes and No: 1 for Yes.
int AskDiscardChanges(const char* title);
// Sending a document by mail: the written file and the attachment's name; 0 when sent. Without
// one (no mail system) sending says it is not available and writes nothing.
extern int (*SendDocumentByMailHook)(const char* path, const char* attachment);
