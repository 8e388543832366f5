// The files the export command writes movies into: the AVI file of the AVIFile stand-in and the
// plain file of the FLI/FLC writer, each written under a hidden name beside the chosen path and
// put in its place only when the movie is whole.
#include "media/MovieDriver.h"

#include "game/ExportDispatch.h"
#include "codecs/AviWriter.h"
#include "codecs/MovieOutput.h"
#include "platform/Services.h"

namespace {

const char* const kMovieOpenText = "An error occurred while opening the file.";

class AviExportFile : public MovieExportFile {
public:
    AviExportFile(const ExportFormat& row, uint32_t type, const std::string& path)
        : file_(kFileWrite, int32_t(type), int32_t(row.creator), row.filter, row.title)
    {
        PathRecord record;
        record.Set(path.c_str());
        file_.SetPathRecord(&record);
    }
    File* GetFile() override { return &file_; }
    // The file reports its own failure to open.
    int Open() override { return file_.Open(1); }
    int Close(int result) override
    {
        if (result != 0)
            file_.SetFailed(result);
        const int closed = file_.Close();
        return result != 0 ? result : closed;
    }

private:
    AviFile file_;
};

class FlicExportFile : public MovieExportFile {
public:
    explicit FlicExportFile(const std::string& path) : path_(path) {}
    File* GetFile() override { return &file_; }
    int Open() override
    {
        if (file_.OpenBeside(path_.c_str()) == 0)
            return 0;
        AlertBox(kMovieOpenText);
        return -1;
    }
    int Close(int result) override { return file_.CloseAndSettle(result); }

private:
    std::string path_;
    MovieOutputFile file_;
};

std::unique_ptr<MovieExportFile> NewMovieExportFile(
    const ExportFormat& row, uint32_t type, const std::string& path)
{
    switch (row.format) {
    case 26:
        return std::make_unique<FlicExportFile>(path);
    case 28:
        return std::make_unique<AviExportFile>(row, type, path);
    default:
        return nullptr;
    }
}

} // namespace

void InstallMovieExportFiles() { NewMovieExportFileHook = NewMovieExportFile; }

void RemoveMovieExportFiles()
{
    if (NewMovieExportFileHook == NewMovieExportFile)
        NewMovieExportFileHook = nullptr;
}
