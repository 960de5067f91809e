/*
 * Collects writes in a fixed buffer and sends them out with writeAll on overflow, on flush and on
 * destruction. The failed flag sticks, so writeOut skips every write after the first that fails.
 */
#include "DescriptorOutputStream.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

DescriptorOutputStream::DescriptorOutputStream (int descriptorToWriteTo, size_t size)
    : descriptor (descriptorToWriteTo), buffer (size), bufferSize (size)
{
}

DescriptorOutputStream::~DescriptorOutputStream()
{
    flush();
}

void DescriptorOutputStream::flush()
{
    writeOut (buffer.get(), bytesInBuffer);
    bytesInBuffer = 0;
}

bool DescriptorOutputStream::setPosition (juce::int64 newPosition)
{
    return newPosition == position;
}

juce::int64 DescriptorOutputStream::getPosition()
{
    return position;
}

bool DescriptorOutputStream::write (const void* data, size_t numBytes)
{
    // The position counts every byte handed in, even bytes whose writing later fails.
    position += (juce::int64) numBytes;

    // With an 8-byte buffer holding 5, a 4-byte write gives 9 > 8: the 5 go out first, then the 4
    // are buffered.
    if (bytesInBuffer + numBytes > bufferSize)
    {
        flush();

        // As the framework's file stream does: what the buffer cannot hold goes out directly.
        if (numBytes >= bufferSize)
        {
            writeOut (data, numBytes);
            return ! failed;
        }
    }

    std::memcpy (buffer.get() + bytesInBuffer, data, numBytes);
    bytesInBuffer += numBytes;
    return ! failed;
}

void DescriptorOutputStream::writeOut (const void* data, size_t numBytes)
{
    failed = failed || ! writeAll (descriptor, data, numBytes);
}

bool DescriptorOutputStream::writeAll (int descriptor, const void* data, size_t numBytes)
{
    const auto* bytes = static_cast<const char*> (data);

    while (numBytes > 0)
    {
        const auto written = ::write (descriptor, bytes, numBytes);

        // A full disk shows as a short count first and as an error on the next call.
        if (written > 0)
        {
            bytes += written;
            numBytes -= (size_t) written;
        }
        else if (written == 0 || errno != EINTR)
        {
            return false;
        }
    }

    return true;
}
