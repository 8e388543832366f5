// Root's right to read, write and search every file and folder, set aside on the calling thread
// while the object lives: a test of a file its owner may not read, or a folder its owner may not
// write, then meets the refusal every other user meets. Nothing changes for anyone else.
#pragma once
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

class WithoutRootOverride {
public:
    WithoutRootOverride()
    {
        header_.version = _LINUX_CAPABILITY_VERSION_3;
        header_.pid = 0; // this thread
        if (geteuid() != 0 || syscall(SYS_capget, &header_, saved_) != 0)
            return;
        __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
        for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH})
            lowered[cap / 32].effective &= ~(1u << (cap % 32));
        lowered_ = syscall(SYS_capset, &header_, lowered) == 0;
    }
    ~WithoutRootOverride()
    {
        if (lowered_)
            syscall(SYS_capset, &header_, saved_);
    }
    WithoutRootOverride(const WithoutRootOverride&) = delete;
    WithoutRootOverride& operator=(const WithoutRootOverride&) = delete;

    // Whether the file rights hold for this thread now: always for a user other than root.
    bool Holds() const { return geteuid() != 0 || lowered_; }

private:
    __user_cap_header_struct header_{};
    __user_cap_data_struct saved_[2]{};
    bool lowered_ = false;
};
