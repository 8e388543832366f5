// What the file list shows, apart from its window: the records of a listed directory, of the
// configurations and of the options, their order for each sort key, and the Size and Modified
// texts.
#pragma once
#include "workstation/views/ListItemInfo.h"
#include "workstation/views/WorkstationSettings.h"

#include <cstdint>
#include <string>
#include <vector>

enum ListSortKey {
    kSortName = 0,
    kSortSize = 1,
    kSortType = 2,
    kSortModified = 3,
    kSortExtension = 4,
};

// "0KB", "1KB", "1,024KB": bytes over 1024 rounded up, one comma before the last three digits.
std::string SizeText(int64_t bytes);
// "3/14/97 9:05 PM" (month first) or "14/3/97 9:05 PM" (day first), in local time.
std::string FormatDate(int64_t time, bool dayFirst);
// Negative when `a` belongs before `b`, positive after, 0 when the key finds them equal.
int CompareItems(const listiteminfo& a, const listiteminfo& b, int key);
void SortItems(std::vector<listiteminfo>& items, int key);

// The eight entries of the Options listing.
extern const char* const kOptionTexts[8];
std::vector<listiteminfo> OptionItems();
std::vector<listiteminfo> ConfigItems(const std::vector<GameConfig>& configs);

// The directory's sub-directories (plain ones only: no link, hidden or read-only folder) that
// are not hidden, and its files of a known type that are not hidden; `directory` ends in a
// separator. Answers false when the directory cannot be read.
bool ListDirectory(const std::string& directory, const WorkstationSettings& settings,
    const std::vector<std::string>& hiddenDirectories, std::vector<listiteminfo>* items);
// The record of one file just written (its type from the known types, else its extension);
// false when the file cannot be read.
bool FileRecord(const std::string& path, const WorkstationSettings& settings, listiteminfo* item);
// Whether `path` lies directly in `directory` (letter case aside).
bool LiesIn(const std::string& path, const std::string& directory);
