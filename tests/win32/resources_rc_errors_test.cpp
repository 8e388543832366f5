// kelbor_rc refuses faulty scripts with an error and writes no table.
#include "kernel_fixture.h"

namespace {

class RcErrors : public KernelFolder {};

TEST_F(RcErrors, FaultyScriptsFailWithoutOutput)
{
    WriteBytes("ok.bmp", "BM");
    const char* scripts[] = {
        "1 DIALOG 0, 0, 10, 10\nBEGIN\n    FANCYBOX \"x\", 1, 0, 0, 1, 1\nEND\n", // unknown control
        "#include \"missing.h\"\n", // missing include
        "1 DIALOG 0, 0, 10, 10\nBEGIN\n    PUSHBUTTON \"x\", IDC_NOWHERE, 0, 0, 1, 1\nEND\n", // unknown id
        "1 BITMAP \"nothere.bmp\"\n", // missing file
        "1 BITMAP \"ok.bmp\"\n", // not a bitmap
        "STRINGTABLE\nBEGIN\n    1 \"a\"\n    1 \"b\"\nEND\n", // duplicate string
        "STRINGTABLE\nBEGIN\n    1 \"open\nEND\n", // open string
        "1 DIALOG 0, 0, 10, 10\nBEGIN\n", // no END
        "1 DIALOG 0, 0, 99999, 10\nBEGIN\nEND\n", // out of range
        "#if 1\n1 RCDATA { 1 }\n", // #if without #endif
    };
    for (const char* script : scripts) {
        WriteBytes("bad.rc", script);
        const std::string out = Path("bad.cpp");
        const char* argv[] = {"kelbor_rc", "-o", out.c_str(), nullptr, nullptr};
        std::string in = Path("bad.rc");
        argv[3] = in.c_str();
        EXPECT_EQ(_spawnv(_P_WAIT, KELBOR_RC, argv), 1) << script;
        EXPECT_EQ(GetFileAttributesA(out.c_str()), INVALID_FILE_ATTRIBUTES) << script;
    }
    WriteBytes(
        "good.rc", "#define A 5\n#if A == 5\nA RCDATA { 1 }\n#else\n#error wrong branch\n#endif\n");
    const std::string out = Path("good.cpp"), in = Path("good.rc");
    const char* argv[] = {"kelbor_rc", "-o", out.c_str(), in.c_str(), nullptr};
    EXPECT_EQ(_spawnv(_P_WAIT, KELBOR_RC, argv), 0);
    EXPECT_NE(ReadBytes("good.cpp").find("{10, nullptr, 5, nullptr, kData0, 2}"), std::string::npos)
        << ReadBytes("good.cpp");
}

} // namespace
