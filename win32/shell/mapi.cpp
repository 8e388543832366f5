// Simple MAPI over the desktop's mail program: the documents are copied, under the names the
// message should show, into a folder of their own that outlives the call (the mail program
// reads its attachments after xdg-email has returned, while the caller deletes its temporary
// files at once), and handed to xdg-email as an argument vector. The call lasts until
// xdg-email ends, as a modal mail dialog would, or at most a few seconds: the owner window is
// disabled and the program's windows keep painting; xdg-email's failure (no mail program took the
// message) is the call's.
#include "win32/mapi.h"

#include <sys/stat.h>
#include <unistd.h>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "win32/crt.h"
#include "win32/user.h"
#include "win32/kernel_hooks.h"
#include "win32/shell/mapi_internal.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> Split(const char* text, const char* delimiters)
{
    std::vector<std::string> out;
    if (!text || !*text)
        return out;
    const std::string d = delimiters && *delimiters ? delimiters : ";";
    std::string word;
    for (const char* c = text;; ++c) {
        if (*c == 0 || d.find(*c) != std::string::npos) {
            out.push_back(word);
            word.clear();
            if (*c == 0)
                break;
        } else {
            word += *c;
        }
    }
    return out;
}

// A name from the caller is only a file name: no folder part, no "." or "..", no controls.
std::string PlainName(const std::string& wanted, const std::string& fallback)
{
    std::string name = wanted;
    const size_t cut = name.find_last_of("/\\");
    if (cut != std::string::npos)
        name = name.substr(cut + 1);
    for (char& c : name)
        if (static_cast<unsigned char>(c) < 32 || c == ':')
            c = '_';
    if (name.empty() || name == "." || name == "..")
        return fallback;
    return name;
}

// Attachments older than a week have long been read by the mail program.
void ForgetOldOutboxes(const fs::path& root)
{
    std::error_code e;
    const auto limit = fs::file_time_type::clock::now() - std::chrono::hours(24 * 7);
    for (const fs::directory_entry& entry : fs::directory_iterator(root, e))
        if (entry.is_directory(e) && entry.last_write_time(e) < limit)
            fs::remove_all(entry.path(), e);
}

// How long the mail program is waited for. A mail client that xdg-email starts in the foreground
// (one not running yet) ends only when the person quits it: past this it runs on by itself and the
// program has its windows back. A program that cannot take the mail fails well before.
constexpr DWORD kMailWaitMs = 10000;

// Waits for the process to end, serving the thread's windows meanwhile with the owner disabled,
// as a modal dialog does; the process's exit status, or 1 when it cannot be had. Past
// kMailWaitMs the process is left to run (and reaped when it ends) and counts as having the mail.
DWORD WaitWhilePainting(HANDLE process, HWND owner)
{
    const bool ownerEnabled = owner && IsWindow(owner) && IsWindowEnabled(owner);
    // Disabling the owner takes the keyboard from it: the window that had it gets it back.
    const HWND focus = GetFocus();
    if (ownerEnabled)
        EnableWindow(owner, FALSE);
    bool quit = false;
    int quitCode = 0;
    bool runsOn = false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kMailWaitMs);
    while (WaitForSingleObject(process, quit ? INFINITE : 20) == WAIT_TIMEOUT) {
        if (!quit && std::chrono::steady_clock::now() >= until) {
            runsOn = true;
            break;
        }
        MSG m;
        while (!quit && PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            if (m.message == WM_QUIT) {
                quit = true;
                quitCode = int(m.wParam);
                break;
            }
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
    }
    DWORD status = 1;
    if (runsOn) {
        status = 0;
        std::thread([process] {
            WaitForSingleObject(process, INFINITE);
            CloseHandle(process);
        }).detach();
    } else {
        if (!GetExitCodeProcess(process, &status))
            status = 1;
        CloseHandle(process);
    }
    if (ownerEnabled && IsWindow(owner)) {
        EnableWindow(owner, TRUE);
        if (focus && IsWindow(focus) && IsWindowEnabled(focus))
            SetFocus(focus);
        else
            SetActiveWindow(owner);
    }
    if (quit)
        PostQuitMessage(quitCode);
    return status;
}

} // namespace

namespace kelbor::shell {

bool IsMailLibraryName(const char* fileName)
{
    if (!fileName)
        return false;
    std::string name = kelbor::NativePath(fileName);
    const size_t slash = name.rfind('/');
    if (slash != std::string::npos)
        name = name.substr(slash + 1);
    return strcasecmp(name.c_str(), "MAPI32.DLL") == 0 || strcasecmp(name.c_str(), "MAPI32") == 0;
}

bool MailProgramAvailable() { return !kelbor::FindProgramOnPath("xdg-email").empty(); }

FARPROC MailLibraryEntry(const char* name)
{
    if (!name || std::strcmp(name, "MAPISendDocuments") != 0)
        return nullptr;
    LPMAPISENDDOCUMENTS entry = MAPISendDocuments;
    FARPROC proc;
    static_assert(sizeof proc == sizeof entry);
    std::memcpy(&proc, &entry, sizeof proc);
    return proc;
}

} // namespace kelbor::shell

ULONG WINAPI MAPISendDocuments(
    ULONG_PTR owner, LPSTR delimiters, LPSTR filePaths, LPSTR fileNames, ULONG)
{
    const std::vector<std::string> paths = Split(filePaths, delimiters);
    const std::vector<std::string> names = Split(fileNames, delimiters);
    const std::string program = kelbor::FindProgramOnPath("xdg-email");
    if (program.empty())
        return MAPI_E_FAILURE;
    const fs::path root = fs::path(kelbor::HomeDirectory()) / "mail";
    std::error_code e;
    fs::create_directories(root, e);
    ForgetOldOutboxes(root);
    std::string pattern = (root / "outbox-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        return MAPI_E_FAILURE;
    const fs::path outbox = pattern;
    std::vector<std::string> args = {program};
    for (size_t i = 0; i < paths.size(); ++i) {
        const fs::path from = kelbor::ResolvePath(paths[i].c_str());
        const std::string fallback = from.filename().string();
        const std::string name =
            PlainName(i < names.size() ? names[i] : std::string(), fallback.empty() ? "attachment" : fallback);
        const fs::path to = outbox / name;
        if (!fs::is_regular_file(from, e) || !fs::copy_file(from, to, fs::copy_options::overwrite_existing, e)) {
            fs::remove_all(outbox, e);
            return MAPI_E_ATTACHMENT_NOT_FOUND;
        }
        args.push_back("--attach");
        args.push_back(to.string());
    }
    std::vector<const char*> argv;
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    argv.push_back(nullptr);
    const intptr_t started = _spawnv(_P_NOWAIT, program.c_str(), argv.data());
    if (started == -1) {
        fs::remove_all(outbox, e);
        return MAPI_E_FAILURE;
    }
    const DWORD status
        = WaitWhilePainting(reinterpret_cast<HANDLE>(started), reinterpret_cast<HWND>(owner));
    if (status != 0) {
        fs::remove_all(outbox, e);
        return MAPI_E_FAILURE;
    }
    return SUCCESS_SUCCESS;
}
