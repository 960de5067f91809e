#include "HiddenAttribute.h"

#include <sys/xattr.h>

void markFileHidden (const juce::File& file)
{
    static constexpr char hiddenOnly[] = "0x2";
    ::setxattr (file.getFullPathName().toRawUTF8(), "user.DOSATTRIB", hiddenOnly, sizeof (hiddenOnly) - 1, 0);
}
