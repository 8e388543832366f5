// A file editor dialog with a picture pane: the pane takes the dialog's paint, scroll-bar and
// destroy messages. Every such dialog has Exit on the same button and edits in an outside
// program, whose end comes back as a message.
#pragma once
#include "mfc/CDialog.h"
#include "workstation/filedialogs/ExternalEdit.h"
#include "workstation/filedialogs/ImagePreview.h"

#include <cstdint>
#include <string>

struct EditorInputs;

// What every file editor sets up the same way: the file's name and paths, the gamma and palette
// its pictures are shown with, and the pane at its place in the dialog.
class CPreviewDlg : public CDialog {
public:
    CPreviewDlg(UINT templateId, const EditorInputs& inputs, const RECT& pane, CWnd* parent);

    CString m_FileName;
    std::string m_FullPath, m_TempDir;

    // The dialog set up, then the pane on it.
    BOOL OnInitDialog() override;
    // An outside program runs on the dialog's file or entry until its end has been handled.
    bool Editing() const { return m_Runner.IsRunning(); }

protected:
    void OnPaint();
    void OnHScroll(UINT code, UINT pos, CScrollBar* bar);
    void OnVScroll(UINT code, UINT pos, CScrollBar* bar);
    void OnDestroy();
    // Ends the dialog as OK does; a dialog with unsaved work asks first.
    virtual void OnExit() { OnOK(); }
    // The outside program has ended: what it wrote is taken back.
    virtual LRESULT OnEditDone(WPARAM, LPARAM) = 0;
    DECLARE_MESSAGE_MAP()

    // Shows the operation's message; a file of its own that cannot be read or rewritten ends
    // the dialog.
    virtual void Fail(const struct FileMessage& msg);
    // A file the dialog wrote shows in the file list; one it could not write is failed.
    void ListWritten(bool written, const std::string& path, const FileMessage& msg);

    double m_Gamma;
    // The pane draws with the palette, so the palette comes first.
    const uint8_t* m_Palette;
    ImagePreview m_Preview;
    ExternalEditRunner m_Runner;
};
