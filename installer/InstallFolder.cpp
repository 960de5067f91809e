#include "InstallFolder.h"

#include "platform/DescriptorOutputStream.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Every user's plug-in host must read what the install leaves, whatever the umask: the modes
// are set explicitly, as install -m and dpkg do.
constexpr mode_t folderMode = 0755;
constexpr mode_t fileMode = 0644;

/** Opens the folder of that name in the parent, making it when missing. A folder made here
    gets folderMode; one that was there is kept as it is. */
FileDescriptor openOrMakeFolder (int parent, const char* name, bool followLink)
{
    // Opened only as a place to work from, which needs no read permission on the folder.
    const auto noFollow = followLink ? 0 : O_NOFOLLOW;
    FileDescriptor existing { ::openat (parent, name, O_PATH | O_DIRECTORY | O_CLOEXEC | noFollow) };

    if (existing.isOpen() || errno != ENOENT || ::mkdirat (parent, name, folderMode) != 0)
        return existing;

    FileDescriptor made { ::openat (parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC) };
    return made.isOpen() && ::fchmod (made.get(), folderMode) == 0 ? std::move (made) : FileDescriptor();
}
} // namespace

InstallFolder::InstallFolder (const juce::File& folder)
{
    auto names = juce::StringArray::fromTokens (folder.getFullPathName(), "/", {});
    names.removeEmptyStrings();

    if (names.isEmpty())
        return;

    FileDescriptor current { ::open ("/", O_PATH | O_DIRECTORY | O_CLOEXEC) };

    // The folders above are the system's own choice and may be links; the folder itself may not.
    for (int i = 0; i < names.size() && current.isOpen(); ++i)
        current = openOrMakeFolder (current.get(), names[i].toRawUTF8(), i < names.size() - 1);

    descriptor = std::move (current);
}

FileDescriptor InstallFolder::openFolderBelow (const juce::String& relativePath) const
{
    FileDescriptor current { ::fcntl (descriptor.get(), F_DUPFD_CLOEXEC, 0) };

    for (const auto& name : juce::StringArray::fromTokens (relativePath, "/", {}))
    {
        if (name.isEmpty() || name == "." || name == "..")
            return {};

        current = openOrMakeFolder (current.get(), name.toRawUTF8(), false);

        if (! current.isOpen())
            break;
    }

    return current;
}

FileDescriptor InstallFolder::createFileIn (int folderDescriptor, const char* name)
{
    // Never written in place: an existing file may be a hard link to something else. What
    // cannot be removed (a folder) makes the exclusive create fail.
    ::unlinkat (folderDescriptor, name, 0);

    FileDescriptor file { ::openat (folderDescriptor, name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, fileMode) };
    return file.isOpen() && ::fchmod (file.get(), fileMode) == 0 ? std::move (file) : FileDescriptor();
}

FileDescriptor InstallFolder::replaceFileWithData (const char* name, const void* data, size_t size) const
{
    const auto sibling = "." + juce::String (name) + ".partial";

    if (auto file = createFileIn (descriptor.get(), sibling.toRawUTF8());
        file.isOpen()
        && DescriptorOutputStream::writeAll (file.get(), data, size)
        && file.getFileSize() == (juce::int64) size
        && ::renameat (descriptor.get(), sibling.toRawUTF8(), descriptor.get(), name) == 0)
        return file;

    deleteFile (sibling.toRawUTF8());
    return {};
}

void InstallFolder::deleteFile (const char* name) const
{
    ::unlinkat (descriptor.get(), name, 0);
}
