/*
 * Lets a dialog's content be edited in an outside program without blocking the dialog's thread.
 * Begin stores the edit in the members and starts the worker, which runs the program, waits for it
 * and posts WM_EDITDONE; the dialog must answer that with Finish, since Begin refuses another edit
 * while the thread handle is held. Of the shared members the worker writes only m_started, which
 * tells Finish whether there is anything to read back.
 */
#include "workstation/filedialogs/ExternalEdit.h"

#include "workstation/app/Messages.h"
#include "workstation/views/ProgramStart.h"

ExternalEditRunner::~ExternalEditRunner() { CloseThread(); }

void ExternalEditRunner::CloseThread()
{
    // Finish has already let go of the handle after a completed edit, so the wait below is only
    // for an edit that never reached Finish.
    if (!m_thread)
        return;
    // The dialog cannot close while the edit runs, so the thread has normally ended here.
    WaitForSingleObject(m_thread, INFINITE);
    CloseHandle(m_thread);
    m_thread = nullptr;
}

bool ExternalEditRunner::Begin(HWND dialog, const std::string& program,
    const std::string& commandTemplate, const std::string& temporaryFile,
    const std::function<bool()>& writeTemporary, EditThreadForm form)
{
    if (m_thread || program.empty() || commandTemplate.empty() || temporaryFile.empty())
        return false;
    std::vector<std::string> argv{program};
    for (std::string& word : TemplateArguments(commandTemplate, temporaryFile))
        argv.push_back(std::move(word));
    // Done before any member changes or the dialog is disabled, so a failed write leaves both as
    // they were.
    if (writeTemporary && !writeTemporary())
        return false;
    // The thread reads these members as soon as it runs, so they must be set before CreateThread.
    m_dialog = dialog;
    m_argv = std::move(argv);
    m_temporaryFile = temporaryFile;
    m_form = form;
    m_started = false;
    if (form != EditThreadForm::DisablesItself)
        EnableWindow(dialog, FALSE);
    m_thread = CreateThread(nullptr, 0, EditThreadProc, this, 0, nullptr);
    if (!m_thread) {
        EnableWindow(dialog, TRUE);
        ShowMessage("Couldn't start the editing thread.", temporaryFile);
        return false;
    }
    return true;
}

DWORD WINAPI ExternalEditRunner::EditThreadProc(LPVOID parameter)
{
    auto* runner = static_cast<ExternalEditRunner*>(parameter);
    // Everything the thread needs, taken once: the dialog is not touched but through windows.
    HWND dialog = runner->m_dialog;
    std::vector<std::string> argv = runner->m_argv;
    EditThreadForm form = runner->m_form;
    if (form == EditThreadForm::DisablesItself)
        EnableWindow(dialog, FALSE);
    HANDLE process = nullptr;
    if (StartProgram(argv, std::string(), &process)) {
        // Set before the message is posted, so Finish sees the right answer.
        runner->m_started = true;
        WaitForSingleObject(process, INFINITE);
        CloseHandle(process);
    }
    if (form == EditThreadForm::PostsFirst) {
        PostMessageA(dialog, WM_EDITDONE, 0, 0);
        ShowWindow(dialog, SW_SHOWNORMAL);
        return 0;
    }
    // Goes on until the dialog reports itself enabled, and stops if the window is gone.
    while (IsWindow(dialog) && !IsWindowEnabled(dialog))
        EnableWindow(dialog, TRUE);
    ShowWindow(dialog, SW_SHOW);
    SetWindowPos(dialog, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetForegroundWindow(dialog);
    PostMessageA(dialog, WM_EDITDONE, 0, 0);
    return 0;
}

int ExternalEditRunner::Finish(const std::function<void()>& readBack, bool deleteTemporary)
{
    // The thread touches this runner no more once it has posted; it may still be showing the
    // dialog, which needs this thread's messages, so it is not waited for here.
    if (m_thread) {
        // Closing the handle does not stop the thread; it only makes the runner free for the next
        // Begin.
        CloseHandle(m_thread);
        m_thread = nullptr;
    }
    if (m_started) {
        if (readBack)
            readBack();
    } else if (!m_argv.empty()) {
        ShowMessage("Couldn't start " + m_argv[0] + ". The file was not changed.", m_temporaryFile);
    }
    // Needed for PostsFirst, whose thread leaves the dialog disabled; for the other forms it
    // changes nothing.
    if (m_dialog)
        EnableWindow(m_dialog, TRUE);
    // A temporary file that is already gone is not reported as one that could not be deleted. This
    // comes after readBack, which still needs the file.
    if (deleteTemporary && !m_temporaryFile.empty()
        && GetFileAttributesA(m_temporaryFile.c_str()) != INVALID_FILE_ATTRIBUTES
        && !DeleteFileA(m_temporaryFile.c_str()))
        ShowMessage("Couldn't delete the temporary file " + m_temporaryFile + ".");
    // With these empty, a Finish without an edit reports and deletes nothing.
    m_argv.clear();
    m_temporaryFile.clear();
    m_started = false;
    return 1;
}
