// A compiler's terminal output arrives in pieces of any size and may hold any bytes: the lines
// passed on are the same however it is cut, and hold all of it but the line ends and the zero
// bytes.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "compile/compilers/OutputLines.h"

using namespace kilnset;

namespace {

std::vector<std::string>* g_lines = nullptr;

int Collect(const char* text)
{
    g_lines->push_back(text);
    return 0;
}

// The output handed over `piece` bytes at a time (the last piece what is left).
std::vector<std::string> Split(const std::string& output, size_t piece)
{
    std::vector<std::string> lines;
    g_lines = &lines;
    OutputLines splitter(Collect);
    for (size_t at = 0; at < output.size(); at += piece)
        splitter.Add(output.data() + at, std::min(piece, output.size() - at));
    splitter.Finish();
    g_lines = nullptr;
    return lines;
}

// The lines as the compiler wrote them and a terminal shows them: each ends at a line feed,
// which goes, as does one carriage return before it; text after the last line feed is a line
// too; zero bytes show as nothing.
std::vector<std::string> Written(const std::string& output)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = output.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(output.substr(start, end - start));
    if (start < output.size())
        lines.push_back(output.substr(start));
    for (std::string& line : lines) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        line.erase(std::remove(line.begin(), line.end(), '\0'), line.end());
    }
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte says how the rest is cut.
    const size_t piece = size_t(data[0] % 64) + 1;
    const std::string output(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::vector<std::string> whole = Split(output, output.size() + 1);
    if (whole != Written(output))
        std::abort();
    if (Split(output, 1) != whole || Split(output, piece) != whole)
        std::abort();
    return 0;
}
