// The shell: opening files and programs, file operations, the folder browser and the task bar.
#pragma once
#include "win32/types.h"
#include "win32/kernel.h"

#ifndef ERROR_BAD_FORMAT
#define ERROR_BAD_FORMAT 11L
#endif
#define ERROR_CANCELLED 1223L
#define ERROR_NO_ASSOCIATION_FOR_FILE 1155L

// ---------------------------------------------------------------------------------------------
// ShellExecute answers a value above 32 on success, else one of these.
#define SE_ERR_FNF 2
#define SE_ERR_PNF 3
#define SE_ERR_ACCESSDENIED 5
#define SE_ERR_OOM 8
#define SE_ERR_SHARE 26
#define SE_ERR_ASSOCINCOMPLETE 27
#define SE_ERR_NOASSOC 31

// Programs (files the system can run, ".bat" through /bin/sh) start with the parameters split
// into words by the Windows rules, never through a shell; documents, folders and URLs go to the
// desktop's opener (xdg-open). Only the verbs "open" (or NULL) and "explore" are known.
HINSTANCE ShellExecuteA(
    HWND hwnd, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory, INT show);
#define ShellExecute ShellExecuteA

// ---------------------------------------------------------------------------------------------
// File operations.
#define FO_MOVE 0x0001
#define FO_COPY 0x0002
#define FO_DELETE 0x0003
#define FO_RENAME 0x0004

typedef WORD FILEOP_FLAGS;
#define FOF_MULTIDESTFILES 0x0001
#define FOF_CONFIRMMOUSE 0x0002
#define FOF_SILENT 0x0004
#define FOF_RENAMEONCOLLISION 0x0008
#define FOF_NOCONFIRMATION 0x0010
#define FOF_WANTMAPPINGHANDLE 0x0020
#define FOF_ALLOWUNDO 0x0040
#define FOF_FILESONLY 0x0080
#define FOF_SIMPLEPROGRESS 0x0100
#define FOF_NOCONFIRMMKDIR 0x0200
#define FOF_NOERRORUI 0x0400

// Results besides the Win32 error codes.
#define DE_SAMEFILE 0x71
#define DE_MANYSRC1DEST 0x72
#define DE_DIFFDIR 0x73
#define DE_OPCANCELLED 0x75
#define DE_DESTSUBTREE 0x76
#define DE_INVALIDFILES 0x7C
#define DE_FLDDESTISFILE 0x7E
#define DE_FILEDESTISFLD 0x80

struct SHFILEOPSTRUCTA {
    HWND hwnd;
    UINT wFunc;
    LPCSTR pFrom; // paths, each ending in a zero, the list in a second zero
    LPCSTR pTo;
    FILEOP_FLAGS fFlags;
    BOOL fAnyOperationsAborted;
    LPVOID hNameMappings;
    LPCSTR lpszProgressTitle;
};
typedef SHFILEOPSTRUCTA SHFILEOPSTRUCT;
typedef SHFILEOPSTRUCTA* LPSHFILEOPSTRUCTA;
typedef SHFILEOPSTRUCTA* LPSHFILEOPSTRUCT;

// Answers 0 when everything was done. Symbolic links are copied, moved and deleted as links,
// never followed. There is no recycle bin: a delete (FOF_ALLOWUNDO or not) removes for good,
// after asking unless FOF_NOCONFIRMATION. fAnyOperationsAborted is set when the user cancelled,
// when an item failed, and when a move left any source item where it was.
int SHFileOperationA(LPSHFILEOPSTRUCTA op);
#define SHFileOperation SHFileOperationA

// ---------------------------------------------------------------------------------------------
// The folder browser. The interactive form is not there yet: on the desktop the browser answers
// from the test script (TestScriptFolder), else it is cancelled.
struct KelborItemIdList;
typedef KelborItemIdList ITEMIDLIST;
typedef ITEMIDLIST* LPITEMIDLIST;
typedef const ITEMIDLIST* LPCITEMIDLIST;

typedef int(CALLBACK* BFFCALLBACK)(HWND hwnd, UINT message, LPARAM lParam, LPARAM data);

struct BROWSEINFOA {
    HWND hwndOwner;
    LPCITEMIDLIST pidlRoot;
    LPSTR pszDisplayName; // MAX_PATH characters: the chosen folder's name
    LPCSTR lpszTitle;
    UINT ulFlags;
    BFFCALLBACK lpfn;
    LPARAM lParam;
    int iImage;
};
typedef BROWSEINFOA BROWSEINFO;
typedef BROWSEINFOA* LPBROWSEINFOA;
typedef BROWSEINFOA* LPBROWSEINFO;

#define BIF_RETURNONLYFSDIRS 0x0001
#define BIF_DONTGOBELOWDOMAIN 0x0002
#define BIF_STATUSTEXT 0x0004
#define BIF_RETURNFSANCESTORS 0x0008
#define BIF_EDITBOX 0x0010
#define BIF_BROWSEFORCOMPUTER 0x1000
#define BIF_BROWSEFORPRINTER 0x2000

#define BFFM_INITIALIZED 1
#define BFFM_SELCHANGED 2
#define BFFM_SETSTATUSTEXTA (0x0400 + 100)
#define BFFM_ENABLEOK (0x0400 + 101)
#define BFFM_SETSELECTIONA (0x0400 + 102)
#define BFFM_SETSTATUSTEXT BFFM_SETSTATUSTEXTA
#define BFFM_SETSELECTION BFFM_SETSELECTIONA

LPITEMIDLIST SHBrowseForFolderA(LPBROWSEINFOA info);
#define SHBrowseForFolder SHBrowseForFolderA
BOOL SHGetPathFromIDListA(LPCITEMIDLIST list, LPSTR path); // path: MAX_PATH characters
#define SHGetPathFromIDList SHGetPathFromIDListA

// The shell's allocator, as programs free item lists with it.
#ifndef KELBOR_HRESULT_DEFINED
#define KELBOR_HRESULT_DEFINED
typedef LONG HRESULT;
#define S_OK ((HRESULT)0)
#define E_FAIL ((HRESULT)0x80004005L)
#endif
struct IMalloc {
    virtual ~IMalloc() = default;
    virtual void* Alloc(SIZE_T size) = 0;
    virtual void* Realloc(void* p, SIZE_T size) = 0;
    virtual void Free(void* p) = 0;
    virtual SIZE_T GetSize(void* p) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
};
typedef IMalloc* LPMALLOC;
HRESULT SHGetMalloc(LPMALLOC* out);
void CoTaskMemFree(void* p);

// ---------------------------------------------------------------------------------------------
// The task bar. The virtual desktop has none unless its work area leaves room for one.
#define ABM_NEW 0x00000000
#define ABM_REMOVE 0x00000001
#define ABM_QUERYPOS 0x00000002
#define ABM_SETPOS 0x00000003
#define ABM_GETSTATE 0x00000004
#define ABM_GETTASKBARPOS 0x00000005
#define ABM_ACTIVATE 0x00000006
#define ABM_GETAUTOHIDEBAR 0x00000007
#define ABM_SETAUTOHIDEBAR 0x00000008
#define ABM_WINDOWPOSCHANGED 0x0000009
#define ABS_AUTOHIDE 0x0000001
#define ABS_ALWAYSONTOP 0x0000002
#define ABE_LEFT 0
#define ABE_TOP 1
#define ABE_RIGHT 2
#define ABE_BOTTOM 3

struct APPBARDATA {
    DWORD cbSize;
    HWND hWnd;
    UINT uCallbackMessage;
    UINT uEdge;
    RECT rc;
    LPARAM lParam;
};
typedef APPBARDATA* PAPPBARDATA;
UINT_PTR SHAppBarMessage(DWORD message, PAPPBARDATA data);

// ---------------------------------------------------------------------------------------------
// Files dropped on a window from the desktop. A window that accepts them (WS_EX_ACCEPTFILES, or
// DragAcceptFiles), or the nearest such parent, is posted WM_DROPFILES with an HDROP, which it
// reads with DragQueryFile/DragQueryPoint and frees with DragFinish.
#define WM_DROPFILES 0x0233
struct HDROP__;
typedef HDROP__* HDROP;
struct DROPFILES {
    DWORD pFiles; // offset of the names: each ended by a zero, the list by a second zero
    POINT pt; // in the client coordinates of the window it went to
    BOOL fNC; // dropped on the non-client area
    BOOL fWide;
};
void DragAcceptFiles(HWND hwnd, BOOL accept);
// With index 0xFFFFFFFF, the number of files; with a null buffer, the length of the name
// (without its zero); else copies at most size - 1 characters and answers how many.
UINT DragQueryFileA(HDROP drop, UINT index, LPSTR buffer, UINT size);
#define DragQueryFile DragQueryFileA
// TRUE when the point lies in the client area.
BOOL DragQueryPoint(HDROP drop, LPPOINT pt);
void DragFinish(HDROP drop);
// Delivers dropped files at a desktop point (the backends and the test driver call it).
// Answers whether a window took them.
BOOL KelborDropFiles(int x, int y, const char* const* files, int count);
