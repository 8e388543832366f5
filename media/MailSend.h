// Handing saved documents to the user's mail program through Simple MAPI.
#pragma once

// `paths` and `names` hold one or more entries separated by ";": the files to attach and the
// names the message shows for them. Failures to reach the mail library are reported in a box.
void SendDocumentByMail(const char* paths, const char* names);

// Makes the frame's mail command send through SendDocumentByMail.
void InstallMailSending();
