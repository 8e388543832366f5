// A scratch folder for fuzz targets whose readers take paths: the input is written to a file
// there, and operations that write go there too.
#pragma once
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

class FuzzFolder {
public:
    FuzzFolder()
    {
        m_dir = std::filesystem::temp_directory_path()
            / ("kelbor-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_dir);
    }
    ~FuzzFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    std::string Write(const std::string& name, const uint8_t* data, size_t size) const
    {
        std::string path = (m_dir / name).string();
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
        return path;
    }
    std::string Path(const std::string& name) const { return (m_dir / name).string(); }

private:
    std::filesystem::path m_dir;
};
