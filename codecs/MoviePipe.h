// The second half of a movie's frame loop on a thread of its own: while the next frame is drawn
// and read, the frames already read are encoded and written, in the order they were handed over.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class MoviePipe {
public:
    // A job encodes and writes one frame: 0, or its failure (which the writer reports).
    using Job = std::function<int()>;

    MoviePipe();
    // Drops what has not started and waits for the rest.
    ~MoviePipe();
    MoviePipe(const MoviePipe&) = delete;
    MoviePipe& operator=(const MoviePipe&) = delete;

    // Queues the job; 0, or the first failure so far (the job is then not queued).
    int Post(Job job);
    // Waits until at most `pending` jobs are queued or running, so that the buffers of the
    // earlier ones may be reused; the first failure so far.
    int WaitFor(int32_t pending);
    // Ends the thread: the queued jobs run first, or are dropped when `drop` (a stopped or
    // failed movie). The first failure of any job, which no later job ran after.
    int Close(bool drop);

private:
    void Work();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Job> jobs_;
    int32_t running_ = 0;
    int failure_ = 0;
    bool closing_ = false;
    bool inline_ = false; // no thread could be started: jobs run as they are posted
    std::thread thread_;
};
