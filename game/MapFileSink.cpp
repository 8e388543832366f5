/*
 * Writes through stdio to a mkstemp file whose name is the target's plus a suffix, so the closing
 * rename stays in one folder and replaces the old map in one step. Open, any number of Write calls
 * and Commit run in that order; one failed write sets a flag that makes Commit refuse. An empty
 * temporary name means there is nothing left to unlink.
 */
#include "game/MapFileSink.h"

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The temporary file is made private; the map gets the mode of the file it replaces, else the
// one a new file gets under the process's umask.
mode_t FinalMode(const std::string& target)
{
    struct stat st;
    if (stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        return st.st_mode & 07777;
    // The mask can only be read by setting it, so it is put back at once.
    const mode_t mask = umask(022);
    umask(mask);
    return 0666 & ~mask;
}

} // namespace

MapFileSink::~MapFileSink() { Abandon(); }

int MapFileSink::Open(const std::string& target)
{
    Abandon();
    target_ = target;
    std::string pattern = target + ".XXXXXX";
    int fd = mkstemp(pattern.data());
    if (fd < 0)
        return -1;
    file_ = fdopen(fd, "wb");
    if (!file_) {
        close(fd);
        unlink(pattern.c_str());
        return -1;
    }
    temporary_ = pattern;
    failed_ = false;
    return 0;
}

int MapFileSink::Write(const void* bytes, int32_t n)
{
    if (!file_ || n < 0 || std::fwrite(bytes, 1, size_t(n), file_) != size_t(n)) {
        failed_ = true;
        return -1;
    }
    return 0;
}

int MapFileSink::Commit()
{
    if (!file_)
        return -1;
    bool ok = !failed_ && std::fflush(file_) == 0
        && fchmod(fileno(file_), FinalMode(target_)) == 0 && fsync(fileno(file_)) == 0;
    // fclose stands first so that the file is closed even when an earlier step failed.
    ok = std::fclose(file_) == 0 && ok;
    file_ = nullptr;
    if (!ok || std::rename(temporary_.c_str(), target_.c_str()) != 0) {
        unlink(temporary_.c_str());
        temporary_.clear();
        failed_ = true;
        return -1;
    }
    temporary_.clear();
    return 0;
}

void MapFileSink::Abandon()
{
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
    if (!temporary_.empty()) {
        unlink(temporary_.c_str());
        temporary_.clear();
    }
}
