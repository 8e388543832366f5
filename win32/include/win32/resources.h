// Resources: the tables that tools/rc compiles from a resource script and links into a program,
// read through the usual Win32 calls, plus the lookup the GDI and window helpers build LoadBitmap,
// LoadIcon, LoadCursor, LoadMenu and LoadAccelerators on.
#pragma once
#include "win32/types.h"

#define MAKEINTRESOURCEA(i) ((LPSTR)((ULONG_PTR)((WORD)(i))))
#define MAKEINTRESOURCE(i) MAKEINTRESOURCEA(i)
#define IS_INTRESOURCE(p) ((((ULONG_PTR)(p)) >> 16) == 0)

#define RT_CURSOR MAKEINTRESOURCE(1)
#define RT_BITMAP MAKEINTRESOURCE(2)
#define RT_ICON MAKEINTRESOURCE(3)
#define RT_MENU MAKEINTRESOURCE(4)
#define RT_DIALOG MAKEINTRESOURCE(5)
#define RT_STRING MAKEINTRESOURCE(6)
#define RT_ACCELERATOR MAKEINTRESOURCE(9)
#define RT_RCDATA MAKEINTRESOURCE(10)
#define RT_GROUP_CURSOR MAKEINTRESOURCE(12)
#define RT_GROUP_ICON MAKEINTRESOURCE(14)
#define RT_TOOLBAR MAKEINTRESOURCE(241)

// Names and types are either integer ids (MAKEINTRESOURCE) or texts compared without regard to
// case; "#123" names the id 123. A NULL module means the program itself.
HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type);
inline HRSRC FindResource(HMODULE m, LPCSTR n, LPCSTR t) { return FindResourceA(m, n, t); }
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
LPVOID LockResource(HGLOBAL resource); // read-only bytes
DWORD SizeofResource(HMODULE module, HRSRC resource);
BOOL FreeResource(HGLOBAL resource);
// Copies at most size - 1 characters (UTF-8) and answers the count; 0 with
// ERROR_RESOURCE_NAME_NOT_FOUND for a missing string.
int LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int size);
inline int LoadString(HINSTANCE i, UINT id, LPSTR b, int n) { return LoadStringA(i, id, b, n); }

// ---------------------------------------------------------------------------------------------
// The compiled table (what tools/rc emits). Data is in the Win32 resource layouts: RT_DIALOG a
// classic DLGTEMPLATE, RT_MENU a classic menu template, RT_STRING blocks of 16 counted UTF-16
// strings, RT_BITMAP a packed DIB (the .bmp without its file header), RT_ICON/RT_CURSOR images
// with RT_GROUP_ICON/RT_GROUP_CURSOR directories, RT_ACCELERATOR 8-byte entries, RT_TOOLBAR the
// class library's toolbar layout, other types the file bytes.
struct KelborResourceEntry {
    WORD typeId; // 0 when the type is a name
    const char* typeName; // upper case, or NULL
    WORD nameId; // 0 when the name is a text
    const char* name; // upper case, or NULL
    const BYTE* data;
    DWORD size;
};
struct KelborResourceTable {
    const KelborResourceEntry* entries;
    DWORD count;
};
// Adds a table to a module (NULL: the program); later lookups search tables in the order added.
// The generated sources register themselves with the program at start-up.
void KelborRegisterResources(HMODULE module, const KelborResourceTable* table);
void KelborUnregisterResources(HMODULE module, const KelborResourceTable* table);

// ---------------------------------------------------------------------------------------------
// Image lookup for LoadBitmap, LoadIcon and LoadCursor.
// A bitmap: the packed DIB (BITMAPINFOHEADER, colour table, pixels). FALSE with
// ERROR_RESOURCE_NAME_NOT_FOUND / ERROR_RESOURCE_TYPE_NOT_FOUND when missing.
BOOL KelborFindBitmapResource(HMODULE module, LPCSTR name, const BYTE** dib, DWORD* size);

// One image of an icon or cursor group. The DIB is as in .ico/.cur files: a BITMAPINFOHEADER
// whose height is twice the image height, the colour table, the XOR pixels, then the 1-bit AND
// mask. Hot spot is 0,0 for icons.
struct KelborIconImage {
    const BYTE* dib;
    DWORD size;
    int width;
    int height;
    int bitCount;
    int hotspotX;
    int hotspotY;
};
// Picks from the group the image closest to the wished size (0: the first image), the deepest
// colour among equals.
BOOL KelborFindIconResource(
    HMODULE module, LPCSTR name, int wishWidth, int wishHeight, KelborIconImage* image);
BOOL KelborFindCursorResource(
    HMODULE module, LPCSTR name, int wishWidth, int wishHeight, KelborIconImage* image);
