// The editors' external editing: the dialog writes its content to a temporary file, disables
// itself and hands the rest to a short-lived worker thread, which starts the user's program
// for the extension, waits for it to end, gives the dialog back and posts it WM_EDITDONE; the
// dialog then reads the file back and deletes it. Each editor dialog owns one runner.
#pragma once
#include <win32/windows.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

constexpr UINT WM_EDITDONE = WM_USER + 1;

enum class EditThreadForm {
    Common, // the starter disables the dialog; the thread enables and raises it, then posts
    DisablesItself, // the thread disables the dialog first (the PCX File dialog)
    PostsFirst, // the thread posts, then shows the dialog; the dialog enables itself
};

class ExternalEditRunner {
public:
    ExternalEditRunner() = default;
    ~ExternalEditRunner();
    ExternalEditRunner(const ExternalEditRunner&) = delete;
    ExternalEditRunner& operator=(const ExternalEditRunner&) = delete;

    // The Edit handler's steps: nothing happens (false) when the program, the template or the
    // temporary file's path is empty, or when `writeTemporary` fails (it reports that itself).
    // Otherwise the dialog is disabled and the worker thread started; WM_EDITDONE follows.
    bool Begin(HWND dialog, const std::string& program, const std::string& commandTemplate,
        const std::string& temporaryFile, const std::function<bool()>& writeTemporary,
        EditThreadForm form = EditThreadForm::Common);

    // The WM_EDITDONE handler's steps: `readBack` only when the program really ran (one that
    // could not start is reported instead, and the file is left unread), then the dialog is
    // enabled and the temporary file deleted unless `deleteTemporary` is false. Answers 1.
    int Finish(const std::function<void()>& readBack, bool deleteTemporary = true);

    bool IsRunning() const { return m_thread != nullptr; }
    const std::vector<std::string>& Arguments() const { return m_argv; }

    static DWORD WINAPI EditThreadProc(LPVOID runner);

private:
    void CloseThread();

    HWND m_dialog = nullptr;
    std::vector<std::string> m_argv;
    std::string m_temporaryFile;
    EditThreadForm m_form = EditThreadForm::Common;
    HANDLE m_thread = nullptr;
    std::atomic<bool> m_started{false};
};
