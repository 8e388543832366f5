// The records the stage process sends its front end over a pipe: a tag byte, a 32-bit length in
// the machine's order and that many bytes.
#pragma once
#include <cstdint>
#include <string>

namespace kilnset {

enum StageRecord : char {
    kStageLine = 'L', // one output line of the compiler library
    kStageLoadFailed = 'F', // error number, a line feed, the system's or the library's text
    kStageAddressFailed = 'A', // the same for a missing entry point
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

} // namespace kilnset
