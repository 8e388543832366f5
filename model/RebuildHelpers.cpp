#include "model/RebuildHelpers.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "model/ModelObject.h"
#include "model/SlabPool.h"

namespace rebuildhelpers {

namespace {

// Objects go to the helpers a few dozen at a time: one at a time, handing them over would cost
// about as much as the work on them.
constexpr int kBatch = 64;
// While a list is read a new batch comes every hundred microseconds or so: a helper waits that
// long awake before it sleeps, as being woken costs the reader a call into the system.
constexpr auto kStayAwake = std::chrono::microseconds(300);

struct Reader;

struct Batch {
    Reader* reader = nullptr;
    Work work = nullptr;
    void* context = nullptr;
    int count = 0;
    ModelObject* objects[kBatch] = {};
};

// What one thread has handed over.
struct Reader {
    std::atomic<int> outstanding{0}; // batches handed over and not yet done
    Batch* filling = nullptr;
};

// Never destroyed: the helpers may still be waiting as the program ends.
struct Pool {
    std::mutex lock;
    std::condition_variable wake;
    std::deque<Batch*> queue;
    std::atomic<size_t> queued{0}; // the queue's length, for helpers looking without the lock
    int threads = 0;
    int sleeping = 0;
    std::atomic<int> looking{0}; // helpers awake with nothing to do
    // Every reader's record, kept as long as the process: a helper's last word to a reader may
    // come after that reader's thread has seen its work done and ended.
    std::vector<Reader*> readers;
};

Pool& ThePool()
{
    static Pool* pool = new Pool;
    return *pool;
}

thread_local Reader* t_reader = nullptr;

Reader* ThisReader()
{
    if (t_reader == nullptr) {
        Pool& p = ThePool();
        std::lock_guard<std::mutex> l(p.lock);
        p.readers.push_back(new Reader);
        t_reader = p.readers.back();
    }
    return t_reader;
}

// One processor is the reader's; on a single one there are no helpers.
int HelperThreads()
{
    const int processors = slabpool::Processors();
    return processors <= 1 ? 0 : std::min(processors - 1, 3);
}

void Run(Batch* b)
{
    for (int i = 0; i < b->count; i++)
        b->work(b->objects[i], b->context);
    Reader* reader = b->reader;
    delete b;
    if (reader->outstanding.fetch_sub(1, std::memory_order_acq_rel) == 1)
        reader->outstanding.notify_all();
}

// The first batch waiting, with the pool's lock held; null when there is none.
Batch* PopLocked(Pool& p)
{
    if (p.queue.empty())
        return nullptr;
    Batch* b = p.queue.front();
    p.queue.pop_front();
    p.queued.store(p.queue.size(), std::memory_order_relaxed);
    return b;
}

Batch* WaitAwake(Pool& p)
{
    const auto until = std::chrono::steady_clock::now() + kStayAwake;
    p.looking++;
    for (int turn = 0;; turn++) {
        if (p.queued.load(std::memory_order_relaxed) > 0) {
            std::lock_guard<std::mutex> l(p.lock);
            if (Batch* b = PopLocked(p)) {
                p.looking--;
                return b;
            }
        }
        if (turn % 64 == 63 && std::chrono::steady_clock::now() >= until) {
            p.looking--;
            return nullptr;
        }
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }
}

void Help()
{
    // The records a helper makes come from its own arena, apart from the reader's.
    slabpool::UseOwnArena();
    Pool& p = ThePool();
    for (;;) {
        Batch* b = WaitAwake(p);
        if (b == nullptr) {
            std::unique_lock<std::mutex> l(p.lock);
            p.sleeping++;
            p.wake.wait(l, [&p] { return !p.queue.empty(); });
            p.sleeping--;
            b = PopLocked(p);
        }
        if (b != nullptr)
            Run(b);
    }
}

void HandOver(Reader& reader)
{
    Batch* b = reader.filling;
    if (b == nullptr)
        return;
    reader.filling = nullptr;
    reader.outstanding.fetch_add(1, std::memory_order_relaxed);
    Pool& p = ThePool();
    bool wake = false;
    {
        std::lock_guard<std::mutex> l(p.lock);
        // Without a thread the batches stay queued, and Wait does them on the reader.
        try {
            while (p.threads < HelperThreads()) {
                std::thread(Help).detach();
                p.threads++;
            }
        } catch (...) {
        }
        p.queue.push_back(b);
        p.queued.store(p.queue.size(), std::memory_order_relaxed);
        // A helper awake takes it up without being woken.
        wake = p.sleeping > 0 && p.looking.load() == 0;
    }
    if (wake)
        p.wake.notify_one();
}

// A batch of this reader's that no helper has taken up yet; null when there is none.
Batch* TakeOwn(Reader& reader)
{
    Pool& p = ThePool();
    std::lock_guard<std::mutex> l(p.lock);
    auto it = std::find_if(
        p.queue.begin(), p.queue.end(), [&reader](const Batch* b) { return b->reader == &reader; });
    if (it == p.queue.end())
        return nullptr;
    Batch* b = *it;
    p.queue.erase(it);
    p.queued.store(p.queue.size(), std::memory_order_relaxed);
    return b;
}

// Adds an object to the batch being filled, handing the batch over once full; false when no
// batch could be had.
bool Add(Reader& reader, ModelObject* object, Work work, void* context)
{
    if (reader.filling != nullptr
        && (reader.filling->work != work || reader.filling->context != context))
        HandOver(reader);
    if (reader.filling == nullptr) {
        reader.filling = new (std::nothrow) Batch;
        if (reader.filling == nullptr)
            return false;
        reader.filling->reader = &reader;
        reader.filling->work = work;
        reader.filling->context = context;
    }
    reader.filling->objects[reader.filling->count++] = object;
    if (reader.filling->count == kBatch)
        HandOver(reader);
    return true;
}

void RebuildOne(ModelObject* object, void*) { object->RebuildAlone(); }

} // namespace

bool Queue(ModelObject* object)
{
    if (HelperThreads() == 0 || object == nullptr || !object->CanRebuildAlone())
        return false;
    object->ReserveShapeVertices();
    return Add(*ThisReader(), object, RebuildOne, nullptr);
}

void Each(const std::vector<ModelObject*>& objects, Work work, void* context)
{
    if (HelperThreads() == 0 || objects.size() < size_t(kBatch)) {
        for (ModelObject* o : objects)
            work(o, context);
        return;
    }
    Reader& reader = *ThisReader();
    for (ModelObject* o : objects)
        if (!Add(reader, o, work, context))
            work(o, context);
    Wait();
}

void Wait()
{
    if (t_reader == nullptr)
        return;
    Reader& reader = *t_reader;
    if (reader.filling == nullptr && reader.outstanding.load(std::memory_order_acquire) == 0)
        return;
    HandOver(reader);
    // What no helper has begun, the caller does itself rather than wait for it.
    while (Batch* b = TakeOwn(reader))
        Run(b);
    for (int left; (left = reader.outstanding.load(std::memory_order_acquire)) != 0;)
        reader.outstanding.wait(left, std::memory_order_acquire);
}

} // namespace rebuildhelpers
