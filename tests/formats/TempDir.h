// A fresh folder for one test, under $KELBOR_HOME when set (never the user's files), removed after.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

// The constructor makes the folder and the destructor deletes it with all it holds, so a test's
// files last as long as its TempDir.
class TempDir {
public:
    TempDir()
    {
        namespace fs = std::filesystem;
        // A variable set to an empty string counts as unset.
        const char* home = std::getenv("KELBOR_HOME");
        fs::path base = home && *home ? fs::path(home) : fs::temp_directory_path() / "kelbor-tests";
        std::random_device rd;
        // create_directory returns false for a folder that already exists, so a number drawn twice
        // leads to another try and not to a shared folder.
        for (;;) {
            std::string name = "t"; // appended: GCC 12 misreads a prefixed literal at -O2
            name += std::to_string(rd());
            m_path = base / name;
            std::error_code ec;
            fs::create_directories(base, ec);
            if (fs::create_directory(m_path, ec))
                break;
        }
    }
    ~TempDir()
    {
        // With an error code remove_all reports failure without throwing, which a destructor must
        // not do.
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    const std::filesystem::path& path() const { return m_path; }
    std::string operator/(const std::string& name) const { return (m_path / name).string(); }

    static void Write(const std::string& path, const std::vector<uint8_t>& bytes)
    {
        // Makes missing parents, so a test can write "gfx/palette.lmp" directly.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    static std::vector<uint8_t> Read(const std::string& path)
    {
        // A file that cannot be opened reads as empty.
        std::ifstream in(path, std::ios::binary);
        return std::vector<uint8_t>(
            (std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

private:
    std::filesystem::path m_path;
};
