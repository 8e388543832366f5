// Shared inside the kernel calls: the handle table, waitable objects and errno mapping.
#pragma once
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include "win32/kernel.h"

namespace kelbor::kernel {

enum class ObjectKind {
    File,
    Find,
    Pipe,
    Thread,
    Process,
    Event,
    Mutex,
    Semaphore,
    RegistryKey
};

struct Object {
    explicit Object(ObjectKind k) : kind(k) {}
    virtual ~Object() = default;
    ObjectKind kind;
};

// Objects one can wait on. Both calls run under WaitLock().
struct Waitable : Object {
    using Object::Object;
    virtual bool Signalled() const = 0;
    virtual void Acquire() {} // what a satisfied wait consumes (auto-reset, counts, ownership)
};

// A thread or child process: signalled once it has ended.
struct Runnable : Waitable {
    using Waitable::Waitable;
    bool ended = false;
    DWORD exitCode = STILL_ACTIVE;
    bool Signalled() const override { return ended; }
};

// Every waitable object's state is guarded by WaitLock(); a change of state notifies WaitSignal().
std::mutex& WaitLock();
std::condition_variable& WaitSignal();

HANDLE AddHandle(std::shared_ptr<Object> object);
std::shared_ptr<Object> GetHandle(HANDLE handle);
template <class T>
std::shared_ptr<T> GetHandleAs(HANDLE handle, ObjectKind kind)
{
    auto o = GetHandle(handle);
    if (!o || o->kind != kind)
        return nullptr;
    return std::static_pointer_cast<T>(o);
}
std::shared_ptr<Object> RemoveHandle(HANDLE handle);

// Sets the last error from errno, telling a missing file from a missing folder for ENOENT.
void SetErrorFromErrno(int err, const std::string& path = std::string());
DWORD ErrorFromErrno(int err, const std::string& path = std::string());

// Copies text into a caller's buffer the way most path calls do: when it fits, answers the
// length without the terminator; otherwise answers the size needed including it and copies
// nothing.
DWORD CopyOutPath(const std::string& text, LPSTR buffer, DWORD size);

// 100 ns units since 1601 from a POSIX time.
FILETIME FileTimeFromUnix(long long seconds, long nanoseconds);

// The program's own path (/proc/self/exe) and folder with a trailing '/'.
std::string ProgramPath();
std::string ProgramDirectory();

std::string ToUpper(std::string text);
bool EqualsNoCase(const std::string& a, const std::string& b);

} // namespace kelbor::kernel
