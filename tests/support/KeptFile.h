// A file a test may change, write or remove (a program's settings beside it): put back as it
// was, or removed when there was none, once this goes.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

class KeptFile {
public:
    explicit KeptFile(std::string path) : path_(std::move(path))
    {
        std::ifstream in(path_, std::ios::binary);
        had_ = in.good();
        if (had_)
            bytes_.assign(std::istreambuf_iterator<char>(in), {});
    }
    ~KeptFile()
    {
        if (had_)
            std::ofstream(path_, std::ios::binary) << bytes_;
        else
            std::filesystem::remove(path_);
    }
    KeptFile(const KeptFile&) = delete;
    KeptFile& operator=(const KeptFile&) = delete;

private:
    std::string path_, bytes_;
    bool had_ = false;
};
