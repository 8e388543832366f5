// A file's whole contents, for tests that compare what a program wrote.
#pragma once

#include <fstream>
#include <iterator>
#include <string>

// The bytes as they stand; empty when the file cannot be read.
inline std::string FileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}
