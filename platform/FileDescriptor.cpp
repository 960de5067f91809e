/*
 * Closes the owned descriptor once. A move leaves -1 behind, so only the new owner closes it.
 */
#include "FileDescriptor.h"

#include <sys/stat.h>
#include <unistd.h>
#include <utility>

FileDescriptor::FileDescriptor (int descriptorToOwn) noexcept
    : descriptor (descriptorToOwn < 0 ? -1 : descriptorToOwn)
{
}

FileDescriptor::~FileDescriptor()
{
    if (isOpen())
        ::close (descriptor);
}

FileDescriptor::FileDescriptor (FileDescriptor&& other) noexcept
    : descriptor (std::exchange (other.descriptor, -1))
{
}

FileDescriptor& FileDescriptor::operator= (FileDescriptor&& other) noexcept
{
    // The previous descriptor goes into old, which closes it on return.
    FileDescriptor old (std::move (*this));
    descriptor = std::exchange (other.descriptor, -1);
    return *this;
}

juce::int64 FileDescriptor::getFileSize() const
{
    struct stat info {};
    // The result is -1 both when nothing is open and when fstat fails.
    return isOpen() && ::fstat (descriptor, &info) == 0 ? (juce::int64) info.st_size : -1;
}
