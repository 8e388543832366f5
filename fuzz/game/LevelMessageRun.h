// What the level-message targets share: a strings file and a document's message list in a
// scratch folder, a message taken from the input, and the checks every copy must pass.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "fuzz/formats/FuzzFile.h"
#include "game/MapWriter.h"
#include "model/EntityRecord.h"
#include "platform/Services.h"

namespace level_messages {

inline int g_alerts = 0;

inline std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// The first byte gives the message's length (at most 63), the bytes after it its text; line
// ends, quotes and NULs, which no entity message holds, become spaces.
inline std::string TakeMessage(const uint8_t** data, size_t* size)
{
    if (*size == 0)
        return "Hello";
    size_t n = std::min<size_t>((*data)[0] % 64, *size - 1);
    std::string m(reinterpret_cast<const char*>(*data) + 1, n);
    for (char& c : m)
        if (c == '\n' || c == '\r' || c == '"' || c == 0)
            c = ' ';
    *data += 1 + n;
    *size -= 1 + n;
    return m.empty() ? "Hello" : m;
}

// The line the game shows for a number: counted as the writer counts them.
inline bool LineIs(const std::string& path, int32_t number, const std::string& message)
{
    FILE* f = std::fopen(path.c_str(), "r");
    if (!f)
        return false;
    char line[1024];
    bool same = false;
    for (int32_t n = 1; MapWriter::ReadMessageLine(line, f); n++)
        if (n == number) {
            same = message == line;
            break;
        }
    std::fclose(f);
    return same;
}

struct Run {
    FuzzFolder folder;
    MapWriter writer;
    std::string strings = folder.Path("strings.txt");
    std::string list = folder.Path("level.txt");
    Run()
    {
        AlertBoxHook = [](const char*) { g_alerts++; };
        writer.stringsPath = strings;
        writer.setup.documentPath = folder.Path("level.gwx");
    }
    int32_t Copy(const std::string& message, int* result)
    {
        EntityRecord r;
        r.SetDefaults();
        std::snprintf(r.message, sizeof r.message, "%s", message.c_str());
        r.message_line = 99;
        *result = writer.CopyUserMessage(&r);
        return r.message_line;
    }
    // A copy keeps what both files held, gives a line of the strings file that is the
    // message, and a second copy finds it again and changes nothing.
    void CopyAndCheck(const std::string& message)
    {
        const std::string stringsBefore = Slurp(strings), listBefore = Slurp(list);
        int alertsBefore = g_alerts, result = 0;
        int32_t number = Copy(message, &result);
        if (result != 0) {
            // Refused: said so, no line, and neither file touched.
            if (g_alerts != alertsBefore + 1 || number != 0 || Slurp(strings) != stringsBefore
                || Slurp(list) != listBefore)
                std::abort();
            return;
        }
        const std::string stringsAfter = Slurp(strings), listAfter = Slurp(list);
        if (g_alerts != alertsBefore
            || stringsAfter.compare(0, stringsBefore.size(), stringsBefore) != 0
            || listAfter.compare(0, listBefore.size(), listBefore) != 0)
            std::abort();
        // A number taken from the list is the list's to answer for; a new one is the strings
        // file's line.
        if (listAfter != listBefore && (number < 1 || !LineIs(strings, number, message)))
            std::abort();
        int again = 0;
        if (Copy(message, &again) != number || again != 0 || Slurp(strings) != stringsAfter
            || Slurp(list) != listAfter)
            std::abort();
    }
};

} // namespace level_messages
