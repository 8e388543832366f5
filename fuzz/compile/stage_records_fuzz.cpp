// A stage's records arrive over a pipe in pieces of any size, and a broken or foreign stage may
// send anything: the records read must be the same however the bytes are cut, each must be
// exactly what the stage's writer makes of it, and nothing is read past what arrived.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "compile/compilers/StageProtocol.h"

using namespace kilnset;

namespace {

struct Record {
    char tag;
    std::string payload;
    bool operator==(const Record& o) const { return tag == o.tag && payload == o.payload; }
};

// Reads as the front end does: bytes appended as they arrive, whole records taken from the
// front, the rest kept for the next piece.
bool ReadInPieces(const std::string& bytes, size_t piece, std::vector<Record>* out)
{
    std::string received;
    for (size_t from = 0; from < bytes.size(); from += piece) {
        received.append(bytes, from, piece);
        size_t at = 0;
        Record r;
        for (;;) {
            size_t before = at;
            StageRead read = ReadStageRecord(received, &at, &r.tag, &r.payload);
            if (read == StageRead::Unreadable)
                return false;
            if (read == StageRead::Partial) {
                if (at != before)
                    std::abort();
                break;
            }
            if (at != before + 5 + r.payload.size() || at > received.size())
                std::abort();
            // The record is exactly what the writer makes of its tag and payload.
            if (received.compare(before, at - before, StageRecordBytes(r.tag, r.payload)) != 0)
                std::abort();
            out->push_back(r);
        }
        received.erase(0, at);
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte sets the size of the pieces the pipe hands over.
    size_t piece = size_t(data[0]) + 1;
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::vector<Record> whole, pieces;
    bool wholeOk = ReadInPieces(bytes, bytes.size() + 1, &whole);
    bool piecesOk = ReadInPieces(bytes, piece, &pieces);
    // Both readings meet an unreadable length alike; otherwise they read the same records.
    if (wholeOk != piecesOk || (wholeOk && !(whole == pieces)))
        std::abort();
    for (const Record& r : whole) {
        if (r.tag == kStageLoadFailed || r.tag == kStageAddressFailed) {
            int number = 0;
            std::string why;
            SplitStageFailure(r.payload, &number, &why);
            if (why.size() >= r.payload.size() && !r.payload.empty())
                std::abort();
            if (!why.empty() && (why.back() == '\n' || why.back() == '\r'))
                std::abort();
        } else if (r.tag == kStageResult) {
            (void)StageNumber(r.payload);
        }
    }
    return 0;
}
