#pragma once

/** Gives the open file the DOS "hidden" attribute and no other, kept as Samba and Wine keep DOS
    attributes on Linux: the extended attribute user.DOSATTRIB set to "0x2". Failures are ignored.
*/
void markFileHidden (int fileDescriptor);
