/*
 * Sends files by loading the MAPI library for the length of one call, looking up its send function
 * and passing it the frame window and the texts. Each way to fail shows its own message box and
 * answers 1.
 */
#include "media/MailSend.h"

#include <cstring>
#include <string>

#include "framework/Framework.h"
#include "win32/mapi.h"
#include "win32/windows.h"

int SendDocumentByMail(const char* paths, const char* names)
{
    HMODULE library = LoadLibraryA("MAPI32.DLL");
    if (library == nullptr) {
        MessageBoxA(GetFrameHWND(), "Failed to load the MAPI DLL", nullptr, MB_OK);
        return 1;
    }
    // Stays 1 when the entry point is missing.
    int answer = 1;
    FARPROC entry = GetProcAddress(library, "MAPISendDocuments");
    if (entry != nullptr) {
        LPMAPISENDDOCUMENTS send;
        static_assert(sizeof send == sizeof entry);
        // Copying the bytes avoids a cast between unrelated function pointer types, and the
        // assertion above ensures that both have the same size.
        std::memcpy(&send, &entry, sizeof send);
        // The caller's texts stay unchanged; the entry takes writable ones.
        std::string delimiter = ";", pathText = paths ? paths : "", nameText = names ? names : "";
        // The three strings are locals that outlive the call, and null texts have become empty
        // ones.
        const ULONG r = send(reinterpret_cast<ULONG_PTR>(GetFrameHWND()), delimiter.data(),
            pathText.data(), nameText.data(), 0);
        answer = r == SUCCESS_SUCCESS ? 0 : 1;
        // Said here, or the person never learns that the message went nowhere.
        if (r != SUCCESS_SUCCESS) {
            const std::string text = "No mail program could take the message, so \""
                + std::string(names ? names : "") + "\" was not sent.";
            MessageBoxA(GetFrameHWND(), text.c_str(), nullptr, MB_OK);
        }
    } else {
        MessageBoxA(GetFrameHWND(), "Failed to get entry point in the MAPI DLL", nullptr, MB_OK);
    }
    // The send function lives in this library, so it is released only after the call has returned.
    FreeLibrary(library);
    return answer;
}

void InstallMailSending()
{
    SendDocumentByMailHook = [](const char* path, const char* attachment) {
        return SendDocumentByMail(path, attachment);
    };
}
