// Listings of a folder's files of one type, kept as File objects in name order. The 'FPTH'
// reference itself is File::TransferReference.
#pragma once

#include <cstdint>

#include "platform/Path.h"

class DynArray;
class File;

// Fills the list (elements are File*, owned by the caller) with the folder's files of the type,
// the one whose upper-cased base name equals firstName first, the rest sorted. Answers the
// list's count, -1 without a list.
int ListFilesOfType(const PathRecord* folder, const char* firstName, int32_t type, DynArray* list);
// Inserts the file in base-name order at or above the lowest index; answers its index.
int FindSortedInsertPos(DynArray* list, File** file, int32_t lowest);
// Frees every File of such a list and empties it.
void DestroyFileList(DynArray* list);
