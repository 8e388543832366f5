// The one entry of the export commands: the format table (file type, creator, dialog filter and
// title per format) and the Hexen II map export with its save dialog, progress window and the
// compile front end after it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "game/Launcher.h"
#include "game/MapWriter.h"

class DesignDocument;
class File;

struct ExportFormat {
    int32_t format;
    uint32_t type; // four characters, most significant first
    uint32_t creator;
    const char* filter; // "Name (*.EXT)|*.EXT|" or none
    const char* title; // the save dialog's title or none
};

// The row of a format with a file; null for the formats that write no file here.
const ExportFormat* FindExportFormat(int32_t format);

// The export settings' "Skip Opaque Surface Features" (0 off) of the document's preferences.
int32_t SkipOpaqueFeaturesSetting(const DesignDocument* document);

// A name ending in "-" and digits only: the number, and the name cut at the "-"; else 0.
int32_t ParseExportCounter(std::string* name);

// A frame's numbered picture series: the counter the next picture gets (0: none running), the
// base name and folder of the last picture or movie written.
struct PictureExportSeries {
    int32_t exportCounter = 0;
    std::string exportBaseName;
    std::string folder;
};

struct MapExportServices {
    // In place of the platform's save dialog that the file object shows: the title, the filter
    // and the suggested path (folder and name as the file object proposes them) in, the path
    // out; false when cancelled.
    std::function<bool(const char* title, const char* filter, std::string* path)> choose;
    // The progress window of the walk: message, first line, total; and its close.
    std::function<void(const char* message, const char* line, int32_t total)> open;
    std::function<void()> close;
    // One step of the progress window for each object walked; the walk does not stop on Cancel.
    std::function<void()> step;
    MapExportSetup setup;
    LaunchServices launch;
    // Off: the compile front end is not started after the export.
    bool launchAfter = true;
    // The picture and movie exports: the frame's series, and whether the frame is untitled.
    PictureExportSeries* series = nullptr;
    bool untitled = true;
    // True once the person pressed the progress window's Stop (a stopped movie is not a fault).
    std::function<bool()> stopped;
};

// Format 22 of the export dispatch. 0 once the file was chosen or the user cancelled; the
// empty-model alert also answers 0; a failed export is reported and starts nothing (-1).
int ExportMapCommand(
    DesignDocument* document, const std::string& frameTitle, const MapExportServices& services);

// The options steps the dialogs above this layer supply: a format's options panel (1 after OK,
// 0 after Cancel or without a panel) and the World Info panel (1 after OK, 0 after Cancel).
// Without them those steps are skipped.
extern int (*OptionsPanelHook)(DesignDocument* document, int32_t format, int32_t variant);
extern int (*WorldInfoDialogHook)(DesignDocument* document, int32_t format);

// The one entry of the export commands, by format: 16, 21 and 23 run the game settings dialog
// (its answer), 17 and 19 the World Info panel (its answer), 22 the Hexen II map export; 15 and
// 20 do nothing (0). Nothing happens (0) without a document or when askOptions is not 1. Every
// other format shows its options panel first and ends quietly (0) when that is cancelled; the
// picture and movie formats have no writer in this editor: -1.
int ExportDocument(DesignDocument* document, int askOptions, int32_t format,
    const std::string& frameTitle, const MapExportServices& services);

// Writes the front view's picture or the walk's movie of a format (3, 14, 24, 29 pictures;
// 4, 5, 26, 28 movies) under a chosen name (fileKind 2: the save dialog; 1: the series' next
// name). 1 when cancelled, 0 when written, else the writer's failure or the person's stop, which
// is reported.
int ExportPictureOrMovie(DesignDocument* document, int32_t fileKind, int32_t format,
    const std::string& frameTitle, const MapExportServices& services);

// The file a movie (FLI/FLC 26, AVI 28) is written into, made by the media layer over the
// writers of codecs/: opened before the movie (0, or a failure it has reported) and closed
// after it with the movie's result; the movie takes the chosen path's place only when it was
// written whole.
class MovieExportFile {
public:
    virtual ~MovieExportFile() = default;
    virtual File* GetFile() = 0;
    virtual int Open() = 0;
    // The result of the whole: the movie's, else the close's.
    virtual int Close(int result) = 0;
};
// Null before the media layer is installed, and for the formats it has no file for.
extern std::unique_ptr<MovieExportFile> (*NewMovieExportFileHook)(
    const ExportFormat& row, uint32_t type, const std::string& path);

// The file an export writes, chosen through a file object of the format's type, creator, filter
// and title (`File::ChooseFile`): with file kind 2 the save dialog, proposing `base` in `folder`
// (empty: the dialog's own), its default extension the type's; with kind 1 `base` in `folder`
// without a question. `choose`, when set, answers in place of the dialog. False on a cancel.
bool ChooseExportFile(int32_t fileKind, uint32_t type, uint32_t creator, const char* filter,
    const char* title, const std::string& base, const std::string& folder,
    const std::function<bool(const char*, const char*, std::string*)>& choose, std::string* path);
