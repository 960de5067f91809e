#pragma once

/** Gives the open file the DOS "hidden" attribute and no other, kept as Samba and Wine keep DOS
    attributes on Linux: the extended attribute user.DOSATTRIB set to "0x2". Failures are ignored.
*/
void markFileHidden (int fileDescriptor);

/** The same for the file of that name in the open folder, when it is a plain file: a link there
    is not followed.
*/
void markFileHiddenIn (int folderDescriptor, const char* name);
