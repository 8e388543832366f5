// Simple MAPI over the desktop's mail program: the documents are copied, under the names the
// message should show, into a folder of their own that outlives the call (the mail program
// reads its attachments after xdg-email has returned, while the caller deletes its temporary
// files at once), and handed to xdg-email as an argument vector.
#include "win32/mapi.h"

#include <sys/stat.h>
#include <unistd.h>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "win32/crt.h"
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

ULONG WINAPI MAPISendDocuments(ULONG_PTR, LPSTR delimiters, LPSTR filePaths, LPSTR fileNames, ULONG)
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
    if (_spawnv(_P_DETACH, program.c_str(), argv.data()) == -1) {
        fs::remove_all(outbox, e);
        return MAPI_E_FAILURE;
    }
    return SUCCESS_SUCCESS;
}
