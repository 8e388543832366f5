// The main frame's clipboard of file-system paths and its recursive copy, move and delete, shared
// by the directory tree and the file list. The frame owns one and forwards its SetCopy, SetCut,
// Paste, DeleteDirectory and DeleteFile to it. Nothing here touches the system clipboard.
#pragma once
#include <win32/windows.h>

#include <string>
#include <vector>

// What the clipboard needs of the frame that owns it.
class FileClipboardHost {
public:
    virtual ~FileClipboardHost() = default;
    // Owner of the shell's questions and progress.
    virtual HWND OwnerWindow() { return nullptr; }
    // Refreshes both views after a paste (the frame's Update Views).
    virtual void OnUpdateViews() {}
};

class FileClipboard {
public:
    enum Mode {
        kEmpty = 0,
        kCopy = 1,
        kCut = 2
    };

    explicit FileClipboard(FileClipboardHost* host = nullptr) : m_host(host) {}

    // Entries are full paths; one ending in a separator is a directory. The clipboard takes the
    // list, replacing any it held. Both answer 1.
    int SetCopy(std::vector<std::string> entries);
    int SetCut(std::vector<std::string> entries);
    // Copies or moves the entries into `destination` (a directory) in one shell operation.
    // Answers 1 when the paste ran (or had nothing to do) and 0 when it was refused; a refused
    // paste changes nothing and keeps the entries for another try.
    int Paste(const std::string& destination);
    // Deletes the directory and everything below it; a symbolic link goes as a link. Answers 1
    // when the directory is gone.
    int DeleteDirectory(const std::string& path);
    // Deletes one file (or link) through the shell, without asking. Answers 1 when it is gone.
    int DeleteFile(const std::string& path);

    int GetMode() const { return m_mode; }
    bool IsEmpty() const { return m_mode == kEmpty; }
    size_t GetEntryCount() const { return m_entries.size(); }
    const std::vector<std::string>& GetEntries() const { return m_entries; }

private:
    void GatherDirectory(std::string source, std::string target);
    void AddPair(const std::string& source, const std::string& target);
    bool DoFileOperation();
    int DeleteTree(const std::string& path);
    void RemoveMovedDirectories(const std::string& source, const std::string& target);
    void ReportUnnamed(const char* what);
    HWND Owner() const;

    FileClipboardHost* m_host;
    std::vector<std::string> m_entries;
    int m_mode = kEmpty;
    // The shell's double-zero-terminated "from" and "to" lists of the paste being built.
    std::string m_source;
    std::string m_target;
    size_t m_pairs = 0;
    // Entries whose names no path can reach (see NameFitsPath): left where they are.
    std::vector<std::string> m_unnamed;
};
