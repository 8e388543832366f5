// Threads, events, mutexes, semaphores, waiting and critical sections.
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <atomic>
#include <chrono>
#include <mutex>
#include <new>
#include <thread>
#include <vector>
#include "win32/kernel/internal.h"

using namespace kelbor::kernel;

namespace {

// Builds Win32 threads, events, mutexes and semaphores on pthreads and the standard library. Each
// waitable object says through Signalled whether a wait may pass and through Acquire what passing
// changes. One lock, WaitLock(), guards their state and one condition variable, WaitSignal(),
// serves them all: a change that can let a waiter through is made under the lock and followed by
// notify_all, and waiters then test their own objects again. Critical sections stand apart, as
// recursive mutexes built inside the caller's structure.
const HANDLE kCurrentProcess = reinterpret_cast<HANDLE>(LONG_PTR(-1));
const HANDLE kCurrentThread = reinterpret_cast<HANDLE>(LONG_PTR(-2));

struct ThreadObject : Runnable {
    ThreadObject() : Runnable(ObjectKind::Thread) {}
    LPTHREAD_START_ROUTINE start = nullptr;
    LPVOID parameter = nullptr;
    // Guarded by WaitLock(); set from CREATE_SUSPENDED and cleared by ResumeThread.
    bool suspended = false;
    DWORD id = 0;
    // Only remembered for GetThreadPriority, not passed on to the system.
    int priority = THREAD_PRIORITY_NORMAL;
};

struct EventObject : Waitable {
    EventObject() : Waitable(ObjectKind::Event) {}
    bool manual = false;
    bool set = false;
    bool Signalled() const override { return set; }
    void Acquire() override
    {
        // An automatic event is used up by the wait it lets through, so one SetEvent releases one
        // waiter. A manual one stays set until it is reset.
        if (!manual)
            set = false;
    }
};

struct MutexObject : Waitable {
    MutexObject() : Waitable(ObjectKind::Mutex) {}
    // Has a meaning only while count is above zero.
    DWORD owner = 0;
    int count = 0;
    // The owner may take the mutex again without blocking; each such wait raises count and needs
    // its own ReleaseMutex.
    bool Signalled() const override { return count == 0 || owner == GetCurrentThreadId(); }
    void Acquire() override
    {
        owner = GetCurrentThreadId();
        ++count;
    }
};

struct SemaphoreObject : Waitable {
    SemaphoreObject() : Waitable(ObjectKind::Semaphore) {}
    LONG count = 0;
    LONG maximum = 0;
    bool Signalled() const override { return count > 0; }
    // Runs only after Signalled has returned true under the same lock, so count does not fall
    // below zero.
    void Acquire() override { --count; }
};

std::atomic<DWORD> g_nextThreadId{1000};
// Zero means no id yet; GetCurrentThreadId then assigns one.
thread_local DWORD tThreadId = 0;
// Empty in threads that CreateThread did not start, such as the main thread.
thread_local std::shared_ptr<ThreadObject> tSelf;

// Carries the exit code to the destructor in RunThread, which runs on a plain return and on
// ExitThread alike.
thread_local DWORD tExitCode = 0;

// Sets the code and the flag under one lock, so GetExitCodeThread cannot see the end without its
// code.
void Finish(const std::shared_ptr<ThreadObject>& t, DWORD code)
{
    std::lock_guard<std::mutex> guard(WaitLock());
    t->exitCode = code;
    t->ended = true;
    WaitSignal().notify_all();
}

void RunThread(std::shared_ptr<ThreadObject> t)
{
    tThreadId = t->id;
    tSelf = t;
    {
        // A thread created suspended already runs, but waits here for ResumeThread. The inner
        // block frees the lock before the start routine is called.
        std::unique_lock<std::mutex> lock(WaitLock());
        WaitSignal().wait(lock, [&] { return !t->suspended; });
    }
    // ExitThread unwinds through here (pthread_exit), so the end is recorded by a destructor.
    struct Ender {
        std::shared_ptr<ThreadObject> t;
        ~Ender()
        {
            Finish(t, tExitCode);
            tSelf.reset();
        }
    } ender{t};
    tExitCode = t->start(t->parameter);
}

std::shared_ptr<Waitable> WaitableFor(HANDLE h)
{
    if (h == kCurrentThread && tSelf)
        return tSelf;
    auto o = GetHandle(h);
    if (!o)
        return nullptr;
    switch (o->kind) {
    case ObjectKind::Thread:
    case ObjectKind::Process:
    case ObjectKind::Event:
    case ObjectKind::Mutex:
    case ObjectKind::Semaphore:
        // The cast is valid only because the kinds listed above derive from Waitable; a kind that
        // does not must stay out of the list.
        return std::static_pointer_cast<Waitable>(o);
    default:
        return nullptr;
    }
}

// Names of events, mutexes and semaphores are only known inside the process.
std::mutex g_nameLock;
// Weak pointers, so a name does not keep its object alive. Once the last owner is gone the name
// counts as free again.
std::vector<std::pair<std::string, std::weak_ptr<Waitable>>> g_names;

// The caller holds g_nameLock. wrongKind separates a name taken by another kind of object from a
// name nobody uses.
std::shared_ptr<Waitable> FindNamed(const char* name, ObjectKind kind, bool* wrongKind)
{
    *wrongKind = false;
    if (!name || !*name)
        return nullptr;
    for (auto& entry : g_names)
        if (entry.first == name)
            if (auto o = entry.second.lock()) {
                if (o->kind != kind) {
                    *wrongKind = true;
                    return nullptr;
                }
                return o;
            }
    return nullptr;
}

template <class T>
HANDLE CreateNamed(const char* name, ObjectKind kind, std::shared_ptr<T> fresh)
{
    // Held over both the search and the insertion, so two threads creating the same name end up
    // with one object.
    std::lock_guard<std::mutex> guard(g_nameLock);
    bool wrongKind = false;
    if (auto existing = FindNamed(name, kind, &wrongKind)) {
        HANDLE h = AddHandle(existing);
        // Set after AddHandle so that nothing in between can overwrite it. The existing object
        // keeps its state and the fresh one is dropped.
        SetLastError(ERROR_ALREADY_EXISTS);
        return h;
    }
    if (wrongKind) {
        SetLastError(6L); // ERROR_INVALID_HANDLE, as for a name of another kind
        return nullptr;
    }
    if (name && *name)
        g_names.emplace_back(name, fresh);
    HANDLE h = AddHandle(fresh);
    SetLastError(NO_ERROR);
    return h;
}

} // namespace

// ---------------------------------------------------------------------------------------------

BOOL CloseHandle(HANDLE handle)
{
    if (handle == kCurrentProcess || handle == kCurrentThread)
        return TRUE;
    auto o = GetHandle(handle);
    // Search and registry handles are refused here, since they have closing calls of their own.
    if (!o || o->kind == ObjectKind::Find || o->kind == ObjectKind::RegistryKey) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Closing a thread's handle does not end the thread: RunThread holds its own reference to the
    // object.
    RemoveHandle(handle);
    return TRUE;
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds)
{
    if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !handles) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    // Holding shared pointers keeps the objects alive even if another thread closes a handle
    // during the wait.
    std::vector<std::shared_ptr<Waitable>> objects;
    for (DWORD i = 0; i < count; ++i) {
        auto w = WaitableFor(handles[i]);
        if (!w) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
        objects.push_back(std::move(w));
    }
    std::unique_lock<std::mutex> lock(WaitLock());
    DWORD result = WAIT_TIMEOUT;
    // Tests and takes in one step under WaitLock(), so no other thread can slip in between. It
    // runs before the first sleep and again after each wake-up.
    auto ready = [&] {
        if (waitAll) {
            // Everything is tested before anything is taken, so a wait for all objects holds none
            // of them while it is still waiting.
            for (auto& o : objects)
                if (!o->Signalled())
                    return false;
            for (auto& o : objects)
                o->Acquire();
            result = WAIT_OBJECT_0;
            return true;
        }
        // The lowest ready index wins and only that object is taken; the others keep their state.
        for (DWORD i = 0; i < count; ++i)
            if (objects[i]->Signalled()) {
                objects[i]->Acquire();
                result = WAIT_OBJECT_0 + i;
                return true;
            }
        return false;
    };
    // A timeout of 0 still tests once and so works as a poll. If ready never succeeds, result
    // remains WAIT_TIMEOUT.
    if (milliseconds == INFINITE)
        WaitSignal().wait(lock, ready);
    else
        WaitSignal().wait_for(lock, std::chrono::milliseconds(milliseconds), ready);
    return result;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds)
{
    return WaitForMultipleObjects(1, &handle, TRUE, milliseconds);
}

void Sleep(DWORD milliseconds)
{
    if (milliseconds == 0)
        std::this_thread::yield();
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

HANDLE CreateThread(LPSECURITY_ATTRIBUTES attributes, SIZE_T stackSize,
    LPTHREAD_START_ROUTINE start, LPVOID parameter, DWORD flags, LPDWORD threadId)
{
    if (!start) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto t = std::make_shared<ThreadObject>();
    t->start = start;
    t->parameter = parameter;
    t->suspended = (flags & CREATE_SUSPENDED) != 0;
    t->id = g_nextThreadId++;
    // The requested stack size is a hint; the system's default is never made smaller.
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    // Nobody joins the thread; its end is announced through Finish instead.
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    // pthread_create passes a single raw pointer, so the shared pointer travels in a heap copy.
    // The new thread deletes it, or the error path below does if no thread was started.
    auto* carried = new (std::nothrow) std::shared_ptr<ThreadObject>(t);
    if (!carried) {
        pthread_attr_destroy(&attr);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    pthread_t thread;
    int r = pthread_create(
        &thread, &attr,
        [](void* p) -> void* {
            auto* holder = static_cast<std::shared_ptr<ThreadObject>*>(p);
            // Moved out and freed before RunThread, because ExitThread leaves that call without
            // coming back to the lines after it.
            std::shared_ptr<ThreadObject> self = std::move(*holder);
            delete holder;
            RunThread(std::move(self));
            return nullptr;
        },
        carried);
    pthread_attr_destroy(&attr);
    if (r != 0) {
        delete carried;
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (threadId)
        *threadId = t->id;
    return AddHandle(t);
}

// Returns the former suspend count, which here is only ever 1 or 0.
DWORD ResumeThread(HANDLE thread)
{
    auto t = GetHandleAs<ThreadObject>(thread, ObjectKind::Thread);
    if (!t) {
        SetLastError(ERROR_INVALID_HANDLE);
        return DWORD(-1);
    }
    std::lock_guard<std::mutex> guard(WaitLock());
    DWORD previous = t->suspended ? 1 : 0;
    t->suspended = false;
    WaitSignal().notify_all();
    return previous;
}

BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode)
{
    auto t
        = thread == kCurrentThread ? tSelf : GetHandleAs<ThreadObject>(thread, ObjectKind::Thread);
    if (!t || !exitCode) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard<std::mutex> guard(WaitLock());
    *exitCode = t->ended ? t->exitCode : STILL_ACTIVE;
    return TRUE;
}

BOOL TerminateThread(HANDLE thread, DWORD exitCode)
{
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return FALSE;
}

void ExitThread(DWORD exitCode)
{
    // Must come before pthread_exit, whose unwinding runs the destructor that reads it.
    tExitCode = exitCode;
    pthread_exit(nullptr);
}

BOOL SetThreadPriority(HANDLE thread, int priority)
{
    auto t
        = thread == kCurrentThread ? tSelf : GetHandleAs<ThreadObject>(thread, ObjectKind::Thread);
    // The current thread may have no ThreadObject; the call then succeeds without storing the
    // priority.
    if (thread != kCurrentThread && !t) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (t)
        t->priority = priority;
    return TRUE;
}

int GetThreadPriority(HANDLE thread)
{
    auto t
        = thread == kCurrentThread ? tSelf : GetHandleAs<ThreadObject>(thread, ObjectKind::Thread);
    return t ? t->priority : THREAD_PRIORITY_NORMAL;
}

HANDLE GetCurrentThread(void) { return kCurrentThread; }

DWORD GetCurrentThreadId(void)
{
    if (tThreadId == 0)
        tThreadId = g_nextThreadId++;
    return tThreadId;
}

HANDLE GetCurrentProcess(void) { return kCurrentProcess; }
DWORD GetCurrentProcessId(void) { return DWORD(getpid()); }

// ---------------------------------------------------------------------------------------------

static_assert(sizeof(std::recursive_mutex) <= sizeof(CRITICAL_SECTION::opaque));

namespace {
std::recursive_mutex* SectionMutex(LPCRITICAL_SECTION s)
{
    // The section must have been through InitializeCriticalSection, which builds the mutex in
    // these bytes; launder gives a proper pointer to that object.
    return std::launder(reinterpret_cast<std::recursive_mutex*>(s->opaque));
}
} // namespace

void InitializeCriticalSection(LPCRITICAL_SECTION section)
{
    new (section->opaque) std::recursive_mutex();
}
void DeleteCriticalSection(LPCRITICAL_SECTION section)
{
    SectionMutex(section)->~recursive_mutex();
}
void EnterCriticalSection(LPCRITICAL_SECTION section) { SectionMutex(section)->lock(); }
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section)
{
    return SectionMutex(section)->try_lock();
}
void LeaveCriticalSection(LPCRITICAL_SECTION section) { SectionMutex(section)->unlock(); }

HANDLE CreateEventA(
    LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL initialState, LPCSTR name)
{
    auto e = std::make_shared<EventObject>();
    e->manual = manualReset;
    e->set = initialState;
    return CreateNamed(name, ObjectKind::Event, e);
}

namespace {
// Shared by the event calls: finds the event, applies change under WaitLock() and wakes the
// waiters.
template <class F>
BOOL OnEvent(HANDLE h, F change)
{
    auto e = GetHandleAs<EventObject>(h, ObjectKind::Event);
    if (!e) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard<std::mutex> guard(WaitLock());
    change(*e);
    WaitSignal().notify_all();
    return TRUE;
}
} // namespace

BOOL SetEvent(HANDLE event)
{
    return OnEvent(event, [](EventObject& e) { e.set = true; });
}
BOOL ResetEvent(HANDLE event)
{
    return OnEvent(event, [](EventObject& e) { e.set = false; });
}

BOOL PulseEvent(HANDLE event)
{
    // Waiters that are already waiting cannot be told apart from later ones here; a pulse
    // leaves the event reset, as Win32 does once the waiters have been released.
    return OnEvent(event, [](EventObject& e) { e.set = false; });
}

HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner, LPCSTR name)
{
    auto m = std::make_shared<MutexObject>();
    // No lock is needed, as no other thread can see the object yet. If the name already exists
    // this object is dropped, so the caller does not own the mutex it gets.
    if (initialOwner) {
        m->owner = GetCurrentThreadId();
        m->count = 1;
    }
    return CreateNamed(name, ObjectKind::Mutex, m);
}

BOOL ReleaseMutex(HANDLE mutex)
{
    auto m = GetHandleAs<MutexObject>(mutex, ObjectKind::Mutex);
    if (!m) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard<std::mutex> guard(WaitLock());
    if (m->count == 0 || m->owner != GetCurrentThreadId()) {
        SetLastError(288); // ERROR_NOT_OWNER
        return FALSE;
    }
    // The mutex becomes free only at the release that matches its first wait.
    if (--m->count == 0)
        m->owner = 0;
    WaitSignal().notify_all();
    return TRUE;
}

HANDLE CreateSemaphoreA(
    LPSECURITY_ATTRIBUTES attributes, LONG initialCount, LONG maximumCount, LPCSTR name)
{
    if (maximumCount <= 0 || initialCount < 0 || initialCount > maximumCount) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto s = std::make_shared<SemaphoreObject>();
    s->count = initialCount;
    s->maximum = maximumCount;
    return CreateNamed(name, ObjectKind::Semaphore, s);
}

BOOL ReleaseSemaphore(HANDLE semaphore, LONG releaseCount, LPLONG previousCount)
{
    auto s = GetHandleAs<SemaphoreObject>(semaphore, ObjectKind::Semaphore);
    if (!s) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard<std::mutex> guard(WaitLock());
    // The sum is made in long long, since two LONGs could overflow. With count 2 and maximum 3, a
    // release of 2 is refused and count stays 2.
    if (releaseCount <= 0 || s->count + (long long)releaseCount > s->maximum) {
        SetLastError(298); // ERROR_TOO_MANY_POSTS
        return FALSE;
    }
    if (previousCount)
        *previousCount = s->count;
    s->count += releaseCount;
    WaitSignal().notify_all();
    return TRUE;
}

LONG InterlockedIncrement(LONG volatile* value)
{
    // Gives the new value, as InterlockedDecrement does, while InterlockedExchange gives the old
    // one.
    return __atomic_add_fetch(value, 1, __ATOMIC_SEQ_CST);
}
LONG InterlockedDecrement(LONG volatile* value)
{
    return __atomic_sub_fetch(value, 1, __ATOMIC_SEQ_CST);
}
LONG InterlockedExchange(LONG volatile* target, LONG value)
{
    return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}

LONG InterlockedCompareExchange(LONG volatile* target, LONG exchange, LONG comparand)
{
    // When the exchange fails the builtin stores the value it found in expected; when it succeeds,
    // expected still equals that value. Either way the old value is returned.
    LONG expected = comparand;
    __atomic_compare_exchange_n(
        target, &expected, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return expected;
}
