#include "media/MailSend.h"

#include <cstring>
#include <string>

#include "framework/Framework.h"
#include "win32/mapi.h"
#include "win32/windows.h"

void SendDocumentByMail(const char* paths, const char* names)
{
    HMODULE library = LoadLibraryA("MAPI32.DLL");
    if (library == nullptr) {
        MessageBoxA(GetFrameHWND(), "Failed to load the MAPI DLL", nullptr, MB_OK);
        return;
    }
    FARPROC entry = GetProcAddress(library, "MAPISendDocuments");
    if (entry != nullptr) {
        LPMAPISENDDOCUMENTS send;
        static_assert(sizeof send == sizeof entry);
        std::memcpy(&send, &entry, sizeof send);
        // The caller's texts stay unchanged; the entry takes writable ones.
        std::string delimiter = ";", pathText = paths ? paths : "", nameText = names ? names : "";
        send(reinterpret_cast<ULONG_PTR>(GetFrameHWND()), delimiter.data(), pathText.data(),
            nameText.data(), 0);
    } else {
        MessageBoxA(GetFrameHWND(), "Failed to get entry point in the MAPI DLL", nullptr, MB_OK);
    }
    FreeLibrary(library);
}

void InstallMailSending()
{
    SendDocumentByMailHook = [](const char* path, const char* attachment) {
        SendDocumentByMail(path, attachment);
        return 0;
    };
}
