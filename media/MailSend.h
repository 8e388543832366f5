// Handing saved documents to the user's mail program through Simple MAPI.
#pragma once

// `paths` and `names` hold one or more entries separated by ";": the files to attach and the
// names the message shows for them. Failures to reach the mail library, and a message no mail
// program took, are reported in a box. 0 when the mail program took the message, else 1.
int SendDocumentByMail(const char* paths, const char* names);

// Makes the frame's mail command send through SendDocumentByMail.
void InstallMailSending();
