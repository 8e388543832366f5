// Replays a fuzz target's corpus through its entry function, so the tests exercise every
// reader the fuzzers exercise without needing libFuzzer. Every target is built in:
// kelbor_fuzz_replay <target> <corpus folder>.
#include "fuzz/ReplayTargets.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

int main(int argc, char** argv)
{
    namespace fs = std::filesystem;
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s TARGET CORPUS_DIR\n", argv[0]);
        return 2;
    }
    const FuzzReplayTarget* target = nullptr;
    for (size_t i = 0; i < kFuzzReplayTargetCount; ++i)
        if (std::strcmp(kFuzzReplayTargets[i].name, argv[1]) == 0)
            target = &kFuzzReplayTargets[i];
    if (target == nullptr) {
        std::fprintf(stderr, "no fuzz target %s\n", argv[1]);
        return 2;
    }
    std::error_code ec;
    if (!fs::is_directory(argv[2], ec)) {
        std::fprintf(stderr, "no corpus folder %s\n", argv[2]);
        return 1;
    }
    // The set-up sees the arguments a libFuzzer run of the target alone would: the program and
    // the corpus.
    char* setUpArgs[] = {argv[0], argv[2], nullptr};
    int setUpCount = 2;
    char** setUpArgv = setUpArgs;
    if (target->setUp)
        target->setUp(&setUpCount, &setUpArgv);
    std::vector<fs::path> files;
    for (const auto& e : fs::recursive_directory_iterator(argv[2]))
        if (e.is_regular_file())
            files.push_back(e.path());
    if (files.empty()) {
        std::fprintf(stderr, "empty corpus %s\n", argv[2]);
        return 1;
    }
    for (const auto& f : files) {
        std::ifstream in(f, std::ios::binary);
        std::vector<uint8_t> bytes(
            (std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        target->entry(bytes.data(), bytes.size());
    }
    // The empty input is always worth a run.
    target->entry(nullptr, 0);
    std::printf("%zu corpus files replayed\n", files.size());
    return 0;
}
