// Writes a map into a temporary file beside its target and puts it in place only when every
// write succeeded, so a failed or abandoned export never leaves half a file under the name.
#pragma once

#include <cstdio>
#include <string>

#include "model/SceneWalker.h"

class MapFileSink : public MapSink {
public:
    ~MapFileSink() override;
    // 0, or -1 when the temporary file cannot be made.
    int Open(const std::string& target);
    int Write(const void* bytes, int32_t n) override;
    // Renames the finished file over the target; -1 (and the target untouched) when a write
    // failed, the file could not be completed or the sink was abandoned.
    int Commit();
    // Removes the temporary file.
    void Abandon();
    bool Failed() const { return failed_; }

private:
    std::FILE* file_ = nullptr;
    std::string target_;
    std::string temporary_;
    bool failed_ = false;
};

// The map text in memory.
class MapStringSink : public MapSink {
public:
    int Write(const void* bytes, int32_t n) override
    {
        text.append(static_cast<const char*>(bytes), size_t(n));
        return 0;
    }
    std::string text;
};
