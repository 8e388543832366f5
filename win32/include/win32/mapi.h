// Simple MAPI as the stand-in offers it: "MAPI32.DLL" loads while the desktop has a mail
// program to hand messages to (xdg-email on PATH), and its one entry hands the documents over.
#pragma once
#include "win32/types.h"

#define SUCCESS_SUCCESS 0
#define MAPI_E_FAILURE 2
#define MAPI_E_ATTACHMENT_NOT_FOUND 11

typedef ULONG(WINAPI* LPMAPISENDDOCUMENTS)(
    ULONG_PTR uiParam, LPSTR delimiters, LPSTR filePaths, LPSTR fileNames, ULONG reserved);

ULONG WINAPI MAPISendDocuments(
    ULONG_PTR uiParam, LPSTR delimiters, LPSTR filePaths, LPSTR fileNames, ULONG reserved);
