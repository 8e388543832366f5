// An AVI file a test writes through the program's writer.
#pragma once

#include <string>

#include "codecs/AviWriter.h"

// Opens an AVI file at `path`, hands it to `write` and closes it; the first failure: -100 when
// it does not open, else the write's, else the close's.
template <class Write>
int WriteAviFile(const std::string& path, Write write)
{
    AviFile file(kFileWrite, 0, 0, nullptr, nullptr);
    PathRecord record;
    record.Set(path.c_str());
    file.SetPathRecord(&record);
    if (file.Open(1) != 0)
        return -100;
    const int r = write(&file);
    const int closed = file.Close();
    return r != 0 ? r : closed;
}
