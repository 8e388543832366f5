// Resource look-up in the tables that tools/rc links into a program.
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>
#include "win32/kernel/internal.h"
#include "win32/kernel/modules.h"

using namespace kelbor::kernel;

namespace {

// Finds resources in tables that KelborRegisterResources has added to one list, guarded by Lock().
// Find does the matching and returns a pointer to an entry inside a table; FindResourceA passes it
// on as the HRSRC that LoadResource and SizeofResource read. The string, bitmap, icon and cursor
// look-ups build on Find too and check sizes before they read fields. Apart from strings, callers
// get pointers into the tables rather than copies, so a table has to outlive their use.
struct Registered {
    HMODULE module;
    const KelborResourceTable* table;
};

// A static inside a function is built at its first use, so tables can be registered from static
// initialisers in whatever order these run. Tables() works the same way.
std::mutex& Lock()
{
    static std::mutex lock;
    return lock;
}

std::vector<Registered>& Tables()
{
    static std::vector<Registered> tables;
    return tables;
}

// Applied both when registering and when looking up, so all handles that count as the program's
// own share the same tables.
HMODULE Canonical(HMODULE module) { return IsProgramModule(module) ? ProgramModule() : module; }

// An id, or a name in upper case ("#12" is the id 12).
struct ResourceKey {
    // Zero means the key goes by name, which is how Matches chooses; an id of 0 is therefore not
    // valid.
    WORD id = 0;
    std::string name;
    bool valid = true;
};

ResourceKey KeyOf(LPCSTR p)
{
    ResourceKey k;
    if (IS_INTRESOURCE(p)) {
        k.id = WORD(reinterpret_cast<ULONG_PTR>(p));
        k.valid = k.id != 0;
        return k;
    }
    if (p[0] == '#') {
        unsigned long n = 0;
        const char* s = p + 1;
        // Stops once n passes 0xFFFF, so a long row of digits cannot overflow. #70000 ends at
        // 70000 and is refused below, as are # alone, #0 and #12x.
        for (; *s >= '0' && *s <= '9' && n <= 0xFFFF; ++s)
            n = n * 10 + unsigned(*s - '0');
        k.id = WORD(n);
        k.valid = *s == 0 && s != p + 1 && n > 0 && n <= 0xFFFF;
        return k;
    }
    // Matches compares names exactly, so a table's names have to be in upper case to be found.
    k.name = ToUpper(p);
    k.valid = !k.name.empty();
    return k;
}

bool Matches(WORD id, const char* name, const ResourceKey& k)
{
    if (k.id)
        return id == k.id;
    return name && k.name == name;
}

// Searches the module's tables in order; with `only`, that table alone. `table` receives the
// table of the entry found.
const KelborResourceEntry* Find(HMODULE module, LPCSTR name, LPCSTR type,
    const KelborResourceTable* only = nullptr, const KelborResourceTable** table = nullptr)
{
    if (!name || !type) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    ResourceKey n = KeyOf(name), t = KeyOf(type);
    if (!n.valid || !t.valid) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    HMODULE m = Canonical(module);
    // Separates the two errors: the type is missing altogether, or it is there but not under this
    // name.
    bool typeSeen = false;
    // Covers only the search; the entry returned is used after the lock is released.
    std::lock_guard<std::mutex> guard(Lock());
    for (const Registered& r : Tables()) {
        if (r.module != m || (only && r.table != only))
            continue;
        for (DWORD i = 0; i < r.table->count; ++i) {
            const KelborResourceEntry& e = r.table->entries[i];
            if (!Matches(e.typeId, e.typeName, t))
                continue;
            typeSeen = true;
            if (Matches(e.nameId, e.name, n)) {
                if (table)
                    *table = r.table;
                return &e;
            }
        }
    }
    SetLastError(typeSeen ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
    return nullptr;
}

// Puts the number together from single bytes, lowest first, so the data may lie at an odd address.
WORD Word(const BYTE* p) { return WORD(p[0] | (p[1] << 8)); }
DWORD Dword(const BYTE* p)
{
    return DWORD(p[0] | (p[1] << 8) | (p[2] << 16) | (DWORD(p[3]) << 24));
}

BOOL FindGroupImage(
    HMODULE module, LPCSTR name, bool cursor, int wishWidth, int wishHeight, KelborIconImage* image)
{
    if (!image) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Image ids are only unique within one compiled script: look in the group's own table.
    const KelborResourceTable* table = nullptr;
    const KelborResourceEntry* group
        = Find(module, name, cursor ? RT_GROUP_CURSOR : RT_GROUP_ICON, nullptr, &table);
    if (!group)
        return FALSE;
    // GRPICONDIR: reserved, type, count, then 14-byte entries ending in the image id.
    if (group->size < 6 || Word(group->data + 4) == 0
        || group->size < 6 + 14u * Word(group->data + 4)) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return FALSE;
    }
    int count = Word(group->data + 4);
    int best = -1;
    long bestScore = 0;
    for (int i = 0; i < count; ++i) {
        const BYTE* e = group->data + 6 + 14 * i;
        // Icon entries hold sizes in one byte, where 0 means 256. Cursor entries use two bytes,
        // with a height that counts image and mask together.
        int w = cursor ? Word(e) : (e[0] ? e[0] : 256);
        int h = cursor ? Word(e + 2) / 2 : (e[1] ? e[1] : 256);
        int bits = Word(e + 6);
        // One pixel of size difference weighs 64, more than the usual colour depths, so depth
        // decides only between equal sizes. For a wish of 32x32, a 32x32 image scores -4 at 4 bits
        // and -32 at 32 bits, and 48x48 at 32 bits scores 2016; the lowest wins.
        long score = (wishWidth || wishHeight)
            ? (std::abs(w - wishWidth) + std::abs(h - wishHeight)) * 64L - bits
            : -bits;
        // Without a wished size the first entry stays; on equal scores the earlier one does.
        if (best < 0 || (wishWidth || wishHeight ? score < bestScore : false)) {
            best = i;
            bestScore = score;
        }
    }
    const BYTE* e = group->data + 6 + 14 * best;
    WORD id = Word(e + 12);
    const KelborResourceEntry* img
        = Find(module, MAKEINTRESOURCE(id), cursor ? RT_CURSOR : RT_ICON, table);
    if (!img)
        return FALSE;
    const BYTE* dib = img->data;
    DWORD size = img->size;
    image->hotspotX = image->hotspotY = 0;
    // A cursor image starts with its hot spot, two 16-bit numbers ahead of the bitmap header.
    if (cursor) {
        if (size < 4) {
            SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
            return FALSE;
        }
        image->hotspotX = Word(dib);
        image->hotspotY = Word(dib + 2);
        dib += 4;
        size -= 4;
    }
    // The bitmap header takes 40 bytes, which covers the fields read below.
    if (size < 40 || Dword(dib) < 40) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return FALSE;
    }
    image->dib = dib;
    image->size = size;
    image->width = LONG(Dword(dib + 4));
    // The header's height counts the colour rows and the mask rows, so half of it is the image.
    image->height = LONG(Dword(dib + 8)) / 2;
    image->bitCount = Word(dib + 14);
    return TRUE;
}

} // namespace

void KelborRegisterResources(HMODULE module, const KelborResourceTable* table)
{
    if (!table)
        return;
    std::lock_guard<std::mutex> guard(Lock());
    Tables().push_back(Registered{Canonical(module), table});
}

void KelborUnregisterResources(HMODULE module, const KelborResourceTable* table)
{
    std::lock_guard<std::mutex> guard(Lock());
    auto& tables = Tables();
    for (auto it = tables.begin(); it != tables.end(); ++it)
        if (it->module == Canonical(module) && it->table == table) {
            // Removes one registration per call; the iterator is invalid after erase, so the loop
            // cannot go on.
            tables.erase(it);
            return;
        }
}

HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type)
{
    return reinterpret_cast<HRSRC>(const_cast<KelborResourceEntry*>(Find(module, name, type)));
}

HGLOBAL LoadResource(HMODULE module, HRSRC resource)
{
    if (!resource) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // The handle is the address of the data itself, which is why LockResource returns it unchanged
    // and FreeResource has nothing to do.
    return const_cast<BYTE*>(reinterpret_cast<const KelborResourceEntry*>(resource)->data);
}

LPVOID LockResource(HGLOBAL resource) { return resource; }

DWORD SizeofResource(HMODULE module, HRSRC resource)
{
    if (!resource) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return reinterpret_cast<const KelborResourceEntry*>(resource)->size;
}

// In Win32, FALSE from this call means success.
BOOL FreeResource(HGLOBAL resource) { return FALSE; }

int LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int size)
{
    if (!buffer || size <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    buffer[0] = 0;
    // Strings come in blocks of 16, numbered from 1: id 100 is in block 7, at position 4.
    const KelborResourceEntry* block = Find(instance, MAKEINTRESOURCE((id >> 4) + 1), RT_STRING);
    if (!block)
        return 0;
    // 16 counted UTF-16 strings; ours is the (id % 16)-th.
    DWORD at = 0;
    // Steps over the strings before ours, each a two-byte count and two bytes per unit. If the
    // block ends early, the check after the loop reports it.
    for (UINT i = 0; i < (id & 15); ++i) {
        if (at + 2 > block->size)
            break;
        at += 2 + 2u * Word(block->data + at);
    }
    // A count of zero marks an id without a string.
    if (at + 2 > block->size || Word(block->data + at) == 0
        || at + 2 + 2u * Word(block->data + at) > block->size) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return 0;
    }
    WORD length = Word(block->data + at);
    const BYTE* chars = block->data + at + 2;
    std::string text;
    for (WORD i = 0; i < length; ++i) {
        unsigned c = Word(chars + 2 * i);
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < length) {
            unsigned low = Word(chars + 2 * (i + 1));
            if (low >= 0xDC00 && low < 0xE000) {
                // Joins a surrogate pair: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The
                // extra ++i skips the second half.
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        // Encodes the character as one to four bytes of UTF-8; 0xE9 becomes C3 A9.
        if (c < 0x80) {
            text += char(c);
        } else if (c < 0x800) {
            text += char(0xC0 | (c >> 6));
            text += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            text += char(0xE0 | (c >> 12));
            text += char(0x80 | ((c >> 6) & 0x3F));
            text += char(0x80 | (c & 0x3F));
        } else {
            text += char(0xF0 | (c >> 18));
            text += char(0x80 | ((c >> 12) & 0x3F));
            text += char(0x80 | ((c >> 6) & 0x3F));
            text += char(0x80 | (c & 0x3F));
        }
    }
    // Leaves one byte for the terminating zero. With size 3 and the three bytes 61 C3 A9, n starts
    // at 2, where A9 continues a character, so it drops to 1 and only 61 is copied.
    size_t n = std::min<size_t>(text.size(), size_t(size - 1));
    // Never cut a UTF-8 sequence in half.
    while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    std::memcpy(buffer, text.data(), n);
    buffer[n] = 0;
    SetLastError(NO_ERROR);
    return int(n);
}

BOOL KelborFindBitmapResource(HMODULE module, LPCSTR name, const BYTE** dib, DWORD* size)
{
    const KelborResourceEntry* e = Find(module, name, RT_BITMAP);
    if (!e)
        return FALSE;
    if (e->size < 40) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return FALSE;
    }
    if (dib)
        *dib = e->data;
    if (size)
        *size = e->size;
    return TRUE;
}

BOOL KelborFindIconResource(
    HMODULE module, LPCSTR name, int wishWidth, int wishHeight, KelborIconImage* image)
{
    return FindGroupImage(module, name, false, wishWidth, wishHeight, image);
}

BOOL KelborFindCursorResource(
    HMODULE module, LPCSTR name, int wishWidth, int wishHeight, KelborIconImage* image)
{
    return FindGroupImage(module, name, true, wishWidth, wishHeight, image);
}
