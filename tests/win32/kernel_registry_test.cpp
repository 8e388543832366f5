/*
 * Exercises the Win32 registry calls over a store kept as a text file, registry.ini, in the home
 * directory. Tests create keys, set values and query them again through fresh handles, often in
 * another case, and some read or rewrite the store file directly to check its format. Because the
 * store outlives a single handle, RegistryTest clears the Roomcrft key under HKEY_CURRENT_USER
 * before each test; keys under HKEY_LOCAL_MACHINE are left to the tests that use them.
 */
#include "kernel_fixture.h"
#include <cstring>
#include <fstream>
#include <sstream>
#include "win32/kernel_hooks.h"

namespace {

// Deletes a key with everything below it (RegDeleteKey takes only leaves).
void DeleteTree(HKEY root, const std::string& path)
{
    // A key that cannot be opened ends the call quietly, so the function may be used when there is
    // nothing to delete.
    HKEY key = nullptr;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
        return;
    // The names are gathered before anything is deleted, since removing a child during enumeration
    // would shift the indexes and skip siblings.
    std::vector<std::string> children;
    char name[256];
    for (DWORD i = 0;; ++i) {
        // The call replaces size with the length of the name found, so it must be set back to the
        // full capacity in each round.
        DWORD size = sizeof name;
        if (RegEnumKeyExA(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        children.push_back(name);
    }
    RegCloseKey(key);
    // Children go first, depth first, so the key is a leaf by the time RegDeleteKeyA reaches it.
    for (const std::string& child : children)
        DeleteTree(root, path + "\\" + child);
    RegDeleteKeyA(root, path.c_str());
}

// Gives each test a registry without the Roomcrft key, which the checks for a missing key and for
// REG_CREATED_NEW_KEY rely on.
class RegistryTest : public KernelFolder {
protected:
    void SetUp() override
    {
        KernelFolder::SetUp();
        // Runs after the base set-up and removes only the Roomcrft branch; its parent key may
        // remain.
        DeleteTree(HKEY_CURRENT_USER, "Software\\Kelbor\\Roomcrft");
    }
};

TEST_F(RegistryTest, FlashValueRoundTrip)
{
    HKEY key = nullptr;
    // Opening does not create: the key is still missing, and the handle must stay null on failure.
    EXPECT_EQ(
        RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Kelbor\\Roomcrft", 0, KEY_ALL_ACCESS, &key),
        ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(key, nullptr);
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Kelbor\\Roomcrft", 0, nullptr, 0,
                  KEY_ALL_ACCESS, nullptr, &key, &disposition),
        ERROR_SUCCESS);
    EXPECT_EQ(disposition, DWORD(REG_CREATED_NEW_KEY));
    // The size of a string value includes its terminator, so "1" is stored as 2 bytes.
    ASSERT_EQ(RegSetValueExA(key, "Flash", 0, REG_SZ, reinterpret_cast<const BYTE*>("1"), 2),
        ERROR_SUCCESS);
    ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);

    // Another spelling of the same key, and of the value name.
    ASSERT_EQ(
        RegOpenKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\kelbor\\roomcrft", 0, KEY_ALL_ACCESS, &key),
        ERROR_SUCCESS);
    // Two bytes are an exact fit for "1" and its NUL; a query that needed a spare byte would fail
    // here.
    char buffer[2] = {0, 0};
    DWORD size = sizeof buffer, type = 0;
    ASSERT_EQ(
        RegQueryValueExA(key, "flash", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size),
        ERROR_SUCCESS);
    EXPECT_EQ(type, DWORD(REG_SZ));
    EXPECT_EQ(size, 2u);
    EXPECT_STREQ(buffer, "1");
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    // A handle is good for one close only; the second one has to be noticed rather than accepted.
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);

    // Intermediate keys exist once a deeper one does.
    ASSERT_EQ(
        RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Kelbor", 0, KEY_READ, &key), ERROR_SUCCESS);
    RegCloseKey(key);
    // Creating a key that exists opens it, and only the disposition tells the two outcomes apart.
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Kelbor\\Roomcrft", 0, nullptr, 0,
                  KEY_ALL_ACCESS, nullptr, &key, &disposition),
        ERROR_SUCCESS);
    EXPECT_EQ(disposition, DWORD(REG_OPENED_EXISTING_KEY));
    RegCloseKey(key);
}

TEST_F(RegistryTest, QuerySizesAndMissingValues)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE,
                  "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Hexen2_exe", 0, nullptr,
                  0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
        ERROR_SUCCESS);
    // Backslashes and quotes in the data test that the text store escapes them and restores them.
    // The string has 19 characters, so sizeof path is 20 with the terminator.
    const char path[] = "C:\\Games\\Hexen \"II\"";
    ASSERT_EQ(
        RegSetValueExA(key, "Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(path), sizeof path),
        ERROR_SUCCESS);
    DWORD number = 0x12345678;
    ASSERT_EQ(RegSetValueExA(key, "Count", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), 4),
        ERROR_SUCCESS);
    // The zero and the line feed show that binary data is neither cut at a NUL nor broken up by
    // the line-based store.
    const BYTE blob[] = {0, 1, 0xFF, '\n'};
    ASSERT_EQ(RegSetValueExA(key, "Blob", 0, REG_BINARY, blob, sizeof blob), ERROR_SUCCESS);

    DWORD size = 0;
    // With a null data pointer the call only reports the size needed, and that counts as success.
    EXPECT_EQ(RegQueryValueExA(key, "Path", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, DWORD(sizeof path));
    char small[4];
    // Four bytes cannot hold 20, so the call fails with ERROR_MORE_DATA but still reports 20,
    // which lets a caller allocate and try again.
    size = sizeof small;
    EXPECT_EQ(
        RegQueryValueExA(key, "Path", nullptr, nullptr, reinterpret_cast<BYTE*>(small), &size),
        ERROR_MORE_DATA);
    EXPECT_EQ(size, DWORD(sizeof path));
    char big[130];
    size = sizeof big;
    ASSERT_EQ(RegQueryValueExA(key, "Path", nullptr, nullptr, reinterpret_cast<BYTE*>(big), &size),
        ERROR_SUCCESS);
    EXPECT_STREQ(big, path);
    DWORD readNumber = 0, type = 0;
    // size is both input and output, so it is set to the capacity of the target before each read.
    size = 4;
    ASSERT_EQ(
        RegQueryValueExA(key, "Count", nullptr, &type, reinterpret_cast<BYTE*>(&readNumber), &size),
        ERROR_SUCCESS);
    EXPECT_EQ(type, DWORD(REG_DWORD));
    EXPECT_EQ(readNumber, number);
    BYTE readBlob[8];
    size = sizeof readBlob;
    ASSERT_EQ(RegQueryValueExA(key, "Blob", nullptr, &type, readBlob, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, DWORD(sizeof blob));
    EXPECT_EQ(std::memcmp(readBlob, blob, sizeof blob), 0);
    EXPECT_EQ(
        RegQueryValueExA(key, "Nothing", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);

    // Value names ignore case on deletion too: "count" removes "Count".
    EXPECT_EQ(RegDeleteValueA(key, "count"), ERROR_SUCCESS);
    EXPECT_EQ(
        RegQueryValueExA(key, "Count", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);
    EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Microsoft"),
        ERROR_ACCESS_DENIED); // has subkeys
    // The leaf can go although it still holds the values Path and Blob; only subkeys block a
    // deletion.
    EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE,
                  "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Hexen2_exe"),
        ERROR_SUCCESS);
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE,
                  "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Hexen2_exe", 0,
                  KEY_READ, &key),
        ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, StoreIsAReadableFileUnderTheHome)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Kelbor\\Roomcrft", 0, nullptr, 0,
                  KEY_ALL_ACCESS, nullptr, &key, nullptr),
        ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(key, "Flash", 0, REG_SZ, reinterpret_cast<const BYTE*>("0"), 2),
        ERROR_SUCCESS);
    RegCloseKey(key);
    // Reads the file straight after the key is closed, so the value must have reached the disk by
    // then.
    std::ifstream in(kelbor::HomeDirectory() + "/registry.ini");
    std::stringstream text;
    text << in.rdbuf();
    // The value line has to follow its header directly, which holds because SetUp removed the key
    // and Flash is the only value set since.
    EXPECT_NE(text.str().find("[HKEY_CURRENT_USER\\Software\\Kelbor\\Roomcrft]\n\"Flash\"=\"0\"\n"),
        std::string::npos)
        << text.str();
}

TEST_F(RegistryTest, EnumeratesSubkeysAndValues)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Kelbor\\Roomcrft\\A", 0, nullptr, 0,
                  KEY_ALL_ACCESS, nullptr, &key, nullptr),
        ERROR_SUCCESS);
    RegCloseKey(key);
    // Creating B\Deep also creates B, while Deep itself must not show up when the parent is
    // enumerated.
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Kelbor\\Roomcrft\\B\\Deep", 0, nullptr,
                  0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
        ERROR_SUCCESS);
    RegCloseKey(key);
    ASSERT_EQ(
        RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Kelbor\\Roomcrft", 0, KEY_ALL_ACCESS, &key),
        ERROR_SUCCESS);
    // A null name addresses the default value of the key; its 8 bytes are "default" and the
    // terminator.
    ASSERT_EQ(RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>("default"), 8),
        ERROR_SUCCESS);
    std::vector<std::string> names;
    char name[64];
    for (DWORD i = 0;; ++i) {
        DWORD size = sizeof name;
        LONG r = RegEnumKeyExA(key, i, name, &size, nullptr, nullptr, nullptr, nullptr);
        // ERROR_NO_MORE_ITEMS is the regular end of the list. Any other error stops the test at
        // the assertion, so the loop cannot run on forever.
        if (r == ERROR_NO_MORE_ITEMS)
            break;
        ASSERT_EQ(r, ERROR_SUCCESS);
        names.push_back(name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"A", "B"}));
    DWORD size = sizeof name, type = 0;
    BYTE data[16];
    DWORD dataSize = sizeof data;
    // The default value is enumerated like any other, under an empty name, and it is the only one,
    // so index 1 is already past the end.
    ASSERT_EQ(RegEnumValueA(key, 0, name, &size, nullptr, &type, data, &dataSize), ERROR_SUCCESS);
    EXPECT_STREQ(name, "");
    EXPECT_EQ(dataSize, 8u);
    size = sizeof name;
    EXPECT_EQ(RegEnumValueA(key, 1, name, &size, nullptr, nullptr, nullptr, nullptr),
        ERROR_NO_MORE_ITEMS);
    RegCloseKey(key);
}

TEST_F(RegistryTest, AHandEditedStoreIsReadLeniently)
{
    std::string store = kelbor::HomeDirectory() + "/registry.ini";
    std::string saved;
    {
        // Keeps the present contents so they can be put back at the end; the block closes the
        // stream before the file is opened for writing.
        std::ifstream in(store);
        std::stringstream s;
        s << in.rdbuf();
        saved = s.str();
    }
    {
        std::ofstream out(store);
        // Each bad line stands next to good ones, so a reader that gave up at the first fault
        // would miss Num, which comes after two broken values.
        out << "garbage before any key\n[HKEY_LOCAL_MACHINE\\Software\\Test]\n"
               "\"Path\"=\"C:\\Hexen\"\n" // a single backslash stays itself
               "\"Broken\"=hex(3):0g,zz\n" // bad bytes: the value is dropped
               "\"Unclosed\"=\"abc\n" // no closing quote: dropped
               "\"Num\"=dword:2a\n"
               "noise line\n[unclosed section\n";
    }
    HKEY key = nullptr;
    // The file was changed behind the API, and the calls from here on must see the new contents.
    // The key is opened in another case than the file uses.
    ASSERT_EQ(
        RegOpenKeyExA(HKEY_LOCAL_MACHINE, "software\\test", 0, KEY_READ, &key), ERROR_SUCCESS);
    char buffer[32];
    DWORD size = sizeof buffer;
    ASSERT_EQ(
        RegQueryValueExA(key, "Path", nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size),
        ERROR_SUCCESS);
    EXPECT_STREQ(buffer, "C:\\Hexen");
    size = sizeof buffer;
    EXPECT_EQ(
        RegQueryValueExA(key, "Broken", nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size),
        ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(
        RegQueryValueExA(key, "Unclosed", nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size),
        ERROR_FILE_NOT_FOUND);
    DWORD number = 0;
    size = 4;
    ASSERT_EQ(
        RegQueryValueExA(key, "Num", nullptr, nullptr, reinterpret_cast<BYTE*>(&number), &size),
        ERROR_SUCCESS);
    // dword data is hexadecimal even without leading zeros: 2a is 2 * 16 + 10 = 42.
    EXPECT_EQ(number, 42u);
    RegCloseKey(key);
    // The temporary stream writes the saved text and closes at the end of the statement, which
    // undoes the edit.
    std::ofstream(store) << saved;
}

TEST_F(RegistryTest, BadHandlesAndArguments)
{
    HKEY key = nullptr;
    // The number is not a handle any call returned, so it must be looked up and refused, not
    // followed as a pointer.
    EXPECT_EQ(RegOpenKeyExA(reinterpret_cast<HKEY>(0x1234), "x", 0, KEY_READ, &key),
        ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "x", 0, KEY_READ, nullptr), ERROR_INVALID_PARAMETER);
    DWORD size = 4;
    EXPECT_EQ(
        RegQueryValueExA(reinterpret_cast<HKEY>(0x1234), "x", nullptr, nullptr, nullptr, &size),
        ERROR_INVALID_HANDLE);
    // Closing a predefined root succeeds, unlike closing an ordinary handle twice.
    EXPECT_EQ(RegCloseKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
    // Line breaks in names would forge entries of the store.
    EXPECT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\x]\n[HKEY_LOCAL_MACHINE\\Evil", 0,
                  nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
        ERROR_INVALID_PARAMETER);
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Kelbor\\Roomcrft", 0, nullptr, 0,
                  KEY_ALL_ACCESS, nullptr, &key, nullptr),
        ERROR_SUCCESS);
    // Written raw, this name would end its line and start a second one that reads as a value of
    // its own.
    EXPECT_EQ(RegSetValueExA(key, "a\n\"b\"=\"c", 0, REG_SZ, reinterpret_cast<const BYTE*>("x"), 2),
        ERROR_INVALID_PARAMETER);
    // Values with line breaks and quotes are stored safely and read back whole.
    const char tricky[] = "line\n[HKEY_LOCAL_MACHINE\\Evil]\n\"q\"";
    // Line breaks are refused in names but allowed in data, where they have to be escaped. The
    // size includes the terminator, so the text read back can be compared as a string.
    ASSERT_EQ(RegSetValueExA(key, "Tricky \"name\"", 0, REG_SZ,
                  reinterpret_cast<const BYTE*>(tricky), sizeof tricky),
        ERROR_SUCCESS);
    RegCloseKey(key);
    HKEY evil = nullptr;
    // If the data had been written raw, its second line would have become a key header and this
    // open would succeed.
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Evil", 0, KEY_READ, &evil), ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Kelbor\\Roomcrft", 0, KEY_READ, &key),
        ERROR_SUCCESS);
    char back[64];
    DWORD size2 = sizeof back;
    ASSERT_EQ(RegQueryValueExA(
                  key, "tricky \"NAME\"", nullptr, nullptr, reinterpret_cast<BYTE*>(back), &size2),
        ERROR_SUCCESS);
    EXPECT_STREQ(back, tricky);
    RegCloseKey(key);
}

} // namespace
