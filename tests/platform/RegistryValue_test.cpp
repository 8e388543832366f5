/*
 * Checks ReadRegistryValue against a real value under HKEY_CURRENT_USER, which SetUp writes again
 * before each test.
 */
#include "platform/RegistryValue.h"

#include <gtest/gtest.h>

#include <cstring>

#include "win32/kernel.h"

namespace {

constexpr const char* kKey = "Software\\Kelbor\\RegistryValueTest";

class RegistryValueTest : public testing::Test {
protected:
    void SetUp() override
    {
        RegDeleteValueA(Open(), "Dir");
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                      &key, nullptr),
            ERROR_SUCCESS);
        const char dir[] = "C:\\Games\\Hexen2";
        // sizeof dir counts the terminating NUL, so 15 characters are stored as the 16 bytes that
        // the read must answer.
        ASSERT_EQ(
            RegSetValueExA(key, "Dir", 0, REG_SZ, reinterpret_cast<const BYTE*>(dir), sizeof dir),
            ERROR_SUCCESS);
        RegCloseKey(key);
    }
    HKEY Open()
    {
        HKEY key = nullptr;
        RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_ALL_ACCESS, &key);
        return key;
    }
};

TEST_F(RegistryValueTest, ReadsTheValueAndAnswersItsSize)
{
    char buffer[64];
    // The fill leaves no NUL behind, so the string compared below ends only where the read put
    // one.
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(ReadRegistryValue(HKEY_CURRENT_USER, kKey, "Dir", buffer, sizeof buffer), 16);
    EXPECT_STREQ(buffer, "C:\\Games\\Hexen2");
}

TEST_F(RegistryValueTest, FailuresAnswerMinusOne)
{
    char buffer[64];
    EXPECT_EQ(ReadRegistryValue(
                  HKEY_CURRENT_USER, "Software\\Kelbor\\NoSuchKey", "Dir", buffer, sizeof buffer),
        -1);
    EXPECT_EQ(ReadRegistryValue(HKEY_CURRENT_USER, kKey, "NoSuchValue", buffer, sizeof buffer), -1);
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(ReadRegistryValue(HKEY_CURRENT_USER, kKey, "Dir", buffer, 4), -1); // too small
    // Byte 4 is the first one past the size given and must keep its fill.
    EXPECT_EQ(buffer[4], 'x');
    // Win32 value queries take a null buffer as a size request that succeeds; here it must fail.
    EXPECT_EQ(ReadRegistryValue(HKEY_CURRENT_USER, kKey, "Dir", nullptr, 64), -1);
}

} // namespace
