// The registry, stored as a text file under the stand-in's home:
//
//   [HKEY_CURRENT_USER\Software\Kelbor\Roomcrft]
//   "Flash"="1"              REG_SZ (the stored data adds the terminating zero)
//   "Count"=dword:0000002a   REG_DWORD
//   "Blob"=hex(3):01,02      any other type or data, as bytes
//   @="..."                  the key's default value
//
// Key and value names compare without regard to case. The file is read for every call and
// rewritten through a temporary file, so a person may edit it between runs.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <vector>
#include "win32/kernel/internal.h"
#include "win32/kernel_hooks.h"

using namespace kelbor::kernel;

namespace {

// Implements the Win32 registry calls on a text file, keeping nothing in memory between calls but
// the open handles. Apart from RegCloseKey, a call turns its handle and subkey into a full path
// with FullPath, takes a StoreLock and parses the whole file into a Store. A call that changes
// something writes that Store back with Save while still holding the lock, so reading, changing
// and rewriting form one step. A KeyObject holds only a path, so a key can disappear while a
// handle to it is open, and it is looked up afresh on each use.
struct Value {
    // Empty for the key's default value, which the file writes as @.
    std::string name;
    DWORD type = REG_NONE;
    // The bytes as a caller gets them: a REG_SZ read from a quoted text includes its terminating
    // zero, a REG_DWORD has its lowest byte first.
    std::vector<BYTE> data;
};

struct Key {
    std::string path; // as first spelled
    // In file order, which is also the order RegEnumValueA counts in. Names are unique without
    // regard to case.
    std::vector<Value> values;
};

// The sorted order matters: KeyExists relies on paths with a common prefix being neighbours. A
// parent key need not have an entry of its own.
struct Store {
    std::map<std::string, Key> keys; // by upper-case path
};

struct KeyObject : Object {
    KeyObject() : Object(ObjectKind::RegistryKey) {}
    std::string path;
};

// Not recursive: code that holds a StoreLock must not call a registry function that takes another.
std::mutex g_registryLock;

// Threads of this process and other processes of the suite change the store one at a time.
class StoreLock {
public:
    // The mutex is taken before the file lock and, being a member, released after the destructor
    // body has closed the file. If the lock file cannot be opened, fd_ stays -1 and only this
    // process's threads are kept apart.
    StoreLock() : guard_(g_registryLock)
    {
        // A file of its own, because Save replaces registry.ini by a rename; a lock on the
        // replaced file would not hold back a process that opens the new one.
        std::string path = kelbor::HomeDirectory() + "/registry.lock";
        fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd_ >= 0)
            flock(fd_, LOCK_EX);
    }
    ~StoreLock()
    {
        if (fd_ >= 0)
            close(fd_); // releases the lock
    }

private:
    std::lock_guard<std::mutex> guard_;
    int fd_ = -1;
};

// The predefined keys are fixed numbers, not entries of the handle table. A null result tells the
// caller to look the key up as an ordinary handle.
const char* RootName(HKEY key)
{
    switch (reinterpret_cast<ULONG_PTR>(key)) {
    case 0x80000000:
        return "HKEY_CLASSES_ROOT";
    case 0x80000001:
        return "HKEY_CURRENT_USER";
    case 0x80000002:
        return "HKEY_LOCAL_MACHINE";
    case 0x80000003:
        return "HKEY_USERS";
    default:
        return nullptr;
    }
}

std::string StorePath() { return kelbor::HomeDirectory() + "/registry.ini"; }

// A carriage return counts as blank, so a file saved with CRLF line ends reads the same.
std::string TrimRegLine(const std::string& s)
{
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos)
        return std::string();
    return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

// Parses a quoted text starting at s[i] == '"'; i ends after the closing quote.
bool ParseQuoted(const std::string& s, size_t& i, std::string& out)
{
    if (i >= s.size() || s[i] != '"')
        return false;
    ++i;
    out.clear();
    while (i < s.size()) {
        char c = s[i++];
        if (c == '"')
            return true;
        // A backslash escapes only a backslash or a quote. Before any other character it stands
        // for itself, so a hand-written "C:\temp" keeps its backslash.
        if (c == '\\' && i < s.size() && (s[i] == '\\' || s[i] == '"'))
            c = s[i++];
        out += c;
    }
    return false;
}

// The inverse of ParseQuoted: a"b becomes "a\"b", which reads back as a"b.
std::string Quote(const std::string& text)
{
    std::string q = "\"";
    for (char c : text) {
        if (c == '\\' || c == '"')
            q += '\\';
        q += c;
    }
    return q + "\"";
}

bool ParseHexBytes(const std::string& s, std::vector<BYTE>& out)
{
    out.clear();
    size_t i = 0;
    while (i < s.size()) {
        // Separators may repeat or be absent, so 01,02 and 0102 both give the bytes 1 and 2. Empty
        // input succeeds with no bytes.
        while (i < s.size() && (s[i] == ',' || s[i] == ' ' || s[i] == '\\'))
            ++i;
        if (i >= s.size())
            break;
        // A lone digit fails the whole text, as in 01,2. The check also keeps std::stoi from
        // throwing on something that is not a number.
        if (i + 1 >= s.size() || !std::isxdigit((unsigned char)s[i])
            || !std::isxdigit((unsigned char)s[i + 1]))
            return false;
        out.push_back(BYTE(std::stoi(s.substr(i, 2), nullptr, 16)));
        i += 2;
    }
    return true;
}

// Expects a trimmed, non-empty line, since it reads line[0] at once. A line that does not parse
// adds nothing to the key.
void ParseValueLine(const std::string& line, Key& key)
{
    Value v;
    size_t i = 0;
    if (line[0] == '@') {
        i = 1;
    } else if (!ParseQuoted(line, i, v.name)) {
        return;
    }
    while (i < line.size() && line[i] == ' ')
        ++i;
    if (i >= line.size() || line[i] != '=')
        return;
    std::string rest = TrimRegLine(line.substr(i + 1));
    if (!rest.empty() && rest[0] == '"') {
        size_t j = 0;
        std::string text;
        if (!ParseQuoted(rest, j, text))
            return;
        v.type = REG_SZ;
        v.data.assign(text.begin(), text.end());
        v.data.push_back(0);
    } else if (rest.compare(0, 6, "dword:") == 0) {
        unsigned long n = std::strtoul(rest.c_str() + 6, nullptr, 16);
        v.type = REG_DWORD;
        // Lowest byte first: dword:0000002a becomes 2a 00 00 00. Save joins the bytes in the same
        // order.
        for (int b = 0; b < 4; ++b)
            v.data.push_back(BYTE(n >> (8 * b)));
    } else if (rest.compare(0, 4, "hex(") == 0) {
        size_t close = rest.find("):");
        if (close == std::string::npos)
            return;
        // The type is in hexadecimal and strtoul stops at the bracket, so hex(b): gives type 11.
        v.type = DWORD(std::strtoul(rest.c_str() + 4, nullptr, 16));
        if (!ParseHexBytes(rest.substr(close + 2), v.data))
            return;
    } else if (rest.compare(0, 4, "hex:") == 0) {
        v.type = REG_BINARY;
        if (!ParseHexBytes(rest.substr(4), v.data))
            return;
    } else {
        return;
    }
    for (const Value& existing : key.values)
        if (EqualsNoCase(existing.name, v.name))
            return; // the first one counts
    key.values.push_back(std::move(v));
}

Store Load(bool* readable = nullptr)
{
    Store store;
    std::ifstream in(StorePath(), std::ios::binary);
    // A missing file counts as readable, since the first change has to create it. Only a file that
    // exists but does not open is reported as unreadable.
    if (readable)
        *readable = in.good() || access(StorePath().c_str(), F_OK) != 0;
    std::string line;
    Key* current = nullptr;
    while (std::getline(in, line)) {
        line = TrimRegLine(line);
        // Comment lines are skipped rather than stored, so the next Save does not write them back.
        if (line.empty() || line[0] == ';')
            continue;
        if (line[0] == '[') {
            size_t close = line.rfind(']');
            // Without a closing bracket the rest of the line is the path. With one, [AB] has close
            // at 3, which leaves the two characters between the brackets.
            std::string path
                = TrimRegLine(line.substr(1, close == std::string::npos ? std::string::npos : close - 1));
            std::string id = ToUpper(path);
            // A header that comes again, in whatever letter case, continues the same key under its
            // first spelling.
            auto it = store.keys.find(id);
            if (it == store.keys.end())
                it = store.keys.emplace(id, Key{path, {}}).first;
            current = &it->second;
        } else if (current) {
            // Value lines ahead of the first header belong to no key and are passed over.
            ParseValueLine(line, *current);
        }
    }
    return store;
}

// The store a call is about to rewrite: false when the file is there but cannot be read, for
// such a store is never rewritten.
bool LoadToChange(Store* store)
{
    bool readable = true;
    *store = Load(&readable);
    return readable;
}

// A name handed out with its terminating zero into the caller's buffer of *size bytes.
LONG GiveName(const std::string& n, LPSTR name, LPDWORD size)
{
    // On entry *size counts the terminating zero, on return it does not: Flash needs at least 6
    // and comes back as 5. When the room is too small, neither the buffer nor *size is changed.
    if (*size <= n.size())
        return ERROR_MORE_DATA;
    std::memcpy(name, n.c_str(), n.size() + 1);
    *size = DWORD(n.size());
    return ERROR_SUCCESS;
}

// A value's bytes into the caller's buffer: with no buffer, only the size it needs.
LONG GiveData(const Value& v, LPBYTE data, LPDWORD dataSize)
{
    if (!dataSize)
        return ERROR_SUCCESS;
    DWORD size = DWORD(v.data.size());
    if (data && *dataSize < size) {
        *dataSize = size;
        return ERROR_MORE_DATA;
    }
    // The size test keeps memcpy away from the pointer of an empty vector, which may be null.
    if (data && size)
        std::memcpy(data, v.data.data(), size);
    *dataSize = size;
    return ERROR_SUCCESS;
}

// Tells whether a value survives being written as a quoted text. A line break or a zero inside it
// would not, so such a REG_SZ goes out as hex(1): bytes instead.
bool PlainText(const Value& v)
{
    if (v.type != REG_SZ || v.data.empty() || v.data.back() != 0)
        return false;
    for (size_t i = 0; i + 1 < v.data.size(); ++i)
        if (v.data[i] < 0x20 && v.data[i] != '\t')
            return false;
    return true;
}

// The caller holds a StoreLock. The text goes to a temporary file that is renamed over
// registry.ini, so a reader sees the old file or the new one whole, and a failure leaves the old
// one in place.
LONG Save(const Store& store)
{
    std::string text = "; Registry of the Kelbor tools\n";
    for (const auto& entry : store.keys) {
        text += "\n[" + entry.second.path + "]\n";
        for (const Value& v : entry.second.values) {
            text += v.name.empty() ? "@" : Quote(v.name);
            text += "=";
            if (PlainText(v)) {
                text += Quote(std::string(v.data.begin(), v.data.end() - 1));
            } else if (v.type == REG_DWORD && v.data.size() == 4) {
                // Only a REG_DWORD of exactly four bytes takes this form; one of another length is
                // written as hex(4): so that its length is kept.
                char hex[16];
                // The top byte is widened to unsigned before the shift, because 0x80 or more
                // shifted by 24 does not fit an int.
                std::snprintf(hex, sizeof hex, "dword:%08x",
                    unsigned(v.data[0] | (v.data[1] << 8) | (v.data[2] << 16)
                        | (unsigned(v.data[3]) << 24)));
                text += hex;
            } else {
                char head[32];
                // A value without data ends after the colon, as hex(3): does, and reads back as
                // zero bytes.
                std::snprintf(head, sizeof head, "hex(%x):", unsigned(v.type));
                text += head;
                for (size_t i = 0; i < v.data.size(); ++i) {
                    char b[4];
                    std::snprintf(b, sizeof b, i ? ",%02x" : "%02x", v.data[i]);
                    text += b;
                }
            }
            text += "\n";
        }
    }
    std::string path = StorePath();
    // In the same directory as the store, since rename cannot cross file systems.
    std::string temp = path + ".kelbor-XXXXXX";
    // mkstemp writes the chosen name over the X's, so it needs a writable, zero-terminated buffer.
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back(0);
    int fd = mkstemp(name.data());
    if (fd < 0)
        return ERROR_CANTWRITE;
    bool ok = write(fd, text.data(), text.size()) == ssize_t(text.size());
    // close stands first so that the descriptor is closed even when the write failed; an error
    // from close counts as a failed write too.
    ok = (close(fd) == 0) && ok;
    if (!ok || rename(name.data(), path.c_str()) != 0) {
        unlink(name.data());
        return ERROR_CANTWRITE;
    }
    return ERROR_SUCCESS;
}

// Joins a key path and a subkey, dropping empty components.
LONG FullPath(HKEY key, LPCSTR subKey, std::string* path)
{
    std::string base;
    if (const char* root = RootName(key)) {
        base = root;
    } else {
        auto k = GetHandleAs<KeyObject>(reinterpret_cast<HANDLE>(key), ObjectKind::RegistryKey);
        if (!k)
            return ERROR_INVALID_HANDLE;
        base = k->path;
    }
    // A null or empty subkey means the key itself.
    std::string sub = subKey ? subKey : "";
    if (sub.find_first_of("\r\n") != std::string::npos)
        return ERROR_INVALID_PARAMETER; // a line break would forge entries of the store
    size_t i = 0;
    // Each round takes the piece up to the next backslash. For \A\\B the pieces are empty, A,
    // empty and B, and only \A and \B are added to the base.
    while (i <= sub.size()) {
        size_t j = sub.find('\\', i);
        if (j == std::string::npos)
            j = sub.size();
        if (j > i)
            base += "\\" + sub.substr(i, j - i);
        i = j + 1;
    }
    *path = base;
    return ERROR_SUCCESS;
}

// A key exists if it has an entry or if an entry lies below it: with only HKEY_CURRENT_USER\A\B
// stored, HKEY_CURRENT_USER\A exists as well.
bool KeyExists(const Store& store, const std::string& path)
{
    std::string id = ToUpper(path);
    if (id.find('\\') == std::string::npos)
        return true; // a root
    // Starts at the first path not before id and stops at the first one without that prefix. The
    // check of the next character keeps ...\AB from passing for a subkey of ...\A.
    for (auto it = store.keys.lower_bound(id);
         it != store.keys.end() && it->first.compare(0, id.size(), id) == 0; ++it)
        if (it->first.size() == id.size() || it->first[id.size()] == '\\')
            return true;
    return false;
}

HKEY NewHandle(const std::string& path)
{
    auto k = std::make_shared<KeyObject>();
    k->path = path;
    return reinterpret_cast<HKEY>(AddHandle(k));
}

// A null name and an empty one both mean the default value. The pointer goes into key.values and
// holds only until that vector changes.
Value* FindValue(Key& key, LPCSTR name)
{
    std::string n = name ? name : "";
    for (Value& v : key.values)
        if (EqualsNoCase(v.name, n))
            return &v;
    return nullptr;
}

} // namespace

LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM access, HKEY* result)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    std::string path;
    if (LONG r = FullPath(key, subKey, &path))
        return r;
    StoreLock lock;
    if (!KeyExists(Load(), path))
        return ERROR_FILE_NOT_FOUND;
    *result = NewHandle(path);
    return ERROR_SUCCESS;
}

// Only the key itself gets an entry; its parents then exist through KeyExists. The class, options,
// access and attributes have no effect.
LONG RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR keyClass, DWORD options,
    REGSAM access, LPSECURITY_ATTRIBUTES attributes, HKEY* result, LPDWORD disposition)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    std::string path;
    if (LONG r = FullPath(key, subKey, &path))
        return r;
    StoreLock lock;
    Store store;
    if (!LoadToChange(&store))
        return ERROR_CANTREAD;

    bool existed = KeyExists(store, path);
    if (!existed) {
        store.keys.emplace(ToUpper(path), Key{path, {}});
        // Saved before a handle is made, so when the write fails the caller's *result stays null.
        if (LONG r = Save(store))
            return r;
    }
    if (disposition)
        *disposition = existed ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
    *result = NewHandle(path);
    return ERROR_SUCCESS;
}

LONG RegQueryValueExA(
    HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD dataSize)
{
    if (data && !dataSize)
        return ERROR_INVALID_PARAMETER;
    std::string path;
    if (LONG r = FullPath(key, nullptr, &path))
        return r;
    StoreLock lock;
    Store store = Load();
    if (!KeyExists(store, path))
        return ERROR_KEY_DELETED;
    // A key that exists only through its subkeys has no entry and therefore no values.
    auto it = store.keys.find(ToUpper(path));
    Value* v = it == store.keys.end() ? nullptr : FindValue(it->second, valueName);
    if (!v)
        return ERROR_FILE_NOT_FOUND;
    if (type)
        *type = v->type;
    return GiveData(*v, data, dataSize);
}

LONG RegSetValueExA(
    HKEY key, LPCSTR valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD dataSize)
{
    // A line break in the name would split the entry over two lines of the file. The data needs no
    // such check, because PlainText sends such text to the hex form.
    if ((!data && dataSize) || (valueName && std::strpbrk(valueName, "\r\n")))
        return ERROR_INVALID_PARAMETER;
    std::string path;
    if (LONG r = FullPath(key, nullptr, &path))
        return r;
    StoreLock lock;
    Store store;
    if (!LoadToChange(&store))
        return ERROR_CANTREAD;

    if (!KeyExists(store, path))
        return ERROR_KEY_DELETED;
    std::string id = ToUpper(path);
    auto it = store.keys.find(id);
    // The key may exist only through its subkeys; it needs an entry of its own to hold a value.
    if (it == store.keys.end())
        it = store.keys.emplace(id, Key{path, {}}).first;
    Value* v = FindValue(it->second, valueName);
    if (!v) {
        // push_back may move the values, so v is taken from the vector afterwards.
        it->second.values.push_back(Value{valueName ? valueName : "", type, {}});
        v = &it->second.values.back();
    }
    v->type = type;
    // Null data gets this far only with a size of zero, which leaves the value empty.
    v->data.assign(data, data + dataSize);
    return Save(store);
}

LONG RegDeleteValueA(HKEY key, LPCSTR valueName)
{
    std::string path;
    if (LONG r = FullPath(key, nullptr, &path))
        return r;
    StoreLock lock;
    Store store;
    if (!LoadToChange(&store))
        return ERROR_CANTREAD;

    auto it = store.keys.find(ToUpper(path));
    if (it == store.keys.end())
        return ERROR_FILE_NOT_FOUND;
    std::string n = valueName ? valueName : "";
    auto& values = it->second.values;
    for (auto v = values.begin(); v != values.end(); ++v)
        if (EqualsNoCase(v->name, n)) {
            // erase makes the iterator invalid, so the loop has to end here; names are unique, so
            // there is no second match to look for.
            values.erase(v);
            return Save(store);
        }
    return ERROR_FILE_NOT_FOUND;
}

LONG RegDeleteKeyA(HKEY key, LPCSTR subKey)
{
    if (!subKey || !*subKey)
        return ERROR_INVALID_PARAMETER;
    std::string path;
    if (LONG r = FullPath(key, subKey, &path))
        return r;
    StoreLock lock;
    Store store;
    if (!LoadToChange(&store))
        return ERROR_CANTREAD;

    std::string id = ToUpper(path);
    if (!KeyExists(store, path))
        return ERROR_FILE_NOT_FOUND;
    // The backslash is part of the comparison, so ...\AB does not block the deletion of ...\A.
    for (const auto& entry : store.keys)
        if (entry.first.compare(0, id.size() + 1, id + "\\") == 0)
            return ERROR_ACCESS_DENIED; // it has subkeys
    store.keys.erase(id);
    // Keep the parent as a key of its own once its last child is gone.
    std::string parent = path.substr(0, path.rfind('\\'));
    // If A existed only through A\B, deleting B would make A vanish too, so A gets an entry. A
    // parent without a backslash is a root and needs none.
    if (parent.find('\\') != std::string::npos && !KeyExists(store, parent))
        store.keys.emplace(ToUpper(parent), Key{parent, {}});
    return Save(store);
}

// The list of children is built anew for each call, so an index can mean another key once keys are
// added or deleted in between.
LONG RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD nameSize, LPDWORD reserved,
    LPSTR keyClass, LPDWORD classSize, LPFILETIME lastWrite)
{
    if (!name || !nameSize)
        return ERROR_INVALID_PARAMETER;
    std::string path;
    if (LONG r = FullPath(key, nullptr, &path))
        return r;
    StoreLock lock;
    Store store = Load();
    std::string prefix = ToUpper(path) + "\\";
    std::vector<std::string> children;
    for (const auto& entry : store.keys)
        if (entry.first.compare(0, prefix.size(), prefix) == 0) {
            // Cuts the original spelling by the length of the upper-case prefix, which relies on
            // ToUpper keeping the length. Below HKEY_CURRENT_USER, the entry HKEY_CURRENT_USER\A\B
            // gives the child A.
            std::string rest = entry.second.path.substr(prefix.size());
            std::string child = rest.substr(0, rest.find('\\'));
            bool seen = false;
            // A and A\B are two entries but one child, so repeats are dropped.
            for (const std::string& c : children)
                seen = seen || EqualsNoCase(c, child);
            if (!seen)
                children.push_back(child);
        }
    if (index >= children.size())
        return ERROR_NO_MORE_ITEMS;
    if (LONG r = GiveName(children[index], name, nameSize))
        return r;
    if (keyClass && classSize && *classSize)
        keyClass[0] = 0;
    if (classSize)
        *classSize = 0;
    // The store keeps no times, so the caller gets zero.
    if (lastWrite)
        *lastWrite = FILETIME{0, 0};
    return ERROR_SUCCESS;
}

LONG RegEnumValueA(HKEY key, DWORD index, LPSTR name, LPDWORD nameSize, LPDWORD reserved,
    LPDWORD type, LPBYTE data, LPDWORD dataSize)
{
    if (!name || !nameSize)
        return ERROR_INVALID_PARAMETER;
    std::string path;
    if (LONG r = FullPath(key, nullptr, &path))
        return r;
    StoreLock lock;
    Store store = Load();
    auto it = store.keys.find(ToUpper(path));
    if (it == store.keys.end() || index >= it->second.values.size())
        return ERROR_NO_MORE_ITEMS;
    const Value& v = it->second.values[index];
    // Returns before the type or data is written when the name does not fit, so the caller can
    // repeat the same index with a larger buffer.
    if (LONG r = GiveName(v.name, name, nameSize))
        return r;
    if (type)
        *type = v.type;
    return GiveData(v, data, dataSize);
}

LONG RegCloseKey(HKEY key)
{
    // Predefined keys are not in the handle table, so there is nothing to release.
    if (RootName(key))
        return ERROR_SUCCESS;
    // Checks the kind first, so that a handle to another sort of object is refused rather than
    // removed.
    auto k = GetHandleAs<KeyObject>(reinterpret_cast<HANDLE>(key), ObjectKind::RegistryKey);
    if (!k)
        return ERROR_INVALID_HANDLE;
    RemoveHandle(reinterpret_cast<HANDLE>(key));
    return ERROR_SUCCESS;
}
