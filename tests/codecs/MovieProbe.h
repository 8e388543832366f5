// ffprobe (Debian's ffmpeg) on a movie the tests wrote: started with an argument list, its
// answer read from a pipe.
#pragma once
#include <sys/wait.h>
#include <unistd.h>

#include <string>

// The video stream's width, height, r_frame_rate and nb_read_frames as "key=value" lines.
inline std::string MovieProbe(const std::string& path)
{
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return "";
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(pipeEnds[1], 1);
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        const char* const argv[] = {"ffprobe", "-v", "error", "-count_frames", "-select_streams",
            "v:0", "-show_entries", "stream=width,height,r_frame_rate,nb_read_frames", "-of",
            "default=noprint_wrappers=1", path.c_str(), nullptr};
        ::execvp("ffprobe", const_cast<char* const*>(argv));
        ::_exit(127);
    }
    ::close(pipeEnds[1]);
    std::string text;
    char buffer[512];
    ssize_t n;
    while ((n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, size_t(n));
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return text;
}

inline bool MovieProbeInstalled()
{
    for (const char* dir : {"/usr/bin/", "/usr/local/bin/", "/bin/"})
        if (::access((std::string(dir) + "ffprobe").c_str(), X_OK) == 0)
            return true;
    return false;
}
