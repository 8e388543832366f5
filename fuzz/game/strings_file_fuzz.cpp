// strings.txt is the game's file, edited by hand and by other tools: any bytes there must leave
// a message on the line the game will show for its number, and lose nothing of the file.
#include "fuzz/game/LevelMessageRun.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static level_messages::Run run;
    const std::string message = level_messages::TakeMessage(&data, &size);
    run.folder.Write("strings.txt", data, size);
    std::remove(run.list.c_str());
    run.CopyAndCheck(message);
    return 0;
}
