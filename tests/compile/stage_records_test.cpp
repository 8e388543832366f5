// The records a stage sends its front end, read back as the run reads them: whole, cut short
// or unreadable, and numbers beyond int held at its ends instead of wrapping.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <climits>
#include <cstdio>

#include "compile/compilers/StageProtocol.h"
#include "compile/CompileRun.h"
#include "kilnset_fixture.h"

using namespace kilnset;

TEST(StageRecords, WholePartialAndUnreadable)
{
    const std::string line = StageRecordBytes(kStageLine, "hello");
    const std::string empty = StageRecordBytes(kStageResult, "");
    std::string tooLong = "L";
    tooLong.append("\x01\x00\x10\x00", 4); // 0x100001 bytes, one over the most a stage sends
    struct Case {
        const char* what;
        std::string bytes;
        size_t at;
        StageRead want;
        size_t next;
        std::string payload;
    } cases[] = {
        {"a whole record", line, 0, StageRead::Whole, line.size(), "hello"},
        {"an empty payload", empty, 0, StageRead::Whole, 5, ""},
        {"the second of two", line + empty, line.size(), StageRead::Whole, line.size() + 5, ""},
        {"nothing yet", "", 0, StageRead::Partial, 0, ""},
        {"a header cut short", line.substr(0, 4), 0, StageRead::Partial, 0, ""},
        {"a payload cut short", line.substr(0, 8), 0, StageRead::Partial, 0, ""},
        {"at the end", line, line.size(), StageRead::Partial, line.size(), ""},
        {"past the end", line, line.size() + 3, StageRead::Partial, line.size() + 3, ""},
        {"a length over the most", tooLong, 0, StageRead::Unreadable, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        size_t at = c.at;
        char tag = 0;
        std::string payload;
        EXPECT_EQ(ReadStageRecord(c.bytes, &at, &tag, &payload), c.want);
        EXPECT_EQ(at, c.next);
        if (c.want == StageRead::Whole) {
            EXPECT_EQ(payload, c.payload);
        }
    }
}

TEST(StageRecords, NumbersAndFailureTexts)
{
    struct Case {
        const char* payload;
        int number;
        const char* why;
    } cases[] = {
        {"0", 0, ""},
        {"126\nNo such file\r\n", 126, "No such file"},
        {"-5\nbad\n\n", -5, "bad"},
        {"12abc", 12, ""},
        {"none\ntext", 0, "text"},
        {"2147483647", INT_MAX, ""},
        {"2147483648", INT_MAX, ""},
        {"4294967296\nwraps to 0 as an int", INT_MAX, "wraps to 0 as an int"},
        {"99999999999999999999999", INT_MAX, ""},
        {"-2147483649", INT_MIN, ""},
        {"-99999999999999999999999", INT_MIN, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.payload);
        int number = -1;
        std::string why = "stale";
        SplitStageFailure(c.payload, &number, &why);
        EXPECT_EQ(number, c.number);
        EXPECT_EQ(why, c.why);
    }
}

namespace {

class StageRecordRun : public KilnsetTest {
protected:
    // A stage program that writes exactly these bytes to its output and exits.
    void MakeStage(const std::string& bytes)
    {
        std::string script = "#!/bin/sh\nprintf '";
        char octal[8];
        for (unsigned char c : bytes) {
            std::snprintf(octal, sizeof octal, "\\%03o", unsigned(c));
            script += octal;
        }
        script += "'\n";
        WriteBytes("kilnset-stage", script);
        chmod(Path("kilnset-stage").c_str(), 0755);
    }
    bool Run(RecordingSink& sink, bool* failed)
    {
        CompileRun run(dir, dir, sink);
        run.Start(CompileSettings{}, map);
        for (int i = 0; i < 2000 && run.Running(); ++i)
            run.Poll(50);
        *failed = run.LastRunFailed();
        return !run.Running();
    }
};

} // namespace

// A result or error number too large for int is a failure with that number held at INT_MAX,
// never one that wraps round to 0 and passes for success.
TEST_F(StageRecordRun, NumbersBeyondIntAreHeldNotWrapped)
{
    struct Case {
        const char* what;
        std::string records;
        bool failed;
        const char* line; // a line the run must show, or null
    } cases[] = {
        {"a result of 0", StageRecordBytes(kStageResult, "0"), false, nullptr},
        {"a result of 2^32", StageRecordBytes(kStageResult, "4294967296"), true, nullptr},
        {"an error number of 2^32", StageRecordBytes(kStageLoadFailed, "4294967296\nNo library"),
            true, "Load Failed: 2147483647"},
        {"an unreadable length", std::string("L\xff\xff\xff\xff", 5), true,
            "The compiler stage sent unreadable output."},
    };
    // What a good run copies into the game.
    WriteBytes("castle.bsp", LoadableBsp("bsp"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MakeStage(StageRecordBytes(kStageLine, "compiling") + c.records);
        RecordingSink sink;
        bool failed = false;
        ASSERT_TRUE(Run(sink, &failed));
        EXPECT_TRUE(sink.Has("compiling"));
        EXPECT_EQ(failed, c.failed);
        if (c.line) {
            EXPECT_TRUE(sink.Has(c.line));
        }
    }
}
