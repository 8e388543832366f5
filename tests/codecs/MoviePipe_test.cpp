// The movie writers' pipe: frames encoded and written on a thread of their own in the order they
// were read, its first failure answered as a failed write always was, and a stop or a failure
// that ends the thread without writing the frames still waiting; and the AVI writer's failed
// write, which stays on the drawing thread.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "tests/media/MovieFolderFixture.h"
#include "codecs/AviWriter.h"
#include "codecs/FlicWriter.h"
#include "codecs/MoviePipe.h"
#include "codecs/MovieOutput.h"
#include "platform/K_Offscreen.h"
#include "support/WaitUntil.h"

namespace {

// Opened by one thread, waited for by another, with a deadline only a broken program reaches.
struct MoviePipeGate {
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
    void Open()
    {
        std::lock_guard<std::mutex> lock(mutex);
        open = true;
        opened.notify_all();
    }
    bool Wait()
    {
        std::unique_lock<std::mutex> lock(mutex);
        return opened.wait_for(lock, testwait::kDeadline, [&] { return open; });
    }
};

TEST(MoviePipeTest, JobsRunInTheirOrderAndWaitBoundsThoseOutstanding)
{
    MoviePipe pipe;
    std::vector<int> ran; // the pipe's thread's until Close
    std::atomic<int> done{0};
    std::vector<int> expected;
    for (int i = 0; i < 300; ++i) {
        ASSERT_EQ(pipe.WaitFor(2), 0);
        // At most two jobs queued or running: every one before them has finished.
        ASSERT_GE(done.load(), i - 2) << "job " << i;
        ASSERT_EQ(pipe.Post([&, i] {
            ran.push_back(i);
            done.fetch_add(1);
            return 0;
        }),
            0);
        expected.push_back(i);
    }
    EXPECT_EQ(pipe.Close(false), 0);
    EXPECT_EQ(ran, expected);
    EXPECT_EQ(pipe.WaitFor(0), 0);
}

TEST(MoviePipeTest, FirstFailureEndsTheJobsAfterItAndIsAnswered)
{
    MoviePipe pipe;
    std::vector<int> ran;
    for (int i = 0; i < 10; ++i) {
        // Posts after the failure was seen answer with it and queue nothing.
        const int r = pipe.Post([&, i] {
            ran.push_back(i);
            return i == 3 ? -7 : i == 5 ? -9 : 0;
        });
        EXPECT_TRUE(r == 0 || (i > 3 && r == -7)) << "post " << i << " answered " << r;
    }
    EXPECT_EQ(pipe.WaitFor(0), -7);
    EXPECT_EQ(pipe.Post([&] {
        ran.push_back(99);
        return 0;
    }),
        -7);
    EXPECT_EQ(pipe.Close(false), -7);
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2, 3}));

    // A job that runs out of memory fails the movie rather than the program.
    MoviePipe starved;
    starved.Post([]() -> int { throw std::bad_alloc(); });
    EXPECT_EQ(starved.Close(false), -1);
}

TEST(MoviePipeTest, CloseWithDropEndsWithoutTheWaitingJobs)
{
    auto gate = std::make_shared<MoviePipeGate>();
    std::atomic<int> ran{0};
    MoviePipe pipe;
    {
        // Held by the waiting jobs only: freed, and the running job let go, once they are dropped.
        std::shared_ptr<int> held(new int(0), [gate](int* p) {
            delete p;
            gate->Open();
        });
        ASSERT_EQ(pipe.Post([gate] { return gate->Wait() ? 0 : -2; }), 0);
        for (int i = 0; i < 5; ++i)
            ASSERT_EQ(pipe.Post([held, &ran] {
                ran.fetch_add(1);
                return 0;
            }),
                0);
    }
    EXPECT_EQ(pipe.Close(true), 0);
    EXPECT_EQ(ran.load(), 0);
}

class MoviePipeWriterTest : public MovieFolderTest {
protected:
    MoviePipeWriterTest() : MovieFolderTest("moviepipe") {}

    // Frame f: stripes that move with f, so that every frame differs from the one before.
    static void MoviePipeDraw(K_Offscreen* port, int f, int w, int h)
    {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const bool on = ((x + y + 3 * f) / 4) % 2 == 0;
                port->SetPixel(x, y, on ? Rgb(255, 255, 255) : Rgb(0, 0, 255));
            }
    }

    // MoviePipeDraw's w x h frames, each counted in `drawn` as it is drawn; every step goes on.
    static MovieFrameSource CountedStripes(int* drawn, int w, int h)
    {
        MovieFrameSource source;
        source.draw = [drawn, w, h](int32_t point, K_Offscreen* port) {
            ++*drawn;
            MoviePipeDraw(port, point, w, h);
            return 0;
        };
        source.step = [](int32_t, int32_t) { return 0; };
        return source;
    }

    void KeepOldMovie(const std::string& path) { std::ofstream(path) << "the old movie"; }
    void ExpectOldMovieAlone(const std::string& path)
    {
        std::string text;
        std::getline(std::ifstream(path), text);
        EXPECT_EQ(text, "the old movie");
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_), {}), 1);
    }
};

// Stop pressed while the first frame is (or is about to be) written and two more wait behind
// it: the movie ends with the stop's answer, the thread ends, no frame after those is drawn or
// written, and the old file stays.
TEST_F(MoviePipeWriterTest, FlicStopWhileFramesWaitDropsThemAndKeepsTheOldFile)
{
    const std::string path = folder_ + "/kept.flc";
    KeepOldMovie(path);
    // The header goes through at once; the first frame waits for the gate.
    class GatedFile : public MovieOutputFile {
    public:
        int TransferBytes(void* address, int32_t n) override
        {
            if (IsWriting() == 1 && ++calls_ >= 2 && !gate_.Wait())
                return -3;
            return MovieOutputFile::TransferBytes(address, n);
        }
        std::atomic<int> calls_{0};
        MoviePipeGate gate_;
    } file;
    ASSERT_EQ(file.OpenBeside(path.c_str()), 0);
    const int w = 48, h = 20;
    MovieSettings settings;
    FlicDriver driver;
    const RECT rect = {0, 0, w, h};
    ASSERT_EQ(driver.Attach(&settings, &file), 0);
    ASSERT_EQ(driver.Begin(&rect, 8, 12), 0);
    int drawn = 0, steps = 0;
    MovieFrameSource source = CountedStripes(&drawn, w, h);
    source.step = [&](int32_t, int32_t) {
        if (++steps < 3)
            return 0;
        file.gate_.Open();
        return 1;
    };
    EXPECT_EQ(driver.Run(source), 1);
    EXPECT_EQ(driver.Finish(), 1);
    driver.Destroy();
    EXPECT_EQ(drawn, 3);
    // The header, and of the three frames handed over those the pipe had started before the
    // stop reached it (none, on a machine busy enough); none after them.
    EXPECT_GE(file.calls_.load(), 1);
    EXPECT_LE(file.calls_.load(), 4);
    EXPECT_EQ(file.CloseAndSettle(1), 1);
    ExpectOldMovieAlone(path);
    EXPECT_TRUE(PortAlerts().empty());
}

// A write that fails on the pipe's thread part-way through: the movie answers -1 as a failed
// write always did, draws at most the frames already handed over after it, and leaves the old
// file.
TEST_F(MoviePipeWriterTest, FlicWriteFailingOnThePipeIsAnsweredAndKeepsTheOldFile)
{
    const std::string path = folder_ + "/kept.flc";
    KeepOldMovie(path);
    class FailingFile : public MovieOutputFile {
    public:
        int TransferBytes(void* address, int32_t n) override
        {
            // The header, then two frames.
            if (IsWriting() == 1 && ++calls_ > 3)
                return -1;
            return MovieOutputFile::TransferBytes(address, n);
        }
        std::atomic<int> calls_{0};
    } file;
    ASSERT_EQ(file.OpenBeside(path.c_str()), 0);
    const int w = 48, h = 20, frames = 200;
    MovieSettings settings;
    FlicDriver driver;
    const RECT rect = {0, 0, w, h};
    ASSERT_EQ(driver.Attach(&settings, &file), 0);
    ASSERT_EQ(driver.Begin(&rect, 8, frames), 0);
    int drawn = 0;
    const MovieFrameSource source = CountedStripes(&drawn, w, h);
    EXPECT_EQ(driver.Run(source), -1);
    EXPECT_EQ(driver.Finish(), -1);
    driver.Destroy();
    // The failure is heard by the time the ring of bands comes round again, long before the end.
    EXPECT_LT(drawn, 20);
    // No write after the failed one: the frames behind it were dropped.
    EXPECT_EQ(file.calls_.load(), 4);
    EXPECT_EQ(file.CloseAndSettle(-1), -1);
    ExpectOldMovieAlone(path);
    EXPECT_TRUE(PortAlerts().empty());
}

// An AVI frame the disk refuses: the alert of a failed write, once, the movie's -1, no frame
// drawn after it, and the old file in place.
TEST_F(MoviePipeWriterTest, AviWriteFailingMidMovieIsReportedOnceAndKeepsTheOldFile)
{
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full to refuse the movie's bytes";
    const std::string path = folder_ + "/kept.avi";
    KeepOldMovie(path);
    // The movie's hidden file is a disk that is always full.
    std::filesystem::create_symlink("/dev/full", MovieTemporaryPath(path));
    AviFile file(kFileWrite, 0, 0, nullptr, nullptr);
    PathRecord record;
    record.Set(path.c_str());
    file.SetPathRecord(&record);
    ASSERT_EQ(file.Open(1), 0);
    const int w = 64, h = 48;
    MovieSettings settings;
    AviDriver driver;
    const RECT rect = {0, 0, w, h};
    ASSERT_EQ(driver.Attach(&settings, &file), 0);
    ASSERT_EQ(driver.Begin(&rect, 24, 40), 0);
    int drawn = 0;
    const MovieFrameSource source = CountedStripes(&drawn, w, h);
    EXPECT_EQ(driver.Run(source), -1);
    EXPECT_EQ(driver.Finish(), -1);
    driver.Destroy();
    EXPECT_EQ(drawn, 1);
    EXPECT_NE(file.Close(), 0);
    ASSERT_EQ(PortAlerts().size(), 1u);
    EXPECT_EQ(PortAlerts()[0], "An unexpected error!  Perhaps you should quit and restart?");
    ExpectOldMovieAlone(path);
}

} // namespace
