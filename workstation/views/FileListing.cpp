/*
 * Turns a directory, the game configurations and the options into listiteminfo records, and orders
 * and formats them. ListDirectory reads a folder once, matches each file to the known types by
 * extension and appends files first, then sub-directories; FileRecord builds such a record for a
 * single path. SortItems orders records through CompareItems, which groups by kind before it looks
 * at the key. Sizes and times stay numbers in the records, and SizeText and FormatDate make text
 * of such values.
 */
#include "workstation/views/FileListing.h"

#include "workstation/app/PathText.h"

#include <win32/windows.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <unordered_map>

namespace {

// FILETIME counts steps of 100 nanoseconds from 1601, so ten million make a second and 11644473600
// seconds lie before 1970: 116444736010000000 gives 1. The quotient is made signed before the
// subtraction, so times before 1970 come out negative instead of wrapping.
int64_t UnixTime(const FILETIME& ft)
{
    uint64_t t = ((uint64_t)ft.dwHighDateTime << 32) | ft.dwLowDateTime;
    return (int64_t)(t / 10000000ULL) - 11644473600LL;
}

int64_t FileSize(const WIN32_FIND_DATAA& d)
{
    // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    // A size past the signed range is capped, not turned negative.
    uint64_t size = ((uint64_t)d.nFileSizeHigh << 32) | d.nFileSizeLow;
    return size > (uint64_t)INT64_MAX ? INT64_MAX : (int64_t)size;
}

// The order of the two texts in lower case, without making the lower-case copies.
int CompareText(const std::string& a, const std::string& b)
{
    // Only A to Z are folded, and bytes compare as unsigned, so those from 128 up sort after
    // ASCII. When one text is the start of the other, the shorter comes first: "Map" before
    // "map2".
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        unsigned char ca = (unsigned char)a[i], cb = (unsigned char)b[i];
        if (ca >= 'A' && ca <= 'Z')
            ca = (unsigned char)(ca - 'A' + 'a');
        if (cb >= 'A' && cb <= 'Z')
            cb = (unsigned char)(cb - 'A' + 'a');
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool IsHiddenDirectory(const std::string& path, const std::vector<std::string>& hidden)
{
    // Whole paths are compared, so an entry matches only if it ends in the separator, as the paths
    // built by ListDirectory do.
    std::string lower = LowerText(path);
    for (const std::string& h : hidden)
        if (LowerText(h) == lower)
            return true;
    return false;
}

} // namespace

const char* const kOptionTexts[8]
    = {"Add Base Directory", "Add Project Directory", "Add Configuration", "Edit Directory Filters",
        "Edit Files Filters", "Change Defaults", "File Types", "Edit Configurations"};

std::string SizeText(int64_t bytes)
{
    if (bytes < 0)
        bytes = 0;
    // Adding 1023 rounds up: 1 byte gives 1, 1025 bytes give 2, and 0 stays 0. The unsigned sum
    // cannot overflow even for the largest int64_t.
    uint64_t kb = ((uint64_t)bytes + 1023) / 1024;
    std::string digits = std::to_string(kb);
    // Works from the right, so an inserted comma does not shift the positions still to come:
    // 1234567 becomes 1234,567 and then 1,234,567.
    for (size_t at = digits.size(); at > 3; at -= 3)
        digits.insert(at - 3, ",");
    return digits + "KB";
}

std::string FormatDate(int64_t time, bool dayFirst)
{
    time_t t = (time_t)time;
    struct tm local {};
    if (!localtime_r(&t, &local))
        return std::string();
    char year[8], hour[8], minute[8], suffix[16];
    strftime(year, sizeof year, "%y", &local);
    strftime(hour, sizeof hour, "%I", &local);
    strftime(minute, sizeof minute, "%M", &local);
    strftime(suffix, sizeof suffix, "%p", &local);
    std::string h = hour[0] == '0' ? std::string(hour + 1) : std::string(hour);
    std::string day = std::to_string(local.tm_mday), month = std::to_string(local.tm_mon + 1);
    std::string date = dayFirst ? day + "/" + month + "/" + year : month + "/" + day + "/" + year;
    return date + " " + h + ":" + minute + " " + suffix;
}

int CompareItems(const listiteminfo& a, const listiteminfo& b, int key)
{
    // The kind outranks the key, so configurations, options, directories and files stay in
    // separate groups, in the order of ListItemKind.
    if (a.kind != b.kind)
        return a.kind < b.kind ? -1 : 1;
    int byName = CompareText(a.name, b.name);
    switch (key) {
    case kSortName:
        return byName;
    case kSortSize:
        // The larger size comes first, as the newer time does for kSortModified; ties fall back to
        // the name.
        return a.size != b.size ? (a.size > b.size ? -1 : 1) : byName;
    case kSortType: {
        int c = CompareText(a.type_name, b.type_name);
        return c != 0 ? c : byName;
    }
    case kSortModified:
        return a.modified != b.modified ? (a.modified > b.modified ? -1 : 1) : byName;
    case kSortExtension: {
        auto ext = [](const std::string& path) {
            size_t dot = path.rfind('.');
            return dot == std::string::npos ? path : path.substr(dot + 1);
        };
        int c = CompareText(ext(a.path), ext(b.path));
        return c != 0 ? c : byName;
    }
    default:
        // An unknown key makes records of one kind equal, and the stable sort then leaves them in
        // the order they had.
        return 0;
    }
}

void SortItems(std::vector<listiteminfo>& items, int key)
{
    std::stable_sort(
        items.begin(), items.end(), [key](const listiteminfo& a, const listiteminfo& b) {
            return CompareItems(a, b, key) < 0;
        });
}

std::vector<listiteminfo> OptionItems()
{
    std::vector<listiteminfo> items;
    for (int i = 0; i < 8; ++i) {
        listiteminfo r;
        r.kind = kOptionItem;
        r.name = kOptionTexts[i];
        r.number = i;
        items.push_back(r);
    }
    return items;
}

std::vector<listiteminfo> ConfigItems(const std::vector<GameConfig>& configs)
{
    std::vector<listiteminfo> items;
    for (size_t i = 0; i < configs.size(); ++i) {
        listiteminfo r;
        r.kind = kConfigurationItem;
        r.name = configs[i].Config_Name;
        r.type_name = "Game Configuration";
        // FileOpener::RunConfiguration finds the configuration by this position, so the records
        // must be made again once configurations are removed or reordered.
        r.number = (int)i;
        items.push_back(r);
    }
    return items;
}

bool ListDirectory(const std::string& directory, const WorkstationSettings& settings,
    const std::vector<std::string>& hiddenDirectories, std::vector<listiteminfo>* items)
{
    std::string dir = WithSeparator(directory);
    if (GetFileAttributesA(dir.c_str()) == INVALID_FILE_ATTRIBUTES)
        return false;
    // One reading of the directory; the files are then taken type by type in the types'
    // order, as a search per type would find them: a doubled extension lists its files twice.
    // Each entry keeps only what the list shows, and goes to its types as it is read.
    struct Entry {
        std::string name;
        int64_t size;
        int64_t modified;
    };
    std::vector<Entry> files, directories;
    std::unordered_map<std::string, std::vector<size_t>> typesOf; // extension: type positions
    const std::vector<ValidFileType>& types = settings.m_ValidFileTypes;
    // Several types may share an extension, hence a list of positions: with "pak" at types 0 and
    // 3, a .pak file goes into both filesOf[0] and filesOf[3].
    for (size_t t = 0; t < types.size(); ++t)
        typesOf[LowerText(types[t].File_Extension)].push_back(t);
    std::vector<std::vector<size_t>> filesOf(types.size()); // type position: file positions
    std::string extension;
    WIN32_FIND_DATAA d;
    HANDLE h = FindFirstFileA((dir + "*.*").c_str(), &d);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            if (d.dwFileAttributes == FILE_ATTRIBUTE_DIRECTORY) {
                if (std::strcmp(d.cFileName, ".") && std::strcmp(d.cFileName, ".."))
                    directories.push_back({d.cFileName, 0, 0});
                continue;
            }
            const char* dot = std::strrchr(d.cFileName, '.');
            // A name with no dot, or whose only dot leads it, has no extension to match and is
            // left out.
            if (!dot || dot == d.cFileName)
                continue;
            extension.assign(dot + 1);
            for (char& c : extension)
                c = char(std::tolower((unsigned char)c));
            auto found = typesOf.find(extension);
            if (found == typesOf.end())
                continue;
            // files.size() is the position this entry takes in the push_back below, so it must be
            // noted before the entry is added.
            for (size_t t : found->second)
                filesOf[t].push_back(files.size());
            files.push_back({d.cFileName, FileSize(d), UnixTime(d.ftLastWriteTime)});
        } while (FindNextFileA(h, &d));
        FindClose(h);
    }
    items->reserve(items->size() + files.size() + directories.size());
    for (size_t t = 0; t < types.size(); ++t)
        for (size_t i : filesOf[t]) {
            const Entry& e = files[i];
            std::string path = dir + e.name;
            if (settings.IsHiddenFile(path))
                continue;
            listiteminfo r;
            r.kind = kFileItem;
            r.name = FormatName(e.name);
            r.type_name = types[t].File_Type;
            r.path = std::move(path);
            r.size = e.size;
            r.modified = e.modified;
            items->push_back(std::move(r));
        }
    for (const Entry& e : directories) {
        std::string path = dir + e.name + kPathSeparator;
        if (IsHiddenDirectory(path, hiddenDirectories))
            continue;
        listiteminfo r;
        r.kind = kDirectoryItem;
        r.name = FormatName(e.name);
        r.type_name = "Directory";
        r.path = std::move(path);
        items->push_back(std::move(r));
    }
    return true;
}

bool FileRecord(const std::string& path, const WorkstationSettings& settings, listiteminfo* item)
{
    WIN32_FIND_DATAA d;
    HANDLE h = FindFirstFileA(path.c_str(), &d);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    FindClose(h);
    // Only the file's own name has an extension: a dot in a folder's name is not one.
    std::string name = LastComponent(path);
    size_t dot = name.rfind('.');
    std::string extension = dot == std::string::npos ? std::string() : LowerText(name.substr(dot + 1));
    // An extension of no known type serves as its own type name; without an extension the type
    // name is empty.
    const ValidFileType* type = extension.empty() ? nullptr : settings.FindType(extension);
    item->kind = kFileItem;
    item->name = FormatName(name);
    item->type_name = type ? type->File_Type : extension;
    item->path = path;
    item->size = FileSize(d);
    item->modified = UnixTime(d.ftLastWriteTime);
    return true;
}

bool LiesIn(const std::string& path, const std::string& directory)
{
    return !directory.empty() && LowerText(ParentPart(path)) == LowerText(WithSeparator(directory));
}
