// Level messages: the game shows a message by its line in the strings file, so each message
// text gets its line there, remembered in a list file beside the document.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "game/MapWriter.h"
#include "model/EntityRecord.h"
#include "platform/Services.h"

namespace {

constexpr int kLineSize = 1024;

// A last line without its line end would swallow the line appended after it.
void EndLastLine(FILE* file)
{
    if (std::fseek(file, -1, SEEK_END) == 0 && std::fgetc(file) != '\n') {
        std::fseek(file, 0, SEEK_END);
        std::fputc('\n', file);
    }
    std::fseek(file, 0, SEEK_END);
}

std::string ListFilePath(const std::string& document)
{
    size_t slash = document.find_last_of("/\\");
    size_t dot = document.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return document + ".txt";
    return document.substr(0, dot) + ".txt";
}

} // namespace

int MapWriter::ReadMessageLine(char* out, FILE* file)
{
    // Byte by byte rather than fgets: a NUL is a byte of the line like any other, and the line
    // is as long as what was read, not as far as its first NUL.
    size_t n = 0;
    int c = EOF;
    while (n < kLineSize - 1 && (c = std::fgetc(file)) != EOF) {
        out[n++] = char(c);
        if (c == '\n')
            break;
    }
    out[n] = 0;
    if (n == 0)
        return 0;
    // A line of exactly the most characters leaves its newline unread: it belongs to this
    // line, not to an empty one after it.
    if (n == kLineSize - 1 && out[n - 1] != '\n') {
        int next = std::fgetc(file);
        if (next != '\n' && next != EOF)
            std::ungetc(next, file);
    }
    if (n > 0 && out[n - 1] == '\n')
        out[--n] = 0;
    if (n > 0 && out[n - 1] == '\r')
        out[--n] = 0;
    return 1;
}

bool FindQuotedPair(const char* line, const char* q[4])
{
    const char* p = line;
    for (int i = 0; i < 4; i++) {
        q[i] = std::strchr(p, '"');
        if (!q[i])
            return false;
        p = q[i] + 1;
    }
    return true;
}

int MapWriter::ParseMessageLine(const char* line, int32_t* number, char* text)
{
    const char* q[4];
    if (!FindQuotedPair(line, q))
        return 0;
    // Held within int32: a number too long for it must not wrap to another line.
    long long value = std::strtoll(q[0] + 1, nullptr, 10);
    *number = int32_t(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
    size_t n = size_t(q[3] - q[2] - 1);
    if (n > kLineSize - 1)
        n = kLineSize - 1;
    std::memcpy(text, q[2] + 1, n);
    text[n] = 0;
    return 1;
}

int MapWriter::CopyUserMessage(EntityRecord* record)
{
    record->message_line = 0;
    char message[EntityRecord::kTextSize];
    std::memcpy(message, record->message, sizeof message);
    message[sizeof message - 1] = 0;

    FILE* strings = std::fopen(stringsPath.c_str(), "r+");
    if (!strings) {
        AlertBox("Error:  Could not locate strings.txt.  User messages not copied.");
        return -1;
    }
    char line[kLineSize];
    int32_t lineCount = 0;
    while (ReadMessageLine(line, strings))
        lineCount++;

    if (!setup.haveDocument) {
        AlertBox("Error:  Could not locate active document.  User messages not copied.");
        std::fclose(strings);
        return -1;
    }
    if (setup.documentPath.empty()) {
        AlertBox("Error:  Could not locate active document file.  User messages not copied.");
        std::fclose(strings);
        return -1;
    }
    std::string listPath = ListFilePath(setup.documentPath);
    FILE* list = std::fopen(listPath.c_str(), "r+");
    if (list) {
        int32_t number = 0;
        char text[kLineSize];
        while (ReadMessageLine(line, list)) {
            if (!ParseMessageLine(line, &number, text)) {
                std::fclose(list);
                std::fclose(strings);
                AlertBox("Error:  Could not parse user string file.  User messages not copied.");
                return -1;
            }
            if (std::strcmp(text, message) == 0) {
                record->message_line = number;
                std::fclose(list);
                std::fclose(strings);
                return 0;
            }
        }
    } else {
        list = std::fopen(listPath.c_str(), "w");
        if (!list) {
            AlertBox("Error:  Could not create new user string file.  User messages not copied.");
            std::fclose(strings);
            return -1;
        }
    }

    int32_t number = lineCount + 1;
    bool found = false;
    std::rewind(strings);
    for (int32_t n = 1; ReadMessageLine(line, strings); n++)
        if (std::strcmp(line, message) == 0) {
            number = n;
            found = true;
            break;
        }
    EndLastLine(list);
    std::fprintf(list, "\"%d\" \"%s\"\n", number, message);
    if (!found) {
        EndLastLine(strings);
        std::fprintf(strings, "%s\n", message);
    }
    record->message_line = number;
    std::fclose(list);
    std::fclose(strings);
    return 0;
}
