/*
 * Runs posted jobs one at a time on a worker thread and remembers the first non-zero result. The
 * queue, the running count and the failure are shared under one mutex, and one condition variable
 * wakes both the worker and those waiting for it.
 */
#include "codecs/MoviePipe.h"

#include <exception>
#include <system_error>
#include <utility>

MoviePipe::MoviePipe()
{
    try {
        thread_ = std::thread([this] { Work(); });
    } catch (const std::system_error&) {
        // Slower, but the same movie.
        inline_ = true;
    }
}

MoviePipe::~MoviePipe() { Close(true); }

int MoviePipe::Post(Job job)
{
    if (inline_) {
        if (failure_ == 0)
            failure_ = job();
        return failure_;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    if (failure_ == 0 && !closing_) {
        jobs_.push_back(std::move(job));
        changed_.notify_all();
    }
    return failure_;
}

int MoviePipe::WaitFor(int32_t pending)
{
    std::unique_lock<std::mutex> lock(mutex_);
    // The running job counts too: with one running and two queued, WaitFor(2) blocks until a job
    // ends.
    changed_.wait(lock, [&] { return int32_t(jobs_.size()) + running_ <= pending; });
    return failure_;
}

int MoviePipe::Close(bool drop)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (drop)
            jobs_.clear();
        closing_ = true;
        changed_.notify_all();
    }
    // Joined with the mutex released, because Work needs it to finish. A second Close, such as the
    // destructor's, finds nothing to join.
    if (thread_.joinable())
        thread_.join();
    return failure_;
}

void MoviePipe::Work()
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return closing_ || !jobs_.empty(); });
        // An empty queue here means closing_ is set, so jobs left by Close(false) have all been
        // taken.
        if (jobs_.empty())
            return;
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        // After a failure the frames behind it are dropped: the movie is lost already.
        if (failure_ == 0) {
            running_ = 1;
            // The lock is released so that Post can queue more frames during the job.
            lock.unlock();
            int r = -1;
            try {
                r = job();
            } catch (const std::exception&) {
                // Out of memory for the frame's bytes: the movie fails as on a failed write.
            }
            lock.lock();
            running_ = 0;
            if (r != 0 && failure_ == 0)
                failure_ = r;
        }
        changed_.notify_all();
    }
}
