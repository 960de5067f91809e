#include "FileReplacement.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Every user's plug-in host must read what the install leaves, whatever the umask: the mode is
// set explicitly, as install -m and dpkg do.
constexpr mode_t fileMode = 0644;

/** Whether the file at the name may be replaced: nothing there, or anything but a folder and a
    plain file that this user may not write. Root may write any file, as everywhere here.
*/
bool mayReplace (int folder, const char* name)
{
    struct stat info {};

    if (::fstatat (folder, name, &info, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;

    if (S_ISDIR (info.st_mode))
        return false;

    return ! S_ISREG (info.st_mode) || ::faccessat (folder, name, W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) == 0;
}

/** The hidden sibling's name: "." + the file's name + ".partial", with the file's name cut short
    where the whole would pass the longest name the system takes. The cut falls at a character's
    start, since the framework's strings misread a character cut in two.
*/
juce::String siblingNameFor (const juce::String& name)
{
    constexpr auto prefix = ".", suffix = ".partial";
    const auto* bytes = name.toRawUTF8();
    auto length = juce::jmin (std::strlen (bytes), (size_t) NAME_MAX - std::strlen (prefix) - std::strlen (suffix));

    while (length > 0 && (static_cast<unsigned char> (bytes[length]) & 0xc0) == 0x80)
        --length;

    return prefix + juce::String::fromUTF8 (bytes, (int) length) + suffix;
}

/** A new empty file at the name, which no one else can have opened. Whatever stands there is
    removed first and never written in place: it may be a link, or a hard link to something else.
*/
FileDescriptor createFileIn (int folder, const char* name)
{
    ::unlinkat (folder, name, 0);

    FileDescriptor file { ::openat (folder, name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, fileMode) };
    return file.isOpen() && ::fchmod (file.get(), fileMode) == 0 ? std::move (file) : FileDescriptor();
}
} // namespace

FileReplacement::FileReplacement (int folderDescriptor, const juce::String& fileName)
    : folder (folderDescriptor), name (fileName), siblingName (siblingNameFor (fileName))
{
    if (mayReplace (folder, name.toRawUTF8()))
        file = createFileIn (folder, siblingName.toRawUTF8());
}

FileReplacement::~FileReplacement()
{
    if (file.isOpen())
        ::unlinkat (folder, siblingName.toRawUTF8(), 0);
}

FileDescriptor FileReplacement::putInPlace()
{
    if (! file.isOpen() || ::renameat (folder, siblingName.toRawUTF8(), folder, name.toRawUTF8()) != 0)
        return {};

    return std::move (file);
}
