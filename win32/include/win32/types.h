// Basic Win32 types, sized as on 32-bit Windows where stored data depends on it.
#pragma once
#include <cstddef>
#include <cstdint>

// Gives programs the Win32 integer types, handles, geometry structs and word-packing macros that
// the user, clipboard and video headers build on. Counted types such as LONG and DWORD keep a
// fixed width on every host, while WPARAM, LPARAM, LRESULT and the _PTR types follow the pointer
// size, so a message parameter can carry an address. The calling-convention macros expand to
// nothing.
typedef int32_t BOOL;
typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
// Built on int32_t because long is 64 bits on many 64-bit hosts, which would change the layout of
// POINT, RECT and the other structs.
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef int16_t SHORT;
typedef uint16_t USHORT;
typedef int32_t INT;
typedef uint32_t UINT;
typedef char CHAR;
typedef unsigned char UCHAR;
typedef float FLOAT;
typedef int64_t LONGLONG;
typedef uint64_t ULONGLONG;
typedef intptr_t INT_PTR;
typedef uintptr_t UINT_PTR;
typedef intptr_t LONG_PTR;
typedef uintptr_t ULONG_PTR;
typedef ULONG_PTR DWORD_PTR;
typedef ULONG_PTR SIZE_T;
typedef LONG_PTR LPARAM;
typedef UINT_PTR WPARAM;
typedef LONG_PTR LRESULT;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef char TCHAR;
typedef char* LPTSTR;
typedef const char* LPCTSTR;
typedef BYTE* LPBYTE;
typedef DWORD* LPDWORD;
typedef LONG* LPLONG;
typedef WORD ATOM;
typedef DWORD COLORREF;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif
#define CALLBACK
#define WINAPI
#define APIENTRY

// Handles are opaque pointers to distinct incomplete types so they do not mix silently.
#define KELBOR_DECLARE_HANDLE(name)                                                                \
    struct name##__;                                                                               \
    typedef struct name##__* name
typedef void* HANDLE;
KELBOR_DECLARE_HANDLE(HWND);
KELBOR_DECLARE_HANDLE(HINSTANCE);
KELBOR_DECLARE_HANDLE(HKEY);
KELBOR_DECLARE_HANDLE(HDC);
KELBOR_DECLARE_HANDLE(HBITMAP);
KELBOR_DECLARE_HANDLE(HBRUSH);
KELBOR_DECLARE_HANDLE(HPEN);
KELBOR_DECLARE_HANDLE(HFONT);
KELBOR_DECLARE_HANDLE(HPALETTE);
KELBOR_DECLARE_HANDLE(HRGN);
KELBOR_DECLARE_HANDLE(HMENU);
KELBOR_DECLARE_HANDLE(HICON);
KELBOR_DECLARE_HANDLE(HACCEL);
KELBOR_DECLARE_HANDLE(HRSRC);
typedef HICON HCURSOR;
typedef HINSTANCE HMODULE;
typedef void* HGDIOBJ;
typedef HANDLE HGLOBAL;
typedef HANDLE HLOCAL;

// Widened to pointer size before the cast, so all bits are set on any host. It is not null, so a
// null test does not catch it.
#define INVALID_HANDLE_VALUE ((HANDLE)(LONG_PTR)-1)

struct POINT {
    LONG x;
    LONG y;
};
struct SIZE {
    LONG cx;
    LONG cy;
};
struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};
typedef POINT* LPPOINT;
typedef RECT* LPRECT;
typedef const RECT* LPCRECT;
typedef SIZE* LPSIZE;

#define MAKEWORD(a, b) ((WORD)(((BYTE)((a)&0xff)) | ((WORD)((BYTE)((b)&0xff))) << 8))
// The low half is masked first so a negative value cannot spill into the high half:
// MAKELONG(0x5678, 0x1234) is 0x12345678.
#define MAKELONG(a, b) ((LONG)(((WORD)((a)&0xffff)) | ((DWORD)((WORD)((b)&0xffff))) << 16))
#define LOWORD(l) ((WORD)((DWORD_PTR)(l)&0xffff))
#define HIWORD(l) ((WORD)(((DWORD_PTR)(l) >> 16) & 0xffff))
#define LOBYTE(w) ((BYTE)((DWORD_PTR)(w)&0xff))
#define HIBYTE(w) ((BYTE)(((DWORD_PTR)(w) >> 8) & 0xff))
// Red sits in the lowest byte: RGB(255, 128, 0) is 0x000080FF.
#define RGB(r, g, b)                                                                               \
    ((COLORREF)(((BYTE)(r) | ((WORD)((BYTE)(g)) << 8)) | (((DWORD)(BYTE)(b)) << 16)))
#define GetRValue(rgb) (LOBYTE(rgb))
#define GetGValue(rgb) (LOBYTE(((WORD)(rgb)) >> 8))
#define GetBValue(rgb) (LOBYTE((rgb) >> 16))
#define MAX_PATH 260
