/*
 * Reads the owned descriptor with pread at the stream's own position. The length is taken once,
 * when the stream is built, and seeking only moves that number.
 */
#include "DescriptorInputStream.h"

#include <cerrno>
#include <unistd.h>

DescriptorInputStream::DescriptorInputStream (FileDescriptor fileToRead)
    : file (std::move (fileToRead)), totalLength (file.getFileSize())
{
}

juce::int64 DescriptorInputStream::getTotalLength()
{
    return totalLength;
}

bool DescriptorInputStream::isExhausted()
{
    // When getFileSize gave -1, the stream is exhausted from the start.
    return position >= totalLength;
}

int DescriptorInputStream::read (void* destBuffer, int maxBytesToRead)
{
    for (;;)
    {
        // pread keeps no offset of its own in the descriptor, so the position is the stream's.
        const auto numRead = ::pread (file.get(), destBuffer, (size_t) juce::jmax (0, maxBytesToRead), (off_t) position);

        if (numRead >= 0)
        {
            position += numRead;
            return (int) numRead;
        }

        // After EINTR the read is retried; any other error reads as 0 bytes.
        if (errno != EINTR)
            return 0;
    }
}

juce::int64 DescriptorInputStream::getPosition()
{
    return position;
}

bool DescriptorInputStream::setPosition (juce::int64 newPosition)
{
    // For example, 500 on a 300-byte file becomes 300, and with a length of -1 the limit is 0.
    position = juce::jlimit ((juce::int64) 0, juce::jmax ((juce::int64) 0, totalLength), newPosition);
    return true;
}
