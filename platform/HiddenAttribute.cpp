#include "HiddenAttribute.h"

#include <sys/xattr.h>

void markFileHidden (int fileDescriptor)
{
    // Set through the descriptor the file was opened with, not by path: no link can redirect
    // it, and no file swapped in at that path since then receives it.
    static constexpr char hiddenOnly[] = "0x2";
    ::fsetxattr (fileDescriptor, "user.DOSATTRIB", hiddenOnly, sizeof (hiddenOnly) - 1, 0);
}
