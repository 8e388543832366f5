// The four movie drivers behind one interface: the FLI/FLC and AVI writers, and the picture
// sequence and QuickTime, which this platform cannot store and which therefore fail.
#include "media/MovieDriver.h"

#include "codecs/AviWriter.h"
#include "codecs/FlicWriter.h"
#include "platform/K_Offscreen.h"
#include "platform/Services.h"

namespace {

// The common loop of the drivers without a writer of their own: draw, write, step, stopping at
// the first failure or stop.
int RunFrameLoop(MovieDriver* driver, const MovieFrameSource& source, K_Offscreen* port,
    int32_t frames, int32_t& status)
{
    if (status != 0)
        return status;
    const MovieFrameCalls calls{source, status};
    calls.Step(0, frames);
    for (int32_t i = 0; i < frames && status == 0; ++i) {
        if (calls.Draw(i, port) == 0) {
            const int r = driver->WriteFrame(port);
            if (r != 0 && status == 0)
                status = r;
        }
        calls.Step(i + 1, frames - 1 - i);
    }
    return status;
}

// Formats 4 (a picture sequence, stored as picture resources of the file) and 5 (QuickTime):
// neither is on this platform, so the movie cannot be made, which Begin reports; a movie that
// stored nothing must not answer success.
class UnavailableMovieDriver : public MovieDriver {
public:
    int Attach(const MovieSettings*, File* file) override
    {
        file_ = file;
        status_ = 0;
        return 0;
    }
    int Begin(const RECT*, int, int32_t frames) override
    {
        if (status_ != 0)
            return status_;
        frames_ = frames;
        const int r = -1; // the movie cannot be created
        status_ = r;
        ShowErrorNumber(r);
        return status_;
    }
    int Run(const MovieFrameSource& source) override
    {
        return RunFrameLoop(this, source, nullptr, frames_, status_);
    }
    int WriteFrame(K_Offscreen*) override { return -1; }
    int Finish() override { return status_ != 0 ? status_ : -1; }

private:
    File* file_ = nullptr;
    int32_t frames_ = 0;
    int32_t status_ = 0;
};

// The drivers over a writer of their own hand each call to it, and refuse every call once
// Attach has failed.
template <class Driver>
class WriterMovieDriver : public MovieDriver {
public:
    void Destroy() override { driver_.Destroy(); }
    int Begin(const RECT* rect, int depth, int32_t frames) override
    {
        return status_ != 0 ? status_ : driver_.Begin(rect, depth, frames);
    }
    int Run(const MovieFrameSource& source) override
    {
        return status_ != 0 ? status_ : driver_.Run(source);
    }
    int WriteFrame(K_Offscreen*) override { return driver_.WriteFrame(); }
    int Finish() override { return status_ != 0 ? status_ : driver_.Finish(); }

protected:
    Driver driver_;
    int32_t status_ = 0;
};

class FlicMovieDriver : public WriterMovieDriver<FlicDriver> {
public:
    int Attach(const MovieSettings* settings, File* file) override
    {
        if (!file)
            return status_ = -1;
        return driver_.Attach(settings, file);
    }
};

class AviMovieDriver : public WriterMovieDriver<AviDriver> {
public:
    int Attach(const MovieSettings* settings, File* file) override
    {
        file_ = dynamic_cast<AviFile*>(file);
        if (!file_)
            return status_ = -1;
        return driver_.Attach(settings, file_);
    }
    int Finish() override
    {
        const int r = WriterMovieDriver::Finish();
        // A failed or stopped movie leaves the file that was there when the file closes.
        if (status_ == 0 && r != 0)
            file_->SetFailed(r);
        return r;
    }

private:
    AviFile* file_ = nullptr;
};

MovieDriver* NewMovieDriver(int32_t format)
{
    switch (format) {
    case 4:
    case 5:
        return new UnavailableMovieDriver;
    case 26:
        return new FlicMovieDriver;
    case 28:
        return new AviMovieDriver;
    default:
        return nullptr;
    }
}

} // namespace

void InstallMovieDrivers()
{
    NewMovieDriverHook = NewMovieDriver;
    InstallMovieExportFiles();
}

void RemoveMovieDrivers()
{
    RemoveMovieExportFiles();
    if (NewMovieDriverHook == NewMovieDriver)
        NewMovieDriverHook = nullptr;
}
