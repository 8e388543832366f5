// Dynamic libraries over dlopen, module handles and module paths.
#include <dlfcn.h>
#include <sys/stat.h>
#include <cstring>
#include <map>
#include <mutex>
#include "win32/kernel/internal.h"
#include "win32/kernel/modules.h"
#include "win32/kernel_hooks.h"
#include "win32/shell/mapi_internal.h"

using namespace kelbor::kernel;

namespace {

// Loads shared objects with dlopen and gives out opaque module handles: the address of a Library
// record, or of a static char for the program and the built-in mail library. LoadLibraryA turns a
// name into a path, opens it and registers a record, which GetProcAddress, GetModuleFileNameA and
// FreeLibrary look up in g_libraries by handle. A record holds a single dlopen reference and
// counts the loads itself. g_libraryLock guards the map and the counts, but the dlopen calls and
// the final dlclose run outside it, so a library's constructors and destructors can call back in
// here.
struct Library {
    void* dl = nullptr;
    std::string path;
    int references = 0;
};

char g_programModule; // its address is the program's module handle
char g_mailModule; // the built-in "MAPI32.DLL"

HMODULE MailModule() { return reinterpret_cast<HMODULE>(&g_mailModule); }

std::mutex g_libraryLock;
// Keyed by the record's own address, so a handle is searched for before it is followed; an unknown
// one is refused without being dereferenced.
std::map<Library*, std::unique_ptr<Library>> g_libraries;

bool IsFile(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

namespace kelbor::kernel {

HMODULE ProgramModule() { return reinterpret_cast<HMODULE>(&g_programModule); }

bool IsProgramModule(HMODULE module) { return module == nullptr || module == ProgramModule(); }

} // namespace kelbor::kernel

// Searches only what LoadLibraryA has registered, by full path or by last component, so "./Foo.so"
// is found as "Foo.so". The reference count is not raised: the handle lasts only until the loads
// are freed.
HMODULE GetModuleHandleA(LPCSTR name)
{
    if (!name)
        return ProgramModule();
    std::lock_guard<std::mutex> guard(g_libraryLock);
    std::string wanted = kelbor::NativePath(name);
    for (auto& entry : g_libraries) {
        const std::string& p = entry.second->path;
        size_t slash = p.rfind('/');
        std::string file = slash == std::string::npos ? p : p.substr(slash + 1);
        if (EqualsNoCase(p, wanted) || EqualsNoCase(file, wanted))
            return reinterpret_cast<HMODULE>(entry.first);
    }
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size)
{
    std::string path;
    if (IsProgramModule(module)) {
        path = ProgramPath();
    } else {
        std::lock_guard<std::mutex> guard(g_libraryLock);
        auto it = g_libraries.find(reinterpret_cast<Library*>(module));
        if (it == g_libraries.end()) {
            SetLastError(ERROR_MOD_NOT_FOUND);
            return 0;
        }
        // Copied under the lock, since another thread may free the record once it is released.
        path = it->second->path;
    }
    if (!buffer || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // The terminator needs a byte too. With size 5, "/a/bcd" becomes "/a/b" plus the terminator
    // and 5 is returned; a complete copy returns at most size - 1.
    if (path.size() >= size) {
        std::memcpy(buffer, path.data(), size - 1);
        buffer[size - 1] = 0;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    SetLastError(NO_ERROR);
    return DWORD(path.size());
}

HMODULE LoadLibraryA(LPCSTR fileName)
{
    if (!fileName || !*fileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Simple MAPI is the stand-in's own, there while a mail program is.
    if (kelbor::shell::IsMailLibraryName(fileName)) {
        if (kelbor::shell::MailProgramAvailable())
            return MailModule();
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    std::string native = kelbor::NativePath(fileName);
    std::string path;
    if (native.find('/') != std::string::npos) {
        path = kelbor::ResolvePath(fileName);
    } else {
        // Beside the program first, then the current directory.
        for (const std::string& candidate : {ProgramDirectory() + native, native}) {
            std::string p = kelbor::ResolvePath(candidate.c_str());
            if (IsFile(p)) {
                // dlopen searches the system's library folders for a name without a slash; "./"
                // makes it open the file just found in the current directory.
                path = p.find('/') == std::string::npos ? "./" + p : p;
                break;
            }
        }
    }
    void* dl = nullptr;
    if (!path.empty() && IsFile(path)) {
        dl = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        // A file that exists but cannot be opened ends the call here; the system's libraries are
        // not tried in its place.
        if (!dl) {
            SetLastError(ERROR_BAD_EXE_FORMAT);
            return nullptr;
        }
    } else if (native.find('/') == std::string::npos) {
        dl = dlopen(native.c_str(), RTLD_NOW | RTLD_LOCAL); // the system's own libraries
        path = native;
    }
    if (!dl) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    std::lock_guard<std::mutex> guard(g_libraryLock);
    // dlopen answers the same handle for an object already open, so a second name for it still
    // finds the first record, whose path is kept.
    for (auto& entry : g_libraries)
        if (entry.second->dl == dl) {
            dlclose(dl); // dlopen counted it again; our record keeps one reference
            ++entry.second->references;
            return reinterpret_cast<HMODULE>(entry.first);
        }
    auto library = std::make_unique<Library>();
    library->dl = dl;
    library->path = path;
    library->references = 1;
    Library* key = library.get();
    g_libraries[key] = std::move(library);
    return reinterpret_cast<HMODULE>(key);
}

FARPROC GetProcAddress(HMODULE module, LPCSTR procName)
{
    if (!procName || IS_INTRESOURCE(procName)) {
        // Entry points by ordinal do not exist in shared objects.
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    if (module == MailModule()) {
        FARPROC entry = kelbor::shell::MailLibraryEntry(procName);
        if (!entry)
            SetLastError(ERROR_PROC_NOT_FOUND);
        return entry;
    }
    void* dl = nullptr;
    if (IsProgramModule(module)) {
        // Opens the program's own symbol scope. Libraries loaded above are RTLD_LOCAL, so their
        // symbols are not found through it. The reference taken is given back right after dlsym.
        dl = dlopen(nullptr, RTLD_NOW);
    } else {
        std::lock_guard<std::mutex> guard(g_libraryLock);
        auto it = g_libraries.find(reinterpret_cast<Library*>(module));
        if (it == g_libraries.end()) {
            SetLastError(ERROR_MOD_NOT_FOUND);
            return nullptr;
        }
        dl = it->second->dl;
    }
    dlerror();
    void* symbol = dlsym(dl, procName);
    if (IsProgramModule(module))
        dlclose(dl);
    if (!symbol) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    FARPROC proc;
    static_assert(sizeof proc == sizeof symbol);
    // Copies the bits because C++ does not guarantee a cast from an object pointer to a function
    // pointer.
    std::memcpy(&proc, &symbol, sizeof proc);
    return proc;
}

BOOL FreeLibrary(HMODULE module)
{
    if (module == MailModule())
        return TRUE;
    // Declared outside the block so that dlclose runs after the lock is released; a library
    // destructor calling FreeLibrary would otherwise block on the non-recursive mutex.
    std::unique_ptr<Library> gone;
    {
        std::lock_guard<std::mutex> guard(g_libraryLock);
        auto it = g_libraries.find(reinterpret_cast<Library*>(module));
        if (it == g_libraries.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        // After two loads the count is 2: the first call leaves 1 and the library stays open, the
        // second reaches 0 and closes it.
        if (--it->second->references > 0)
            return TRUE;
        gone = std::move(it->second);
        g_libraries.erase(it);
    }
    dlclose(gone->dl);
    return TRUE;
}
