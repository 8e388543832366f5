// A test may hand a view a code no command has; a command's own code it names.
TEST(Canvas, RefusesUnknownCodes)
{
    EXPECT_EQ(canvas->DoCommand(FourCC('V', 'X', 'Y', 'Z'), 0), 0);
    EXPECT_EQ(canvas->DoCommand(FourCC('C', 'O', 'L', 'R'), 0), 1);
    constexpr int32_t kCommandMadeUp = FourCC('A', 'A', 'A', 'A');
}
