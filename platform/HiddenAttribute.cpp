#include "HiddenAttribute.h"

#include "platform/FileDescriptor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>

void markFileHidden (int fileDescriptor)
{
    // Set through the descriptor the file was opened with, not by path: no link can redirect
    // it, and no file swapped in at that path since then receives it.
    static constexpr char hiddenOnly[] = "0x2";
    ::fsetxattr (fileDescriptor, "user.DOSATTRIB", hiddenOnly, sizeof (hiddenOnly) - 1, 0);
}

void markFileHiddenIn (int folderDescriptor, const char* name)
{
    const FileDescriptor file { ::openat (folderDescriptor, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC) };
    struct stat info {};

    if (file.isOpen() && ::fstat (file.get(), &info) == 0 && S_ISREG (info.st_mode))
        markFileHidden (file.get());
}
