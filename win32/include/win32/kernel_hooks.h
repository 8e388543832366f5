// Stand-in services beyond Win32: the clock that tests drive, and the path rules other parts of
// the stand-in share with the kernel calls.
#pragma once
#include <memory>
#include <string>
#include <vector>
#include "win32/types.h"

namespace kelbor {

namespace kernel {
struct IniFile;
}

// GetTickCount answers the frozen value until ReleaseTickCount; AdvanceTickCount moves it.
void FreezeTickCount(DWORD value);
void AdvanceTickCount(DWORD milliseconds);
void ReleaseTickCount();
// Whether a test holds the clock.
bool TickCountFrozen();

// GlobalMemoryStatus answers this machine's memory as fixed figures until ReleaseMemoryStatus,
// so what shows the free memory draws the same whatever else the machine runs.
void FixMemoryStatus(unsigned long long total, unsigned long long available);
void ReleaseMemoryStatus();

// A path as the kernel calls see it: '\' and '/' separate, a drive prefix ("C:") is dropped, and
// every component that does not exist as spelled is matched case-insensitively against its
// folder. Components that match nothing stay as spelled.
std::string ResolvePath(const char* path);
// Only separators and drive prefix, no look-up.
std::string NativePath(const char* path);
// An absolute '/' path with its "." and ".." components folded away, without touching the disk
// (".." at the root stays at the root); "/" when nothing is left.
std::string FoldDotComponents(const std::string& path);

// The folder for the Windows directory, registry store and temporary files, without a trailing
// '/': $KELBOR_HOME, else $XDG_CONFIG_HOME/kelbor, else ~/.config/kelbor. Created on demand.
std::string HomeDirectory();

// A fresh handle value from the kernel's table: never handed out before nor again, so a handle
// that was closed or deleted stays invalid. For objects kept outside the table (GDI's).
uintptr_t NewHandleValue();

// The first executable file of that name in the folders of $PATH, or "" when there is none.
std::string FindProgramOnPath(const char* name);

// Splits a command line by the Windows rules into its words.
std::vector<std::string> SplitCommandLine(const char* commandLine);

// A profile file's text in memory, read and changed by the rules of GetPrivateProfileStringA and
// WritePrivateProfileStringA (which work through it): many keys read with one read of the file,
// or written with one replacement of it.
class ProfileText {
public:
    explicit ProfileText(const std::string& text = std::string());
    ~ProfileText();
    ProfileText(const ProfileText&) = delete;
    ProfileText& operator=(const ProfileText&) = delete;

    // The file where the profile calls find it; false, with no text, when it cannot be read.
    bool Load(const char* fileName);
    // Replaces the file in one step as WritePrivateProfileStringA does; false, with the last
    // error set, when it cannot.
    bool Save(const char* fileName) const;
    // As GetPrivateProfileStringA and WritePrivateProfileStringA on the text.
    DWORD Get(const char* section, const char* key, const char* defaultValue, char* buffer,
        DWORD size) const;
    bool Write(const char* section, const char* key, const char* value);
    // The text as Save writes it.
    std::string Text() const;

private:
    std::unique_ptr<kernel::IniFile> ini_;
};

} // namespace kelbor
