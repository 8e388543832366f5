// The walk view's exports: a still picture of the view and a movie along the observer's
// recorded path, both drawn through the pane layer into ports of their own and written by the
// codecs (codecs/), which the media layer drives.
#include <cstdio>
#include <functional>

#include "formats/FileIO.h"
#include "framework/Framework.h"
#include "framework/PanePicture.h"
#include "framework/Progress.h"
#include "model/ObserverPlacement.h"
#include "model/TextureStore.h"
#include "platform/ChunkStream.h"
#include "platform/File.h"
#include "platform/K_Offscreen.h"
#include "platform/Path.h"
#include "platform/Port.h"
#include "platform/PreferenceGroups.h"
#include "platform/Preferences.h"
#include "walkview/MovieDriver.h"
#include "walkview/PathObserver.h"
#include "walkview/PathResample.h"
#include "walkview/WalkView.h"
#include "walkview/WalkWindow.h"

MovieDriver* (*NewMovieDriverHook)(int32_t format) = nullptr;

namespace {


// The export settings as the walk view's exports read them.
struct WalkExportSettings {
    RECT rect{};
    int depth = 24;
    int compress = 0;
    int32_t first = 0;
    int32_t last = 0;
    int smooth = 0;
    MovieSettings movie;
};

WalkExportSettings ReadWalkExportSettings(WalkView* view)
{
    WalkExportSettings s;
    const RECT pane{0, 0, view->navigator.viewRect.right - view->navigator.viewRect.left,
        view->navigator.viewRect.bottom - view->navigator.viewRect.top};
    s.rect = pane;
    Preferences* preferences = view->GetPreferences();
    const ExportPreferences* e = preferences != nullptr ? preferences->Export() : nullptr;
    if (e == nullptr)
        return s;
    // The size preset, else the rectangle kept in the settings.
    if (e->value10 != 0) {
        int32_t size[2] = {pane.right, pane.bottom};
        OutputSizePreset(e->value10, size, &pane);
        s.rect = RECT{0, 0, size[0], size[1]};
    } else {
        s.rect = e->value11;
        OffsetRect(&s.rect, -s.rect.left, -s.rect.top);
    }
    s.depth = e->value12 > 0 ? e->value12 : 24;
    s.compress = e->value18 != 0 ? 1 : 0;
    s.first = e->extra16[1];
    s.last = e->extra16[2];
    s.smooth = e->value20 != 0;
    s.movie.frameRate = e->value19;
    s.movie.colour = e->value14 != 0;
    s.movie.compressor = uint32_t(e->extraWord);
    s.movie.quality = e->extraLimit;
    return s;
}


} // namespace

int WalkView::WritePicture(File* file, int32_t format)
{
    // As the design views: only the kinds with a writer make a picture; the rest fail.
    if (format != 14 && format != 24 && format != 29 && format != 25 && format != 8
        && format != 27)
        return -1;
    if (file == nullptr || PictureWriterHook == nullptr)
        return -1;
    const WalkExportSettings s = ReadWalkExportSettings(this);
    if (!UsablePictureSize(s.rect))
        return -1;
    char path[kPathCapacity] = {};
    if (file->GetFullPath(path) != 0 || path[0] == 0)
        return -1;
    const ExportPreferences* e = GetPreferences() != nullptr ? GetPreferences()->Export() : nullptr;
    const int depth = e != nullptr ? PanelPictureDepth(format, e->value12, e->value14) : s.depth;
    const int compress
        = e != nullptr ? PanelPictureCompress(format, e->value18, e->value16) : s.compress;
    // The still picture is the view alone: the navigation aids are for the window, as a movie's.
    const int16_t savedOptions = navigator.options;
    navigator.options = int16_t(navigator.options & ~(kWalkCrossHair | kWalkZoneTicks));
    // The textures keep their pixels locked while the copy is drawn and written.
    TextureIO::LockImages();
    const int result = WritePanePicture(this, s.rect, RGB16{0, 0, 0}, format, depth, compress, path);
    TextureIO::UnlockImages();
    navigator.options = savedOptions;
    return result;
}

int WalkView::WritePathMovie(File* file, int32_t format)
{
    if (!observer || NewMovieDriverHook == nullptr)
        return -1;
    const WalkExportSettings s = ReadWalkExportSettings(this);
    if (!UsablePictureSize(s.rect))
        return -1;
    // The frame path: the recorded points from the first to the last, or smoothed between them.
    DynArray* frames = nullptr;
    if (s.smooth) {
        frames = ResamplePath(observer->path, s.first, s.last, 2);
    } else if (s.first >= 0 && s.last >= 0 && s.first < observer->PathLength()
        && s.last < observer->PathLength()) {
        frames = NewPathList();
        if (frames && observer->CopyPath(frames, s.first, s.last) != 0) {
            DestroyPathList(frames);
            frames = nullptr;
        }
    }
    if (!frames || PathCount(frames) == 0) {
        if (frames)
            DestroyPathList(frames);
        return -1;
    }
    MovieDriver* driver = NewMovieDriverHook(format);
    if (!driver) {
        DestroyPathList(frames);
        return -1;
    }
    const int32_t count = PathCount(frames);
    // The placement, the path, the recording and the aids come back whatever happens; nothing
    // the movie walks through is recorded.
    const FixedPoint3 savedPosition = observer->position;
    const FixedPoint3 savedOrientation = observer->orientation;
    const int16_t savedRecording = observer->recording;
    const int16_t savedPoint = observer->currentPoint;
    DynArray* ownPath = observer->path;
    const int16_t savedOptions = navigator.options;
    observer->recording = 0;
    observer->path = frames;
    navigator.options = int16_t(navigator.options & ~(kWalkCrossHair | kWalkZoneTicks));

    // A movie started from the window without a progress window of its own gets one with Stop.
    const bool ownProgress = GetProgressDialog() == nullptr && Progress_OpenWithStop() == 0;
    Progress_SetTotal(count);
    MovieFrameSource source;
    source.draw = [this](int32_t point, K_Offscreen* port) {
        observer->GoToPoint(point);
        return DrawIntoPort(port);
    };
    source.step = [](int32_t done, int32_t remaining) {
        char line[64];
        std::snprintf(line, sizeof line, "Frames Remaining: %ld", long(remaining));
        Progress_SetLine2(line);
        Progress_SetValue(done);
        return Progress_Step(0);
    };
    int result = driver->Attach(&s.movie, file);
    if (result == 0)
        result = driver->Begin(&s.rect, s.depth, count);
    if (result == 0) {
        writingMovie = 1;
        driver->Run(source);
        // Before the driver frees its ports, one of which may hold the last frame.
        SettleMovieFrame();
        writingMovie = 0;
    }
    observer->SetPositionFixed(savedPosition.x, savedPosition.y, savedPosition.z);
    observer->SetAnglesFixed(savedOrientation.x, savedOrientation.y, savedOrientation.z);
    result = driver->Finish();
    driver->Destroy();
    delete driver;
    if (ownProgress)
        Progress_Close();

    observer->path = ownPath;
    observer->currentPoint = savedPoint;
    observer->recording = savedRecording;
    DestroyPathList(frames);
    navigator.options = savedOptions;
    if (hwnd_ != nullptr)
        Invalidate();
    return result;
}

int WalkWindow::WritePicture(File* file, int32_t format)
{
    if (!view)
        return -1;
    switch (format) {
    case 4:
    case 5:
    case 26:
    case 28:
        return view->WritePathMovie(file, format);
    default:
        return IsStillPictureFormat(format) ? view->WritePicture(file, format) : -1;
    }
}
