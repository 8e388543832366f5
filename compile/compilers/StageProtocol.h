// The records the stage process sends its front end over a pipe: a tag byte, a 32-bit length in
// the machine's order and that many bytes.
#pragma once
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace kilnset {

enum StageRecord : char {
    kStageLine = 'L', // one output line of the compiler library
    kStageLoadFailed = 'F', // error number, a line feed, the system's or the library's text
    kStageAddressFailed = 'A', // the same for a missing entry point
    kStageCompilerMissing = 'C', // the same for a compiler the library cannot find or run
    kStageResult = 'R', // the entry point's result as a decimal text
};

inline constexpr const char* kStageProgram = "kilnset-stage";
inline constexpr uint32_t kStageRecordMax = 1u << 20;

inline std::string StageRecordBytes(char tag, const std::string& payload)
{
    uint32_t n = uint32_t(payload.size() > kStageRecordMax ? kStageRecordMax : payload.size());
    std::string bytes(1, tag);
    bytes.append(reinterpret_cast<const char*>(&n), sizeof n);
    bytes.append(payload, 0, n);
    return bytes;
}

// The front end's side: the bytes received so far, taken one record at a time.
enum class StageRead {
    Whole, // a record: its tag and payload, and the position moved past it
    Partial, // the bytes end inside the record; nothing moves
    Unreadable, // a length no stage sends
};

inline StageRead ReadStageRecord(
    const std::string& bytes, size_t* at, char* tag, std::string* payload)
{
    if (*at > bytes.size() || bytes.size() - *at < 5)
        return StageRead::Partial;
    uint32_t n;
    std::memcpy(&n, bytes.data() + *at + 1, sizeof n);
    if (n > kStageRecordMax)
        return StageRead::Unreadable;
    if (bytes.size() - *at - 5 < n)
        return StageRead::Partial;
    *tag = bytes[*at];
    payload->assign(bytes, *at + 5, n);
    *at += 5 + n;
    return StageRead::Whole;
}

// The leading decimal number of a record's text, held within int; 0 when there is none.
inline int StageNumber(const std::string& text)
{
    errno = 0;
    long v = std::strtol(text.c_str(), nullptr, 10);
    if (v > INT_MAX || (errno == ERANGE && v > 0))
        return INT_MAX;
    if (v < INT_MIN || (errno == ERANGE && v < 0))
        return INT_MIN;
    return int(v);
}

// A load or address failure's error number and the text after its line feed, without the
// line ends that close it.
inline void SplitStageFailure(const std::string& payload, int* number, std::string* why)
{
    size_t cut = payload.find('\n');
    *number = StageNumber(payload.substr(0, cut));
    *why = cut == std::string::npos ? "" : payload.substr(cut + 1);
    while (!why->empty() && (why->back() == '\n' || why->back() == '\r'))
        why->pop_back();
}

} // namespace kilnset
