// A small outside program for the workstation's tests.
//   edit_helper record <out> [words...]  writes its working directory and each word on a line
//   edit_helper edit <file>              appends " edited" to the file
//   edit_helper wait <file>              waits until the file exists, then removes it
//   edit_helper copy <from> <file>       writes the bytes of <from> over the file
//   edit_helper <file>                   as a paint program is started, with the file alone: the
//                                        mode comes from KELBOR_EDIT_HELPER_MODE (default edit)
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "support/WaitUntil.h"

int main(int argc, char** argv)
{
    if (argc == 2) {
        const char* mode = std::getenv("KELBOR_EDIT_HELPER_MODE");
        static char modeText[16];
        std::snprintf(modeText, sizeof modeText, "%s", mode && *mode ? mode : "edit");
        static char* again[] = {argv[0], modeText, argv[1], nullptr};
        argv = again;
        argc = 3;
    }
    if (argc < 3)
        return 2;
    std::string mode = argv[1];
    if (mode == "record") {
        std::ofstream out(argv[2], std::ios::binary);
        char cwd[4096] = "";
        if (!getcwd(cwd, sizeof cwd))
            cwd[0] = 0;
        out << cwd << "\n";
        for (int i = 3; i < argc; ++i)
            out << argv[i] << "\n";
        return 0;
    }
    if (mode == "edit") {
        std::ofstream out(argv[2], std::ios::binary | std::ios::app);
        out << " edited";
        return out ? 0 : 1;
    }
    if (mode == "wait") {
        if (!testwait::WaitUntil([&] { return std::ifstream(argv[2]).good(); },
                [] { std::this_thread::sleep_for(std::chrono::milliseconds(10)); }))
            return 1;
        return std::remove(argv[2]) == 0 ? 0 : 1;
    }
    if (mode == "copy" && argc > 3) {
        std::ifstream in(argv[2], std::ios::binary);
        std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
        out << in.rdbuf();
        return in && out ? 0 : 1;
    }
    return 2;
}
