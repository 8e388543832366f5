#include "walkview/SpanThreads.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr int MaxThreads = 8;

int StartThreads()
{
    if (const char* asked = std::getenv("KELBOR_SPAN_THREADS")) {
        const int n = std::atoi(asked);
        return std::clamp(n, 1, MaxThreads);
    }
    const unsigned cores = std::thread::hardware_concurrency();
    return std::clamp(int(cores), 1, MaxThreads);
}

int& Threads()
{
    static int threads = StartThreads();
    return threads;
}

// Measured on the walk window: below this a batch is done before the helpers are awake.
int64_t Threshold = 8000;
int64_t Shared = 0;

struct Job {
    const QueuedSpan* spans = nullptr;
    size_t count = 0;
    int parts = 1;
    SharedWriteRow scratch;
};

bool WritesRow(const uint32_t* cell, const SharedWriteRow& row)
{
    const std::less<const uint32_t*> before;
    return row.cells != nullptr && !before(cell, row.cells) && before(cell, row.cells + row.count);
}

// Rows y with y mod parts == part, every one of their spans in the order given.
void FillPart(const Job& job, int part, uint32_t* ownRow)
{
    const auto parts = uint32_t(job.parts), mine = uint32_t(part);
    for (size_t i = 0; i < job.count; i++) {
        const QueuedSpan& q = job.spans[i];
        if (uint32_t(q.record.y) % parts != mine)
            continue;
        if (ownRow != nullptr && WritesRow(q.record.depthWrite, job.scratch)) {
            SpanRecord r = q.record;
            r.depthWrite = ownRow + (q.record.depthWrite - job.scratch.cells);
            q.fill(&r);
        } else {
            q.fill(&q.record);
        }
    }
}

class Pool {
public:
    ~Pool()
    {
        {
            std::lock_guard<std::mutex> hold(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        for (std::thread& t : threads_)
            t.join();
    }

    // False when the helpers or their rows cannot be had; nothing was filled then.
    bool Run(const Job& job)
    {
        const int helpers = job.parts - 1;
        try {
            for (int id = 1; id <= helpers; id++)
                if (rows_[size_t(id)].size() < job.scratch.count)
                    rows_[size_t(id)].resize(job.scratch.count);
            while (int(threads_.size()) < helpers) {
                const int id = int(threads_.size()) + 1;
                threads_.emplace_back([this, id, seen = generation_] { Work(id, seen); });
            }
        } catch (const std::exception&) {
            return false;
        }
        {
            std::lock_guard<std::mutex> hold(mutex_);
            job_ = job;
            pending_ = helpers;
            generation_++;
        }
        wake_.notify_all();
        FillPart(job, 0, nullptr);
        std::unique_lock<std::mutex> hold(mutex_);
        done_.wait(hold, [this] { return pending_ == 0; });
        return true;
    }

private:
    void Work(int id, uint64_t seen)
    {
        std::unique_lock<std::mutex> hold(mutex_);
        for (;;) {
            wake_.wait(hold, [&] { return stop_ || generation_ != seen; });
            if (stop_)
                return;
            seen = generation_;
            if (id >= job_.parts)
                continue;
            const Job job = job_;
            hold.unlock();
            FillPart(job, id, rows_[size_t(id)].data());
            hold.lock();
            if (--pending_ == 0)
                done_.notify_one();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_, done_;
    std::vector<std::thread> threads_;
    // Each helper's own copy of the shared write row; index 0, the drawing thread, uses the row.
    std::array<std::vector<uint32_t>, MaxThreads> rows_;
    Job job_;
    int pending_ = 0;
    uint64_t generation_ = 0;
    bool stop_ = false;
};

Pool& ThePool()
{
    static Pool pool;
    return pool;
}

} // namespace

void FillQueuedSpans(const QueuedSpan* spans, size_t count, int64_t pixels, SharedWriteRow scratch)
{
    const int threads = Threads();
    if (threads > 1 && pixels >= Threshold && count > 1) {
        Job job;
        job.spans = spans;
        job.count = count;
        job.parts = threads;
        job.scratch = scratch;
        if (ThePool().Run(job)) {
            Shared++;
            return;
        }
    }
    for (size_t i = 0; i < count; i++)
        spans[i].fill(&spans[i].record);
}

int SetSpanFillThreads(int threads)
{
    const int old = Threads();
    Threads() = std::clamp(threads, 1, MaxThreads);
    return old;
}

int SpanFillThreads() { return Threads(); }

int64_t SetSpanThreadThreshold(int64_t pixels)
{
    const int64_t old = Threshold;
    Threshold = pixels < 0 ? 0 : pixels;
    return old;
}

int64_t SpanBatchesShared() { return Shared; }
