// A compiler's output as it arrives, in pieces of any size, passed on a line at a time.
#pragma once
#include <algorithm>
#include <cstddef>
#include <string>

#include "compile/compilers/Switches.h"

namespace kilnset {

// A line ends at a line feed, and a carriage return before it is taken off; what is left when
// the output ends is its last line. Zero bytes are left out, as a terminal shows them: passed on,
// one would end the line's text there.
class OutputLines {
public:
    explicit OutputLines(CompilerOutputCallback output) : output_(output) {}

    void Add(const char* bytes, size_t size)
    {
        pending_.append(bytes, size);
        size_t start = 0;
        for (size_t end; (end = pending_.find('\n', start)) != std::string::npos; start = end + 1)
            Pass(pending_.substr(start, end - start));
        pending_.erase(0, start);
    }
    void Finish()
    {
        if (!pending_.empty())
            Pass(pending_);
        pending_.clear();
    }

private:
    void Pass(std::string line)
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        line.erase(std::remove(line.begin(), line.end(), '\0'), line.end());
        output_(line.c_str());
    }

    CompilerOutputCallback output_;
    std::string pending_;
};

} // namespace kilnset
