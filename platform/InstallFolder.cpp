#include "InstallFolder.h"

#include "platform/DescriptorOutputStream.h"
#include "platform/FileReplacement.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Every user's plug-in host must read what the install leaves, whatever the umask: the mode is
// set explicitly, as install -m and dpkg do.
constexpr mode_t folderMode = 0755;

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

    // Opened for reading, not only as a place to work from: the file system is synced through
    // this descriptor, which then reports every write that failed to reach the disk since it
    // was opened, so it has to be open before anything is written.
    if (current.isOpen())
        descriptor = FileDescriptor { ::openat (current.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC) };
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

FileDescriptor InstallFolder::replaceFileWithData (const juce::String& name, const void* data, size_t size) const
{
    FileReplacement file (descriptor.get(), name);

    if (file.isOpen()
        && DescriptorOutputStream::writeAll (file.getDescriptor(), data, size)
        && file.getFileSize() == (juce::int64) size)
        return file.putInPlace();

    return {};
}

void InstallFolder::deleteFile (const juce::String& name) const
{
    ::unlinkat (descriptor.get(), name.toRawUTF8(), 0);
}

bool InstallFolder::forceToDisk() const
{
    // One sync for the whole file system: an fsync for each file would cost several times the
    // whole install on many small files.
    return ::syncfs (descriptor.get()) == 0;
}
