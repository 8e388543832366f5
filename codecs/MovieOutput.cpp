/*
 * Finds out whether the movie writers may read a port's pixels in place, and gives them an output
 * file kept under a temporary name until it is finished. OpenBeside derives that name from the
 * target and opens it. CloseAndSettle then closes the file and either renames it over the target
 * or removes it.
 */
#include "codecs/MovieOutput.h"

#include <cstdio>

#include "platform/K_Offscreen.h"
#include "platform/Path.h"

namespace {

std::string NativeOf(const std::string& path)
{
    char native[1024];
    ResolveNativePath(path.c_str(), native, sizeof native);
    return native;
}

} // namespace

PortWordRows WordRowsOf(K_Offscreen* port)
{
    PortWordRows r;
    if (!port)
        return r;
    const PixelMap& map = port->GetPixelMap();
    // A reader takes four bytes a pixel for every row of the port, so a port 100 pixels wide needs
    // rowBytes of at least 400.
    if (map.bitsPerPixel != 32 || map.planes > 1 || !map.rowTable || map.height < port->GetHeight()
        || int32_t(map.rowBytes) < 4 * port->GetWidth())
        return r;
    r.rows = map.rowTable;
    r.width = port->GetWidth();
    r.height = port->GetHeight();
    return r;
}

std::string MovieTemporaryPath(const std::string& target)
{
    // Named as a document's save names its temporary: hidden, with the target's extension.
    const size_t slash = target.find_last_of("/\\");
    const size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
    // A dot counts only within the file name: "out/film.avi" gives "out/.film~movie.avi", while
    // "a.b/film" has its last dot before nameAt and gives "a.b/.film~movie".
    size_t dot = target.rfind('.');
    if (dot == std::string::npos || dot < nameAt)
        dot = target.size();
    return target.substr(0, nameAt) + "." + target.substr(nameAt, dot - nameAt) + "~movie"
        + target.substr(dot);
}

int SettleMovieTemporary(const std::string& temporary, const std::string& target, int status)
{
    const std::string from = NativeOf(temporary);
    if (status == 0 && std::rename(from.c_str(), NativeOf(target).c_str()) != 0)
        status = -1;
    // A failed rename lands here too, as status is -1 by then.
    if (status != 0)
        std::remove(from.c_str());
    return status;
}

MovieOutputFile::MovieOutputFile() : File(kFileWrite, 0, 0, nullptr, nullptr) {}

int MovieOutputFile::OpenBeside(const char* target)
{
    if (!target || !*target)
        return -1;
    target_ = target;
    temporary_ = MovieTemporaryPath(target_);
    PathRecord record;
    record.Set(temporary_.c_str());
    SetPathRecord(&record);
    SetMode(int32_t(1));
    if (Open() != 0)
        return -1;
    // The name as the file took it (the file system's name length may have cut it).
    char taken[kPathCapacity];
    GetFullPath(taken);
    temporary_ = taken;
    return 0;
}

int MovieOutputFile::CloseAndSettle(int status)
{
    if (temporary_.empty())
        return -1;
    if (Close() != 0 && status == 0)
        status = -1;
    // The file is closed first, so that a failed close still keeps the old target.
    status = SettleMovieTemporary(temporary_, target_, status);
    // The empty name makes a second call answer -1 without touching the target.
    temporary_.clear();
    return status;
}
