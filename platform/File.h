// The chunk stream bound to a disk file: its name in three parts, type and creator codes, the
// open and save dialogs, and the 'FPTH' reference to itself that other streams store.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>

#include "platform/ChunkStream.h"
#include "platform/Path.h"

// What a file is opened for.
enum : int32_t {
    kFileSave = 1, // under the chosen name
    kFileSaveDialog = 2,
    kFileSaveCopyDialog = 3,
    kFileWriteTemporary = 4,
    kFileOpen = 5, // the chosen file
    kFileOpenDialog = 6,
    kFileFromPath = 9,
    kFileRead = 10,
    kFileNamed = 11, // checks, copies, deletes, library items
    kFileWrite = 12,
};
constexpr int32_t kFileOptionNew = 0x10;

// The types and the creator the editor's files are told by: its documents, the maps it imports,
// the WAD files it reads textures from, and the creator of every file it writes (blanks: any).
constexpr int32_t kFileTypeDocument = MakeTag("GWX");
constexpr int32_t kFileTypeMap = MakeTag("MAP");
constexpr int32_t kFileTypeWad = MakeTag("WAD");
constexpr int32_t kFileCreator = MakeTag("ZLM ");
constexpr int32_t kFileAnyCreator = MakeTag("    ");

// What the person answered to "Where is ...?" while references are read together: by the path a
// reference named, the path chosen for it (empty when the question was cancelled).
using MissingFileAnswers = std::map<std::string, std::string>;

class File : public ChunkStream {
public:
    File(int32_t kind, int32_t type, int32_t creator, const char* filter, const char* title);
    ~File() override;

    // Kind 9 from a full path.
    void InitFromPath(const char* path);
    void Destroy();

    // Slot 0: a file's own transfer is its reference chunk.
    int Transfer(ChunkStream* stream) override { return TransferReference(stream); }
    int TransferReference(ChunkStream* stream);
    int TransferBytes(void* address, int32_t n) override;
    int Seek(int32_t position) override;
    // The stream's direction (slot 4).
    int SetMode(int32_t mode) override;
    int InsertBytes(int32_t position, int32_t n) override;
    int DeleteBytes(int32_t position, int32_t n) override;
    int GetSize(int32_t* size) override;
    int SetSize(int32_t n) override { return 1; }
    int Query() override { return 0; }
    int GetKind() override { return 2; }
    virtual int32_t ReadRaw(void* buffer, int32_t elementSize, int32_t count);
    virtual int32_t WriteRaw(const void* buffer, int32_t elementSize, int32_t count);

    // The file's purpose and dialog title; the stream mode follows the kind.
    void SetMode(int32_t kind, const char* title);
    int32_t GetFileKind() const { return kind_; }
    void SetTypeAndFilter(int32_t type, const char* filter);
    void AddFilter(int32_t type, const char* filter);
    void SetName(const char* name);
    void AppendToName(const char* text);
    void GetName(char* buffer) const;
    void GetBaseName(char* buffer) const;
    int32_t GetType() const { return type_; }
    int32_t GetCreator() const { return creator_; }
    int GetFullPath(char* buffer) const;
    void GetPathRecord(PathRecord* record) const;
    void SetPathRecord(const PathRecord* record);
    int MatchesPath(const char* path) const;
    void SetDirectory(const char* directory);
    const char* GetDirectory() const { return directory_; }
    const char* GetExtension() const { return extension_; }

    int Exists() const;
    int ChooseFile();
    int Open();
    int Close();
    int IsOpen() const { return open_; }
    int IsReadOnly() const { return readOnly_; }
    void SetOptionFlag(int32_t value) { option_ = value; }
    int32_t GetOptionFlag() const { return option_; }
    void SetBaseFile(File* base) { baseFile_ = base; }
    File* GetBaseFile() const { return baseFile_; }
    // 1 once the user has picked where a reference read into this file points.
    int32_t IsUserChosen() const { return userChosen_; }
    // Shared by references read together, so that a missing file is asked for once: a later
    // reference to it takes the first answer, or, after a cancel, is not asked again.
    void SetMissingFileAnswers(MissingFileAnswers* answers) { answers_ = answers; }

    int DeleteFile();
    // Renames the file (a relative new path stays in its folder), replacing a file already there
    // in the same step, and takes the new name.
    int MoveTo(const char* newPath);
    int CopyContentTo(File* source);
    int SetWindowsDirectory();
    int EnterFolder();
    int CreateFolder();

    // The filter text as stored: pairs ended by '|', then a zero.
    const char* GetFilterText() const;

private:
    int SaveDialog();
    int OpenDialog();
    int CheckExists();
    void TakeChosenPath(const char* path);
    void SetFilterText(const char* filter);
    int MoveBlock(int32_t from, int32_t to, int32_t n);
    int Reposition();

    FILE* handle_ = nullptr;
    char directory_[kPathCapacity] = {};
    int32_t nameFlags_ = 0; // 1 extension set, 2 base name set
    char extension_[5] = {};
    char typeExtension_[5] = {};
    DynArray* filters_ = nullptr;
    int32_t firstFilterLength_ = 0;
    int32_t readOnly_ = 0;
    char baseName_[256] = {};
    char displayName_[256] = {};
    int32_t creator_ = 0;
    int32_t type_ = 0;
    char title_[256] = {};
    int32_t kind_ = 0;
    int32_t nameChosen_ = 0;
    int32_t open_ = 0;
    int32_t option_ = 0;
    File* baseFile_ = nullptr;
    // Set when the user picked this file's target in a reference dialog.
    int32_t userChosen_ = 0;
    MissingFileAnswers* answers_ = nullptr;
    // Reads and writes on one C stream need a seek between them.
    int lastOp_ = 0;
};
