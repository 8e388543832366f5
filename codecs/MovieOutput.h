// What the movie writers share: the settings they take, the frames they are handed, and the
// file a movie is written into, which replaces its target only once the movie is whole.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "platform/File.h"
#include "codecs/MovieSettings.h"

class K_Offscreen;

// A writer's calls of its frame source: the first failure (or stop) is kept in `status`, which
// the writers then answer with.
struct MovieFrameCalls {
    const MovieFrameSource& source;
    int& status;
    int Draw(int32_t point, K_Offscreen* port) const
    {
        const int r = source.draw ? source.draw(point, port) : -1;
        if (r != 0 && status == 0)
            status = r;
        return status;
    }
    void Step(int32_t done, int32_t remaining) const
    {
        const int r = source.step ? source.step(done, remaining) : 0;
        if (r != 0 && status == 0)
            status = r;
    }
};

// The rows of a port that keeps 0x00RRGGBB words (32 bits, one plane), top row first, which
// the writers read in place; empty for a port of any other layout, read through GetDIBits.
struct PortWordRows {
    uint8_t* const* rows = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    const uint32_t* Row(int32_t y) const { return reinterpret_cast<const uint32_t*>(rows[y]); }
    explicit operator bool() const { return rows != nullptr; }
};
PortWordRows WordRowsOf(K_Offscreen* port);

// The hidden name beside `target` a movie is written under before it takes the target's place.
std::string MovieTemporaryPath(const std::string& target);
// Renames the temporary over the target when status is 0, else removes it; the status, or -1
// when the rename failed.
int SettleMovieTemporary(const std::string& temporary, const std::string& target, int status);

// A File opened under the temporary name beside its path; Close(status) puts the movie in place
// when the status is 0 and otherwise leaves the old file as it was.
class MovieOutputFile : public File {
public:
    MovieOutputFile();
    // 0, or -1 when the temporary cannot be made.
    int OpenBeside(const char* target);
    int CloseAndSettle(int status);
    const std::string& GetTemporaryPath() const { return temporary_; }

private:
    std::string target_;
    std::string temporary_;
};
