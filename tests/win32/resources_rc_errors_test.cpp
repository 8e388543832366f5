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

// A picture made at build time lies in an include folder, not beside the script: the compiler
// finds it there, while a file beside the script still comes first.
std::string RcTinyBmp(int width)
{
    const int rowBytes = (width * 3 + 3) & ~3;
    std::string b = "BM";
    auto put32 = [&b](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b.push_back(char((v >> (8 * i)) & 0xFF));
    };
    auto put16 = [&b](uint16_t v) {
        b.push_back(char(v & 0xFF));
        b.push_back(char(v >> 8));
    };
    put32(uint32_t(54 + rowBytes));
    put32(0);
    put32(54);
    put32(40);
    put32(uint32_t(width));
    put32(1);
    put16(1);
    put16(24);
    for (int i = 0; i < 6; ++i)
        put32(0);
    b.append(size_t(rowBytes), '\x7f');
    return b;
}

TEST_F(RcErrors, BuildMadeFilesAreFoundInIncludeFolders)
{
    ASSERT_TRUE(CreateDirectoryA(Path("made").c_str(), nullptr));
    WriteBytes("made/only.bmp", RcTinyBmp(1)); // 44 bytes of resource
    WriteBytes("made/both.bmp", RcTinyBmp(1));
    WriteBytes("both.bmp", RcTinyBmp(2)); // 48 bytes of resource
    WriteBytes("pics.rc", "1 BITMAP \"only.bmp\"\n2 BITMAP \"both.bmp\"\n");
    const std::string out = Path("pics.cpp"), in = Path("pics.rc"), made = Path("made");
    const char* argv[] = {"kelbor_rc", "-I", made.c_str(), "-o", out.c_str(), in.c_str(), nullptr};
    ASSERT_EQ(_spawnv(_P_WAIT, KELBOR_RC, argv), 0);
    const std::string table = ReadBytes("pics.cpp");
    EXPECT_NE(table.find("{2, nullptr, 1, nullptr, kData0, 44}"), std::string::npos) << table;
    EXPECT_NE(table.find("{2, nullptr, 2, nullptr, kData1, 48}"), std::string::npos) << table;
    // Without the folder the picture is missing, as before.
    const char* bare[] = {"kelbor_rc", "-o", out.c_str(), in.c_str(), nullptr};
    EXPECT_EQ(_spawnv(_P_WAIT, KELBOR_RC, bare), 1);
}

} // namespace
