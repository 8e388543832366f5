// Pack extraction names and writes files from the pack's directory: whatever the bytes, every
// file written lies below the destination, holds exactly its entry's bytes (the first entry of
// a name wins), and no temporary is left behind.
#include <filesystem>
#include <map>
#include <string>

#include "formats/Pak.h"
#include "fuzz/formats/FuzzFile.h"
#include "workstation/formats/PakFile.h"

namespace fs = std::filesystem;

namespace {

// Stops now and then, so a stopped copy is tried too.
class Sink : public PakExtractSink {
public:
    explicit Sink(uint64_t stopAt) : m_stopAt(stopAt) {}
    bool Progress(uint64_t done, uint64_t) override { return m_stopAt == 0 || done < m_stopAt; }

private:
    uint64_t m_stopAt;
};

std::string ReadAll(const fs::path& path)
{
    std::string text;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            text.append(buffer, n);
        std::fclose(f);
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    static FuzzFolder folder;
    const std::string pak = folder.Write("a.pak", data, size);
    const fs::path out = folder.Path("out");
    std::error_code ec;
    fs::remove_all(out, ec);
    fs::create_directories(out);
    const uint64_t stopAt = size > 0 ? data[size - 1] * 16u : 0;
    Sink sink(stopAt);
    PakExtractStats stats;
    FileMessage msg;
    int unpacked = PakUnpack(pak, out.string(), &sink, &msg, &stats);
    PakDirectory dir;
    const bool valid = dir.Load(pak) == kPakOk;
    if (unpacked != (valid ? 1 : 0))
        __builtin_trap();
    // The first safe entry of each name, with its bytes.
    std::map<std::string, std::string> wanted;
    if (valid)
        for (size_t i = 0; i < dir.Entries().size(); ++i) {
            std::string name = dir.Entries()[i].name;
            for (char& c : name)
                if (c == '\\')
                    c = '/'; // both separate folders
            Bytes bytes;
            if (!IsSafeRelativeName(name) || wanted.count(name)
                || dir.ReadEntry(pak, i, bytes) != kPakOk)
                continue;
            wanted[name] = std::string(bytes.begin(), bytes.end());
        }
    int files = 0;
    for (auto it = fs::recursive_directory_iterator(out); it != fs::recursive_directory_iterator();
         ++it) {
        if (it->is_symlink() || !(it->is_regular_file() || it->is_directory()))
            __builtin_trap();
        if (!it->is_regular_file())
            continue;
        ++files;
        const std::string name = fs::relative(it->path(), out).generic_string();
        auto found = wanted.find(name);
        // A file of no entry: a temporary left behind, or a name turned into another.
        if (found == wanted.end() || ReadAll(it->path()) != found->second)
            __builtin_trap();
    }
    if (files != stats.written)
        __builtin_trap();
    return 0;
}
