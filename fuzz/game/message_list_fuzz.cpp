// A document's message list lies beside it as a text file anyone may edit: any bytes there must
// either be refused with an alert, leaving both files as they were, or give a number that a
// second export finds again.
#include "fuzz/game/LevelMessageRun.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static level_messages::Run run;
    static const char kStrings[] = "The gate opens\nA door\r\n\nHello";
    const std::string message = level_messages::TakeMessage(&data, &size);
    run.folder.Write(
        "strings.txt", reinterpret_cast<const uint8_t*>(kStrings), sizeof kStrings - 1);
    run.folder.Write("level.txt", data, size);
    run.CopyAndCheck(message);
    return 0;
}
