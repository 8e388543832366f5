// File and pipe handles, shared with the process calls (standard handles of a child).
#pragma once
#include "win32/kernel/internal.h"

namespace kelbor::kernel {

struct FileObject : Object {
    FileObject() : Object(ObjectKind::File) {}
    ~FileObject() override;
    int fd = -1;
    bool isPipe = false;
    std::string path;
};

// The descriptor behind a file or pipe handle, or -1.
int FileDescriptor(HANDLE handle);

} // namespace kelbor::kernel
